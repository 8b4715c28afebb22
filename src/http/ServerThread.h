#pragma once
// HTTP::ServerThread: one server on a thread of its own, so that starting
// and stopping it never hold the caller's thread (stopping waits for the
// I/O threads, and a request handler may keep one of them busy a while).
//
// The caller makes and sets up the server (not listening, no parent, its
// handlers set) and hands it over; from then on it reaches the server only
// through this object. listen() and stop() return at once; their outcome
// comes back as a call of the handler given, on the thread that made this
// object (which runs an event loop). A handler is not called once this
// object is gone.
//
// States: made -> listen() -> listening, or not (the outcome says why) ->
// stop() -> stopped (the server deleted on its thread, the thread ended).
// One listen() and one stop() per object: a restart is a new server on a
// new ServerThread, once the old one has stopped and freed its port.
// The destructor stops the server if stop() was not called and waits for
// the thread to end: the one call here that waits (at quit).

#include "http/BaseServer.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace HTTP {

class ServerThread : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        bool listening = false;
        QString why;                   // the server's own reason when it is not listening
        QHostAddress address;          // where it listens (or meant to)
        quint16 port = 0;              // the port bound; 0 when not listening
    };

    explicit ServerThread(std::unique_ptr<BaseServer> server, QObject* parent = nullptr);
    ~ServerThread() override;

    // Starts listening on the server's thread; `done` gets the outcome.
    void listen(std::function<void(const Outcome&)> done);
    // Stops the server and deletes it on its thread, then ends the thread;
    // `done` is called after. Later calls change nothing.
    void stop(std::function<void()> done = {});
    bool isStopped() const { return mStopped; } // the thread has ended

private:
    QThread* mThread = nullptr;        // owned; deleted once it has ended
    BaseServer* mServer = nullptr;     // lives on mThread; null once stop() handed it to its deletion
    bool mStopping = false;
    bool mStopped = false;
    std::function<void()> mStoppedHandler;
};

} // namespace HTTP
