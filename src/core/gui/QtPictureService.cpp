/*
 * Moves pictures between QVariant values, encoded bytes and QImage. Whatever comes in is first
 * brought to a QImage, by decoding or by conversion from a QPixmap, and the shared picture
 * routines then scale or encode that.
 */
#include "core/gui/QtPictureService.h"

#include "core/gui/PictureUtilities.h"
#include "core/gui/PictureDecoding.h"

#include <QImage>
#include <QPixmap>

namespace {

// A variant that cannot be converted gives a null QImage here, not an error.
QImage imageOf(const QVariant& picture)
{
    return picture.metaType() == QMetaType::fromType<QPixmap>() ? picture.value<QPixmap>().toImage()
                                                                  : picture.value<QImage>();
}

} // namespace

bool QtPictureService::isPicture(const QVariant& value) const
{
    return value.metaType() == QMetaType::fromType<QImage>() || value.metaType() == QMetaType::fromType<QPixmap>();
}

QVariant QtPictureService::decode(const QByteArray& bytes) const
{
    const QImage image = ZNTCoreLib::zntPictureFromBytes(bytes);
    return image.isNull() ? QVariant() : QVariant::fromValue(image);
}

QByteArray QtPictureService::encode(const QVariant& picture, const char* format) const
{
    return ZNTCoreLib::zntPictureEncoded(imageOf(picture), format);
}

std::optional<QByteArray> QtPictureService::scaledCover(const QByteArray& picture, int width, int height) const
{
    const QImage image = ZNTCoreLib::zntPictureFromBytes(picture);
    // Undecodable bytes and sides of zero or less end here, before scaling; a failed PNG encoding
    // is caught separately below.
    if (image.isNull() || width <= 0 || height <= 0)
        return std::nullopt;
    const QByteArray png = ZNTCoreLib::zntPictureEncoded(ZNTCoreLib::zntPictureScaled(image, width, height), "PNG");
    if (png.isEmpty())
        return std::nullopt;
    return png;
}
