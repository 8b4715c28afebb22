// Book covers stored as rows of "pictures".
#include "LibraryTestSupport.h"

#include "database/records/DBResource.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabaseCovers.h"
#include "library/LibraryPictures.h"
#include "ebook/record/ZNTEBook.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include "core/gui/GifWriter.h"
#include <QPainter>

#include <atomic>
#include <thread>

using namespace ZNTDatabaseLib;

namespace {

QByteArray redPngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A cover in three plain fields: green over the top fifth, then red on the
// left half and blue on the right; JPEG at a high quality.
QByteArray fieldsJpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width, height / 5), Qt::green);
    painter.fillRect(QRect(0, height / 5, width / 2, height), Qt::red);
    painter.fillRect(QRect(width / 2, height / 5, width, height), Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// The size of the stored picture of a cover of that size: its own
// proportions within 197 x 256; a shape within 3% of that fills it.
QSize storedSizeOf(int width, int height)
{
    const double shape = double(width) / height;
    const double stored = 197.0 / 256.0;
    if (qAbs(shape - stored) <= 0.03 * stored)
        return QSize(197, 256);
    return ZNTCoreLib::zntRectInRect(QRect(0, 0, width, height), QRect(0, 0, 197, 256)).size();
}

// The stored picture as drawing the whole decoded cover makes it.
QImage drawnWhole(const QByteArray& cover)
{
    const QImage source = QImage::fromData(cover);
    QImage picture(storedSizeOf(source.width(), source.height()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), source);
    return picture;
}

AppBookRef bookWithCover(const std::optional<QByteArray>& cover)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setValueForKey(QStringLiteral("title"), QStringLiteral("Dune"));
    record->setCover(cover);
    return std::make_shared<AppBook>(record);
}

} // namespace

class PicturesTest : public LibraryFolderTest {
protected:
    QByteArray storedBytes(qint64 id) const
    {
        return column(QStringLiteral("SELECT picture FROM pictures WHERE id=?"), {id}).value(0).toByteArray();
    }
};

// A cover keeps its proportions: stored as JPEG at its own shape within
// 197 x 256, the whole picture the cover (the views draw the room around
// it); one of nearly the stored shape fills 197 x 256.
TEST_F(PicturesTest, CoversAreStoredAsJpegInTheirOwnShape)
{
    struct Row { const char* why; int width; int height; QSize stored; };
    const Row rows[] = {
        {"portrait of the stored shape fills it", 197, 256, QSize(197, 256)},
        {"portrait 3:4, within 3% of it, fills it", 600, 800, QSize(197, 256)},
        {"portrait 2:3 keeps its shape at the full height", 400, 600, QSize(170, 256)},
        {"square keeps its shape at the full width", 500, 500, QSize(197, 197)},
        {"landscape keeps its shape", 800, 400, QSize(197, 98)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookRef book = bookWithCover(redPngOf(r.width, r.height));
        ASSERT_TRUE(LibraryPictures(*db).bookCoverSet(book));
        const qint64 id = book->resource()->pictureID();
        ASSERT_GT(id, 0);
        EXPECT_EQ(id, db->maxRowID(QStringLiteral("pictures")));
        const QByteArray bytes = storedBytes(id);
        QBuffer buffer(const_cast<QByteArray*>(&bytes));
        EXPECT_EQ(QImageReader(&buffer).format(), QByteArray("jpeg"));
        const QImage stored = QImage::fromData(bytes);
        ASSERT_EQ(stored.size(), r.stored);
        // Red to every edge: no room kept.
        for (const QPoint at : {QPoint(0, 0), QPoint(r.stored.width() - 1, r.stored.height() - 1),
                                QPoint(r.stored.width() / 2, r.stored.height() / 2)})
            EXPECT_GT(qRed(stored.pixel(at)), 200) << at.x() << "," << at.y();
        EXPECT_EQ(column(QStringLiteral("SELECT label FROM pictures WHERE id=?"), {id}), QVariantList{"Dune"});
        EXPECT_EQ(db->connection().preferredImageFormat(), QStringLiteral("public.jpeg"));
    }
}

// A cover stored earlier as a 197 x 256 PNG with clear room is read back
// as it was stored.
TEST_F(PicturesTest, ACoverStoredEarlierAsPngWithClearRoomIsRead)
{
    QImage earlier(197, 256, QImage::Format_ARGB32);
    earlier.fill(Qt::transparent);
    QPainter(&earlier).fillRect(QRect(13, 0, 170, 256), Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    earlier.save(&buffer, "PNG");
    exec(QStringLiteral("INSERT INTO pictures (id, picture, label) VALUES (5, ?, 'old')"), {png});
    const QImage read = db->imageByID(5).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(read.size(), QSize(197, 256));
    EXPECT_EQ(qAlpha(read.pixel(5, 100)), 0);
    EXPECT_EQ(read.pixel(98, 100), qRgb(255, 0, 0));
}

// A JPEG cover is decoded at a fraction of its size when that still covers
// the stored picture: the picture is the one the whole cover makes, its
// fields where they were, a landscape cover its own shape.
TEST(StoredCovers, AJpegCoverGivesThePictureItsWholeDecodingGives)
{
    struct Row { const char* why; int width; int height; };
    const Row rows[] = {
        {"portrait, an eighth still covers", 1600, 2400},
        {"portrait, a half covers", 600, 900},
        {"portrait, a half is the stored size itself", 342, 512},
        {"odd sizes round up", 1001, 1501},
        {"no fraction covers", 250, 300},
        {"landscape, a quarter covers its place", 1200, 600},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QByteArray cover = fieldsJpegOf(r.width, r.height);
        const std::optional<AppDatabaseCovers::StoredCover> stored = AppDatabaseCovers::storedCoverFor(cover);
        ASSERT_TRUE(stored);
        const QImage expected = drawnWhole(cover);
        const QImage picture = stored->picture.convertToFormat(QImage::Format_ARGB32);
        const QRect place(QPoint(0, 0), storedSizeOf(r.width, r.height));
        ASSERT_EQ(picture.size(), place.size());
        double difference = 0;
        for (int y = 0; y < place.height(); ++y) {
            for (int x = 0; x < place.width(); ++x) {
                const QRgb a = picture.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                ASSERT_EQ(qAlpha(a), qAlpha(b)) << x << "," << y;
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            }
        }
        EXPECT_LT(difference / (place.width() * place.height() * 3), 3.0);
        const int top = place.top();
        const int high = place.height();
        const auto near = [](QRgb pixel, QColor colour) {
            return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40
                && qAbs(qBlue(pixel) - colour.blue()) < 40;
        };
        EXPECT_TRUE(near(picture.pixel(place.width() / 2, top + high / 10), Qt::green));
        EXPECT_TRUE(near(picture.pixel(place.left() + place.width() / 5, top + high * 3 / 4), Qt::red));
        EXPECT_TRUE(near(picture.pixel(place.right() - place.width() / 5, top + high * 3 / 4), Qt::blue));
    }
}

// Shapes far from the stored one (yet no placeholder) keep a picture at
// least a pixel wide or high, a side that rounds below a pixel kept at one:
// a book with such a cover still has a stored cover, of the cover's colour.
TEST(StoredCovers, ExtremeShapesKeepAPixelOnTheirShortSide)
{
    struct Row { const char* why; int width; int height; QSize stored; };
    const Row rows[] = {
        {"a thread of a portrait", 11, 5000, QSize(1, 256)},
        {"a thread of a landscape", 5000, 11, QSize(197, 1)},
        {"a side just under a pixel", 11, 3000, QSize(1, 256)},
        {"a side of a few pixels", 20, 1000, QSize(5, 256)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<AppDatabaseCovers::StoredCover> stored =
            AppDatabaseCovers::storedCoverFor(redPngOf(r.width, r.height));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->picture.size(), r.stored);
        const QImage read = QImage::fromData(stored->encoded);
        ASSERT_EQ(read.size(), r.stored);
        EXPECT_GT(qRed(read.pixel(0, 0)), 200);
    }
}

// JPEG keeps no transparency: a cover's clear parts are stored white, as a
// page under them, not black.
TEST(StoredCovers, ClearPartsOfACoverAreStoredWhite)
{
    for (const QSize shape : {QSize(197, 256), QSize(400, 600)}) {
        SCOPED_TRACE(shape.width());
        QImage image(shape, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(0, shape.height() / 2, shape.width(), shape.height() / 2), Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<AppDatabaseCovers::StoredCover> stored = AppDatabaseCovers::storedCoverFor(png);
        ASSERT_TRUE(stored);
        const QImage read = QImage::fromData(stored->encoded);
        const QRgb top = read.pixel(read.width() / 2, read.height() / 5);
        EXPECT_GT(qMin(qRed(top), qMin(qGreen(top), qBlue(top))), 240) << std::hex << top;
        const QRgb bottom = read.pixel(read.width() / 2, read.height() * 4 / 5);
        EXPECT_GT(qRed(bottom), 200);
        EXPECT_LT(qGreen(bottom), 60);
        // The picture kept is the one stored, not a clear one.
        EXPECT_EQ(qAlpha(stored->picture.pixel(stored->picture.width() / 2, stored->picture.height() / 5)), 255);
    }
}

// Covers made one after another on one thread come out as each made alone
// on a thread of its own: whatever the cover before it was (larger,
// smaller, of another shape, one that is no picture), the next
// is drawn on a clean picture and decoded whole; its bytes only are the
// bytes it makes with its picture.
TEST(StoredCovers, OneAfterAnotherTheyComeOutAsEachAlone)
{
    const QByteArray covers[] = {
        fieldsJpegOf(600, 900),  fieldsJpegOf(1200, 600), redPngOf(600, 800), fieldsJpegOf(1600, 2400),
        QByteArray("no picture"), fieldsJpegOf(600, 900), redPngOf(800, 300), fieldsJpegOf(250, 300),
        fieldsJpegOf(4000, 6000), fieldsJpegOf(1200, 600),
    };
    using Made = std::optional<AppDatabaseCovers::StoredCover>;
    for (const QByteArray& cover : covers) {
        Made alone;
        std::thread([&] { alone = AppDatabaseCovers::storedCoverFor(cover); }).join();
        const Made following = AppDatabaseCovers::storedCoverFor(cover);
        const Made bytesOnly =
            AppDatabaseCovers::storedCoverFor(cover, AppDatabaseCovers::StoredCover::Picture::EncodedOnly);
        ASSERT_EQ(following.has_value(), alone.has_value());
        ASSERT_EQ(bytesOnly.has_value(), alone.has_value());
        if (!alone)
            continue;
        EXPECT_EQ(following->encoded, alone->encoded);
        EXPECT_EQ(following->picture, alone->picture);
        EXPECT_EQ(bytesOnly->encoded, alone->encoded);
        EXPECT_TRUE(bytesOnly->picture.isNull());
        EXPECT_FALSE(following->picture.isNull());
    }
}

TEST_F(PicturesTest, ExistingRowIsRewrittenInPlace)
{
    exec(QStringLiteral("INSERT INTO pictures (id, picture, label) VALUES (12, X'00', 'old')"));
    const AppBookRef book = bookWithCover(redPngOf(600, 800));
    book->resource()->setPictureID(12);
    db->connection().setPreferredImageFormat(QStringLiteral("public.tiff"));
    ASSERT_TRUE(LibraryPictures(*db).bookCoverSet(book));
    EXPECT_EQ(book->resource()->pictureID(), 12);
    EXPECT_EQ(count(QStringLiteral("pictures")), 1);
    EXPECT_EQ(QImage::fromData(storedBytes(12)).size(), QSize(197, 256));
    EXPECT_EQ(db->connection().preferredImageFormat(), QStringLiteral("public.jpeg"));

    // A pictureID whose row is gone gets a new row.
    exec(QStringLiteral("DELETE FROM pictures"));
    ASSERT_TRUE(LibraryPictures(*db).bookCoverSet(book));
    EXPECT_NE(book->resource()->pictureID(), 12);
    EXPECT_EQ(count(QStringLiteral("pictures")), 1);
}

TEST_F(PicturesTest, ACoverPreparedAheadIsStoredAsTheSameBytes)
{
    struct Row { const char* why; int width; int height; const char* preferred; };
    const Row rows[] = {
        {"portrait: JPEG", 600, 800, "public.jpeg"},
        {"landscape", 800, 400, "public.jpeg"},
        {"portrait while another format is preferred", 600, 800, "public.tiff"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QByteArray cover = redPngOf(r.width, r.height);
        // Not prepared, prepared with its picture, prepared as its bytes only.
        enum Way { Unprepared, WithPicture, BytesOnly };
        QByteArray stored[3];
        for (const Way way : {Unprepared, WithPicture, BytesOnly}) {
            SCOPED_TRACE(int(way));
            const AppBookRef book = bookWithCover(cover);
            if (way != Unprepared)
                AppDatabaseCovers::prepare(db.get(), cover,
                                           AppDatabaseCovers::storedCoverFor(
                                               cover, way == WithPicture ? AppDatabaseCovers::StoredCover::Picture::Kept
                                                                         : AppDatabaseCovers::StoredCover::Picture::EncodedOnly));
            db->connection().setPreferredImageFormat(QString::fromLatin1(r.preferred));
            ASSERT_TRUE(LibraryPictures(*db).bookCoverSet(book));
            stored[way] = storedBytes(book->resource()->pictureID());
            EXPECT_FALSE(AppDatabaseCovers::take(db.get(), cover)) << "the prepared cover was not taken";
        }
        EXPECT_FALSE(stored[Unprepared].isEmpty());
        EXPECT_EQ(stored[WithPicture], stored[Unprepared]);
        EXPECT_EQ(stored[BytesOnly], stored[Unprepared]);
    }
}

TEST_F(PicturesTest, BookWithoutCoverWritesNothing)
{
    for (const std::optional<QByteArray>& cover : {std::optional<QByteArray>(), std::optional<QByteArray>("not an image")}) {
        const AppBookRef book = bookWithCover(cover);
        EXPECT_TRUE(LibraryPictures(*db).bookCoverSet(book));
        EXPECT_EQ(book->resource()->pictureID(), 0);
    }
    EXPECT_TRUE(LibraryPictures(*db).bookCoverSet(nullptr));
    EXPECT_EQ(count(QStringLiteral("pictures")), 0);
}

TEST_F(PicturesTest, CoverWriteNestsInTheCallersTransaction)
{
    const AppBookRef book = bookWithCover(redPngOf(600, 800));
    {
        SQLiteConnection::Savepoint write(*db->connection().sqlite());
        ASSERT_TRUE(LibraryPictures(*db).bookCoverSet(book));
        write.rollback();
    }
    EXPECT_EQ(count(QStringLiteral("pictures")), 0);
}

// Dropping a book's stored cover deletes its row and clears pictureID; the
// other books' pictures stay.
TEST_F(PicturesTest, RemovingTheCoverDropsOnlyItsRow)
{
    exec(QStringLiteral("INSERT INTO pictures (id, picture, label) VALUES (7, X'00', 'other')"));
    exec(QStringLiteral("INSERT INTO pictures (id, picture, label) VALUES (12, X'00', 'this')"));
    struct Row { const char* why; qint64 pictureID; QVariantList left; };
    const Row rows[] = {
        {"a stored cover", 12, {7}},
        {"no stored cover", 0, {7}},
        {"a row that is gone already", 30, {7}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookRef book = bookWithCover(std::nullopt);
        book->resource()->setPictureID(r.pictureID);
        EXPECT_TRUE(LibraryPictures(*db).bookCoverRemove(book));
        EXPECT_EQ(book->resource()->pictureID(), 0);
        EXPECT_EQ(column(QStringLiteral("SELECT id FROM pictures ORDER BY id"), {}), r.left);
    }
}

namespace {

// A cover in four fields (green top, red and blue below, a clear band when
// the format keeps clearness), in the given format, encoded by format.
QByteArray coverIn(QSize size, QImage::Format format, const char* encoding, bool clearBand = false,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone, bool progressive = false)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 5), Qt::green);
    painter.fillRect(QRect(0, size.height() / 5, size.width() / 2, size.height()), Qt::red);
    painter.fillRect(QRect(size.width() / 2, size.height() / 5, size.width(), size.height()), Qt::blue);
    if (clearBand) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, size.height() * 2 / 5, size.width(), size.height() / 5), Qt::transparent);
    }
    painter.end();
    QImage converted = format == QImage::Format_Indexed8 || format == QImage::Format_Mono
                           ? image.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither)
                           : image.convertToFormat(format);
    if (qstrcmp(encoding, "GIF") == 0)
        return ZNTCoreLib::zntGifData(converted).value_or(QByteArray());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, encoding);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    writer.setTransformation(turn);
    writer.write(converted);
    return bytes;
}

// The fields of coverIn at the stored size, in a palette of three opaque
// colours.
QByteArray paletteFieldsIn(const char* encoding)
{
    QImage image(197, 256, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, y < image.height() / 5 ? 0 : x < image.width() / 2 ? 1 : 2);
    if (qstrcmp(encoding, "GIF") == 0)
        return ZNTCoreLib::zntGifData(image).value_or(QByteArray());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, encoding);
    return bytes;
}

// The stored picture as laying the whole upright cover on white and
// scaling it makes it.
QImage onWhiteWhole(const QByteArray& cover)
{
    QBuffer buffer;
    buffer.setData(cover);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage source = reader.read();
    QImage picture(storedSizeOf(source.width(), source.height()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), source);
    painter.end();
    return picture;
}

// The mean difference of a and b (of one size) per channel.
double differenceOf(const QImage& a0, const QImage& b0)
{
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

// Every kind of picture a cover comes as (decoded in its own format, and
// at the stored size encoded as it was decoded) is stored as the cover laid
// on white, and the picture kept is the one stored; made one after another
// on several threads at once, in any order, each comes out as made alone.
TEST(StoredCovers, EveryKindOfPictureIsStoredAsItShowsOnWhite)
{
    struct Row { const char* why; QByteArray cover; };
    const QSize stored(197, 256);
    const QSize big(400, 600);
    using QIH = QImageIOHandler;
    const Row rows[] = {
        {"rgb png big", coverIn(big, QImage::Format_RGB32, "PNG")},
        {"rgb png stored", coverIn(stored, QImage::Format_RGB32, "PNG")},
        {"palette with its alpha png big", coverIn(big, QImage::Format_Indexed8, "PNG")},
        {"palette with its alpha png stored", coverIn(stored, QImage::Format_Indexed8, "PNG")},
        {"palette png clear big", coverIn(big, QImage::Format_Indexed8, "PNG", true)},
        {"palette png clear stored", coverIn(stored, QImage::Format_Indexed8, "PNG", true)},
        {"gray png big", coverIn(big, QImage::Format_Grayscale8, "PNG")},
        {"gray png stored", coverIn(stored, QImage::Format_Grayscale8, "PNG")},
        {"gray16 png stored", coverIn(stored, QImage::Format_Grayscale16, "PNG")},
        {"rgb16 png stored", coverIn(stored, QImage::Format_RGBX64, "PNG")},
        {"rgba16 png stored", coverIn(stored, QImage::Format_RGBA64, "PNG", true)},
        {"rgba16 png big", coverIn(big, QImage::Format_RGBA64, "PNG", true)},
        {"1-bit png big", coverIn(big, QImage::Format_Mono, "PNG")},
        {"1-bit png stored", coverIn(stored, QImage::Format_Mono, "PNG")},
        {"gif big", coverIn(big, QImage::Format_Indexed8, "GIF")},
        {"gif stored", coverIn(stored, QImage::Format_Indexed8, "GIF")},
        {"gif clear stored", coverIn(stored, QImage::Format_ARGB32, "GIF", true)},
        {"gif clear big", coverIn(big, QImage::Format_ARGB32, "GIF", true)},
        {"argb png stored", coverIn(stored, QImage::Format_ARGB32, "PNG", true)},
        {"gray jpeg stored", coverIn(stored, QImage::Format_Grayscale8, "JPEG")},
        {"gray jpeg big", coverIn(big, QImage::Format_Grayscale8, "JPEG")},
        {"progressive jpeg stored", coverIn(stored, QImage::Format_RGB32, "JPEG", false, QIH::TransformationNone, true)},
        {"progressive jpeg half", coverIn(QSize(394, 512), QImage::Format_RGB32, "JPEG", false, QIH::TransformationNone, true)},
        {"turned jpeg stored", coverIn(QSize(256, 197), QImage::Format_RGB32, "JPEG", false, QIH::TransformationRotate90)},
        {"turned jpeg half", coverIn(QSize(512, 394), QImage::Format_RGB32, "JPEG", false, QIH::TransformationRotate270)},
        {"mirrored jpeg stored", coverIn(stored, QImage::Format_RGB32, "JPEG", false, QIH::TransformationMirror)},
        {"smallest cover", coverIn(QSize(11, 11), QImage::Format_RGB32, "PNG")},
        {"smallest clear cover", coverIn(QSize(11, 15), QImage::Format_ARGB32, "PNG", true)},
        {"huge jpeg", coverIn(QSize(4000, 6000), QImage::Format_RGB32, "JPEG")},
        {"palette of opaque colours png stored", paletteFieldsIn("PNG")},
        {"palette of opaque colours gif stored", paletteFieldsIn("GIF")},
    };
    using Made = std::optional<AppDatabaseCovers::StoredCover>;
    std::vector<Made> alone;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_FALSE(r.cover.isEmpty());
        Made& made = alone.emplace_back();
        std::thread([&] { made = AppDatabaseCovers::storedCoverFor(r.cover); }).join();
        ASSERT_TRUE(made);
        const QImage read = QImage::fromData(made->encoded);
        const QImage expected = onWhiteWhole(r.cover);
        ASSERT_EQ(read.size(), expected.size());
        EXPECT_LT(differenceOf(read, expected), 4.0);
        ASSERT_EQ(made->picture.size(), expected.size());
        EXPECT_LT(differenceOf(made->picture, read), 4.0);
        EXPECT_EQ(qAlpha(made->picture.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 255);
    }
    const int n = int(std::size(rows));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (int k = 0; k < n; ++k) {
                    const int i = (t % 2 ? n - 1 - k : k * (t + 1)) % n;
                    const auto keep = (k + t) % 3 ? AppDatabaseCovers::StoredCover::Picture::Kept
                                                  : AppDatabaseCovers::StoredCover::Picture::EncodedOnly;
                    const Made made = AppDatabaseCovers::storedCoverFor(rows[i].cover, keep);
                    if (made.has_value() != alone[i].has_value() || (made && made->encoded != alone[i]->encoded))
                        ++wrong;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
