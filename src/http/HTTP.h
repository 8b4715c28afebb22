#pragma once
// The stateless functions of the HTTP module that every message class
// shares: the line terminator, reason phrases and status lines, request
// method names, HTTP dates and socket-error texts. Pure functions, callable
// from any thread; none fails.

#include <QByteArray>
#include <QDateTime>

namespace HTTP {

// Stored as this integer in messages and compared by the server: the values
// are frozen.
enum class RequestMethod : qint64 {
    GET = 0,
    HEAD = 1,
    POST = 2,
    PUT = 3,
    DELETE = 4,
    TRACE = 5,
    OPTIONS = 6,
    PATCH = 7,
    CONNECT = 8,
    InvalidMethod = 9,
};

// Carriage return and line feed: ends every line of HTTP text.
inline QByteArray CRLF() { return QByteArrayLiteral("\r\n"); }

// The reason phrase of a status code; "Unknown Status Code" for a code the
// table lacks (402 among them).
QByteArray codeToMessage(qint64 code);

// "HTTP/1.1 ", the code, a blank and its reason phrase, with no line end.
// The version is always 1.1.
QByteArray replyString(qint64 code);

// The method of a name, exactly as written (method names are
// case-sensitive), nothing trimmed; InvalidMethod for any other name, the
// empty one and "get" included.
RequestMethod method(QByteArrayView name);

// The fixed upper-case name of a method; empty for InvalidMethod.
QByteArray methodName(RequestMethod m);

// The date in the RFC 1123 form, written in GMT ("Sun, 06 Nov 1994
// 08:49:37 GMT"). The year has at least four digits. An invalid date gives
// the empty text.
QByteArray dateString(const QDateTime& date);

// Reads the three date forms that HTTP allows:
//   RFC 1123  "Sun, 06 Nov 1994 08:49:37 GMT"
//   RFC 850   "Sunday, 06-Nov-94 08:49:37 GMT" (a two-digit year that would
//             lie more than 50 years ahead is taken from the century before)
//   asctime   "Sun Nov  6 08:49:37 1994" (GMT)
// The zone may be "GMT", "UT", "UTC", "Z" or a numeric offset "+hhmm" /
// "-hhmm". Returns an invalid QDateTime ("none") for any other shape and for
// impossible fields (month 13, 31 February, hour 24).
QDateTime dateString(QByteArrayView text);

// "socket error ", the code and a short reason, for the server's log.
QByteArray formatSocketError(qint64 code);

} // namespace HTTP
