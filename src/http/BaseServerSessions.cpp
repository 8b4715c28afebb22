// Sessions, the redirect tables and the page-cache check of the server.
#include "http/BaseServer.h"

#include "http/Session.h"
#include "http/TextScan.h"

#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <atomic>

namespace HTTP {

namespace {

// The table that every server of the process shares.
struct GlobalRedirects {
    QMutex mutex;
    QHash<QByteArray, std::shared_ptr<const Response>> table; // guarded by mutex; lower-case keys
    std::atomic<qsizetype> size{0};    // the table's, set under mutex: an empty one is not locked to be asked
};

// A path as the redirect tables key it (lower case), written into this
// thread's own buffer: every request asks, and a copy each time would cost
// more than the look-up.
const QByteArray& redirectKey(const QByteArray& path)
{
    // The returned reference points at this thread's buffer, so it holds only until the next call
    // on the same thread. The buffer keeps its memory between calls, which spares an allocation
    // for most paths.
    thread_local QByteArray key;
    key.resize(path.size());
    char* to = key.data();
    // Only A to Z are folded, byte by byte: "/Docs/A.htm" gives "/docs/a.htm". This has to agree
    // with the toLower() that the add and remove methods apply to their keys, or a stored redirect
    // would not be found.
    for (const char c : path)
        *to++ = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return key;
}

GlobalRedirects& globalRedirects()
{
    // Built by the first caller; C++ makes that first construction thread-safe.
    static GlobalRedirects redirects;
    return redirects;
}

// 128 bits from the system's random source, as 32 hexadecimal digits.
QByteArray newSessionId()
{
    // Four words of 32 bits are 16 bytes, and toHex() writes two digits for each byte.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// The HTTP date a minute from now, written once a second per thread: every
// cache hit carries it.
QByteArray expiryInAMinute()
{
    // No current time equals -1, so the first call on a thread writes the date.
    thread_local qint64 second = -1;
    thread_local QByteArray date;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Calls within the same second share one string: at second 1000 the date for 1060 is written,
    // and it is rebuilt when the clock reads 1001. The test is for a difference, not for a later
    // time, so a clock set back also renews it.
    if (now != second) {
        second = now;
        date = dateString(QDateTime::fromSecsSinceEpoch(now + 60, QTimeZone::utc()));
    }
    return date;
}

} // namespace

// --- Sessions -------------------------------------------------------------

std::shared_ptr<Session> BaseServer::getSession(const QByteArray& id)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.GetSession(") + p_logText(id) + u')'; });
    // Null means that sessions are off or already closed down. In other cases the caller gets a
    // session, though not necessarily one with the id it asked for.
    if (!useSessions())
        return nullptr;

    std::shared_ptr<Session> found;
    std::shared_ptr<Session> made;
    std::shared_ptr<Session> dropped;
    {
        QMutexLocker lock(&mSessionsMutex);
        // p_dropAllSessions clears this flag under the same mutex, so no session can enter the
        // table after it has been emptied.
        if (!mSessionsOpen)
            return nullptr;
        found = mSessions.value(id);
        if (!found) {
            // An unknown id is not adopted. The new session gets a random id of its own, so a
            // client cannot choose the id under which its session is kept.
            QByteArray newId = newSessionId();
            // The lock is held from this test to the insert below, so the id found free is still
            // free then.
            while (mSessions.contains(newId))
                newId = newSessionId();
            made = std::make_shared<Session>(newId, mCacheBudget);
            made->setNewSession(true);
            // The handler holds a plain pointer to this server and is usable only while the server
            // exists.
            if (mLogHandler)
                made->setLogHandler([this](const QString& message, int level) { log(message, level); });
            // At most one session leaves per call. With a limit of 100 and 100 sessions in the
            // table, one goes, the new one enters, and the count stays 100.
            if (mSessions.size() >= mActiveLimits->maxSessions) {
                // Full: the session idle for longest makes room.
                auto oldest = mSessions.begin();
                QDateTime oldestTime = oldest.value()->lastActivity();
                for (auto it = std::next(mSessions.begin()); it != mSessions.end(); ++it) {
                    const QDateTime time = it.value()->lastActivity();
                    // On equal times the session met first stays the choice. The table has no
                    // order by time, so the whole of it is walked.
                    if (time < oldestTime) {
                        oldest = it;
                        oldestTime = time;
                    }
                }
                // This reference keeps the session alive past the erase: its id is still needed
                // for the log line, and it is then not destroyed while the mutex is held.
                dropped = oldest.value();
                mSessions.erase(oldest);
            }
            mSessions.insert(newId, made);
        }
    }

    // Logging waits until the mutex is released, so a log handler that asks for sessionCount()
    // does not block on it.
    if (found) {
        p_log(-1, [&]() -> QString { return QStringLiteral("Session found: ") + p_logText(id); });
        return found;
    }
    if (dropped)
        p_log(-1, [&]() -> QString { return QStringLiteral("Session dropped to make room (") + p_logText(dropped->sessionID()) + u')'; });
    p_log(-2, [&]() -> QString { return QStringLiteral("Generated new session id: ") + p_logText(made->sessionID()); });
    p_log(-1, [&]() -> QString { return QStringLiteral("Session created: ") + p_logText(made->sessionID()); });
    return made;
}

int BaseServer::sessionCount() const
{
    // The count is exact only while the lock is held; another thread may change it before the
    // caller reads the result.
    QMutexLocker lock(&mSessionsMutex);
    return int(mSessions.size());
}

std::shared_ptr<Session> BaseServer::p_sessionFor(const Request& request, QByteArray& connectionSession)
{
    if (!useSessions())
        return nullptr;
    // The cookie comes first; the id remembered for the connection is used only when the request
    // carries no cookie.
    const QByteArray cookie = request.getCookie("SessionID");
    std::shared_ptr<Session> session;
    if (!cookie.isEmpty()) {
        session = getSession(cookie);
    } else {
        // "New_Session" cannot match a generated id, which has 32 hexadecimal digits, so asking
        // for it makes getSession create a session.
        p_log(-2, []() -> QString { return QStringLiteral("HTTP.BaseServer.GetSession(Socket)"); });
        // The session last used on this connection; a new one for a new
        // connection (or when that session is gone).
        session = getSession(connectionSession.isEmpty() ? QByteArrayLiteral("New_Session") : connectionSession);
    }
    // Remembers the id actually given, which differs from the one asked for when that session was
    // gone. The next request on this connection without a cookie then returns to the same session.
    if (session)
        connectionSession = session->sessionID();
    return session;
}

// Works in two steps: under the lock it sorts the sessions into expired and live ones, then it
// logs and cleans caches with the lock released, so that requests need not wait for the cleaning.
void BaseServer::p_expireSessions()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 timeout = sessionTimeout();
    QList<QByteArray> expired;
    QList<std::shared_ptr<Session>> live;
    {
        QMutexLocker lock(&mSessionsMutex);
        for (auto it = mSessions.begin(); it != mSessions.end();) {
            // A session idle for exactly the timeout is kept. With 600 seconds and a last activity
            // at 12:00:00, it stays at 12:10:00 and goes on a check after that.
            if (now > it.value()->lastActivity().addSecs(timeout)) {
                expired.append(it.key());
                // erase() returns the next position, so the iterator is advanced only in the other
                // branch.
                it = mSessions.erase(it);
            } else {
                live.append(it.value());
                ++it;
            }
        }
    }
    for (const QByteArray& id : std::as_const(expired))
        p_log(-1, [&]() -> QString { return QStringLiteral("Session timed out (") + p_logText(id) + u')'; });
    // The list shares ownership, so a session that getSession drops in the meantime stays valid
    // until its cache is cleaned.
    for (const auto& session : std::as_const(live))
        session->cleanCache(now);
}

void BaseServer::p_dropAllSessions()
{
    // Declared ahead of the lock and filled by a swap, which keeps the time under the mutex short.
    // Sessions that a request still holds live on until it lets go of them.
    QHash<QByteArray, std::shared_ptr<Session>> sessions;
    QMutexLocker lock(&mSessionsMutex);
    // Closing and emptying happen under one lock; between two locks getSession could add a session
    // that nobody drops.
    mSessionsOpen = false;
    sessions.swap(mSessions);
    lock.unlock(); // the sessions go here, outside the lock
}

// --- Redirects ------------------------------------------------------------

bool BaseServer::addRedirect(const std::shared_ptr<Response>& response)
{
    // The path is needed as the key, and a response with a streamed body is refused because a
    // stored redirect is copied for each request that it answers.
    if (!response || !response->Path || response->StreamedBody)
        return false;
    const QByteArray path = response->Path->ServerPath;
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.AddRedirect: ") + p_logText(path); });
    QMutexLocker lock(&mRedirectsMutex);
    // The table keeps its own copy, so later changes to the caller's object do not reach it. A
    // second redirect for the same path, in any letter case, replaces the first.
    mRedirects.insert(path.toLower(), std::make_shared<const Response>(*response));
    return true;
}

void BaseServer::removeRedirect(const QByteArray& path)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.RemoveRedirect(") + p_logText(path) + u')'; });
    p_log(-2, []() -> QString { return QStringLiteral("HTTP.BaseServer.RemoveRedirect"); });
    qsizetype removed = 0;
    {
        QMutexLocker lock(&mRedirectsMutex);
        // The result is 0 for an unknown path, which is then passed over without a log line.
        removed = mRedirects.remove(path.toLower());
    }
    if (removed > 0)
        p_log(-1, [&]() -> QString { return QStringLiteral("Removed server redirect: ") + p_logText(path); });
}

bool BaseServer::addGlobalRedirect(const std::shared_ptr<Response>& response)
{
    // The same conditions as in addRedirect, but the table reaches every server of the process.
    if (!response || !response->Path || response->StreamedBody)
        return false;
    GlobalRedirects& global = globalRedirects();
    QMutexLocker lock(&global.mutex);
    global.table.insert(response->Path->ServerPath.toLower(), std::make_shared<const Response>(*response));
    // Updated before the mutex is released, so the number follows each change of the table;
    // checkRedirect reads it without locking.
    global.size.store(global.table.size());
    return true;
}

void BaseServer::removeGlobalRedirect(const QByteArray& path)
{
    GlobalRedirects& global = globalRedirects();
    QMutexLocker lock(&global.mutex);
    global.table.remove(path.toLower());
    // Once the last entry is gone this is 0 again, and checkRedirect stops taking the global
    // mutex.
    global.size.store(global.table.size());
}

// Asks the session, then this server, then the global table; the first match wins, so a narrower
// redirect hides a wider one for the same path.
std::shared_ptr<Response> BaseServer::checkRedirect(const Request& request, const std::shared_ptr<Session>& session)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.CheckRedirect(") + p_logText(request.sessionID()) + u')'; });
    // A request without a path is looked up under an empty one.
    const QByteArray path = request.Path ? request.Path->ServerPath : QByteArray();
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.GetRedirect(") + p_logText(path) + u')'; });

    if (session && useSessions()) {
        if (auto response = session->getRedirect(path)) {
            p_log(-2, [&]() -> QString { return QStringLiteral("Session redirect found: ") + p_logText(path); });
            return response;
        }
    }
    // One key serves both look-ups below. It is a reference to the thread's buffer, so redirectKey
    // must not be called again between them.
    const QByteArray& key = redirectKey(path);
    std::shared_ptr<const Response> stored;
    {
        QMutexLocker lock(&mRedirectsMutex);
        // Only the pointer is fetched under the lock. It keeps the entry alive if removeRedirect
        // takes it out before the copy below is made.
        stored = mRedirects.value(key);
    }
    if (stored) {
        p_log(-2, [&]() -> QString { return QStringLiteral("Server redirect found: ") + p_logText(path); });
        // The stored response is const and shared between requests, so each one gets a copy that
        // it may change.
        return std::make_shared<Response>(*stored);
    }
    // A redirect added at this very moment may be missed by this request; the next one sees it.
    if (GlobalRedirects& global = globalRedirects(); global.size.load() > 0) {
        QMutexLocker lock(&global.mutex);
        stored = global.table.value(key);
    }
    if (stored) {
        p_log(-2, [&]() -> QString { return QStringLiteral("Global redirect found: ") + p_logText(path); });
        return std::make_shared<Response>(*stored);
    }
    return nullptr;
}

// --- Page cache -----------------------------------------------------------

std::shared_ptr<Response> BaseServer::checkCache(const Request& request, const std::shared_ptr<Session>& session)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.CheckCache(") + p_logText(request.sessionID()) + u')'; });
    // Pages are cached per session, so without one there is nothing to look in.
    if (!useSessions() || !session || !request.Path)
        return nullptr;
    // Only reads are answered from the cache; a part of a page is the
    // owner's to cut.
    if (request.method() != RequestMethod::GET && request.method() != RequestMethod::HEAD)
        return nullptr;
    const QByteArray directive = request.cacheDirective();
    // Any directive at all bypasses the cache; the two named here differ only in that they are
    // logged.
    if (!directive.isEmpty()) {
        if (TextScan::equalsIgnoringCase(directive, "no-cache") || TextScan::equalsIgnoringCase(directive, "max-age=0"))
            p_log(-2, [&]() -> QString { return QStringLiteral("Cache control override: ") + p_logText(directive); });
        return nullptr;
    }
    if (request.hasHeader("Range"))
        return nullptr;

    const QByteArray key = request.Path->toString();
    QDateTime storedAt;
    // storedAt is filled together with the page and serves below as its date.
    std::shared_ptr<Response> page = session->getCacheItem(key, &storedAt);
    if (!page)
        return nullptr;
    p_log(-1, [&]() -> QString { return QStringLiteral("(hit!) Get cache item: ") + p_logText(key); });
    // The copy for this request: never compressed again, fresh for a minute.
    page->Compressible = false;
    page->setHeader("Expires", expiryInAMinute());
    // A page without a date of its own dates from when it was cached, so
    // that a conditional request can be answered with 304.
    if (!page->hasHeader("Last-Modified"))
        page->setHeader("Last-Modified", dateString(storedAt));
    return page;
}

void BaseServer::p_cachePage(const Response& response, Session* session)
{
    // Without a session the page is simply not kept; callers need not test for it.
    if (!session)
        return;
    session->addCacheItem(response, mActiveLimits->maxCacheEntriesPerSession, mActiveLimits->maxCacheEntryBytes);
}

} // namespace HTTP
