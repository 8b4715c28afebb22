#pragma once
// StandInServer: a web server on 127.0.0.1 that tests script, standing in
// for the services, the update feed and picture hosts. It runs on a thread
// of its own, so a test may block on a request it sends.
//
// Answers are chosen by method and raw request target (the bytes between
// the method and the version, exactly as sent): route() sets one, any()
// one for every method, route() with a callback answers every target of
// one path whatever its query; anything else gets the fallback (404 unless
// set). A scripted answer gives status, headers and body, and may wait
// first (delayMs), never answer (silent), close the connection after part
// of the body (closeAfterBytes) or fall silent after it (stallAfterBytes),
// send no length and close at the end, or send bytes of the test's own
// making (raw). A file answer (fromFile) streams the file in 64 KiB pieces
// as the connection drains, with a strong ETag and Last-Modified, and
// answers "Range: bytes=N-" (or N-M) with 206 unless an "If-Range" names
// another version. Every request is recorded raw, head and body; a body
// larger than keepBodiesUpTo() is recorded by its size and SHA-256 only.
// Connections are kept alive unless the answer or the request closes them.
// With a certificate (makeTestCertificate()) it speaks TLS.
//
// Every member may be called from any thread.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThread;

class StandInServer {
public:
    struct Answer {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is added
        QByteArray body;
        int delayMs = 0;           // wait this long before answering
        bool silent = false;       // never answer; the connection stays open
        qint64 closeAfterBytes = -1; // send the head and this many body bytes, then close
        bool close = false;        // close the connection after the answer
        bool noLength = false;     // no Content-Length: the body ends when the connection closes
        qint64 stallAfterBytes = -1; // send the head and this many body bytes, then nothing more
        QByteArray raw;            // when set: sent as it is, instead of status, headers and body
        QString file;              // when set: the body is this file's (status 200, or 206 for a range)
        bool honourRange = true;   // a file answer: false answers a range with the whole file
        bool validators = true;    // a file answer: ETag and Last-Modified

        static Answer ok(const QByteArray& body, const QByteArray& contentType = QByteArrayLiteral("text/plain"));
        // A body already in a content coding, with the Content-Encoding that names it.
        static Answer coded(const QByteArray& body, const QByteArray& coding,
                            const QByteArray& contentType = QByteArrayLiteral("text/plain"));
        static Answer redirect(int status, const QByteArray& location); // no Location when empty
        static Answer withStatus(int status, const QByteArray& body = QByteArray());
        static Answer silence();
        static Answer fromFile(const QString& path);
        // The strong entity tag a file answer gives for the file at path.
        static QByteArray entityTagOf(const QString& path);
    };

    struct Request {
        QByteArray raw;            // head and body as received
        QByteArray method;
        QByteArray target;         // raw, as on the request line
        QByteArray body;           // empty when larger than keepBodiesUpTo()
        qint64 bodySize = 0;
        QByteArray bodySha256;     // of the body, hex (see keepBodiesUpTo)
        int connection = 0;        // which connection carried it, counted from 1
        QByteArray header(const QByteArray& name) const; // the first of that name, trimmed
    };

    // Plain HTTP; with a PEM file holding a certificate and its key
    // (encrypted with password), TLS (an empty name: plain HTTP again).
    StandInServer();
    StandInServer(const QString& certificatePem, const QString& password);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    bool isListening() const { return mPort != 0; }
    quint16 port() const { return mPort; }
    // "http://127.0.0.1:<port>" (https with TLS) followed by target.
    QString url(const QString& target) const;

    void route(const QByteArray& method, const QByteArray& target, const Answer& answer);
    void any(const QByteArray& target, const Answer& answer);
    // Every target whose path (before "?") is path, any query.
    void route(const QByteArray& method, const QByteArray& path, std::function<Answer(const Request&)> answerFor);
    void fallback(const Answer& answer);
    // Bodies past this many bytes are hashed and counted, not kept; -1
    // keeps all. Without hashed, bodySha256 stays empty (a bench that
    // measures the client, not the hash).
    void keepBodiesUpTo(qint64 bytes, bool hashed = true);
    // Answers computed from the request, asked before the routes.
    void handler(std::function<std::optional<Answer>(const Request&)> answerFor);

    QList<Request> requests() const;
    QList<QByteArray> targets() const;     // of every request, in order
    int connections() const;               // accepted so far
    int closedConnections() const;         // of those, gone since (either side closed)
    // Waits (without an event loop of the caller's) until count requests
    // have come; false when they do not within milliseconds.
    bool waitForRequests(int count, int milliseconds = 10000) const;
    // The same until count connections have closed.
    bool waitForClosedConnections(int count, int milliseconds = 10000) const;

    struct Private;

private:
    bool p_waitUntil(const std::function<bool()>& reached, int milliseconds) const; // reached() under the lock
    void p_start(const QString& certificatePem, const QString& password);

    std::unique_ptr<Private> m;
    quint16 mPort = 0;
    bool mTls = false;
};

// A PEM file with a self-signed certificate for 127.0.0.1 (its own CA) and
// its private key encrypted with password, made by the openssl tool into
// folder. Empty when the tool is missing or fails.
QString makeTestCertificate(const QString& folder, const QString& password);
