#pragma once
// TlsClientConnection: one client connection over TLS, for the exchanges
// of the Fetcher's network thread. The TCP connection is made by a
// QTcpSocket (host look-up, each address in turn); once it stands, the
// socket's descriptor is taken over and TLS runs on it through OpenSSL
// directly: a read opens records straight into the caller's buffer, and
// the socket is read in large gulps (many records per system call), where
// QSslSocket copies every byte through a memory buffer and its own read
// buffer, a few KiB at a time.
//
// Trust is what QSslConfiguration gives (its CA certificates, and the
// system's store as OpenSSL finds it); the peer's certificate must name
// the host: a DNS name or the common name matching it (a wildcard in the
// leftmost label), or an IP address written in the certificate. A
// certificate that fails ends the handshake, before anything is written;
// certificateText() then says why, in QSslError's words.
//
// States: Connecting (TCP) -> Handshaking -> Open -> Ended. open() moves
// out of Connecting; a failure, the peer's close or close() end it. Bytes
// written before Open wait, and go once the handshake is done.
//
// Events run on the connection's thread, never from inside a call of the
// owner's (read, write, open, close): readable when bytes may be read,
// written when queued bytes went out, failed when the connection ended
// other than through read (which returns -1 at the end, once every byte
// before it was read). After close() no event runs. Lives on one thread;
// nothing here throws.

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTcpSocket;
struct ssl_st;
struct ssl_ctx_st;

namespace HTTP {

class TlsClientConnection : public QObject {
public:
    enum class State { Connecting, Handshaking, Open, Ended };

    struct Events {
        std::function<void()> readable;
        std::function<void()> written;
        std::function<void(QAbstractSocket::SocketError error)> failed;
    };

    // host as the address writes it: it is looked up, sent as the server's
    // name (unless an IP address) and checked against the certificate.
    TlsClientConnection(const QSslConfiguration& tls, const QString& host, quint16 port, Events events);
    ~TlsClientConnection() override; // closes at once

    void open();                      // requires state() == Connecting; once
    // Up to max bytes opened from the connection: > 0 read, 0 none for now
    // (readable tells when), -1 ended (error() says how; the peer's close
    // is RemoteHostClosedError).
    qint64 read(char* into, qint64 max);
    void write(const QByteArray& bytes); // queued; sent as the socket takes it
    qint64 bytesToWrite() const { return mOutBytes; }
    void close();                     // at once, without waiting for anything

    State state() const { return mState; }
    QAbstractSocket::SocketError error() const { return mError; }
    QString certificateText() const { return mCertificateText; }

private:
    void p_connected();
    void p_startHandshake();
    void p_handshake();
    void p_flush();
    void p_socketReadable();
    void p_socketWritable();
    void p_tellReadable();
    void p_end(QAbstractSocket::SocketError error);
    void p_fail(QAbstractSocket::SocketError error);
    void p_watch(bool read, bool write);
    void p_releaseDescriptor();

    const QSslConfiguration mTls;
    const QString mHost;
    const quint16 mPort;
    Events mEvents;
    State mState = State::Connecting;
    QAbstractSocket::SocketError mError = QAbstractSocket::UnknownSocketError;
    QString mCertificateText;

    QTcpSocket* mTcp = nullptr;       // while Connecting
    int mDescriptor = -1;             // ours from Handshaking on
    std::shared_ptr<ssl_ctx_st> mContext;
    ssl_st* mSsl = nullptr;
    QSocketNotifier* mReadNotifier = nullptr;
    QSocketNotifier* mWriteNotifier = nullptr;

    QList<QByteArray> mOut;           // queued, the first partly sent by mOutSent
    qint64 mOutSent = 0;
    qint64 mOutBytes = 0;             // of mOut, not yet sent
    bool mReadWantsWrite = false;     // OpenSSL must write before it can read on
    bool mWriteWantsRead = false;     // and the other way round
    bool mDrained = true;             // the last read stopped for want of bytes
    bool mTellQueued = false;         // a readable waits for the event loop
    bool mOwnerClosed = false;        // ended by close(), not by a fault or the peer
};

} // namespace HTTP
