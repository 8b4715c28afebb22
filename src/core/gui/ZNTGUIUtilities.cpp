#include "core/gui/ZNTGUIUtilities.h"

#include "core/gui/PictureUtilities.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cmath>

namespace ZNTGUIUtilities {

namespace {

// Tiles at natural size: columns at x = 0, w, 2w ... while x <= W, each from
// the top down at y = 0, h, 2h ... while y <= H.
void pp_tile(GraphicsContext& g, const QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    for (int x = 0; x <= g.width(); x += w) {
        for (int y = 0; y <= g.height(); y += h)
            g.painter.drawImage(QPoint(x, y), picture);
    }
}

void pp_row(GraphicsContext& g, int y, const QColor& colour)
{
    g.painter.fillRect(QRect(0, y, g.width(), 1), colour);
}

int pp_channel(int start, int end, int height, int row)
{
    return int(std::floor(double(end - start) / height * row + start + 0.5));
}

} // namespace

QFont StringShape::font() const
{
    QFont f;
    if (!fontName.isEmpty())
        f.setFamily(fontName);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QPointF StringShape::baselineOrigin(const QFontMetricsF& metrics) const
{
    return baselineOrigin(metrics, horizontalAlignment == HAlign::left ? 0 : metrics.horizontalAdvance(text));
}

QPointF StringShape::baselineOrigin(const QFontMetricsF& metrics, qreal advance) const
{
    qreal x = anchor.x();
    switch (horizontalAlignment) {
    case HAlign::left: break;
    case HAlign::center: x -= advance / 2; break;
    case HAlign::right: x -= advance; break;
    }
    qreal y = anchor.y();
    switch (verticalAlignment) {
    case VAlign::top: y += metrics.ascent(); break;
    case VAlign::center: y += (metrics.ascent() - metrics.descent()) / 2; break;
    case VAlign::baseline: break;
    case VAlign::bottom: y -= metrics.descent(); break;
    }
    return {x, y};
}

namespace {

// A shape drawn in f, with f's metrics (what font() gives): the painter's
// state is kept.
void pp_drawIn(QPainter& painter, const StringShape& shape, const QFont& f, const QFontMetricsF& metrics,
               const std::optional<qreal>& advance = std::nullopt)
{
    painter.save();
    painter.setFont(f);
    const qreal opacity = painter.opacity() * shape.fillOpacity;
    const QImage* image = painter.device() && painter.device()->devType() == QInternal::Image
                            ? static_cast<const QImage*>(painter.device())
                            : nullptr;
    if (image && image->format() == QImage::Format_ARGB32_Premultiplied
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && opacity >= 0 && opacity < 1) {
        // Into a premultiplied picture (the covers), the opacity goes into the
        // pen's alpha as the raster engine would combine them (opacity in
        // 256ths, cut toward zero): the same pixels, but glyphs drawn at a
        // painter opacity below 1 take a path about ten times as slow.
        QRgba64 colour = shape.fillColor.rgba64();
        colour.setAlpha(quint16((quint32(colour.alpha()) * quint32(opacity * 256)) >> 8));
        painter.setOpacity(1);
        painter.setPen(QColor::fromRgba64(colour));
    } else {
        painter.setPen(shape.fillColor);
        painter.setOpacity(opacity);
    }
    painter.drawText(advance ? shape.baselineOrigin(metrics, *advance) : shape.baselineOrigin(metrics), shape.text);
    painter.restore();
}

} // namespace

void StringShape::draw(QPainter& painter) const
{
    const QFont f = font();
    pp_drawIn(painter, *this, f, QFontMetricsF(f));
}

void fillBackground(GraphicsContext& g, const QImage& picture, fillingMode mode)
{
    // A picture or an area without width or height would give tiling steps
    // that never advance, and scaled pictures of no size: nothing to draw.
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || g.width() < 1 || g.height() < 1)
        return;
    switch (mode) {
    case fillingMode::stretch:
        g.painter.drawImage(QRect(0, 0, g.width(), g.height()), picture, picture.rect());
        return;
    case fillingMode::tile:
        pp_tile(g, picture);
        return;
    case fillingMode::fit: {
        const QImage fitted = ZNTCoreLib::zntPictureScaled(picture, g.width(), g.height());
        if (!fitted.isNull())
            g.painter.drawImage(QPoint(0, 0), fitted);
        return;
    }
    case fillingMode::stretchToHeightTile: {
        QImage strip = ZNTCoreLib::zntPictureCreate(QSize(picture.width(), g.height()));
        if (strip.isNull())
            return;
        QPainter stripPainter(&strip);
        stripPainter.drawImage(strip.rect(), picture, picture.rect());
        stripPainter.end();
        pp_tile(g, strip);
        return;
    }
    }
}

void fillGradientVerticalBackground(GraphicsContext& g, const QColor& start, const QColor& end)
{
    const int h = g.height();
    for (int i = 0; i < h; ++i) {
        pp_row(g, i, QColor(pp_channel(start.red(), end.red(), h, i), pp_channel(start.green(), end.green(), h, i),
                            pp_channel(start.blue(), end.blue(), h, i)));
    }
}

void fillSideBarRowSelected(GraphicsContext& g, bool inactive)
{
    struct Look {
        QRgb gradientStart, gradientEnd, row0, row1, last;
    };
    static constexpr Look kActive{0x58A0DD, 0x2B71C8, 0x4C92D7, 0x60AAE4, 0x2864B5};
    static constexpr Look kInactive{0xB0BAD5, 0x8B98B8, 0xAEB8CD, 0xB7C0D8, 0x818DAC};
    const Look& look = inactive ? kInactive : kActive;

    const int w = g.width();
    const int h = g.height();
    if (h - 3 > 0) {
        g.painter.save();
        g.painter.translate(0, 2);
        g.painter.setClipRect(QRect(0, 0, w, h - 3), Qt::IntersectClip);
        GraphicsContext band{g.painter, QSize(w, h - 3)};
        fillGradientVerticalBackground(band, QColor(look.gradientStart), QColor(look.gradientEnd));
        g.painter.restore();
    }
    pp_row(g, 0, QColor(look.row0));
    pp_row(g, 1, QColor(look.row1));
    pp_row(g, h - 1, QColor(look.last));
}

void drawSplitterLine(GraphicsContext& g, const std::optional<QPoint>& point, orientationMode orientation)
{
    const QColor colour(0xA5, 0xA5, 0xA5);
    const int w = g.width();
    const int h = g.height();
    switch (orientation) {
    case orientationMode::horizontal: {
        const int x = point ? point->x() : 0;
        const int y = point ? point->y() - 1 : h - 1;
        g.painter.fillRect(QRect(x, y, w - x, 1), colour);
        return;
    }
    case orientationMode::vertical: {
        const int x = point ? point->x() - 1 : w - 1;
        const int y = point ? point->y() : 0;
        g.painter.fillRect(QRect(x, y, 1, h - y), colour);
        return;
    }
    case orientationMode::diagonal: {
        g.painter.save();
        g.painter.setRenderHint(QPainter::Antialiasing, false);
        g.painter.setPen(QPen(colour, 1));
        g.painter.drawLine(point ? *point : QPoint(0, h), QPoint(w, 0));
        g.painter.restore();
        return;
    }
    }
}

QList<StringShapeLine> multiLineStringShapeLines(const StringShape& shape, const std::optional<QRect>& box, int width)
{
    QList<StringShapeLine> lines;
    if (shape.text.isEmpty())
        return lines;
    // Only single blanks break: "a  b" gives the words "a", "", "b", and
    // joining them again gives the two blanks back.
    const QStringList words = shape.text.split(u' ');
    const QFont font = shape.font();
    const QFontMetrics metrics(font);
    // Measured unrounded (a whole pixel is what QFontMetrics would give,
    // rounded the same way), so that drawing the line need not measure it again.
    const QFontMetricsF exact(font);
    const int left = box ? box->left() : 2;
    const int top = box ? box->top() : 2;
    const int boxWidth = box ? box->width() : width - 4;
    const int lineHeight = metrics.height();

    StringShapeLine line{words.first(), QPointF(left + boxWidth / 2.0, top + metrics.ascent())};
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString candidate = line.text + u' ' + words[i];
        const qreal advance = exact.horizontalAdvance(candidate);
        if (boxWidth > qRound(advance)) {
            line.text = candidate;
            line.advance = advance;
            continue;
        }
        lines.append(line);
        line.text = words[i];
        line.advance.reset();
        line.anchor.ry() += lineHeight;
    }
    lines.append(line);
    return lines;
}

int drawMultiLineStringShape(GraphicsContext& g, const StringShape& shape, const std::optional<QRect>& box)
{
    return drawStringShapeLines(g, shape, multiLineStringShapeLines(shape, box, g.width()));
}

int drawStringShapeLines(GraphicsContext& g, const StringShape& shape, const QList<StringShapeLine>& lines)
{
    if (lines.isEmpty())
        return 0;
    // One font and its metrics for every line.
    const QFont font = shape.font();
    const QFontMetricsF metrics(font);
    g.painter.setFont(font);
    StringShape drawn = shape; // one drawing shape for every line
    for (const StringShapeLine& line : lines) {
        drawn.text = line.text;
        drawn.anchor = line.anchor;
        pp_drawIn(g.painter, drawn, font, metrics, line.advance);
    }
    // The last line never wraps at the box width (its words fit, or it is one
    // word that cannot break): its height is one line's.
    return int(lines.last().anchor.y()) + QFontMetrics(font).height();
}

} // namespace ZNTGUIUtilities
