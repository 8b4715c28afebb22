#pragma once
// HTTP::ServerPlaces: the admission of a BaseServer's connections to its
// places. A connection that arrives is served while its address has a place
// and the server has one, or can make one: when it is full, a connection of
// the address that holds most places is closed for it, provided that
// address holds more than the newcomer's would then (or, for a newcomer
// whose address holds none, any at all): the one that has waited longest
// for its client (idle, or slowest with its head), else the one whose
// client takes a file's body slowest (a slow reader holds a place as long
// as it likes otherwise, and an honest download that has merely lasted
// keeps its own). A connection at work on a request is never closed so. So
// a client of a new address always gets in, and the places tend to an even
// share. Else it waits, unread, while its address and the server have room
// for waiting ones; else it is closed.
//
// Owned by its server, which gives it the limits that listen() took; called
// from every I/O thread. All its state is guarded by the server's
// connections lock, the one mutex it is made with, which each public call
// takes (the server takes it for nothing else). A closing socket's descriptor is
// withdrawn under that lock too (forgetDescriptor), so that a full server
// never asks the system about a number it has given to another file.

#include "http/ServerLimits.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <deque>
#include <memory>

class QMutex;

namespace HTTP {

class ServerIoThread;
struct ServerPlace;

class ServerPlaces {
public:
    explicit ServerPlaces(QMutex& connectionsMutex) : mConnectionsMutex(connectionsMutex) {}

    // The limits the next connections are admitted by: the copy listen()
    // took, set before any connection comes.
    void setLimits(std::shared_ptr<const ServerLimits> limits) { mActiveLimits = std::move(limits); }

    enum class Admission { Admitted, Waiting, Refused };
    struct Admitted {
        Admission admission = Admission::Refused;
        std::shared_ptr<ServerPlace> place;    // when Admitted
    };
    Admitted admit(const QHostAddress& peer, ServerIoThread* thread);
    // A waiting connection asks again: its place ends its wait; null: none yet.
    std::shared_ptr<ServerPlace> admitWaiting(const QHostAddress& peer, ServerIoThread* thread);
    // A waiting connection closed.
    void endWait(const QHostAddress& peer);
    // A served connection closed.
    void release(const std::shared_ptr<ServerPlace>& place);
    // A connection's socket is about to close: its descriptor is no longer
    // read for its place.
    void forgetDescriptor(ServerPlace& place);
    // The server stopped listening: the addresses that lost a place are
    // forgotten.
    void forgetLosses();

    // Tests: the addresses that hold a place or wait for one, or lost one
    // lately; the addresses (IPv6 networks) remembered as having lost a place.
    int testOnlyAddressCount();
    int testOnlyLostPlaceCount();

private:
    struct AddressShare {
        int served = 0;
        int waiting = 0;
    };
    // Under mConnectionsMutex: a place for a newcomer of that address, and
    // its share counted. It and p_makeRoom() may remove entries of
    // mShares: no reference into the table is held across them.
    std::shared_ptr<ServerPlace> p_seat(const QHostAddress& peer, ServerIoThread* thread);
    bool p_makeRoom(int served);
    // Under mConnectionsMutex: the bytes of its body a streaming place's
    // client has taken, as fresh as the system can tell.
    static qint64 p_streamedNow(const ServerPlace& place);
    // Under mConnectionsMutex: the places an address counts as holding
    // (those it holds, or one if it lost its last lately), and the memory of
    // those that lost one.
    int p_heldBy(const QHostAddress& peer) const;
    void p_rememberLoss(const QHostAddress& peer, qint64 now);
    void p_forgetOldLosses(qint64 now);
    static QByteArray p_lossKey(const QHostAddress& peer);

    QMutex& mConnectionsMutex;                             // the server's
    std::shared_ptr<const ServerLimits> mActiveLimits;
    int mConnectionCount = 0;                              // guarded by mConnectionsMutex; served
    int mWaitingCount = 0;                                 // guarded by mConnectionsMutex
    QHash<QHostAddress, AddressShare> mShares;             // guarded by mConnectionsMutex; addresses with any
    QHash<const ServerPlace*, std::shared_ptr<ServerPlace>> mPlaces; // guarded by mConnectionsMutex; served
    struct Loss {
        QByteArray key;
        qint64 until = 0;                                  // a ServerPlace::now()
    };
    QHash<QByteArray, qint64> mLosses;                     // guarded by mConnectionsMutex; key: until
    std::deque<Loss> mLossOrder;                           // guarded by mConnectionsMutex; oldest first
};

} // namespace HTTP
