// A stand-in of a cloud store's content host in a process of its own, so
// that a test or a bench measures the client's memory alone.
//   fv_cloud_stand_in FILE [--cut-once BYTES] [--no-hash]
// Every request to .../download (any method) gets FILE, streamed, with
// Range and If-Range honoured; with --cut-once the first of them is cut
// after BYTES. Every request to .../upload is read (hashed unless
// --no-hash, never kept) and answered with a file record of its size.
// Prints "port N", then a line a request:
//   request METHOD TARGET range=RANGE bytes=N sha256=HEX
// and runs until it is killed.
#include "support/StandInServer.h"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: fv_cloud_stand_in FILE [--cut-once BYTES] [--no-hash]\n");
        return 2;
    }
    const QString file = arguments.first();
    const qsizetype cutAt = arguments.indexOf(QStringLiteral("--cut-once"));
    const qint64 cutOnce = cutAt > 0 ? arguments.value(cutAt + 1).toLongLong() : -1;

    StandInServer server;
    if (!server.isListening())
        return 1;
    server.keepBodiesUpTo(0, !arguments.contains(QStringLiteral("--no-hash")));
    auto cutsLeft = std::make_shared<std::atomic<int>>(cutOnce >= 0 ? 1 : 0);
    server.handler([file, cutOnce, cutsLeft](const StandInServer::Request& request) -> std::optional<StandInServer::Answer> {
        std::printf("request %s %s range=%s bytes=%lld sha256=%s\n", request.method.constData(), request.target.constData(),
                    request.header("Range").constData(), static_cast<long long>(request.bodySize),
                    request.bodySha256.constData());
        std::fflush(stdout);
        if (request.target.endsWith("/upload")) {
            return StandInServer::Answer::ok("{\".tag\":\"file\",\"id\":\"id:uploaded\",\"path_lower\":\"/uploaded\",\"size\":"
                                                 + QByteArray::number(request.bodySize) + '}',
                                             "application/json");
        }
        if (request.target.endsWith("/download")) {
            StandInServer::Answer answer = StandInServer::Answer::fromFile(file);
            if (cutsLeft->fetch_sub(1) > 0)
                answer.closeAfterBytes = cutOnce;
            return answer;
        }
        return std::nullopt;
    });
    std::printf("port %d\n", int(server.port()));
    std::fflush(stdout);
    return app.exec();
}
