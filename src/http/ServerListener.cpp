#include "http/ServerListener.h"

#include "http/BaseServer.h"

namespace HTTP {

ServerListener::ServerListener(BaseServer* server)
    : QTcpServer(server)
    , mServer(server)
{
}

void ServerListener::incomingConnection(qintptr descriptor)
{
    mServer->p_incoming(descriptor);
}

} // namespace HTTP
