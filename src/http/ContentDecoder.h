#pragma once
// ContentDecoder: the body of an answer sent with a content coding
// ("Content-Encoding: gzip", "x-gzip" or "deflate"), decoded as it comes,
// with a bound on what it gives. The fetcher reads every answer through it,
// whichever way the answer came (https or plain http, into memory or into a
// device), so the rules are one:
//  - a coding it does not read, bytes that are not of the coding, a stream
//    cut before its end, and bytes after the end (other than further gzip
//    members) are failures, never a short or garbled body;
//  - what it decodes is held to maxBytes (when given): past it, tooLarge().
// An answer without a coding, or "identity", needs none (Coding::Identity).
// One thread at a time. Nothing here throws.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace HTTP {

class ContentDecoder {
public:
    enum class Coding { Identity, Gzip, Deflate, Unsupported };

    // The coding the answer's headers name ("Content-Encoding"; "identity"
    // entries ignored, letter case too); more than one coding, or one
    // other than gzip and deflate, is Unsupported.
    static Coding codingOf(const QList<QPair<QByteArray, QByteArray>>& headers);

    // Whether a request that sent acceptEncoding (its "Accept-Encoding"
    // value; empty: none sent, so any coding) asked for coding. Identity
    // is always asked for; a coding named with "q=0" is not.
    static bool isAsked(QByteArrayView acceptEncoding, Coding coding);

    // maxBytes: the most it may give, in all; -1 no bound.
    explicit ContentDecoder(Coding coding, qint64 maxBytes = -1);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Appends to out what piece decodes to; false, for good, when it does
    // not decode or decodes past maxBytes.
    bool decode(QByteArrayView piece, QByteArray& out);
    // The body has come whole: true when the coded stream ended, or when
    // nothing came at all (an empty body). False after a failure.
    bool finish();
    // The bound from here on, for a caller whose bound grows with the
    // coded bytes; what was given stays given.
    void setMaxBytes(qint64 maxBytes);
    bool tooLarge() const;
    qint64 decodedBytes() const;
    // Why it failed, for a message; empty while it has not.
    QString failure() const;

    // body decoded whole into out within maxBytes: the status, 0 when it
    // decoded, else HTTP::Fetcher's kStatusTooLarge or kStatusUndecodable,
    // with *why saying which.
    static qint64 decodeWhole(Coding coding, const QByteArray& body, qint64 maxBytes, QByteArray& out, QString* why);

private:
    struct Private;
    std::unique_ptr<Private> m;
};

} // namespace HTTP
