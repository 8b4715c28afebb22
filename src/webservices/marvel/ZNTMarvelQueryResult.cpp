/*
 * Reads one page of an answer on demand from the inherited dictionary; besides that, only the
 * entity kind is kept, and it decides which record class items() creates. The paging methods all
 * start from the figures inside "data". Page addresses depend on them as well: p_getPageUrl()
 * checks the page against pageCount() and computes the offset from the same limit.
 */
#include "webservices/marvel/ZNTMarvelQueryResult.h"

#include "webservices/catalogue/CatalogueService.h"
#include "webservices/marvel/ZNTMarvelAuthor.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/marvel/ZNTMarvelSeries.h"

#include <algorithm>

namespace ZNTMarvelLib {

using ZNTWebServicesCoreLib::ZNTWSObject;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {
const QString kData = QStringLiteral("data");
}

ZNTMarvelQueryResult::ZNTMarvelQueryResult(const JsonItem& item, entityTypes entity)
    : ZNTWSQueryResults(item), mmTargetEntity(entity)
{
}

ZNTMarvelQueryResult::ZNTMarvelQueryResult(JsonItem&& item, entityTypes entity)
    : ZNTWSQueryResults(std::move(item)), mmTargetEntity(entity)
{
}

ZNTMarvelQueryResult::ZNTMarvelQueryResult(const Dictionary& data, entityTypes entity)
    : ZNTWSQueryResults(data), mmTargetEntity(entity)
{
}

qint64 ZNTMarvelQueryResult::errCode() const
{
    return integerForKey(QStringLiteral("code"));
}

QString ZNTMarvelQueryResult::errMsg() const
{
    return textForKey(QStringLiteral("status"));
}

QString ZNTMarvelQueryResult::etag() const
{
    return textForKey(QStringLiteral("etag"));
}

QString ZNTMarvelQueryResult::copyright() const
{
    return textForKey(QStringLiteral("copyright"));
}

QString ZNTMarvelQueryResult::attributionText(bool html) const
{
    return textForKey(html ? QStringLiteral("attributionHTML") : QStringLiteral("attributionText"));
}

qint64 ZNTMarvelQueryResult::count() const
{
    // "total" covers the matches on all pages, so it can exceed the number of records items()
    // returns.
    return integerOf(p_valueForDict(kData, QStringLiteral("total")));
}

qint64 ZNTMarvelQueryResult::pp_limit() const
{
    return integerOf(p_valueForDict(kData, QStringLiteral("limit")));
}

qint64 ZNTMarvelQueryResult::pp_offset() const
{
    return integerOf(p_valueForDict(kData, QStringLiteral("offset")));
}

qint64 ZNTMarvelQueryResult::pageCount() const
{
    // The order of the tests matters: no results gives 0 pages even when the limit is 0 too. The
    // second test keeps a zero or negative limit away from pagesFor().
    if (count() <= 0)
        return 0;
    if (pp_limit() <= 0)
        return 1;
    return WebCatalogue::pagesFor(count(), pp_limit());
}

qint64 ZNTMarvelQueryResult::currentPage() const
{
    if (count() <= 0)
        return 0;
    const qint64 limit = pp_limit();
    if (limit <= 0)
        return 1;
    // Integer division places an offset within its page: offsets 40 and 45 with limit 20 both give
    // page 3. The lower bound of 1 covers a negative offset.
    return std::max<qint64>(1, pp_offset() / limit + 1);
}

QList<ZNTWSObjectRef> ZNTMarvelQueryResult::items() const
{
    // Records are created anew at each call, so the lists a ZNTMarvelComic keeps last only as long
    // as that record; hold on to it when reading it repeatedly.
    const QVariant results = p_valueForDict(kData, QStringLiteral("results"));
    switch (mmTargetEntity) {
    case entityTypes::comics: return WebCatalogue::recordsOf<ZNTMarvelComic, ZNTWSObject>(results, p_stopCheck());
    case entityTypes::series: return WebCatalogue::recordsOf<ZNTMarvelSeries, ZNTWSObject>(results, p_stopCheck());
    case entityTypes::creators: return WebCatalogue::recordsOf<ZNTMarvelAuthor, ZNTWSObject>(results, p_stopCheck());
    default: return WebCatalogue::recordsOf<ZNTMarvelQueryResultItem, ZNTWSObject>(results, p_stopCheck());
    }
}

QString ZNTMarvelQueryResult::p_getPageUrl(qint64 page) const
{
    const QString used = usedQuery();
    // Without results pageCount() is 0, so no page number passes this test.
    if (used.isEmpty() || page < 1 || page > pageCount())
        return QString();
    // Page 3 with limit 20 asks for offset 40. With a limit of 0 or less only page 1 gets this
    // far, and its offset is 0.
    return WebCatalogue::withQueryParameter(used, QStringLiteral("offset"), QString::number((page - 1) * std::max<qint64>(0, pp_limit())));
}

} // namespace ZNTMarvelLib
