/*
 * Sends metadata requests through the shared fetcher and sorts their answers into the finished
 * states of the session base. p_executeRestfulRequest checks the time-out, begins the request and
 * starts the slot; the slot's callback enters pp_answered, which picks the time-out, error or page
 * handler. Each of these ends the request, so a waiting caller is released on every path.
 */
#include "webservices/core/ZNTTesselMDSessionObject.h"

namespace ZNTWebServicesCoreLib {

namespace {

bool keepsBytes(const QString& dataFormat)
{
    return dataFormat.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0;
}

} // namespace

ZNTTesselMDSessionObject::ZNTTesselMDSessionObject(bool useSSL)
    : mmUseSSL(useSSL)
{
    // A virtual call in a constructor stops at this class: a subclass's override is not reached
    // from here.
    p_initSocket();
}

void ZNTTesselMDSessionObject::p_initSocket()
{
}

bool ZNTTesselMDSessionObject::p_executeRestfulRequest(const QString& url, qint64 timeout)
{
    p_beginRequest();
    // Refused before beginAsyncRequest(), so a bad time-out starts nothing.
    if (timeout != kAsynchronous && !p_isSynchronousTimeout(timeout)) {
        p_setStatus(kStatusBadArgument);
        return false;
    }
    if (!beginAsyncRequest())
        return false;
    HTTP::FetchRequest request = p_getRequest(p_addressWithScheme(url), timeout);
    // Raw bytes get the picture size limit in place of the request's own.
    if (keepsBytes(mDataFormat))
        request.maxBytes = HTTP::FetchRequest::kMaxPictureBytes;
    p_slot().start(request, [this, url](const HTTP::FetchResult& result) { pp_answered(url, result); });
    return true;
}

ZNTWSQueryIteratorRef ZNTTesselMDSessionObject::p_requestResultsPage(const QString& url, qint64 timeout)
{
    if (!url.isEmpty())
        p_executeRestfulRequest(url, timeout);
    return nullptr;
}

QString ZNTTesselMDSessionObject::p_addressWithScheme(const QString& url) const
{
    const QString scheme = mmUseSSL ? QStringLiteral("https") : QStringLiteral("http");
    const QLatin1String separator("://");
    const qsizetype end = url.indexOf(separator);
    if (end < 0)
        return scheme + separator + url;
    if (url.left(end).compare(scheme, Qt::CaseInsensitive) == 0)
        return url;
    return scheme + url.mid(end);
}

void ZNTTesselMDSessionObject::pp_answered(const QString& url, const HTTP::FetchResult& result)
{
    // Tested first, because a passed deadline finishes the request instead of reporting an error.
    if (result.status == HTTP::Fetcher::kStatusTimedOut)
        pp_handleTimeoutExpiration();
    else if (result.status < 0)
        p_handleErrorReceived(result.status, result.errorText);
    else
        p_handlePageReceived(url, result.status, result.body);
}

void ZNTTesselMDSessionObject::p_handlePageReceived(const QString&, qint64 status, const QByteArray& body)
{
    if (keepsBytes(mDataFormat) || body.isValidUtf8())
        p_finishRequest(status, body);
    else
        p_finishRequest(kStatusNotAResultPage, QByteArray());
}

void ZNTTesselMDSessionObject::p_handleErrorReceived(qint64 code, const QString& message)
{
    const auto lock = p_slot().lock();
    // Stored before the request finishes, so a caller that sees it done finds the text.
    mLastErrMessage = message;
    p_finishRequest(code, QByteArray());
}

void ZNTTesselMDSessionObject::p_handleConnected()
{
    mRequestDone = false;
    mRequestRunning = true;
}

void ZNTTesselMDSessionObject::pp_disconnect()
{
    p_endRunningRequest();
}

void ZNTTesselMDSessionObject::pp_handleTimeoutExpiration()
{
    pp_disconnect();
}

} // namespace ZNTWebServicesCoreLib
