/*
 * Presents one page of search hits and works out its paging from the address that asked for it.
 * Both the hit total and that address live in the inherited properties: count feeds pageCount and
 * currentPage, and pageCount in turn limits which addresses p_getPageUrl gives. A result without
 * its used query therefore has no page addresses, even when it holds hits.
 */
#include "webservices/openlibrary/ZNTOpenLibraryQueryResult.h"

#include "webservices/catalogue/CatalogueService.h"

namespace ZNTOpenLibraryLib {

namespace {
// Shared by currentPage and p_getPageUrl, so that the page is read from the same parameter it is
// written to.
const QString kPageParameter = QStringLiteral("page");
}

ZNTOpenLibraryQueryResult::ZNTOpenLibraryQueryResult(const Dictionary& data)
    : ZNTWSQueryResults(data)
{
}

ZNTOpenLibraryQueryResult::ZNTOpenLibraryQueryResult(const JsonItem& item)
    : ZNTWSQueryResults(item)
{
}

ZNTOpenLibraryQueryResult::ZNTOpenLibraryQueryResult(JsonItem&& item)
    : ZNTWSQueryResults(std::move(item))
{
}

ZNTOpenLibraryQueryResult::ZNTOpenLibraryQueryResult(const QString& url)
{
    setValueForKey(kUsedQueryKey, url);
}

qint64 ZNTOpenLibraryQueryResult::count() const
{
    const qint64 found = integerForKey(QStringLiteral("num_found"));
    return found != 0 ? found : integerForKey(QStringLiteral("numFound"));
}

qint64 ZNTOpenLibraryQueryResult::pageCount() const
{
    return WebCatalogue::pagesFor(count(), kPageSize);
}

qint64 ZNTOpenLibraryQueryResult::currentPage() const
{
    return WebCatalogue::currentPageOf(usedQuery(), kPageParameter, WebCatalogue::PageParameter::pageNumber, kPageSize, count());
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> ZNTOpenLibraryQueryResult::items() const
{
    // Each call builds the records anew, so keep the returned list instead of calling this inside
    // a loop.
    return WebCatalogue::recordsOf<ZNTOpenLibraryQueryResultItem, ZNTWebServicesCoreLib::ZNTWSObject>(valueForKey(QStringLiteral("docs")), p_stopCheck());
}

QString ZNTOpenLibraryQueryResult::p_getPageUrl(qint64 page) const
{
    const QString url = usedQuery();
    if (url.isEmpty() || page < 1 || page > pageCount())
        return QString();
    return WebCatalogue::withQueryParameter(url, kPageParameter, QString::number(page));
}

} // namespace ZNTOpenLibraryLib
