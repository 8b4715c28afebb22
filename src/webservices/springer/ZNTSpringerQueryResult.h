#pragma once
// ZNTSpringerQueryResult: one page of a Springer metadata answer (JSON):
// the totals the service reports, its records as ZNTSpringerItem, and the
// addresses of the other pages. What is read:
//   "result"     the first entry holding each of "total" (records found
//                over all pages), "start" (the first record of this page,
//                from 1) and "pageLength" (records a page); numbers or
//                decimal texts, 0 when absent
//   "records"    one item per object, in answer order (others skipped)
//   "usedQuery"  the request's address, put in by the session (with the
//                key marker, never the key)
//
// Paging, with n = count() and m = "pageLength" (nothing pages without m):
//   pageCount    n / m rounded up, 1 when nothing was found; 0 without m
//   currentPage  ("start" - 1) / m + 1; 0 without m
//   page k       the used query with its parameter "s" (matched by name)
//                set to (k - 1) * m + 1; empty for k outside 1 to
//                pageCount or a query without "s"
// bof, eof and nextPageUrl follow (ZNTWSQueryResults).
// items() makes new items on each call, sharing the page's record
// dictionaries. Built once, then read; one thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/springer/ZNTSpringerItem.h"

namespace ZNTSpringerLib {

class ZNTSpringerQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    explicit ZNTSpringerQueryResult(const Dictionary& data);   // shared
    explicit ZNTSpringerQueryResult(const JsonItem& item);     // copied
    explicit ZNTSpringerQueryResult(JsonItem&& item);          // handed over when sole owner
    explicit ZNTSpringerQueryResult(const QString& usedQuery); // no answer: no records

    qint64 count() const override;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;
    QString queryUsed() const { return mQueryUsed; }

protected:
    QString p_getPageUrl(qint64 page) const override;

private:
    qint64 p_maxRecordsCount() const;   // "pageLength"
    qint64 p_startIndex() const;        // "start"
    qint64 pp_resultNumber(const QString& member) const;

    QString mQueryUsed;
};

using ZNTSpringerQueryResultRef = std::shared_ptr<ZNTSpringerQueryResult>;

} // namespace ZNTSpringerLib
