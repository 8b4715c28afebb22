// A server on a thread of its own: listening and stopping report through
// the owner's event loop, and stopping never holds the owner's thread.
#include "ServerHarness.h"

#include "http/ServerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Outcome = HTTP::ServerThread::Outcome;

// Runs the event loop of this thread until done() or the deadline.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    // The condition is tested before the deadline, so one that already holds returns true without
    // running the event loop, even with a timeout of 0.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Reports arrive as events of this thread, so the loop has to run here; sleeping alone
        // would leave done() false until the deadline. processEvents returns as soon as nothing is
        // pending, and the short sleep below keeps the wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Port 0 lets the system pick a free port, so tests cannot collide on a fixed one. The handler
// keeps its own copy of duringRequest, but whatever that captures by reference must outlive the
// server.
std::unique_ptr<HTTP::BaseServer> serverOnAFreePort(std::function<void()> duringRequest = {})
{
    auto server = std::make_unique<HTTP::BaseServer>();
    server->setPort(0);
    server->setRequestHandler([duringRequest](const std::shared_ptr<HTTP::Request>&) {
        if (duringRequest)
            duringRequest();
        return HTTP::Responses::getDataResponse("hello", "text/plain", 0, -1);
    });
    return server;
}

// Listens and waits for the outcome.
std::optional<Outcome> listened(HTTP::ServerThread& server)
{
    std::optional<Outcome> outcome;
    server.listen([&outcome](const Outcome& o) { outcome = o; });
    // An empty result means no report came in time; a failed listen still gives an Outcome, with
    // listening false.
    if (!waitUntil([&] { return outcome.has_value(); }))
        return std::nullopt;
    return outcome;
}

} // namespace

TEST(ServerThread, ListensAndStopsReportingOnTheOwnersThread)
{
    HTTP::ServerThread server(serverOnAFreePort());
    std::optional<Outcome> outcome;
    QThread* reportedOn = nullptr;
    server.listen([&](const Outcome& o) {
        outcome = o;
        reportedOn = QThread::currentThread();
    });
    // This must come before the first waitUntil: the event loop has not run since listen(), so an
    // outcome set by now would not have come through it.
    EXPECT_FALSE(outcome) << "the outcome comes through the event loop, never at once";
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(reportedOn, QThread::currentThread());
    ASSERT_TRUE(outcome->listening) << qPrintable(outcome->why);
    // Port 0 was asked for, so a nonzero value shows that the outcome carries the port really
    // bound.
    EXPECT_NE(outcome->port, 0);
    EXPECT_EQ(outcome->address, QHostAddress(QHostAddress::LocalHost));
    const auto reply = RawClient(outcome->port).exchange(get("/"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);

    bool stopped = false;
    server.stop([&stopped] { stopped = true; });
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_TRUE(server.isStopped());
    EXPECT_FALSE(RawClient(outcome->port).connected());
    // This callback would turn the flag back to false, so a flag still true after the loop has run
    // shows that it was not called.
    server.stop([&stopped] { stopped = false; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(stopped) << "a second stop changes nothing";
}

TEST(ServerThread, APortInUseIsReportedWithTheServersReason)
{
    QTcpServer taken;
    // This listener holds its port until the test ends, as it is declared before the server and so
    // destroyed after it.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    auto made = serverOnAFreePort();
    made->setPort(taken.serverPort());
    HTTP::ServerThread server(std::move(made));
    const std::optional<Outcome> outcome = listened(server);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->listening);
    EXPECT_FALSE(outcome->why.isEmpty());
    EXPECT_EQ(outcome->port, 0);
}

TEST(ServerThread, StoppingDoesNotWaitForABusyHandler)
{
    // The handler uses both semaphores and the flag by reference from another thread, so they are
    // declared before the server and outlive it.
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> handlerDone{false};
    HTTP::ServerThread server(serverOnAFreePort([&] {
        entered.release();
        release.acquire();
        handlerDone = true;
    }));
    const std::optional<Outcome> outcome = listened(server);
    ASSERT_TRUE(outcome && outcome->listening);
    RawClient client(outcome->port);
    client.send(get("/"));
    // Without this wait stop() could come before the handler runs, and the test would prove
    // nothing about a busy one.
    ASSERT_TRUE(entered.tryAcquire(1, 15000)) << "the request reached its handler";

    // Should stop() wait for the handler, the guard frees it late, and the
    // test fails instead of hanging.
    QSemaphore stopReturned;
    // If stop() returns promptly, stopReturned gets its permit and the guard leaves the handler
    // alone. If stop() blocks, the guard frees the handler after 20 s, handlerDone turns true and
    // handlerWasBusy comes out false.
    std::thread guard([&] {
        if (!stopReturned.tryAcquire(1, 20000))
            release.release();
    });
    bool stopped = false;
    server.stop([&stopped] { stopped = true; });
    // Sampled right after stop() returns, because the handler is released further down and the
    // flag would then say nothing.
    const bool handlerWasBusy = !handlerDone;
    stopReturned.release();
    // A std::thread destroyed while joinable ends the program, so no ASSERT that could return
    // early stands between its start and this join.
    guard.join();
    EXPECT_TRUE(handlerWasBusy) << "stop() waited for the handler";
    QCoreApplication::processEvents();
    EXPECT_FALSE(stopped) << "the stop is reported once done, not before";

    release.release();                               // the handler ends, then the stop
    EXPECT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_TRUE(handlerDone);
}

TEST(ServerThread, GoingAwayStopsTheServerAndDropsItsReports)
{
    // Kept outside the block so that the port can be tried once the destructor has run.
    quint16 port = 0;
    {
        HTTP::ServerThread server(serverOnAFreePort());
        const std::optional<Outcome> outcome = listened(server);
        ASSERT_TRUE(outcome && outcome->listening);
        port = outcome->port;
    }
    EXPECT_FALSE(RawClient(port).connected());

    // A report still on its way when the object goes is not delivered.
    bool reported = false;
    {
        HTTP::ServerThread server(serverOnAFreePort());
        // The object goes before this thread runs its event loop again, so a queued report has had
        // no chance to arrive; the loop runs only after the block.
        server.listen([&reported](const Outcome&) { reported = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}
