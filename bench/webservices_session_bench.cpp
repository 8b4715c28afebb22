// What a metadata session costs while it waits, against a local server
// that notes when it sent the last byte of each answer:
//  - the CPU a worker uses waiting 2 s on an answer (goal: under 20 ms);
//  - how soon a waiting worker sees the completion after the last byte
//    (goal: median within 2 ms);
//  - the longest gap of a 5 ms timer on the event-loop thread while 200
//    asynchronous requests run at once (goal: at most 50 ms);
//  - how soon cancel() ends a request, worst of 100 (goal: under 100 ms).
// A program that prints its figures and goals (not a Google Benchmark).
#include "BenchSupport.h"

#include "webservices/core/ZNTMDSessionObject.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <vector>

using ZNTWebServicesCoreLib::ZNTMDSessionObject;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Listens on several ports (the client opens at most six connections a
// host) on a thread of its own. "/d<ms>" is answered after that many
// milliseconds, "/silent" never; it notes when it sent the last byte.
class TimedServer {
public:
    explicit TimedServer(int listeners)
    {
        mContext.moveToThread(&mThread);
        mThread.start();
        QMetaObject::invokeMethod(
            &mContext,
            [this, listeners] {
                for (int i = 0; i < listeners; ++i) {
                    auto* server = new QTcpServer(&mContext);
                    server->listen(QHostAddress::LocalHost, 0);
                    mPorts.push_back(server->serverPort());
                    QObject::connect(server, &QTcpServer::newConnection, server, [this, server] { p_accept(server); });
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~TimedServer()
    {
        QMetaObject::invokeMethod(&mContext, [this] { qDeleteAll(mContext.children()); }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }

    QString url(const QString& target, int listener = 0) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mPorts.at(size_t(listener) % mPorts.size())).arg(target);
    }
    int listeners() const { return int(mPorts.size()); }
    int requests() const { return mRequests.load(); }
    Clock::time_point lastSent() const { return Clock::time_point(Clock::duration(mLastSent.load())); }

private:
    void p_accept(QTcpServer* server)
    {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            socket->setParent(&mContext);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                qsizetype end = 0;
                while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray target = buffer->left(buffer->indexOf("\r\n")).split(' ').value(1);
                    buffer->remove(0, end + 4);
                    ++mRequests;
                    if (target.startsWith("/d"))
                        QTimer::singleShot(target.mid(2).toInt(), socket, [this, socket] { p_answer(socket); });
                }
            });
        }
    }
    void p_answer(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}");
        socket->flush();
        mLastSent = Clock::now().time_since_epoch().count();
    }

    QThread mThread;
    QObject mContext;                        // lives on mThread, with the servers and sockets
    std::vector<quint16> mPorts;
    std::atomic<int> mRequests{0};
    std::atomic<Clock::rep> mLastSent{0};
};

// A service session in miniature: a GET of an address, nothing parsed.
class BenchSession : public ZNTMDSessionObject {
public:
    BenchSession() : ZNTMDSessionObject(false) {}
    bool get(const QString& url, qint64 timeout)
    {
        mLastQueryUsed = url;
        return p_executeRestfulRequest(url, timeout);
    }
};

template <class Work>
auto onWorker(Work work)
{
    return std::async(std::launch::async, work).get();
}

void waitForRequests(const TimedServer& server, int count)
{
    while (server.requests() < count)
        QThread::usleep(200);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TimedServer server(34);
    BenchSession warm;
    onWorker([&] { return warm.get(server.url(QStringLiteral("/d0")), 10); });

    // 1. CPU of a worker waiting 2 s, synchronously and with waitForCompletion.
    const auto cpuWhileWaiting = [&](bool synchronous) {
        return onWorker([&] {
            BenchSession session;
            const double before = threadCpuMilliseconds();
            if (synchronous) {
                session.get(server.url(QStringLiteral("/d2000")), 10);
            } else {
                session.get(server.url(QStringLiteral("/d2000")), -1);
                session.waitForCompletion(10000);
            }
            return threadCpuMilliseconds() - before;
        });
    };
    const double cpuWaiting = cpuWhileWaiting(false);
    const double cpuSynchronous = cpuWhileWaiting(true);
    printGoal("a worker waiting 2 s on an answer uses under 20 ms of CPU",
              std::max(cpuSynchronous, cpuWaiting) < 20,
              QStringLiteral("synchronous %1 ms, waitForCompletion %2 ms").arg(cpuSynchronous, 0, 'f', 2).arg(cpuWaiting, 0, 'f', 2));

    // 2. From the last byte sent to the waiting worker awake.
    constexpr int kRounds = 50;
    const auto latencies = [&](bool synchronous) {
        return onWorker([&] {
            BenchSession session;
            std::vector<double> seen;
            for (int i = 0; i < kRounds; ++i) {
                if (synchronous) {
                    session.get(server.url(QStringLiteral("/d20")), 10);
                } else {
                    session.get(server.url(QStringLiteral("/d20")), -1);
                    session.waitForCompletion(10000);
                }
                seen.push_back(millisecondsBetween(server.lastSent(), Clock::now()));
            }
            return seen;
        });
    };
    const std::vector<double> synchronousSeen = latencies(true);
    const std::vector<double> waitingSeen = latencies(false);
    printGoal("a waiting worker sees the completion within 2 ms of the last byte",
              std::max(median(synchronousSeen), median(waitingSeen)) <= 2,
              QStringLiteral("median of %1: synchronous %2 ms, waitForCompletion %3 ms")
                  .arg(kRounds)
                  .arg(median(synchronousSeen), 0, 'f', 3)
                  .arg(median(waitingSeen), 0, 'f', 3));

    // 3. The event loop while 200 asynchronous requests run at once.
    constexpr int kParallel = 200;
    std::vector<std::unique_ptr<BenchSession>> sessions;
    for (int i = 0; i < kParallel; ++i)
        sessions.push_back(std::make_unique<BenchSession>());
    LoopGapMeter meter;
    meter.start();
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < kParallel; ++i)
        sessions[size_t(i)]->get(server.url(QStringLiteral("/d300"), i % server.listeners()), -1);
    const bool finished = runEventsUntil(
        [&] { return std::all_of(sessions.begin(), sessions.end(), [](const auto& s) { return s->requestCompleted(); }); }, 30000);
    const qint64 allMs = all.elapsed();
    const qint64 gap = meter.stop();
    const int answered = int(std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return s->error() == 200; }));
    printGoal("longest gap of a 5 ms timer on the event-loop thread at most 50 ms", finished && gap <= 50,
              QStringLiteral("%1 ms while %2 requests ran (%3 answered 200, all done in %4 ms)")
                  .arg(gap)
                  .arg(kParallel)
                  .arg(answered)
                  .arg(allMs));

    // 4. cancel() from another thread, synchronous and asynchronous requests.
    constexpr int kCancels = 100;
    std::vector<double> cancelled;
    for (int i = 0; i < kCancels; ++i) {
        BenchSession session;
        const bool synchronous = i % 2 == 0;
        const int before = server.requests();
        std::promise<Clock::time_point> returned;
        std::thread worker([&] {
            if (synchronous) {
                session.get(server.url(QStringLiteral("/silent"), i % server.listeners()), 30);
            } else {
                session.get(server.url(QStringLiteral("/silent"), i % server.listeners()), -1);
                session.waitForCompletion(30000);
            }
            returned.set_value(Clock::now());
        });
        waitForRequests(server, before + 1);
        const Clock::time_point asked = Clock::now();
        session.cancel();
        const Clock::time_point ended = returned.get_future().get();
        worker.join();
        cancelled.push_back(millisecondsBetween(asked, ended));
    }
    const double worstCancel = *std::max_element(cancelled.begin(), cancelled.end());
    printGoal("cancel latency, worst of 100, under 100 ms", worstCancel < 100,
              QStringLiteral("worst %1 ms, median %2 ms").arg(worstCancel, 0, 'f', 2).arg(median(cancelled), 0, 'f', 3));
    return 0;
}
