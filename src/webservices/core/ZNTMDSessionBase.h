#pragma once
// ZNTMDSessionBase: what the two bases of the metadata-service sessions
// share: ZNTMDSessionObject (requests synchronous or asynchronous) and
// ZNTTesselMDSessionObject (every request asynchronous). Only they derive
// from it; the services derive from one of them.
//
// A service session builds each address, stores it in mLastQueryUsed (with
// the API-key marker where its key goes, never the key), calls
// p_executeRestfulRequest and reads the answer with its own
// p_parseRequestContent. The key goes only into the copy that is sent
// (p_wireUrl); nothing here keeps or logs it.
//
// The request's states (requestCompleted, requestRunning):
//   finished  true   false  creation; an answer; a failure; cancel(); a newer request
//   running   false  true   beginAsyncRequest() returning true
// Asynchronous answers land on the fetcher's thread, which sets the state
// under the request slot's lock: the content and the status first, then
// the two flags (atomic), so a worker that sees the request completed
// reads its answer. One request at a time, for real: starting one ends the
// one under way (finished, no content), whose answer then never lands.
//
// A service that overrides an answer handler ends the request under way
// in its own destructor (p_endRunningRequest), so that no answer reaches
// it half destroyed.
//
// Threads: one thread at a time owns the session (a worker; the event-loop
// thread for asynchronous requests only: a synchronous request there is a
// fault, asserted in debug builds). cancel(), waitForCompletion(),
// requestRunning(), requestCompleted() and error() may be called from any
// thread.
//
// Status codes (error()): 200 from the start of each request; then the HTTP
// status of the answer, or the fetcher's code when none came (-1 refused
// address, -2 connection, -3 time-out, -4 more than 5 redirects, -5 too
// large, -6 cancelled); -50 a bad argument; 1002 an answer that came whole
// with a success status but cannot be read, or is not what was asked for
// (not the expected result page or record): every client reports such a
// body so, never as a success without a result.

#include "core/JsonItem.h"
#include "core/Variant.h"
#include "core/ZNTObject.h"
#include "ebook/metadata/XmlNode.h"
#include "http/Fetcher.h"
#include "webservices/core/WSRequestSlot.h"
#include "webservices/core/ZNTWSKeyAuth.h"
#include "webservices/core/ZNTWSQueryIterator.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

namespace ZNTWebServicesCoreLib {

using ZNTWSQueryIteratorRef = std::shared_ptr<ZNTWSQueryIterator>;

class ZNTMDSessionBase : public ZNTCoreLib::ZNTObject {
public:
    static constexpr qint64 kAsynchronous = -1;       // the time-out of a request that does not wait
    static constexpr qint64 kStatusBadArgument = -50;
    static constexpr qint64 kStatusNotAResultPage = 1002;

    ~ZNTMDSessionBase() override;                     // drops the request under way

    bool isValid() const override;                    // no credential, or a valid one
    qint64 error() const override;                    // any thread
    virtual bool isAuthenticated() const;             // no credential, or one with a key
    virtual QStringList availableDataFormats() const; // the base accepts none
    // Stores format when availableDataFormats() holds it (any letter case),
    // as that list writes it; anything else changes nothing.
    virtual void setDataFormat(const QString& format);
    virtual QString dataFormat() const;
    virtual bool requestCompleted() const;            // any thread
    virtual bool requestRunning() const;              // any thread
    // The parser's value for the last answer once the request has completed
    // with a body, parsed anew at each call; none otherwise. A body the
    // parser gives nothing for sets kStatusNotAResultPage (p_refuseAnswer).
    virtual QVariant requestResults();
    // When authenticated: ends the request under way, then running, with
    // no content; true. Otherwise false and nothing changes.
    virtual bool beginAsyncRequest();
    // The page numbered index (from 1, at most page's pageCount) of the
    // service's results that page belongs to; none, nothing sent, for a
    // page the session cannot handle or an index out of range. Asynchronous
    // (time-out -1): none, and the page comes through requestResults().
    virtual ZNTWSQueryIteratorRef indexedResultsPage(const ZNTWSQueryIteratorRef& page, qint64 index, qint64 timeout);
    // The page after page; none when page is the last.
    virtual ZNTWSQueryIteratorRef nextResultsPage(const ZNTWSQueryIteratorRef& page, qint64 timeout);
    virtual QString lastQueryUsed() const;
    // How many requests the session has begun since it was made (any
    // thread): whether error() belongs to a request of a given span.
    quint64 requestsBegun() const { return mRequestsBegun.load(std::memory_order_acquire); }

    // Any thread: ends the request under way within moments as cancelled
    // (the fetcher's kStatusCancelled, completed, no result); a synchronous one returns false.
    void cancel();
    // Waits, without spinning, until the request has completed or
    // milliseconds have passed; requestCompleted(). For workers.
    bool waitForCompletion(int milliseconds);

protected:
    ZNTMDSessionBase() = default;

    // The parser of mLastRequestContent; the base gives none. For a paged
    // request, a ZNTWSQueryIterator (as an objectVariant) whose
    // "usedQuery" holds mLastQueryUsed.
    virtual QVariant p_parseRequestContent();
    virtual bool p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const; // the base: any page
    // page's pageUrl(index), also stored in mLastQueryUsed.
    virtual QString p_preparePageUrl(const ZNTWSQueryIteratorRef& page, qint64 index);
    virtual ZNTWSQueryIteratorRef p_requestResultsPage(const QString& url, qint64 timeout) = 0;
    virtual bool p_executeRestfulRequest(const QString& url, qint64 timeout) = 0;

    // For the two bases.
    // The address as sent: the marker replaced by the key (never keep it).
    QUrl p_wireUrl(const QString& address) const;
    // A GET of address within timeout seconds (-1: no deadline of its own;
    // the fetcher's idle limit still holds).
    HTTP::FetchRequest p_getRequest(const QString& address, qint64 timeout) const;
    // mLastRequestContent read as XML; none for a body that is not XML,
    // after one debug line "<classname> parsed XML results error:
    // <the reader's message>" in category (the key written "***", should
    // the reader quote a body that echoes it), and p_refuseAnswer().
    ZNTMetadataLib::XmlNodeRef p_xmlAnswer(const QLoggingCategory& category);
    // mLastRequestContent read as JSON, the same way: none for a body that
    // is not JSON (truncated, a page of HTML, empty, not UTF-8), after one
    // debug line "<classname> parsed JSON results error: <message>", and
    // p_refuseAnswer().
    JsonItem p_jsonAnswer(const QLoggingCategory& category);
    // The answer of a request that succeeded is no result of it (it does
    // not read, or is of another shape): kStatusNotAResultPage. The status of a
    // request that failed stays what it was.
    void p_refuseAnswer();
    // p_parseRequestContent() as a Record (a result page, a record): none,
    // with kStatusNotAResultPage unless the parser set one, when it gives anything else.
    template <class Record>
    std::shared_ptr<Record> p_parsedAs()
    {
        auto parsed = std::dynamic_pointer_cast<Record>(variantObject<ZNTCoreLib::ZNTObject>(p_parseRequestContent()));
        if (!parsed)
            p_refuseAnswer();
        return parsed;
    }
    ZNTWSQueryIteratorRef p_parsedPage() { return p_parsedAs<ZNTWSQueryIterator>(); }
    // Ends the request under way: finished, no content; status kept.
    void p_endRunningRequest();
    // The start of every request: the one under way ended, status 200.
    void p_beginRequest();
    void p_setStatus(qint64 status);                  // under the slot's lock
    // The end of an asynchronous request: its status and content, then
    // finished (under the slot's lock, in that order).
    void p_finishRequest(qint64 status, const QByteArray& content);
    WSRequestSlot& p_slot() { return mSlot; }

    // A synchronous request's time-out is a number of seconds above 0.
    static bool p_isSynchronousTimeout(qint64 timeout) { return timeout > 0; }

    QString mDataFormat;
    std::atomic<bool> mRequestDone{true};
    QByteArray mLastRequestContent;                   // the last answer's body as received
    std::atomic<bool> mRequestRunning{false};
    std::shared_ptr<ZNTWSKeyAuth> mKeyAuthSession;    // none for a service without a key
    QString mLastQueryUsed;                           // with the key marker, never the key
    // Headers every later request of the session carries, redirects
    // included (an "Accept" a service negotiates its answer by).
    HTTP::RawHeaders mRequestHeaders;

private:
    // The debug line of an answer that does not read (the key masked), then p_refuseAnswer().
    void pp_unreadAnswer(const QLoggingCategory& category, const QString& what, QString message);

    WSRequestSlot mSlot;
    std::atomic<quint64> mRequestsBegun{0};
};

} // namespace ZNTWebServicesCoreLib
