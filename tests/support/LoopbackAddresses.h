#pragma once

#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>

// The system's address of an IPv4 host and port, for tests that open
// sockets with the system's calls (many peers at once, from addresses of
// their own on 127.x).
inline sockaddr_in ipv4SocketAddress(const QHostAddress& host, quint16 port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host.toIPv4Address());
    return address;
}
