/*
 * Reads one record of an answer and looks up its Common Knowledge facts by field name and
 * language. p_readElement() chooses where the inherited walk starts, and the walk passes elements
 * to p_parseXmlNotTextNode(), which gathers fields into mCKFields. The look-ups search that list
 * in document order and leave the choice of version to p_valuesOf(). Derived records reuse this by
 * calling p_readElement() from their own constructors and passing on elements they do not handle.
 */
#include "webservices/librarything/ZNTLibraryThingQueryResultItem.h"

#include "core/TextUtilities.h"
#include "webservices/servicexml/ServiceXml.h"

#include <QLocale>

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTLibraryThingsLib {

ZNTLibraryThingQueryResultItem::ZNTLibraryThingQueryResultItem(const XmlNodeRef& element)
{
    p_readElement(element);
}

void ZNTLibraryThingQueryResultItem::p_readElement(const XmlNodeRef& element)
{
    if (!element) {
        setData(Dictionary());
        return;
    }
    const XmlNodeRef start = ServiceXml::isElementNamed(element, QLatin1String("item")) ? element->firstChild() : element;
    // An "item" without children has nothing to walk, but its "id" and "type" are still stored
    // below.
    if (start)
        p_parseXml(start);
    // This must follow the walk, since a child element named "id" or "type" lands under the same
    // key: for an item with id="12" and a child "id" holding 99, uid() gives "12".
    setValueForKey(QStringLiteral("id"), ServiceXml::attributeText(element, QLatin1String("id")));
    setValueForKey(QStringLiteral("type"), ServiceXml::attributeText(element, QLatin1String("type")));
}

QString ZNTLibraryThingQueryResultItem::uid() const
{
    return textForKey(QStringLiteral("id"));
}

QString ZNTLibraryThingQueryResultItem::type() const
{
    return textForKey(QStringLiteral("type"));
}

QString ZNTLibraryThingQueryResultItem::url() const
{
    return textForKey(QStringLiteral("url"));
}

double ZNTLibraryThingQueryResultItem::rating() const
{
    return doubleForKey(QStringLiteral("rating")) / 10.0 * 5.0;
}

void ZNTLibraryThingQueryResultItem::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // Other elements that arrive here are dropped without a trace; a derived class that needs one
    // must handle it before passing the call on.
    if (ServiceXml::isElementNamed(node, QLatin1String("commonknowledge")))
        p_parseCommonKnowledgeNode(node);
}

void ZNTLibraryThingQueryResultItem::p_parseCommonKnowledgeNode(const XmlNodeRef& node)
{
    // Fields are added to mCKFields without clearing it, so a second "commonknowledge" element
    // extends the list.
    const XmlNodeRef fieldList = ServiceXml::firstChildNamed(node, QLatin1String("fieldList"));
    if (!fieldList)
        return;
    for (const XmlNodeRef& child : fieldList->children()) {
        // A field without any child says nothing; the ones after it still count.
        if (ServiceXml::isElementNamed(child, QLatin1String("field")) && child->firstChild())
            mCKFields.append(std::make_shared<ZNTLibraryThingCommonKnowledgeField>(child));
    }
}

QStringList ZNTLibraryThingQueryResultItem::p_valuesOf(const ZNTLibraryThingCommonKnowledgeField& field,
                                                       const QString& language)
{
    // This check has to come first: the fallback to version 0 below would throw on a field without
    // versions.
    if (field.versionsCount() <= 0)
        return QStringList();
    // The language is tested separately because an empty result would be ambiguous: a version that
    // exists but has no facts must give an empty list, not another version's facts. With versions
    // "eng" and "fre", "FRE" gives the second and "ger" falls back to the first. An empty language
    // never matches here, so it also gives the first.
    if (field.versionsLanguages().contains(language, Qt::CaseInsensitive))
        return field.valuesOfLocalizedVersion(language);
    return field.valuesOfIndexedVersion(0);
}

QStringList ZNTLibraryThingQueryResultItem::fieldValuesByName(const QString& name, const QString& language) const
{
    for (const ZNTLibraryThingCommonKnowledgeFieldRef& field : mCKFields) {
        // The first match decides, even when it has no versions; a later field of the same name is
        // never consulted.
        if (field->name().compare(name, Qt::CaseInsensitive) == 0)
            return p_valuesOf(*field, language);
    }
    return QStringList();
}

QStringList ZNTLibraryThingQueryResultItem::fieldValuesByDisplayName(const QString& displayName,
                                                                     const QString& language) const
{
    for (const ZNTLibraryThingCommonKnowledgeFieldRef& field : mCKFields) {
        if (field->displayName().compare(displayName, Qt::CaseInsensitive) == 0)
            return p_valuesOf(*field, language);
    }
    return QStringList();
}

QString ZNTLibraryThingQueryResultItem::objectDescription() const
{
    const QString fieldsLine = mCKFields.isEmpty()
                                   ? QStringLiteral("Common Knowledge Fields: n/a")
                                   : QStringLiteral("Common Knowledge Fields: ") + QString::number(mCKFields.size());
    // url() is virtual, so an author's description shows the address ending in the author code.
    // The C locale keeps the rating's decimal point the same whatever the system's settings.
    return QStringList{QStringLiteral("UID:") + uid(),
                       QStringLiteral("Type:") + type(),
                       QStringLiteral("URL:") + url(),
                       QStringLiteral("Rating:") + ZNTCoreLib::zntFormatNumber(rating(), QStringLiteral("#.#0"), QLocale::c()),
                       fieldsLine}
        .join(QLatin1Char('\n'));
}

std::optional<QString> ZNTLibraryThingQueryResultItem::p_identity() const
{
    // Folding the case makes ids such as "Ab1" and "aB1" the same identity.
    return uid().toCaseFolded();
}

} // namespace ZNTLibraryThingsLib
