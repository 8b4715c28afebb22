#pragma once
// HTTP::RequestFraming: what a request head says about the message around
// it (RFC 9112), read from the raw bytes before anything else trusts them:
// where its body ends, whether the client waits for "100 Continue", and
// whether the head itself is acceptable. The connection uses it to frame
// requests; any error it names is answered and the connection closed, since
// after a framing error the next request cannot be found reliably.
//
// A plain value; read() never throws.

#include "http/ServerLimits.h"

#include <QByteArray>

namespace HTTP {

class RequestFraming {
public:
    enum class Body { None, Length, Chunked };

    // Where the head that starts `in` ends: the offset just past the empty
    // line, or -1 while it is incomplete. Lines may end in CR LF or in a bare
    // LF (RFC 9112, 2.2 lets a recipient accept it). `from` (an offset
    // already searched, taken from *resume) saves searching again; *resume
    // is set to where the next search may start.
    static qsizetype headLength(QByteArrayView in, qsizetype from, qsizetype* resume);

    // The head with every bare LF made CR LF, so that the parsers downstream
    // see one line end; the same bytes when there is none.
    static QByteArray withCrLf(const QByteArray& head);

    // Reads a head: the request line and the header lines, through the empty
    // line that ends them (CR LF CR LF: see withCrLf).
    static RequestFraming read(const QByteArray& head, const ServerLimits& limits);

    // 0 when the head can be served; else the status to answer:
    //  400  a header line without a proper name and ":", a folded line, a
    //       "Content-Length" that is not one plain number, or both
    //       "Content-Length" and "Transfer-Encoding"; an HTTP/1.1 request
    //       without "Host", any request with two "Host" lines or a Host
    //       that is no host[:port] (RFC 9112, 3.2); a NUL or a bare CR
    //       anywhere in the head
    //  413  a "Content-Length" above the body limit; a chunked body where
    //       the limit is 0
    //  414  a request line above its limit
    //  431  more header lines than allowed
    //  501  a transfer coding other than "chunked" alone
    qint64 errorStatus = 0;
    Body body = Body::None;
    qint64 contentLength = 0;
    bool expectContinue = false; // "Expect: 100-continue" from an HTTP/1.1 client
};

} // namespace HTTP
