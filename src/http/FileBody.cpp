#include "http/FileBody.h"

#include <QTimeZone>

#include <sys/stat.h>

namespace HTTP {

std::shared_ptr<FileBody> FileBody::open(const QString& path, QString* error)
{
    std::shared_ptr<FileBody> body(new FileBody);
    body->mFile.setFileName(path);
    if (!body->mFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = body->mFile.errorString();
        if (error->trimmed().isEmpty())
            *error = QStringLiteral("The file could not be opened for reading.");
        return nullptr;
    }
    return body;
}

FileBody::Identity FileBody::identity() const
{
    Identity id;
    struct stat info {};
    if (::fstat(mFile.handle(), &info) != 0)
        return id;
    const qint64 nanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    id.size = info.st_size;
    id.modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, QTimeZone::utc());
    id.entityTag = '"' + QByteArray::number(id.size, 16) + '-' + QByteArray::number(nanoseconds, 16) + '-'
        + QByteArray::number(qulonglong(info.st_ino), 16) + '"';
    return id;
}

void FileBody::appendBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    mPieces.append({bytes, {}});
    mSize += bytes.size();
}

void FileBody::appendSpan(const Span& span)
{
    if (span.end <= span.start)
        return;
    mPieces.append({QByteArray(), span});
    mSize += span.end - span.start;
}

bool FileBody::next(qint64 max, QByteArray* out, QString* error)
{
    out->clear();
    while (out->size() < max && mPiece < mPieces.size()) {
        const Piece& piece = mPieces[mPiece];
        const qint64 want = max - out->size();
        qint64 taken = 0;
        if (!piece.bytes.isEmpty()) {
            taken = qMin<qint64>(want, piece.bytes.size() - mInPiece);
            out->append(piece.bytes.constData() + mInPiece, taken);
        } else {
            const qint64 at = piece.span.start + mInPiece;
            taken = qMin(want, piece.span.end - at);
            const qsizetype had = out->size();
            out->resize(had + taken);
            const qint64 read = mFile.seek(at) ? mFile.read(out->data() + had, taken) : -1;
            if (read != taken) {
                *error = read < 0 ? mFile.errorString() : QStringLiteral("The file ended before its announced length.");
                out->clear();
                return false;
            }
        }
        mInPiece += taken;
        mSent += taken;
        const qint64 pieceSize = piece.bytes.isEmpty() ? piece.span.end - piece.span.start : piece.bytes.size();
        if (mInPiece == pieceSize) {
            ++mPiece;
            mInPiece = 0;
        }
    }
    return true;
}

bool FileBody::readAll(QByteArray* out, QString* error)
{
    return next(mSize - mSent, out, error);
}

} // namespace HTTP
