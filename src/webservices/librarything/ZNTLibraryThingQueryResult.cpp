/*
 * Reads a service answer into a status, an optional error and a list of typed records, then
 * presents them as a single page. p_parseXml() steps through the envelope, pp_parseItems()
 * collects the items of an "ltml" element, and pp_parseItem() picks the record class. The count
 * and page methods are all worked out from the stored list.
 */
#include "webservices/librarything/ZNTLibraryThingQueryResult.h"

#include "webservices/librarything/ZNTLibraryThingWork.h"
#include "webservices/servicexml/ServiceXml.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTLibraryThingsLib {

ZNTLibraryThingQueryResult::ZNTLibraryThingQueryResult(const XmlNodeRef& node)
{
    if (node)
        p_parseXml(node);
}

void ZNTLibraryThingQueryResult::p_parseXml(const XmlNodeRef& node)
{
    XmlNodeRef current = node ? node->firstChild() : nullptr;
    while (current) {
        if (ServiceXml::isElementNamed(current, QLatin1String("response"))) {
            setValueForKey(QStringLiteral("stat"), ServiceXml::attributeText(current, QLatin1String("stat")));
            // The walk moves down a level here, and "continue" skips the sibling step below. A
            // "response" without children makes current null and ends the loop with "stat" already
            // stored.
            current = current->firstChild();
            continue;
        }
        if (ServiceXml::isElementNamed(current, QLatin1String("ltml"))) {
            pp_parseItems(current);
        } else if (ServiceXml::isElementNamed(current, QLatin1String("err"))) {
            setValueForKey(QStringLiteral("errCode"), ServiceXml::attributeText(current, QLatin1String("code")));
            if (const XmlNodeRef message = current->firstChild())
                setValueForKey(QStringLiteral("errMsg"), message->text());
        }
        current = p_nextSibling(current);
    }
}

void ZNTLibraryThingQueryResult::pp_parseItems(const XmlNodeRef& ltml)
{
    mmItems.clear();
    for (const XmlNodeRef& child : ltml->children()) {
        if (ServiceXml::isElementNamed(child, QLatin1String("item")))
            mmItems.append(pp_parseItem(child));
    }
}

ZNTLibraryThingQueryResultItemRef ZNTLibraryThingQueryResult::pp_parseItem(const XmlNodeRef& element)
{
    // The class has to be chosen before the element is read, because each record's constructor
    // parses with its own handlers. An absent or unknown type falls through to the plain record.
    const QString type = ServiceXml::attributeText(element, QLatin1String("type"));
    if (type.compare(QLatin1String("work"), Qt::CaseInsensitive) == 0)
        return std::make_shared<ZNTLibraryThingWork>(element);
    if (type.compare(QLatin1String("author"), Qt::CaseInsensitive) == 0)
        return std::make_shared<ZNTLibraryThingAuthor>(element);
    return std::make_shared<ZNTLibraryThingQueryResultItem>(element);
}

bool ZNTLibraryThingQueryResult::success() const
{
    // Only "stat" counts: an answer that has items but no "stat" is not a success.
    return textForKey(QStringLiteral("stat")).compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

qint64 ZNTLibraryThingQueryResult::count() const
{
    return mmItems.size();
}

qint64 ZNTLibraryThingQueryResult::pageCount() const
{
    return count() > 0 ? 1 : 0;
}

qint64 ZNTLibraryThingQueryResult::currentPage() const
{
    // The two values agree by design: 1 of 1 with items, 0 of 0 without.
    return pageCount();
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> ZNTLibraryThingQueryResult::items() const
{
    // A list of derived pointers does not convert to a list of base pointers, so a new list is
    // built at each call. Only the pointers are copied; the records are shared with resultItems().
    return QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>(mmItems.cbegin(), mmItems.cend());
}

} // namespace ZNTLibraryThingsLib
