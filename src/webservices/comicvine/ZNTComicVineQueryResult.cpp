/*
 * Turns a parsed XML answer into a page of records plus the envelope values that describe it.
 * Reading has two phases: the inherited walk stores the plain values and sets the "results"
 * elements aside, then these are turned into records once the total is known. The paging figures
 * are computed from the stored values on each call, and page addresses are made by rewriting the
 * address of the query that was used.
 */
#include "webservices/comicvine/ZNTComicVineQueryResult.h"

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"
#include "webservices/servicexml/ServiceXml.h"

#include <QUrl>
#include <QUrlQuery>

using ServiceXml::isElementNamed;
using ZNTMetadataLib::XmlNodeRef;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kTotal("number_of_total_results");
const QLatin1String kResultsElement("results");

} // namespace

ZNTComicVineQueryResultRef ZNTComicVineQueryResult::create(const XmlNodeRef& document, bool singleObject, const QString& apiHost)
{
    auto page = std::make_shared<ZNTComicVineQueryResult>();
    const XmlNodeRef root = document && document->isDocument() ? document->documentElement() : document;
    if (!isElementNamed(root, QLatin1String("response")))
        return page;
    // Both settings must be in place before pp_parseSearchResults() runs, since it reads them to
    // choose between the detail and the list form.
    page->mmIsSingleObj = singleObject;
    page->mmApiHost = apiHost;
    if (const XmlNodeRef first = root->firstChild())
        page->p_parseXml(first);
    // The envelope's values first, so a total after "results" still counts.
    const QList<XmlNodeRef> results = std::exchange(page->mmResults, {});
    // The nodes were moved out of the member, so the finished page keeps no reference to them.
    for (const XmlNodeRef& element : results)
        page->pp_parseSearchResults(element);
    return page;
}

void ZNTComicVineQueryResult::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // Only collects the element: building records here would consult count() before a total that
    // stands later in the envelope had been stored.
    if (isElementNamed(node, kResultsElement))
        mmResults.append(node);
}

void ZNTComicVineQueryResult::pp_parseSearchResults(const XmlNodeRef& results)
{
    // A detail request whose total is not 1 falls through to the list form below.
    if (mmIsSingleObj && count() == 1) {
        const auto record = ZNTComicVineQueryResultsItem::create(results, mmApiHost);
        if (!record) {
            // Replacing the dictionary discards the envelope too, so afterwards success() is false
            // and count() is 0.
            setData(Dictionary::create());
            mmItems.clear();
            return;
        }
        if (record->isValid())
            mmItems.append(record);
        return;
    }
    for (const XmlNodeRef& child : results->children()) {
        if (!child->isElement())
            continue;
        // No host is passed, because create() uses it only for an element that is itself named
        // "results".
        const auto record = ZNTComicVineQueryResultsItem::create(child);
        if (record && record->isValid())
            mmItems.append(record);
    }
}

qint64 ZNTComicVineQueryResult::status() const
{
    return integerForKey(QStringLiteral("status_code"));
}

bool ZNTComicVineQueryResult::success() const
{
    return textForKey(QStringLiteral("error")).compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

QString ZNTComicVineQueryResult::version() const
{
    return textForKey(QStringLiteral("version"));
}

qint64 ZNTComicVineQueryResult::count() const
{
    return integerForKey(kTotal);
}

qint64 ZNTComicVineQueryResult::pp_limit() const
{
    const qint64 limit = integerForKey(QStringLiteral("limit"));
    // A positive result is guaranteed here, which keeps the divisions in pageCount() and
    // currentPage() from dividing by zero.
    return limit > 0 ? limit : 100;
}

qint64 ZNTComicVineQueryResult::pageCount() const
{
    const qint64 total = count();
    if (total <= 0)
        return 0;
    const qint64 limit = pp_limit();
    // Rounds up by way of the remainder, without a sum that could overflow: 101 at 100 is 1 + 1 =
    // 2.
    return total / limit + (total % limit != 0 ? 1 : 0);
}

qint64 ZNTComicVineQueryResult::currentPage() const
{
    if (count() <= 0)
        return 0;
    const qint64 offset = integerForKey(QStringLiteral("offset"));
    // An offset inside a page counts as that page: 75 at 50 gives 75 / 50 + 1 = 2. An absent or
    // negative offset means page 1.
    return offset > 0 ? offset / pp_limit() + 1 : 1;
}

QString ZNTComicVineQueryResult::p_getPageUrl(qint64 page) const
{
    const QString used = usedQuery();
    // With no results pageCount() is 0, so the range test refuses each page number.
    if (used.isEmpty() || page < 1 || page > pageCount())
        return QString();
    QUrl url = QUrl::fromEncoded(used.toUtf8(), QUrl::TolerantMode);
    const QString number = QString::number(page);
    // Every other parameter stays as written; a repeated "page" is one.
    QList<QPair<QString, QString>> parameters;
    bool placed = false;
    // Items are taken in encoded form so that escapes in the other parameters survive being put
    // back. For page 3, "page=2&limit=50&page=4" becomes "page=3&limit=50".
    for (const auto& parameter : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (parameter.first != QLatin1String("page")) {
            parameters.append(parameter);
        } else if (!placed) {
            parameters.append(qMakePair(parameter.first, number));
            placed = true;
        }
    }
    if (!placed)
        parameters.append(qMakePair(QStringLiteral("page"), number));
    QUrlQuery query;
    query.setQueryItems(parameters);
    url.setQuery(query);
    return QString::fromUtf8(url.toEncoded());
}

} // namespace ZNTComicVineLib
