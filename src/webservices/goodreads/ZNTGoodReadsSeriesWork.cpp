/*
 * Reads the link between works and series into a record with two lists of nested records. The
 * inherited walk keeps text children as properties and hands nested elements to
 * p_parseXmlNotTextNode, which sorts them by name. objectDescription goes down into each nested
 * record, so its text grows with the nesting.
 */
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"

#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsWork.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTGoodReadsLib {

ZNTGoodReadsSeriesWork::ZNTGoodReadsSeriesWork() = default;

ZNTGoodReadsSeriesWork::ZNTGoodReadsSeriesWork(const Dictionary& data)
    : ZNTGoodReadsQueryResultItem(data)
{
}

ZNTGoodReadsSeriesWork::~ZNTGoodReadsSeriesWork() = default;

ZNTGoodReadsSeriesWorkRef ZNTGoodReadsSeriesWork::create(const XmlNodeRef& element)
{
    auto seriesWork = std::make_shared<ZNTGoodReadsSeriesWork>();
    seriesWork->p_readElement(element, {QLatin1String("series_work")});
    return seriesWork;
}

void ZNTGoodReadsSeriesWork::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // The whole name must match, so a "series_works" element directly inside this one goes into
    // neither list.
    if (p_isNamed(node, QLatin1String("work")))
        mmWorks.append(ZNTGoodReadsWork::create(node));
    else if (p_isNamed(node, QLatin1String("series")))
        mmSeries.append(ZNTGoodReadsSeries::create(node));
}

qint64 ZNTGoodReadsSeriesWork::userPosition() const
{
    // A missing or unreadable position reads as 0, just like a 0 that was sent.
    return integerForKey(QStringLiteral("user_position"));
}

QString ZNTGoodReadsSeriesWork::objectDescription() const
{
    QStringList lines{
        ZNTGoodReadsQueryResultItem::objectDescription(),
        QStringLiteral("User Position:") + QString::number(userPosition()),
    };
    // Series are written before works whatever their order in the document, since the two lists do
    // not keep their order relative to each other.
    if (!mmSeries.isEmpty()) {
        lines += p_heading(QStringLiteral("Associated Series"));
        for (const auto& series : mmSeries)
            lines.append(series->objectDescription());
    }
    if (!mmWorks.isEmpty()) {
        lines += p_heading(QStringLiteral("Associated Works"));
        for (const auto& work : mmWorks)
            lines.append(work->objectDescription());
    }
    return p_joinedLines(lines);
}

} // namespace ZNTGoodReadsLib
