/*
 * Keeps one client's pages and redirects in two hashes behind a single mutex, and charges each
 * stored page to a budget shared with other sessions. A page is paid for with take() just before
 * it is inserted, and the same amount goes back through give() on each way out: replacement,
 * eviction, removal, cleaning and the end of the session. Redirects are neither charged nor given
 * an expiry. Trace lines are sent while the mutex is not held, so a log handler that calls back
 * into the session does not deadlock.
 */
#include "http/Session.h"

#include <QTimeZone>

namespace HTTP {

namespace {

// What a stored page costs: its body and a fair share for its headers.
qint64 pageBytes(const Response& response)
{
    // A body of 10000 bytes costs 10512, and an empty one still costs 512, so a flood of tiny
    // pages is bounded too.
    return response.MessageBody.size() + 512;
}

} // namespace

// Reserves bytes without a lock. When another thread changes mUsed first, the failed exchange
// reloads `used`, so the limit is tested again on the fresh figure. With a limit of 1000 and 900
// used, 100 fits exactly and 101 is refused.
bool CacheBudget::take(qint64 bytes)
{
    qint64 used = mUsed.load();
    do {
        if (used + bytes > mLimit)
            return false;
    } while (!mUsed.compare_exchange_weak(used, used + bytes));
    return true;
}

// Must be called once for each successful take(), with the same number; nothing here stops the
// count from drifting otherwise.
void CacheBudget::give(qint64 bytes)
{
    mUsed.fetch_sub(bytes);
}

Session::Session(const QByteArray& id, std::shared_ptr<CacheBudget> budget)
    : mSessionID(id)
    , mBudget(std::move(budget))
    , mLastActive(QDateTime::currentMSecsSinceEpoch())
{
}

// The budget outlives the session, so the bytes of pages still held must be returned here. No lock
// is needed, since nobody else may use an object under destruction.
Session::~Session()
{
    if (!mBudget)
        return;
    for (const CachedPage& page : std::as_const(mPageCache))
        mBudget->give(page.bytes);
}

QByteArray Session::sessionID() const
{
    return mSessionID;
}

// Callers that build a message test mLog themselves first, which spares them the string work when
// no handler is set.
void Session::p_log(const QString& message, int level) const
{
    if (mLog)
        mLog(message, level);
}

void Session::extendSession()
{
    {
        QMutexLocker lock(&mMutex);
        mLastActive = QDateTime::currentMSecsSinceEpoch();
    }
    if (mLog)
        p_log(QStringLiteral("HTTP.Session.ExtendSession(") + QString::fromLatin1(mSessionID) + u')', -2);
}

QDateTime Session::lastActivity() const
{
    QMutexLocker lock(&mMutex);
    return QDateTime::fromMSecsSinceEpoch(mLastActive, QTimeZone::utc());
}

// The caller holds mMutex. The bytes are read before the erase, which leaves `it` invalid.
void Session::p_dropLocked(QHash<QByteArray, CachedPage>::iterator it)
{
    if (mBudget)
        mBudget->give(it->bytes);
    mPageCache.erase(it);
}

bool Session::addCacheItem(const Response& response, int maxEntries, qint64 maxEntryBytes)
{
    if (!response.Path || !cacheable())
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QDateTime expiry = response.expires();
    const qint64 expires = expiry.isValid() ? expiry.toMSecsSinceEpoch() : now + 60 * 1000;
    // A page expiring at this very millisecond is refused, in step with getCacheItem, which would
    // not return it.
    if (expires <= now)
        return false;
    const qint64 bytes = pageBytes(response);
    if (bytes > maxEntryBytes)
        return false;

    const QByteArray key = response.Path->toString();
    if (mLog)
        p_log(QStringLiteral("HTTP.Session.AddCacheItem '") + QString::fromUtf8(key) + QStringLiteral("' (")
                  + QString::fromLatin1(mSessionID) + u')',
              -2);

    QMutexLocker lock(&mMutex);
    auto existing = mPageCache.find(key);
    // Dropping the former page first frees its slot and its bytes, so replacing one of 3 pages
    // under a limit of 3 evicts no other.
    if (existing != mPageCache.end())
        p_dropLocked(existing);
    if (mPageCache.size() >= maxEntries) {
        // Full: the page that expires first makes room.
        auto oldest = mPageCache.begin();
        // A linear scan: with expiries 500, 200 and 900 the page at 200 goes. At most one page is
        // dropped per call.
        for (auto it = mPageCache.begin(); it != mPageCache.end(); ++it) {
            if (it->expires < oldest->expires)
                oldest = it;
        }
        // In an empty cache begin() equals end(), which must not be erased.
        if (oldest != mPageCache.end())
            p_dropLocked(oldest);
    }
    // The last step that can refuse, so a successful take() is always followed by the insert and
    // never has to be undone.
    if (mBudget && !mBudget->take(bytes))
        return false;
    CachedPage page;
    page.response = std::make_shared<const Response>(response);
    page.expires = expires;
    page.storedAt = now;
    page.bytes = bytes;
    mPageCache.insert(key, page);
    return true;
}

std::shared_ptr<Response> Session::getCacheItem(const QByteArray& key, QDateTime* storedAt) const
{
    if (!cacheable())
        return nullptr;
    QMutexLocker lock(&mMutex);
    const auto it = mPageCache.constFind(key);
    // An expired page is only hidden here; it stays charged to the budget until it is cleaned,
    // replaced, evicted or removed.
    if (it == mPageCache.cend() || it->expires <= QDateTime::currentMSecsSinceEpoch())
        return nullptr;
    if (storedAt)
        *storedAt = QDateTime::fromMSecsSinceEpoch(it->storedAt, QTimeZone::utc());
    return std::make_shared<Response>(*it->response);
}

void Session::removeCacheItem(const QByteArray& key)
{
    {
        QMutexLocker lock(&mMutex);
        auto it = mPageCache.find(key);
        if (it == mPageCache.end())
            return;
        p_dropLocked(it);
    }
    if (mLog)
        p_log(QStringLiteral("HTTP.Session.RemoveCacheItem '") + QString::fromUtf8(key) + QStringLiteral("' (")
                  + QString::fromLatin1(mSessionID) + u')',
              -2);
}

void Session::cleanCache(const QDateTime& now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QMutexLocker lock(&mMutex);
    for (auto it = mPageCache.begin(); it != mPageCache.end();) {
        // Erases by hand instead of through p_dropLocked, because the loop needs the iterator that
        // erase() returns.
        if (it->expires < nowMs) {
            if (mBudget)
                mBudget->give(it->bytes);
            it = mPageCache.erase(it);
        } else {
            ++it;
        }
    }
}

int Session::cacheCount() const
{
    QMutexLocker lock(&mMutex);
    return int(mPageCache.size());
}

bool Session::addRedirect(const std::shared_ptr<Response>& response)
{
    if (!response || !response->Path || response->StreamedBody)
        return false;
    // Only the path makes the key, so host and query play no part; a second redirect for the same
    // path replaces the first.
    const QByteArray key = response->Path->ServerPath.toLower();
    {
        QMutexLocker lock(&mMutex);
        mRedirects.insert(key, std::make_shared<const Response>(*response));
    }
    if (mLog)
        p_log(QStringLiteral("HTTP.Session.AddRedirect '") + QString::fromUtf8(response->Path->toString())
                  + QStringLiteral("' (") + QString::fromLatin1(mSessionID) + u')',
              -2);
    return true;
}

std::shared_ptr<Response> Session::getRedirect(const QByteArray& path) const
{
    QMutexLocker lock(&mMutex);
    const auto it = mRedirects.constFind(path.toLower());
    // The first star gives the stored pointer, the second the response to copy, all still under
    // the lock.
    return it == mRedirects.cend() ? nullptr : std::make_shared<Response>(**it);
}

void Session::removeRedirect(const QByteArray& path)
{
    {
        QMutexLocker lock(&mMutex);
        if (mRedirects.remove(path.toLower()) == 0)
            return;
    }
    if (mLog)
        p_log(QStringLiteral("HTTP.Session.RemoveRedirect'") + QString::fromUtf8(path) + QStringLiteral("' (")
                  + QString::fromLatin1(mSessionID) + u')',
              -2);
}

} // namespace HTTP
