#pragma once
// HTTP::Request: one request as it arrived on a connection, or as it is
// written back. Built from the raw bytes of the request head (request line,
// header lines, the blank line); the server reads the body itself into
// MessageBody and, for "multipart/form-data", sets MultiPart.
//
// Owned by the connection handler that made it and used by one thread at a
// time. The only failure is a request line that is not exactly three fields
// (or holds control bytes): the constructor then throws
// UnsupportedFormatException. Everything else unreadable is left empty or 0.
//
// The target is read once, when the head is parsed: Path takes it apart,
// and checkedPath() holds its path decoded, resolved and checked, which is
// what the server's path check and its file lookups read.

#include "http/HTTPMessage.h"
#include "http/MultipartForm.h"

#include <memory>
#include <optional>

namespace HTTP {

class Request : public HTTPMessage {
public:
    // The session id of a request without sessions.
    static inline const QByteArray kNoSessionID = QByteArrayLiteral("NO_SESSION");

    // An empty request; without sessions its session id is kNoSessionID.
    explicit Request(bool useSessions);
    // Parses a request head. Throws UnsupportedFormatException.
    Request(const QByteArray& text, bool useSessions);

    // The form of a multipart body; its uploads are removed with the form,
    // that is when the request is gone.
    std::shared_ptr<MultipartForm> MultiPart;

    // The path of the target decoded once (percent escapes; a "+" stays),
    // its dot segments resolved (Path's ServerPath, decoded). Nothing when
    // the target is refused: decoded, it holds NUL or a backslash or a
    // segment made only of dots ("..", "%2e%2E", "...."), or it is not an
    // absolute path, or the head has a line of blanks before its request
    // line (which the framing took for the request line). "*" for the server
    // itself; empty for an absolute-form target without a path. Computed
    // when the head is parsed; after code has put another Path in place (a
    // tamper hook), that Path's ServerPath is decoded and checked instead.
    std::optional<QByteArray> checkedPath() const;

    // The value of "Cache-Control"; empty when there is none.
    QByteArray cacheDirective() const;
    // The cookies the request carries, in order.
    QList<Cookie> cookies() const;

    // With a readable "If-Modified-Since": whether `date` is later than it
    // (whole seconds). Otherwise, with a readable "If-Unmodified-Since":
    // whether `date` is earlier than it. Otherwise, and for an invalid date,
    // false. A header that is not an HTTP date is ignored.
    bool isModifiedSince(const QDateTime& date) const;

    // The request as HTTP text: method, target (escapes kept, never encoded
    // twice), "HTTP/" and the version with one decimal, CR LF, then the
    // headers and the body. With MultiPart set, first sets "Content-Type",
    // the body and "Content-Length" from the form (these changes remain).
    // Throws ZNTException when a file of the form cannot be read.
    QByteArray toString();

protected:
    bool isRequest() const override { return true; }

private:
    static std::optional<QByteArray> p_checked(const QByteArray& serverPath);

    std::optional<QByteArray> mCheckedPath; // set by the parse, for the ServerPath in mCheckedFrom
    QByteArray mCheckedFrom;
    bool mParsed = false;                   // whether mCheckedPath was set by the parse
};

} // namespace HTTP
