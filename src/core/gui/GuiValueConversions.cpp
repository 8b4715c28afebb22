/*
 * Hands the core layer a function that turns a variant holding a QPixmap or a QImage into PNG
 * bytes; a null picture gives an empty array.
 */
#include "core/gui/GuiValueConversions.h"

#include "core/PictureEncoding.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>

static QByteArray pngOf(const QVariant& picture)
{
    const QImage image = picture.metaType() == QMetaType::fromType<QPixmap>()
        ? picture.value<QPixmap>().toImage()
        : picture.value<QImage>();
    QByteArray png;
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void registerGuiValueConversions()
{
    setPictureEncoder(&pngOf);
}
