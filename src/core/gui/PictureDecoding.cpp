#include "core/gui/PictureDecoding.h"

#include "core/gui/PictureUtilities.h"

#include <QBuffer>
#include <QImageReader>

namespace ZNTCoreLib {

QSize zntFittedSize(const QSize& natural, const QSize& box)
{
    if (natural.isEmpty() || box.isEmpty())
        return QSize();
    return zntRectInRect(QRect(QPoint(0, 0), natural), QRect(QPoint(0, 0), box)).size();
}

namespace {

bool turnsAQuarter(const QImageReader& reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

QSize zntReaderShownSize(QImageReader& reader)
{
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    return stored.isValid() && turnsAQuarter(reader) ? stored.transposed() : stored;
}

QSize zntStoredSize(const QImageReader& reader, const QSize& shown)
{
    return turnsAQuarter(reader) ? shown.transposed() : shown;
}

QImage zntPictureFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QByteArray data = bytes;                          // shared, not copied
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage zntPictureFromPath(const QString& path)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

QSize zntPictureShownSize(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return zntReaderShownSize(reader);
}

bool zntPictureIsUpright(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.transformation() == QImageIOHandler::TransformationNone;
}

DecodedPicture zntPictureDecoded(const QByteArray& bytes, const QSize& box)
{
    DecodedPicture decoded;
    QByteArray data = bytes;                          // shared, not copied
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    decoded.natural = zntReaderShownSize(reader);
    if (!decoded.natural.isValid()) {
        // A format that does not say its size before it is read.
        if (reader.read(&decoded.picture)) {
            decoded.natural = decoded.picture.size();
            if (box.isValid()) {
                const QSize fitted = zntFittedSize(decoded.natural, box);
                decoded.picture = fitted.isEmpty() ? QImage()
                                                   : decoded.picture.scaled(fitted, Qt::IgnoreAspectRatio,
                                                                            Qt::SmoothTransformation);
            }
        }
        return decoded;
    }
    if (box.isValid()) {
        const QSize fitted = zntFittedSize(decoded.natural, box);
        if (fitted.isEmpty())
            return decoded;
        const bool drawnAtBox = decoded.natural.boundedTo(box) == decoded.natural
                                && qAbs(fitted.width() - decoded.natural.width()) <= 1
                                && qAbs(fitted.height() - decoded.natural.height()) <= 1;
        if (!drawnAtBox)
            reader.setScaledSize(zntStoredSize(reader, fitted));
    }
    if (!reader.read(&decoded.picture))
        decoded.picture = QImage();
    return decoded;
}

std::optional<QSize> zntJpegFrameSize(QByteArrayView bytes)
{
    // JPEG markers (ITU T.81, table B.1):
    //   FF D8        start of image, first
    //   FF D0-D7, 01 restart and temporary markers, without a length
    //   FF D9        end of image
    //   FF DA        start of scan: the header ends
    //   FF C0-CF     start of frame (but C4 huffman tables, C8 reserved,
    //                CC arithmetic conditioning):
    //     offset size meaning (from the length)
    //         0    2  length: 8 + 3 per component
    //         2    1  sample precision
    //         3    2  number of lines (0: given later, which no reader here takes)
    //         5    2  samples per line
    //         7    1  number of components
    //   any other    a segment whose first two bytes give its length
    const auto at = [&](qsizetype i) { return quint8(bytes.at(i)); };
    const qsizetype size = bytes.size();
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    std::optional<QSize> frame;
    qsizetype pos = 2;
    while (pos < size && at(pos) == 0xFF) {
        while (pos < size && at(pos) == 0xFF)        // fill bytes
            ++pos;
        if (pos >= size)
            return std::nullopt;
        const quint8 marker = at(pos++);
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || pos + 2 > size)
            return std::nullopt;
        const qsizetype length = (qsizetype(at(pos)) << 8) | at(pos + 1);
        if (length < 2 || pos + length > size)
            return std::nullopt;
        if (marker == 0xDA)
            return frame;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && !frame) {
            if (length < 8)
                return std::nullopt;
            const int precision = at(pos + 2);
            const int lines = (at(pos + 3) << 8) | at(pos + 4);
            const int samples = (at(pos + 5) << 8) | at(pos + 6);
            const int components = at(pos + 7);
            if (precision < 2 || precision > 16 || lines == 0 || samples == 0 || components < 1 || components > 4
                || length != 8 + 3 * components)
                return std::nullopt;
            frame = QSize(samples, lines);
        }
        pos += length;
    }
    return std::nullopt;                             // a byte where a marker should be, or cut short
}

} // namespace ZNTCoreLib
