/*
 * Turns each look-up into one address, has the base class send it, and picks the typed records out
 * of the page that comes back. All look-ups end in pp_doSearch, which notes the format and the
 * address in mDataFormat and mLastQueryUsed before it asks. p_parseRequestContent reads those two
 * when it builds the page from the answer, so a second request started in between would change
 * what the first one's page records. The callers then select by dynamic cast: books and series
 * skip records of other kinds, while the author look-up accepts the first record or nothing.
 */
#include "webservices/goodreads/ZNTGoodReadsSession.h"

#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/goodreads/GoodReadsValues.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResult.h"
#include "webservices/goodreads/ZNTGoodReadsSearchParams.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"

#include <QLoggingCategory>

// The threshold is info, so the debug line p_parseRequestContent has written for a body that is
// not XML stays silent until this category's debug output is switched on.
Q_LOGGING_CATEGORY(lcGoodReads, "folvane.webservices.goodreads", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;

namespace ZNTGoodReadsLib {

// A request of the service: its path after the base, and the place the
// caller's value takes in it.
struct ZNTGoodReadsSession::Request {
    // Holds the placeholder for the value and also the "$api_key" marker, which pp_address leaves
    // in the address.
    QLatin1String path;
    QLatin1String placeholder;
};

namespace {

const QLatin1String kXml("xml");

} // namespace

ZNTGoodReadsSession::ZNTGoodReadsSession(const QString& apiKey)
    : ZNTGoodReadsSession(apiKey, ZNTApplicationLib::ServiceSettings::webServices().text(kServiceName, QStringLiteral("base")))
{
}

// Only the key text is taken from the credential; the constructor it ends in builds a new
// ZNTWSKeyAuth from it.
ZNTGoodReadsSession::ZNTGoodReadsSession(const ZNTWSKeyAuth& credential)
    : ZNTGoodReadsSession(credential.clientSecretKey())
{
}

ZNTGoodReadsSession::ZNTGoodReadsSession(const QString& apiKey, const QString& base)
    : ZNTMDSessionObject(true)
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(apiKey);
    mDataFormat = kXml;
    mBase = base.trimmed();
    while (mBase.endsWith(QLatin1Char('/')))
        mBase.chop(1);
    if (!mBase.isEmpty() && !mBase.contains(QLatin1String("://")))
        mBase.prepend(mUseSSL ? QLatin1String("https://") : QLatin1String("http://"));
}

QStringList ZNTGoodReadsSession::availableDataFormats() const
{
    return {kXml};
}

// With kById and the value "42" the result is the base followed by
// "/book/show/42.xml?key=$api_key". The value is encoded before it goes in, so a "/" or "?" inside
// it cannot change the shape of the path.
QString ZNTGoodReadsSession::pp_address(const Request& request, const QString& value) const
{
    QString path = request.path;
    return mBase + path.replace(request.placeholder, ZNTWebServiceUtilities::pathSegment(value));
}

bool ZNTGoodReadsSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    return std::dynamic_pointer_cast<ZNTGoodReadsQueryResult>(page) != nullptr;
}

QVariant ZNTGoodReadsSession::p_parseRequestContent()
{
    // JSON gives no page and leaves the status alone, while any other format but XML is reported
    // as a bad argument. pp_doSearch sets XML before asking, so its own requests pass both tests.
    if (mDataFormat.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (mDataFormat.compare(kXml, Qt::CaseInsensitive) != 0) {
        p_setStatus(kStatusBadArgument);
        return QVariant();
    }
    const auto document = p_xmlAnswer(lcGoodReads());
    if (!document)
        return QVariant();
    const auto page = ZNTGoodReadsQueryResult::create(document);
    // A page that was built but reports a parse status is dropped whole, and its status becomes
    // the session's, so callers do not get part of an answer as if it were complete.
    if (page->parseStatus() != 0) {
        p_setStatus(page->parseStatus());
        return QVariant();
    }
    page->setValueForKey(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
    return objectVariant(page);
}

std::shared_ptr<ZNTGoodReadsQueryResult> ZNTGoodReadsSession::pp_doSearch(const QString& url, qint64 timeout)
{
    if (!isAuthenticated() || url.isEmpty())
        return nullptr;
    // Both members must be set before the request, because p_parseRequestContent reads them when
    // the answer is turned into a page. The early return above leaves them as the previous request
    // set them.
    mDataFormat = kXml;
    mLastQueryUsed = url;
    // A page of another kind (a subclass's parser) is none with 1002.
    const ZNTWSQueryIteratorRef page = p_requestResultsPage(url, timeout);
    auto ours = std::dynamic_pointer_cast<ZNTGoodReadsQueryResult>(page);
    // Only a page that exists but is of another kind changes the status; without a page, the code
    // the request left stays readable.
    if (page && !ours)
        p_setStatus(kStatusNotAResultPage);
    return ours;
}

QList<std::shared_ptr<ZNTGoodReadsBook>> ZNTGoodReadsSession::pp_booksAt(const QString& url, qint64 timeout)
{
    QList<std::shared_ptr<ZNTGoodReadsBook>> books;
    const auto page = pp_doSearch(url, timeout);
    if (!page || page->count() < 1)
        return books;
    for (const ZNTWSObjectRef& item : page->items()) {
        if (auto book = std::dynamic_pointer_cast<ZNTGoodReadsBook>(item))
            books.append(std::move(book));
    }
    return books;
}

QList<std::shared_ptr<ZNTGoodReadsBook>> ZNTGoodReadsSession::bookInfo(const QString& identifier, goodReadsIdentifierTypes kind,
                                                                       qint64 timeout)
{
    static const Request kByIsbn{QLatin1String("/book/isbn/$isbn_id?key=$api_key"), QLatin1String("$isbn_id")};
    static const Request kById{QLatin1String("/book/show/$book_id.xml?key=$api_key"), QLatin1String("$book_id")};
    // Tested here as well as in pp_doSearch, so that no address is built without a key.
    if (!isAuthenticated())
        return {};
    // An empty identifier is still asked: the service answers it.
    return pp_booksAt(pp_address(kind == goodReadsIdentifierTypes::isbn ? kByIsbn : kById, identifier), timeout);
}

QList<std::shared_ptr<ZNTGoodReadsBook>> ZNTGoodReadsSession::bookInfo(const std::shared_ptr<ZNTGoodReadsSearchParams>& params,
                                                                       qint64 timeout)
{
    if (!params || !isAuthenticated())
        return {};
    const QString query = params->query(ZNTGoodReadsSearchParams::kBookTitle);
    // The empty query has to be caught before the base is put in front: the joined text would no
    // longer be empty, and pp_doSearch would send a request for the bare base address.
    return query.isEmpty() ? QList<std::shared_ptr<ZNTGoodReadsBook>>() : pp_booksAt(mBase + query, timeout);
}

QImage ZNTGoodReadsSession::coverImage(const QString& identifier, goodReadsIdentifierTypes kind, qint64 timeout,
                                       const std::function<bool()>& stopCheck)
{
    // stopCheck does not reach the book look-up itself, which is bounded by timeout alone. It is
    // asked before each book and handed to each download, so a stop during one picture also
    // prevents the next.
    for (const auto& book : bookInfo(identifier, kind, timeout)) {
        if (stopCheck && stopCheck())
            break;
        const QImage picture = book->image(ZNTGoodReadsQueryResultItem::kLargestImage, stopCheck);
        if (!picture.isNull())
            return picture;
    }
    return QImage();
}

ZNTWSQueryIteratorRef ZNTGoodReadsSession::search(const std::shared_ptr<ZNTGoodReadsSearchParams>& params, qint64 timeout)
{
    if (!params) {
        p_setStatus(kStatusBadArgument);
        return nullptr;
    }
    return pp_doSearch(mBase + params->query(ZNTGoodReadsSearchParams::kSearchIndex), timeout);
}

std::shared_ptr<ZNTGoodReadsAuthor> ZNTGoodReadsSession::pp_getAuthor(const Request& request, const QString& value,
                                                                      qint64 timeout)
{
    if (!isAuthenticated() || value.isEmpty())
        return nullptr;
    const auto page = pp_doSearch(pp_address(request, value), timeout);
    // Both the count and the list are tested, since first() must not be called on an empty list.
    if (!page || page->count() < 1 || page->items().isEmpty())
        return nullptr;
    auto author = std::dynamic_pointer_cast<ZNTGoodReadsAuthor>(page->items().first());
    if (!author)
        p_setStatus(kStatusNotAResultPage);
    return author;
}

std::shared_ptr<ZNTGoodReadsAuthor> ZNTGoodReadsSession::authorByID(const QString& id, qint64 timeout)
{
    static const Request kAuthorById{QLatin1String("/author/show/$auth_id?format=xml&key=$api_key"), QLatin1String("$auth_id")};
    return pp_getAuthor(kAuthorById, id, timeout);
}

std::shared_ptr<ZNTGoodReadsAuthor> ZNTGoodReadsSession::authorByName(const QString& name, qint64 timeout)
{
    static const Request kAuthorIdByName{QLatin1String("/api/author_url/$auth_name?key=$api_key"), QLatin1String("$auth_name")};
    // "some name" is asked as "Some Name", which goes into the path as "Some%20Name". The record
    // this returns serves only for its uid; the author handed back comes from the second request.
    // Each request gets the full timeout, so the waits can add up to twice its value.
    const auto found = pp_getAuthor(kAuthorIdByName, titleCased(name), timeout);
    if (!found || !found->isValid())
        return nullptr;
    return authorByID(found->uid(), timeout);
}

std::shared_ptr<ZNTGoodReadsSeries> ZNTGoodReadsSession::seriesInfo(const QString& id, qint64 timeout)
{
    static const Request kSeriesById{QLatin1String("/series/$series_id?format=xml&key=$api_key"), QLatin1String("$series_id")};
    if (!isAuthenticated() || id.isEmpty())
        return nullptr;
    const auto page = pp_doSearch(pp_address(kSeriesById, id), timeout);
    if (!page || page->count() < 1)
        return nullptr;
    // Takes the first series on the page, wherever it stands. When there is none, the status stays
    // as the request left it, unlike the author look-up, which sets one.
    for (const ZNTWSObjectRef& item : page->items()) {
        if (auto series = std::dynamic_pointer_cast<ZNTGoodReadsSeries>(item))
            return series;
    }
    return nullptr;
}

} // namespace ZNTGoodReadsLib
