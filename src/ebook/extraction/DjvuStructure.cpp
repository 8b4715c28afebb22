#include "ebook/extraction/DjvuStructure.h"

#include "ebook/extraction/ExtractionLimits.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

#include <optional>

namespace DjvuStructure {

namespace {

constexpr qint64 kChunkHeaderBytes = 8;        // id, length
constexpr int kMostDepth = 8;                  // a document nests two deep
constexpr qint64 kMostChunks = 1'000'000;      // far past any book's

struct Header {
    QByteArray id;
    qint64 length = 0;
};

class Walker {
public:
    explicit Walker(QFile& file) : mFile(file) {}

    // status() for the tree at offset (its "FORM" header).
    qint64 walkDocument(qint64 at)
    {
        const std::optional<Header> form = header(at, mFile.size());
        if (!form || form->id != "FORM")
            return ExtractionStatus::kUnreadable;
        const std::optional<QByteArray> type = bytes(at + kChunkHeaderBytes, 4);
        if (!type || (*type != "DJVU" && *type != "DJVM"))
            return ExtractionStatus::kUnreadable;
        QList<qint64> components;
        if (const qint64 walked = walkForm(at, *form, 0, &components); walked != 0)
            return walked;
        return *type == "DJVM" ? checkDirectory(components) : 0;
    }

private:
    // The chunk header at offset, none when it does not lie inside end (the
    // parent's) or its id is not IFF's four printable characters.
    std::optional<Header> header(qint64 at, qint64 end)
    {
        if (at > end - kChunkHeaderBytes)
            return std::nullopt;
        const std::optional<QByteArray> raw = bytes(at, kChunkHeaderBytes);
        if (!raw)
            return std::nullopt;
        for (int i = 0; i < 4; ++i) {
            if (uchar(raw->at(i)) < 0x20 || uchar(raw->at(i)) > 0x7e)
                return std::nullopt;
        }
        const qint64 length = qFromBigEndian<quint32>(raw->constData() + 4);
        if (length > end - at - kChunkHeaderBytes)
            return std::nullopt;
        return Header{raw->left(4), length};
    }

    std::optional<QByteArray> bytes(qint64 at, qint64 count)
    {
        if (!mFile.seek(at))
            return std::nullopt;
        QByteArray read = mFile.read(count);
        return read.size() == count ? std::optional(read) : std::nullopt;
    }

    // The chunks of the FORM at offset; the offsets of the FORMs right
    // inside it go to children.
    qint64 walkForm(qint64 at, const Header& form, int depth, QList<qint64>* children)
    {
        if (depth > kMostDepth || form.length < 4)
            return ExtractionStatus::kUnreadable;
        const qint64 end = at + kChunkHeaderBytes + form.length;
        qint64 next = at + kChunkHeaderBytes + 4;
        bool first = true;
        while (next < end) {
            if (++mChunks > kMostChunks)
                return ExtractionStatus::kTooManyEntries;
            const std::optional<Header> chunk = header(next, end);
            if (!chunk)
                return ExtractionStatus::kUnreadable;
            if (chunk->id == "FORM") {
                if (children)
                    children->append(next);
                if (const qint64 inner = walkForm(next, *chunk, depth + 1, nullptr); inner != 0)
                    return inner;
            } else if (first && depth == 0 && chunk->id == "DIRM") {
                mDirectory = next;
                mDirectoryLength = chunk->length;
            }
            first = false;
            next += kChunkHeaderBytes + chunk->length + (chunk->length & 1);
        }
        return 0;
    }

    // A document's directory comes first; a bundled one's offsets are its
    // FORMs'.
    qint64 checkDirectory(const QList<qint64>& forms)
    {
        if (mDirectory < 0 || mDirectoryLength < 3)
            return ExtractionStatus::kUnreadable;
        const std::optional<QByteArray> head = bytes(mDirectory + kChunkHeaderBytes, 3);
        if (!head)
            return ExtractionStatus::kUnreadable;
        const bool bundled = uchar(head->at(0)) & 0x80;
        const qint64 count = qFromBigEndian<quint16>(head->constData() + 1);
        if (count == 0)
            return ExtractionStatus::kUnreadable;
        if (!bundled)
            return 0;                                  // its pages are files beside it
        if (3 + 4 * count > mDirectoryLength)
            return ExtractionStatus::kUnreadable;
        const std::optional<QByteArray> offsets = bytes(mDirectory + kChunkHeaderBytes + 3, 4 * count);
        if (!offsets)
            return ExtractionStatus::kUnreadable;
        // Offsets are counted from the file's start, "AT&T" included, as ours are.
        const QSet<qint64> starts(forms.cbegin(), forms.cend());
        for (qint64 i = 0; i < count; ++i) {
            if (!starts.contains(qFromBigEndian<quint32>(offsets->constData() + 4 * i)))
                return ExtractionStatus::kUnreadable;
        }
        return 0;
    }

    QFile& mFile;
    qint64 mChunks = 0;
    qint64 mDirectory = -1;                    // the DIRM chunk's offset
    qint64 mDirectoryLength = 0;
};

} // namespace

qint64 status(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExtractionStatus::kUnreadable;
    const QByteArray magic = file.read(4);
    Walker walker(file);
    return walker.walkDocument(magic == "AT&T" ? 4 : 0);
}

} // namespace DjvuStructure
