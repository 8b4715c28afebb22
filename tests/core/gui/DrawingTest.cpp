// The drawing routines, checked pixel by pixel on QImages.
#include "core/gui/ZNTGUIUtilities.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <functional>

using namespace ZNTGUIUtilities;

namespace {

// qRgb sets full alpha, so this equals an untouched canvas pixel in all four channels.
const QRgb kWhite = qRgb(255, 255, 255);

// An opaque white canvas of that size after draw has painted it.
QImage paint(QSize size, const std::function<void(GraphicsContext&)>& draw)
{
    // Enlarged to at least 1 x 1 so that the painter has a real image to work on. The context
    // still gets the size asked for, so an area without width reaches the drawing code as such.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    GraphicsContext g{painter, size};
    draw(g);
    // Locals are destroyed only after the return value is made, so without this the painter would
    // still be active on the image while it is handed over.
    painter.end();
    return image;
}

QImage solid(QSize size, QColor colour)
{
    // This format stores alpha, which the half-clear tile below depends on.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QString hex(QRgb pixel)
{
    // Alpha is left out, both by the QColor constructor and by the name format, so only the colour
    // is compared. name() gives lower-case digits, hence toUpper().
    return QColor(pixel).name(QColor::HexRgb).toUpper();
}

// Compares whole pixels, so a change in alpha alone would count as drawing too.
bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite)
                return false;
    return true;
}

} // namespace

TEST(Drawing, TileDrawsEachTileOnceFromTheCorner)
{
    // Half-transparent red: a tile drawn twice would come out darker.
    QImage tile = solid(QSize(64, 64), QColor(255, 0, 0, 128));
    // One opaque blue pixel marks where each copy of the tile begins.
    tile.setPixel(0, 0, qRgb(0, 0, 255));
    // 100 x 70 needs two tiles across and two down; the right ones are cut to 36 columns and the
    // lower ones to 6 rows.
    const QImage out = paint(QSize(100, 70), [&](GraphicsContext& g) { fillBackground(g, tile, fillingMode::tile); });
    // Takes the expected blend from Qt: one half-clear pixel drawn once on white. Overlapping
    // tiles would blend twice and no longer match it.
    const QImage once = paint(QSize(1, 1), [&](GraphicsContext& g) { g.painter.drawImage(QPoint(0, 0), tile.copy(1, 1, 1, 1)); });
    for (const QPoint corner : {QPoint(0, 0), QPoint(64, 0), QPoint(0, 64), QPoint(64, 64)}) {
        // Packs both coordinates into one number for the failure message; (64, 64) reads 64064.
        SCOPED_TRACE(corner.x() * 1000 + corner.y());
        EXPECT_EQ(hex(out.pixel(corner)), QStringLiteral("#0000FF"));
        EXPECT_EQ(out.pixel(corner + QPoint(1, 1)), once.pixel(0, 0));
    }
    // The far corner of the area, inside the cut tile. The next check is the last pixel of the
    // first tile, where an overlap with its neighbours would show.
    EXPECT_EQ(out.pixel(99, 69), once.pixel(0, 0));
    EXPECT_EQ(out.pixel(63, 63), once.pixel(0, 0));
}

TEST(Drawing, StretchToHeightRepeatsTheStripAcross)
{
    // 10 x 30: column 0 red, rows 0-14 blue, rows 15-29 green.
    QImage strip = solid(QSize(10, 30), Qt::blue);
    for (int y = 15; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            strip.setPixel(x, y, qRgb(0, 255, 0));
    // Done after the halves, so that column 0 is red from top to bottom and marks the left edge of
    // every repeat.
    for (int y = 0; y < 30; ++y)
        strip.setPixel(0, y, qRgb(255, 0, 0));
    const QImage out =
        paint(QSize(25, 50), [&](GraphicsContext& g) { fillBackground(g, strip, fillingMode::stretchToHeightTile); });
    // Only the height is scaled, from 30 to 50, while the width stays 10; so copies start at
    // columns 0, 10 and 20, and the last is cut to 5. The blue half grows from 15 rows to 25,
    // which leaves row 23 blue and row 27 green. Unstretched, row 23 would already be green.
    for (int x : {0, 10, 20}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(hex(out.pixel(x, 5)), QStringLiteral("#FF0000"));
        EXPECT_EQ(hex(out.pixel(x + 1, 5)), QStringLiteral("#0000FF"));
        EXPECT_EQ(hex(out.pixel(x + 1, 23)), QStringLiteral("#0000FF")); // stretched: the blue half is 25 rows
        EXPECT_EQ(hex(out.pixel(x + 1, 27)), QStringLiteral("#00FF00"));
        EXPECT_EQ(hex(out.pixel(x + 1, 49)), QStringLiteral("#00FF00"));
    }
}

TEST(Drawing, FitCentresThePictureAndStretchFillsTheArea)
{
    const QImage wide = solid(QSize(200, 100), Qt::red);
    // 200 x 100 shrinks by half to 100 x 50 and leaves 50 free rows, 25 above and 25 below. Red
    // therefore covers rows 25 to 74, and the checks sit on both sides of each edge.
    const QImage fitted = paint(QSize(100, 100), [&](GraphicsContext& g) { fillBackground(g, wide, fillingMode::fit); });
    EXPECT_EQ(fitted.pixel(50, 24), kWhite);
    EXPECT_EQ(hex(fitted.pixel(50, 25)), QStringLiteral("#FF0000"));
    EXPECT_EQ(hex(fitted.pixel(0, 74)), QStringLiteral("#FF0000"));
    EXPECT_EQ(fitted.pixel(50, 75), kWhite);

    QImage exact = solid(QSize(100, 100), Qt::green);
    // The odd pixels in opposite corners would expose a shift by one pixel or any smoothing when
    // the picture already has the size of the area.
    exact.setPixel(0, 0, qRgb(0, 0, 255));
    exact.setPixel(99, 99, qRgb(255, 0, 0));
    const QImage same = paint(QSize(100, 100), [&](GraphicsContext& g) { fillBackground(g, exact, fillingMode::fit); });
    EXPECT_EQ(same.convertToFormat(QImage::Format_RGB32), exact.convertToFormat(QImage::Format_RGB32));

    QImage halves = solid(QSize(10, 10), Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    // The proportions are not kept: four times across, twice down. The border between the halves
    // moves from column 5 to column 20 and stays sharp, so column 19 is pure red and column 20
    // pure blue.
    const QImage stretched =
        paint(QSize(40, 20), [&](GraphicsContext& g) { fillBackground(g, halves, fillingMode::stretch); });
    EXPECT_EQ(hex(stretched.pixel(0, 0)), QStringLiteral("#FF0000"));
    EXPECT_EQ(hex(stretched.pixel(19, 19)), QStringLiteral("#FF0000"));
    EXPECT_EQ(hex(stretched.pixel(20, 0)), QStringLiteral("#0000FF"));
    EXPECT_EQ(hex(stretched.pixel(39, 19)), QStringLiteral("#0000FF"));
}

TEST(Drawing, NothingIsDrawnForUnknownModesOrPicturesAndAreasWithoutSize)
{
    const QImage red = solid(QSize(8, 8), Qt::red);
    // Values on either side of the range 0 to 3, which the next loop covers; an unknown mode must
    // leave the canvas alone and not fall back to some other mode.
    for (qint64 mode : {4, -1}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(allWhite(paint(QSize(20, 20), [&](GraphicsContext& g) { fillBackground(g, red, fillingMode(mode)); })));
    }
    for (qint64 mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        // A default image, one without width and one without height. Scaling or tiling by such a
        // size would mean dividing by zero or never getting past the first tile.
        for (const QImage& none : {QImage(), QImage(0, 10, QImage::Format_ARGB32), QImage(10, 0, QImage::Format_ARGB32)})
            EXPECT_TRUE(allWhite(paint(QSize(20, 20), [&](GraphicsContext& g) { fillBackground(g, none, fillingMode(mode)); })));
        // paint() makes this canvas 1 x 20, so anything drawn in spite of the zero width would
        // leave a red pixel to find.
        EXPECT_TRUE(allWhite(paint(QSize(0, 20), [&](GraphicsContext& g) { fillBackground(g, red, fillingMode(mode)); })));
    }
}

// Row y gets the share y / 4 of the way, not y / 3, so the end colour itself is not reached. Row 1
// is 255 / 4 = 63.75, rounded to 64 or 40 in hex; row 3 is 191.25, rounded to 191 or BF.
TEST(Drawing, GradientRowsStopOneStepShortOfTheEnd)
{
    const QImage out = paint(QSize(5, 4), [](GraphicsContext& g) {
        fillGradientVerticalBackground(g, QColor(0, 0, 0), QColor(255, 255, 255));
    });
    const char* rows[] = {"#000000", "#404040", "#808080", "#BFBFBF"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(hex(out.pixel(x, y)), QLatin1String(rows[y])) << "row " << y;
}

TEST(Drawing, SideBarRowInBothLooks)
{
    // In a row 20 pixels high, rows 0, 1 and 19 are single lines and the gradient fills rows 2 to
    // 18, so row2 and row18 hold its first and last colours.
    struct Row { const char* why; bool inactive; const char *row0, *row1, *row2, *row18, *row19; };
    const Row looks[] = {
        {"active", false, "#4C92D7", "#60AAE4", "#58A0DD", "#2E74C9", "#2864B5"},
        {"inactive", true, "#AEB8CD", "#B7C0D8", "#B0BAD5", "#8D9ABA", "#818DAC"},
    };
    for (const Row& r : looks) {
        SCOPED_TRACE(r.why);
        const QImage out = paint(QSize(30, 20), [&](GraphicsContext& g) { fillSideBarRowSelected(g, r.inactive); });
        // The outermost columns show that the lines and the gradient span the full width.
        for (int x : {0, 29}) {
            EXPECT_EQ(hex(out.pixel(x, 0)), QLatin1String(r.row0));
            EXPECT_EQ(hex(out.pixel(x, 1)), QLatin1String(r.row1));
            EXPECT_EQ(hex(out.pixel(x, 2)), QLatin1String(r.row2));
            EXPECT_EQ(hex(out.pixel(x, 18)), QLatin1String(r.row18));
            EXPECT_EQ(hex(out.pixel(x, 19)), QLatin1String(r.row19));
        }
    }
    // Three rows or fewer: the lines, no gradient.
    const QImage low = paint(QSize(10, 3), [](GraphicsContext& g) { fillSideBarRowSelected(g, false); });
    EXPECT_EQ(hex(low.pixel(5, 0)), QStringLiteral("#4C92D7"));
    EXPECT_EQ(hex(low.pixel(5, 1)), QStringLiteral("#60AAE4"));
    // At height 3 the bottom line falls on row 2, where a taller row would begin its gradient with
    // #58A0DD.
    EXPECT_EQ(hex(low.pixel(5, 2)), QStringLiteral("#2864B5"));
}

TEST(Drawing, SplitterLines)
{
    // grey is the exact set of pixels the line may touch. Without a point the line lies on the far
    // edge of the context. With one it lies a pixel before the point and runs to the edge: from
    // (50, 10) the vertical line is column 49, rows 10 to 29, and the horizontal one is row 9,
    // columns 50 to 199.
    struct Row { const char* why; std::optional<QPoint> point; orientationMode orientation; QRect grey; };
    const Row rows[] = {
        {"vertical, rightmost column", std::nullopt, orientationMode::vertical, QRect(199, 0, 1, 30)},
        {"horizontal, bottom row", std::nullopt, orientationMode::horizontal, QRect(0, 29, 200, 1)},
        {"vertical left of a point, down from it", QPoint(50, 10), orientationMode::vertical, QRect(49, 10, 1, 20)},
        {"horizontal above a point, right of it", QPoint(50, 10), orientationMode::horizontal, QRect(50, 9, 150, 1)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QImage out = paint(QSize(200, 30), [&](GraphicsContext& g) { drawSplitterLine(g, r.point, r.orientation); });
        // Checks all 6000 pixels, so stray drawing is caught as well as a missing line. ASSERT
        // ends the test at the first wrong pixel instead of reporting each one.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(hex(out.pixel(x, y)), r.grey.contains(x, y) ? QStringLiteral("#A5A5A5") : QStringLiteral("#FFFFFF"))
                    << x << "," << y;
    }
    const QImage diagonal =
        paint(QSize(200, 30), [](GraphicsContext& g) { drawSplitterLine(g, std::nullopt, orientationMode::diagonal); });
    // The diagonal crosses column 100 halfway down, between rows 14 and 15, and rounding may put
    // it on either.
    EXPECT_TRUE(hex(diagonal.pixel(100, 14)) == u"#A5A5A5" || hex(diagonal.pixel(100, 15)) == u"#A5A5A5");
    // An orientation outside the known values draws nothing at all.
    EXPECT_TRUE(allWhite(paint(QSize(20, 20), [](GraphicsContext& g) {
        drawSplitterLine(g, std::nullopt, orientationMode(7));
    })));
}

class WrapTest : public ::testing::Test {
protected:
    // Leaves the anchor at its default, because the wrapping code places each line from the box it
    // is given.
    StringShape shape(const QString& text) const
    {
        StringShape s;
        s.text = text;
        s.size = 14;
        return s;
    }
    // The x range of the non-white pixels; (-1, -1) when none.
    static std::pair<int, int> inkColumns(const QImage& image)
    {
        // -1 means no ink so far. first is set once, at the leftmost inked column, while last
        // moves along with every later one.
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != kWhite) {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One inked pixel settles the column, so the scan goes on to the next.
                    break;
                }
        return {first, last};
    }
};

TEST_F(WrapTest, KeepsTwoBlanksAndReturnsTheYBelowTheText)
{
    const StringShape twoBlanks = shape(QStringLiteral("ab  cd"));
    const QFontMetrics metrics(twoBlanks.font());
    int y = 0;
    const QImage wrapped = paint(QSize(300, 60), [&](GraphicsContext& g) {
        y = drawMultiLineStringShape(g, twoBlanks, QRect(0, 10, 300, 20));
    });
    // The first baseline lies one ascent below the box's top of 10, and each line drawn moves y on
    // by a full line height; with one line that happens once.
    EXPECT_EQ(y, 10 + metrics.ascent() + metrics.height());
    // Drawn as one line, blanks and all, anchored at the box's middle.
    StringShape direct = twoBlanks;
    direct.anchor = QPointF(150, 10 + metrics.ascent());
    EXPECT_EQ(wrapped, paint(QSize(300, 60), [&](GraphicsContext& g) { direct.draw(g.painter); }));
    // The counter-check: if a single blank gave the same picture, the match above would prove
    // nothing about the second blank.
    StringShape oneBlank = direct;
    oneBlank.text = QStringLiteral("ab cd");
    EXPECT_NE(wrapped, paint(QSize(300, 60), [&](GraphicsContext& g) { oneBlank.draw(g.painter); }));
}

TEST_F(WrapTest, BreaksWhereTheBoxEndsAndLetsALongWordOverflow)
{
    const StringShape two = shape(QStringLiteral("alpha beta"));
    const QFontMetrics metrics(two.font());
    // Too narrow for both words together: two lines, each word alone.
    const int width = metrics.horizontalAdvance(QStringLiteral("alpha beta"));
    int y = 0;
    // The box is exactly as wide as the text, which is not enough. Its height of 10 does not limit
    // the lines: the second one is drawn and counted in y all the same.
    paint(QSize(200, 80), [&](GraphicsContext& g) { y = drawMultiLineStringShape(g, two, QRect(5, 0, width, 10)); });
    EXPECT_EQ(y, metrics.ascent() + metrics.height() + metrics.height());
    // One pixel wider: one line (the box must be strictly wider than the line).
    paint(QSize(200, 80), [&](GraphicsContext& g) { y = drawMultiLineStringShape(g, two, QRect(5, 0, width + 1, 10)); });
    EXPECT_EQ(y, metrics.ascent() + metrics.height());

    const StringShape longWord = shape(QStringLiteral("Incomprehensibilities"));
    // The box spans columns 140 to 160 and the word has no blank to break at. It stays on one
    // line, centred on the box, and so sticks out on both sides; it is neither cut nor split.
    const QImage out = paint(QSize(300, 40), [&](GraphicsContext& g) {
        y = drawMultiLineStringShape(g, longWord, QRect(140, 4, 20, 10));
    });
    EXPECT_EQ(y, 4 + metrics.ascent() + metrics.height());
    const auto [first, last] = inkColumns(out);
    EXPECT_LT(first, 140);
    EXPECT_GT(last, 160);
}

TEST_F(WrapTest, WithoutABoxTheTextIsCentredInTheContextLessFourPixels)
{
    int y = 0;
    const StringShape mark = shape(QStringLiteral("W"));
    const QFontMetrics metrics(mark.font());
    const QImage out = paint(QSize(104, 40), [&](GraphicsContext& g) {
        y = drawMultiLineStringShape(g, mark, std::nullopt);
    });
    // Four pixels less in all means two on each side, so the text starts 2 below the top.
    EXPECT_EQ(y, 2 + metrics.ascent() + metrics.height());
    const auto [first, last] = inkColumns(out);
    // Stops here when nothing was drawn, since -1 for both ends would make the centre meaningless.
    ASSERT_GE(first, 0);
    // Adding 1 takes in the full width of the last pixel: ink in columns 46 to 57 has its centre
    // at 52, half of 104. The tolerance allows for a glyph whose ink is not quite central in its
    // advance.
    EXPECT_NEAR((first + last + 1) / 2.0, 52.0, 1.5);

    const QImage empty = paint(QSize(50, 20), [&](GraphicsContext& g) {
        y = drawMultiLineStringShape(g, shape(QString()), QRect(0, 0, 50, 20));
    });
    // With no text there are no lines, so neither the ascent nor a line height is added.
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(allWhite(empty));
}

// A text of some opacity drawn into a premultiplied picture is the text a
// painter of that opacity draws, over every kind of ground and colour; into
// other pictures, and through a painter whose opacity is already below 1,
// too.
TEST(Drawing, ATextOfSomeOpacityIsDrawnAsThePaintersOpacityDrawsIt)
{
    // format and ground describe the picture drawn on. fillOpacity belongs to the text and
    // painterOpacity is already set on the painter when the drawing starts; the two multiply, so
    // 0.9 through a painter at 0.5 counts as 0.45. The ink can have an alpha of its own on top of
    // that.
    struct Row {
        const char* what;
        QImage::Format format;
        QColor ground;
        QColor ink;
        qreal fillOpacity;
        qreal painterOpacity;
    };
    const Row rows[] = {
        {"dark ink at 0.8 on a light ground", QImage::Format_ARGB32_Premultiplied, QColor(230, 220, 200), QColor(20, 30, 90), 0.8, 1},
        {"light ink at 0.9 on a dark ground", QImage::Format_ARGB32_Premultiplied, QColor(10, 40, 30), QColor(250, 240, 10), 0.9, 1},
        {"half-clear ink on a clear ground", QImage::Format_ARGB32_Premultiplied, QColor(0, 0, 0, 0), QColor(200, 0, 100, 128), 0.55, 1},
        {"a painter already at 0.5", QImage::Format_ARGB32_Premultiplied, QColor(255, 255, 255), QColor(0, 0, 0), 0.9, 0.5},
        {"nothing to see at 0", QImage::Format_ARGB32_Premultiplied, QColor(90, 90, 90), QColor(255, 0, 0), 0, 1},
        {"opaque ink", QImage::Format_ARGB32_Premultiplied, QColor(90, 90, 90), QColor(255, 0, 0), 1, 1},
        {"a picture of plain colours", QImage::Format_RGB32, QColor(230, 220, 200), QColor(20, 30, 90), 0.8, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const bool italic : {false, true}) {
            StringShape shape;
            shape.text = QStringLiteral("Harbour and Lighthouse Press 1987 Ünïcødé");
            shape.size = italic ? 16 : 28;
            shape.bold = true;
            shape.italic = italic;
            shape.fillColor = row.ink;
            shape.fillOpacity = row.fillOpacity;
            QImage ground(300, 200, row.format);
            ground.fill(row.ground);
            const QRect box(7, 9, 280, 180);
            // A real copy, so that ground stays unpainted for the second picture and for the last
            // check.
            QImage drawn = ground.copy();
            {
                // The braces around this painter end it before the image is read; the same goes
                // for the second one.
                QPainter painter(&drawn);
                painter.setOpacity(row.painterOpacity);
                GraphicsContext g{painter, drawn.size()};
                drawMultiLineStringShape(g, shape, box);
            }
            // The same lines, each drawn by a painter set to the opacity.
            QImage expected = ground.copy();
            {
                QPainter painter(&expected);
                const QFont font = shape.font();
                const QFontMetricsF metrics(font);
                // Takes the line breaks and anchors from the same layout code as the call above,
                // so this test compares only how the text is painted. An error in the wrapping
                // would not show here.
                for (const StringShapeLine& line : multiLineStringShapeLines(shape, box, expected.width())) {
                    StringShape one = shape;
                    one.text = line.text;
                    one.anchor = line.anchor;
                    painter.setFont(font);
                    painter.setPen(shape.fillColor);
                    // setOpacity replaces the old value and does not multiply into it, so the
                    // product has to be passed in.
                    painter.setOpacity(row.painterOpacity * shape.fillOpacity);
                    // drawText starts at the left end of the baseline, so the line's anchor has to
                    // be turned into that point first.
                    painter.drawText(one.baselineOrigin(metrics), one.text);
                }
            }
            // The match must be exact, with no allowance for rounding. Two blank pictures would
            // match as well, so the check after it also demands a change from the ground, except
            // at opacity 0, where nothing may show.
            EXPECT_TRUE(drawn == expected) << (italic ? "italic" : "upright");
            if (row.fillOpacity > 0)
                EXPECT_TRUE(drawn != ground) << "the text is drawn";
        }
    }
}
