#pragma once
// ZNTGoodReadsSeriesWork: a work's place in a series (a "series_work"
// element): its position, and the series and works nested in it, in
// document order. Every nested "series" or "work" element gives a record,
// valid or not; other nested elements are not read. A record built from a
// dictionary has no nested records. See ZNTGoodReadsQueryResultItem for
// building, validity and threads.

#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

namespace ZNTGoodReadsLib {

class ZNTGoodReadsSeries;
class ZNTGoodReadsWork;
class ZNTGoodReadsSeriesWork;
using ZNTGoodReadsSeriesWorkRef = std::shared_ptr<ZNTGoodReadsSeriesWork>;

class ZNTGoodReadsSeriesWork : public ZNTGoodReadsQueryResultItem {
public:
    ZNTGoodReadsSeriesWork();
    explicit ZNTGoodReadsSeriesWork(const Dictionary& data); // shared
    ~ZNTGoodReadsSeriesWork() override;

    // From a "series_work" element; another name: a record without a store.
    static ZNTGoodReadsSeriesWorkRef create(const ZNTMetadataLib::XmlNodeRef& element);

    qint64 userPosition() const;                   // "user_position"
    // The record's own lists, in document order.
    const QList<std::shared_ptr<ZNTGoodReadsSeries>>& seriesList() const { return mmSeries; }
    const QList<std::shared_ptr<ZNTGoodReadsWork>>& worksList() const { return mmWorks; }
    QString objectDescription() const override;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    QList<std::shared_ptr<ZNTGoodReadsWork>> mmWorks;
    QList<std::shared_ptr<ZNTGoodReadsSeries>> mmSeries;
};

} // namespace ZNTGoodReadsLib
