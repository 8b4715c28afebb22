/*
 * Reads one GoodReads answer into a list of records and a keyed store of page details, then works
 * out the paging from them. create() walks the XML once: the request part fills the status and the
 * request details, the search part fills the totals and the page size, and other elements become
 * records. count(), pageCount() and currentPage() combine the store, the records and the query
 * used. With an empty query, p_getPageUrl() gives no address.
 */
#include "webservices/goodreads/ZNTGoodReadsQueryResult.h"

#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

#include <algorithm>

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTGoodReadsLib {

namespace {

const QLatin1String kTotalResults("total-results");
const QLatin1String kResultsStart("results-start");
const QLatin1String kResultsEnd("results-end");

bool isNamed(const XmlNodeRef& node, QLatin1String name)
{
    return node->isElement() && node->name().compare(name, Qt::CaseInsensitive) == 0;
}

// The text an element holds as its first child (text or CDATA); none when
// its first child is no text.
std::optional<QString> firstText(const XmlNodeRef& element)
{
    // Only the first child counts: text that follows a nested element is not found.
    const XmlNodeRef first = element->firstChild();
    if (!first || !first->isText())
        return std::nullopt;
    return first->text();
}

} // namespace

ZNTGoodReadsQueryResultRef ZNTGoodReadsQueryResult::create(const XmlNodeRef& document)
{
    auto page = std::make_shared<ZNTGoodReadsQueryResult>();
    if (!document)
        return page;
    page->p_parseXml(document);
    // Must follow the parsing, when all records are in the list. A missing total and a total of 0
    // both read as 0 here, and both become the number of records read.
    if (page->integerForKey(kTotalResults) == 0)
        page->setValueForKey(kTotalResults, qint64(page->mmItems.size()));
    return page;
}

void ZNTGoodReadsQueryResult::p_parseXml(const XmlNodeRef& node)
{
    // Takes a whole document or a bare element; a document without a root element leaves the page
    // empty.
    const XmlNodeRef root = node->isDocument() ? node->documentElement() : node;
    if (!root)
        return;
    if (!isNamed(root, QLatin1String("GoodreadsResponse"))) {
        pp_parseItem(root); // an answer without the envelope: the record itself
        return;
    }
    for (const XmlNodeRef& child : root->children()) {
        if (!child->isElement())
            continue;
        if (isNamed(child, QLatin1String("Request")))
            pp_parseRequestInfo(child);
        else if (isNamed(child, QLatin1String("search")))
            pp_parseSearchResults(child);
        else
            pp_parseItem(child);
    }
}

void ZNTGoodReadsQueryResult::pp_parseRequestInfo(const XmlNodeRef& request)
{
    for (const XmlNodeRef& child : request->children()) {
        if (!child->isElement())
            continue;
        const std::optional<QString> text = firstText(child);
        if (isNamed(child, QLatin1String("authentication"))) {
            // Three cases: no children at all sets the status, a text is stored, and a first child
            // that is no text changes nothing.
            if (child->children().isEmpty())
                mmParseStatus = kStatusMissingNode; // the echo every answer carries is broken
            else if (text)
                setValueForKey(QStringLiteral("request_authentication"), *text);
        } else if (isNamed(child, QLatin1String("key"))) {
            // Kept in a member of its own, unlike the method and the authentication text, so it is
            // not among the values of the store.
            if (text)
                mmRequestKey = *text;
        } else if (isNamed(child, QLatin1String("method"))) {
            if (text)
                setValueForKey(QStringLiteral("request_method"), *text);
        }
    }
}

void ZNTGoodReadsQueryResult::pp_parseSearchResults(const XmlNodeRef& search)
{
    qint64 recordsInResults = 0;
    for (const XmlNodeRef& child : search->children()) {
        if (!child->isElement())
            continue;
        // Each plain value is stored under the name of its element. That is how the totals, the
        // range, the query time and the source reach the accessors below, without being named
        // here.
        if (const std::optional<QString> text = firstText(child)) {
            setValueForKey(child->name(), *text);
        } else if (isNamed(child, QLatin1String("results"))) {
            // The list may already hold records from other parts of the answer, so the page size
            // is taken from its growth, not from its full size.
            const qsizetype before = mmItems.size();
            for (const XmlNodeRef& record : child->children())
                pp_parseItem(record);
            recordsInResults += mmItems.size() - before;
        }
    }
    // A summary without its range: the page holds what it lists.
    if (!data().hasKey(kResultsStart) || !data().hasKey(kResultsEnd)) {
        mmItemsPerPage = recordsInResults;
        return;
    }
    // Both ends belong to the range: 21 to 40 is 20 records. An end far below the start would give
    // a negative size, which becomes 0.
    const qint64 length = integerForKey(kResultsEnd) - integerForKey(kResultsStart);
    mmItemsPerPage = std::max<qint64>(0, length + 1);
}

void ZNTGoodReadsQueryResult::pp_parseItem(const XmlNodeRef& element)
{
    if (element->isElement())
        mmItems.append(ZNTGoodReadsQueryResultItem::createWithNode(element));
}

qint64 ZNTGoodReadsQueryResult::count() const
{
    const qint64 total = integerForKey(kTotalResults);
    return total != 0 ? total : mmItems.size();
}

qint64 ZNTGoodReadsQueryResult::pageCount() const
{
    // With 95 records and 20 on a page, page 1 gives (95 + 19) / 20 = 5. The last page, 81 to 95,
    // lists only 15, and the same sum would give 7; since its end reaches the total, the number of
    // the current page is returned instead. A page size of 0 is caught before the division.
    const qint64 total = count();
    if (total <= 0)
        return 0;
    if (mmItemsPerPage == 0)
        return 1;
    // The last page lists fewer records than the others: its own size says
    // nothing of theirs, but it is the last.
    const bool reachesTotal = data().hasKey(kResultsEnd) && integerForKey(kResultsEnd) >= total;
    if (reachesTotal)
        return std::max<qint64>(1, currentPage());
    return (total + mmItemsPerPage - 1) / mmItemsPerPage;
}

// Gives the start and length of the whole "page=..." piece, or -1 and 0 when there is none. In
// "search?q=a&page=2" that is 11 and 6. Without a "?" the text is searched from its beginning.
std::pair<qsizetype, qsizetype> ZNTGoodReadsQueryResult::pp_pageParameter(const QString& q)
{
    std::pair<qsizetype, qsizetype> found{-1, 0};
    const qsizetype question = q.indexOf(QLatin1Char('?'));
    qsizetype start = question < 0 ? 0 : question + 1;
    while (start < q.size()) {
        qsizetype end = q.indexOf(QLatin1Char('&'), start);
        if (end < 0)
            end = q.size();
        const QStringView part = QStringView(q).mid(start, end - start);
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // The name is compared as a whole, so "per_page=20" does not match, nor does "page"
        // without "=". When the parameter comes twice, the later one is used.
        if (equals >= 0 && part.left(equals).compare(QLatin1String("page"), Qt::CaseInsensitive) == 0)
            found = {start, end - start};
        start = end + 1;
    }
    return found;
}

qint64 ZNTGoodReadsQueryResult::currentPage() const
{
    const QString q = usedQuery();
    const auto [at, length] = pp_pageParameter(q);
    qint64 page = 0;
    if (at >= 0) {
        const QString part = q.mid(at, length);
        page = integerOf(part.mid(part.indexOf(QLatin1Char('=')) + 1));
    }
    // A query that names no page, or page 0, means the first page when there are results; without
    // results the answer is 0.
    if (page == 0 && count() >= 1)
        return 1;
    return page;
}

QString ZNTGoodReadsQueryResult::p_getPageUrl(qint64 page) const
{
    QString q = usedQuery();
    // The upper bound comes from pageCount(), so on an answer that reaches its total no page after
    // the current one gets an address.
    if (q.isEmpty() || page < 1 || page > pageCount())
        return QString();
    const QString parameter = QStringLiteral("page=") + QString::number(page);
    const auto [at, length] = pp_pageParameter(q);
    // Replacing the piece in place keeps the other parameters and their order. Otherwise the
    // parameter is added at the end: "search?q=a" becomes "search?q=a&page=2", and "search"
    // becomes "search?page=2".
    if (at >= 0)
        return q.replace(at, length, parameter);
    return q + (q.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parameter;
}

QString ZNTGoodReadsQueryResult::requestMethod() const
{
    return textForKey(QStringLiteral("request_method"));
}

bool ZNTGoodReadsQueryResult::requestAuthentication() const
{
    return booleanForKey(QStringLiteral("request_authentication"));
}

double ZNTGoodReadsQueryResult::queryTimeInSec() const
{
    return doubleForKey(QStringLiteral("query-time-seconds"));
}

QString ZNTGoodReadsQueryResult::responseSource() const
{
    return textForKey(QStringLiteral("source"));
}

} // namespace ZNTGoodReadsLib
