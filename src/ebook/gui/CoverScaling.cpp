/*
 * Decodes a cover, fits it into a box and encodes it as PNG, and registers that function with the
 * e-book record.
 */
#include "ebook/gui/CoverScaling.h"

#include "core/gui/PictureUtilities.h"
#include "ebook/record/ZNTEBook.h"

#include <QBuffer>
#include <QImage>

std::optional<QByteArray> scaledCoverBytes(const QByteArray& picture, int width, int height)
{
    const QImage image = QImage::fromData(picture);
    // A box without area gives none, just as undecodable bytes do.
    if (image.isNull() || width <= 0 || height <= 0)
        return std::nullopt;
    const QImage scaled = ZNTCoreLib::zntPictureScaled(image, width, height);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (scaled.isNull() || !scaled.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

void installCoverScaler()
{
    ZNTEBookLib::ZNTEBook::setCoverScaler(&scaledCoverBytes);
}
