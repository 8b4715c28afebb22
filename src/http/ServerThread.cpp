#include "http/ServerThread.h"

#include "core/ThreadHandOver.h"

#include <QThread>

namespace HTTP {

ServerThread::ServerThread(std::unique_ptr<BaseServer> server, QObject* parent)
    : QObject(parent)
    , mServer(server.release())
{
    mThread = new QThread;
    mThread->setObjectName(QStringLiteral("HTTP server"));
    mServer->moveToThread(mThread);
    connect(mThread, &QThread::finished, this, [this] {
        mStopped = true;
        if (mStoppedHandler)
            mStoppedHandler();
    });
    mThread->start();
}

ServerThread::~ServerThread()
{
    stop();
    // The finished report is this object's: it must not come after it.
    disconnect(mThread, nullptr, this, nullptr);
    mThread->wait();
    delete mThread;
}

void ServerThread::listen(std::function<void(const Outcome&)> done)
{
    if (!mServer)
        return;
    BaseServer* server = mServer;
    ThreadHandOver::invoke(
        server,
        [this, server, done = std::move(done)] {
            // The reason of a failure is the server's last line at level 3.
            QString reason;
            server->setLogHandler([&reason](const QString& line, int level) {
                if (level >= 3)
                    reason = line.trimmed();
            });
            Outcome outcome;
            outcome.listening = server->listen();
            server->setLogHandler(nullptr);
            outcome.why = reason;
            outcome.address = server->networkInterface();
            outcome.port = server->serverPort();
            // This object outlives the thread (its destructor waits), so the
            // post reaches it, or is dropped with it.
            ThreadHandOver::invoke(
                this, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ServerThread::stop(std::function<void()> done)
{
    if (mStopping)
        return;
    mStopping = true;
    mStoppedHandler = std::move(done);
    BaseServer* server = std::exchange(mServer, nullptr);
    QThread* thread = mThread;
    // Stopping closes the listener and every connection and waits for the
    // I/O threads; the server itself goes when its thread ends.
    ThreadHandOver::invoke(
        server,
        [server, thread] {
            server->stopListening();
            server->deleteLater();
            thread->quit();
        },
        Qt::QueuedConnection);
}

} // namespace HTTP
