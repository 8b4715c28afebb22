/*
 * Fits, masks, compares and encodes QImage values, keeping no state between calls. Scaling,
 * masking and cover placement take their geometry from zntRectInRect, so a change to its rounding
 * moves them all. Encoding by type identifier picks a writer format and goes through
 * zntPictureEncoded, except for GIF, which has its own encoder. Equality rests on that same
 * encoding path.
 */
#include "core/gui/PictureUtilities.h"

#include <algorithm>

#include "core/gui/GifWriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <limits>

namespace ZNTCoreLib {

namespace {

// Truncation toward zero, with no undefined behaviour for NaN or huge values.
int truncated(double value)
{
    // NaN fails both comparisons below, so without this test it would reach the cast.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

void drawScaled(QImage& target, const QRect& placement, const QImage& source)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement, source);
}

} // namespace

QImage zntPictureCreate(const QSize& size)
{
    if (size.width() < 1 || size.height() < 1)
        return QImage();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QImage();
    picture.fill(Qt::transparent);
    return picture;
}

QRect zntRectInRect(const QRect& inner, const QRect& outer)
{
    const double w = inner.width();
    const double h = inner.height();
    const double outerW = outer.width();
    const double outerH = outer.height();
    // Both sides must be without size to end here. A height of 0 alone makes the ratio infinite
    // and its inverse 0, which gives the outer width and height 0. If the outer height is 0 too,
    // the product is NaN and truncated() turns it into 0.
    if (w <= 0 && h <= 0)
        return QRect(truncated(outerW / 2), truncated(outerH / 2), 0, 0);
    const double ratio = w / h; // infinite for a height of 0
    int width;
    int height;
    // True when the outer width is the tighter limit. For 400 x 300 in 197 x 256, 256 * 1.333 is
    // 341, more than 197, so the width is 197, the height 147.75 cut to 147, and the top 54.5 cut
    // to 54.
    if (outerH * ratio > outerW) {
        width = truncated(outerW);
        height = truncated(outerW * (1.0 / ratio));
    } else {
        height = truncated(outerH);
        width = truncated(outerH * ratio);
    }
    return QRect(truncated((outerW - width) / 2), truncated((outerH - height) / 2), width, height);
}

QRect zntCoverPlace(const QSize& size, const QRect& frame)
{
    if (size.isEmpty())
        return frame;
    const double shape = double(size.width()) / size.height();
    const double stored = double(kZNTStoredCoverSize.width()) / kZNTStoredCoverSize.height();
    // The stored shape is 197 / 256, about 0.770, so shapes from about 0.746 to 0.793 fill the
    // frame: a 3:4 cover does, a 2:3 cover does not. The frame's own shape plays no part in the
    // test.
    if (qAbs(shape - stored) <= 0.03 * stored)
        return frame;
    QRect place = zntRectInRect(QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), frame.size()));
    // A side that rounds below a pixel keeps one: a thread of a cover is
    // still a picture, never an empty one.
    if (!frame.isEmpty() && place.width() < 1)
        place = QRect((frame.width() - 1) / 2, place.top(), 1, place.height());
    // A 1000 x 2 cover in a 100 x 100 frame has its height of 0.2 cut to 0; it becomes one row at
    // top 49.
    if (!frame.isEmpty() && place.height() < 1)
        place = QRect(place.left(), (frame.height() - 1) / 2, place.width(), 1);
    // Up to here the place is relative to the frame's corner, including the one-pixel corrections,
    // so the offset is added last.
    return place.translated(frame.topLeft());
}

QImage zntPictureScaled(const QImage& picture, int width, int height)
{
    if (picture.isNull() || width < 1 || height < 1)
        return QImage();
    if (picture.width() == width && picture.height() == height)
        return picture;
    // An opaque picture comes out as it would through zntPictureMasked with a
    // fully opaque mask: opaque where it lands, transparent around it.
    QImage result = zntPictureCreate(QSize(width, height));
    if (result.isNull())
        return QImage();
    drawScaled(result, zntRectInRect(picture.rect(), result.rect()), picture);
    return result;
}

QImage zntPictureMasked(const QImage& picture, const QImage& mask, int width, int height)
{
    if (picture.isNull() || mask.isNull() || width < 1 || height < 1)
        return QImage();
    // Neither working picture has alpha, so clear areas of the picture or of the mask show the
    // white filled in below. That fill is also needed because a new QImage starts with undefined
    // pixels.
    QImage colour(width, height, QImage::Format_RGB32);
    QImage coverage(width, height, QImage::Format_RGB32);
    if (colour.isNull() || coverage.isNull())
        return QImage();
    colour.fill(Qt::white);
    coverage.fill(Qt::white); // not covered by the mask: transparent
    drawScaled(coverage, zntRectInRect(mask.rect(), coverage.rect()), mask);
    drawScaled(colour, zntRectInRect(picture.rect(), colour.rect()), picture);

    QImage result(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const QRgb* c = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
        const QRgb* m = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        // Grey is inverted into alpha: black gives 255, grey 64 gives 191 and white gives 0.
        for (int x = 0; x < width; ++x)
            out[x] = qRgba(qRed(c[x]), qGreen(c[x]), qBlue(c[x]), 255 - qGray(m[x]));
    }
    // The loop stores colours not multiplied by their alpha, so the result has to stay plain
    // ARGB32 until this conversion multiplies them.
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool zntPictureIsOpaque(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return true;
    // Premultiplied or not, an opaque pixel's alpha is 255.
    const bool direct = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied;
    // The scan below reads each pixel as a 32-bit QRgb, so other layouts, such as indexed ones,
    // are converted first; the two direct formats are read in place.
    const QImage pixels = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (!std::all_of(line, line + pixels.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

bool zntPictureIsPlaceholder(const QSize& size)
{
    constexpr int kPlaceholderSide = 10;
    // One short side is enough: 10 x 400 is a placeholder, 11 x 11 is not. QSize counts 0 x 0 as
    // valid, so that is one too.
    return size.isValid() && (size.width() <= kPlaceholderSide || size.height() <= kPlaceholderSide);
}

bool zntPictureEqual(const QImage& a, const QImage& b)
{
    // Copies that share their data have the same key, and so do two null pictures, so these cases
    // are settled without encoding anything.
    if (a.cacheKey() == b.cacheKey())
        return true;
    if (a.isNull() || b.isNull())
        return false;
    if (a.size() != b.size())
        return false;
    const QString jpeg = QStringLiteral("public.jpeg");
    // The encoding is lossy and lays transparency on white, so pictures that differ just in what
    // it drops compare equal.
    return zntPictureData(a, jpeg) == zntPictureData(b, jpeg);
}

std::optional<QByteArray> zntPictureData(const QImage& picture, const QString& typeIdentifier, int quality)
{
    if (picture.isNull())
        return std::nullopt;
    const auto is = [&typeIdentifier](const char* identifier) {
        return typeIdentifier.compare(QLatin1String(identifier), Qt::CaseInsensitive) == 0;
    };
    QByteArray format;
    if (is("com.compuserve.gif"))
        return zntGifData(picture); // Qt reads GIF but cannot write it
    if (is("com.microsoft.bmp"))
        format = "bmp";
    else if (is("public.jpeg"))
        format = "jpeg";
    else if (is("public.png"))
        format = "png";
    else if (is("public.tiff"))
        format = "tiff";
    else
        return std::nullopt;
    const QByteArray bytes = zntPictureEncoded(picture, format.constData(), quality);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QByteArray zntPictureEncoded(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly))
        return QByteArray();
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    const bool opaqueFormat = qstricmp(format, "jpeg") == 0 || qstricmp(format, "jpg") == 0;
    // A failed write may leave some bytes in the buffer, so a fresh empty array is returned
    // instead of a partial encoding.
    if (!writer.write(opaqueFormat && picture.hasAlphaChannel() ? zntPictureOnWhite(picture) : picture))
        return QByteArray();
    return bytes;
}

QImage zntPictureOnWhite(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    QImage laid(picture.size(), QImage::Format_RGB32);
    // The ratio must match before painting: a 200 x 200 picture of ratio 2 is drawn 100 units
    // wide, which would cover just a quarter of a target left at ratio 1.
    laid.setDevicePixelRatio(picture.devicePixelRatio());
    laid.setDotsPerMeterX(picture.dotsPerMeterX());
    laid.setDotsPerMeterY(picture.dotsPerMeterY());
    laid.fill(Qt::white);
    QPainter painter(&laid);
    painter.drawImage(QPoint(0, 0), picture);
    return laid;
}

} // namespace ZNTCoreLib
