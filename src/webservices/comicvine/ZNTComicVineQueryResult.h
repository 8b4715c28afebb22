#pragma once
// ZNTComicVineQueryResult: one XML answer of the comic database as a page
// of results: the values of its "response" envelope ("error",
// "status_code", "limit", "offset", "number_of_total_results", "version",
// any other text child) and the records of its "results" element.
//
// Reading (create): a root other than "response" gives a page without
// values or records. Otherwise the envelope's text children are stored
// under their names, and then, whatever their place among them, each
// "results" element is read:
//  - a detail answer (singleObject) whose total is 1: the "results"
//    element itself is the record (ZNTComicVineQueryResultsItem::create,
//    which takes its class from the element's own "api_detail_url"); when
//    that gives none, the page is left without values and records;
//  - otherwise each child element of "results" is a record, its class
//    chosen by its name, in document order.
// The service's verdict is read, never reported: success() ("error" is
// "OK", any letter case) and status() ("status_code").
//
// Paging, with L = "limit" (100 when absent or 0) and the total T =
// "number_of_total_results" (count()):
//   pageCount    0 when T <= 0, else T / L rounded up (120 at 50: 3; 100 at 50: 2)
//   currentPage  0 when T <= 0, else "offset" / L + 1 (offset 50 at 50: 2)
//   p_getPageUrl(n)  for 1 <= n <= pageCount: "usedQuery" with its
//                "page" parameter (by name; "per_page" is another) set to
//                n in its place, or added at the end; else ""
// "usedQuery" is the request's address as the session keeps it (the API
// key marker, never the key). Built once by the session's thread, then
// read; shared by reference.

#include "webservices/core/ZNTWSQueryResults.h"

#include <memory>

namespace ZNTComicVineLib {

class ZNTComicVineQueryResult;
using ZNTComicVineQueryResultRef = std::shared_ptr<ZNTComicVineQueryResult>;

class ZNTComicVineQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    ZNTComicVineQueryResult() = default;
    explicit ZNTComicVineQueryResult(const Dictionary& data) : ZNTWSQueryResults(data) {} // shared; no records

    // The page of a parsed answer (its document node, or its root element);
    // none: a page without values or records. A detail's kind is read
    // against apiHost ("host[:port]"), the settings' when empty.
    static ZNTComicVineQueryResultRef create(const ZNTMetadataLib::XmlNodeRef& document, bool singleObject,
                                             const QString& apiHost = QString());

    virtual qint64 status() const;                 // "status_code"; 0 when absent
    virtual bool success() const;
    virtual QString version() const;               // "version"
    qint64 count() const override;                 // the service's total, not the records on the page
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override { return mmItems; }

protected:
    QString p_getPageUrl(qint64 page) const override;
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    void pp_parseSearchResults(const ZNTMetadataLib::XmlNodeRef& results);
    qint64 pp_limit() const;

    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> mmItems;
    QList<ZNTMetadataLib::XmlNodeRef> mmResults;   // "results" elements met by the walk, read after it
    bool mmIsSingleObj = false;
    QString mmApiHost;
};

} // namespace ZNTComicVineLib
