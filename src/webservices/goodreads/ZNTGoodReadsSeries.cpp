/*
 * Reads a series element into a record together with the works nested in it. The inherited walk
 * stores text children as properties and passes nested elements to p_parseXmlNotTextNode, which
 * builds a record for each listed work. Such a work can hold series of its own, so reading goes as
 * deep as the elements are nested.
 */
#include "webservices/goodreads/ZNTGoodReadsSeries.h"

#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTGoodReadsLib {

// Defined here, where the series work is a complete type: the two class headers only
// forward-declare each other, so neither includes the other.
ZNTGoodReadsSeries::ZNTGoodReadsSeries() = default;

ZNTGoodReadsSeries::ZNTGoodReadsSeries(const Dictionary& data)
    : ZNTGoodReadsQueryResultItem(data)
{
}

ZNTGoodReadsSeries::~ZNTGoodReadsSeries() = default;

ZNTGoodReadsSeriesRef ZNTGoodReadsSeries::create(const XmlNodeRef& element)
{
    auto series = std::make_shared<ZNTGoodReadsSeries>();
    series->p_readElement(element, {QLatin1String("series")});
    return series;
}

void ZNTGoodReadsSeries::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (!p_isNamed(node, QLatin1String("series_works")))
        return;
    for (const XmlNodeRef& child : node->children()) {
        // The name is tested first because create answers another name with a record without a
        // store, not with null, and the list would then gain invalid entries.
        if (p_isNamed(child, QLatin1String("series_work")))
            mmSeriesWorks.append(ZNTGoodReadsSeriesWork::create(child));
    }
}

qint64 ZNTGoodReadsSeries::seriesWorksCount() const
{
    // This is the number the service sent, not the length of seriesWorks(), so the two can differ.
    return integerForKey(QStringLiteral("series_works_count"));
}

qint64 ZNTGoodReadsSeries::primaryWorksCount() const
{
    return integerForKey(QStringLiteral("primary_work_count"));
}

QString ZNTGoodReadsSeries::title() const
{
    return textForKey(QStringLiteral("title"));
}

QString ZNTGoodReadsSeries::description() const
{
    return textForKey(QStringLiteral("description"));
}

QString ZNTGoodReadsSeries::note() const
{
    return textForKey(QStringLiteral("note"));
}

bool ZNTGoodReadsSeries::isNumbered() const
{
    return booleanForKey(QStringLiteral("numbered"));
}

QString ZNTGoodReadsSeries::objectDescription() const
{
    QStringList lines{
        ZNTGoodReadsQueryResultItem::objectDescription(),
        QStringLiteral("Title:") + title(),
    };
    const QString text = description();
    // Without this test an empty description would leave a heading with nothing under it.
    if (!text.isEmpty()) {
        lines += p_heading(QStringLiteral("Description"));
        lines.append(text);
    }
    lines += {
        QStringLiteral("Note:") + note(),
        QStringLiteral("Is Numbered:") + (isNumbered() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")),
        QStringLiteral("Primary Works Count:") + QString::number(primaryWorksCount()),
        QStringLiteral("Series Works Count:") + QString::number(seriesWorksCount()),
    };
    return p_joinedLines(lines);
}

} // namespace ZNTGoodReadsLib
