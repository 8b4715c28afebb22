#include "ebook/extraction/MobiHeader.h"

#include "ebook/extraction/ExtractionLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <memory>

namespace MobiHeader {

namespace {

constexpr qint64 kPalmHeaderBytes = 78;   // the record count is its last field, at 76
constexpr qint64 kRecordEntryBytes = 8;   // offset, attributes, id

// Every record starts inside the file, no earlier than the one before it,
// so that no record's size (the next one's offset less its own) can wrap.
bool recordListFits(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray header = file.read(kPalmHeaderBytes);
    if (header.size() < kPalmHeaderBytes)
        return false;
    const qint64 count = qFromBigEndian<quint16>(header.constData() + 76);
    const QByteArray list = file.read(count * kRecordEntryBytes);
    if (list.size() != count * kRecordEntryBytes)
        return false;
    qint64 previous = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 offset = qFromBigEndian<quint32>(list.constData() + i * kRecordEntryBytes);
        if (offset < previous || offset >= size)
            return false;
        previous = offset;
    }
    return true;
}

} // namespace

qint64 load(const QString& path, std::optional<bool> preferKf8, std::unique_ptr<UnpackLibraries::MobiBook>* book)
{
    book->reset();
    if (QFileInfo(path).size() > ExtractionLimits::maxEntryBytes())
        return ExtractionStatus::kTooLarge;
    if (!recordListFits(path))
        return ExtractionStatus::kUnreadable;
    UnpackLibraries::Module* libraries = UnpackLibraries::Front::loaded();
    if (libraries)
        *book = libraries->openMobi(QFile::encodeName(path), preferKf8);
    return *book ? 0 : ExtractionStatus::kUnreadable;
}

qint64 status(const QString& path)
{
    std::unique_ptr<UnpackLibraries::MobiBook> book;
    if (const qint64 loaded = load(path, std::nullopt, &book); loaded != 0)
        return loaded;
    return book->headerConsistent() ? 0 : ExtractionStatus::kUnreadable;
}

} // namespace MobiHeader
