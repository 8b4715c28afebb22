// The shared library's password under guessing, through TLS on 127.0.0.1,
// the clients on other loopback addresses (127.0.0.2 and on need no set-up
// on Linux) so that the server sees each as a client of its own:
//
//  1. While 16 connections from 16 other addresses guess passwords as fast
//     as they are answered (from 3 s after they start): the first right
//     login (its password checked), then 20 right logins, each on a new
//     connection (handshake included), their median and worst times.
//  2. One address guessing on 4 connections at once for 30 s: how many of
//     its guesses the server checks per second after its first 5 failures.
//
// The server is the library's (AppDBWebServer) with the stored password
// hash of the settings; every check of a password is counted where it runs.
//
//  3. 64 connections that guess each time from the next address of a
//     rotation, against a new server that has kept no credential, for
//     [rotation seconds]: a person logs in from an address of their own
//     3 s after the guessing starts and every 15 s after (each time from
//     another address that has not guessed, with a password the server
//     has not kept, so that each login's password is checked). The
//     rotations: over the addresses of another /24; over the addresses of
//     the person's own /24; 16 guessers each in a /24 of its own, a new
//     address each time; a new /24 each time. And how many guesses the
//     server checks a second in the last half of each.
//
//  0. Before any of it, against a server that has seen no guess: 20
//     attempts with a wrong user name and 20 with a wrong password,
//     interleaved, each on a new connection (handshake done before the
//     clock starts) from an address of a network of its own; the median
//     time of each to its 401.
//
// Usage: websharing_auth_bench [guessers] [logins] [seconds of phase 2]
//        [rotating connections] [rotating addresses] [rotation seconds]
// Goal: a wrong user's median within 1.5x of a wrong password's (and the
// other way); right login median < 50 ms, worst < 200 ms; < 1 checked guess a
// second from one address after its first 5 failures; each first login
// among the rotating guessers < 1 s once every address of the rotation has
// guessed wrong (before that, a guess from an address never used is as new
// to the server as the person's login, and first come is first checked);
// and < 3 guesses checked a second of all addresses in the last half of
// each rotation.
#include "http/BaseServer.h"
#include "websharing/AppDBWebServer.h"
#include "websharing/WebSharingSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const QByteArray kUser = "reader";
const QByteArray kPassword = "open sesame";

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// A TLS client from one loopback address that blocks, for this bench's
// threads (each owns its own).
class Client {
public:
    Client(quint16 port, const QHostAddress& from) : mPort(port), mFrom(from) {}

    bool connect()
    {
        mSocket = std::make_unique<QSslSocket>();
        mSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
        mSocket->bind(mFrom, 0);
        mSocket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), mPort);
        mBuffer.clear();
        return mSocket->waitForEncrypted(10'000);
    }
    bool connected() const { return mSocket && mSocket->state() == QAbstractSocket::ConnectedState; }
    void close() { mSocket.reset(); }

    // One GET with Basic credentials; its status (0: no answer), and whether
    // the server keeps the connection.
    int ask(const QByteArray& password, bool* kept, const QByteArray& user = kUser)
    {
        mSocket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
                       + QByteArray(user + ':' + password).toBase64() + "\r\n\r\n");
        mSocket->flush();
        qsizetype end = -1;
        while ((end = mBuffer.indexOf("\r\n\r\n")) < 0) {
            if (!p_fill())
                return 0;
        }
        const QByteArray head = mBuffer.left(end + 4).toLower();
        const int status = mBuffer.mid(9, 3).toInt();
        const qsizetype at = head.indexOf("content-length:");
        const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        while (mBuffer.size() < end + 4 + length) {
            if (!p_fill())
                return 0;
        }
        mBuffer.remove(0, end + 4 + length);
        *kept = !head.contains("connection: close");
        return status;
    }

private:
    bool p_fill()
    {
        if (mSocket->bytesAvailable() == 0 && !mSocket->waitForReadyRead(120'000))
            return false;
        mBuffer += mSocket->readAll();
        return true;
    }

    const quint16 mPort;
    const QHostAddress mFrom;
    std::unique_ptr<QSslSocket> mSocket;
    QByteArray mBuffer;
};

// Guessers: each on its own thread, from its address, asking as fast as
// it is answered, on a new connection whenever the server closes one.
class Guessers {
public:
    Guessers(quint16 port, const QList<QHostAddress>& addresses)
    {
        for (const QHostAddress& address : addresses) {
            mThreads.emplace_back([this, port, address] {
                Client client(port, address);
                int n = 0;
                while (!mStop) {
                    if (!client.connected() && !client.connect())
                        continue;
                    bool kept = false;
                    client.ask("guess " + QByteArray::number(++n), &kept);
                    ++mAnswers;
                    if (!kept)
                        client.close();
                }
            });
        }
    }
    // `connections` threads that guess each time from the next address of
    // a rotation, on a new connection.
    Guessers(quint16 port, const std::function<QHostAddress(quint64 n)>& rotation, int connections)
    {
        for (int i = 0; i < connections; ++i) {
            mThreads.emplace_back([this, port, rotation] {
                int n = 0;
                while (!mStop) {
                    Client client(port, rotation(mNext++));
                    if (!client.connect())
                        continue;
                    bool kept = false;
                    client.ask("guess " + QByteArray::number(++n), &kept);
                    ++mAnswers;
                }
            });
        }
    }
    ~Guessers() { stop(); }
    qint64 stop()
    {
        mStop = true;
        for (std::thread& thread : mThreads)
            thread.join();
        mThreads.clear();
        return mAnswers;
    }

private:
    std::atomic<bool> mStop{false};
    std::atomic<qint64> mAnswers{0};
    std::atomic<quint64> mNext{0};
    std::vector<std::thread> mThreads;
};

QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// A right login on a new connection (from 127.0.0.1 unless given): its
// time in ms, or -1.
double rightLogin(quint16 port, const QHostAddress& from = loopback(1))
{
    const qint64 start = nowNs();
    Client client(port, from);
    bool kept = false;
    if (!client.connect() || client.ask(kPassword, &kept) != 200)
        return -1;
    return (nowNs() - start) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_SOURCE_RESOURCES);
    QCoreApplication app(argc, argv);
    const int guessers = argc > 1 ? std::atoi(argv[1]) : 16;
    const int logins = argc > 2 ? std::atoi(argv[2]) : 20;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    const int rotatingConnections = argc > 4 ? std::atoi(argv[4]) : 64;
    const int rotatingAddresses = argc > 5 ? std::atoi(argv[5]) : 250;
    const int rotationSeconds = argc > 6 ? std::atoi(argv[6]) : 60;
    if (!QSslSocket::supportsSsl()) {
        std::fprintf(stderr, "websharing_auth_bench: no TLS backend\n");
        return 1;
    }

    // The settings as the user saves them: a salted hash and a certificate.
    QTemporaryDir prefs;
    WebSharingSettings settings;
    settings.preferencesFolder = prefs.path();
    settings.address = QStringLiteral("127.0.0.1");
    settings.user = QString::fromLatin1(kUser);
    settings.setPassword(QString::fromLatin1(kPassword));
    QString why;
    if (!settings.makeCertificate(&why)) {
        std::fprintf(stderr, "websharing_auth_bench: %s\n", qPrintable(why));
        return 1;
    }

    // Every check of a password, timed where it runs.
    QMutex checksMutex;
    std::vector<qint64> checks;
    const auto checksSince = [&](qint64 since) {
        QMutexLocker lock(&checksMutex);
        std::vector<qint64> after;
        std::copy_if(checks.begin(), checks.end(), std::back_inserter(after), [since](qint64 t) { return t >= since; });
        return after;
    };

    // The library's server on its own thread with an event loop; a new one
    // for each phase that needs a gate that has kept no credential.
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    AppDBWebServer* server = nullptr;
    const auto startServer = [&]() -> quint16 {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                delete server;
                server = new AppDBWebServer(FolderItem(prefs.path()));
                server->setNetworkInterface(QHostAddress(QHostAddress::LocalHost));
                server->setPort(0);
                server->setConnectionType(HTTP::ConnectionTypes::TLSv1);
                server->setCertificateFile(FolderItem(settings.certificatePath()));
                server->setPasswordCheck(kUser, [&settings, &checksMutex, &checks](const QByteArray& password) {
                    // The person's logins of phase 3 each give a password of their own
                    // ("open sesame 2"), checked at the same cost as the stored one.
                    const bool person = password.startsWith(QByteArray(kPassword + ' '));
                    const bool matches = settings.passwordMatches(person ? kPassword : password);
                    QMutexLocker lock(&checksMutex);
                    checks.push_back(nowNs());
                    return matches;
                });
                server->setRequestHandler([](const std::shared_ptr<HTTP::Request>&) {
                    return HTTP::Responses::getDataResponse("<html><body>The library</body></html>", "text/html", 0,
                                                             -1);
                });
                if (server->listen())
                    port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
        return port;
    };
    quint16 port = startServer();
    if (port == 0) {
        std::fprintf(stderr, "websharing_auth_bench: the server does not listen\n");
        return 1;
    }
    std::printf("password check (PBKDF2-SHA256, %d iterations), idle: ", settings.hashIterations);
    {
        QElapsedTimer hash;
        hash.start();
        settings.passwordMatches(kPassword);
        std::printf("%.0f ms\n", hash.nsecsElapsed() / 1e6);
    }

    // 0. A wrong user against a wrong password, interleaved so that the
    // machine's load falls on both alike.
    std::vector<double> wrongUser;
    std::vector<double> wrongPassword;
    for (int i = 0; i < 20; ++i) {
        for (const bool userWrong : {i % 2 == 0, i % 2 != 0}) {
            Client client(port, QHostAddress(QStringLiteral("127.0.%1.1").arg(10 + 2 * i + (userWrong ? 1 : 2))));
            if (!client.connect())
                continue;
            bool kept = false;
            const qint64 start = nowNs();
            const int status = userWrong ? client.ask(kPassword, &kept, "writer") : client.ask("open sesamE", &kept);
            if (status == 401)
                (userWrong ? wrongUser : wrongPassword).push_back((nowNs() - start) / 1e6);
        }
    }
    const auto medianOf = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? -1.0 : values[values.size() / 2];
    };
    const double userMedian = medianOf(wrongUser);
    const double passwordMedian = medianOf(wrongPassword);
    std::printf("refusals (%zu of a wrong user, %zu of a wrong password): median %.1f ms against %.1f ms\n",
                wrongUser.size(), wrongPassword.size(), userMedian, passwordMedian);
    // The rest against a server that has not been guessed at.
    port = startServer();

    // 1. A right login while others guess.
    QList<QHostAddress> many;
    for (int i = 0; i < guessers; ++i)
        many.append(loopback(2 + i));
    const qint64 phase1 = nowNs();
    auto guessing = std::make_unique<Guessers>(port, many);
    // Past the first burst, when every address's first guess is as new to
    // the server as a first login: the guessing as it goes on.
    QThread::msleep(3000);
    const double first = rightLogin(port);
    std::vector<double> times;
    QElapsedTimer budget;
    budget.start();
    for (int i = 0; i < logins && budget.elapsed() < 180'000; ++i)
        times.push_back(rightLogin(port));
    const qint64 answers = guessing->stop();
    const double phase1Seconds = (nowNs() - phase1) / 1e9;
    const qint64 phase1Checks = qint64(checksSince(phase1).size());
    const bool failedLogin = first < 0 || std::count(times.begin(), times.end(), -1.0) > 0;
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? -1 : times[times.size() / 2];
    const double worst = times.empty() ? -1 : times.back();
    std::printf("%d guessing connections from %d other addresses: %lld guesses answered, %lld checked in %.1f s\n",
                guessers, guessers, static_cast<long long>(answers), static_cast<long long>(phase1Checks),
                phase1Seconds);
    std::printf("first right login (its password checked): %.1f ms%s\n", first, first < 0 ? " (FAILED)" : "");
    std::printf("right logins (%zu, new connection each): median %.1f ms, worst %.1f ms%s\n", times.size(), median,
                worst, failedLogin ? " (SOME FAILED)" : "");
    QThread::msleep(500);

    // 2. One address guessing on several connections.
    const qint64 phase2 = nowNs();
    guessing = std::make_unique<Guessers>(port, QList<QHostAddress>(4, loopback(200)));
    QThread::msleep(qint64(seconds) * 1000);
    const qint64 phase2Answers = guessing->stop();
    const qint64 phase2End = nowNs();
    const std::vector<qint64> single = checksSince(phase2);
    double rate = -1;
    if (single.size() > 5)
        rate = (single.size() - 5) / ((phase2End - single[4]) / 1e9);
    std::printf("one address, 4 connections, %d s: %lld guesses answered, %zu checked; after its first 5 "
                "failures %.2f checked guesses/s\n",
                seconds, static_cast<long long>(phase2Answers), single.size(), rate);

    // 3. Guessers that take the next address of a rotation for each guess,
    // many connections at once, against a server that has kept no
    // credential (a new one for each rotation); a person's logins among them.
    struct Rotation {
        const char* what;
        QHostAddress (*guesser)(quint64 n, int pool);
        QHostAddress (*person)(int k);
    };
    const Rotation rotations[] = {
        {"over the addresses of another /24",
         [](quint64 n, int pool) { return QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + n % quint64(pool))); },
         [](int k) { return QHostAddress(QStringLiteral("127.0.200.%1").arg(1 + k)); }},
        {"over the addresses of the person's /24",
         [](quint64 n, int pool) { return QHostAddress(QStringLiteral("127.0.2.%1").arg(1 + n % quint64(std::min(pool, 230)))); },
         [](int k) { return QHostAddress(QStringLiteral("127.0.2.%1").arg(254 - k)); }},
        {"16 guessers each in a /24 of its own, a new address each time",
         [](quint64 n, int pool) {
             return QHostAddress(QStringLiteral("127.%1.0.%2").arg(10 + n % 16).arg(1 + (n / 16) % quint64(std::max(1, pool / 16))));
         },
         [](int k) { return QHostAddress(QStringLiteral("127.0.201.%1").arg(1 + k)); }},
        {"a new /24 each time",
         [](quint64 n, int) { return QHostAddress(QStringLiteral("127.%1.%2.1").arg(30 + (n / 250) % 200).arg(n % 250)); },
         [](int k) { return QHostAddress(QStringLiteral("127.0.202.%1").arg(1 + k)); }},
    };
    // The person's logins: a right password the server has not kept, so
    // that it is checked each time.
    std::atomic<int> personLogins{0};
    const auto personLogin = [&](const QHostAddress& from) {
        const qint64 start = nowNs();
        Client client(port, from);
        bool kept = false;
        const QByteArray password = kPassword + ' ' + QByteArray::number(++personLogins);
        if (!client.connect() || client.ask(password, &kept) != 200)
            return -1.0;
        return (nowNs() - start) / 1e6;
    };
    bool everyLoginMet = true;
    double worstRate = 0;
    bool rateMeasured = true;
    for (const Rotation& rotation : rotations) {
        port = startServer();
        const qint64 begin = nowNs();
        Guessers rotating(port, [&rotation, rotatingAddresses](quint64 n) { return rotation.guesser(n, rotatingAddresses); },
                          rotatingConnections);
        std::printf("%d connections guessing %s (%d addresses), %d s:\n", rotatingConnections, rotation.what,
                    rotatingAddresses, rotationSeconds);
        std::fflush(stdout);
        // Every 15 s, and at least 3 s after the last one ended: a login
        // that comes straight after another waits for the turn it took.
        int k = 0;
        qint64 next = 3000;
        const auto sinceBegin = [begin] { return (nowNs() - begin) / 1'000'000; };
        while (next < qint64(rotationSeconds) * 1000) {
            if (next > sinceBegin())
                QThread::msleep(next - sinceBegin());
            const qint64 startedAt = sinceBegin();
            const qint64 checkedBefore = qint64(checksSince(begin).size());
            const double ms = personLogin(rotation.person(k++));
            everyLoginMet = everyLoginMet && ms >= 0 && ms < 1000;
            std::printf("  a person's first login after %3lld s (%lld passwords checked so far): %s%.1f ms\n",
                        static_cast<long long>(startedAt / 1000), static_cast<long long>(checkedBefore), ms < 0 ? "FAILED " : "",
                        ms);
            std::fflush(stdout);
            next = std::max(startedAt + 15'000, sinceBegin() + 3'000);
        }
        const qint64 left = qint64(rotationSeconds) * 1000 - (nowNs() - begin) / 1'000'000;
        if (left > 0)
            QThread::msleep(left);
        const qint64 answers = rotating.stop();
        const qint64 end = nowNs();
        const qint64 checked = qint64(checksSince(begin).size());
        const qint64 half = begin + (end - begin) / 2;
        const double lateRate = checksSince(half).size() / ((end - half) / 1e9);
        rateMeasured = rateMeasured && checked > 0;
        worstRate = std::max(worstRate, lateRate);
        std::printf("  %lld guesses answered, %lld passwords checked (%.2f/s; %.2f/s in the last half)\n",
                    static_cast<long long>(answers), static_cast<long long>(checked), checked / ((end - begin) / 1e9),
                    lateRate);
    }

    QMetaObject::invokeMethod(&context, [&] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    const bool sameTime = wrongUser.size() == 20 && wrongPassword.size() == 20
                          && std::max(userMedian, passwordMedian) <= 1.5 * std::min(userMedian, passwordMedian);
    std::printf("goal a wrong user refused in the time of a wrong password: %s (median %.1f ms against %.1f ms, "
                "goal within 1.5x)\n",
                sameTime ? "met" : "NOT MET", userMedian, passwordMedian);
    std::printf("goal right login: %s (median %.1f ms, goal under 50 ms; worst %.1f ms, goal under 200 ms)\n",
                !failedLogin && median < 50 && worst < 200 ? "met" : "NOT MET", median, worst);
    std::printf("goal guesses from one address: %s (%.2f/s after 5 failures, goal under 1/s)\n",
                rate >= 0 && rate < 1 ? "met" : "NOT MET", rate);
    std::printf("goal first logins among rotating guessers: %s (every one under 1000 ms; see above for when "
                "each rotation's addresses had all guessed wrong)\n",
                everyLoginMet ? "met" : "NOT MET");
    // No check at all is no guessing measured, not a slow one.
    std::printf("goal guesses of all addresses: %s (worst %.2f/s in a last half, goal under 3/s)\n",
                !rateMeasured ? "NOT MEASURED (no guess was checked)" : worstRate < 3 ? "met" : "NOT MET", worstRate);
    return 0;
}
