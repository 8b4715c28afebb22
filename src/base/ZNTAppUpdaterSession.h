#pragma once
// ZNTAppUpdaterSession: fetches the update feed, one XML property list
// describing the latest release, and turns it into a ZNTAppUpdateItem.
//
// The feed is fetched over HTTPS with the system's certificate checks, from
// the address the session is made with; an address without a scheme is
// fetched over HTTPS too. Redirects (at most kMaxRedirects) are followed only
// to HTTPS addresses. Plain HTTP is refused, except to a loopback address
// when testOnlyAllowLoopbackHttp() allows it (tests serve the feed from
// 127.0.0.1).
//
// getUpdateInfo() blocks its thread for up to kTimeoutSeconds, redirects
// included, through the program's fetcher (http/Fetcher.h); setStopCheck()
// lets the worker stop it. It runs on the update checker's worker thread,
// never on the event-loop thread; the session belongs to that thread. It
// never shows anything: a failure is its status (error()) and
// lastErrorText(), which names the host only:
//      200  the feed was fetched (and parsed, unless MalformedFeed follows)
//   other  the HTTP status of a failed request
//     -1  the address, or a redirect, is not an allowed HTTPS address
//     -2  the connection or TLS failed (lastErrorText() says how)
//     -3  a request took longer than the time-out
//     -4  too many redirects
//     -5  the feed is larger than kMaxFeedSize
//     -6  the stop check stopped the request
//   Status::MalformedFeed  the body is empty, no well-formed property list,
//         or its root is no dictionary (nothing is reported through the error service)

#include "base/ZNTAppUpdateItem.h"
#include "core/ZNTObject.h"
#include "http/Fetcher.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace ZNTAppUpdaterLib {

class ZNTAppUpdaterSession : public ZNTCoreLib::ZNTObject {
public:
    static constexpr int kTimeoutSeconds = 5;
    static constexpr int kMaxRedirects = HTTP::Fetcher::kMaxRedirects;
    static constexpr qint64 kMaxFeedSize = 1024 * 1024;
    // The fetcher's codes.
    static constexpr qint64 kStatusRefusedAddress = HTTP::Fetcher::kStatusRefusedAddress;
    static constexpr qint64 kStatusConnectionFailed = HTTP::Fetcher::kStatusConnectionFailed;
    static constexpr qint64 kStatusTimedOut = HTTP::Fetcher::kStatusTimedOut;
    static constexpr qint64 kStatusTooManyRedirects = HTTP::Fetcher::kStatusTooManyRedirects;
    static constexpr qint64 kStatusTooLarge = HTTP::Fetcher::kStatusTooLarge;
    static constexpr qint64 kStatusStopped = HTTP::Fetcher::kStatusCancelled;
    // Its own.
    enum class Status : qint64 { MalformedFeed = 1000 };

    // The address with or without a scheme ("https://host/path" or "host/path").
    explicit ZNTAppUpdaterSession(const QString& address);

    // The feed's address from the settings: "host" and "path" of the
    // resource "updatefeed.plist", which a file of the same name in the
    // user's preferences folder overrides; empty when no host is set.
    static QString configuredFeedAddress();

    bool isValid() const override;                 // an address to fetch
    bool isAuthenticated() const;                  // the feed needs no credential: an address is enough
    QStringList availableDataFormats() const;      // "xml"
    QString dataFormat() const { return mDataFormat; }
    QString infoUrl() const { return mmInfoURL; }  // the address without its scheme
    bool isSecure() const { return mSecure; }
    QString lastErrorText() const { return mLastErrorText; }

    // Fetches and parses the feed; none on any failure (see the status codes).
    std::shared_ptr<ZNTAppUpdateItem> getUpdateInfo();
    // Asked while a request waits: true stops it (a worker passes its stop flag).
    void setStopCheck(std::function<bool()> stopCheck) { mStopCheck = std::move(stopCheck); }

    void testOnlyAllowLoopbackHttp(bool allow) { mAllowLoopbackHttp = allow; }
    void testOnlySetTimeout(int milliseconds) { mTimeoutMs = milliseconds; }

protected:
    // One GET with its redirects; the body goes to mLastRequestContent.
    bool p_executeRestfulRequest(const QUrl& url);
    std::shared_ptr<ZNTAppUpdateItem> p_parseRequestContent();

private:
    bool p_isAllowed(const QUrl& url) const;
    void p_fail(qint64 status, const QString& why);
    // Whether the property-list reader reads bytes without reporting a fault.
    static bool p_isQuietlyReadable(const QByteArray& bytes);

    QString mmInfoURL;
    bool mSecure = true;
    QString mDataFormat = QStringLiteral("xml");
    QByteArray mLastRequestContent;
    QString mLastErrorText;
    bool mAllowLoopbackHttp = false;
    int mTimeoutMs = kTimeoutSeconds * 1000;
    std::function<bool()> mStopCheck;
};

} // namespace ZNTAppUpdaterLib
