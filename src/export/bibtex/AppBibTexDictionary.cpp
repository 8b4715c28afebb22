/*
 * Loads BibTeX entry types from a property list dictionary, or takes them as a ready list, and
 * finds the one that fits a book type code or a name. Both look-ups scan the list in order and
 * fall back to wildCardEntity(), so list order decides between two types with the same code.
 */
#include "export/bibtex/AppBibTexDictionary.h"

#include "base/ZNTBundledApp.h"
#include "export/bibtex/ZNTBibTexLib.h"

using ZNTBibTexLib::ZNTBibTexEntityTypeInfo;
using ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef;

namespace {

const QString kEntries = QStringLiteral("bibEntriesTypes");
const QString kWildCard = QStringLiteral("bibEntryWildCard");

// An entry type whose property dictionary is properties itself.
ZNTBibTexEntityTypeInfoRef typeOf(const Dictionary& properties)
{
    auto type = std::make_shared<ZNTBibTexEntityTypeInfo>();
    type->deserialize(properties);
    return type;
}

} // namespace

AppBibTexDictionary::AppBibTexDictionary()
    : AppBibTexDictionary(ZNTApplicationLib::ZNTBundledApp::shared().resource(QStringLiteral("bibDefsDB"),
                                                                               QStringLiteral("plist"), QString()))
{
}

AppBibTexDictionary::AppBibTexDictionary(const FolderItem& definitions)
{
    deserialize(definitions);
}

AppBibTexDictionary::AppBibTexDictionary(const QList<ZNTBibTexEntityTypeInfoRef>& types)
{
    setEntities(types);
}

void AppBibTexDictionary::setEntities(const QList<ZNTBibTexEntityTypeInfoRef>& types)
{
    mmEntities = ZNTBibTexLib::validMembers(types);
}

ZNTBibTexEntityTypeInfoRef AppBibTexDictionary::wildCardEntity() const
{
    return mmWildCardEntity ? mmWildCardEntity : ZNTBibTexLib::defaultWildCardEntity();
}

void AppBibTexDictionary::setWildCardEntity(const ZNTBibTexEntityTypeInfoRef& type)
{
    if (!type || type->isValid())
        mmWildCardEntity = type;
}

ZNTBibTexEntityTypeInfoRef AppBibTexDictionary::itemByBookType(const QString& code) const
{
    // The empty code is turned away before the scan because it would otherwise match the first
    // type that has no book type of its own.
    if (!code.isEmpty()) {
        for (const ZNTBibTexEntityTypeInfoRef& type : mmEntities)
            if (type->bookType().compare(code, Qt::CaseInsensitive) == 0)
                return type;
    }
    return wildCardEntity();
}

ZNTBibTexEntityTypeInfoRef AppBibTexDictionary::itemByName(const QString& name) const
{
    if (!name.isEmpty()) {
        for (const ZNTBibTexEntityTypeInfoRef& type : mmEntities)
            if (type->name().compare(name, Qt::CaseInsensitive) == 0)
                return type;
    }
    return wildCardEntity();
}

void AppBibTexDictionary::deserialize(const Dictionary& definitions)
{
    if (definitions.isNull())
        return;
    // Just the list is emptied: a wild card stored earlier stays in force unless these definitions
    // bring a valid one.
    mmEntities.clear();
    const QVariant entries = definitions.value(kEntries);
    // The value must hold exactly a QVariantList. One that toList() could merely convert, such as
    // a QStringList, counts as no entries.
    if (entries.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& element : entries.toList()) {
            const Dictionary properties = Dictionary::fromVariant(element);
            // Unlike setEntities(), this appends without a validity test. A nameless type kept
            // here can be reached by its book type, never through itemByName(), which doesn't
            // search for an empty name.
            if (!properties.isNull())
                mmEntities.append(typeOf(properties));
        }
    }
    const Dictionary wildCard = Dictionary::fromVariant(definitions.value(kWildCard));
    if (!wildCard.isNull())
        setWildCardEntity(typeOf(wildCard));
}

Dictionary AppBibTexDictionary::serialize() const
{
    QVariantList types;
    for (const ZNTBibTexEntityTypeInfoRef& type : mmEntities)
        types.append(QVariant::fromValue(ZNTObjectRef(type)));
    Dictionary out = Dictionary::create();
    out.setValue(kEntries, types);
    // Written even when no wild card is stored, since wildCardEntity() then supplies the fallback.
    out.setValue(kWildCard, QVariant::fromValue(ZNTObjectRef(wildCardEntity())));
    return out;
}
