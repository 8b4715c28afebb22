#include "webservices/worldcat/ZNTWorldcatQueryResults.h"

#include "webservices/servicexml/ServiceXml.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTWorldcatLib {

ZNTWorldcatQueryResults::ZNTWorldcatQueryResults(const XmlNodeRef& element)
{
    if (element)
        p_parseXml(element);
}

void ZNTWorldcatQueryResults::p_parseXml(const XmlNodeRef& element)
{
    if (!ServiceXml::isElementNamed(element, QLatin1String("searchRetrieveResponse")))
        return;
    for (const XmlNodeRef& child : element->children()) {
        if (ServiceXml::isElementNamed(child, QLatin1String("records")))
            pp_parseRecordsFound(child);
        else if (ServiceXml::isElementNamed(child, QLatin1String("echoedSearchRetrieveRequest")))
            pp_parseQueryInfo(child);
        else if (child->isElement() && ServiceXml::startsWithText(child))
            setValueForKey(child->name(), ServiceXml::leadingText(child));
    }
}

void ZNTWorldcatQueryResults::pp_parseRecordsFound(const XmlNodeRef& records)
{
    for (const XmlNodeRef& record : records->children()) {
        if (!ServiceXml::isElementNamed(record, QLatin1String("record")))
            continue;
        const XmlNodeRef data = ServiceXml::firstChildNamed(record, QLatin1String("recordData"));
        if (const XmlNodeRef dublinCore = ServiceXml::firstChildNamed(data, QLatin1String("oclcdcs")))
            mItems.append(std::make_shared<ZNTWorldcatItem>(dublinCore));
    }
}

void ZNTWorldcatQueryResults::pp_parseQueryInfo(const XmlNodeRef& echoed)
{
    for (const XmlNodeRef& child : echoed->children()) {
        if (child->isElement() && ServiceXml::startsWithText(child))
            setValueForKey(QString(QStringLiteral("query_") + child->name()), ServiceXml::leadingText(child));
    }
}

qint64 ZNTWorldcatQueryResults::count() const
{
    return integerForKey(QStringLiteral("numberOfRecords"));
}

qint64 ZNTWorldcatQueryResults::nextRecordPosition() const
{
    return integerForKey(QStringLiteral("nextRecordPosition"));
}

QString ZNTWorldcatQueryResults::version() const
{
    return textForKey(QStringLiteral("version"));
}

QString ZNTWorldcatQueryResults::queryUsed() const
{
    return textForKey(QStringLiteral("query_query"));
}

QString ZNTWorldcatQueryResults::querySchema() const
{
    return textForKey(QStringLiteral("query_recordSchema"));
}

qint64 ZNTWorldcatQueryResults::maximumRecords() const
{
    return integerForKey(QStringLiteral("query_maximumRecords"));
}

qint64 ZNTWorldcatQueryResults::startRecord() const
{
    return integerForKey(QStringLiteral("query_startRecord"));
}

qint64 ZNTWorldcatQueryResults::pageCount() const
{
    const qint64 maximum = maximumRecords();
    if (maximum <= 0)
        return 1;
    const qint64 found = std::max<qint64>(0, count());
    return found / maximum + (found % maximum != 0 ? 1 : 0);
}

qint64 ZNTWorldcatQueryResults::currentPage() const
{
    const qint64 maximum = maximumRecords();
    if (maximum <= 0)
        return 1;
    return qint64(double(startRecord()) / double(maximum) + 1.0);
}

} // namespace ZNTWorldcatLib
