/*
 * Reads a series' own members from the shared record at each call and adds them as five lines to
 * the description it inherits.
 */
#include "webservices/marvel/ZNTMarvelSeries.h"

namespace ZNTMarvelLib {

qint64 ZNTMarvelSeries::startYear() const
{
    return integerForKey(QStringLiteral("startYear"));
}

qint64 ZNTMarvelSeries::endYear() const
{
    return integerForKey(QStringLiteral("endYear"));
}

QString ZNTMarvelSeries::audience() const
{
    return textForKey(QStringLiteral("rating"));
}

QString ZNTMarvelSeries::nextSeries() const
{
    return textOf(p_valueForDict(QStringLiteral("next"), QStringLiteral("name")));
}

QString ZNTMarvelSeries::previousSeries() const
{
    return textOf(p_valueForDict(QStringLiteral("previous"), QStringLiteral("name")));
}

QString ZNTMarvelSeries::objectDescription() const
{
    // p_itemDescription() is already several lines joined by newlines and goes in as one element,
    // so the lines added here follow it directly; a series without years shows "Start Year:0" and
    // "End Year:0".
    return joinedDescriptionLines({
        p_itemDescription(),
        QStringLiteral("Audience:") + audience(),
        QStringLiteral("Start Year:") + QString::number(startYear()),
        QStringLiteral("End Year:") + QString::number(endYear()),
        QStringLiteral("Next Series:") + nextSeries(),
        QStringLiteral("Previous Series:") + previousSeries(),
    });
}

} // namespace ZNTMarvelLib
