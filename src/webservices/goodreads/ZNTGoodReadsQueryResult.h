#pragma once
// ZNTGoodReadsQueryResult: one GoodReads answer as a page of results: its
// records, the service's echo of the request, and for a search the summary
// that gives the page's place among the others.
//
// The envelope: the root "GoodreadsResponse" holds "Request" (the echo:
// "authentication", "key", "method"), for a search "search" (text elements
// such as "results-start", "results-end", "total-results",
// "query-time-seconds", "source", stored under their names, and "results"
// with the records found), and for a look-up the record itself ("book",
// "author", "series"). Every other element on the top level or in
// "results" is a record too, made by createWithNode's rule, in document
// order. A root of another name is read as one record. The echoed key is
// kept apart from the store, so no description or copy of the page shows
// it.
//
// Paging, from the summary and "usedQuery" (the request's address as the
// session keeps it, with the key marker):
//   count        "total-results"; without it, or 0, the records on the page
//                (then stored under "total-results")
//   page size    results-end - results-start + 1 when the summary gives
//                both; else the number of records in "results"; 0 for a
//                look-up
//   pageCount    0 without results; 1 for a look-up; else count divided by
//                the page size, rounded up (40 of 20: 2; 57 of 20: 3)
//   currentPage  the value of the query parameter named "page" (any letter
//                case; the last one; "per_page" is another name); 1 when
//                there is none and there are results, else 0
//   p_getPageUrl(n)  for 1 <= n <= pageCount: usedQuery with its page
//                parameter set to page=n, or "&page=n" added; else ""
//
// A page that could not be read whole (an "authentication" without
// content) says so in parseStatus(): -50; 0 otherwise. Built once by the
// session's thread, then read; shared by reference.

#include "webservices/core/ZNTWSQueryResults.h"

#include <memory>

namespace ZNTGoodReadsLib {

class ZNTGoodReadsQueryResult;
using ZNTGoodReadsQueryResultRef = std::shared_ptr<ZNTGoodReadsQueryResult>;

class ZNTGoodReadsQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    static constexpr qint64 kStatusMissingNode = -50;

    ZNTGoodReadsQueryResult() = default;
    explicit ZNTGoodReadsQueryResult(const Dictionary& data) : ZNTWSQueryResults(data) {} // shared; no records

    // The page of a parsed answer (its document node); none: an empty page.
    static ZNTGoodReadsQueryResultRef create(const ZNTMetadataLib::XmlNodeRef& document);

    qint64 count() const override;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override { return mmItems; }

    QString requestMethod() const;                 // "request_method"
    bool requestAuthentication() const;            // "request_authentication"
    QString requestAPIKey() const { return mmRequestKey; } // the key the service echoed
    double queryTimeInSec() const;                 // "query-time-seconds"
    QString responseSource() const;                // "source"
    qint64 itemsPerPage() const { return mmItemsPerPage; }
    qint64 parseStatus() const { return mmParseStatus; }

protected:
    QString p_getPageUrl(qint64 page) const override;
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    void pp_parseRequestInfo(const ZNTMetadataLib::XmlNodeRef& request);
    void pp_parseSearchResults(const ZNTMetadataLib::XmlNodeRef& search);
    void pp_parseItem(const ZNTMetadataLib::XmlNodeRef& element);
    // Where the page parameter of q stands: its start and length; -1 when none.
    static std::pair<qsizetype, qsizetype> pp_pageParameter(const QString& q);

    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> mmItems;
    qint64 mmItemsPerPage = 0;
    qint64 mmParseStatus = 0;
    QString mmRequestKey;
};

} // namespace ZNTGoodReadsLib
