#pragma once
// ZNTTesselMDSessionObject: the base of the metadata-service sessions
// whose every request is asynchronous: p_executeRestfulRequest starts a
// GET and returns at once; the caller waits (waitForCompletion, or polling
// requestRunning) and takes requestResults(). The same contract as
// ZNTMDSessionObject otherwise, but not one of its subclasses. Only
// subclasses construct it.
//
// What sets it apart:
//  - the secure flag forces the scheme of every address: a secure session
//    sends http://h/p and h/p as https://h/p, a plain one https://h/p as
//    http://h/p (mLastQueryUsed keeps the address as the caller gave it);
//  - a time-out in seconds is the request's deadline on the fetcher and
//    ends that request only, as finished without content, status 200;
//    -1 sets none (the fetcher's idle limit still holds); 0 or below
//    otherwise is refused (false, -50, nothing sent);
//  - with the data format "bin" the body is kept byte for byte; any other
//    format keeps it only when it is UTF-8, else the request finishes at
//    once without content, status kStatusNotAResultPage;
//  - a failure without an answer leaves its code as the status and its
//    text (naming the host only) in mLastErrMessage;
//  - the paging operations start the request and return none.
// Starting a request ends the one under way (its connection is closed).
// The handlers run on the fetcher's thread under the request slot's lock;
// they must stay brief and start no request.
// See ZNTMDSessionBase for the states, threads and codes.

#include "webservices/core/ZNTMDSessionBase.h"

namespace ZNTWebServicesCoreLib {

class ZNTTesselMDSessionObject : public ZNTMDSessionBase {
protected:
    explicit ZNTTesselMDSessionObject(bool useSSL);

    // The fetcher serves every session and holds each request's deadline:
    // there is no client or timer to make.
    virtual void p_initSocket();

    bool p_executeRestfulRequest(const QString& url, qint64 timeout) override;
    // Starts the request at a non-empty url; always none.
    ZNTWSQueryIteratorRef p_requestResultsPage(const QString& url, qint64 timeout) override;

    // url is the address as the caller gave it (the key marker, never the key).
    virtual void p_handlePageReceived(const QString& url, qint64 status, const QByteArray& body);
    virtual void p_handleErrorReceived(qint64 code, const QString& message);
    virtual void p_handleConnected();                 // running; nothing calls it

    // The address with the scheme the secure flag asks for.
    QString p_addressWithScheme(const QString& url) const;

    QString mLastErrMessage;

private:
    void pp_disconnect();
    void pp_handleTimeoutExpiration();
    void pp_answered(const QString& url, const HTTP::FetchResult& result);

    bool mmUseSSL = false;
};

} // namespace ZNTWebServicesCoreLib
