#pragma once
// ZNTGoodReadsSession: the client of the GoodReads XML API. It fills a
// request with the caller's value, sends it through the metadata-session
// base (a GET; redirects by the fetcher; cancel(); one request at a time)
// and reads the answer into a ZNTGoodReadsQueryResult, from which it hands
// back books, authors, a series, a cover picture, or the page itself.
//
// The service's address and key are settings ("goodreads": "base", "key"
// in webservices.plist, which the user's file overrides). A base without a
// scheme is an https address. The requests, after the base:
//   book by ISBN (kind 1)        /book/isbn/<identifier>?key=<key>
//   book by id (any other kind)  /book/show/<identifier>.xml?key=<key>
//   author by id                 /author/show/<id>?format=xml&key=<key>
//   author id by name            /api/author_url/<Title-Cased Name>?key=<key>
//   series by id                 /series/<id>?format=xml&key=<key>
//   search, book by title        what ZNTGoodReadsSearchParams::query gives
// Each value is one encoded path segment ("12 & 3/4" stays one, a blank is
// "%20"). lastQueryUsed() and a page's "usedQuery" hold the address with
// the key marker; only the copy sent carries the key.
//
// What the look-ups give (status: error()):
//   an empty key                    nothing sent; neutral, status unchanged
//   an empty id (author, series)    nothing sent; neutral
//   an empty identifier (books)     sent, as the service may answer it
//   answer 200                      the records; 200
//   any other answer                neutral; its status (404...)
//   no answer                       neutral; the fetcher's code
//   a body that is not XML          neutral; 1002, and one debug line
//                                   "ZNTGoodReadsSession parsed XML results
//                                   error: <message>" (never with the key)
//   an answer without its request echo's "authentication"   neutral; -50
//   an author look-up answered with another record          neutral; 1002
// Neutral: an empty list (bookInfo), none (the others). Time-out -1 only
// starts the request: neutral at once, the page later through
// requestResults(). authorByName asks twice (the id by name, then the
// author by id) and so waits for both.
//
// Threads: the synchronous look-ups and coverImage block their caller:
// worker threads only, never the event-loop thread. One thread at a time
// owns a session; cancel() from any thread.

#include "webservices/core/ZNTMDSessionObject.h"

#include <QImage>
#include <functional>
#include <memory>

namespace ZNTGoodReadsLib {

class ZNTGoodReadsAuthor;
class ZNTGoodReadsBook;
class ZNTGoodReadsQueryResult;
class ZNTGoodReadsSearchParams;
class ZNTGoodReadsSeries;

// The kind of identifier a book is looked up by; any value but isbn is a
// GoodReads book id.
enum class goodReadsIdentifierTypes : qint64 { isbn = 1, goodReadsId = 2 };

class ZNTGoodReadsSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    static constexpr QLatin1String kServiceName{"goodreads"}; // its entry in the service settings

    // The base address from the service settings.
    explicit ZNTGoodReadsSession(const QString& apiKey);
    explicit ZNTGoodReadsSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // copied
    // The base address given (a caller that holds the settings already).
    ZNTGoodReadsSession(const QString& apiKey, const QString& base);

    QStringList availableDataFormats() const override; // "xml"
    QString baseAddress() const { return mBase; }

    virtual QList<std::shared_ptr<ZNTGoodReadsBook>> bookInfo(const QString& identifier, goodReadsIdentifierTypes kind,
                                                              qint64 timeout);
    // The first picture the books of that identifier give (their largest;
    // the service's placeholder skipped); null when none does. stopCheck,
    // when set, cancels the picture downloads (and the next book's).
    virtual QImage coverImage(const QString& identifier, goodReadsIdentifierTypes kind, qint64 timeout,
                              const std::function<bool()>& stopCheck = {});
    // The page of params' "search_index" request; none without params (-50).
    virtual ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef search(const std::shared_ptr<ZNTGoodReadsSearchParams>& params,
                                                                qint64 timeout);
    // The books of params' "book_title" request; nothing sent without params or a title.
    virtual QList<std::shared_ptr<ZNTGoodReadsBook>> bookInfo(const std::shared_ptr<ZNTGoodReadsSearchParams>& params,
                                                              qint64 timeout);
    virtual std::shared_ptr<ZNTGoodReadsAuthor> authorByID(const QString& id, qint64 timeout);
    virtual std::shared_ptr<ZNTGoodReadsAuthor> authorByName(const QString& name, qint64 timeout);
    virtual std::shared_ptr<ZNTGoodReadsSeries> seriesInfo(const QString& id, qint64 timeout);

protected:
    // The page of the last answer, its "usedQuery" the address asked; none
    // for a body that is not XML or a page that could not be read whole.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // GoodReads pages only

private:
    struct Request;

    // The base address followed by request's path, value as its one segment.
    QString pp_address(const Request& request, const QString& value) const;
    std::shared_ptr<ZNTGoodReadsQueryResult> pp_doSearch(const QString& url, qint64 timeout);
    std::shared_ptr<ZNTGoodReadsAuthor> pp_getAuthor(const Request& request, const QString& value, qint64 timeout);
    QList<std::shared_ptr<ZNTGoodReadsBook>> pp_booksAt(const QString& url, qint64 timeout);

    QString mBase;
};

} // namespace ZNTGoodReadsLib
