#pragma once
// What the server tests share: a server on a thread of its own with an
// event loop (so the test thread may block on its sockets), a raw client
// that sends exact bytes and reads whole responses, a thread-safe log
// recorder and the expected error page (the throw-away TLS certificate
// comes from support/StandInServer.h).

#include "http/BaseServer.h"
#include "support/StandInServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

// A server made, configured and started on its own thread, stopped and
// deleted with the host.
class ServerHost {
public:
    using Factory = std::function<HTTP::BaseServer*()>;
    explicit ServerHost(Factory make, std::function<void(HTTP::BaseServer&)> configure = {});
    ~ServerHost();

    bool listening() const { return mListening; }
    quint16 port() const { return mPort; }
    HTTP::BaseServer& server() { return *mServer; }
    // Runs f on the server's thread and waits for it.
    void run(const std::function<void()>& f);

private:
    QThread mThread;
    QObject* mContext = nullptr;
    HTTP::BaseServer* mServer = nullptr;
    bool mListening = false;
    quint16 mPort = 0;
};

// Log lines as "level|text", from every thread.
class LogRecorder {
public:
    std::function<void(const QString&, int)> handler();
    QStringList lines() const;
    bool contains(const QString& text) const;

private:
    mutable QMutex mMutex;
    QStringList mLines;
};

struct Reply {
    QByteArray raw;     // head and body as received
    QByteArray head;    // through the empty line
    QByteArray body;
    int status = 0;
    QByteArray header(const QByteArray& name) const; // the first line of that name, trimmed
    bool hasHeader(const QByteArray& name) const;
};

// A client of 127.0.0.1 that blocks with deadlines, for exact bytes; from
// another address of the loopback where given (127.0.0.2 and on need no
// set-up on Linux), so the server sees another client.
class RawClient {
public:
    explicit RawClient(quint16 port, bool tls = false, const QHostAddress& from = QHostAddress());
    ~RawClient();

    bool connected() const;
    QTcpSocket& socket() { return *mSocket; }
    void send(const QByteArray& bytes);
    // One whole response: its head, then "Content-Length" bytes (none for
    // a HEAD request or a status without a body). Nothing when it does not
    // come in time.
    std::optional<Reply> read(bool forHead = false, int timeoutMs = 5000);
    // Sends one request and reads its response.
    std::optional<Reply> exchange(const QByteArray& request, bool forHead = false);
    // Everything until the server closes; nothing when it does not close in time.
    std::optional<QByteArray> readToClose(int timeoutMs = 5000);

private:
    bool p_fill(qint64 deadline);

    std::unique_ptr<QTcpSocket> mSocket;
    QByteArray mBuffer;
};

// The error page of the server for a status line and the sentence shown.
QByteArray errorPageText(const QByteArray& statusLine, const QByteArray& sentence);

// A whole error response as the server writes it: the builder's headers,
// an "Allow" line where given, then the server-wide ones.
QByteArray errorResponseBytes(const QByteArray& statusLine, const QByteArray& sentence,
                              const QByteArray& connection, const QByteArray& allow = QByteArray());

// A GET request for a path with a Host header.
QByteArray get(const QByteArray& path, const QByteArray& extraHeaders = QByteArray());
