/*
 * Checks the picture helpers by exact rectangles and by single pixels, often as a table of rows
 * run in one loop with the row's reason as the trace. Rectangle fitting comes first, and the
 * scaling and masking tests expect their pictures placed by the same fit-and-centre rule. Those
 * tests pass small pictures through a helper and read colour and alpha at chosen points. The
 * encoders are checked by a round trip through QImage::fromData, so Qt must have a reader for each
 * format written.
 */
#include "core/gui/GifWriter.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTPictureReference.h"

#include <QColor>
#include <QPainter>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// The default format has no alpha channel, so transparency in a result made from such a picture
// comes from the helper under test.
QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

int alphaAt(const QImage& image, int x, int y)
{
    // QImage::pixel gives ARGB whatever the stored format, so a picture without an alpha channel
    // reads as 255 here.
    return qAlpha(image.pixel(x, y));
}

} // namespace

TEST(RectInRect, FitsAndCentres)
{
    struct Row { const char* why; QRect inner; QRect outer; QRect expected; };
    // The tighter side fills the box, the other is scaled and truncated, and the spare room is
    // halved, truncating again. For 3x7 into 10x10 the height becomes 10, the width 10*3/7 = 4,
    // and x is (10-4)/2 = 3. The result is relative to the outer rectangle's own corner, so an
    // outer at (10,20) changes nothing. An inner side of 0 stays 0 and is still centred, with no
    // division by zero.
    const Row rows[] = {
        {"tall into square", {0, 0, 100, 200}, {0, 0, 100, 100}, {25, 0, 50, 100}},
        {"wide into square", {0, 0, 200, 100}, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {"same proportions fill the box", {0, 0, 30, 20}, {0, 0, 300, 200}, {0, 0, 300, 200}},
        {"outer position is not read", {0, 0, 100, 200}, {10, 20, 100, 100}, {25, 0, 50, 100}},
        {"width truncated", {0, 0, 3, 7}, {0, 0, 10, 10}, {3, 0, 4, 10}},
        {"height truncated", {0, 0, 7, 3}, {0, 0, 10, 10}, {0, 3, 10, 4}},
        {"small into large grows", {0, 0, 4, 3}, {0, 0, 800, 800}, {0, 100, 800, 600}},
        {"odd spare room truncated", {0, 0, 10, 10}, {0, 0, 11, 20}, {0, 4, 11, 11}},
        {"inner of height 0", {0, 0, 10, 0}, {0, 0, 100, 51}, {0, 25, 100, 0}},
        {"inner of width 0", {0, 0, 0, 10}, {0, 0, 100, 50}, {50, 0, 0, 50}},
        {"inner without size", {0, 0, 0, 0}, {0, 0, 100, 50}, {50, 25, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QRect got = zntRectInRect(r.inner, r.outer);
        EXPECT_EQ(got.x(), r.expected.x());
        EXPECT_EQ(got.y(), r.expected.y());
        EXPECT_EQ(got.width(), r.expected.width());
        EXPECT_EQ(got.height(), r.expected.height());
    }
}

// Where a cover is drawn in a view's frame: the stored shape (within 3%)
// fills it, any other keeps its own shape centred in it, and a side that
// would round below a pixel keeps one, so that no cover is drawn as nothing.
TEST(CoverPlace, FillsKeepsItsShapeOrKeepsAPixel)
{
    struct Row { const char* why; QSize size; QRect frame; QRect expected; };
    // Unlike zntRectInRect, the frame's position counts: 500x500 in a 100x200 frame at (10,20)
    // becomes 100x100 at y 20+50 = 70. The first row fills a 60x90 frame although the proportions
    // differ, because 197x256 is the stored shape. For 11x5000 in 60x90 the width would be
    // 90*11/5000, below 1, so it is raised to 1 and centred at (60-1)/2 = 29.
    const Row rows[] = {
        {"the stored shape fills", {197, 256}, {10, 20, 60, 90}, {10, 20, 60, 90}},
        {"2:3 keeps its shape", {400, 600}, {0, 0, 197, 256}, {13, 0, 170, 256}},
        {"placed in the frame", {500, 500}, {10, 20, 100, 200}, {10, 70, 100, 100}},
        {"a thread of a portrait", {11, 5000}, {0, 0, 60, 90}, {29, 0, 1, 90}},
        {"a thread of a landscape", {5000, 11}, {5, 5, 60, 90}, {5, 49, 60, 1}},
        {"no size fills", {0, 0}, {0, 0, 60, 90}, {0, 0, 60, 90}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(zntCoverPlace(r.size, r.frame), r.expected);
    }
}

TEST(PictureCreate, MakesATransparentPictureOrNone)
{
    const QImage picture = zntPictureCreate(QSize(3, 2));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_TRUE(picture.hasAlphaChannel());
    // The last pixel of the 3x2 picture. A new QImage holds uninitialised memory, so it reads as
    // clear only if the helper fills the picture.
    EXPECT_EQ(alphaAt(picture, 2, 1), 0);
    // QSize() is -1 by -1, so the list has zero and negative sides, alone and together.
    for (const QSize bad : {QSize(0, 5), QSize(5, 0), QSize(-1, 3), QSize()})
        EXPECT_TRUE(zntPictureCreate(bad).isNull()) << bad.width() << "x" << bad.height();
}

TEST(PictureScaled, KeepsTheSamePictureAtItsOwnSize)
{
    const QImage source = filled(20, 10, Qt::red);
    // Copies of a QImage share their cache key until one is changed, so equal keys show that the
    // source itself came back, without resampling or a deep copy.
    EXPECT_EQ(zntPictureScaled(source, 20, 10).cacheKey(), source.cacheKey());
    EXPECT_NE(zntPictureScaled(source, 10, 10).cacheKey(), source.cacheKey());
    EXPECT_TRUE(zntPictureScaled(source, 0, 10).isNull());
    EXPECT_TRUE(zntPictureScaled(source, 10, -1).isNull());
    EXPECT_TRUE(zntPictureScaled(QImage(), 10, 10).isNull());
}

TEST(PictureScaled, NeverStretchesOrCrops)
{
    struct Row { const char* why; QImage source; };
    const Row rows[] = {
        {"opaque picture", filled(100, 50, Qt::red)},
        {"picture with alpha", filled(100, 50, Qt::red, QImage::Format_ARGB32)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // 100x50 scales by 0.4 to 40x20, leaving 20 spare rows: 0 to 9 above and 30 to 39 below.
        // They must be clear, which is why even the opaque source has to return with an alpha
        // channel.
        const QImage result = zntPictureScaled(r.source, 40, 40);
        ASSERT_EQ(result.size(), QSize(40, 40));
        EXPECT_TRUE(result.hasAlphaChannel());
        // Placed at top 10, height 20, across the whole width.
        EXPECT_EQ(alphaAt(result, 20, 5), 0) << "above the picture";
        EXPECT_EQ(alphaAt(result, 20, 34), 0) << "below the picture";
        // The first two points are opposite corners of the placed area. Exact red and full alpha
        // there show that the edges are not blended with the clear bands.
        for (const QPoint p : {QPoint(0, 10), QPoint(39, 29), QPoint(20, 20)}) {
            EXPECT_EQ(QColor(result.pixel(p)), QColor(Qt::red)) << p.x() << "," << p.y();
            EXPECT_EQ(alphaAt(result, p.x(), p.y()), 255);
        }
    }
}

TEST(PictureMasked, TakesCoverageFromTheMask)
{
    const QImage picture = filled(10, 10, Qt::blue);
    QImage mask = filled(10, 10, Qt::white);
    // Black in the mask keeps the picture and white clears it, though the mask has no alpha
    // channel. The painter is a temporary, so it has finished with the mask before the next line
    // reads it.
    QPainter(&mask).fillRect(0, 0, 5, 10, Qt::black); // left half opaque
    const QImage result = zntPictureMasked(picture, mask, 10, 10);
    ASSERT_EQ(result.size(), QSize(10, 10));
    EXPECT_EQ(alphaAt(result, 1, 5), 255);
    EXPECT_EQ(QColor(result.pixel(1, 5)), QColor(Qt::blue));
    EXPECT_EQ(alphaAt(result, 8, 5), 0);

    // Each is fitted on its own: a wide mask covers only a band.
    const QImage band = zntPictureMasked(picture, filled(10, 2, Qt::black), 10, 10);
    // The 10x2 mask already has the full width, so it keeps its height of 2 and is centred at y
    // (10-2)/2 = 4. Rows 4 and 5 are covered; row 0 is not.
    EXPECT_EQ(alphaAt(band, 5, 5), 255);
    EXPECT_EQ(alphaAt(band, 5, 0), 0);

    EXPECT_TRUE(zntPictureMasked(QImage(), mask, 10, 10).isNull());
    EXPECT_TRUE(zntPictureMasked(picture, QImage(), 10, 10).isNull());
    EXPECT_TRUE(zntPictureMasked(picture, mask, 0, 10).isNull());
}

TEST(PictureEqual, ComparesSizesThenEncodings)
{
    // Rows that use red twice share one image's data, while two calls of filled make separate data
    // with equal pixels. Having both shows that equality does not rest on sharing.
    const QImage red = filled(8, 8, Qt::red);
    struct Row { const char* why; QImage a; QImage b; bool equal; };
    const Row rows[] = {
        {"same picture", red, red, true},
        {"distinct pictures, equal pixels", filled(8, 8, Qt::red), filled(8, 8, Qt::red), true},
        {"two nones", QImage(), QImage(), true},
        {"one none", red, QImage(), false},
        {"sizes differ", red, filled(8, 9, Qt::red), false},
        {"pixels differ", red, filled(8, 8, Qt::blue), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(zntPictureEqual(r.a, r.b), r.equal);
        // Asked the other way round as well, so that the missing picture and the larger one each
        // stand on either side.
        EXPECT_EQ(zntPictureEqual(r.b, r.a), r.equal);
    }
}

TEST(PictureData, EncodesTheFiveImageTypes)
{
    QImage picture = filled(12, 7, Qt::green);
    QPainter(&picture).fillRect(0, 0, 6, 7, Qt::magenta);
    // The last identifier repeats PNG in capitals: the lookup ignores case.
    for (const char* identifier : {"com.microsoft.bmp", "com.compuserve.gif", "public.jpeg", "public.png",
                                   "public.tiff", "PUBLIC.PNG"}) {
        SCOPED_TRACE(identifier);
        const std::optional<QByteArray> bytes = zntPictureData(picture, QString::fromLatin1(identifier));
        ASSERT_TRUE(bytes.has_value());
        const QImage back = QImage::fromData(*bytes);
        EXPECT_EQ(back.size(), picture.size());
        // Pixel (2,3) lies in the magenta left half. The mask keeps the upper four bits of each
        // channel, so a channel may be up to 15 off from 0 or 255, which leaves room for JPEG's
        // loss.
        EXPECT_EQ(QColor(back.pixel(2, 3)).rgb() & 0xF0F0F0, QColor(Qt::magenta).rgb() & 0xF0F0F0);
    }
    EXPECT_EQ(zntPictureData(picture, QStringLiteral("org.webmproject.webp")), std::nullopt);
    EXPECT_EQ(zntPictureData(QImage(), QStringLiteral("public.png")), std::nullopt);
}

TEST(GifData, KeepsUpTo256ColoursExactly)
{
    struct Row { const char* why; QSize size; int colours; };
    // None of the rows goes over GIF's limit of 256 colours, so the comparison can be exact. GIF
    // colour tables have a power of two entries, so 37 colours need a table of 64 with unused
    // places. In the 300x257 row, noise over 256 colours keeps adding LZW codes, and the limit of
    // 4096 codes is reached again and again.
    const Row rows[] = {
        {"one pixel", {1, 1}, 1},
        {"two colours", {5, 3}, 2},
        {"a full table, many code resets", {300, 257}, 256},
        {"odd size, table of 37", {17, 61}, 37},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QImage picture(r.size, QImage::Format_RGB32);
        // A fixed seed gives the same pixels on each run. The unsigned arithmetic wraps by
        // definition, and the colour is taken from the upper bits because the low bits of such a
        // generator repeat quickly.
        quint32 state = 12345;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                state = state * 1103515245u + 12345u; // noise, so LZW codes keep growing
                const int c = int((state >> 16) % quint32(r.colours));
                // Red is the colour number itself, so different numbers never give the same
                // colour.
                picture.setPixel(x, y, qRgb(c, 255 - c, (c * 7) & 0xFF));
            }
        const std::optional<QByteArray> gif = zntGifData(picture);
        ASSERT_TRUE(gif.has_value());
        // Brought to the source's format so that the whole pictures can be compared at once.
        const QImage back = QImage::fromData(*gif, "GIF").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), picture.size());
        EXPECT_EQ(back, picture);
    }
}

TEST(GifData, KeepsTransparencyAndApproximatesManyColours)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    // Red follows x and green follows y, so the 56x64 opaque pixels all differ: 3584 colours, far
    // beyond one table. No channel passes 252, so none wraps. The eight columns on the left are
    // clear.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, x < 8 ? qRgba(0, 0, 0, 0) : qRgb(x * 4, y * 4, (x + y) * 2));
    const QImage back = QImage::fromData(*zntGifData(picture), "GIF").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(qAlpha(back.pixel(3, 40)), 0);
    // (8,0) is in the first opaque column, right beside the clear ones. Colours may shift within
    // the limits below, but an opaque pixel must never take the transparent entry.
    for (const QPoint p : {QPoint(8, 0), QPoint(40, 20), QPoint(63, 63)}) {
        const QRgb want = picture.pixel(p);
        const QRgb got = back.pixel(p);
        EXPECT_EQ(qAlpha(got), 255);
        EXPECT_LE(std::abs(qRed(got) - qRed(want)), 26);
        EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 22);
        EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 26);
    }
    EXPECT_EQ(zntGifData(QImage()), std::nullopt);
}

TEST(PictureReference, HoldsTheEncodedPictureUnderItsBinaryKind)
{
    const QImage picture = filled(6, 4, Qt::yellow);
    for (const char* identifier : {"com.microsoft.bmp", "com.compuserve.gif", "public.jpeg", "public.png", "public.tiff"}) {
        SCOPED_TRACE(identifier);
        const auto ref = zntDataReferenceFromPicture(picture, QString::fromLatin1(identifier));
        EXPECT_TRUE(ref->isValid());
        EXPECT_EQ(ref->dataType(), QStringLiteral("binaryType:") + QString::fromLatin1(identifier));
        EXPECT_EQ(QImage::fromData(*ref->content()).size(), picture.size());
    }
    // Failure comes back as a reference that is not valid, not as a null pointer, so the result
    // can be asked directly.
    EXPECT_FALSE(zntDataReferenceFromPicture(picture, QStringLiteral("org.webmproject.webp"))->isValid());
    EXPECT_FALSE(zntDataReferenceFromPicture(QImage(), QStringLiteral("public.png"))->isValid());
}
