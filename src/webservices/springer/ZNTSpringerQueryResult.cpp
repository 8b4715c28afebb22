/*
 * Reads the totals and records of one answer page on demand from the dictionary held by the base
 * class, and works out the paging figures and the other pages' addresses from them. The request's
 * address is copied out once, at construction. p_getPageUrl() relies on pageCount(), which is 0
 * without a page length, so that case never reaches its arithmetic.
 */
#include "webservices/springer/ZNTSpringerQueryResult.h"

#include "webservices/catalogue/CatalogueService.h"

using namespace ZNTWebServicesCoreLib;

namespace ZNTSpringerLib {

namespace {

const QString kStartParameter = QStringLiteral("s");

} // namespace

ZNTSpringerQueryResult::ZNTSpringerQueryResult(const Dictionary& data)
    : ZNTWSQueryResults(data), mQueryUsed(usedQuery())
{
}

ZNTSpringerQueryResult::ZNTSpringerQueryResult(const JsonItem& item)
    : ZNTWSQueryResults(item), mQueryUsed(usedQuery())
{
}

// The base takes the item first, so usedQuery() reads the base's own data here, not the moved-from
// item.
ZNTSpringerQueryResult::ZNTSpringerQueryResult(JsonItem&& item)
    : ZNTWSQueryResults(std::move(item)), mQueryUsed(usedQuery())
{
}

ZNTSpringerQueryResult::ZNTSpringerQueryResult(const QString& usedQuery)
    : mQueryUsed(usedQuery)
{
}

qint64 ZNTSpringerQueryResult::pp_resultNumber(const QString& member) const
{
    const QVariantList found = p_valuesForArrayOfDict(QStringLiteral("result"), member);
    return found.isEmpty() ? 0 : integerOf(found.first());
}

qint64 ZNTSpringerQueryResult::count() const
{
    return pp_resultNumber(QStringLiteral("total"));
}

qint64 ZNTSpringerQueryResult::p_maxRecordsCount() const
{
    return pp_resultNumber(QStringLiteral("pageLength"));
}

qint64 ZNTSpringerQueryResult::p_startIndex() const
{
    return pp_resultNumber(QStringLiteral("start"));
}

qint64 ZNTSpringerQueryResult::pageCount() const
{
    const qint64 perPage = p_maxRecordsCount();
    if (perPage <= 0)
        return 0;
    return std::max<qint64>(1, WebCatalogue::pagesFor(count(), perPage));
}

qint64 ZNTSpringerQueryResult::currentPage() const
{
    const qint64 perPage = p_maxRecordsCount();
    if (perPage <= 0)
        return 0;
    // A start of 21 at 10 a page gives (21 - 1) / 10 + 1 = 3. A missing start reads as 0 and is
    // lifted to 1, which gives page 1.
    return (std::max<qint64>(1, p_startIndex()) - 1) / perPage + 1;
}

QList<ZNTWSObjectRef> ZNTSpringerQueryResult::items() const
{
    return WebCatalogue::recordsOf<ZNTSpringerItem, ZNTWSObject>(valueForKey(QStringLiteral("records")), p_stopCheck());
}

QString ZNTSpringerQueryResult::p_getPageUrl(qint64 page) const
{
    if (mQueryUsed.isEmpty() || page < 1 || page > pageCount()
        || !WebCatalogue::queryParameter(mQueryUsed, kStartParameter))
        return QString();
    // Page 3 at 10 a page starts at record 21, the inverse of currentPage().
    const qint64 start = (page - 1) * p_maxRecordsCount() + 1;
    return WebCatalogue::withQueryParameter(mQueryUsed, kStartParameter, QString::number(start));
}

} // namespace ZNTSpringerLib
