/*
 * Sends a session's GET requests, either waiting for the answer or leaving a callback with the
 * slot, as the time-out decides. Both ways start in p_executeRestfulRequest: the synchronous one
 * stores body and status itself, the asynchronous one passes through pp_startGet and pp_answered
 * to handlers that end in p_finishRequest. A subclass that overrides a handler has to reach
 * p_finishRequest too, or the request stays marked as running.
 */
#include "webservices/core/ZNTMDSessionObject.h"

namespace ZNTWebServicesCoreLib {

ZNTMDSessionObject::ZNTMDSessionObject(bool useSSL)
    : mUseSSL(useSSL)
{
    // A virtual call in a constructor reaches this class's version, not a subclass's override.
    p_initSocket();
}

void ZNTMDSessionObject::p_initSocket()
{
}

bool ZNTMDSessionObject::p_executeRestfulRequest(const QString& url, qint64 timeout)
{
    // Runs before the tests below, so even a refused call ends the earlier request; a session
    // without a key therefore returns false with status 200.
    p_beginRequest();
    if (timeout == kAsynchronous)
        return pp_startGet(url);
    if (!p_isSynchronousTimeout(timeout)) {
        p_setStatus(kStatusBadArgument);
        return false;
    }
    if (!isAuthenticated())
        return false;
    mLastRequestContent.clear();
    const HTTP::FetchResult result = p_slot().fetch(p_getRequest(url, timeout));
    const auto lock = p_slot().lock();
    mLastRequestContent = result.body;
    // Other success codes count as failures here: 204 returns false and error() gives 204. For
    // 200, the status set by p_beginRequest already fits.
    if (result.status == 200)
        return true;
    libraryError = result.status;
    return false;
}

ZNTWSQueryIteratorRef ZNTMDSessionObject::p_requestResultsPage(const QString& url, qint64 timeout)
{
    if (url.isEmpty() || !p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return nullptr;
    return p_parsedPage();
}

bool ZNTMDSessionObject::pp_startGet(const QString& url)
{
    // Marks the request running before it is started; the other way round, a quick answer could
    // finish it first and then be marked running again.
    if (!beginAsyncRequest())
        return false;
    p_slot().start(p_getRequest(url, kAsynchronous),
                   [this, url](const HTTP::FetchResult& result) { pp_answered(url, result); });
    return true;
}

void ZNTMDSessionObject::pp_answered(const QString& url, const HTTP::FetchResult& result)
{
    // Negative codes mean that no answer came; a 404 or 500 is an answer and goes to the page
    // handlers.
    if (result.status < 0) {
        if (mUseSSL)
            p_handleErrorReceivedSSL(result.status);
        else
            p_handleErrorReceived(result.status);
        return;
    }
    if (mUseSSL)
        p_handlePageReceivedSSL(url, result.status, result.headers, result.body);
    else
        p_handlePageReceived(url, result.status, result.headers, result.body);
}

void ZNTMDSessionObject::p_pageReceived(const QString&, qint64 status, const QByteArray& body)
{
    // A success without a body is no answer to read: 1002, as a body that does not read.
    const bool empty = body.isEmpty() && status >= 200 && status < 300;
    // A 204 without a body ends as 1002, while a 404 without one stays 404.
    p_finishRequest(empty ? kStatusNotAResultPage : status, body);
}

void ZNTMDSessionObject::p_handlePageReceived(const QString& url, qint64 status, const HTTP::RawHeaders&, const QByteArray& body)
{
    p_pageReceived(url, status, body);
}

void ZNTMDSessionObject::p_handlePageReceivedSSL(const QString& url, qint64 status, const HTTP::RawHeaders&, const QByteArray& body)
{
    p_pageReceived(url, status, body);
}

void ZNTMDSessionObject::p_ErrorReceived(qint64 code)
{
    const auto lock = p_slot().lock();
    p_finishRequest(code, mLastRequestContent);
}

void ZNTMDSessionObject::p_handleErrorReceived(qint64 code)
{
    p_ErrorReceived(code);
}

void ZNTMDSessionObject::p_handleErrorReceivedSSL(qint64 code)
{
    p_ErrorReceived(code);
}

void ZNTMDSessionObject::p_connected()
{
    mRequestDone = false;
    mRequestRunning = true;
}

void ZNTMDSessionObject::p_handleConnected()
{
    p_connected();
}

void ZNTMDSessionObject::p_handleConnectedSSL()
{
    p_connected();
}

void ZNTMDSessionObject::uuu_p_handleHeadersReceived(const HTTP::RawHeaders&, qint64)
{
}

void ZNTMDSessionObject::uuu_p_handleHeadersReceivedSSL(const HTTP::RawHeaders&, qint64)
{
}

void ZNTMDSessionObject::uuu_p_HeadersReceived(const HTTP::RawHeaders&, qint64 status)
{
    libraryError = status;
}

} // namespace ZNTWebServicesCoreLib
