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
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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
    // Sends one request and reads its response, however long it takes to
    // come (within a bound that only stops a hang).
    std::optional<Reply> exchange(const QByteArray& request, bool forHead = false);
    // Everything until the server closes; nothing when it does not close in time.
    std::optional<QByteArray> readToClose(int timeoutMs = 5000);

private:
    bool p_fill(qint64 deadline);

    std::unique_ptr<QTcpSocket> mSocket;
    QByteArray mBuffer;
};

// Connections to 127.0.0.1:port from one loopback address, made and held
// open by a child process of this one, so that they take none of this
// process's descriptors (as a client on another machine would not); each
// has sent `request`. The child closes them all and ends when this goes.
class ConnectionsOfAChild {
public:
    ConnectionsOfAChild(quint16 port, const QHostAddress& from, int count, const QByteArray& request);
    ~ConnectionsOfAChild();
    // How many the child made (0 when it could not start).
    int made() const { return mMade; }

private:
    int mControl = -1;                 // our end of the pipe the child waits on
    qint64 mChild = -1;
    int mMade = 0;
};

// Many clients of 127.0.0.1:port, from many loopback addresses, kept up by
// a thread of their own with the system's calls: a connection the server
// closes is made again a moment later. Each first asks for `path` and waits
// for its answer (so a connection answered once holds a place), then:
//   SlowHeads    sends the start of another head, and a byte of it a second;
//   KeptAlive    asks again on its kept-alive connection, 100-300 ms after
//                each answer;
//   SlowReaders  (of a large file) takes its answer at `pace`, with a small
//                receive buffer: answered once its head has come.
// How a slow client takes an answer: its first `first` bytes of the body as
// they come, then `bytes` every `everyMs` (0 bytes: none; 0 ms: as they come);
// with a receive buffer of `receiveBuffer` bytes asked of the system (0: the
// system's own, as an ordinary client has).
struct ReadingPace {
    qint64 first = 0;
    qint64 bytes = 8192;
    int everyMs = 5000;
    int receiveBuffer = 4096;
};

class ClientFlood {
public:
    enum class Kind { SlowHeads, KeptAlive, SlowReaders };
    using Pace = ReadingPace;              // `first` and `receiveBuffer` aside
    ClientFlood(quint16 port, const QList<QHostAddress>& addresses, int perAddress, Kind kind,
                const QByteArray& path = "/robots.txt", Pace pace = Pace());
    ~ClientFlood();                    // closes them all
    // Waits until `count` connections have been answered once each.
    bool waitUntilAnswered(int count, int timeoutMs);
    // Heads answered so far (a connection made again counts again).
    int answered() const { return mAnswered.load(); }
    // Connections the server closed or reset (each made again since).
    int closedByServer() const { return mClosed.load(); }

private:
    void p_run();

    struct Client;
    const quint16 mPort;
    const Kind mKind;
    const QByteArray mRequest;
    const Pace mPace;
    std::vector<Client> mClients;      // the flood thread's
    std::atomic<bool> mStop{false};
    std::atomic<int> mAnswered{0};     // connections answered at least once
    std::atomic<int> mClosed{0};
    std::thread mThread;
};

// A client of one file (from `from`, else 127.0.0.1) that takes the answer
// at `pace`, until the body is whole, the server ends the connection, or
// giveUpMs have passed; the bytes of the body taken so far in *progress as
// it goes, where given.
struct PacedReading {
    qint64 taken = 0;                  // of the body
    bool reset = false;                // by the server
    bool ended = false;                // an orderly end, or the whole body
    qint64 afterMs = 0;                // when it ended or gave up
};
PacedReading readAtPace(quint16 port, const QByteArray& path, const ReadingPace& pace, qint64 bodyBytes, int giveUpMs,
                        const QHostAddress& from = QHostAddress(), std::atomic<qint64>* progress = nullptr);

// The descriptors this process holds open.
int openDescriptors();

// The error page of the server for a status line and the sentence shown.
QByteArray errorPageText(const QByteArray& statusLine, const QByteArray& sentence);

// A whole error response as the server writes it: the builder's headers,
// an "Allow" line where given, then the server-wide ones.
QByteArray errorResponseBytes(const QByteArray& statusLine, const QByteArray& sentence,
                              const QByteArray& connection, const QByteArray& allow = QByteArray());

// A GET request for a path with a Host header.
QByteArray get(const QByteArray& path, const QByteArray& extraHeaders = QByteArray());
