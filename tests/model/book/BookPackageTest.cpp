// Record classes by format (through a stand-in for the reader libraries)
// and the ".fvbook" package written and read back.
#include "BookTestSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/ZNTXmlPlistParser.h"
#include "model/book/AppBookFolder.h"
#include "model/book/AppBookReaders.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>

namespace {

// Stands in for a per-format record class: remembers which class it plays.
class StandInRecord : public ZNTEBookLib::ZNTEBook {
public:
    // Takes the name by value and moves it into place. The name is all this record adds to its
    // base, so a test can tell which maker built it without any real reader at work.
    explicit StandInRecord(QString className) : playing(std::move(className)) {}
    QString playing;
};

// SetUp and TearDown both walk this one list, so whatever is registered is also withdrawn. A class
// name expected by a test here has to be in the list, otherwise no maker answers for it and
// playing() gives an empty string.
const char* const kClasses[] = {"ZNTEBookComic", "ZNTEBookPDF", "ZNTEBookEPUB", "ZNTEBookODT",
                                "ZNTEBookDejaVu", "ZNTEBookLIT", "ZNTEBookCHM", "AppEBookMOBI",
                                "AppEBookKindle", "ZNTEBookHTMLZ", "ZNTEBookHTML", "ZNTEBookRTF", "AppEBookDOC"};

class BookPackage : public BookTest {
protected:
    void SetUp() override
    {
        BookTest::SetUp();
        for (const char* name : kClasses) {
            const QString className = QString::fromLatin1(name);
            // The lambda captures className by value because the table calls it long after this
            // loop turn's string is gone; a captured reference would dangle.
            AppBookReaders::registerMaker(className, [className] { return std::make_shared<StandInRecord>(className); });
        }
    }
    void TearDown() override
    {
        for (const char* name : kClasses)
            AppBookReaders::registerMaker(QString::fromLatin1(name), {});
        BookTest::TearDown();
    }
    static QString playing(const ZNTEBookLib::ZNTEBookRef& record)
    {
        const auto standIn = std::dynamic_pointer_cast<StandInRecord>(record);
        return standIn ? standIn->playing : QString();
    }
    // Lists files and folders at every depth as paths relative to root, so a test can compare a
    // whole tree at once and a stray entry fails it just as a lacking one does.
    static QStringList entriesBelow(const QString& root)
    {
        QStringList out;
        // Hidden entries are asked for explicitly, since the iterator would otherwise skip them
        // and a leftover dot file would go unnoticed.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(root).relativeFilePath(it.next()));
        // The iterator promises no order, so the list is sorted. The sort is case-sensitive:
        // "Dune.epub" comes before "de", which is why the expected lists put capitals first.
        out.sort();
        return out;
    }
    // A book of the library with an EPUB, a PDF, a German copy and a review.
    OpenBookRef richBook(const QString& title)
    {
        auto book = bookWith(title, "en", {"Ann Lee", "Bo Chen"});
        // The id matches the "_42" ending of the file names below. The export tests expect that
        // ending gone: "Dune_42.epub" becomes "Dune.epub" and "de_42.epub" becomes "de.epub".
        book->resource()->setId(42);
        book->addFormat(formatOfFile(outsidePath("lib/Dune_42.epub")), formatOfFile(outsidePath("lib/Dune_42.pdf")));
        book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(writeFile(outsidePath("lib/de_42.epub"), "de")),
                                                           QString("de")));
        book->addReview(std::make_shared<DBReviews>(QStringLiteral("A classic")));
        // Width and height differ, so a cover read back with its sides swapped or scaled would
        // fail the size checks.
        QImage cover(50, 70, QImage::Format_RGB32);
        cover.fill(Qt::darkRed);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named: a buffer has no file name whose suffix could decide it.
        cover.save(&buffer, "PNG");
        book->book()->setCover(bytes);
        return book;
    }
};

} // namespace

TEST_F(BookPackage, RecordClassFollowsTheReaderTable)
{
    struct Row { const char* format; const char* className; };
    // The mixed-case rows ("Pdf", "DOCX") show that letter case does not matter. The last three
    // expect no class; the null string that playing() returns for them compares equal to the empty
    // one in the row.
    const Row rows[] = {{"cba", "ZNTEBookComic"}, {"lzh", "ZNTEBookComic"}, {"PDF", "ZNTEBookPDF"},
                        {"Pdf", "ZNTEBookPDF"}, {"ibooks", "ZNTEBookEPUB"}, {"prc", "AppEBookMOBI"},
                        {"azw", "AppEBookKindle"}, {"txt", "ZNTEBookRTF"}, {"rtfd", "ZNTEBookRTF"},
                        {"doc", "AppEBookDOC"}, {"DOCX", "AppEBookDOC"}, {"???", ""}, {"zip", ""}, {"", ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(playing(AppBookKinds::ebookForFormat(r.format)), QString(r.className));
    }
    // Word documents are books too (recorded by their names).
    const auto letter = AppBookKinds::bookForFile(FolderItem(writeFile(outsidePath("Letter.doc"), "d")), false);
    ASSERT_TRUE(letter);
    EXPECT_EQ(playing(letter->book()), QString("AppEBookDOC"));
    const auto cbz = AppBookKinds::bookForFormat("cbz", "Comic");
    ASSERT_TRUE(cbz);
    EXPECT_EQ(cbz->book()->title(), QString("Comic"));
    // Takes one maker away in mid-test. The other tests do not notice, because SetUp registers the
    // whole list again before each of them.
    AppBookReaders::registerMaker("ZNTEBookPDF", {});
    EXPECT_EQ(AppBookKinds::ebookForFormat("pdf"), nullptr) << "no reader installed, no record";
}

TEST_F(BookPackage, RecordOfAFileOrFolderWithoutReadingIt)
{
    const QString novel = writeFile(outsidePath("Novel.epub"), "not really an epub");
    // With false as second argument the contents are not opened for metadata: the text written
    // above is no EPUB, yet the class follows from the name and the title stays the whole file
    // name, suffix included.
    const auto record = AppBookKinds::ebookForFile(FolderItem(novel), false);
    EXPECT_EQ(playing(record), QString("ZNTEBookEPUB"));
    EXPECT_EQ(record->title(), QString("Novel.epub"));
    EXPECT_EQ(record->metadataSourceType(), QString("FILE"));
    writeFile(outsidePath("Notes.rtfd/TXT.rtf"), "r");
    writeFile(outsidePath("Site/index.html"), "h");
    QDir().mkpath(outsidePath("Book.epub/OEBPS"));
    writeFile(outsidePath("Photos/a.png"), "p");
    EXPECT_EQ(playing(AppBookKinds::ebookForFile(FolderItem(outsidePath("Notes.rtfd")), false)), QString("ZNTEBookRTF"));
    EXPECT_EQ(playing(AppBookKinds::ebookForFile(FolderItem(outsidePath("Site")), false)), QString("ZNTEBookHTML"));
    EXPECT_EQ(playing(AppBookKinds::ebookForFile(FolderItem(outsidePath("Book.epub")), false)), QString("ZNTEBookEPUB"));
    // A folder holding nothing but a picture is no book and gives no record. The next check shows
    // the same for a path that does not exist, even when reading is asked for.
    EXPECT_EQ(AppBookKinds::ebookForFile(FolderItem(outsidePath("Photos")), false), nullptr);
    EXPECT_EQ(AppBookKinds::ebookForFile(FolderItem(outsidePath("gone.epub")), true), nullptr);
}

TEST_F(BookPackage, RoundTripKeepsLayoutCoverReviewsAndFormats)
{
    auto book = richBook("Dune: Part/One");
    const QString target = outsidePath("export");
    QDir().mkpath(target);
    const FolderItem folder = AppBookFolder(*book).p_exportFolderNative(FolderItem(target));
    // The colon and the slash of the title each become "-", so "Dune: Part/One" gives "Dune-
    // Part-One", and the package inside carries the folder's name too.
    EXPECT_EQ(folder.name(), QString("Dune- Part-One"));
    EXPECT_EQ(entriesBelow(target),
              (QStringList{"Dune- Part-One", "Dune- Part-One/Books", "Dune- Part-One/Books/Dune.epub",
                           "Dune- Part-One/Books/Dune.pdf", "Dune- Part-One/Books/de",
                           "Dune- Part-One/Books/de/de.epub", "Dune- Part-One/Dune- Part-One.fvbook",
                           "Dune- Part-One/Dune- Part-One.fvbook/cover.jpg",
                           "Dune- Part-One/Dune- Part-One.fvbook/metadata.plist"}));
    EXPECT_EQ(QImage(folder.path() + "/Dune- Part-One.fvbook/cover.jpg").size(), QSize(50, 70));

    OpenBook back;
    // Reading starts from the outer folder that the export returned, not from the ".fvbook" inside
    // it; the inner one alone is refused with error 1000 in a later test.
    back.deserialize(folder);
    EXPECT_EQ(back.error(), 0);
    EXPECT_EQ(back.book()->title(), QString("Dune: Part/One")) << "metadata.plist wins over the file name";
    EXPECT_EQ(back.book()->authors(), (QStringList{"Ann Lee", "Bo Chen"}));
    EXPECT_EQ(playing(back.book()), QString("ZNTEBookEPUB"));
    EXPECT_EQ(back.imageForCover().size(), QSize(50, 70));
    ASSERT_EQ(back.availableReviews().size(), 1);
    EXPECT_EQ(back.availableReviews().first()->content(), QString("A classic"));
    QStringList formats;
    for (const auto& f : back.availableFormats())
        formats.append(f->format());
    // The German copy is not among these: it is listed under the localizations, checked next. The
    // two formats come back in the order in which they were added.
    EXPECT_EQ(formats, (QStringList{"epub", "pdf"}));
    ASSERT_EQ(back.availableLocalizations().size(), 1);
    EXPECT_EQ(back.availableLocalizations().first()->localizedLanguage(), QString("de"));

    // The same book again refreshes its package in place.
    book->book()->setPublisher("Ace");
    EXPECT_EQ(AppBookFolder(*book).p_exportFolderNative(FolderItem(target)), folder);
    EXPECT_EQ(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(BookPackage, AnotherBookOfTheSameTitleGetsItsOwnFolder)
{
    const QString target = outsidePath("export");
    QDir().mkpath(target);
    // The temporary book lives until the end of the full expression, so it is still there while
    // the export runs.
    const FolderItem first = AppBookFolder(*richBook("Same")).p_exportFolderNative(FolderItem(target));
    // Taken before the second export, so that the comparison below can show that not a byte of the
    // first package changed.
    const QByteArray firstMetadata = readFile(first.path() + "/Same.fvbook/metadata.plist");
    const FolderItem second = AppBookFolder(*bookWith("Same")).p_exportFolderNative(FolderItem(target));
    EXPECT_NE(first, second);
    EXPECT_EQ(second.name(), QString("Same_1"));
    EXPECT_TRUE(QFile::exists(second.path() + "/Same_1.fvbook/metadata.plist"));
    EXPECT_EQ(readFile(first.path() + "/Same.fvbook/metadata.plist"), firstMetadata) << "first untouched";
    OpenBook back;
    back.deserialize(second);
    EXPECT_EQ(back.error(), 0);
}

TEST_F(BookPackage, HostileTitlesStayInsideTheTarget)
{
    const QString target = outsidePath("export");
    for (const QString& title : {QStringLiteral("../../escape"), QStringLiteral("a/b"),
                                 QStringLiteral(".."), QStringLiteral("bad\x01\nname"), QStringLiteral("/abs")}) {
        SCOPED_TRACE(title.toStdString());
        // Each title starts from an empty target; a folder left by an earlier turn could take the
        // name and add a number to the new one. The target is made again because this call removes
        // it as well.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        const FolderItem folder = AppBookFolder(*bookWith(title)).p_exportFolderNative(FolderItem(target));
        ASSERT_FALSE(folder.isNull());
        EXPECT_EQ(folder.parent(), FolderItem(target));
        // Lists everything in the outside directory and keeps the paths that do not begin with
        // "export". None may remain, so the export wrote nothing beside its target.
        EXPECT_EQ(entriesBelow(outsidePath(".")).filter(QRegularExpression("^(?!export)")).size(), 0);
    }
}

TEST_F(BookPackage, WhatIsNotAPackageIsNotRead)
{
    const QString target = outsidePath("export");
    QDir().mkpath(target);
    const FolderItem folder = AppBookFolder(*richBook("Pack")).p_exportFolderNative(FolderItem(target));
    // Three things that are no book folder: the inner package by itself, a path that does not
    // exist and a null item. Each gets a fresh OpenBook, so no error is carried over from the turn
    // before.
    for (const FolderItem& item : {folder.child("Pack.fvbook"), FolderItem(outsidePath("nothing")), FolderItem()}) {
        OpenBook book;
        book.deserialize(item);
        EXPECT_EQ(book.error(), 1000);
    }
    // Serialising into a folder that does not exist writes nothing.
    richBook("Pack")->serialize(FolderItem(outsidePath("missing/dir")));
    // Looks for the parent "missing" rather than "missing/dir", so a half-made path would be
    // caught too.
    EXPECT_FALSE(QFile::exists(outsidePath("missing")));
}

TEST_F(BookPackage, PlainExportPutsTheFilesStraightIntoTheFolder)
{
    const QString target = outsidePath("plain");
    QDir().mkpath(target);
    auto book = richBook("Dune");
    EXPECT_EQ(book->exportBook(FolderItem(target), ExportKind::DiskFolder), FolderItem(target));
    // Only the book files are written, without cover, metadata or reviews, and the localized copy
    // goes into a folder named after its language.
    EXPECT_EQ(entriesBelow(target), (QStringList{"Dune.epub", "Dune.pdf", "de", "de/de.epub"}));
    for (ExportKind kind : {ExportKind::AppLibrary, ExportKind::Dropbox, ExportKind::GoogleDrive, exportKindOf(7)})
        EXPECT_TRUE(book->exportBook(FolderItem(target), kind).isNull()) << exportKindCode(kind);
    // The four entries are those of the first export, still there after the refused kinds.
    EXPECT_EQ(entriesBelow(target).size(), 4) << "other kinds write nothing";
    // A file as destination writes beside it.
    EXPECT_EQ(book->exportBook(FolderItem(target + "/Dune.epub"), ExportKind::DiskFolder), FolderItem(target));

    // Read back (kind 0, no package, no OPF): the formats without metadata.
    AppBook back(FolderItem(target), ImportSource::Folder);
    EXPECT_EQ(back.availableFormats().size(), 2);
    EXPECT_TRUE(back.availableReviews().isEmpty());
}

TEST_F(BookPackage, CalibreStyleRoundTripWithCoverAndReviews)
{
    const QString target = outsidePath("calibre");
    QDir().mkpath(target);
    auto book = richBook("Dune");
    book->book()->setOwnerCollection("Dune Chronicles");
    book->book()->setIndexInOwnerCollection(1);
    book->book()->setType("comic");
    const FolderItem folder = book->exportBook(FolderItem(target), ExportKind::CalibreFolder);
    // The folder name joins title, series and index, the index padded to three digits: 1 becomes
    // "001", followed by a space before the closing bracket.
    EXPECT_EQ(folder.name(), QString("Dune[Dune Chronicles-001 ]"));
    EXPECT_EQ(entriesBelow(folder.path()), (QStringList{"Dune.epub", "Dune.pdf", "cover.jpg", "de", "de/de.epub",
                                                        "metadata.opf", "reviews.plist"}));
    EXPECT_EQ(QImage(folder.path() + "/cover.jpg").size(), QSize(50, 70));

    auto holder = bookWith("Earlier");
    holder->addReview(std::make_shared<DBReviews>(QStringLiteral("Held before")));
    holder->importFolder(folder, ImportSource::OPFFolder);
    EXPECT_EQ(holder->book()->title(), QString("Dune"));
    EXPECT_EQ(holder->book()->authors(), (QStringList{"Ann Lee", "Bo Chen"}));
    EXPECT_EQ(holder->book()->ownerCollection(), QString("Dune Chronicles"));
    // The holder's own review and the imported one: 1 + 1 = 2. Title and authors, by contrast, are
    // replaced by those of the folder.
    ASSERT_EQ(holder->availableReviews().size(), 2);
    EXPECT_EQ(holder->availableReviews()[1]->content(), QString("A classic")) << "appended after held ones";
    EXPECT_EQ(holder->imageForCover().size(), QSize(50, 70));
    EXPECT_EQ(holder->availableFormats().size(), 2);
    EXPECT_EQ(holder->availableLocalizations().size(), 1);
    // The file names the kind by its label, as other programs show it; read
    // back, the label stands for the code again.
    EXPECT_TRUE(readFile(folder.path() + "/metadata.opf").contains("<dc:type>Comic Book</dc:type>"));
    EXPECT_EQ(holder->resource()->type(), QString("comic"));
    EXPECT_EQ(book->book()->type(), QString("comic")) << "the export leaves the book's code alone";

    // Without a series the folder is the title alone; a second book of that
    // title gets its own folder.
    auto plain = bookWith("Dune");
    // The first book's folder bears its series, so the bare name "Dune" is still free here; the
    // next book of that title finds it taken and gets "Dune_1".
    EXPECT_EQ(plain->exportBook(FolderItem(target), ExportKind::CalibreFolder).name(), QString("Dune"));
    EXPECT_EQ(bookWith("Dune")->exportBook(FolderItem(target), ExportKind::CalibreFolder).name(), QString("Dune_1"));
    auto noReviews = bookWith("Quiet");
    EXPECT_FALSE(QFile::exists(noReviews->exportBook(FolderItem(target), ExportKind::CalibreFolder).path() + "/reviews.plist"));
}

TEST_F(BookPackage, ImportKindsChooseTheReader)
{
    const QString target = outsidePath("kinds");
    QDir().mkpath(target);
    const FolderItem package = richBook("Pkg")->exportBook(FolderItem(target), ExportKind::AppFolder);
    EXPECT_EQ(package.name(), QString("Pkg"));
    EXPECT_EQ(AppBook(package, ImportSource::Folder).book()->title(), QString("Pkg"));
    EXPECT_EQ(AppBook(package, ImportSource::BookPackages).book()->title(), QString("Pkg"));
    // The three reads of one package differ only in the import kind, so an empty title here comes
    // from the kind and not from the folder.
    EXPECT_TRUE(AppBook(package, ImportSource::AppLibrary).book()->title().isEmpty()) << "other kinds read nothing";
    const FolderItem calibre = richBook("Cal")->exportBook(FolderItem(target), ExportKind::CalibreFolder);
    EXPECT_TRUE(AppBook(calibre, ImportSource::BookPackages).book()->title().isEmpty());
    EXPECT_EQ(AppBook(calibre, ImportSource::Folder).book()->title(), QString("Cal"));
    // Hidden entries are passed over.
    QDir().mkpath(calibre.path() + "/.hidden");
    writeFile(calibre.path() + "/.hidden/x.epub", "x");
    writeFile(calibre.path() + "/.secret.epub", "x");
    // Still the EPUB and the PDF of the export: neither the file in the hidden folder nor the
    // hidden file is counted.
    EXPECT_EQ(AppBook(calibre, ImportSource::OPFFolder).availableFormats().size(), 2);
}

TEST_F(BookPackage, HostileSeriesNamesStayInsideTheTarget)
{
    const QString target = outsidePath("series");
    for (const QString& series : {QStringLiteral("../../up"), QStringLiteral("a/b"), QStringLiteral("x\n\x01")}) {
        SCOPED_TRACE(series.toStdString());
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        auto book = bookWith("T");
        // The series becomes part of the folder name, so its slashes, dots and control characters
        // must be made harmless just as those of a title are.
        book->book()->setOwnerCollection(series);
        book->book()->setIndexInOwnerCollection(2);
        const FolderItem folder = book->exportBook(FolderItem(target), ExportKind::CalibreFolder);
        ASSERT_FALSE(folder.isNull());
        EXPECT_EQ(folder.parent(), FolderItem(target));
        EXPECT_EQ(entriesBelow(outsidePath(".")).filter(QRegularExpression("^(?!series)")).size(), 0);
    }
}
