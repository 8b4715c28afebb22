#pragma once
// ZNTOpenLibraryQueryResult: one page of an OpenLibrary search answer, held
// as properties: "docs" (the hit documents), "num_found"/"numFound" (the
// hits of the whole search) and "usedQuery" (the address of the request,
// set by the session). Its items are ZNTOpenLibraryQueryResultItem records.
//
// Paging: pages of 100 hits, numbered from 1. currentPage() reads the
// "page" parameter of the used query by name (a title holding "Page" or a
// "per_page" parameter is never taken for it); a page address is the used
// query with that parameter set, appended when it has none.
// Built once, then read; shared by reference; one thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/openlibrary/ZNTOpenLibraryQueryResultItem.h"

namespace ZNTOpenLibraryLib {

class ZNTOpenLibraryQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    static constexpr qint64 kPageSize = 100;

    explicit ZNTOpenLibraryQueryResult(const Dictionary& data);  // shared
    explicit ZNTOpenLibraryQueryResult(const JsonItem& item);    // copied
    explicit ZNTOpenLibraryQueryResult(JsonItem&& item);         // handed over when it can be
    // An empty page holding only url under "usedQuery".
    explicit ZNTOpenLibraryQueryResult(const QString& url);

    // "num_found", or "numFound" when that is 0 or absent.
    qint64 count() const override;
    // The "page" parameter's leading number; without it (or at 0) 1 when
    // there are hits, else 0.
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    // A new document for every object of "docs", in order; never none.
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;

protected:
    QString p_getPageUrl(qint64 page) const override;
};

using ZNTOpenLibraryQueryResultRef = std::shared_ptr<ZNTOpenLibraryQueryResult>;

} // namespace ZNTOpenLibraryLib
