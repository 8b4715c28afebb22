// The metadata files of a book's folder: cover.jpg, metadata.opf, reviews.plist.
#include "BookFilesTestSupport.h"

#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookOPFFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

// Encodes a picture of one plain colour in memory, so tests need no image files. A quality of -1
// leaves the choice to Qt's default for the format.
QByteArray pictureOf(int width, int height, const char* format, int quality = -1)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

QByteArray pngOf(int width, int height)
{
    return pictureOf(width, height, "PNG");
}

// Reads the file back with the plist parser instead of comparing text, so the tests depend on the
// keys and the order of the reviews, not on how the XML is laid out.
QVariantList reviewsIn(const QString& folder)
{
    const ZNTCoreLib::ZNTXmlPlistParser reader{FolderItem(folder + QStringLiteral("/reviews.plist"))};
    return Dictionary::fromVariant(reader.data()).value(QStringLiteral("reviews")).toList();
}

} // namespace

TEST_F(BookFilesTest, TheMetadataFolderDescribesTheBook)
{
    BookSpec spec{"Waves", {"A. Writer", "B. Other"}, "monogrph", "Tides", 2};
    spec.cover = pngOf(120, 180);
    // Each text is the review's content and its source, parted by a bar, as the checks on
    // "content" and "source" below show.
    spec.reviews = {QStringLiteral("Mine|myreview"), QStringLiteral("Theirs|Kirkus")};
    const AppBookRef book = store(spec);
    // Language and publisher are set after store() and not stored again, so finding them in the
    // OPF shows that it is written from the book object handed in.
    book->book()->setLanguage(QStringLiteral("en"));
    book->book()->setPublisher(QStringLiteral("Harbour Press"));

    // The flag true lets the folder be created; with false a book without a folder gets none, as
    // NoFolderNoMetadata checks.
    const FolderItem folder = files.bookStoreMetadataToLibrary(book, true);
    ASSERT_FALSE(folder.isNull());
    // The levels are the type's label ("monogrph" becomes "Book"), the first author alone, the
    // series, and the title behind its number in four digits: 2 gives "0002-Waves".
    EXPECT_EQ(folder.path(), booksPath() + QStringLiteral("/Book/A. Writer/Tides/0002-Waves"));

    ZNTEBookLib::ZNTEBook read;
    ASSERT_TRUE(ZNTEBookLib::bookMetadataFromOPFFile(read, folder.child(QStringLiteral("metadata.opf"))));
    EXPECT_EQ(read.title(), QStringLiteral("Waves"));
    EXPECT_EQ(read.authors(), QStringList({"A. Writer", "B. Other"}));
    EXPECT_EQ(read.ownerCollection(), QStringLiteral("Tides"));
    EXPECT_EQ(read.indexInOwnerCollection(), 2);
    EXPECT_EQ(read.language(), QStringLiteral("en"));
    EXPECT_EQ(read.publisher(), QStringLiteral("Harbour Press"));
    EXPECT_EQ(read.coverFile().name(), QStringLiteral("cover.jpg")) << "the OPF names the cover";

    // The cover went in as a PNG. It must come out as a real JPEG, not merely under that name, and
    // with its size unchanged.
    QImageReader cover(folder.path() + QStringLiteral("/cover.jpg"));
    EXPECT_EQ(cover.format(), QByteArray("jpeg"));
    EXPECT_EQ(cover.size(), QSize(120, 180));

    const QVariantList reviews = reviewsIn(folder.path());
    // Must stop the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(reviews.size(), 2);
    EXPECT_EQ(Dictionary::fromVariant(reviews.at(0)).value(QStringLiteral("content")).toString(), QStringLiteral("Mine"));
    EXPECT_EQ(Dictionary::fromVariant(reviews.at(0)).value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
    EXPECT_EQ(Dictionary::fromVariant(reviews.at(1)).value(QStringLiteral("content")).toString(), QStringLiteral("Theirs"));
    EXPECT_EQ(Dictionary::fromVariant(reviews.at(1)).value(QStringLiteral("pubDate")).toString(), QStringLiteral("2024-05-02"));
}

TEST_F(BookFilesTest, WritingAgainReplacesAndKeepsOldReviewsWithoutNewOnes)
{
    BookSpec spec{"Dune", {"Ann"}};
    spec.cover = pngOf(60, 90);
    spec.reviews = {QStringLiteral("First|Kirkus")};
    const AppBookRef book = store(spec);
    const FolderItem folder = files.bookStoreMetadataToLibrary(book, true);
    ASSERT_FALSE(folder.isNull());

    book->book()->setPublisher(QStringLiteral("Second Press"));
    book->book()->setCover(pngOf(80, 100));
    book->setAvailableReviews({});
    // The flag is false this time: the folder exists already, so it is found and written to again,
    // and the same folder is returned.
    ASSERT_EQ(files.bookStoreMetadataToLibrary(book, false), folder);

    ZNTEBookLib::ZNTEBook read;
    ASSERT_TRUE(ZNTEBookLib::bookMetadataFromOPFFile(read, folder.child(QStringLiteral("metadata.opf"))));
    EXPECT_EQ(read.publisher(), QStringLiteral("Second Press"));
    // The sizes differ, 60 by 90 before and 80 by 100 now, so a cover that was not replaced would
    // be noticed.
    EXPECT_EQ(QImageReader(folder.path() + QStringLiteral("/cover.jpg")).size(), QSize(80, 100));
    EXPECT_EQ(reviewsIn(folder.path()).size(), 1) << "no reviews now: the old file stays";
}

TEST_F(BookFilesTest, NoFolderNoMetadata)
{
    const AppBookRef book = store({"Nowhere", {"Ann"}});
    const QStringList before = tree();
    // Without a folder and without leave to create one the answer is a null folder, and the tree
    // shows that nothing was left on disk.
    EXPECT_TRUE(files.bookStoreMetadataToLibrary(book, false).isNull());
    EXPECT_EQ(tree(), before);
    // A null book gives a null folder too, even when creating is allowed.
    EXPECT_TRUE(files.bookStoreMetadataToLibrary(nullptr, true).isNull());
}

TEST_F(BookFilesTest, AMetadataFileInTheWayIsReported)
{
    const AppBookRef book = store({"Blocked", {"Ann"}});
    // mkpath() also creates the book's own folder on the way, so the failure comes from writing
    // metadata.opf and not from a missing folder.
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Ann/Blocked/metadata.opf")); // a folder where the file goes
    ScopedErrorRecorder errors;
    EXPECT_TRUE(files.bookStoreMetadataToLibrary(book, true).isNull());
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_TRUE(errors.reports().first().message.contains(QLatin1String("Blocked")));
    // The book has no files to copy; the metadata that cannot be written is enough to make the
    // copy fail.
    EXPECT_FALSE(files.bookCopyToLibrary(book, true));
}

// A link planted at a metadata file's name is refused, never written
// through: the file it points to keeps its bytes, the write is reported, and
// the book's copy fails.
TEST_F(BookFilesTest, ALinkAtAMetadataFileIsNeverWrittenThrough)
{
    const char* const names[] = {"metadata.opf", "reviews.plist"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Gives "Linked metadata" and "Linked reviews": each name gets a book and a folder of its
        // own, and the title carries no dot.
        const QString title = QStringLiteral("Linked %1").arg(QString::fromLatin1(name).section(u'.', 0, 0));
        BookSpec spec{title, {"Ann"}, "", "", -1, {source(title + QStringLiteral(".epub"))}};
        // Needed for the second name: a book without reviews writes no reviews.plist, and the link
        // would never be met.
        spec.reviews = {QStringLiteral("Fine|Paper")};
        const AppBookRef book = store(spec);
        const QString folder = booksPath() + QStringLiteral("/Book/Ann/") + title;
        // The folder is made by hand before the book's first write, so that the link is already
        // there when the metadata is written.
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString outside = source(title + QStringLiteral("-outside.txt"), "outside bytes");
        ASSERT_TRUE(QFile::link(outside, folder + u'/' + QString::fromLatin1(name)));
        ScopedErrorRecorder errors;
        EXPECT_TRUE(files.bookStoreMetadataToLibrary(book, true).isNull());
        EXPECT_FALSE(errors.reports().isEmpty());
        EXPECT_FALSE(files.bookCopyToLibrary(book, true));
        EXPECT_EQ(readFile(outside), "outside bytes");
        // The link itself stays as well: it is neither followed nor replaced by a regular file.
        EXPECT_TRUE(QFileInfo(folder + u'/' + QString::fromLatin1(name)).isSymLink());
    }
}

TEST_F(BookFilesTest, CoverJpgKeepsAJpegCoverAsItIsAndEncodesAnyOtherPicture)
{
    struct Row {
        const char* why;
        QByteArray cover;
        bool sameBytes;
    };
    // The last row starts with the two bytes that open a JPEG, so a look at those alone would pass
    // it through unchanged. It must be found unreadable and give way to the default cover.
    const QList<Row> rows = {
        {"a JPEG cover, written as it is", pictureOf(90, 140, "JPEG", 95), true},
        {"a PNG cover, encoded as JPEG", pictureOf(90, 140, "PNG"), false},
        {"bytes that are no picture: the default cover as JPEG", QByteArray("\xff\xd8 not a picture"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        BookSpec spec{row.why, {"Ann"}};
        spec.cover = row.cover;
        const FolderItem folder = files.bookStoreMetadataToLibrary(store(spec), true);
        ASSERT_FALSE(folder.isNull());
        const QByteArray written = readFile(folder.path() + QStringLiteral("/cover.jpg"));
        // Equal bytes prove that the JPEG was not encoded a second time.
        EXPECT_EQ(written == row.cover, row.sameBytes);
        // A buffer has no file name, so the format is told from the bytes and not from the ending
        // ".jpg".
        QBuffer buffer;
        buffer.setData(written);
        QImageReader cover(&buffer);
        EXPECT_EQ(cover.format(), QByteArray("jpeg"));
        // Only the PNG row needs the size checked: the JPEG is compared byte for byte, and the
        // default cover has a size this test does not know.
        if (row.cover.startsWith("\x89PNG")) {
            EXPECT_EQ(cover.size(), QSize(90, 140));
        }
        // Decodes the whole picture, since a sound header alone does not prove that the rest can
        // be read.
        EXPECT_FALSE(cover.read().isNull());
    }
}
