// Drives the program's HTTP client (HTTP::Fetcher) for the fetch benchmark.
//   http_fetch urls FILE             fetches every URL of FILE (one a line)
//                                    in turn from one worker, as a service
//                                    session does; prints the seconds taken
//                                    and the failures
//   http_fetch parallel COUNT DELAY  starts COUNT servers on 127.0.0.1 that
//                                    answer after DELAY ms, asks them all at
//                                    once and prints the milliseconds until
//                                    the last answer
#include "http/Fetcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <vector>

namespace {

int fetchList(const QString& file)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    QList<QUrl> urls;
    for (const QByteArray& line : list.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            urls.append(QUrl::fromEncoded(line.trimmed()));
    }
    auto run = std::async(std::launch::async, [&urls] {
        int failures = 0;
        qint64 bytes = 0;
        QElapsedTimer clock;
        clock.start();
        for (const QUrl& url : urls) {
            const HTTP::FetchResult result = HTTP::Fetcher::shared().fetch(HTTP::FetchRequest::get(url));
            failures += result.status == 200 ? 0 : 1;
            bytes += result.body.size();
        }
        return std::make_tuple(clock.nsecsElapsed() / 1e9, failures, bytes);
    });
    const auto [seconds, failures, bytes] = run.get();
    QTextStream(stdout) << seconds << ' ' << failures << ' ' << bytes << Qt::endl;
    return failures == 0 ? 0 : 1;
}

// A server on a thread of its own that answers every request after a delay.
class SlowServer {
public:
    explicit SlowServer(int delayMs)
    {
        mServer = new QTcpServer();
        mServer->moveToThread(&mThread);
        mThread.start();
        QTcpServer* server = mServer;
        QMetaObject::invokeMethod(
            server,
            [server, delayMs] {
                server->listen(QHostAddress::LocalHost, 0);
                QObject::connect(server, &QTcpServer::newConnection, server, [server, delayMs] {
                    while (QTcpSocket* socket = server->nextPendingConnection()) {
                        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, delayMs] {
                            if (!socket->readAll().contains("\r\n\r\n"))
                                return;
                            QTimer::singleShot(delayMs, socket, [socket] {
                                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                            });
                        });
                    }
                });
            },
            Qt::BlockingQueuedConnection);
        mPort = server->serverPort();
    }
    ~SlowServer()
    {
        QTcpServer* server = mServer;
        QMetaObject::invokeMethod(server, [server] { server->close(); server->deleteLater(); }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }
    quint16 port() const { return mPort; }

private:
    QThread mThread;
    QTcpServer* mServer = nullptr;
    quint16 mPort = 0;
};

int fetchInParallel(int count, int delayMs)
{
    std::vector<std::unique_ptr<SlowServer>> servers;
    for (int i = 0; i < count; ++i)
        servers.push_back(std::make_unique<SlowServer>(delayMs));
    // One warm-up round: the network thread and the first connections exist.
    QList<HTTP::FetchJobRef> jobs;
    for (const auto& server : servers)
        jobs.append(HTTP::Fetcher::shared().start(HTTP::FetchRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/w").arg(server->port())))));
    for (const auto& job : jobs)
        job->wait();
    jobs.clear();
    QElapsedTimer clock;
    clock.start();
    for (const auto& server : servers)
        jobs.append(HTTP::Fetcher::shared().start(HTTP::FetchRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/s").arg(server->port())))));
    int failures = 0;
    for (const auto& job : jobs) {
        job->wait();
        failures += job->result().status == 200 ? 0 : 1;
    }
    QTextStream(stdout) << clock.elapsed() << ' ' << failures << Qt::endl;
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("urls") && args.size() == 3)
        return fetchList(args.at(2));
    if (args.value(1) == QLatin1String("parallel") && args.size() == 4)
        return fetchInParallel(args.at(2).toInt(), args.at(3).toInt());
    QTextStream(stderr) << "usage: http_fetch urls FILE | http_fetch parallel COUNT DELAY_MS\n";
    return 2;
}
