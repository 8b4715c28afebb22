#pragma once
// HTTP::ServerListener: the listening socket of a BaseServer. It accepts
// nothing itself: each new connection's descriptor goes straight to the
// server, which hands it to an I/O thread, where the connection's socket is
// made. Lives on the server's thread; owned by the server.

#include <QTcpServer>

namespace HTTP {

class BaseServer;

class ServerListener : public QTcpServer {
    Q_OBJECT

public:
    explicit ServerListener(BaseServer* server);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    BaseServer* const mServer;
};

} // namespace HTTP
