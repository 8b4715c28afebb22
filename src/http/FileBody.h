#pragma once
// HTTP::FileBody: a response body read from an open file while it is sent,
// so that a large file never sits in memory whole: its connection takes the
// next piece when the socket has room (ServerConnection). The body is a
// list of pieces, each either a few bytes held here (the part heads of a
// multipart/byteranges body) or a span of the file.
//
// The file is opened by open() and stays open with the body, so the bytes
// sent are those of the file that was opened, whatever happens to its name.
// Made by one thread and then used by the one connection that sends it; no
// lock. A read that fails or comes short (the file shrank) ends the body
// with an error: its connection is then dropped, since the length it
// announced can no longer be kept.

#include "http/ByteRange.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <memory>

namespace HTTP {

class FileBody {
public:
    using Span = ByteRange::Span; // [start, end) offsets of the file
    // Bytes held here, or (when `bytes` is empty) a span of the file.
    struct Piece {
        QByteArray bytes;
        Span span;
    };

    // Opens the file for reading; null, with the system's reason in *error
    // (never empty), when it cannot be opened.
    static std::shared_ptr<FileBody> open(const QString& path, QString* error);
    // Opens a regular file that must lie inside `folder`: never through a
    // link at its last component (O_NOFOLLOW), and kept only when the file
    // opened (its real path, every link above it resolved) lies inside the
    // folder's real path: what is checked is what is read, whatever is
    // renamed meanwhile. Null when not; *error then holds the system's
    // reason for a file that is there but cannot be read, and is empty for
    // one that, as far as a client may know, is not there (missing, a link,
    // not a regular file, outside the folder).
    static std::shared_ptr<FileBody> openInFolder(const QString& folder, const QString& path, QString* error);

    void appendBytes(const QByteArray& bytes);
    void appendSpan(const Span& span);

    // Every byte the body holds.
    qint64 size() const { return mSize; }
    // Nothing is left to send.
    bool atEnd() const { return mSent == mSize; }
    // What the open file is: its size now, its modification time, and a
    // strong entity tag from the size, the time (to the nanosecond) and the
    // inode, which changes whenever the bytes can have changed.
    struct Identity {
        qint64 size = 0;
        QDateTime modified;      // UTC
        QByteArray entityTag;    // quoted: "\"size-time-inode\"" in hex
    };
    Identity identity() const;

    // The next bytes, at most `max` (>0). False, with *error set, when the
    // file cannot be read or ends early.
    bool next(qint64 max, QByteArray* out, QString* error);
    // Everything still unsent, for a body small enough to send at once.
    bool readAll(QByteArray* out, QString* error);

private:
    FileBody() = default;

    QFile mFile;
    QList<Piece> mPieces;
    qsizetype mPiece = 0;   // the piece being sent
    qint64 mInPiece = 0;    // its bytes already sent
    qint64 mSize = 0;
    qint64 mSent = 0;
};

} // namespace HTTP
