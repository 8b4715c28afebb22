/*
 * Answers questions about one page of search results from the stored answer, and makes the
 * addresses of its sibling pages by rewriting one parameter of the request's own address. That
 * address is copied once, at construction, so an answer must already carry it when a page is built
 * from it.
 */
#include "webservices/googlebooks/ZNTGoogleBooksQueryResult.h"

#include "webservices/catalogue/CatalogueService.h"

namespace ZNTGoogleBooksLib {

namespace {
const QString kStartIndex = QStringLiteral("startIndex");
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(const Dictionary& data)
    : ZNTWSQueryResults(data), mQueryUsed(usedQuery())
{
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(const JsonItem& item)
    : ZNTWSQueryResults(item), mQueryUsed(usedQuery())
{
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(JsonItem&& item)
    : ZNTWSQueryResults(std::move(item)), mQueryUsed(usedQuery())
{
}

// The parameter hides the inherited usedQuery() that the other constructors call, so the address
// comes from the caller here and no answer data is stored.
ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(const QString& usedQuery)
    : mQueryUsed(usedQuery)
{
}

qint64 ZNTGoogleBooksQueryResult::count() const
{
    return integerForKey(QStringLiteral("totalItems"));
}

qint64 ZNTGoogleBooksQueryResult::pageCount() const
{
    return WebCatalogue::pagesFor(count(), kPageSize);
}

qint64 ZNTGoogleBooksQueryResult::currentPage() const
{
    return WebCatalogue::currentPageOf(mQueryUsed, kStartIndex, WebCatalogue::PageParameter::startIndex, kPageSize, count());
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> ZNTGoogleBooksQueryResult::items() const
{
    return WebCatalogue::recordsOf<ZNTGoogleBook, ZNTWebServicesCoreLib::ZNTWSObject>(valueForKey(QStringLiteral("items")), p_stopCheck());
}

QString ZNTGoogleBooksQueryResult::p_getPageUrl(qint64 page) const
{
    // Pages count from 1, so page 3 gets startIndex (3 - 1) * 40 = 80. Without a startIndex there
    // is no parameter to rewrite.
    if (mQueryUsed.isEmpty() || page < 1 || page > pageCount()
        || !WebCatalogue::queryParameter(mQueryUsed, kStartIndex))
        return QString();
    return WebCatalogue::withQueryParameter(mQueryUsed, kStartIndex, QString::number((page - 1) * kPageSize));
}

} // namespace ZNTGoogleBooksLib
