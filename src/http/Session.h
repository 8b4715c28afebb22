#pragma once
// HTTP::Session: the state that the server keeps for one client behind the
// "SessionID" cookie: when it was last refreshed, a page cache (responses
// keyed by the text of their URI) and a redirect table of its own (responses
// keyed by their server path, letter case ignored).
//
// Owned by the server's session table (std::shared_ptr); a request being
// served keeps its session alive after the table has dropped it. Every
// member may be called from any thread: the cache and the redirect table sit
// behind the session's own lock. Nothing here fails: a miss is a null
// response.
//
// Stored responses are never handed out for shaping: getCacheItem and
// getRedirect return copies, so the cookie or headers that one request puts
// on its answer never reach a stored page.
//
// The page cache is bounded three ways: entries past their expiry are never
// returned and are dropped by cleanCache(); a session keeps at most
// `maxEntries` pages of at most `maxEntryBytes` each; and all sessions of a
// server share one byte budget (CacheBudget), past which nothing more is
// stored. A hit does not move an entry's expiry.

#include "http/Response.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <functional>
#include <memory>

namespace HTTP {

// The bytes that the page caches of one server may hold together.
class CacheBudget {
public:
    explicit CacheBudget(qint64 limit) : mLimit(limit) {}
    bool take(qint64 bytes);   // false, and nothing taken, when the budget would be passed
    void give(qint64 bytes);
    qint64 used() const { return mUsed.load(); }

private:
    const qint64 mLimit;
    std::atomic<qint64> mUsed{0};
};

class Session {
public:
    // A session under a fixed id (the server makes the id). Refreshed now.
    explicit Session(const QByteArray& id, std::shared_ptr<CacheBudget> budget = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The id, 32 hexadecimal digits.
    QByteArray sessionID() const;

    // Whether the session's cookie still has to go out. True for a session
    // the server has just made; takeNewSession() reads and clears it at once,
    // so that exactly one response carries the cookie.
    bool newSession() const { return mNewSession.load(); }
    void setNewSession(bool value) { mNewSession.store(value); }
    bool takeNewSession() { return mNewSession.exchange(false); }

    // When false, the page cache neither stores nor returns pages.
    bool cacheable() const { return mCacheable.load(); }
    void setCacheable(bool value) { mCacheable.store(value); }

    // Refreshes the session (the time-out counts from here).
    void extendSession();
    QDateTime lastActivity() const;

    // Stores a copy of the response under the text of its Path. Its expiry is
    // the response's "Expires", or 60 seconds from now when it has none.
    // False when nothing was stored (not cacheable, no Path, already expired,
    // over a bound).
    bool addCacheItem(const Response& response, int maxEntries, qint64 maxEntryBytes);
    // A copy of the page stored under the key, or null; `storedAt` (when
    // given) receives the moment it was stored.
    std::shared_ptr<Response> getCacheItem(const QByteArray& key, QDateTime* storedAt = nullptr) const;
    void removeCacheItem(const QByteArray& key);
    // Drops every page whose expiry lies before `now`.
    void cleanCache(const QDateTime& now);
    int cacheCount() const;

    // Redirects of this session, keyed by the ServerPath of the response's
    // Path (letter case ignored). addRedirect refuses (false) a response
    // without a Path, or with a streamed body (read by one answer only).
    bool addRedirect(const std::shared_ptr<Response>& response);
    std::shared_ptr<Response> getRedirect(const QByteArray& path) const;
    void removeRedirect(const QByteArray& path);

    // Where the session's trace lines go (the server passes them to its log).
    void setLogHandler(std::function<void(const QString&, int)> handler) { mLog = std::move(handler); }

private:
    struct CachedPage {
        std::shared_ptr<const Response> response;
        qint64 expires = 0;   // milliseconds since the epoch, UTC
        qint64 storedAt = 0;
        qint64 bytes = 0;
    };

    void p_log(const QString& message, int level) const;
    void p_dropLocked(QHash<QByteArray, CachedPage>::iterator it);

    const QByteArray mSessionID;                         // set once
    const std::shared_ptr<CacheBudget> mBudget;          // may be null: no shared bound
    std::function<void(const QString&, int)> mLog;      // set before the session is shared
    std::atomic<bool> mNewSession{false};
    std::atomic<bool> mCacheable{true};

    mutable QMutex mMutex;
    qint64 mLastActive = 0;                              // guarded by mMutex; ms since the epoch
    QHash<QByteArray, CachedPage> mPageCache;            // guarded by mMutex
    QHash<QByteArray, std::shared_ptr<const Response>> mRedirects; // guarded by mMutex; lower-case keys
};

} // namespace HTTP
