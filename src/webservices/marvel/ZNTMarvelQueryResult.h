#pragma once
// ZNTMarvelQueryResult: one page of a Marvel answer. The answer's envelope
// is the property dictionary ("code", "status", "etag", "copyright",
// "attributionText", "attributionHTML", "data"), plus "usedQuery": the
// request that gave it as the session keeps it, without the
// authentication parts (the session adds fresh ones to every request).
// An answer whose "code" is not 200 is a page like any other.
//
// "data" holds the paging figures and the records:
//   count        "total", the records that match in all
//   pageCount    total / "limit" rounded up; 0 without results, 1 when the
//                limit is 0 (45 at 20 a page: 3; 40 at 20: 2)
//   currentPage  "offset" / limit + 1; 0 without results, 1 for limit 0
//   pageUrl(n)   for 1 <= n <= pageCount, usedQuery with its parameter
//                named "offset" set to (n - 1) * limit, or added; "" else
//   items        a new record for each object of "results", in order, over
//                that object's own dictionary (shared, not copied): a
//                ZNTMarvelComic for comics, ZNTMarvelSeries for series,
//                ZNTMarvelAuthor for creators, a ZNTMarvelQueryResultItem
//                for the other kinds; anything else in "results" is skipped
// A missing or unreadable "data" reads as no results.
//
// Built once by the session's thread, then read; shared by reference; one
// thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/marvel/ZNTMarvelLib.h"

#include <memory>

namespace ZNTMarvelLib {

class ZNTMarvelQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    ZNTMarvelQueryResult(const JsonItem& item, entityTypes entity);     // copied
    ZNTMarvelQueryResult(JsonItem&& item, entityTypes entity);          // handed over when it can be
    ZNTMarvelQueryResult(const Dictionary& data, entityTypes entity);   // shared

    entityTypes targetEntity() const { return mmTargetEntity; }

    qint64 errCode() const;                        // "code"
    QString errMsg() const;                        // "status"
    QString etag() const;
    QString copyright() const;
    QString attributionText(bool html) const;      // "attributionHTML" or "attributionText"

    qint64 count() const override;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;

protected:
    QString p_getPageUrl(qint64 page) const override;

private:
    qint64 pp_limit() const;
    qint64 pp_offset() const;

    entityTypes mmTargetEntity;
};

using ZNTMarvelQueryResultRef = std::shared_ptr<ZNTMarvelQueryResult>;

} // namespace ZNTMarvelLib
