// A book's formats, the files behind them and library-relative locations.
#include "BookTestSupport.h"

#include "database/records/DBLocation.h"

#include <QFile>
#include <QUrl>

namespace {

// Fully encoded so that the text can be compared with a stored location or a link's href: a blank
// becomes %20 and a double quote %22.
QString url(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Keeps the list's order and the letter case of each name, so comparing with the result checks
// both. "PDF" from a.PDF does not pass as "pdf".
QStringList names(const AppBook::FormatList& formats)
{
    QStringList list;
    for (const DBResourceFormatRef& format : formats)
        list.append(format->format());
    return list;
}

} // namespace

class BookFormats : public BookTest {};

// A book that was given no format still answers resourceFormat(), with a placeholder record. That
// record is not counted among the available formats, so a non-null main format says nothing about
// whether there is a file.
TEST_F(BookFormats, ABookWithoutFileHasThePlaceholder)
{
    const OpenBookRef book = bookWith(QStringLiteral("Paper"));
    const DBResourceFormatRef main = book->resourceFormat();
    EXPECT_EQ(main->format(), QStringLiteral("???"));
    EXPECT_EQ(main->description(), QStringLiteral("Special/Any"));
    // Shared pointers are compared here, so the second call must return the very same record and
    // not merely one with equal content.
    EXPECT_EQ(book->resourceFormat(), main);               // built once
    EXPECT_TRUE(book->availableFormats().isEmpty());
    for (const char* name : {"???", "epub", ""})
        EXPECT_FALSE(book->hasFormat(QString::fromLatin1(name))) << name;
    EXPECT_EQ(AppBook::htmlLinkForFormat(main, FolderItem()), QString());
    EXPECT_TRUE(book->firstAvailableFile().isNull());
}

// With no format added, the main format is made from the file the metadata names. Its length is
// the file size in whole kilobytes: 1536 / 1024 = 1.5 gives 1 KB. A size that comes to 0 KB, such
// as 1023 bytes, gives way to the page count, so 12 pages read "12 pp"; with no pages either it
// stays 0 KB.
TEST_F(BookFormats, MainFormatFromTheMetadataRecordsFile)
{
    struct Row { const char* why; qint64 bytes; qint64 pages; double length; const char* unit; };
    const Row rows[] = {
        {"two kilobytes whatever the pages", 2048, 30, 2, "KB"},
        {"under a kilobyte, with pages", 1023, 12, 12, "pp"},
        {"under a kilobyte, without pages", 1023, 0, 0, "KB"},
        {"fraction dropped", 1536, 0, 1, "KB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QString path = outsidePath(QStringLiteral("book.epub"));
        // The rows share one path, so the file is written anew with the row's size. It has to be
        // there before resourceFormat() runs, because the length comes from it.
        writeFile(path, QByteArray(row.bytes, 'x'));
        const OpenBookRef book = bookWith(QStringLiteral("A"));
        // Location, page count and id are set before the first call of resourceFormat(), since the
        // main format is built then and kept for later calls.
        book->book()->setLocation(url(path));
        book->book()->setNumberOfPages(row.pages);
        book->resource()->setId(4);
        const DBResourceFormatRef main = book->resourceFormat();
        EXPECT_DOUBLE_EQ(main->length(), row.length);
        EXPECT_EQ(main->lengthUnit(), QString::fromLatin1(row.unit));
        EXPECT_EQ(main->resourceID(), 4);
        EXPECT_EQ(main->location()->dataType(), QStringLiteral("urlType"));
        EXPECT_EQ(AppBook::fileForFormat(main, FolderItem()), FolderItem(path));
    }
}

// The steps work on one book and build on each other: three formats, second files for formats
// already held, records that are refused, localised copies, then id and hiding. The expected count
// of 3 carries through from the first step.
TEST_F(BookFormats, AddingFormats)
{
    const OpenBookRef book = bookWith(QStringLiteral("A"));
    const auto epub = formatOfFile(outsidePath(QStringLiteral("a.epub")));
    const auto pdf = formatOfFile(outsidePath(QStringLiteral("a.PDF")));
    const auto mobi = formatOfFile(outsidePath(QStringLiteral("a.mobi")));
    book->resourceFormat();                                // a placeholder first, as a loaded book may have
    book->addFormat(epub, pdf, mobi);
    // The first record added takes the placeholder's place as main format and heads the list; the
    // others follow in the order given.
    EXPECT_EQ(book->resourceFormat(), epub);
    EXPECT_EQ(names(book->availableFormats()), (QStringList{QStringLiteral("epub"), QStringLiteral("PDF"),
                                                            QStringLiteral("mobi")}));
    // The metadata's location follows the main format and is held as an encoded URL, not as a
    // plain path.
    EXPECT_EQ(book->book()->location(), url(outsidePath(QStringLiteral("a.epub"))));

    // Another PDF lends its location to the one held; it is not held itself.
    const auto secondPdf = formatOfFile(outsidePath(QStringLiteral("other/b.pdf")));
    // The name "pdf" matches the "PDF" already held because letter case is ignored, so the list
    // stays at three.
    book->addFormat(AppBook::FormatList{secondPdf});
    EXPECT_EQ(book->availableFormats().size(), 3);
    // Both records now refer to one location object, so the held PDF points to other/b.pdf.
    EXPECT_EQ(pdf->location(), secondPdf->location());
    EXPECT_FALSE(book->availableFormats().contains(secondPdf));

    // Another EPUB only redirects the metadata record's location.
    const auto epubLocation = epub->location();
    // The main format is treated differently from the others: its record keeps its own location.
    // From here on the metadata names other/b.EPUB while resourceFormat() still names a.epub.
    const auto secondEpub = formatOfFile(outsidePath(QStringLiteral("other/b.EPUB")));
    book->addFormat(secondEpub);
    EXPECT_EQ(book->book()->location(), url(outsidePath(QStringLiteral("other/b.EPUB"))));
    EXPECT_EQ(epub->location(), epubLocation);
    EXPECT_EQ(book->resourceFormat(), epub);

    // Nothing without a location, nothing from an invalid record.
    auto noLocation = std::make_shared<DBResourceFormat>(QString());
    noLocation->setFormat(QStringLiteral("txt"));
    auto invalid = std::make_shared<DBResourceFormat>(Dictionary());
    invalid->setLocation(epubLocation);
    // Each argument is refused for a different reason: a name without a location, a location on a
    // record built from an empty Dictionary, and a null reference. None of them may disturb the
    // formats already held.
    book->addFormat(noLocation, invalid, DBResourceFormatRef());
    EXPECT_EQ(book->availableFormats().size(), 3);

    // Localised copies are held apart, twice if given twice.
    const auto french = std::make_shared<DBResourceFormat>(FolderItem(outsidePath(QStringLiteral("a.epub"))), QStringLiteral("fr"));
    book->addFormat(french, french);
    EXPECT_EQ(book->availableLocalizations().size(), 2);
    EXPECT_EQ(book->availableFormats().size(), 3);
    // "fr" is the copy's language and not a format name, so it is not found here.
    EXPECT_FALSE(book->hasFormat(QStringLiteral("fr")));

    // The id is set after the formats were added, yet the records already held must report it.
    book->resource()->setId(9);
    for (const DBResourceFormatRef& format : book->availableFormats())
        EXPECT_EQ(format->resourceID(), 9);
    // Hiding reaches the main format and the others but leaves localised copies alone.
    book->hideFormatsToDB(true);
    EXPECT_TRUE(epub->hiddenToDB());
    EXPECT_TRUE(mobi->hiddenToDB());
    EXPECT_FALSE(french->hiddenToDB());
    // Hidden formats still count for hasFormat(), which ignores letter case both ways: "pdf" finds
    // "PDF" and "EPUB" finds "epub".
    EXPECT_TRUE(book->hasFormat(QStringLiteral("pdf")));
    EXPECT_TRUE(book->hasFormat(QStringLiteral("EPUB")));
}

TEST_F(BookFormats, HasFormatOfTheEmptyText)
{
    const OpenBookRef book = bookWith(QStringLiteral("A"));
    auto nameless = std::make_shared<DBResourceFormat>(QString());
    // The record has a location, so it is not turned away for lacking one, but no format name is
    // set. An empty query must not match it just because both names are empty.
    nameless->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QStringLiteral("/x/y")));
    book->addFormat(nameless);
    EXPECT_FALSE(book->hasFormat(QString()));
}

// removeFormat() matches the name without regard to letter case and returns the record it took
// out, or null when there is none. Removing the main format promotes another one, and the
// metadata's location moves with it.
TEST_F(BookFormats, RemovingFormats)
{
    const OpenBookRef book = bookWith(QStringLiteral("A"));
    const auto epub = formatOfFile(outsidePath(QStringLiteral("a.epub")));
    const auto pdf = formatOfFile(outsidePath(QStringLiteral("a.pdf")));
    const auto mobi = formatOfFile(outsidePath(QStringLiteral("a.mobi")));
    book->addFormat(epub, pdf, mobi);

    EXPECT_EQ(book->removeFormat(QStringLiteral("EPUB"), false), epub);
    EXPECT_EQ(book->resourceFormat(), mobi);               // the last other format
    // Of pdf and mobi the later one moved up. The list opens with the main format, so the order is
    // now mobi, pdf and not the order of adding.
    EXPECT_EQ(names(book->availableFormats()), (QStringList{QStringLiteral("mobi"), QStringLiteral("pdf")}));
    EXPECT_EQ(book->book()->location(), url(outsidePath(QStringLiteral("a.mobi"))));
    EXPECT_TRUE(QFile::exists(outsidePath(QStringLiteral("a.epub"))));   // not asked, not in a library

    EXPECT_EQ(book->removeFormat(QStringLiteral("PDF"), false), pdf);
    // An unknown name is no error: the result is null and the formats stay as they were.
    EXPECT_EQ(book->removeFormat(QStringLiteral("djvu"), false), nullptr);
    EXPECT_EQ(names(book->availableFormats()), QStringList{QStringLiteral("mobi")});

    EXPECT_EQ(book->removeFormat(QStringLiteral("mobi"), false), mobi);
    EXPECT_TRUE(book->availableFormats().isEmpty());
    // With the last format gone the location is cleared. That is why resourceFormat() on the next
    // line has no file to start from and falls back to the placeholder.
    EXPECT_EQ(book->book()->location(), QString());
    EXPECT_EQ(book->resourceFormat()->format(), QStringLiteral("???")); // built again from the metadata
}

// Points XDG_DATA_HOME at a temporary folder, so files moved to the trash land in its Trash/files
// folder, where the tests can look for them, and not in the trash of the user running them.
class BookFilesToTrash : public BookTest {
protected:
    void SetUp() override
    {
        BookTest::SetUp();
        // An invalid temporary folder has an empty path, which would then become the value of the
        // variable. The failed assertion ends the set-up and the test body is not run.
        ASSERT_TRUE(mData.isValid());
        mHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", mData.path().toUtf8());
    }
    // A book kept in the library: its EPUB inside the library folder, a PDF
    // outside it and a text file inside it named by its absolute path.
    OpenBookRef libraryBook()
    {
        // Written by hand because libraryFormat() only names a path, whereas formatOfFile() leaves
        // a file on disk for the other two formats.
        writeFile(libraryPath(QStringLiteral("Books/A/a.epub")), "epub");
        auto book = bookWith(QStringLiteral("A"));
        book->addFormat(libraryFormat(QStringLiteral("epub"), QStringLiteral("Books/A/a.epub")),
                        formatOfFile(outsidePath(QStringLiteral("Downloads/a.pdf"))),
                        formatOfFile(libraryPath(QStringLiteral("Books/A/a.txt"))));
        return book;
    }
    QTemporaryDir mData;
    // Declared after mData and therefore destroyed before it, so the ScopedEnv is gone by the time
    // the folder it names is deleted.
    std::unique_ptr<ScopedEnv> mHome;
};

// The second argument of removeFormat() asks for the file to go as well. For a file outside the
// library that request decides, even though the book itself is stored in the library.
TEST_F(BookFilesToTrash, AFileOutsideTheLibraryIsTouchedOnlyWhenAsked)
{
    auto book = libraryBook();
    ASSERT_TRUE(book->isStoredInLibrary());
    ASSERT_TRUE(book->removeFormat(QStringLiteral("pdf"), false));
    EXPECT_TRUE(QFile::exists(outsidePath(QStringLiteral("Downloads/a.pdf"))));

    // A fresh book is needed, since the first one no longer holds its PDF record.
    auto asked = libraryBook();
    ASSERT_TRUE(asked->removeFormat(QStringLiteral("pdf"), true));
    EXPECT_FALSE(QFile::exists(outsidePath(QStringLiteral("Downloads/a.pdf"))));
    // The file is moved to the trash under its own name and not deleted outright.
    EXPECT_TRUE(QFile::exists(mData.filePath(QStringLiteral("Trash/files/a.pdf"))));
}

// Both removals pass false and the files go all the same, because the book is stored in the
// library and the files lie inside its folder. The text file shows that the place counts and not
// the way it is written: its location is an absolute path.
TEST_F(BookFilesToTrash, TheLibrarysOwnFilesGoWithTheirRecords)
{
    auto book = libraryBook();
    ASSERT_TRUE(book->removeFormat(QStringLiteral("txt"), false));
    EXPECT_FALSE(QFile::exists(libraryPath(QStringLiteral("Books/A/a.txt"))));
    ASSERT_TRUE(book->removeFormat(QStringLiteral("epub"), false));
    EXPECT_FALSE(QFile::exists(libraryPath(QStringLiteral("Books/A/a.epub"))));
    // The PDF lies outside the folder, so it outlives both removals.
    EXPECT_TRUE(QFile::exists(outsidePath(QStringLiteral("Downloads/a.pdf"))));
}

// Lying in the library folder is not enough. This book's one format has an absolute location, so
// the book does not count as stored in the library and its file stays, unlike a.txt in the test
// above.
TEST_F(BookFilesToTrash, ABookOutsideTheLibraryKeepsItsFilesUnlessAsked)
{
    auto book = bookWith(QStringLiteral("A"));
    book->addFormat(formatOfFile(libraryPath(QStringLiteral("loose.epub"))));
    ASSERT_FALSE(book->isStoredInLibrary());
    ASSERT_TRUE(book->removeFormat(QStringLiteral("epub"), false));
    EXPECT_TRUE(QFile::exists(libraryPath(QStringLiteral("loose.epub"))));
}

// fileForFormat() turns a location into an existing file or a null item. The second argument is
// the library root for relative locations; a null item stands for the current library.
TEST_F(BookFormats, FilesOfFormats)
{
    writeFile(libraryPath(QStringLiteral("Books/A/a.epub")), "x");
    const auto relative = libraryFormat(QStringLiteral("epub"), QStringLiteral("Books/A/a.epub"));
    const FolderItem inLibrary(libraryPath(QStringLiteral("Books/A/a.epub")));
    EXPECT_EQ(AppBook::fileForFormat(relative, FolderItem()), inLibrary);
    // A root that is a file is no library: the current library serves.
    EXPECT_EQ(AppBook::fileForFormat(relative, FolderItem(libraryPath(QStringLiteral("Books/A/a.epub")))), inLibrary);
    // Another library that lacks the file.
    EXPECT_TRUE(AppBook::fileForFormat(relative, FolderItem(mOutside.path())).isNull());
    // Capital letters in the tag count as well.
    auto capitals = std::make_shared<DBResourceFormat>(QString());
    capitals->setFormat(QStringLiteral("epub"));
    capitals->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QByteArray("Books/A/a.epub"),
                                                                         QStringLiteral("binaryType:QUERNFIELD.FOLVANE.PATH")));
    EXPECT_EQ(AppBook::fileForFormat(capitals, FolderItem()), inLibrary);
    // A "#" in a file name is part of the name.
    writeFile(libraryPath(QStringLiteral("Books/C# Intro/C# Intro.pdf")), "x");
    // The leading slash does not make the path absolute: the location's tag marks it as relative
    // to the library. Read as a URL, the name would break off at "#", where a fragment begins.
    EXPECT_EQ(AppBook::fileForFormat(libraryFormat(QStringLiteral("pdf"), QStringLiteral("/Books/C# Intro/C# Intro.pdf")),
                                     FolderItem()),
              FolderItem(libraryPath(QStringLiteral("Books/C# Intro/C# Intro.pdf"))));
    // A relative path never leads out of the library.
    writeFile(outsidePath(QStringLiteral("secret.txt")), "x");
    // Goes up one level from the library and into the outside folder by its name. The file was
    // written just before, so the null result comes from where the path leads and not from a
    // missing file.
    const QString escape = QStringLiteral("../") + QFileInfo(mOutside.path()).fileName() + QStringLiteral("/secret.txt");
    EXPECT_TRUE(AppBook::fileForFormat(libraryFormat(QStringLiteral("txt"), escape), FolderItem()).isNull());

    EXPECT_TRUE(AppBook::fileForFormat(nullptr, FolderItem()).isNull());
    // A record without any location gives a null item, just like a null record.
    EXPECT_TRUE(AppBook::fileForFormat(std::make_shared<DBResourceFormat>(QString()), FolderItem()).isNull());
    const auto web = std::make_shared<DBResourceFormat>(QString());
    // A web address names no local file, so the result is null here too.
    web->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QStringLiteral("https://example.org/a.epub")));
    EXPECT_TRUE(AppBook::fileForFormat(web, FolderItem()).isNull());
}

// Formats stay in the list when their files vanish, so the search has to check the disk. With epub
// and pdf deleted it passes the main format and the second one and stops at mobi.
TEST_F(BookFormats, FirstAvailableFileSkipsMissingFiles)
{
    const OpenBookRef book = bookWith(QStringLiteral("A"));
    const auto epub = formatOfFile(outsidePath(QStringLiteral("a.epub")));
    const auto pdf = formatOfFile(outsidePath(QStringLiteral("a.pdf")));
    const auto mobi = formatOfFile(outsidePath(QStringLiteral("a.mobi")));
    book->addFormat(epub, pdf, mobi);
    QFile::remove(outsidePath(QStringLiteral("a.epub")));
    QFile::remove(outsidePath(QStringLiteral("a.pdf")));
    EXPECT_EQ(book->firstAvailableFile(), FolderItem(outsidePath(QStringLiteral("a.mobi"))));
    QFile::remove(outsidePath(QStringLiteral("a.mobi")));
    EXPECT_TRUE(book->firstAvailableFile().isNull());
}

// There are three outcomes: a link when the file exists, a bold label when it does not, and an
// empty text for a null record. The label is the format name in capitals.
TEST_F(BookFormats, HtmlLinks)
{
    // A raw double quote in the path would end the href attribute early, so the link must carry it
    // as %22, which url() produces.
    const auto pdf = formatOfFile(outsidePath(QStringLiteral("a \"b\".pdf")));
    EXPECT_EQ(AppBook::htmlLinkForFormat(pdf, FolderItem()),
              QStringLiteral("<a href=\"") + url(outsidePath(QStringLiteral("a \"b\".pdf"))) + QStringLiteral("\">PDF</a>"));
    EXPECT_EQ(AppBook::htmlLinkForFormat(formatAt(QStringLiteral("epub"), outsidePath(QStringLiteral("gone.epub"))),
                                         FolderItem()),
              QStringLiteral("<strong>EPUB</strong>"));
    // The name is put in capitals first and escaped afterwards: "<b>" becomes "<B>" and then
    // &lt;B&gt;. The other order would give &LT;B&GT;.
    EXPECT_EQ(AppBook::htmlLinkForFormat(formatAt(QStringLiteral("<b>"), outsidePath(QStringLiteral("gone"))), FolderItem()),
              QStringLiteral("<strong>&lt;B&gt;</strong>"));
    // A localised copy is labelled with its language, not its format. The lone constructor
    // argument is that language, which is why the other tests pass an empty QString there.
    const auto french = std::make_shared<DBResourceFormat>(QStringLiteral("fr"));
    french->setFormat(QStringLiteral("epub"));
    french->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(outsidePath(QStringLiteral("gone.epub"))));
    // The expected name is looked up so that the test does not depend on the wording of the
    // language list.
    const QString language = AppModelEnvironment::shared()->localizedLists().longLanguageName(QStringLiteral("fr"));
    EXPECT_EQ(AppBook::htmlLinkForFormat(french, FolderItem()), QStringLiteral("<strong>") + language + QStringLiteral("</strong>"));
    EXPECT_EQ(AppBook::htmlLinkForFormat(nullptr, FolderItem()), QString());
}

// A library-relative location becomes a file URL if the file exists, and null if it does not. A
// location that is already absolute is copied without looking for the file.
TEST_F(BookFormats, RelativeToAbsolute)
{
    writeFile(libraryPath(QStringLiteral("Books/A/a.epub")), "x");
    const auto present = AppBook::relativeToAbsoluteFormatLocation(
        libraryFormat(QStringLiteral("epub"), QStringLiteral("Books/A/a.epub")), FolderItem());
    ASSERT_TRUE(present);
    EXPECT_EQ(present->dataType(), QStringLiteral("urlType"));
    EXPECT_EQ(present->toString(), url(libraryPath(QStringLiteral("Books/A/a.epub"))));
    EXPECT_FALSE(AppBook::relativeToAbsoluteFormatLocation(
        libraryFormat(QStringLiteral("epub"), QStringLiteral("Books/B/b.epub")), FolderItem()));

    const auto missingPath = formatAt(QStringLiteral("epub"), outsidePath(QStringLiteral("gone.epub")));
    missingPath->location()->setLabel(QStringLiteral("label"));
    const auto copy = AppBook::relativeToAbsoluteFormatLocation(missingPath, FolderItem());
    ASSERT_TRUE(copy);
    // The result is an object of its own, so changing it leaves the record's location untouched,
    // while type, text and label are carried over.
    EXPECT_NE(copy, missingPath->location());
    EXPECT_EQ(copy->dataType(), QStringLiteral("pathType"));
    EXPECT_EQ(copy->toString(), outsidePath(QStringLiteral("gone.epub")));
    EXPECT_EQ(copy->label(), QStringLiteral("label"));
}

// The new path is made relative to the given root and tagged as a library path. The format's own
// file must exist, but the target need not: none of the paths in the table has been created as a
// file.
TEST_F(BookFormats, AbsoluteToRelative)
{
    const QString root = mOutside.filePath(QStringLiteral("library root"));
    QDir().mkpath(root);
    const auto stored = formatOfFile(outsidePath(QStringLiteral("a.epub")));
    struct Row { const char* why; QString path; const char* relative; };
    // The root has to match as whole folders from the start of the path. "library root 2/a.epub"
    // begins with the same letters but goes on with a blank instead of a slash, and "library
    // root/../secret/a.epub" comes down to "secret/a.epub" beside the root.
    const Row rows[] = {
        {"folder's letter case ignored", mOutside.filePath(QStringLiteral("Library Root/Books/A/a.epub")), "Books/A/a.epub"},
        {"exact", root + QStringLiteral("/x.pdf"), "x.pdf"},
        {"outside the library", mOutside.filePath(QStringLiteral("elsewhere/library root/a.epub")), nullptr},
        {"a sibling with a longer name", root + QStringLiteral(" 2/a.epub"), nullptr},
        {"climbing out", root + QStringLiteral("/../secret/a.epub"), nullptr},
        {"the folder itself", root, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto relative = AppBook::absoluteToRelativeFormatLocation(stored, row.path, FolderItem(root));
        if (!row.relative) {
            EXPECT_FALSE(relative);
            continue;
        }
        ASSERT_TRUE(relative);
        EXPECT_EQ(relative->toString(), QString::fromLatin1(row.relative));
        EXPECT_EQ(relative->dataType(), QStringLiteral("binaryType:quernfield.folvane.path"));
    }
    // A location that is already relative is not converted again, and a format whose file is
    // missing is refused, even though the target path lies inside the root in both cases.
    EXPECT_FALSE(AppBook::absoluteToRelativeFormatLocation(
        libraryFormat(QStringLiteral("epub"), QStringLiteral("Books/A/a.epub")), root + QStringLiteral("/a"), FolderItem(root)));
    EXPECT_FALSE(AppBook::absoluteToRelativeFormatLocation(
        formatAt(QStringLiteral("epub"), outsidePath(QStringLiteral("gone.epub"))), root + QStringLiteral("/a"), FolderItem(root)));

    // Made relative, the file is found again below the library.
    writeFile(root + QStringLiteral("/Books/A/a.epub"), "x");
    auto moved = std::make_shared<DBResourceFormat>(QString());
    moved->setFormat(QStringLiteral("epub"));
    moved->setLocation(AppBook::absoluteToRelativeFormatLocation(stored, root + QStringLiteral("/Books/A/a.epub"),
                                                                 FolderItem(root)));
    EXPECT_EQ(AppBook::fileForFormat(moved, FolderItem(root)), FolderItem(root + QStringLiteral("/Books/A/a.epub")));
}
