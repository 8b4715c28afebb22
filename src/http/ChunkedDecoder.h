#pragma once
// HTTP::ChunkedDecoder: decodes a body sent with "Transfer-Encoding:
// chunked" (RFC 9112, 7.1) as its bytes arrive. Chunk extensions are
// skipped, trailer lines are read and dropped. The decoded body is capped:
// passing the cap stops the decoding with TooLarge, so a client can never
// make the server hold more than the cap.
//
// A plain value used by the one connection that reads the body; nothing
// here throws.

#include <QByteArray>

namespace HTTP {

class ChunkedDecoder {
public:
    enum class Status {
        NeedMore,  // every byte given was used; more are needed
        Done,      // the body is complete; bytes after it were left unused
        Malformed, // the chunked framing is broken: answer 400 and close
        TooLarge,  // the decoded body passes the cap: answer 413 and close
    };

    // `maxBody`: the largest decoded body; `maxLine`: the longest chunk-size
    // or trailer line; `maxTrailer`: the bytes that all trailer lines may take.
    ChunkedDecoder(qint64 maxBody, qint64 maxLine, qint64 maxTrailer);

    // Reads from the start of `input`, removing the bytes it has used.
    Status feed(QByteArray& input);

    const QByteArray& body() const { return mBody; }
    QByteArray takeBody() { return std::move(mBody); }

private:
    enum class Stage { Size, Data, DataEnd, Trailer, Finished };

    // The next CR LF-ended line of input, removed from it; false when none
    // has arrived yet (or it passes maxLine: then mFailed is set).
    bool p_takeLine(QByteArray& input, QByteArray* line);

    const qint64 mMaxBody;
    const qint64 mMaxLine;
    const qint64 mMaxTrailer;
    Stage mStage = Stage::Size;
    qint64 mRemaining = 0;     // bytes left in the current chunk
    qint64 mTrailerBytes = 0;
    bool mFailed = false;
    QByteArray mBody;
};

} // namespace HTTP
