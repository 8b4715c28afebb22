// Serves a folder over HTTP on 127.0.0.1 until it is stopped, for the
// server benchmark: http_serve FOLDER PORT [IO_THREADS]
#include "http/FolderServer.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool portOk = false;
    const uint port = args.value(2).toUInt(&portOk);
    if (args.size() < 3 || !portOk || port > 65535) {
        QTextStream(stderr) << "usage: http_serve FOLDER PORT [IO_THREADS]\n";
        return 2;
    }

    HTTP::FolderServer server(args.at(1));
    server.setPort(quint16(port));
    HTTP::ServerLimits limits;
    limits.ioThreads = args.value(3).toInt();
    // The load generator opens all its connections from one address.
    limits.maxConnections = 4096;
    limits.maxConnectionsPerAddress = 4096;
    server.setLimits(limits);
    if (!server.listen())
        return 1;
    QTextStream(stdout) << "listening on 127.0.0.1:" << server.serverPort() << Qt::endl;
    return app.exec();
}
