#pragma once
// The picture codec over Qt Gui's QImage (and QPixmap): JPEG, PNG, TIFF and
// BMP, and whatever else Qt's image plug-ins read. Header-only because this
// library does not link Qt Gui: include it only from code that does (the
// application's start-up, GUI tests) and call installQtPictureCodec() once,
// before other threads run.

#include "database/generic/ZNTDBPictureCodec.h"

#include <QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

namespace ZNTDatabaseLib {

inline void installQtPictureCodec()
{
    ZNTDBPictureCodec codec;
    codec.isPicture = [](const QVariant& value) {
        return value.metaType() == QMetaType::fromType<QImage>()
            || value.metaType() == QMetaType::fromType<QPixmap>();
    };
    codec.decode = [](const QByteArray& bytes) -> QVariant {
        const QImage image = QImage::fromData(bytes);
        return image.isNull() ? QVariant() : QVariant::fromValue(image);
    };
    codec.encode = [](const QVariant& picture, const char* format) -> QByteArray {
        const QImage image = picture.metaType() == QMetaType::fromType<QPixmap>()
            ? picture.value<QPixmap>().toImage()
            : picture.value<QImage>();
        if (image.isNull())
            return QByteArray();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
            return QByteArray();
        return bytes;
    };
    installPictureCodec(codec);
}

} // namespace ZNTDatabaseLib
