/*
 * Reads one Common Knowledge "field" element and gives out its facts by version index or by
 * language. The constructor copies the attributes into properties, then pp_init() records each
 * version in two parallel lists, one of XML nodes and one of languages. Lookups find an index in
 * those lists and pass the node to pp_extractValues(), which reads the facts afresh each time.
 */
#include "webservices/librarything/ZNTLibraryThingCommonKnowledgeField.h"

#include "core/ZNTException.h"
#include "webservices/core/ZNTWSObject.h"
#include "webservices/servicexml/ServiceXml.h"

using ZNTMetadataLib::XmlNodeRef;
using ZNTWebServicesCoreLib::ZNTWSObject;

namespace ZNTLibraryThingsLib {

namespace {

const QLatin1String kVersCount("versCount");
const QLatin1String kVersionsAttribs("versionsAttribs");

} // namespace

ZNTLibraryThingCommonKnowledgeField::ZNTLibraryThingCommonKnowledgeField(const XmlNodeRef& element)
{
    // Leaving here means no property is set and both lists stay empty, so versionsCount() is 0.
    if (!ServiceXml::isElementNamed(element, QLatin1String("field")))
        return;
    for (const ZNTMetadataLib::XmlNode::Attribute& attribute : element->attributes())
        setValueForKey(attribute.name, attribute.value);
    // These copies are taken from the properties, so the attribute loop must have run first.
    mName = ZNTWSObject::textOf(valueForKey(QStringLiteral("name")));
    mDisplayName = ZNTWSObject::textOf(valueForKey(QStringLiteral("displayName")));
    pp_init(element->firstChild());
}

void ZNTLibraryThingCommonKnowledgeField::pp_init(const XmlNodeRef& node)
{
    if (!ServiceXml::isElementNamed(node, QLatin1String("versionList")))
        return;
    QVariantList attributes;
    for (const XmlNodeRef& child : node->children()) {
        // The test comes before any append, so a foreign child leaves no gap in the parallel
        // lists.
        if (!ServiceXml::isElementNamed(child, QLatin1String("version")))
            continue;
        Dictionary versionAttributes = Dictionary::create();
        for (const ZNTMetadataLib::XmlNode::Attribute& attribute : child->attributes())
            versionAttributes.setValue(attribute.name, attribute.value);
        attributes.append(versionAttributes.toVariant());
        mVersions.append(child);
        // An entry is added even when "lang" is absent, as an empty text. Skipping it would shift
        // the later languages against mVersions, and a lookup would return another version's
        // facts.
        mVersionLanguages.append(ZNTWSObject::textOf(versionAttributes.value(QStringLiteral("lang"))));
    }
    // Both properties are written only when a "versionList" was found; versionsCount() reads the
    // list itself and so gives 0 without one.
    setValueForKey(kVersCount, qint64(mVersions.size()));
    setValueForKey(kVersionsAttribs, attributes);
}

qint64 ZNTLibraryThingCommonKnowledgeField::type() const
{
    return ZNTWSObject::integerOf(valueForKey(QStringLiteral("type")));
}

QString ZNTLibraryThingCommonKnowledgeField::name() const
{
    return mName;
}

QString ZNTLibraryThingCommonKnowledgeField::displayName() const
{
    return mDisplayName;
}

qint64 ZNTLibraryThingCommonKnowledgeField::versionsCount() const
{
    return mVersions.size();
}

QStringList ZNTLibraryThingCommonKnowledgeField::versionsLanguages() const
{
    QStringList languages;
    // For versions with languages "", "eng" and "fre" this gives "eng" and "fre": "eng" is at
    // position 0 here but is version 1.
    for (const QString& language : mVersionLanguages) {
        if (!language.isEmpty())
            languages.append(language);
    }
    return languages;
}

QStringList ZNTLibraryThingCommonKnowledgeField::valuesOfIndexedVersion(qint64 index) const
{
    // On a field without versions even index 0 throws, so callers check versionsCount() first, as
    // p_valuesOf() does.
    if (index < 0 || index >= mVersions.size())
        throw ZNTCoreLib::ZNTException(kOutOfBounds,
                                       QStringLiteral("Version %1 is outside the field's %2 versions.").arg(index).arg(mVersions.size()),
                                       this);
    return pp_extractValues(mVersions.at(index));
}

QStringList ZNTLibraryThingCommonKnowledgeField::valuesOfLocalizedVersion(const QString& language) const
{
    // Versions without a "lang" are held as empty texts, so an empty language would otherwise
    // match the first of them.
    if (language.isEmpty())
        return QStringList();
    for (qsizetype i = 0; i < mVersionLanguages.size(); ++i) {
        // The index found among the languages is used directly on mVersions, which relies on the
        // two lists being parallel.
        if (mVersionLanguages.at(i).compare(language, Qt::CaseInsensitive) == 0)
            return pp_extractValues(mVersions.at(i));
    }
    return QStringList();
}

QStringList ZNTLibraryThingCommonKnowledgeField::pp_extractValues(const XmlNodeRef& version)
{
    QStringList facts;
    const XmlNodeRef factList = ServiceXml::firstChildNamed(version, QLatin1String("factList"));
    if (!factList)
        return facts;
    for (const XmlNodeRef& fact : factList->children()) {
        if (!ServiceXml::isElementNamed(fact, QLatin1String("fact")))
            continue;
        // A childless fact is left out, so positions in the result can differ from positions in
        // the "factList".
        const XmlNodeRef first = fact->firstChild();
        if (first)
            facts.append(first->text());
    }
    return facts;
}

QString ZNTLibraryThingCommonKnowledgeField::objectDescription() const
{
    return QStringList{QStringLiteral("Type:") + QString::number(type()),
                       QStringLiteral("Name:") + name(),
                       QStringLiteral("Display Name:") + displayName(),
                       QStringLiteral("Versions Count:") + QString::number(versionsCount()),
                       QStringLiteral("Versions Languages:") + versionsLanguages().join(QStringLiteral(", "))}
        .join(QLatin1Char('\n'));
}

} // namespace ZNTLibraryThingsLib
