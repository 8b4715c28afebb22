// Book kinds by extension, localised versions in language folders, and the
// text form that carries a book between library windows.
#include "BookTestSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/ZNTXmlPlistParser.h"
#include "model/book/AppBookFolder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QUrl>

namespace {

// Reports itself valid without a connected database, so a book can have an owning library with
// nothing but a root folder.
class RootedLibrary : public TestLibrary {
public:
    bool isValid() const override { return true; }
};

class BookTextForm : public BookTest {
protected:
    // A stored book of a library rooted at root, with an EPUB inside it.
    OpenBookRef libraryBook(const QString& root, qint64 id = 12)
    {
        // The fixture holds the library too, so it lives until the end of the test whatever the
        // record does with its owner.
        mLibrary = std::make_shared<RootedLibrary>();
        mLibrary->setRoot(FolderItem(root));
        auto book = bookWith("Dragged", "en", {"Ann Lee"});
        book->resource()->setId(id);
        book->resource()->setOwner(mLibrary);
        // The file name carries the suffix of the default id, 12. A caller passing another id
        // still gets a file ending in _12.
        book->addFormat(formatOfFile(root + "/Books/Dragged/Dragged_12.epub"));
        return book;
    }
    static QString urlOf(const QString& path) { return QUrl::fromLocalFile(path).toString(); }
    // The text of a book, with its lists replaced.
    static QString textWith(const QString& root, const QStringList& urls, const QStringList& locUrls)
    {
        Dictionary d = Dictionary::create();
        d.setValue("title", QString("Forged"));
        // An empty root is written as an empty string, not as a URL, which is how a text without a
        // stated library looks.
        d.setValue("ownerdb_rootfolder", root.isEmpty() ? QString() : urlOf(root));
        d.setValue("book_urls", QVariant(QVariantList(urls.begin(), urls.end())));
        d.setValue("book_locurls", QVariant(QVariantList(locUrls.begin(), locUrls.end())));
        ZNTCoreLib::ZNTXmlPlistParser writer;
        writer.setData(d.toVariant());
        return writer.toString();
    }
    std::shared_ptr<RootedLibrary> mLibrary;
};

} // namespace

TEST(BookKinds, ExtensionsAndViewability)
{
    // The extension is compared without regard to case, but the dot is required and a trailing
    // space is not trimmed.
    EXPECT_TRUE(AppBookKinds::isEBookExtension(".EPUB"));
    EXPECT_FALSE(AppBookKinds::isEBookExtension("epub"));
    EXPECT_FALSE(AppBookKinds::isEBookExtension(".epub "));
    const FolderItem pdf("/nowhere/Book.PDF");
    EXPECT_TRUE(AppBookKinds::isEBook(pdf));
    EXPECT_FALSE(AppBookKinds::isComicBook(pdf));
    EXPECT_TRUE(AppBookKinds::isPDFBook(pdf));
    // A file without an extension and a null item are ordinary input here: the three questions
    // answer false for both.
    for (const FolderItem& item : {FolderItem("/nowhere/README"), FolderItem()}) {
        EXPECT_FALSE(AppBookKinds::isEBook(item));
        EXPECT_FALSE(AppBookKinds::isComicBook(item));
        EXPECT_FALSE(AppBookKinds::isPDFBook(item));
    }
    EXPECT_TRUE(AppBookKinds::isComicBook(FolderItem("/x/Comic.cba")));
    EXPECT_TRUE(AppBookKinds::isComicBook(FolderItem("/x/Old.lzh")));
    // Format names are given without the dot, unlike the extensions above. An unknown or empty
    // name counts as not viewable.
    for (const char* yes : {"cbr", "PDF", "djv", "rtfd", "htmlz", "chm"})
        EXPECT_TRUE(AppBookKinds::isBookFormatViewable(yes)) << yes;
    for (const char* no : {"ibooks", "prc", "lit", "doc", "docx", "???", ""})
        EXPECT_FALSE(AppBookKinds::isBookFormatViewable(no)) << no;
}

TEST_F(BookTextForm, RenderableOnlyThroughAViewableFileThatExists)
{
    auto book = bookWith("R");
    // Both conditions are tried apart: first existing files of formats that cannot be viewed, then
    // a viewable format whose file is missing. The EPUB is the first to meet both, and the missing
    // PDF stays out of viewableFormats().
    book->addFormat(formatOfFile(outsidePath("r.prc")), formatOfFile(outsidePath("r.lit")));
    EXPECT_FALSE(book->canBeRendered());
    book->addFormat(formatAt("pdf", outsidePath("missing.pdf")));
    EXPECT_FALSE(book->canBeRendered());
    book->addFormat(formatOfFile(outsidePath("r.epub")));
    EXPECT_TRUE(book->canBeRendered());
    const auto viewable = book->viewableFormats();
    ASSERT_EQ(viewable.size(), 1);
    EXPECT_EQ(viewable.first()->format(), QString("epub"));
}

// A file inside a library is looked for in the book's own library, which
// need not be the current one; a book of no library looks in the current.
TEST_F(BookTextForm, RenderableThroughAFileOfItsOwnLibrary)
{
    const QString root = outsidePath("Other");
    writeFile(root + "/Books/R/r.epub", "PK");
    mLibrary = std::make_shared<RootedLibrary>();
    mLibrary->setRoot(FolderItem(root));
    auto stored = bookWith("Stored");
    stored->resource()->setId(12);
    stored->resource()->setOwner(mLibrary);
    stored->addFormat(libraryFormat("epub", "Books/R/r.epub"));
    // Same relative path as the stored book, but without an owner, so it is resolved against the
    // current library, where the file does not exist yet. Writing it there later changes the
    // answer without touching the book, so the earlier false was not remembered.
    auto loose = bookWith("Loose");
    loose->addFormat(libraryFormat("epub", "Books/R/r.epub"));
    EXPECT_TRUE(stored->canBeRendered());
    EXPECT_FALSE(loose->canBeRendered()) << "not in the current library";
    writeFile(libraryPath("Books/R/r.epub"), "PK");
    EXPECT_TRUE(loose->canBeRendered());
}

TEST_F(BookTextForm, LocalisedVersionsGoToLanguageFoldersAndBack)
{
    const QString root = outsidePath("Lib");
    auto book = libraryBook(root);
    // The odd name tests the suffix removal. The base name fr.epub_12 loses _12 once and becomes
    // fr.epub, and adding the extension gives fr.epub.epub.
    auto french = std::make_shared<DBResourceFormat>(FolderItem(
        writeFile(root + "/Books/Dragged/fr.epub_12.epub", "fr")), QString("fr"));
    // The code contains a slash and is not two letters. Used as a folder name it would make a
    // folder e, so this format has to be left out completely.
    auto bad = std::make_shared<DBResourceFormat>(FolderItem(
        writeFile(root + "/Books/Dragged/x.epub", "x")), QString("e/"));
    book->addFormat(french, bad);
    const QString out = outsidePath("out");
    QDir().mkpath(out);
    AppBookFolder(*book).pp_exportFormatsLocalizedToFolder(FolderItem(out));
    EXPECT_TRUE(QFile::exists(out + "/fr/fr.epub.epub")) << "id suffix removed once";
    QStringList made;
    // Hidden entries and subfolders are included, so a stray folder or working file would show up
    // in the list. The iterator promises no order, hence the sort before comparing.
    QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        made.append(QDir(out).relativeFilePath(it.next()));
    made.sort();
    EXPECT_EQ(made, (QStringList{"fr", "fr/fr.epub.epub"})) << "a code that is no language makes nothing";

    // Neither a hidden file nor a picture is a version of the book; the import has to pass over
    // both and take the one EPUB exported before.
    writeFile(out + "/fr/.hidden.epub", "h");
    writeFile(out + "/fr/picture.png", "p");
    AppBook::FormatList found;
    AppBookFolder::p_importFormatsLocalizedFromFolder(FolderItem(out + "/fr"), found);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->localizedLanguage(), QString("fr"));
    // The language comes from the folder's name. Images is no language code, so its EPUB is not
    // taken, and the list handed in again keeps its one entry.
    writeFile(out + "/Images/book.epub", "b");
    AppBookFolder::p_importFormatsLocalizedFromFolder(FolderItem(out + "/Images"), found);
    EXPECT_EQ(found.size(), 1);
}

TEST_F(BookTextForm, RoundTripBetweenLibraries)
{
    const QString root = outsidePath("Lib");
    auto book = libraryBook(root);
    // The cover is a PNG encoded into memory; its unequal sides, 30 by 40, let the size identify
    // it after the round trip.
    book->book()->setCover([] {
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }());
    book->addFormat(std::make_shared<DBResourceFormat>(
        FolderItem(writeFile(root + "/Books/Dragged/de.epub", "de")), QString("de")));
    const QString text = book->toString();
    // Reads the keys straight from the text, so a mistake made alike in writing and reading would
    // still be noticed. The suffix is an underscore and the id: 12 gives _12, and a book that was
    // not given an id gives _0.
    const Dictionary d = Dictionary::fromVariant(ZNTCoreLib::ZNTXmlPlistParser(text).data());
    EXPECT_EQ(d.value("book_idsuffix").toString(), QString("_12"));
    EXPECT_EQ(d.value("ownerdb_rootfolder").toString(), urlOf(root));
    EXPECT_EQ(d.value("book_rootfolder").toString(), urlOf(root + "/Books/Dragged"));

    // This book starts without a record, id or owner, so what it knows afterwards, including the
    // root folder of the other library, came from the text.
    OpenBook back;
    back.fromString(text);
    EXPECT_EQ(back.book()->title(), QString("Dragged"));
    EXPECT_EQ(back.book()->authors(), QStringList{"Ann Lee"});
    EXPECT_EQ(back.ownerDBRootFolder(), FolderItem(root));
    EXPECT_EQ(back.imageForCover().size(), QSize(30, 40));
    ASSERT_EQ(back.availableFormats().size(), 1);
    // No library folder is passed in, yet the file resolves to its full path, so the format read
    // back does not depend on the receiving library.
    EXPECT_EQ(back.fileForFormat(back.availableFormats().first(), FolderItem()),
              FolderItem(root + "/Books/Dragged/Dragged_12.epub"));
    ASSERT_EQ(back.availableLocalizations().size(), 1);
    EXPECT_EQ(back.availableLocalizations().first()->localizedLanguage(), QString("de"));

    EXPECT_EQ(Dictionary::fromVariant(ZNTCoreLib::ZNTXmlPlistParser(bookWith("N")->toString()).data())
                  .value("book_idsuffix").toString(), QString("_0"));
}

// A file named in the text becomes a format only if the text states a library root, the file lies
// below that root and its extension is that of a book. Entries that fail are dropped and the rest
// of the text is still read.
TEST_F(BookTextForm, RefusesFilesOutsideTheStatedLibraryOrWithoutABookExtension)
{
    const QString root = outsidePath("Lib");
    const QString inside = writeFile(root + "/Books/ok.epub", "ok");
    const QString notBook = writeFile(root + "/Books/secret.txtx", "s");
    const QString outside = writeFile(outsidePath("elsewhere/other.epub"), "o");
    // As plain text this path begins with the root, so comparing prefixes would accept it.
    // Resolved, Lib/Books/../../elsewhere leaves Lib and ends in the neighbouring folder.
    const QString climbing = urlOf(root + "/Books/../../elsewhere/other.epub");
    struct Row { const char* why; QString root; QStringList urls; QStringList loc; int formats; };
    const Row rows[] = {
        {"inside with book extension", root, {urlOf(inside)}, {}, 1},
        {"no book extension", root, {urlOf(notBook)}, {}, 0},
        {"outside the library", root, {urlOf(outside)}, {}, 0},
        {"climbing out with ..", root, {climbing}, {}, 0},
        {"no library stated", QString(), {urlOf(inside)}, {"de|" + urlOf(inside)}, 0},
        {"not a URL", root, {QString("::not a url")}, {}, 0},
        {"language code not two letters", root, {}, {"../|" + urlOf(inside), "deu|" + urlOf(inside)}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        OpenBook book;
        book.fromString(textWith(r.root, r.urls, r.loc));
        // Both lists are added up, so an entry that slipped into the wrong one would be counted as
        // well.
        EXPECT_EQ(book.availableFormats().size() + book.availableLocalizations().size(), r.formats);
    }
    OpenBook untouched;
    {
        ScopedErrorRecorder quiet;
        untouched.fromString("<not a plist");
    }
    // Text that cannot be parsed raises no exception and leaves the book without a title.
    EXPECT_TRUE(untouched.book()->title().isEmpty());
}
