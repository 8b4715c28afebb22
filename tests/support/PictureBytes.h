#pragma once
// A picture's bytes for tests that serve or store one: a picture in a
// format, a PNG of a picture, or of that size in one colour. Header only:
// for test programs that link Qt Gui.

#include <QBuffer>
#include <QByteArray>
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
