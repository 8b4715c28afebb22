/*
 * Runs a small HTTP/1.1 server on a thread of its own, so that a test can act as the client, then
 * ask what arrived. Bytes from a socket collect in read until a request is whole; it is recorded,
 * answerFor_ picks an answer, and send writes it, handing file bodies to pump, which feeds them
 * out piece by piece. Routes, settings and records are shared with the test's thread under one
 * mutex, while the state of each connection belongs to the server thread alone. Answers may also
 * be cut short, stalled, delayed or withheld, to show a client a failing server.
 */
#include "support/StandInServer.h"

#include "core/ThreadHandOver.h"
#include "core/ToolRunner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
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
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// Covers the statuses listed here; any other number still gets a well-formed status line, for
// example "HTTP/1.1 418 Status".
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Accepts TLS connections when it has a certificate.
class Listener : public QTcpServer {
public:
    // Set before the listener moves to its thread and not changed afterwards, so
    // incomingConnection reads certificate and key without a lock.
    QSslCertificate certificate;
    QSslKey key;

protected:
    // With a null certificate the base class makes a plain QTcpSocket. Otherwise the socket made
    // here is an QSslSocket, so the rest of the server reads and writes plain bytes either way.
    // The listener is its parent, which is how sockets still open go away with the listener.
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
        // No certificate is asked of the client.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }
};

// The C locale keeps the day and month names English whatever the machine's language, as HTTP
// requires. The text stops at whole seconds, so two changes within one second give the same date.
QByteArray httpDate(const QDateTime& when)
{
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// "bytes=N-" or "bytes=N-M" of a file of size bytes: first and last byte,
// or nothing when the header asks for something else.
std::optional<std::pair<qint64, qint64>> byteRange(const QByteArray& header, qint64 size)
{
    // Several ranges in one header, "bytes=0-1,5-6", count as something else, and p_prepareFile
    // then sends the whole file.
    if (!header.startsWith("bytes=") || header.contains(','))
        return std::nullopt;
    const QList<QByteArray> ends = header.mid(6).split('-');
    bool firstOk = false;
    const qint64 first = ends.value(0).trimmed().toLongLong(&firstOk);
    // A suffix range such as "bytes=-5" splits into an empty first part, which does not parse, so
    // it gives nothing too.
    if (ends.size() != 2 || !firstOk)
        return std::nullopt;
    bool lastOk = true;
    // An open end means the last byte: with 1000 bytes, "bytes=200-" gives 200 and 999. lastOk
    // starts true because this case parses no number.
    const qint64 last = ends.at(1).trimmed().isEmpty() ? size - 1 : ends.at(1).trimmed().toLongLong(&lastOk);
    if (!lastOk)
        return std::nullopt;
    // An end past the file is drawn back to its last byte: with 1000 bytes, "bytes=0-1999" gives 0
    // and 999. The first byte is not checked here; p_prepareFile turns one beyond the file into a
    // 416.
    return std::make_pair(first, std::min(last, size - 1));
}

} // namespace

// The mutex guards what both threads touch: routes, fallbackAnswer, answerFor, requests, the two
// counts and the two body settings. The three maps keyed by socket have no lock, so they must be
// used from the server thread alone.
struct StandInServer::Private {
    struct Route {
        QByteArray method;                               // "*": any
        QByteArray target;                               // the raw target, or the path with byPath
        bool byPath = false;
        std::function<Answer(const Request&)> answer;
    };
    // A request being read on a connection (server thread only).
    struct Incoming {
        // Received but not yet consumed bytes; after one request ends it may already hold the
        // start of the next.
        QByteArray buffer;
        bool inBody = false;                             // the head is read; the body comes
        Request request;
        qint64 remaining = 0;
        std::unique_ptr<QCryptographicHash> hash;
    };
    // A file body being sent on a connection (server thread only).
    struct Outgoing {
        std::unique_ptr<QFile> file;
        qint64 left = 0;                                 // bytes of the body still to send
        qint64 sent = 0;
        qint64 cutAt = -1;                               // close after this many
        qint64 stallAt = -1;                             // fall silent after this many
        bool close = false;
    };

    // Not recursive: a method that holds it must not call another that takes it.
    mutable std::mutex mutex;               // std:: locks: a sanitizer build sees them
    // Notified after a request is recorded and after a connection closes, the two things
    // p_waitUntil is used to wait for.
    mutable std::condition_variable arrived;
    QList<Route> routes;
    Answer fallbackAnswer = Answer::withStatus(404, "not here");
    std::function<std::optional<Answer>(const Request&)> answerFor;
    QList<Request> requests;
    int connections = 0;
    int closedConnections = 0;
    // Largest body kept in a Request, in bytes; negative keeps bodies of any size.
    qint64 keepBodies = -1;
    bool hashBodies = true;

    QThread* thread = nullptr;
    Listener* listener = nullptr;                        // lives on thread
    std::unordered_map<QTcpSocket*, Incoming> incoming;  // server thread only
    std::unordered_map<QTcpSocket*, Outgoing> outgoing;  // server thread only
    QHash<QTcpSocket*, int> connectionNumbers;           // server thread only

    // The handler function has the first word; when it is unset or returns nothing, the routes
    // decide, and then the fallback. Runs on the server thread.
    Answer answerFor_(const Request& request)
    {
        std::function<std::optional<Answer>(const Request&)> compute;
        std::function<Answer(const Request&)> routed;
        {
            // The functions are copied out under the lock and called after it is released. A
            // handler may therefore call requests() or route() itself; with the lock still held
            // that would deadlock.
            std::lock_guard lock(mutex);
            compute = answerFor;
            const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                         : request.target.indexOf('?'));
            // An exact target first, then a path.
            for (const bool byPath : {false, true}) {
                for (const Route& route : std::as_const(routes)) {
                    // The first match wins, in the order the routes were added, and "*" has no
                    // lower rank than a named method: after any("/a"), a later route("GET", "/a")
                    // for a fixed answer is not reached. For "/a?x=1" an exact route on "/a" does
                    // not match, but a path route on "/a" does.
                    if (!routed && route.byPath == byPath && (route.method == "*" || route.method == request.method)
                        && route.target == (byPath ? path : request.target))
                        routed = route.answer;
                }
            }
            if (!routed) {
                const Answer fallback = fallbackAnswer;
                routed = [fallback](const Request&) { return fallback; };
            }
        }
        if (compute) {
            if (const std::optional<Answer> computed = compute(request))
                return *computed;
        }
        return routed(request);
    }

    void accept()
    {
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // each time.
        while (QTcpSocket* socket = listener->nextPendingConnection()) {
            {
                std::lock_guard lock(mutex);
                // The count doubles as the connection's number, starting at 1, and is stored in
                // Request::connection, so a test can see which requests shared a connection.
                connectionNumbers.insert(socket, ++connections);
            }
            // The socket is the context object of the three connections, so its handlers run on
            // the server thread and end with it.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                incoming.erase(socket);
                outgoing.erase(socket);
                // Deleted later, not here: the signal can come from inside read, send or pump
                // while they still use the socket.
                socket->deleteLater();
                {
                    std::lock_guard lock(mutex);
                    ++closedConnections;
                }
                arrived.notify_all();
            });
        }
    }

    // Called for each readyRead, with as little as one byte or as much as several requests. The
    // loop goes on until the buffer holds no complete head, or the current body needs more bytes;
    // the state left in the Incoming lets the next call carry on from there.
    void read(QTcpSocket* socket)
    {
        Incoming& in = incoming[socket];
        in.buffer += socket->readAll();
        for (;;) {
            if (!in.inBody) {
                const qsizetype headEnd = in.buffer.indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                in.request = Request();
                // The four bytes of the blank line stay in the head, since Request::header looks
                // for them to find where the headers end.
                const QByteArray head = in.buffer.left(headEnd + 4);
                in.buffer.remove(0, headEnd + 4);
                const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
                in.request.method = requestLine.value(0);
                in.request.target = requestLine.value(1);
                in.request.raw = head;
                // Without a Content-Length header the body counts as empty and the request is
                // complete with its head.
                in.remaining = 0;
                for (const QByteArray& line : head.split('\n')) {
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                        in.remaining = line.mid(colon + 1).trimmed().toLongLong();
                }
                {
                    std::lock_guard lock(mutex);
                    // The choice to hash is taken once per request, at its head, since a digest
                    // must cover the body from the first byte. The size limit, by contrast, is
                    // read again for each piece.
                    in.hash = hashBodies ? std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256) : nullptr;
                }
                in.inBody = true;
            }
            qint64 keep = -1;
            {
                std::lock_guard lock(mutex);
                keep = keepBodies;
            }
            // No more than this request's own bytes are taken; anything beyond them is the next
            // request's head.
            const qint64 n = std::min<qint64>(in.remaining, in.buffer.size());
            if (n > 0) {
                const QByteArrayView piece(in.buffer.constData(), n);
                if (in.hash)
                    in.hash->addData(piece);
                in.request.bodySize += n;
                // A body is kept whole or not at all. With a limit of 10 and pieces of 8 and 17
                // bytes, the first is kept, then bodySize becomes 25 and the body is cleared. The
                // size and the hash still cover all 25 bytes.
                if (keep < 0 || in.request.bodySize <= keep)
                    in.request.body += piece;
                else
                    in.request.body.clear();
                in.buffer.remove(0, n);
                in.remaining -= n;
            }
            if (in.remaining > 0)
                return; // the body is still coming
            in.inBody = false;
            Request request = std::move(in.request);
            if (in.hash)
                request.bodySha256 = in.hash->result().toHex();
            // The sizes differ when the body was dropped for its length; raw then holds the head
            // alone.
            if (request.bodySize == request.body.size())
                request.raw += request.body;
            request.connection = connectionNumbers.value(socket);
            {
                std::lock_guard lock(mutex);
                // Recorded before it is answered, so a test whose client has the answer finds the
                // request in requests().
                requests.append(request);
            }
            arrived.notify_all();
            const bool clientCloses = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
            Answer answer = answerFor_(request);
            answer.close = answer.close || clientCloses;
            if (!answer.silent) {
                QPointer<QTcpSocket> guard(socket);
                if (answer.delayMs > 0) {
                    // A timer rather than a sleep, so other connections are served during the
                    // delay. The answer and request are copied into the callback because this
                    // call's own are gone by then.
                    QTimer::singleShot(answer.delayMs, socket, [this, guard, answer, request] {
                        if (guard)
                            send(guard, answer, request);
                    });
                } else {
                    send(socket, answer, request);
                }
            }
            // Sending may close the socket at once, and the disconnected handler then erases the
            // entry that in refers to. This has to be checked before the loop touches in again.
            if (incoming.find(socket) == incoming.end())
                return; // closed while answering
        }
    }

    // Takes the answer by value because the file's status and headers, or a 500 in its place, are
    // written into it. Raw answers go out byte for byte, with no head built around them.
    void send(QTcpSocket* socket, Answer answer, const Request& request)
    {
        if (!answer.raw.isEmpty()) {
            socket->write(answer.raw);
            if (answer.close) {
                socket->flush();
                socket->disconnectFromHost();
            }
            return;
        }
        Outgoing out;
        if (!answer.file.isEmpty() && !p_prepareFile(answer, request, out))
            answer = Answer::withStatus(500, "the stand-in could not open its file");
        const bool streamed = out.file != nullptr;
        // The full length is announced even if the answer is to be cut or stalled. With a body of
        // 10 bytes and closeAfterBytes 4, the client reads "Content-Length: 10", gets 4 bytes and
        // sees the connection end.
        const qint64 length = streamed ? out.left : answer.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonFor(answer.status) + "\r\n";
        for (const auto& h : std::as_const(answer.headers))
            head += h.first + ": " + h.second + "\r\n";
        // Without a length only the end of the connection tells the client that the body is over,
        // so such an answer has to close.
        const bool close = answer.close || answer.noLength;
        if (!answer.noLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (close)
            head += "Connection: close\r\n";
        head += "\r\n";
        if (streamed) {
            out.cutAt = answer.closeAfterBytes;
            out.stallAt = answer.stallAfterBytes;
            out.close = close;
            socket->write(head);
            outgoing[socket] = std::move(out);
            // The first pieces are sent from here; the later ones follow from bytesWritten. An
            // empty file is finished within this call.
            pump(socket);
            return;
        }
        if (answer.closeAfterBytes >= 0) {
            socket->write(head + answer.body.left(answer.closeAfterBytes));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        if (answer.stallAfterBytes >= 0) {
            socket->write(head + answer.body.left(answer.stallAfterBytes));
            // The connection stays open, with the rest of the announced body missing.
            return;
        }
        socket->write(head + answer.body);
        if (close)
            socket->disconnectFromHost();
    }

    // The file's headers, status and range into answer; the open file into out.
    static bool p_prepareFile(Answer& answer, const Request& request, Outgoing& out)
    {
        out.file = std::make_unique<QFile>(answer.file);
        if (!out.file->open(QIODevice::ReadOnly)) {
            out.file.reset();
            return false;
        }
        const qint64 size = out.file->size();
        const QFileInfo info(answer.file);
        const QByteArray tag = Answer::entityTagOf(answer.file);
        const QByteArray modified = httpDate(info.lastModified());
        // A file answer's status is decided here, whatever the answer was set to.
        answer.status = 200;
        answer.headers.append({QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")});
        if (answer.validators) {
            answer.headers.append({QByteArrayLiteral("ETag"), tag});
            answer.headers.append({QByteArrayLiteral("Last-Modified"), modified});
        }
        out.left = size;
        const QByteArray ifRange = request.header("If-Range");
        // A client resuming a download names the version it has in If-Range, by tag or by date. If
        // neither matches, the range is ignored and the whole file goes out with 200, so parts of
        // two versions are not joined.
        const bool sameVersion = ifRange.isEmpty() || ifRange == tag || ifRange == modified;
        const auto range = byteRange(request.header("Range"), size);
        if (answer.honourRange && range && sameVersion) {
            // With 1000 bytes, "bytes=1000-" and "bytes=5-2" both end here, and so does any range
            // of an empty file. Dropping the file makes send treat the answer as an ordinary one
            // with an empty body.
            if (range->first >= size || range->first > range->second) {
                answer.status = 416;
                answer.headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size)});
                out.file.reset();
                answer.body.clear();
                return true;
            }
            answer.status = 206;
            answer.headers.append({QByteArrayLiteral("Content-Range"), "bytes " + QByteArray::number(range->first) + '-'
                                                        + QByteArray::number(range->second) + '/' + QByteArray::number(size)});
            out.file->seek(range->first);
            // Both ends are inclusive, hence the 1: bytes 200 to 999 of 1000 are 800 bytes,
            // announced as "bytes 200-999/1000".
            out.left = range->second - range->first + 1;
        }
        return true;
    }

    // More of a file body, while less than a piece waits to be sent.
    void pump(QTcpSocket* socket)
    {
        // bytesWritten also fires for answers held in memory, which have no entry here.
        const auto found = outgoing.find(socket);
        if (found == outgoing.end())
            return;
        constexpr qint64 kPiece = 64 * 1024;
        Outgoing& out = found->second;
        // Reading stops once 64 KiB wait in the socket, so a large file is not drawn into memory;
        // the next bytesWritten continues. With 200000 bytes and cutAt 100000, the pieces are
        // 65536 and then 34464 bytes, where the cut falls.
        while (out.left > 0 && socket->bytesToWrite() < kPiece) {
            qint64 want = std::min(kPiece, out.left);
            if (out.cutAt >= 0)
                want = std::min(want, out.cutAt - out.sent);
            if (out.stallAt >= 0)
                want = std::min(want, out.stallAt - out.sent);
            if (want <= 0)
                break;
            const QByteArray piece = out.file->read(want);
            if (piece.isEmpty())
                break;
            socket->write(piece);
            out.sent += piece.size();
            out.left -= piece.size();
        }
        // A cut at or past the end of the body has no effect: left is then 0 and the body ends in
        // the normal way below.
        if (out.cutAt >= 0 && out.sent >= out.cutAt && out.left > 0) {
            // Erased before flush, which can emit bytesWritten and enter pump again; that call
            // then finds no entry and returns.
            outgoing.erase(found);
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        if (out.stallAt >= 0 && out.sent >= out.stallAt && out.left > 0)
            return; // silent from here on
        if (out.left == 0) {
            // Copied first, because out refers into the entry that is erased next.
            const bool close = out.close;
            outgoing.erase(found);
            if (close)
                socket->disconnectFromHost();
        }
    }
};

StandInServer::Answer StandInServer::Answer::ok(const QByteArray& body, const QByteArray& contentType)
{
    Answer answer;
    answer.body = body;
    answer.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return answer;
}

// The body is sent as given, so the caller passes bytes already encoded in that coding.
StandInServer::Answer StandInServer::Answer::coded(const QByteArray& body, const QByteArray& coding, const QByteArray& contentType)
{
    Answer answer = ok(body, contentType);
    answer.headers.append({QByteArrayLiteral("Content-Encoding"), coding});
    return answer;
}

// An empty location leaves the header out, giving a redirect that leads nowhere.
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

// The request is still recorded, but nothing is written and the connection is left open, even if
// the client asked for it to close.
StandInServer::Answer StandInServer::Answer::silence()
{
    Answer answer;
    answer.silent = true;
    return answer;
}

// Keeps the path alone; the file is opened anew for each request, so a test can change it between
// two downloads.
StandInServer::Answer StandInServer::Answer::fromFile(const QString& path)
{
    Answer answer;
    answer.file = path;
    answer.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    return answer;
}

// Built from size and modification time in hexadecimal: 255 bytes changed at millisecond 4096 give
// "ff-1000", quotes included. Rewriting a file without changing either leaves the tag as it was.
QByteArray StandInServer::Answer::entityTagOf(const QString& path)
{
    const QFileInfo info(path);
    return '"' + QByteArray::number(info.size(), 16) + '-'
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch(), 16) + '"';
}

// The first header of that name, in any letter case, trimmed of the carriage return that splitting
// at line feeds leaves. The search ends at the blank line, so body text that looks like a header
// is not found. A missing header gives an empty array, the same as one with no value.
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

// If the certificate or key cannot be read, this returns before the thread starts, and the
// destructor then deletes the listener directly.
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
        // The certificate and its key come from the same PEM file, and the key must be an elliptic
        // curve one, as makeTestCertificate writes them.
        m->listener->key = QSslKey(bytes, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, password.toUtf8());
        if (m->listener->key.isNull())
            return;
        mTls = true;
    }
    m->listener->moveToThread(m->thread);
    Private* d = m.get();
    // The last the thread does before its objects go: what its handlers did
    // comes before the lock the destructor takes once the thread has ended.
    QObject::connect(m->thread, &QThread::finished, m->thread, [d] { std::lock_guard lock(d->mutex); }, Qt::DirectConnection);
    m->thread->start();
    quint16 port = 0;
    // Listening starts on the server thread, where the listener now lives. The call blocks until
    // that is done, which is what makes it valid to capture port by reference and lets url() be
    // used as soon as the constructor returns.
    ThreadHandOver::invoke(
        d->listener,
        [d, &port] {
            QObject::connect(d->listener, &QTcpServer::newConnection, d->listener, [d] { d->accept(); });
            // Port 0 lets the system choose a free one, so several servers can run side by side.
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
        ThreadHandOver::invoke(
            d->listener,
            [d] {
                d->listener->close();
                d->listener->deleteLater(); // with its sockets, its children, as the thread ends
            },
            Qt::BlockingQueuedConnection);
        m->thread->quit();
        // Handlers use the Private object through a bare pointer, so the thread has to be over
        // before m is destroyed.
        m->thread->wait();
        // The sanitizer does not see the thread's end: its last step, and
        // each handler of a connection closed after it, ends under the lock.
        std::lock_guard lock(m->mutex);
    } else {
        delete m->listener;
    }
    delete m->thread;
}

QString StandInServer::url(const QString& target) const
{
    // The target needs its own leading slash. It is put in last, so an escape in it such as "%20"
    // is not taken for a place marker by a later arg.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(mTls ? QStringLiteral("https") : QStringLiteral("http")).arg(mPort).arg(target);
}

// A fixed answer matches the raw target, query included. Setting the same method and target again
// replaces the answer in place, so a test can change it between requests.
void StandInServer::route(const QByteArray& method, const QByteArray& target, const Answer& answer)
{
    std::lock_guard lock(m->mutex);
    const auto fixed = [answer](const Request&) { return answer; };
    for (Private::Route& existing : m->routes) {
        if (!existing.byPath && existing.method == method && existing.target == target) {
            existing.answer = fixed;
            return;
        }
    }
    m->routes.append(Private::Route{method, target, false, fixed});
}

// A computed answer matches the path, whatever the query. The function is called on the server
// thread, so data it shares with the test needs its own protection.
void StandInServer::route(const QByteArray& method, const QByteArray& path, std::function<Answer(const Request&)> answerFor)
{
    std::lock_guard lock(m->mutex);
    for (Private::Route& existing : m->routes) {
        if (existing.byPath && existing.method == method && existing.target == path) {
            existing.answer = std::move(answerFor);
            return;
        }
    }
    m->routes.append(Private::Route{method, path, true, std::move(answerFor)});
}

void StandInServer::any(const QByteArray& target, const Answer& answer)
{
    // Takes no lock here, because route does.
    route("*", target, answer);
}

void StandInServer::fallback(const Answer& answer)
{
    std::lock_guard lock(m->mutex);
    m->fallbackAnswer = answer;
}

// A limit of 0 drops every body that is not empty, though bodySize still counts it.
void StandInServer::keepBodiesUpTo(qint64 bytes, bool hashed)
{
    std::lock_guard lock(m->mutex);
    m->keepBodies = bytes;
    m->hashBodies = hashed;
}

// Called on the server thread for each request, before the routes are used; returning nothing
// leaves the request to them.
void StandInServer::handler(std::function<std::optional<Answer>(const Request&)> answerFor)
{
    std::lock_guard lock(m->mutex);
    m->answerFor = std::move(answerFor);
}

QList<StandInServer::Request> StandInServer::requests() const
{
    std::lock_guard lock(m->mutex);
    // A copy of its own: one that shared the server's list would be copied
    // again by the caller's first non-const use, beside the server's next
    // append (which moves the list's elements when it alone holds them).
    QList<Request> copy = m->requests;
    copy.detach();
    return copy;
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
    std::lock_guard lock(m->mutex);
    return m->connections;
}

int StandInServer::closedConnections() const
{
    std::lock_guard lock(m->mutex);
    return m->closedConnections;
}

// Counts requests since the server started, not since this call: after three requests, waiting for
// 3 returns at once, and the next one is awaited with 4. A request counts once its body is in,
// perhaps before its answer is sent.
bool StandInServer::waitForRequests(int count, int milliseconds) const
{
    return p_waitUntil([this, count] { return m->requests.size() >= count; }, milliseconds);
}

bool StandInServer::waitForClosedConnections(int count, int milliseconds) const
{
    return p_waitUntil([this, count] { return m->closedConnections >= count; }, milliseconds);
}

// The condition is tested with the mutex held, so it reads the fields directly; calling requests()
// from it would deadlock. Returns whether it was met in time, and a negative time is treated as 0,
// which just tests it.
bool StandInServer::p_waitUntil(const std::function<bool()>& reached, int milliseconds) const
{
    std::unique_lock lock(m->mutex);
    return m->arrived.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), reached);
}

// Makes a self-signed certificate with the openssl tool and returns the path of one PEM file with
// certificate and key, for the StandInServer constructor, which needs the same password. Returns a
// null string if the tool fails or a file cannot be opened.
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
    // The files close as the function returns, so the combined one is written out by the time the
    // caller opens it.
    return combined.fileName();
}
