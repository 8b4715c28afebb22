#pragma once
// What the session tests share: synchronous requests belong on workers
// (the test's own thread runs the event loop), and an address where
// nothing listens.

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <future>

template <class Work>
auto onWorker(Work work)
{
    return std::async(std::launch::async, work).get();
}

inline QString addressNobodyListensAt()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/x").arg(port);
}
