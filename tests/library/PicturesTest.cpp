// Book covers stored as rows of "pictures".
#include "LibraryTestSupport.h"

#include "database/records/DBResource.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabaseCovers.h"
#include "library/LibraryPictures.h"
#include "ebook/record/ZNTEBook.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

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
