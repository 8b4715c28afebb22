#pragma once

#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A TCP socket bound to source (an address of its own on 127.x) before it
// connects, the port left to the connect; -1 when it cannot be. Its port
// may be shared: a listener that comes later on the same port on another
// address (a server restarted on 0.0.0.0) is not refused for the time-wait
// such a client leaves behind.
inline int boundClientSocket(const sockaddr_in& source, int type = SOCK_STREAM)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
