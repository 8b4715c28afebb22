#pragma once
// A picture's bytes for tests that serve or store one: a picture in a
// format, a PNG of a picture, or of that size in one colour; a JPEG a real
// tool tagged to be shown turned. Header only: for test programs that link
// Qt Gui.

#include "support/ReferenceTools.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>

inline QByteArray encodedAs(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

inline QImage filledPicture(int width, int height, Qt::GlobalColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

inline QByteArray pngOf(const QImage& picture)
{
    return encodedAs(picture, "PNG");
}

inline QByteArray pngOf(int width, int height, Qt::GlobalColor colour = Qt::darkCyan)
{
    return pngOf(filledPicture(width, height, colour));
}

// The colours and sizes of turnedJpeg's picture.
inline constexpr QSize kTurnedStoredSize{900, 600};
inline constexpr QSize kTurnedShownSize{600, 900};

// A JPEG stored 900 x 600, its left half red and its right half blue, that
// exiftool tags with EXIF orientation 6 (a viewer turns it a quarter
// clockwise): shown upright it is 600 x 900, red above blue. Written as
// "turned.jpg" in folder; empty when exiftool fails (its error in why).
inline QByteArray turnedJpeg(const QString& folder, QString* why = nullptr)
{
    QImage picture(kTurnedStoredSize, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() / 2; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = folder + QStringLiteral("/turned.jpg");
    if (!picture.save(path, "JPEG", 95))
        return {};
    const ToolResult tagged = runToolForFixture(QStringLiteral("exiftool"),
                                                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                 QStringLiteral("-Orientation#=6"), path});
    if (!tagged.succeeded()) {
        if (why)
            *why = tagged.errorText + u' ' + QString::fromUtf8(tagged.standardError);
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
