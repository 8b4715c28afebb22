// Every book format through the book model's one entry point,
// AppBookKinds::ebookForFile(file, true), with the standard readers installed:
// real files made by the tools that write them, and what each record reads.

#include "BookFileFixtures.h"
#include "model/book/AppBookKinds.h"
#include "BookTestSupport.h"

#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ebook/record/PublicationDate.h"
#include "ebook/extraction/LibXmlLock.h"
#include "ebook/readers/ReaderFixtures.h"
#include "model/book/AppBookReaders.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

const char* const kClassNames[] = {"ZNTEBookEPUB", "ZNTEBookHTMLZ", "AppEBookMOBI", "AppEBookKindle",
                                   "ZNTEBookHTML", "ZNTEBookPDF",   "ZNTEBookODT",  "ZNTEBookRTF",
                                   "ZNTEBookComic", "ZNTEBookDejaVu", "ZNTEBookCHM", "ZNTEBookLIT"};

class BookRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { AppBookReaders::installStandardReaders(); }
    void TearDown() override
    {
        for (const char* name : kClassNames)
            AppBookReaders::registerMaker(QString::fromLatin1(name), {});
        AppBookReaders::setConsumerMaker({});
    }
};

// The identifiers as the record stores them ("ISBN|978..." or a bare value).
QString identifierTexts(const ZNTEBookLib::ZNTEBook& record)
{
    return record.valueForKey(QStringLiteral("identifier")).toStringList().join(QLatin1Char(' '));
}

bool decodes(const std::optional<QByteArray>& picture)
{
    return picture && !QImage::fromData(*picture).isNull();
}

} // namespace

// One row per kind of book file: the record's class, format, type, title,
// authors, an identifier, series and index, pages, images and a cover that
// decodes. A title equal to the file name's stem means the record read none.
TEST_F(BookRecordsTest, EveryFormatReadsItsOwnMetadata)
{
    struct Row {
        const char* file;
        const char* className;
        const char* extension;   // of the record's format entry
        const char* type;
        const char* title;
        const char* authors;     // joined by "|"
        const char* identifier;  // a text the identifiers hold; "" for none asked
        const char* series;
        qint64 index;
        qint64 pages;
        qint64 images;           // -1: at least one
        bool cover;
    };
    const Row rows[] = {
        {"book2.epub", "ZNTEBookEPUB", "epub", "Electronic Book", "Harbour Tales", "Ann Writer", "9780306406157", "", -1, 0, 2, true},
        {"book3.epub", "ZNTEBookEPUB", "epub", "Electronic Book", "Harbour Tales", "Ann Writer", "9780306406157", "", -1, 0, 2, true},
        {"book.ibooks", "ZNTEBookEPUB", "ibooks", "Electronic Book", "Harbour Tales", "Ann Writer", "9780306406157", "", -1, 0, 2, true},
        {"book.mobi", "AppEBookMOBI", "mobi", "Electronic Book", "Harbour Tales", "Ann Writer", "", "", -1, 0, -1, true},
        {"book.prc", "AppEBookMOBI", "mobi", "Electronic Book", "Harbour Tales", "Ann Writer", "", "", -1, 0, -1, true},
        // A Kindle book's series lives in its package only when the writer put it there (not ebook-convert).
        {"book.azw", "AppEBookKindle", "azw", "Electronic Book", "Harbour Tales", "Ann Writer", "", "", -1, 0, -1, true},
        {"book.azw3", "AppEBookKindle", "azw3", "Electronic Book", "Harbour Tales", "Ann Writer", "", "", -1, 0, -1, true},
        {"info.pdf", "ZNTEBookPDF", "pdf", "PDF Document", "Tide Tables", "Smith, John|Doe, Jane", "", "", -1, 2, 2, true},
        {"xmp.pdf", "ZNTEBookPDF", "pdf", "PDF Document", "Tide Tables", "Smith, John|Jane Doe", "", "", -1, 2, 2, true},
        // Locked without its password: nothing of it can be read.
        {"locked.pdf", "ZNTEBookPDF", "pdf", "PDF Document", "locked", "", "", "", -1, 0, 0, false},
        // Its picture and its thumbnail, which is the cover.
        {"Essay.odt", "ZNTEBookODT", "odt", "Electronic Book", "Harbour Tales", "Ann Writer", "", "", -1, 0, 2, true},
        {"Letter.rtf", "ZNTEBookRTF", "rtf", "RTF Document", "Caf\u00e9 \u20ac", "Ann Writer", "", "", -1, 12, 0, false},
        {"Notes.rtfd", "ZNTEBookRTF", "rtfd", "RTF Document", "Field Notes", "", "", "", -1, 0, 2, true},
        {"readme.txt", "ZNTEBookRTF", "txt", "Plain Text Document", "readme", "", "", "", -1, 0, 0, false},
        {"story.html", "ZNTEBookHTML", "html", "Electronic Book", "story", "", "", "", -1, 0, 0, false},
        {"Travel Notes", "ZNTEBookHTML", "html", "Electronic Book", "Travel Notes", "Ann Writer", "9780306406157", "Journeys", 3, 2, 1, true},
        {"book.htmlz", "ZNTEBookHTMLZ", "htmlz", "Electronic Book", "Zipped Pages", "Ann Writer", "", "Harbour", 2, 0, 1, true},
        {"strip.cbz", "ZNTEBookComic", "????", "Comic Book", "strip", "", "", "", -1, 3, 3, true},
        {"strip.cbr", "ZNTEBookComic", "????", "Comic Book", "strip", "", "", "", -1, 3, 3, true},
        {"strip.cb7", "ZNTEBookComic", "????", "Comic Book", "strip", "", "", "", -1, 3, 3, true},
        {"strip.cbt", "ZNTEBookComic", "????", "Comic Book", "strip", "", "", "", -1, 3, 3, true},
        {"strip.lzh", "ZNTEBookComic", "????", "Comic Book", "strip", "", "", "", -1, 3, 3, true},
        {"Atlas.djvu", "ZNTEBookDejaVu", "djvu", "Electronic Book", "Atlas", "", "", "", -1, 2, 2, true},
        {"Guide.chm", "ZNTEBookCHM", "chm", "Electronic Book", "User Guide", "", "", "", -1, 2, 1, true},
        {"Story.lit", "ZNTEBookLIT", "lit", "Electronic Book", "Story", "", "", "", -1, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const QString file = BookFileFixtures::fixture(QString::fromLatin1(r.file));
        ASSERT_FALSE(file.isEmpty()) << BookFileFixtures::why(QString::fromLatin1(r.file)).toStdString();
        const ZNTEBookLib::ZNTEBookRef record = AppBookKinds::ebookForFile(FolderItem(file), true);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->classname(), QString::fromLatin1(r.className));
        EXPECT_EQ(record->format()->extension(), QString::fromLatin1(r.extension));
        EXPECT_EQ(record->type(), QString::fromLatin1(r.type));
        EXPECT_EQ(record->title(), QString::fromUtf8(r.title));
        EXPECT_EQ(record->authors().join(QLatin1Char('|')), QString::fromLatin1(r.authors));
        EXPECT_TRUE(identifierTexts(*record).contains(QString::fromLatin1(r.identifier))) << identifierTexts(*record).toStdString();
        EXPECT_EQ(record->ownerCollection(), QString::fromLatin1(r.series));
        EXPECT_EQ(record->indexInOwnerCollection(), r.index);
        EXPECT_EQ(record->numberOfPages(), r.pages);
        if (r.images < 0)
            EXPECT_GE(record->numberOfImages(), 1);
        else
            EXPECT_EQ(record->numberOfImages(), r.images);
        EXPECT_EQ(decodes(record->cover()), r.cover);
        EXPECT_EQ(record->metadataSourceType(), QStringLiteral("FILE"));
        EXPECT_FALSE(record->location().isEmpty());
    }
}

// What the rows above cannot show in one column each.
TEST_F(BookRecordsTest, FormatSpecificValues)
{
    const auto load = [](const char* name) {
        const QString file = BookFileFixtures::fixture(QString::fromLatin1(name));
        EXPECT_FALSE(file.isEmpty()) << BookFileFixtures::why(QString::fromLatin1(name)).toStdString();
        return file.isEmpty() ? nullptr : AppBookKinds::ebookForFile(FolderItem(file), true);
    };

    // PDF Info: keywords at ",", the subject, the creation day; the creator
    // (the program that made it) is no publisher.
    const auto info = load("info.pdf");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->keywords(), QStringList({"tides", "harbours"}));
    EXPECT_EQ(info->category(), QStringLiteral("Oceans"));
    EXPECT_EQ(info->publisher(), QString());
    ASSERT_TRUE(info->pubblicationDate());
    EXPECT_EQ(info->pubblicationDate()->text(), QStringLiteral("2019-07-04"));
    EXPECT_FALSE(info->isProtected());
    // A page other than the cover renders at one pixel per point.
    const std::optional<QByteArray> second = info->image(2);
    ASSERT_TRUE(decodes(second));
    EXPECT_EQ(QImage::fromData(*second).size(), QSize(200, 300));

    // XMP only: its Dublin Core and pdf:Keywords; rating, kind and audience stay unset.
    const auto xmp = load("xmp.pdf");
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->keywords(), QStringList({"tides", "harbours"}));
    EXPECT_EQ(xmp->category(), QStringLiteral("Oceans"));
    EXPECT_EQ(xmp->synopsis(), QStringLiteral("When the sea comes \u2013 caf\u00e9 tides.")) << "the packet's UTF-8 read whole";
    EXPECT_EQ(xmp->language(), QStringLiteral("en"));
    EXPECT_EQ(xmp->publisher(), QStringLiteral("Port Press;Quay Books"));
    EXPECT_EQ(xmp->type(), QStringLiteral("PDF Document"));
    EXPECT_EQ(xmp->rating(), 0.0);
    EXPECT_TRUE(xmp->audience().isEmpty());

    const auto locked = load("locked.pdf");
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isProtected());

    // RTF: the information group decoded in its code page, statistics and the day.
    const auto rtf = std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookRTF>(load("Letter.rtf"));
    ASSERT_TRUE(rtf);
    EXPECT_EQ(rtf->keywords(), QStringList({"coffee", "tea"}));
    EXPECT_EQ(rtf->wordsCount(), 3400);
    EXPECT_EQ(rtf->charactersCount(), 20000);
    ASSERT_TRUE(rtf->pubblicationDate());
    EXPECT_EQ(rtf->pubblicationDate()->text(), QStringLiteral("2019-07-04"));
    EXPECT_TRUE(rtf->rtfData().startsWith(QLatin1String("{\\rtf1")));

    // EPUB: the MIME type of the package; Kindle: its EPUB part's.
    const auto epub = load("book3.epub");
    ASSERT_TRUE(epub);
    EXPECT_EQ(epub->valueForKey(QStringLiteral("mimetype")).toString(), QStringLiteral("application/epub+zip"));
    EXPECT_EQ(epub->language(), QStringLiteral("en"));

    // The comic's pages in natural order: 1.png is the cover and page 1.
    const auto comic = load("strip.cbz");
    ASSERT_TRUE(comic);
    EXPECT_EQ(QImage::fromData(*comic->cover()).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(comic->packaged());
}

// A file its class refuses keeps its name and place: an import loses nothing.
TEST_F(BookRecordsTest, RefusedFileKeepsNameAndLocation)
{
    QTemporaryDir dir;
    // Not an EPUB at all, but named so: the EPUB record reads an empty package.
    const QString fake = writeFile(dir.filePath(QStringLiteral("Broken Book.epub")), "not a zip");
    const auto record = AppBookKinds::ebookForFile(FolderItem(fake), true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->classname(), QStringLiteral("ZNTEBookEPUB"));
    EXPECT_EQ(record->title(), QStringLiteral("Broken Book"));
    EXPECT_FALSE(record->location().isEmpty());
    EXPECT_EQ(record->numberOfImages(), 0);
    EXPECT_FALSE(record->cover());

    // A folder named like a book: no reader takes it, the record keeps the whole name.
    QDir(dir.path()).mkpath(QStringLiteral("Stories.epub"));
    const auto folder = AppBookKinds::ebookForFile(FolderItem(dir.filePath(QStringLiteral("Stories.epub"))), true);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->title(), QStringLiteral("Stories.epub"));
    EXPECT_FALSE(folder->location().isEmpty());
    EXPECT_EQ(folder->metadataSourceType(), QStringLiteral("FILE"));
}

// Loaded to be read: the same values, no cover drawn (the reader shows page
// 1 itself), and a PDF hands its opened document over once.
TEST_F(BookRecordsTest, ARecordLoadedForReadingDrawsNoCover)
{
    for (const char* name : {"info.pdf", "Atlas.djvu"}) {
        SCOPED_TRACE(name);
        const QString file = BookFileFixtures::fixture(QString::fromLatin1(name));
        ASSERT_FALSE(file.isEmpty()) << BookFileFixtures::why(QString::fromLatin1(name)).toStdString();
        const ZNTEBookLib::ZNTEBookRef catalogued = AppBookKinds::ebookForFile(FolderItem(file), true);
        const ZNTEBookLib::ZNTEBookRef read = AppBookKinds::ebookForFile(FolderItem(file), true, true);
        ASSERT_TRUE(catalogued && read);
        EXPECT_TRUE(read->isForReading());
        EXPECT_EQ(read->title(), catalogued->title());
        EXPECT_EQ(read->numberOfImages(), catalogued->numberOfImages());
        EXPECT_TRUE(catalogued->cover());
        EXPECT_FALSE(read->cover());
        EXPECT_TRUE(read->image(1)) << "page 1 is still had when asked for";
    }
    const QString file = BookFileFixtures::fixture(QStringLiteral("info.pdf"));
    const auto read = std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookPDF>(AppBookKinds::ebookForFile(FolderItem(file), true, true));
    const auto catalogued = std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookPDF>(AppBookKinds::ebookForFile(FolderItem(file), true));
    ASSERT_TRUE(read && catalogued);
    const auto document = read->takeOpenedDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), quint32(read->numberOfPages()));
    EXPECT_FALSE(read->takeOpenedDocument());
    EXPECT_FALSE(catalogued->takeOpenedDocument()) << "a record of a catalogue keeps no file open";
}

// A MOBI or Kindle book catalogued (listed, imported) unpacks its header and
// pictures alone, its text neither decompressed nor parsed: it never waits
// for the process-wide libxml2 lock that the text's parse holds (a folder of
// them was read one book at a time), and it gives the metadata, the cover
// and the pictures that the whole book gives.
TEST_F(BookRecordsTest, AMobiBookCataloguedGivesWhatTheWholeBookGives)
{
    for (const char* name : {"book.mobi", "book.prc", "book.azw3", "book.azw"}) {
        SCOPED_TRACE(name);
        const QString file = BookFileFixtures::fixture(QString::fromLatin1(name));
        ASSERT_FALSE(file.isEmpty()) << BookFileFixtures::why(QString::fromLatin1(name)).toStdString();
        ZNTEBookLib::ZNTEBookRef catalogued;
        {
            std::optional<QMutexLocker<QMutex>> held(LibXmlLock::hold()); // another parse at work
            std::atomic<bool> done{false};
            std::thread reader([&] {
                catalogued = AppBookKinds::ebookForFile(FolderItem(file), true);
                done = true;
            });
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(done) << "the catalogue's read waited for the libxml2 lock";
            held.reset();
            reader.join();
        }
        const ZNTEBookLib::ZNTEBookRef whole = AppBookKinds::ebookForFile(FolderItem(file), true, true);
        ASSERT_TRUE(catalogued && whole);
        EXPECT_EQ(catalogued->title(), whole->title());
        EXPECT_EQ(catalogued->authors(), whole->authors());
        EXPECT_EQ(catalogued->publisher(), whole->publisher());
        EXPECT_EQ(catalogued->language(), whole->language());
        EXPECT_EQ(identifierTexts(*catalogued), identifierTexts(*whole));
        EXPECT_EQ(catalogued->valueForKey(QStringLiteral("mimetype")).toString(),
                  whole->valueForKey(QStringLiteral("mimetype")).toString());
        ASSERT_TRUE(decodes(catalogued->cover()));
        EXPECT_EQ(*catalogued->cover(), whole->cover().value_or(QByteArray()));
        ASSERT_GT(whole->numberOfImages(), 0);
        ASSERT_EQ(catalogued->numberOfImages(), whole->numberOfImages());
        for (qint64 i = 1; i <= whole->numberOfImages(); ++i)
            EXPECT_EQ(catalogued->image(i), whole->image(i)) << "picture " << i;
    }
}

// A scanned DjVu page is large (an A4 page at 300 dpi is 2,480 x 3,508): its
// cover is that page drawn fitted into 1,000 x 1,000, proportions kept, not a
// picture of the whole page at its own resolution.
TEST_F(BookRecordsTest, ADjvuCoverIsDrawnAtACoversSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage scan(2480, 3508, QImage::Format_RGB888);
    scan.fill(Qt::white);
    {
        QPainter painter(&scan);
        painter.fillRect(QRect(200, 300, 2000, 400), Qt::black);
    }
    ASSERT_TRUE(scan.save(dir.filePath(QStringLiteral("scan.ppm"))));
    const ToolResult made = ReaderFixtures::runTool(
        QStringLiteral("c44"), {QStringLiteral("-dpi"), QStringLiteral("300"), QStringLiteral("scan.ppm"), QStringLiteral("Scan.djvu")},
        dir.path());
    ASSERT_TRUE(made.succeeded()) << made.errorText.toStdString();
    const ZNTEBookLib::ZNTEBookRef record = AppBookKinds::ebookForFile(FolderItem(dir.filePath(QStringLiteral("Scan.djvu"))), true);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->cover());
    const QImage cover = QImage::fromData(*record->cover());
    ASSERT_FALSE(cover.isNull());
    EXPECT_LE(cover.width(), 1000);
    EXPECT_EQ(cover.height(), 1000);
    EXPECT_NEAR(double(cover.width()) / cover.height(), 2480.0 / 3508.0, 0.01);
    EXPECT_LT(record->cover()->size(), 1024 * 1024);
}
