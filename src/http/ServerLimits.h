#pragma once
// HTTP::ServerLimits: the bounds and time-outs of the HTTP server. Each limit
// that a request passes is answered with the status named beside it, and the
// connection is closed. A plain value: the server takes a copy when it
// starts listening, so a change applies from the next listen().

#include <QtGlobal>

namespace HTTP {

struct ServerLimits {
    qint64 maxRequestLineBytes = 8 * 1024;   // longer request line: 414
    qint64 maxHeadBytes = 64 * 1024;         // longer head (request line and headers): 431
    int maxHeaderLines = 100;                // more header lines: 431
    qint64 maxBodyBytes = 1024 * 1024;       // larger body, announced or decoded: 413; 0: no request
                                             // takes a body, and one announced is refused unread

    int headTimeoutMs = 10000;               // a head not complete in time: 408
    int requestTimeoutMs = 30000;            // a request (head and body) not whole this long after
                                             // its head began: 408, however steadily it trickles
    int bodyTimeoutMs = 30000;               // no byte of a body: 408
    // Sending. An answer whose bytes the client takes none of for
    // sendTimeoutMs (the time between two writes that make progress) is
    // dropped; so is a body streamed from its file that goes out slower
    // than minSendBytesPerSecond, judged over each sendRateWindowMs (a
    // client that reads a trickle holds its place, a file and the socket's
    // buffers for as long as it likes otherwise). Dropped with a reset,
    // which frees what the system holds for it at once. 0: no least rate.
    int sendTimeoutMs = 30000;
    qint64 minSendBytesPerSecond = 1024;
    int sendRateWindowMs = 30000;
    int keepAliveTimeoutMs = 15000;          // an idle kept-alive connection is closed silently
    int handshakeTimeoutMs = 10000;          // a TLS handshake not finished in time is dropped
    int lingerMs = 2000;                     // reading on after a final answer, so it is not reset away

    int maxConnections = 256;                // served at once
    // Served at once from one address; further ones from it wait, unread,
    // until one of its own ends (dropped after the head time-out), so that
    // one address cannot take the places of others.
    int maxConnectionsPerAddress = 6;
    // Waiting so, of one address and of all together; more are closed at once.
    int maxWaitingPerAddress = 6;
    int maxWaiting = 256;
    // An address whose last place was given to another is counted as still
    // holding one for this long (IPv6 by its /64), so that its reconnects
    // cannot take the place of a newcomer in turn; at most this many such
    // addresses are kept (the oldest forgotten first).
    int lostPlaceMemoryMs = 10000;
    int maxLostPlaceAddresses = 4096;
    int ioThreads = 0;                       // I/O threads with Threading on; 0: up to 4, one per core

    int housekeepingIntervalMs = 5000;       // the pass that ends idle sessions and stale pages
    int maxSessions = 1024;                  // more: the least recently active session goes
    int maxCacheEntriesPerSession = 256;
    qint64 maxCacheEntryBytes = 256 * 1024;  // larger pages are not cached
    qint64 maxCacheBytes = 32 * 1024 * 1024; // all page caches of a server together

    // Descriptors kept for the rest of the process (the library, the files
    // and pictures held for answers, pipes of tools) beside its connections.
    static constexpr qint64 kReservedDescriptors = 256;
    // These limits, the connections served and waiting cut down (in the same
    // proportion) so that they and the files they send fit in `descriptors`
    // open at once, less the reserve: a served connection may hold its
    // socket and a file, a waiting one its socket. Unchanged when they fit.
    ServerLimits fittedTo(qint64 descriptors) const;
};

} // namespace HTTP
