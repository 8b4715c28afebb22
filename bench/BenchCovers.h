#pragma once
// A book cover for the file benchmarks: a 600 x 900 JPEG of a blue to gold
// gradient, with an optional caption. Header-only; needs Qt6::Gui.

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

inline QByteArray gradientCoverJpeg(const QString& caption, int quality)
{
    QImage picture(600, 900, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 600, 900);
    gradient.setColorAt(0, QColor(20, 60, 120));
    gradient.setColorAt(1, QColor(220, 180, 60));
    painter.fillRect(picture.rect(), gradient);
    if (!caption.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(QRect(40, 300, 520, 200), Qt::AlignCenter, caption);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return bytes;
}
