#include "ServerHarness.h"

#include "support/LoopbackAddresses.h"
#include "core/ThreadHandOver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

ServerHost::ServerHost(Factory make, std::function<void(HTTP::BaseServer&)> configure)
{
    mThread.setObjectName(QStringLiteral("test server"));
    mThread.start();
    mContext = new QObject;
    mContext->moveToThread(&mThread);
    QObject::connect(&mThread, &QThread::finished, mContext, &QObject::deleteLater);
    run([&] {
        mServer = make();
        mServer->setPort(0);
        if (configure)
            configure(*mServer);
        mListening = mServer->listen();
        mPort = mServer->serverPort();
    });
}

ServerHost::~ServerHost()
{
    run([this] { delete mServer; });
    mThread.quit();
    mThread.wait();
}

void ServerHost::run(const std::function<void()>& f)
{
    ThreadHandOver::invoke(mContext, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

std::function<void(const QString&, int)> LogRecorder::handler()
{
    return [this](const QString& line, int level) {
        QMutexLocker lock(&mMutex);
        mLines.append(QString::number(level) + u'|' + line.trimmed());
    };
}

QStringList LogRecorder::lines() const
{
    QMutexLocker lock(&mMutex);
    return mLines;
}

bool LogRecorder::contains(const QString& text) const
{
    QMutexLocker lock(&mMutex);
    for (const QString& line : mLines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

QByteArray Reply::header(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

bool Reply::hasHeader(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

// How long an answer that is expected may take: the wait ends when it
// comes, and the bound only keeps a server that never answers from
// holding the test. On a loaded machine a handshake or a password check
// (100,000 rounds of a hash) takes seconds.
constexpr int kExpectedAnswerMs = 60'000;

} // namespace

RawClient::RawClient(quint16 port, bool tls, const QHostAddress& from)
{
    if (tls) {
        auto* socket = new QSslSocket;
        mSocket.reset(socket);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        if (!from.isNull())
            socket->bind(from, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        socket->waitForEncrypted(kExpectedAnswerMs);
    } else {
        mSocket = std::make_unique<QTcpSocket>();
        if (!from.isNull())
            mSocket->bind(from, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        mSocket->connectToHost(QHostAddress::LocalHost, port);
        mSocket->waitForConnected(5000);
    }
}

RawClient::~RawClient() = default;

bool RawClient::connected() const
{
    return mSocket->state() == QAbstractSocket::ConnectedState;
}

void RawClient::send(const QByteArray& bytes)
{
    mSocket->write(bytes);
    mSocket->flush();
    mSocket->waitForBytesWritten(2000);
}

bool RawClient::p_fill(qint64 deadline)
{
    if (mSocket->bytesAvailable() == 0) {
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0)
            return false;
        mSocket->waitForReadyRead(int(left));
        if (mSocket->bytesAvailable() == 0)
            return false;
    }
    mBuffer += mSocket->readAll();
    return true;
}

std::optional<Reply> RawClient::read(bool forHead, int timeoutMs)
{
    const qint64 deadline = QDeadlineTimer::current().deadline() + timeoutMs;
    qsizetype end = -1;
    while ((end = mBuffer.indexOf("\r\n\r\n")) < 0) {
        if (!p_fill(deadline))
            return std::nullopt;
    }
    Reply reply;
    reply.head = mBuffer.left(end + 4);
    reply.status = reply.head.mid(9, 3).toInt();
    qint64 length = 0;
    const bool noBody = forHead || (reply.status >= 100 && reply.status < 200) || reply.status == 204
        || reply.status == 304;
    if (!noBody)
        length = reply.header("Content-Length").toLongLong();
    while (mBuffer.size() < end + 4 + length) {
        if (!p_fill(deadline))
            return std::nullopt;
    }
    reply.body = mBuffer.mid(end + 4, length);
    reply.raw = mBuffer.left(end + 4 + length);
    mBuffer.remove(0, end + 4 + length);
    return reply;
}

std::optional<Reply> RawClient::exchange(const QByteArray& request, bool forHead)
{
    send(request);
    return read(forHead, kExpectedAnswerMs);
}

std::optional<QByteArray> RawClient::readToClose(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        mBuffer += mSocket->readAll();
        if (mSocket->state() == QAbstractSocket::UnconnectedState)
            return std::exchange(mBuffer, {});
        if (!mSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            mBuffer += mSocket->readAll();
            if (mSocket->state() == QAbstractSocket::UnconnectedState
                || mSocket->error() == QAbstractSocket::RemoteHostClosedError)
                return std::exchange(mBuffer, {});
        }
    }
    return std::nullopt;
}

ConnectionsOfAChild::ConnectionsOfAChild(quint16 port, const QHostAddress& from, int count,
                                         const QByteArray& request)
{
    int control[2];
    int status[2];
    if (::pipe(control) != 0)
        return;
    if (::pipe(status) != 0) {
        ::close(control[0]);
        ::close(control[1]);
        return;
    }
    const sockaddr_in source = ipv4SocketAddress(from);
    const sockaddr_in target = ipv4SocketAddress(QHostAddress(QHostAddress::LocalHost), port);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after a fork of a process with threads.
        ::close(control[1]);
        ::close(status[0]);
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        int made = 0;
        for (int i = 0; i < count; ++i) {
            const int fd = boundClientSocket(source);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
                ::close(fd);
                break;
            }
            (void)::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            ++made;
        }
        (void)!::write(status[1], &made, sizeof made);
        char byte;
        while (::read(control[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(control[0]);
    ::close(status[1]);
    if (child < 0) {
        ::close(control[1]);
        ::close(status[0]);
        return;
    }
    mChild = child;
    mControl = control[1];
    pollfd wait{status[0], POLLIN, 0};
    if (::poll(&wait, 1, 60'000) == 1 && ::read(status[0], &mMade, sizeof mMade) != sizeof mMade)
        mMade = 0;
    ::close(status[0]);
}

ConnectionsOfAChild::~ConnectionsOfAChild()
{
    if (mControl >= 0)
        ::close(mControl);
    if (mChild > 0)
        ::waitpid(pid_t(mChild), nullptr, 0);
}

struct ClientFlood::Client {
    sockaddr_in from{};
    int fd = -1;
    bool connecting = false;
    bool awaiting = false;             // a request sent, its answer not yet whole
    bool answered = false;             // this connection was answered once
    qint64 nextAt = 0;                 // when to connect again, ask again or trickle a byte
    QByteArray in;
};

ClientFlood::ClientFlood(quint16 port, const QList<QHostAddress>& addresses, int perAddress, Kind kind,
                         const QByteArray& path, Pace pace)
    : mPort(port)
    , mKind(kind)
    , mRequest(get(path))
    , mPace(pace)
{
    for (const QHostAddress& address : addresses) {
        for (int i = 0; i < perAddress; ++i) {
            Client client;
            client.from.sin_family = AF_INET;
            client.from.sin_addr.s_addr = htonl(address.toIPv4Address());
            mClients.push_back(client);
        }
    }
    mThread = std::thread([this] { p_run(); });
}

ClientFlood::~ClientFlood()
{
    mStop = true;
    mThread.join();
    for (const Client& client : mClients) {
        if (client.fd >= 0)
            ::close(client.fd);
    }
}

bool ClientFlood::waitUntilAnswered(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (mAnswered.load() < count && !deadline.hasExpired())
        QThread::msleep(5);
    return mAnswered.load() >= count;
}

void ClientFlood::p_run()
{
    const auto now = [] { return QDeadlineTimer::current().deadline(); };
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(mPort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    quint32 random = 12345;
    const auto pause = [&random] {
        random = random * 1103515245u + 12345u;
        return qint64(100 + (random >> 8) % 201);
    };
    const auto drop = [&](Client& client) {
        if (!client.connecting)
            ++mClosed;
        ::close(client.fd);
        client.fd = -1;
        client.connecting = client.awaiting = client.answered = false;
        client.in.clear();
        client.nextAt = now() + 20;
    };
    const auto send = [&](Client& client, const QByteArray& bytes) {
        if (::send(client.fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
            drop(client);
    };
    std::vector<pollfd> polled;
    std::vector<Client*> owners;
    while (!mStop) {
        polled.clear();
        owners.clear();
        qint64 wake = now() + 50;
        for (Client& client : mClients) {
            const qint64 at = now();
            if (client.fd < 0 && at >= client.nextAt) {
                client.fd = boundClientSocket(client.from, SOCK_STREAM | SOCK_NONBLOCK);
                if (client.fd >= 0 && mKind == Kind::SlowReaders) {
                    const int small = 4096;
                    ::setsockopt(client.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                }
                if (client.fd >= 0
                    && ::connect(client.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0
                    && errno != EINPROGRESS) {
                    drop(client);
                    continue;
                }
                client.connecting = client.fd >= 0;
            }
            if (client.fd >= 0 && !client.connecting && at >= client.nextAt) {
                if (!client.awaiting && mKind == Kind::KeptAlive) {
                    send(client, mRequest);
                    client.awaiting = client.fd >= 0;
                    client.nextAt = std::numeric_limits<qint64>::max();
                } else if (!client.awaiting && mKind == Kind::SlowHeads) {
                    send(client, "x");
                    client.nextAt = at + 1000;
                }
            }
            if (client.fd < 0) {
                wake = std::min(wake, client.nextAt);
                continue;
            }
            wake = std::min(wake, client.nextAt);
            // A slow reader reads in its turn only; its end is seen meanwhile.
            const bool reads = mKind != Kind::SlowReaders || !client.answered || at >= client.nextAt;
            polled.push_back({client.fd, short(client.connecting ? POLLOUT : reads ? POLLIN : 0), 0});
            owners.push_back(&client);
        }
        ::poll(polled.data(), nfds_t(polled.size()), int(std::clamp<qint64>(wake - now(), 1, 50)));
        for (size_t i = 0; i < polled.size(); ++i) {
            Client& client = *owners[i];
            if (polled[i].revents == 0 || client.fd != polled[i].fd)
                continue;
            if (client.connecting) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0) {
                    drop(client);
                    continue;
                }
                client.connecting = false;
                send(client, mRequest);
                client.awaiting = client.fd >= 0;
                continue;
            }
            char buffer[16384];
            const size_t want = mKind == Kind::SlowReaders && client.answered
                ? size_t(std::min<qint64>(mPace.bytes, qint64(sizeof buffer)))
                : sizeof buffer;
            if ((polled[i].revents & (POLLERR | POLLHUP)) && !(polled[i].events & POLLIN)) {
                drop(client);
                continue;
            }
            const ssize_t n = ::recv(client.fd, buffer, want, 0);
            if (n <= 0) {
                if (n == 0 || errno != EAGAIN)
                    drop(client);
                continue;
            }
            if (mKind == Kind::SlowReaders) {
                // Its head once, then the body at its pace, never whole.
                if (!client.answered) {
                    client.in.append(buffer, n);
                    if (client.in.indexOf("\r\n\r\n") < 0)
                        continue;
                    client.answered = true;
                    ++mAnswered;
                    client.in.clear();
                }
                client.nextAt = now() + mPace.everyMs;
                continue;
            }
            client.in.append(buffer, n);
            // Whole answers: their heads and "Content-Length" bytes.
            for (;;) {
                const qsizetype end = client.in.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                const QByteArray head = client.in.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (client.in.size() < end + 4 + length)
                    break;
                client.in.remove(0, end + 4 + length);
                if (!client.answered) {
                    client.answered = true;
                    ++mAnswered;
                }
                client.awaiting = false;
                if (mKind == Kind::KeptAlive) {
                    client.nextAt = now() + pause();
                } else {
                    send(client, "GET / HTTP/1.1\r\nHost: 127");
                    client.nextAt = now() + 1000;
                }
            }
        }
    }
}

PacedReading readAtPace(quint16 port, const QByteArray& path, const ReadingPace& pace, qint64 bodyBytes, int giveUpMs,
                        const QHostAddress& from, std::atomic<qint64>* progress)
{
    PacedReading reading;
    QElapsedTimer clock;
    clock.start();
    const int fd = from.isNull() ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)
                                 : boundClientSocket(ipv4SocketAddress(from));
    if (fd < 0)
        return reading;
    if (pace.receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &pace.receiveBuffer, sizeof pace.receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return reading;
    }
    const QByteArray request = get(path);
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QDeadlineTimer giveUp(giveUpMs);
    std::vector<char> buffer(1 << 20);
    QByteArray head;
    bool headSeen = false;
    while (!giveUp.hasExpired() && !reading.reset && !reading.ended) {
        // The head and the first bytes as they come; then at the pace,
        // watching meanwhile for the server to end the connection.
        const bool paced = headSeen && reading.taken >= pace.first;
        const qint64 want = !headSeen ? 1024 : !paced ? pace.first - reading.taken : pace.bytes;
        if (paced && (pace.everyMs > 0 || want == 0)) {
            pollfd watched{fd, 0, 0};
            ::poll(&watched, 1, pace.everyMs > 0 ? pace.everyMs : 100);
            if (watched.revents & (POLLERR | POLLHUP)) {
                reading.reset = true;
                break;
            }
        }
        if (want == 0)
            continue;
        pollfd polled{fd, POLLIN, 0};
        if (::poll(&polled, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer.data(), size_t(std::min<qint64>(want, qint64(buffer.size()))), 0);
        if (n < 0 && errno == ECONNRESET)
            reading.reset = true;
        else if (n <= 0)
            reading.ended = true;
        else if (headSeen)
            reading.taken += n;
        if (!headSeen && n > 0) {
            head.append(buffer.data(), n);
            if (const qsizetype end = head.indexOf("\r\n\r\n"); end >= 0) {
                headSeen = true;
                reading.taken = head.size() - end - 4;
            }
        }
        reading.ended = reading.ended || reading.taken >= bodyBytes;
        if (progress)
            progress->store(reading.taken);
    }
    reading.afterMs = clock.elapsed();
    ::close(fd);
    return reading;
}


int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

QByteArray errorPageText(const QByteArray& statusLine, const QByteArray& sentence)
{
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\n"
           "<title>" + statusLine + "</title>\n<style type=\"text/css\">\n<!--\n"
           "body,td,th {\n\tfont-family: Arial, Helvetica, sans-serif;\n\tfont-size: medium;\n}\n"
           "a:link {\n\tcolor: #0000FF;\n\ttext-decoration: none;\n}\n"
           "a:visited {\n\ttext-decoration: none;\n\tcolor: #990000;\n}\n"
           "a:hover {\n\ttext-decoration: underline;\n\tcolor: #009966;\n}\n"
           "a:active {\n\ttext-decoration: none;\n\tcolor: #FF0000;\n}\n"
           "-->\n</style></head>\n\n<body>\n<h1>" + statusLine + "</h1>\n<p>" + sentence + "</p>\n<hr />\n"
           "<p><em>Powered By Quillserve/1.0 (Mac OS X)</em><br /></p>\n</body>\n</html>";
}

QByteArray errorResponseBytes(const QByteArray& statusLine, const QByteArray& sentence,
                              const QByteArray& connection, const QByteArray& allow)
{
    const QByteArray page = errorPageText(statusLine, sentence);
    return statusLine + "\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nExpires: Tue, 20 Feb 2001 15:59:59 GMT\r\n" + (allow.isEmpty() ? QByteArray() : "Allow: " + allow + "\r\n")
        + "Connection: " + connection
        + "\r\nAccept-Ranges: bytes\r\nServer: Quillserve/1.0 (Mac OS X)\r\n"
          "Content-Type: text/html\r\n\r\n"
        + page;
}

QByteArray get(const QByteArray& path, const QByteArray& extraHeaders)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}
