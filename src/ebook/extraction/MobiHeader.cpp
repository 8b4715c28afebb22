#include "ebook/extraction/MobiHeader.h"

#include "ebook/extraction/ExtractionLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <mobi.h>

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

// The MOBI header's fields that the readers lean on agree with record 0 of
// the part in use: a known compression and text encoding, a header that
// fits its record, a full name inside it. libmobi loads a header whose
// fields are garbage as long as its magic is there.
bool headerConsistent(const MOBIData* m)
{
    constexpr quint32 kPalmDocHeaderBytes = 16;
    constexpr quint32 kLeastMobiHeaderBytes = 24; // magic, length, type, encoding, uid, version
    const quint16 compression = m->rh->compression_type;
    if (compression != MOBI_COMPRESSION_NONE && compression != MOBI_COMPRESSION_PALMDOC
        && compression != MOBI_COMPRESSION_HUFFCDIC)
        return false;
    const MOBIMobiHeader* mh = m->mh;
    if (!mh)
        return true;                                 // PalmDOC text: the record 0 header alone
    const MOBIPdbRecord* record0 = mobi_get_record_by_seqnumber(m, mobi_get_kf8offset(m));
    if (!record0 || !mh->header_length || *mh->header_length < kLeastMobiHeaderBytes
        || quint64(kPalmDocHeaderBytes) + *mh->header_length > record0->size)
        return false;
    if (mh->text_encoding && *mh->text_encoding != MOBI_CP1252 && *mh->text_encoding != MOBI_UTF8)
        return false;
    if (mh->full_name_offset && mh->full_name_length
        && quint64(*mh->full_name_offset) + *mh->full_name_length > record0->size)
        return false;
    return true;
}

} // namespace

qint64 load(MOBIData* mobi, const QString& path)
{
    if (QFileInfo(path).size() > ExtractionLimits::maxEntryBytes())
        return ExtractionStatus::kTooLarge;
    if (!mobi || !recordListFits(path) || mobi_load_filename(mobi, QFile::encodeName(path).constData()) != MOBI_SUCCESS)
        return ExtractionStatus::kUnreadable;
    return 0;
}

qint64 status(const QString& path)
{
    const std::unique_ptr<MOBIData, void (*)(MOBIData*)> mobi(mobi_init(), mobi_free);
    if (const qint64 loaded = load(mobi.get(), path); loaded != 0)
        return loaded;
    const MOBIData* m = mobi.get();
    if (!m->ph || !m->rh || m->rh->text_record_count >= m->ph->rec_count)
        return ExtractionStatus::kUnreadable;
    const bool palmDoc = std::strcmp(m->ph->type, "TEXt") == 0 && std::strcmp(m->ph->creator, "REAd") == 0;
    if ((!m->mh && !palmDoc) || !headerConsistent(m))
        return ExtractionStatus::kUnreadable;
    return 0;
}

} // namespace MobiHeader
