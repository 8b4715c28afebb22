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

DecodedPicture zntPictureDecoded(const QByteArray& bytes, const QSize& box)
{
    DecodedPicture decoded;
    QByteArray data = bytes;                          // shared, not copied
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    decoded.natural = reader.size();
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
            reader.setScaledSize(fitted);
    }
    if (!reader.read(&decoded.picture))
        decoded.picture = QImage();
    return decoded;
}

} // namespace ZNTCoreLib
