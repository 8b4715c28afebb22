// Eight slow clients of a 256 MiB file: how much the serving process grows
// while they download, and how soon each gets its first byte. The server
// runs in this process on a thread of its own; the clients are raw sockets
// with small receive buffers that read 32 KiB every 25 ms. Then one fast
// client takes the whole file, for the throughput of a streamed body.
//
// Usage: http_slow_clients_bench [clients] [file MiB] [seconds]
// Goal: the process grows by at most 64 MiB; the first byte within 100 ms.
#include "http/FolderServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Resident memory of this process, in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what is there, at most `max` bytes, waiting at most `waitMs`.
qint64 readSome(int fd, qint64 max, int waitMs)
{
    pollfd p {fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return 0;
    static char buffer[1 << 20];
    const ssize_t n = ::read(fd, buffer, size_t(qMin<qint64>(max, sizeof buffer)));
    return n > 0 ? n : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? std::atoi(argv[1]) : 8;
    const qint64 fileMiB = argc > 2 ? std::atoll(argv[2]) : 256;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.bin"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i % 251);
        for (qint64 i = 0; i < fileMiB; ++i)
            out.write(block);
    }
    const qint64 fileBytes = fileMiB * 1024 * 1024;

    // The server on its own thread with an event loop.
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    HTTP::FolderServer* server = nullptr;
    quint16 port = 0;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            server = new HTTP::FolderServer(dir.path());
            server->setPort(0);
            server->setUseSessions(false);
            if (server->listen())
                port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (port == 0)
        return 1;

    const qint64 before = residentKiB();
    std::vector<int> sockets;
    std::vector<qint64> received(clients, 0);
    double firstByteMaxMs = 0;
    const QByteArray request = "GET /large.bin HTTP/1.1\r\nHost: bench\r\n\r\n";
    for (int i = 0; i < clients; ++i) {
        const int fd = connectTo(port);
        if (fd < 0)
            return 1;
        QElapsedTimer clock;
        clock.start();
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            return 1;
        const qint64 n = readSome(fd, 32 * 1024, 5000);
        firstByteMaxMs = qMax(firstByteMaxMs, clock.nsecsElapsed() / 1e6);
        received[i] += qMax<qint64>(0, n);
        sockets.push_back(fd);
    }

    // Slow reading, the memory sampled at every turn.
    qint64 peak = residentKiB();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000) {
        for (int i = 0; i < clients; ++i) {
            const qint64 n = readSome(sockets[i], 32 * 1024, 0);
            received[i] += qMax<qint64>(0, n);
        }
        peak = qMax(peak, residentKiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    for (int fd : sockets)
        ::close(fd);
    const qint64 slowMin = *std::min_element(received.begin(), received.end());

    // One fast client takes the whole file.
    const int fast = connectTo(port);
    QElapsedTimer fastClock;
    fastClock.start();
    ::write(fast, request.constData(), size_t(request.size()));
    qint64 fastBytes = 0;
    for (;;) {
        const qint64 n = readSome(fast, 1 << 20, 5000);
        if (n <= 0)
            break;
        fastBytes += n;
        if (fastBytes >= fileBytes + request.size()) // the head is a little more than the request
            break;
        peak = qMax(peak, residentKiB());
    }
    const double fastSeconds = fastClock.nsecsElapsed() / 1e9;
    ::close(fast);

    QMetaObject::invokeMethod(&context, [&] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    const double growthMiB = (peak - before) / 1024.0;
    std::printf("file: %lld MiB, %d slow clients reading 32 KiB every 25 ms for %d s\n",
                static_cast<long long>(fileMiB), clients, seconds);
    std::printf("resident before: %.1f MiB, peak: %.1f MiB, growth: %.1f MiB (goal: at most 64 MiB)\n",
                before / 1024.0, peak / 1024.0, growthMiB);
    std::printf("first byte: at most %.2f ms after the request (goal: at once, under 100 ms)\n", firstByteMaxMs);
    std::printf("each slow client received at least %.1f MiB\n", slowMin / 1048576.0);
    std::printf("one fast client: %.1f MiB in %.2f s (%.0f MiB/s)\n", fastBytes / 1048576.0, fastSeconds,
                fastBytes / 1048576.0 / fastSeconds);
    const bool ok = growthMiB <= 64 && firstByteMaxMs < 100 && fastBytes >= fileBytes;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    return ok ? 0 : 1;
}
