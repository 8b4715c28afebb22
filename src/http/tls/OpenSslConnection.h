#pragma once
// OpenSslConnection: the TLS client connection of the TLS module
// (fv_tls_module), the one TlsClientConnection the module makes.
//
// The TCP connection is made by a QTcpSocket (host look-up, each address in
// turn); once it stands, the socket's descriptor is taken over and TLS runs
// on it through OpenSSL directly: a read opens records straight into the
// caller's buffer, and the socket is read in large gulps (many records per
// system call), where QSslSocket copies every byte through a memory buffer
// and its own read buffer, a few KiB at a time. What it promises is
// TlsClientConnection's (http/TlsClientConnection.h).

#include "http/TlsClientConnection.h"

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

class OpenSslConnection final : public TlsClientConnection {
public:
    OpenSslConnection(const QSslConfiguration& tls, const QString& host, quint16 port, Events events);
    ~OpenSslConnection() override; // closes at once

    void open() override;
    qint64 read(char* into, qint64 max) override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return mOutBytes; }
    void close() override;

    State state() const override { return mState; }
    QAbstractSocket::SocketError error() const override { return mError; }
    QString certificateText() const override { return mCertificateText; }

private:
    void p_connected();
    void p_startHandshake();
    void p_handshake();
    void p_flush();
    void p_socketReadable();
    void p_socketWritable();
    void p_tellReadable();
    void p_queueTell();              // p_tellReadable on the event loop's next turn, once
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
    bool mEndUnread = false;          // a read found the end after bytes it gave: -1 waits to be read
    bool mOwnerClosed = false;        // ended by close(), not by a fault or the peer
};

} // namespace HTTP
