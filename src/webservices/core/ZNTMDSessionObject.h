#pragma once
// ZNTMDSessionObject: the base of the metadata-service sessions whose
// requests are synchronous (a time-out in seconds: the calling worker
// waits for the answer) or asynchronous (time-out -1: the answer comes
// later, requestRunning() tells when). Only subclasses construct it.
//
// Every request is a GET through the program's fetcher, with its rules:
// 301, 302, 303, 307 and 308 followed at most 5 times (-4 after), never
// from https to http; a redirect without a Location is the answer (false,
// status 302). A service session sends as follows, and callers rely on it:
//  1. build the address and store it in mLastQueryUsed;
//  2. p_executeRestfulRequest(address, the caller's time-out);
//  3. true for a synchronous request: p_parseRequestContent() and return
//     its value as the service's own result;
//  4. false: none (error() says why);
//  5. asynchronous (the time-out kAsynchronous): none, judged by the
//     time-out and never by requestRunning(), since the answer may already
//     have come; the caller waits (waitForCompletion or polling
//     requestRunning) and takes requestResults().
// What happens to a synchronous request:
//   time-out 0 or below other than -1    false, -50, nothing sent
//   not authenticated (an empty key)     false, 200, nothing sent
//   answer 200                           true, 200, its body in mLastRequestContent
//   any other answer                     false, its status, its body kept
//   no answer                            false, the fetcher's code, no body
// The answer of an asynchronous request goes to p_handlePageReceived (or
// the ...SSL handler of a secure session), a failure to
// p_handleErrorReceived(SSL): on the fetcher's thread, under the request
// slot's lock; they must stay brief and start no request.
// See ZNTMDSessionBase for the states, threads and codes.

#include "webservices/core/ZNTMDSessionBase.h"

namespace ZNTWebServicesCoreLib {

class ZNTMDSessionObject : public ZNTMDSessionBase {
protected:
    explicit ZNTMDSessionObject(bool useSSL);

    // The fetcher serves every session: there is no client to make. The
    // answers are routed to the plain or the secure handlers by mUseSSL.
    virtual void p_initSocket();

    bool p_executeRestfulRequest(const QString& url, qint64 timeout) override;
    // The page at url: as p_executeRestfulRequest, then the parser's page;
    // none (status kStatusNotAResultPage) when the parser gives no page. Asynchronous:
    // none, the page comes through requestResults().
    ZNTWSQueryIteratorRef p_requestResultsPage(const QString& url, qint64 timeout) override;

    // The answer of an asynchronous request, any status: it becomes the
    // status and the content, and the request is finished. A success
    // without a body finishes it with 1002.
    virtual void p_pageReceived(const QString& url, qint64 status, const QByteArray& body);
    // url is the address as the session gave it (the key marker, never the key).
    virtual void p_handlePageReceived(const QString& url, qint64 status, const HTTP::RawHeaders& headers, const QByteArray& body);
    virtual void p_handlePageReceivedSSL(const QString& url, qint64 status, const HTTP::RawHeaders& headers, const QByteArray& body);
    // A failure without an answer: the code becomes the status, the request
    // is finished, the content stays empty.
    virtual void p_ErrorReceived(qint64 code);
    virtual void p_handleErrorReceived(qint64 code);
    virtual void p_handleErrorReceivedSSL(qint64 code);
    // Running; the fetcher raises no such event, so nothing calls them.
    virtual void p_connected();
    virtual void p_handleConnected();
    virtual void p_handleConnectedSSL();
    // Nothing calls these three.
    virtual void uuu_p_handleHeadersReceived(const HTTP::RawHeaders& headers, qint64 status);    // nothing
    virtual void uuu_p_handleHeadersReceivedSSL(const HTTP::RawHeaders& headers, qint64 status); // nothing
    virtual void uuu_p_HeadersReceived(const HTTP::RawHeaders& headers, qint64 status);          // the status

    bool mUseSSL = false;

private:
    bool pp_startGet(const QString& url);
    void pp_answered(const QString& url, const HTTP::FetchResult& result);
};

} // namespace ZNTWebServicesCoreLib
