#pragma once
// ZNTGoogleBooksQueryResult: one page of a Google Books volumes search: the
// "books#volumes" answer held as properties, with "usedQuery" the address
// of the request that gave it (the session's, with the API-key marker in
// place of the key). Its items are ZNTGoogleBook records.
//
// Paging: pages of 40 volumes (the "maxResults" the session sends), the
// first numbered 1 at "startIndex" 0. currentPage() reads the "startIndex"
// parameter of the used query by name; a page address is the used query
// with only that parameter changed, key marker included. Pages without a
// used query, or whose used query has no "startIndex", have no addresses.
// Built once, then read; shared by reference; one thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"

namespace ZNTGoogleBooksLib {

class ZNTGoogleBooksQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    static constexpr qint64 kPageSize = 40;

    explicit ZNTGoogleBooksQueryResult(const Dictionary& data);  // shared
    explicit ZNTGoogleBooksQueryResult(const JsonItem& item);    // copied
    explicit ZNTGoogleBooksQueryResult(JsonItem&& item);         // handed over when it can be
    // An empty page that answers the request at usedQuery.
    explicit ZNTGoogleBooksQueryResult(const QString& usedQuery);

    qint64 count() const override;                   // "totalItems"
    // From "startIndex": index / 40 + 1; without it (or at 0) 1 when there
    // are results, else 0.
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    // A new ZNTGoogleBook for every object of "items", in order, at each call.
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;

    QString queryUsed() const { return mQueryUsed; }

protected:
    QString p_getPageUrl(qint64 page) const override;

private:
    QString mQueryUsed;
};

using ZNTGoogleBooksQueryResultRef = std::shared_ptr<ZNTGoogleBooksQueryResult>;

} // namespace ZNTGoogleBooksLib
