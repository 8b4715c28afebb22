#pragma once
// PlainHttpExchange: one request over plain http and its answer, for the
// Fetcher's network thread, on a connection kept alive between requests
// (PlainHttpConnections). Https goes through QNetworkAccessManager; plain
// http comes here because that manager hands every request to a thread of
// its own and back, and reads an answer's head from the socket a byte at a
// time, which costs more than a small answer itself.
//
// Https transfers come here too (setTls, before start): a large answer
// handed from the manager's thread to ours a read buffer at a time reaches
// a fraction of the rate the connection gives. Such an exchange speaks TLS
// on a connection of its own (TlsClientConnection, OpenSSL on the socket's
// descriptor), closed when it ends (never pooled). A body by its length
// is opened from the TLS records straight into the piece handed to the
// sink; at most kTlsTurnBytes are read per turn of the event loop.
//
// The exchange writes the request in one piece (no delay for small
// packets), then reads the answer through a buffer: the head up to its
// empty line, then the body by its Content-Length, its chunks, or up to the
// end of the connection. Interim 1xx answers are skipped. The body is
// capped while it comes (TooLarge). A connection that was kept alive and
// breaks before the first byte of the answer (the server closed it while
// idle) is replaced by a new one and the request written again, once.
// When the answer is whole and the connection may carry another, it goes
// back to the pool.
//
// Streams (setStreams, before start): the body may come from a device,
// written as the socket drains, never more than one read buffer ahead;
// the answer's body may go to the device that sinkFor gives when its head
// comes, as it arrives, with no cap. Socket reads are bounded by the same
// buffer, so a transfer holds a few hundred KiB however large it is.
//
// Lives on the network thread; done runs there, once, unless abort() came
// first. Nothing here throws.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace HTTP {

class ChunkedDecoder;
class TlsClientConnection;

// Idle connections by host and port, for the network thread. A connection
// closed by its server while idle leaves the pool; an idle one is kept at
// most kIdleMs, and at most kMaxIdlePerHost per host.
class PlainHttpConnections : public QObject {
public:
    static constexpr int kMaxIdlePerHost = 6;
    static constexpr int kIdleMs = 30'000;

    explicit PlainHttpConnections(QObject* parent = nullptr) : QObject(parent) {}
    ~PlainHttpConnections() override;

    // An idle connection to host:port, taken out of the pool; nullptr when none.
    QTcpSocket* take(const QString& host, quint16 port);
    // A connection whose last answer was read whole, for the next request.
    void giveBack(QTcpSocket* socket, const QString& host, quint16 port);
    void clear();

private:
    struct Idle {
        QPointer<QTcpSocket> socket;
        qint64 since = 0;   // ms on the monotonic clock
    };
    static QString p_key(const QString& host, quint16 port);
    QHash<QString, QList<Idle>> mIdle;
};

class PlainHttpExchange : public QObject {
public:
    struct Outcome {
        qint64 status = 0;                    // the HTTP status; 0 when there is no answer
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError; // when status is 0
        bool tooLarge = false;                // the body passed the cap
        qint64 streamed = 0;                  // bytes written to the sink, also on failure
        bool streamFailed = false;            // the sink or the body's device failed
        QString tlsText;                      // over TLS: the first certificate error, if any
    };

    // Over TLS, the most read in one turn of the event loop: the loop's
    // timers and an abort wait no longer than this takes.
    static constexpr qint64 kTlsTurnBytes = 1024 * 1024;

    struct Streams {
        QIODevice* body = nullptr;            // open for reading, at its start; the caller's
        qint64 bodyLength = 0;                // sent as Content-Length
        qint64 chunkBytes = 256 * 1024;       // read buffer, and the most written ahead
        // The device for the answer's body (null: kept in memory, capped).
        std::function<QIODevice*(qint64 status, const QList<QPair<QByteArray, QByteArray>>& headers)> sinkFor;
        // Body bytes sent and answer body bytes received so far.
        std::function<void(qint64 sent, qint64 received)> progress;
    };

    // method, target ("/path?query" as sent) and headers as written on the
    // request; Host and Content-Length are added here.
    PlainHttpExchange(PlainHttpConnections& pool, const QUrl& url, const QByteArray& method,
                      const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body, qint64 maxBytes,
                      std::function<void()> activity, std::function<void(const Outcome&)> done);
    ~PlainHttpExchange() override;

    void setStreams(Streams streams);
    // The exchange speaks TLS with this configuration (the peer's name is
    // checked against the address's host), on a connection of its own.
    void setTls(const QSslConfiguration& tls) { mTls = tls; }
    // Told once the final answer's head has come whole (interim answers not).
    void setHeadArrived(std::function<void()> arrived) { mHeadArrived = std::move(arrived); }
    void start();
    void abort(); // closes the connection; done does not run
    // Bytes of the answer's body written to the sink so far.
    qint64 streamed() const { return mOutcome.streamed; }

    // The request target of a URL: its path and query as written, "/" for none.
    static QByteArray targetOf(const QUrl& url);

private:
    enum class Stage { Head, Length, Chunked, ToClose, Done };

    void p_connect(QTcpSocket* reused);
    void p_connectSecure();
    void p_read();
    void p_readSecure();             // up to kTlsTurnBytes of what the TLS connection has opened
    void p_readIntoSink();
    void p_broken(QAbstractSocket::SocketError error);
    bool p_parseHead();              // false: the head is not whole yet (or the exchange ended)
    void p_readBody();
    void p_finish(QNetworkReply::NetworkError error);
    void p_release(bool keep);
    // A body to send is sent from its start (a body that cannot go back there fails the exchange).
    void p_startBody();
    void p_pump();                   // more of a streamed body, as the socket drains
    bool p_deliver(const char* data, qint64 size); // to the sink or the body; false: the exchange ended
    bool p_isConnected() const { return mSocket || mSecure; }
    qint64 p_bytesToWrite() const;
    void p_write(const QByteArray& bytes);

    PlainHttpConnections& mPool;
    const QString mHost;
    const quint16 mPort;
    const qint64 mMaxBytes;
    std::function<void()> mActivity;
    std::function<void(const Outcome&)> mDone;
    std::function<void()> mHeadArrived;
    const QByteArray mMethod;
    const QByteArray mTarget;
    QList<QPair<QByteArray, QByteArray>> mHeaders;
    QByteArray mBody;                // until start() puts it in mRequest
    QByteArray mHostHeader;
    QByteArray mRequest;             // head and body, as written (the head alone for a streamed body)

    std::optional<QSslConfiguration> mTls; // none: plain http
    QTcpSocket* mSocket = nullptr;   // plain http
    TlsClientConnection* mSecure = nullptr; // over TLS
    bool mReused = false;            // the connection carried an earlier request
    bool mRetried = false;
    bool mAnyAnswer = false;         // a byte of the answer has come
    bool mKeepAlive = false;
    Stage mStage = Stage::Head;
    QByteArray mBuffer;              // read from the socket, not yet used
    qint64 mRemaining = 0;           // of a body by length
    std::unique_ptr<ChunkedDecoder> mChunks;
    Outcome mOutcome;

    Streams mStreams;
    QIODevice* mSink = nullptr;      // the answer's body goes here when set
    qint64 mSent = 0;                // of a streamed body
    qint64 mReceived = 0;            // of the answer's body
    QByteArray mPiece;               // the read buffer of a body going to the sink
};

} // namespace HTTP
