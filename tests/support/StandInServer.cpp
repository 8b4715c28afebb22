#include "support/StandInServer.h"

#include "core/ToolRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <optional>

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Accepts TLS connections when it has a certificate.
class Listener : public QTcpServer {
public:
    QSslCertificate certificate;
    QSslKey key;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (certificate.isNull()) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }
};

} // namespace

struct StandInServer::Private {
    mutable QMutex mutex;
    mutable QWaitCondition arrived;
    QList<QPair<QByteArray, QByteArray>> routeKeys;      // method ("*": any), target
    QList<Answer> routeAnswers;
    Answer fallbackAnswer = Answer::withStatus(404, "not here");
    std::function<std::optional<Answer>(const Request&)> answerFor;
    QList<Request> requests;
    int connections = 0;
    int closedConnections = 0;

    QThread* thread = nullptr;
    Listener* listener = nullptr;                        // lives on thread
    QHash<QTcpSocket*, QByteArray> buffers;              // server thread only
    QHash<QTcpSocket*, int> connectionNumbers;           // server thread only

    Answer answerFor_(const Request& request)
    {
        std::function<std::optional<Answer>(const Request&)> compute;
        {
            QMutexLocker lock(&mutex);
            compute = answerFor;
        }
        if (compute) {
            if (const std::optional<Answer> computed = compute(request))
                return *computed;
        }
        QMutexLocker lock(&mutex);
        for (qsizetype i = 0; i < routeKeys.size(); ++i) {
            const auto& key = routeKeys.at(i);
            if ((key.first == "*" || key.first == request.method) && key.second == request.target)
                return routeAnswers.at(i);
        }
        return fallbackAnswer;
    }

    void accept()
    {
        while (QTcpSocket* socket = listener->nextPendingConnection()) {
            {
                QMutexLocker lock(&mutex);
                connectionNumbers.insert(socket, ++connections);
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                buffers.remove(socket);
                socket->deleteLater();
                {
                    QMutexLocker lock(&mutex);
                    ++closedConnections;
                }
                arrived.wakeAll();
            });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            const QByteArray head = buffer.left(headEnd + 4);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            request.raw = head;
            qint64 length = 0;
            for (const QByteArray& line : head.split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + length)
                return; // the body is still coming
            request.body = buffer.mid(headEnd + 4, length);
            request.raw += request.body;
            buffer.remove(0, headEnd + 4 + length);
            request.connection = connectionNumbers.value(socket);
            {
                QMutexLocker lock(&mutex);
                requests.append(request);
            }
            arrived.wakeAll();
            const bool clientCloses = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
            Answer answer = answerFor_(request);
            answer.close = answer.close || clientCloses;
            if (answer.silent)
                continue;
            QPointer<QTcpSocket> guard(socket);
            if (answer.delayMs > 0) {
                QTimer::singleShot(answer.delayMs, socket, [this, guard, answer] {
                    if (guard)
                        send(guard, answer);
                });
            } else {
                send(socket, answer);
            }
        }
    }

    void send(QTcpSocket* socket, const Answer& answer)
    {
        if (!answer.raw.isEmpty()) {
            socket->write(answer.raw);
            if (answer.close) {
                socket->flush();
                socket->disconnectFromHost();
            }
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonFor(answer.status) + "\r\n";
        for (const auto& h : answer.headers)
            out += h.first + ": " + h.second + "\r\n";
        const bool close = answer.close || answer.noLength;
        if (!answer.noLength)
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n";
        if (answer.closeAfterBytes >= 0) {
            out += answer.body.left(answer.closeAfterBytes);
            socket->write(out);
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        out += answer.body;
        socket->write(out);
        if (close)
            socket->disconnectFromHost();
    }
};

StandInServer::Answer StandInServer::Answer::ok(const QByteArray& body, const QByteArray& contentType)
{
    Answer answer;
    answer.body = body;
    answer.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return answer;
}

StandInServer::Answer StandInServer::Answer::redirect(int status, const QByteArray& location)
{
    Answer answer;
    answer.status = status;
    if (!location.isEmpty())
        answer.headers.append({QByteArrayLiteral("Location"), location});
    return answer;
}

StandInServer::Answer StandInServer::Answer::withStatus(int status, const QByteArray& body)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

StandInServer::Answer StandInServer::Answer::silence()
{
    Answer answer;
    answer.silent = true;
    return answer;
}

QByteArray StandInServer::Request::header(const QByteArray& name) const
{
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    for (const QByteArray& line : raw.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

StandInServer::StandInServer()
    : m(std::make_unique<Private>())
{
    p_start(QString(), QString());
}

StandInServer::StandInServer(const QString& certificatePem, const QString& password)
    : m(std::make_unique<Private>())
{
    p_start(certificatePem, password);
}

void StandInServer::p_start(const QString& certificatePem, const QString& password)
{
    m->thread = new QThread();
    m->thread->setObjectName(QStringLiteral("StandInServer"));
    m->listener = new Listener();
    if (!certificatePem.isEmpty()) {
        QFile pem(certificatePem);
        if (!pem.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = pem.readAll();
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
        if (certificates.isEmpty())
            return;
        m->listener->certificate = certificates.first();
        m->listener->key = QSslKey(bytes, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, password.toUtf8());
        if (m->listener->key.isNull())
            return;
        mTls = true;
    }
    m->listener->moveToThread(m->thread);
    m->thread->start();
    Private* d = m.get();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        d->listener,
        [d, &port] {
            QObject::connect(d->listener, &QTcpServer::newConnection, d->listener, [d] { d->accept(); });
            if (d->listener->listen(QHostAddress::LocalHost, 0))
                port = d->listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    mPort = port;
}

StandInServer::~StandInServer()
{
    if (!m->thread)
        return;
    if (m->thread->isRunning()) {
        Private* d = m.get();
        QMetaObject::invokeMethod(
            d->listener,
            [d] {
                d->listener->close();
                d->listener->deleteLater(); // with its sockets, its children, as the thread ends
            },
            Qt::BlockingQueuedConnection);
        m->thread->quit();
        m->thread->wait();
    } else {
        delete m->listener;
    }
    delete m->thread;
}

QString StandInServer::url(const QString& target) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(mTls ? QStringLiteral("https") : QStringLiteral("http")).arg(mPort).arg(target);
}

void StandInServer::route(const QByteArray& method, const QByteArray& target, const Answer& answer)
{
    QMutexLocker lock(&m->mutex);
    for (qsizetype i = 0; i < m->routeKeys.size(); ++i) {
        if (m->routeKeys.at(i) == qMakePair(method, target)) {
            m->routeAnswers[i] = answer;
            return;
        }
    }
    m->routeKeys.append({method, target});
    m->routeAnswers.append(answer);
}

void StandInServer::any(const QByteArray& target, const Answer& answer)
{
    route("*", target, answer);
}

void StandInServer::fallback(const Answer& answer)
{
    QMutexLocker lock(&m->mutex);
    m->fallbackAnswer = answer;
}

void StandInServer::handler(std::function<std::optional<Answer>(const Request&)> answerFor)
{
    QMutexLocker lock(&m->mutex);
    m->answerFor = std::move(answerFor);
}

QList<StandInServer::Request> StandInServer::requests() const
{
    QMutexLocker lock(&m->mutex);
    return m->requests;
}

QList<QByteArray> StandInServer::targets() const
{
    QList<QByteArray> out;
    for (const Request& r : requests())
        out.append(r.target);
    return out;
}

int StandInServer::connections() const
{
    QMutexLocker lock(&m->mutex);
    return m->connections;
}

int StandInServer::closedConnections() const
{
    QMutexLocker lock(&m->mutex);
    return m->closedConnections;
}

bool StandInServer::waitForRequests(int count, int milliseconds) const
{
    return p_waitUntil([this, count] { return m->requests.size() >= count; }, milliseconds);
}

bool StandInServer::waitForClosedConnections(int count, int milliseconds) const
{
    return p_waitUntil([this, count] { return m->closedConnections >= count; }, milliseconds);
}

bool StandInServer::p_waitUntil(const std::function<bool()>& reached, int milliseconds) const
{
    QElapsedTimer clock;
    clock.start();
    QMutexLocker lock(&m->mutex);
    while (!reached()) {
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0)
            return false;
        m->arrived.wait(&m->mutex, QDeadlineTimer(left));
    }
    return true;
}

QString makeTestCertificate(const QString& folder, const QString& password)
{
    const QString key = folder + QStringLiteral("/key.pem");
    const QString certificate = folder + QStringLiteral("/certificate.pem");
    ToolRequest request;
    request.tool = QStringLiteral("openssl");
    request.arguments =
        QStringList{QStringLiteral("req"),
                    QStringLiteral("-x509"),
                    QStringLiteral("-newkey"),
                    QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-keyout"),
                    key,
                    QStringLiteral("-out"),
                    certificate,
                    QStringLiteral("-days"),
                    QStringLiteral("2"),
                    QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1"),
                    QStringLiteral("-passout"),
                    QStringLiteral("pass:") + password};
    request.timeoutMs = 30000;
    ToolRunner runner;
    const ToolResult openssl = runner.run(request);
    if (!openssl.succeeded())
        return QString();
    QFile keyFile(key);
    QFile certificateFile(certificate);
    QFile combined(folder + QStringLiteral("/server.pem"));
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)
        || !combined.open(QIODevice::WriteOnly))
        return QString();
    combined.write(certificateFile.readAll() + keyFile.readAll());
    return combined.fileName();
}
