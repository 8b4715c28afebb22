#include "ebook/record/ImageBytes.h"

namespace ZNTEBookLib {

QString imageBytesFormat(const QByteArray& bytes)
{
    // Signature        offset  bytes
    //  JPEG               0    FF D8 FF
    //  PNG                0    89 'P' 'N' 'G' 0D 0A 1A 0A
    //  GIF                0    "GIF87a" or "GIF89a"
    //  BMP                0    "BM"
    //  TIFF               0    "II" 2A 00 or "MM" 00 2A
    //  WebP               0    "RIFF", then at 8 "WEBP"
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (bytes.size() >= 14 && bytes.startsWith("BM"))
        return QStringLiteral("bmp");
    if (bytes.startsWith(QByteArray("II\x2A\x00", 4)) || bytes.startsWith(QByteArray("MM\x00\x2A", 4)))
        return QStringLiteral("tiff");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return QString();
}

} // namespace ZNTEBookLib
