#pragma once
// A picture's bytes for tests that serve or store one: a PNG of a picture,
// or of that size in one colour. Header only: for test programs that link
// Qt Gui.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray pngOf(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray pngOf(int width, int height, Qt::GlobalColor colour = Qt::darkCyan)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return pngOf(picture);
}
