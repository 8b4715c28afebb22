#pragma once
// HTTP::ServerIoThread: the connections that one I/O thread of a
// BaseServer serves, and the sweep that holds them to their deadlines. The
// object lives on its thread (or on the server's own thread when Threading
// is off) and every member runs there; the server reaches it through queued
// calls (adopt) and one blocking call (closeAll) when it stops. Owned by the
// server, which deletes it after closeAll() once its thread has ended.
//
// A connection is never deleted inside one of its own handlers: a finished
// connection is retired, and deleted by a queued call or by closeAll().
//
// Plain connections read in turn: those whose sockets a round of the event
// loop found ready are read after it, the one read the longest ago first
// (readyToRead), not in the fixed order the loop reports them in.
//
// A connection from an address that holds its share of places already
// (or that finds the server full) waits, unread, in the order it came: it is
// served when a place is free again (a connection ends, here or on another
// thread: the sweep asks again), and dropped when it has waited the head
// time-out. How many may wait, of one address and of all, is the server's
// to bound (ServerPlaces::admit): further ones are closed at once.

#include "http/ServerLimits.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <memory>

class QSslSocket;
class QTimer;

namespace HTTP {

class BaseServer;
class PlainSocket;
class ServerConnection;
struct ServerPlace;

class ServerIoThread : public QObject {
    Q_OBJECT

public:
    ServerIoThread(BaseServer* server, std::shared_ptr<const ServerLimits> limits);
    ~ServerIoThread() override;

    // Makes the socket of an accepted connection, here on this thread, and
    // serves it; a connection over the server's limits is closed at once.
    void adopt(qintptr descriptor);
    // Closes every connection at once and stops the sweep.
    void closeAll();

    // A connection that has ended; deleted soon, outside its own handlers.
    void retire(ServerConnection* connection);
    // Closes the connection whose place the server gave to another.
    void evict(const std::shared_ptr<ServerPlace>& place);
    // A plain connection whose socket may be read: read once this round
    // of the event loop has found every socket ready, with the others,
    // the one read the longest ago first (see p_readReady).
    void readyToRead(ServerConnection* connection);

private:
    void p_sweep();
    void p_readReady();
    void p_bury();
    void p_startSweep();
    // Serves the connection of `socket` (a Waiting's, or one just adopted)
    // in `place`.
    struct Waiting;
    void p_serve(const Waiting& socket, std::shared_ptr<ServerPlace> place);
    // Serves the waiting connections whose address has a place again; drops
    // those that waited too long.
    void p_admitWaiting(qint64 now);

    // What a plain connection sent while it waited, and whether it ended.
    struct Held {
        QByteArray bytes;
        bool ended = false;
    };
    struct Waiting {
        QSslSocket* secure;                   // owned; a TLS connection's, else null
        PlainSocket* plain;                   // owned; a plain connection's, else null
        std::shared_ptr<Held> held;           // the plain connection's
        QHostAddress peer;
        qint64 since;
        bool connected() const;
        void close() const;                   // and deletes the socket
    };

    BaseServer* const mServer;
    const std::shared_ptr<const ServerLimits> mLimits;
    QTimer* mSweep = nullptr;                 // made on this thread by the first adopt()
    QList<ServerConnection*> mConnections;    // served now
    QList<ServerConnection*> mRetired;        // ended, to be deleted
    QList<ServerConnection*> mReady;          // to be read (readyToRead), not yet read
    QTimer* mReadyTimer = nullptr;            // at once, after the round that found them
    quint64 mReads = 0;                       // turns given so far
    QList<Waiting> mWaiting;                  // over their address's share, oldest first
    bool mBurialQueued = false;
};

} // namespace HTTP
