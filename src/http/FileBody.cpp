/*
 * Two factories open a file into a body; appendBytes() and appendSpan() then queue what is to be
 * sent, and next() hands it out in order, a limited amount per call. The appends add up mSize,
 * while next() moves mPiece, mInPiece and mSent forward and never back, so a body is read once
 * from front to back. identity() asks the open descriptor, not the path, and so describes the same
 * file the spans are read from.
 */
#include "http/FileBody.h"

#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HTTP {

std::shared_ptr<FileBody> FileBody::open(const QString& path, QString* error)
{
    // The constructor is private, so std::make_shared could not reach it.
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

std::shared_ptr<FileBody> FileBody::openInFolder(const QString& folder, const QString& path, QString* error)
{
    error->clear();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // An empty real path means the folder does not exist; *error stays empty, as for a missing
    // file.
    if (root.isEmpty())
        return nullptr;
    // Not blocking: a FIFO put in a file's place must not hold the thread.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int code = errno;
        // ELOOP is what O_NOFOLLOW gives for a link as last component. These three count as "not
        // there" and leave *error empty.
        if (code != ENOENT && code != ELOOP && code != ENOTDIR)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return nullptr;
    }
    // Where the file opened really is: what /proc says of the descriptor
    // (without /proc, the name's real path).
    QString opened;
    struct stat info {};
    // Anything but a regular file leaves `opened` empty, which then fails the folder test below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char real[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        // readlink() writes no closing NUL, so the length it returns bounds the name.
        const ssize_t length = ::readlink(link.constData(), real, sizeof real);
        opened = length > 0 ? QFile::decodeName(QByteArray(real, length)) : QFileInfo(path).canonicalFilePath();
    }
    // The slash keeps a sibling out: "/srv/www-old/a" starts with "/srv/www" but not with
    // "/srv/www/".
    const QString inside = root.endsWith(u'/') ? root : root + u'/';
    if (!opened.startsWith(inside)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<FileBody> body(new FileBody);
    // AutoCloseHandle gives the descriptor to mFile, which closes it with the body.
    if (!body->mFile.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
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
    // An empty `bytes` marks a piece as a span, so an empty one must not be queued here.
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
        // With 10 held bytes, then span [100, 150), and max 32, the first call takes the 10 bytes
        // and 22 from offset 100; the next starts at 122 and takes the last 28.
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
            // Bytes already gathered in this call are dropped too, though mSent has counted them,
            // so the body cannot be resumed after a failure.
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
