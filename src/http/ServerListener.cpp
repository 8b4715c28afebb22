#include "http/ServerListener.h"

#include "http/BaseServer.h"

#include <sys/socket.h>

namespace HTTP {

ServerListener::ServerListener(BaseServer* server)
    : QTcpServer(server)
    , mServer(server)
{
    // The system's queue, not Qt's 50: a burst of connections waits in the
    // kernel for its turn instead of having its SYNs dropped (and retried a
    // second later).
    setListenBacklogSize(SOMAXCONN);
}

void ServerListener::incomingConnection(qintptr descriptor)
{
    mServer->p_incoming(descriptor);
}

} // namespace HTTP
