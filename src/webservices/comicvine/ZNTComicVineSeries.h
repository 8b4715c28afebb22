#pragma once
// ZNTComicVineSeries: the service's series entity, which counts episodes
// ("series" elements, and series details). Besides the base's values: its
// episode count, start year and first and last episodes (plain records).
// The base's nested elements are read too; the description leaves the
// episodes out. See ZNTComicVineQueryResultsItem for building, threads and
// neutral values.

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

namespace ZNTComicVineLib {

class ZNTComicVineSeries : public ZNTComicVineQueryResultsItem {
public:
    using ZNTComicVineQueryResultsItem::ZNTComicVineQueryResultsItem;

    static QLatin1String entityName() { return QLatin1String("series"); }

    virtual qint64 numberOfEpisodes() const;       // "count_of_episodes"
    virtual ZNTComicVineQueryResultsItemRef firstEpisode() const;
    virtual ZNTComicVineQueryResultsItemRef lastEpisode() const;
    virtual qint64 startYear() const;              // "start_year"

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    QStringList p_descriptionLines() const override;
};

} // namespace ZNTComicVineLib
