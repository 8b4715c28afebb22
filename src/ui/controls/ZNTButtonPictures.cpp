/*
 * Recomputes pictures pixel by pixel for the derived button states. The colour and alpha functions
 * each hand a small per-pixel formula to mapped, which makes the ARGB32 copy and keeps the device
 * pixel ratio; withMask has its own loop because it reads two pictures side by side.
 */
#include "ui/controls/ZNTButtonPictures.h"

#include <functional>

namespace ZNTButtonPictures {

namespace {

int scaled(int value, int factor)
{
    // Adding 127, half of 255 rounded down, makes the integer division round to the nearest: 200
    // at factor 100 gives 20127 / 255 = 78.
    return (value * factor + 127) / 255;
}

// A copy in ARGB32 (straight alpha) whose every pixel is recomputed by f.
QImage mapped(const QImage& source, const std::function<QRgb(QRgb)>& f)
{
    if (source.isNull())
        return QImage();
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    out.setDevicePixelRatio(source.devicePixelRatio());
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = f(line[x]);
    }
    return out;
}

} // namespace

QImage overWhite(const QImage& picture)
{
    return mapped(picture, [](QRgb p) {
        const int a = qAlpha(p);
        // Black at alpha 128 becomes (255 * 127 + 127) / 255 = 127, and a fully transparent pixel
        // becomes 255, white.
        const auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        return qRgba(over(qRed(p)), over(qGreen(p)), over(qBlue(p)), a);
    });
}

QImage withMask(const QImage& colours, const QImage& mask)
{
    if (colours.isNull() || mask.isNull())
        return QImage();
    QImage out = colours.convertToFormat(QImage::Format_ARGB32);
    out.setDevicePixelRatio(colours.devicePixelRatio());
    // Grayscale8 holds one byte per pixel, so levels[x] lines up with line[x]. Smooth scaling can
    // leave grey levels along edges, which become partial alpha: level 55 gives alpha 200. Any
    // alpha that colours had is replaced.
    const QImage grey = mask.size() == colours.size()
                            ? mask.convertToFormat(QImage::Format_Grayscale8)
                            : mask.scaled(colours.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* levels = grey.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - levels[x]);
    }
    return out;
}

QImage darkened(const QImage& picture, int factor)
{
    return mapped(picture, [factor](QRgb p) {
        return qRgba(scaled(qRed(p), factor), scaled(qGreen(p), factor), scaled(qBlue(p), factor), qAlpha(p));
    });
}

QImage faded(const QImage& picture, int factor)
{
    return mapped(picture,
                  [factor](QRgb p) { return qRgba(qRed(p), qGreen(p), qBlue(p), scaled(qAlpha(p), factor)); });
}

QImage flatGrey(const QImage& shape, int grey, int alphaFactor)
{
    // Only the alpha of shape is used; its colours are dropped.
    return mapped(shape, [grey, alphaFactor](QRgb p) { return qRgba(grey, grey, grey, scaled(qAlpha(p), alphaFactor)); });
}

} // namespace ZNTButtonPictures
