#pragma once
// ZNTWorldcatQueryResults: one page of a WorldCat SRU search answer, its
// records as ZNTWorldcatItem. What is read (names as written, no prefix,
// letter case ignored), under "searchRetrieveResponse" only:
//   records/record/recordData/oclcdcs   one record per "record": the first
//                                       "recordData", its first "oclcdcs"
//   echoedSearchRetrieveRequest/<x>     each child with text as "query_<x>"
//   <x> with text                       under its own name
//                                       ("numberOfRecords", "nextRecordPosition", "version")
// From a dictionary: that dictionary is the store, and there are no records.
//
// Pages, with n = count() (the records found) and m the echoed maximum:
//   pageCount    n / m rounded up (0 when nothing was found); 1 when no
//                maximum was echoed
//   currentPage  the echoed start record s: s / m + 1, truncated (start
//                records 1, 11, 21 with m 10 are pages 1, 2, 3); 1 when no
//                maximum was echoed
// bof and eof follow (ZNTWSQueryResults). The page keeps no address: the
// session builds the others from its last search.
// Built once, then read; the page owns its records. One thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/worldcat/ZNTWorldcatItem.h"

namespace ZNTWorldcatLib {

class ZNTWorldcatQueryResults : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    ZNTWorldcatQueryResults() = default;
    explicit ZNTWorldcatQueryResults(const Dictionary& data) : ZNTWSQueryResults(data) {}
    explicit ZNTWorldcatQueryResults(const ZNTMetadataLib::XmlNodeRef& element);

    qint64 count() const override;                 // "numberOfRecords"
    qint64 nextRecordPosition() const;             // 0 when none
    QString version() const;
    QString queryUsed() const;                     // the query as the service echoed it
    QString querySchema() const;
    qint64 maximumRecords() const;                 // echoed; 0 when none
    qint64 startRecord() const;                    // echoed; 0 when none
    qint64 pageCount() const override;
    qint64 currentPage() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override { return mItems; }

protected:
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& element) override;

private:
    void pp_parseQueryInfo(const ZNTMetadataLib::XmlNodeRef& echoed);
    void pp_parseRecordsFound(const ZNTMetadataLib::XmlNodeRef& records);

    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> mItems;
};

using ZNTWorldcatQueryResultsRef = std::shared_ptr<ZNTWorldcatQueryResults>;

} // namespace ZNTWorldcatLib
