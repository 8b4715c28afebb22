/*
 * Runs one browser sign-in: an HTTP server on its own thread waits for the browser's return, and
 * the first acceptable answer becomes the outcome. The constructor draws verifier and state;
 * start() configures the server, moves it to its thread and listens there; the request handler
 * checks what arrives. The handler, cancel() and a failed bind all end in Shared::finish(), which
 * lets the first caller win, wakes waiters and emits the notifier. The owner holds Shared; the
 * request and finished handlers hold it weakly, so a late call finds it gone.
 */
#include "webservices/core/ZNTOAuth2LoopbackSignIn.h"

#include "core/ThreadHandOver.h"
#include "http/BaseServer.h"
#include "http/Request.h"
#include "http/Response.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace ZNTWebServicesCoreLib {

namespace {

// RFC 7636's unreserved characters, the verifier's alphabet.
constexpr char kVerifierAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

QString newVerifier()
{
    // sizeof counts the closing NUL: 67 - 1 = 66 characters, so bounded() draws 0 to 65 and a NUL
    // can never enter the verifier.
    constexpr quint32 kAlphabetSize = sizeof(kVerifierAlphabet) - 1;
    QString verifier;
    verifier.reserve(ZNTOAuth2LoopbackSignIn::kVerifierLength);
    for (int i = 0; i < ZNTOAuth2LoopbackSignIn::kVerifierLength; ++i)
        verifier += QLatin1Char(kVerifierAlphabet[QRandomGenerator::system()->bounded(kAlphabetSize)]);
    return verifier;
}

// The URL alphabet and the dropped padding let the text stand in a query unescaped: 32 bytes give
// 43 characters, 16 bytes give 22.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString newState()
{
    QByteArray bits(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, here 16 / 4 = 4. The array starts uninitialised, so its size
    // must stay a multiple of 4 or the tail would not be random.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bits.data()), bits.size() / int(sizeof(quint32)));
    return QString::fromLatin1(base64Url(bits));
}

// The fixed pages: nothing of a request goes into them.
const QByteArray kSignedInPage = QByteArrayLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signed in</title></head>"
    "<body><p>You are signed in. You may close this window and go back to Folvane.</p></body></html>");
const QByteArray kRefusedPage = QByteArrayLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not signed in</title></head>"
    "<body><p>You are not signed in. You may close this window and go back to Folvane.</p></body></html>");
const QByteArray kWrongRequestPage = QByteArrayLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not a sign-in</title></head>"
    "<body><p>This address takes the answer of a sign-in that Folvane started, and nothing else.</p></body></html>");

std::shared_ptr<HTTP::Response> page(qint64 status, const QByteArray& html)
{
    std::shared_ptr<HTTP::Response> response = HTTP::Responses::getDataResponse(html, "text/html", 0, -1);
    response->StatusCode = status;
    response->setHeader("Cache-Control", "no-store");
    return response;
}

} // namespace

// What the server thread and the owner share.
struct ZNTOAuth2LoopbackSignIn::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Outcome outcome;                                  // guarded by mutex
    quint16 port = 0;                                 // guarded by mutex
    std::function<void()> stopSoon;                   // guarded by mutex; set while listening
    ZNTOAuth2SignInNotifier notifier;                 // emits once, as the outcome becomes final

    // Moves a waiting sign-in to a final state; false when it was final
    // already (or never started).
    bool finish(const Outcome& final)
    {
        {
            // The test and the change share one lock, so of two racing callers one gets true. Idle
            // is not final either: a failed bind goes from Idle to Failed here, and cancel()
            // before start() makes start() return false.
            std::lock_guard lock(mutex);
            if (outcome.isFinal())
                return false;
            outcome = final;
            // Only posts a call, so it does not block under the lock.
            if (stopSoon)
                stopSoon();
        }
        // Waiters and handlers take the mutex themselves, so both are told after it is released.
        changed.notify_all();
        Q_EMIT notifier.finished();
        return true;
    }
};

ZNTOAuth2LoopbackSignIn::ZNTOAuth2LoopbackSignIn(quint16 port)
    : mVerifier(newVerifier()), mState(newState()), mPort(port), m(std::make_shared<Shared>())
{
}

ZNTOAuth2LoopbackSignIn::~ZNTOAuth2LoopbackSignIn()
{
    {
        // Once this is cleared, no finish() can post to the server about to be deleted. The lock
        // is released before the blocking call below, since the server's thread may be waiting for
        // it in finish().
        std::lock_guard lock(m->mutex);
        m->stopSoon = {};
    }
    m->notifier.disconnect();
    if (!mThread)
        return;
    HTTP::BaseServer* server = mServer;
    // Listening ends on the server's own thread, whose event loop must still run for this call;
    // quit() therefore comes after it.
    ThreadHandOver::invoke(server, [server] { server->stopListening(); }, Qt::BlockingQueuedConnection);
    mThread->quit();
    mThread->wait();
    delete server;                                    // its thread has ended: safe from here
    delete mThread;
}

QString ZNTOAuth2LoopbackSignIn::challengeFor(const QString& verifier)
{
    // The hash covers the verifier's characters as bytes; they are all ASCII, so Latin-1 loses
    // nothing.
    return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

bool ZNTOAuth2LoopbackSignIn::start()
{
    {
        std::lock_guard lock(m->mutex);
        // An object serves one sign-in: a second call while Waiting returns true and makes no
        // second server, and after a final state it returns false.
        if (m->outcome.state != State::Idle)
            return m->outcome.state == State::Waiting;
    }
    auto* server = new HTTP::BaseServer();
    server->setNetworkInterface(QHostAddress(QHostAddress::LocalHost));
    server->setPort(mPort);
    server->setUseSessions(false);
    server->setUseCompression(false);
    server->setThreading(false);                      // one connection at a time is plenty
    server->setLoopbackHostsOnly(true);
    // The handler runs apart from the owner's thread, so it captures a weak reference and a copy
    // of the state, not this.
    const std::weak_ptr<Shared> weak = m;
    const QByteArray expectedState = mState.toLatin1();
    server->setRequestHandler([weak, expectedState](const std::shared_ptr<HTTP::Request>& request) {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return page(400, kWrongRequestPage);
        if (request->method() != HTTP::RequestMethod::GET || !request->Path || request->Path->ServerPath != "/")
            return page(404, kWrongRequestPage);
        const QUrlQuery query(QString::fromLatin1(request->Path->Arguments.join('&')));
        // A parameter of the answer given twice is no provider's answer: which
        // one a reader takes would decide what is checked and what is used.
        for (const QString& name : {QStringLiteral("state"), QStringLiteral("code"), QStringLiteral("error")}) {
            if (query.allQueryItemValues(name).size() > 1)
                return page(400, kWrongRequestPage);
        }
        const QByteArray given = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
        // FullyDecoded turns code=4%2Fx into 4/x; a plus sign stays a plus.
        const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        if (given.isEmpty() || !HTTP::BaseServer::credentialsMatch(given, expectedState)
            || (code.isEmpty() && error.isEmpty()))
            return page(400, kWrongRequestPage);
        Outcome final;
        // An answer with both error and code counts as Refused, and its code is dropped.
        if (!error.isEmpty()) {
            final.state = State::Refused;
            final.error = error;
        } else {
            final.state = State::Received;
            final.code = code;
        }
        // A cancel() may also have won since the checks above; the success page must go out only
        // when this answer was the one recorded.
        if (!shared->finish(final))
            return page(400, kWrongRequestPage); // a second answer changes nothing
        return page(200, final.state == State::Received ? kSignedInPage : kRefusedPage);
    });
    mThread = new QThread();
    mThread->setObjectName(QStringLiteral("SignInListener"));
    // The server is fully configured before it changes threads; from here on it is reached through
    // calls posted to its thread.
    server->moveToThread(mThread);
    mServer = server;
    mThread->start();
    bool listening = false;
    quint16 bound = 0;
    // The sockets must belong to the server's thread, so listen() runs there. The blocking call
    // keeps the two locals captured by reference alive until it is done.
    ThreadHandOver::invoke(
        server,
        [server, &listening, &bound] {
            listening = server->listen();
            bound = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        // Thread and server stay set, so the destructor takes them down just as after a successful
        // start.
        m->finish(Outcome{State::Failed, QString(), QString()});
        return false;
    }
    std::lock_guard lock(m->mutex);
    m->port = bound;
    // A request or cancel() can end the sign-in between listen() and this lock; its final state
    // must not fall back to Waiting.
    if (m->outcome.state == State::Idle)
        m->outcome.state = State::Waiting;
    // Stops listening once the last page has had time to go out. Posted
    // under the lock, which the destructor takes before the server goes.
    m->stopSoon = [server] {
        // finish() may run on any thread, so the first hop reaches the server's thread, whose
        // event loop then runs the 250 ms timer.
        ThreadHandOver::invoke(
            server, [server] { QTimer::singleShot(kStopDelayMs, server, [server] { server->stopListening(); }); },
            Qt::QueuedConnection);
    };
    return true;
}

quint16 ZNTOAuth2LoopbackSignIn::port() const
{
    std::lock_guard lock(m->mutex);
    return m->port;
}

QString ZNTOAuth2LoopbackSignIn::redirectUri() const
{
    const quint16 listening = port();
    return listening == 0 ? QString() : QStringLiteral("http://127.0.0.1:%1/").arg(listening);
}

ZNTOAuth2LoopbackSignIn::Outcome ZNTOAuth2LoopbackSignIn::outcome() const
{
    std::lock_guard lock(m->mutex);
    return m->outcome;
}

ZNTOAuth2LoopbackSignIn::Outcome ZNTOAuth2LoopbackSignIn::waitForOutcome(int milliseconds) const
{
    std::unique_lock lock(m->mutex);
    // The condition is tested before sleeping, so a final outcome returns at once and 0
    // milliseconds is a poll. After a time-out the result may still be Waiting or Idle: callers
    // check isFinal().
    const auto done = [this] { return m->outcome.isFinal(); };
    if (milliseconds < 0)
        m->changed.wait(lock, done);
    else
        m->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    return m->outcome;
}

void ZNTOAuth2LoopbackSignIn::setFinishedHandler(QObject* context, std::function<void(const Outcome&)> finished)
{
    if (!context || !finished)
        return;
    // A new handler replaces the earlier one; a null context or empty function was turned away
    // above and leaves it in place.
    m->notifier.disconnect();
    const std::weak_ptr<Shared> weak = m;
    const auto deliver = [weak, finished] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return;
        Outcome final;
        {
            // The outcome is copied under the lock and handed over outside it, so the handler may
            // itself call outcome() or cancel().
            std::lock_guard lock(shared->mutex);
            final = shared->outcome;
        }
        finished(final);
    };
    // Holding the lock over both test and connect makes delivery happen once: finish() has either
    // stored its outcome already, seen here, or will emit after the connection exists.
    std::lock_guard lock(m->mutex);
    if (m->outcome.isFinal()) {
        QTimer::singleShot(0, context, deliver);
        return;
    }
    QObject::connect(&m->notifier, &ZNTOAuth2SignInNotifier::finished, context, deliver, Qt::QueuedConnection);
}

void ZNTOAuth2LoopbackSignIn::cancel()
{
    m->finish(Outcome{State::Cancelled, QString(), QString()});
}

} // namespace ZNTWebServicesCoreLib
