/*
 * Holds the process-wide picture codec and routes each picture test, decoding and encoding through
 * it. Callers work on a copy taken under the mutex, so a slow decode holds no lock and a codec
 * installed meanwhile counts from the next call.
 */
#include "database/generic/ZNTDBPictureCodec.h"

#include "core/PictureEncoding.h"

#include <QMutex>
#include <QMutexLocker>

namespace ZNTDatabaseLib {

namespace {

QMutex gCodecMutex;
ZNTDBPictureCodec gCodec; // guarded by gCodecMutex

ZNTDBPictureCodec currentCodec()
{
    QMutexLocker lock(&gCodecMutex);
    return gCodec;
}

} // namespace

void installPictureCodec(const ZNTDBPictureCodec& codec)
{
    QMutexLocker lock(&gCodecMutex);
    gCodec = codec;
}

bool pictureCodecInstalled()
{
    const ZNTDBPictureCodec codec = currentCodec();
    return codec.decode && codec.encode;
}

bool variantIsDBPicture(const QVariant& value)
{
    const ZNTDBPictureCodec codec = currentCodec();
    return codec.isPicture ? codec.isPicture(value) : variantIsPicture(value);
}

QVariant decodedPicture(const QByteArray& bytes)
{
    const ZNTDBPictureCodec codec = currentCodec();
    // Empty bytes never reach the decoder; they give the same invalid value as a missing decoder.
    return codec.decode && !bytes.isEmpty() ? codec.decode(bytes) : QVariant();
}

QByteArray encodedPicture(const QVariant& picture, const char* format)
{
    const ZNTDBPictureCodec codec = currentCodec();
    // A null format, as pictureFormatForType() returns for an unlisted identifier, gives empty
    // bytes instead of reaching the encoder.
    return codec.encode && format ? codec.encode(picture, format) : QByteArray();
}

const char* pictureFormatForType(const QString& uniformTypeIdentifier)
{
    struct Row { const char* type; const char* format; };
    static const Row rows[] = {
        {"public.jpeg", "JPEG"},
        {"public.tiff", "TIFF"},
        {"public.png", "PNG"},
        {"com.microsoft.bmp", "BMP"},
    };
    for (const Row& row : rows) {
        if (uniformTypeIdentifier.compare(QLatin1String(row.type), Qt::CaseInsensitive) == 0)
            return row.format;
    }
    return nullptr;
}

} // namespace ZNTDatabaseLib
