#pragma once
// HTTP::Response: the answer message of the HTTP server: a status code,
// the flag that opens the body to the compression step, and the message
// (headers, cookies, body, content type) of HTTPMessage. The server makes
// every response from the empty text, fills it and sends toString() in one
// write; a response may also be parsed from a complete response text.
//
// Handed around as std::shared_ptr<Response> (redirect tables and page
// caches hand out the stored object itself); used by one thread at a time.
// Parsing never fails: missing parts read as empty or 0.

#include "http/HTTPMessage.h"

#include <atomic>
#include <memory>
#include <optional>

namespace HTTP {

class FileBody;
class LaterResponse;

// A file kept open for reading, closed with its last holder: the bytes of
// a body held in memory, for a connection to send straight from the file
// (sendfile) rather than copy them. Any thread; immutable.
class HeldFile {
public:
    // The file at a path (encoded), opened read-only, when it is still the
    // one whose device, inode, size and times are given (as stat() tells
    // them); null otherwise.
    static std::shared_ptr<const HeldFile> open(const QByteArray& encodedPath, quint64 device, quint64 inode,
                                                qint64 size, qint64 modifiedNs, qint64 changedNs);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    int descriptor() const { return mDescriptor; }
    qint64 size() const { return mSize; }

private:
    HeldFile(int descriptor, qint64 size) : mDescriptor(descriptor), mSize(size) {}
    const int mDescriptor;
    const qint64 mSize;
};

class Response;

// The heads of an answer that is handed out again and again (a copy per
// request of one kept answer): the server writes the head the first time
// the answer goes out with each Connection value, and every later copy
// that is still unchanged goes out with that head rather than building it
// again. Made from the answer as it is handed out (then never changed);
// any thread.
class PreparedHeads {
public:
    explicit PreparedHeads(const Response& answer);
    ~PreparedHeads();
    PreparedHeads(const PreparedHeads&) = delete;
    PreparedHeads& operator=(const PreparedHeads&) = delete;

    // Whether `response` is still a copy of the answer, unchanged: the same
    // status, headers, content type and body (that body known to hold no
    // marker of the server's pages).
    bool describes(const Response& response) const;
    // The head written for the Connection value; empty until written.
    QByteArray head(bool keepAlive) const;
    // Keeps the head for the Connection value; the first one written stays.
    void keep(bool keepAlive, const QByteArray& head) const;

private:
    const qint64 mStatusCode;
    const Headers mHeaders;
    const QByteArray mBody;
    const QByteArray mMarkerFreeBody;
    const std::optional<ContentType> mType;
    mutable std::atomic<const QByteArray*> mHeads[2] = {nullptr, nullptr}; // close, keep-alive
};

class Response : public HTTPMessage {
public:
    // From the empty text: no headers, empty body, method InvalidMethod with
    // an empty name, version 0, status 0, compressible.
    explicit Response(const QByteArray& text = QByteArray());

    bool Compressible = true;
    qint64 StatusCode = 0;
    // A multipart/byteranges answer: its boundary. "Content-Type" then names
    // that type with it, while mimeType() stays the type of the parts (the
    // one a client's Accept list is held against). Empty otherwise.
    QByteArray RangeBoundary;
    // A body read from a file while it is sent, following MessageBody (which
    // the builders leave empty then); null for a body held in memory. It is
    // sent by the connection, never by toString().
    std::shared_ptr<FileBody> StreamedBody;
    // Bytes known to hold none of the markers of the server's own pages
    // (BaseServer::prepareResponse), shared with MessageBody by whoever
    // checked them: while MessageBody is still these very bytes, the
    // markers are not looked for again. Empty: look.
    QByteArray MarkerFreeBody;
    // The file that holds exactly the bytes of BodyFileBytes, shared with
    // MessageBody by whoever opened it: while MessageBody is still those
    // very bytes, the connection may send them from the file. Null: none.
    std::shared_ptr<const HeldFile> BodyFile;
    QByteArray BodyFileBytes;
    // The heads this answer goes out with while it stays as it was made; null: none.
    std::shared_ptr<const PreparedHeads> Heads;
    // Set: no answer yet but a promise of one (Responses::laterResponse);
    // the rest of this response means nothing.
    std::shared_ptr<LaterResponse> Later;
    // The length of the whole body, held and streamed.
    qint64 bodySize() const;

    // The reason phrase of StatusCode; a phrase received in a text is not kept.
    QByteArray statusMessage() const { return codeToMessage(StatusCode); }

    // "HTTP/1.1 ", code and phrase, CR LF, then the headers with
    // "Content-Type" set from mimeType(), cookies as "Set-Cookie" lines,
    // CR LF CR LF and the body. Writing twice gives the same text.
    QByteArray toString();
    // toString() less the body: the status line and the headers.
    QByteArray headString();

protected:
    bool isRequest() const override { return false; }
    QByteArray contentTypeText() const override;
};

} // namespace HTTP
