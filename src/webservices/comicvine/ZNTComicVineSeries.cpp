/*
 * Turns the nested episode elements of a series answer into records stored under their element
 * names, which the getters later use to find them. Other nested elements go to the base class, and
 * the counts and years are read by key when asked for.
 */
#include "webservices/comicvine/ZNTComicVineSeries.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kFirstEpisode("first_episode");
const QLatin1String kLastEpisode("last_episode");

} // namespace

void ZNTComicVineSeries::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (p_isNamed(node, kFirstEpisode) || p_isNamed(node, kLastEpisode)) {
        const auto episode = create(node);
        // An episode that gives no valid record leaves its key unset.
        if (episode && episode->isValid())
            setValueForKey(node->name(), objectVariant(episode));
    } else {
        ZNTComicVineQueryResultsItem::p_parseXmlNotTextNode(node);
    }
}

qint64 ZNTComicVineSeries::numberOfEpisodes() const
{
    return integerForKey(QStringLiteral("count_of_episodes"));
}

ZNTComicVineQueryResultsItemRef ZNTComicVineSeries::firstEpisode() const
{
    return p_recordUnder<ZNTComicVineQueryResultsItem>(kFirstEpisode);
}

ZNTComicVineQueryResultsItemRef ZNTComicVineSeries::lastEpisode() const
{
    return p_recordUnder<ZNTComicVineQueryResultsItem>(kLastEpisode);
}

qint64 ZNTComicVineSeries::startYear() const
{
    return integerForKey(QStringLiteral("start_year"));
}

QStringList ZNTComicVineSeries::p_descriptionLines() const
{
    // The + binds before the <<, so 1994 adds the single line "Start Year:1994".
    return ZNTComicVineQueryResultsItem::p_descriptionLines() << QStringLiteral("Start Year:") + QString::number(startYear());
}

} // namespace ZNTComicVineLib
