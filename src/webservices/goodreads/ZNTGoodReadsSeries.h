#pragma once
// ZNTGoodReadsSeries: one GoodReads series (a "series" element): title,
// description (the service's markup untouched: a view cleans it), note,
// whether it is numbered, its counts, and the series works listed in its
// "series_works" element, in document order (a "series_work" elsewhere is
// not read). A record built from a dictionary has no series works. See
// ZNTGoodReadsQueryResultItem for building, validity and threads.

#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

namespace ZNTGoodReadsLib {

class ZNTGoodReadsSeriesWork;
class ZNTGoodReadsSeries;
using ZNTGoodReadsSeriesRef = std::shared_ptr<ZNTGoodReadsSeries>;

class ZNTGoodReadsSeries : public ZNTGoodReadsQueryResultItem {
public:
    ZNTGoodReadsSeries();
    explicit ZNTGoodReadsSeries(const Dictionary& data); // shared
    ~ZNTGoodReadsSeries() override;

    // From a "series" element; another name: a record without a store.
    static ZNTGoodReadsSeriesRef create(const ZNTMetadataLib::XmlNodeRef& element);

    qint64 seriesWorksCount() const;               // "series_works_count"
    qint64 primaryWorksCount() const;              // "primary_work_count"
    // The record's own list, in document order.
    const QList<std::shared_ptr<ZNTGoodReadsSeriesWork>>& seriesWorks() const { return mmSeriesWorks; }
    QString title() const;                         // "title"
    QString description() const;                   // "description", as sent
    QString note() const;                          // "note"
    bool isNumbered() const;                       // "numbered"
    // Ends with the counts; the series works are not listed.
    QString objectDescription() const override;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    QList<std::shared_ptr<ZNTGoodReadsSeriesWork>> mmSeriesWorks;
};

} // namespace ZNTGoodReadsLib
