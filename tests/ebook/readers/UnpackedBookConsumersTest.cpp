// The MOBI and Kindle readers: books written by the test MOBI writer and
// unpacked by the book extractor, then hand-made unpacked layouts served
// by a stand-in extractor for the edge cases: bare ampersands, hrefs that
// leave the book, pictures that are missing or hidden, and private unpack
// folders for books of one name.
#include "ebook/readers/AppKindleConsumer.h"
#include "ebook/readers/AppMOBIConsumer.h"
#include "ebook/readers/ZNTEPUBConsumer.h"

#include "ReaderFixtures.h"
#include "ebook/extraction/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ReaderFixtures;
using ZNTArchiveLib::ZNTBundledArchiveConsumer;

namespace {

// The page tests look for this sentence after unpacking. The recindex attribute is the MOBI way to
// point at a picture record and counts from one, while the unpacked file of the same picture
// counts from zero: resource00000.jpg.
const QByteArray kHtml = "<html><body><p>It was a dark night.</p><img recindex=\"00001\"/></body></html>";

// An OPF of the MOBI layout: metadata, manifest and spine (inner XML), and
// the cover named in x-metadata.
QByteArray mobiOpf(const QString& title, const QString& manifest, const QString& spine, const QString& cover)
{
    // The texts go in raw, so a caller can pass a title with a bare ampersand, which strict XML
    // forbids. The four-argument arg() fills all places in one pass: a percent sign in a title is
    // not taken for a place, and %4 may stand before %2.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<package unique-identifier=\"uid\">"
                          "<metadata><dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                          "<dc:title>%1</dc:title></dc-metadata><x-metadata><EmbeddedCover>%4</EmbeddedCover></x-metadata></metadata>"
                          "<manifest>%2</manifest><spine>%3</spine></package>")
        .arg(title, manifest, spine, cover)
        .toUtf8();
}

// Each test gets a new fixture object, and with it an empty temporary folder that is removed at
// the end together with the books and whatever a test left in it.
class UnpackedBookConsumersTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return mDir.filePath(name); }

    QString book(const QString& name, const QString& title = QStringLiteral("Night Book"))
    {
        // The same writer makes the bytes whatever the name, so a .mobi, a .prc and an .azw3 book
        // of one title differ by extension only.
        return writeFile(path(name), ArchiveFixtures::mobi(title, kHtml, mCover));
    }

    // The reader as the book record makes it: without a file, then given the
    // extractor of the book's own consumer.
    template <class T>
    std::shared_ptr<T> open(const QString& file)
    {
        // This consumer is a local that goes at the return; it serves to choose the extractor by
        // the file, and the tests then work with the reader alone.
        const auto consumer = AppBookConsumer::createOnFile(FolderItem(file));
        auto reader = std::make_shared<T>();
        reader->setActiveExtractor(consumer->activeExtractor());
        return reader;
    }

    template <class T>
    std::shared_ptr<T> openInMemory(const QString& name, const Entries& entries)
    {
        // Skips createOnFile and the MOBI unpacking: the entries are taken as the finished
        // unpacked layout, in the order given. The order matters to the row with two packages,
        // where the last one decides.
        return ZNTBundledArchiveConsumer::create<T>(std::make_shared<MemoryExtractor>(path(name), entries));
    }

    // The same bytes are written into the books and compared with what the readers return, so a
    // picture that was encoded again on the way would fail the tests.
    QByteArray mCover = jpeg(10, 14);
    QTemporaryDir mDir;
};

TEST_F(UnpackedBookConsumersTest, MobiAndPrcBooks)
{
    for (const char* name : {"Night.mobi", "Night.prc"}) {
        SCOPED_TRACE(name);
        // Both extensions must give the same result: the expected values below do not depend on
        // the name, except for the name of the unpack folder.
        const auto reader = open<AppMOBIConsumer>(book(QString::fromLatin1(name)));
        EXPECT_EQ(reader->mimeType(), QStringLiteral("application/x-mobipocket-ebook"));
        ASSERT_TRUE(reader->dcElements());
        EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Night Book"));
        EXPECT_EQ(firstValue(reader->dcElements()->creator()), QStringLiteral("Ann Author"));
        ASSERT_TRUE(reader->metadata());
        const FolderItem unpacked = reader->unpackedFolder();
        ASSERT_FALSE(unpacked.isNull());
        // The unpack folder bears the full file name with its extension, here "Night.mobi" or
        // "Night.prc".
        EXPECT_EQ(unpacked.name(), QString::fromLatin1(name));
        const QStringList pages = reader->pagesPaths();
        // Stops here on an empty list, since the next line takes the first page. Page paths are
        // relative to the unpack folder and have to be joined to it before the file can be read.
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_TRUE(readFile(unpacked.path() + u'/' + pages.first()).contains("It was a dark night."));
        EXPECT_EQ(reader->imagesPath(), QStringList({"images/resource00000.jpg"}));
        EXPECT_EQ(reader->images(), QList<QByteArray>({mCover}));
        EXPECT_EQ(reader->cover(), std::optional<QByteArray>(mCover));
        // A picture is found whatever the letter case of the path, since the file on disk is
        // images/resource00000.jpg.
        EXPECT_EQ(reader->imageForPath(QStringLiteral("IMAGES/Resource00000.JPG")), std::optional<QByteArray>(mCover));
        ASSERT_TRUE(reader->navigationPackage());
        EXPECT_TRUE(reader->navigationPackage()->isValid());
    }
}

TEST_F(UnpackedBookConsumersTest, Azw3Book)
{
    const auto reader = open<AppKindleConsumer>(book(QStringLiteral("Night.azw3")));
    // An azw3 book is read through the EPUB part of its unpacked folder, so it reports the type of
    // an EPUB and not the Mobipocket one.
    EXPECT_EQ(reader->mimeType(), QStringLiteral("application/epub+zip"));
    EXPECT_EQ(reader->defaultRenditionPath(), QStringLiteral("OEBPS/content.opf"));
    // Two bases are in use: the rendition path starts inside the mobi8 folder, the package root at
    // the unpack folder, with a closing slash. Page paths follow the second (mobi8/OEBPS/...),
    // picture paths the first (OEBPS/...), so they cannot be joined to the same folder.
    EXPECT_EQ(reader->packageFileRootPath(), QStringLiteral("mobi8/OEBPS/"));
    ASSERT_TRUE(reader->dcElements());
    EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Night Book"));
    const QStringList pages = reader->pagesPaths();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.first().startsWith(QLatin1String("mobi8/OEBPS/")));
    EXPECT_TRUE(readFile(reader->unpackedFolder().path() + u'/' + pages.first()).contains("It was a dark night."));
    EXPECT_EQ(reader->imagesPath(), QStringList({"OEBPS/resource00000.jpg"}));
    EXPECT_EQ(reader->images(), QList<QByteArray>({mCover}));
    EXPECT_EQ(reader->cover(), std::optional<QByteArray>(mCover));
    ASSERT_TRUE(reader->navigationPackage());

    // The finished EPUB reads as an EPUB of the same book.
    const FolderItem epub = reader->epubConvertedFile();
    // The EPUB lies in the unpack folder of the Kindle reader, so that reader has to stay alive
    // while the second one opens the file.
    ASSERT_TRUE(epub.isFile());
    const auto epubReader = ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(std::make_shared<AppBookExtractor>(epub));
    ASSERT_TRUE(epubReader->dcElements());
    EXPECT_EQ(firstValue(epubReader->dcElements()->title()), QStringLiteral("Night Book"));
}

// Two books of one file name, read at the same time, each in its own folder;
// each folder goes with its reader, and a new binding drops the old one.
TEST_F(UnpackedBookConsumersTest, SameNamedBooksUnpackApart)
{
    // Both files are called A.mobi and differ only by folder and title. An unpack folder chosen by
    // file name alone would let the second book overwrite the first.
    const QString first = writeFile(path(QStringLiteral("one/A.mobi")), ArchiveFixtures::mobi("First", kHtml, mCover));
    const QString second = writeFile(path(QStringLiteral("two/A.mobi")), ArchiveFixtures::mobi("Second", kHtml, mCover));
    auto a = open<AppMOBIConsumer>(first);
    const auto b = open<AppMOBIConsumer>(second);
    // The folder items are kept apart from the readers, so that their existence can still be asked
    // after a reader has gone or changed its book.
    const FolderItem aFolder = a->unpackedFolder();
    const FolderItem bFolder = b->unpackedFolder();
    ASSERT_TRUE(aFolder.isFolder());
    ASSERT_TRUE(bFolder.isFolder());
    EXPECT_NE(aFolder, bFolder);
    EXPECT_EQ(firstValue(a->dcElements()->title()), QStringLiteral("First"));
    EXPECT_EQ(firstValue(b->dcElements()->title()), QStringLiteral("Second"));
    // Drops the last reference to the first reader. Its folder must go at once, while the folder
    // of the second reader and the pages in it stay.
    a.reset();
    EXPECT_FALSE(aFolder.exists());
    EXPECT_TRUE(bFolder.isFolder());
    EXPECT_TRUE(QFileInfo(bFolder.path() + u'/' + b->pagesPaths().first()).isFile());

    b->setSource(FolderItem(first)); // a new binding: the old folder goes first
    EXPECT_FALSE(bFolder.exists());
    // The title comes from the newly bound file, which shows that nothing kept from the second
    // book is served after the change.
    EXPECT_EQ(firstValue(b->dcElements()->title()), QStringLiteral("First"));

    const auto kindle = open<AppKindleConsumer>(book(QStringLiteral("K.azw3")));
    const FolderItem kindleFolder = kindle->unpackedFolder();
    ASSERT_TRUE(kindleFolder.isFolder());
    // Taking the extractor away counts as a new binding to nothing: the folder goes and the
    // metadata read before is no longer given out.
    kindle->setActiveExtractor(nullptr);
    EXPECT_FALSE(kindleFolder.exists());
    EXPECT_FALSE(kindle->metadata());
}

TEST_F(UnpackedBookConsumersTest, MobiLayouts)
{
    const QByteArray picture = png(4, 4);
    // The fragment of "text/b.html#x" has to be cut off to give a file path. The third href climbs
    // out of the book and must never become a page.
    const QString pages = QStringLiteral("<item id=\"a\" href=\"a.html\"/><item id=\"b\" href=\"text/b.html#x\"/>"
                                         "<item id=\"out\" href=\"../../etc/passwd\"/>");
    // The expected values of one layout. An empty title or cover means that the reader gives none.
    struct Row {
        const char* why;
        Entries entries;
        QString title;
        QStringList pages;
        QStringList images;
        QByteArray cover;
        bool navigation;
    };
    // An itemref without a usable page keeps its place as an empty string, so positions in the
    // page list match the spine: a, b, A, out gives "a.html", "text/b.html", "", "". Pictures come
    // from the images folder itself, not from the manifest, which is why the row without a package
    // still lists images/z.png. When the last package cannot be parsed the title is empty; the
    // reader does not go back to a.opf and its title "A".
    const Row rows[] = {
        {"a bare ampersand beside a character reference and an entity",
         {{"book.opf", mobiOpf("Tom & Jerry &#233; &amp; co", "", "", "")}}, "Tom & Jerry \u00e9 & co", {}, {}, {}, false},
        {"spine a, b, a and an itemref out of the book",
         {{"book.opf", mobiOpf("T", pages, "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"A\"/><itemref idref=\"out\"/>", "")},
          {"book.ncx", "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap/></ncx>"}},
         "T", {"a.html", "text/b.html", "", ""}, {}, {}, true},
        {"the cover named in another letter case",
         {{"images/cover.jpg", picture}, {"book.opf", mobiOpf("T", "", "<itemref idref=\"a\"/>", "images/COVER.jpg")}},
         "T", {""}, {"images/cover.jpg"}, picture, false},
        {"hidden files, folders inside images, images deeper down and non-pictures are left out",
         {{"images/.hidden.png", picture}, {"images/inner/x.png", picture}, {"sub/images/y.png", picture},
          {"images/notes.txt", "text"}, {"images/z.png", picture},
          {"book.opf", mobiOpf("T", "", "", "images/notes.txt")}},
         "T", {}, {"images/z.png"}, {}, false},
        {"the last package decides, even one that does not parse",
         {{"a.opf", mobiOpf("A", "", "", "")}, {"b.opf", "<package><metadata>"}}, "", {}, {}, {}, false},
        {"no package", {{"images/z.png", picture}}, "", {}, {"images/z.png"}, {}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto reader = openInMemory<AppMOBIConsumer>(QStringLiteral("Book.mobi"), r.entries);
        // Without a readable package there may be no Dublin Core set at all, which counts here as
        // an empty title.
        EXPECT_EQ(reader->dcElements() ? firstValue(reader->dcElements()->title()) : QString(), r.title);
        EXPECT_EQ(reader->pagesPaths(), r.pages);
        EXPECT_EQ(reader->imagesPath(), r.images);
        EXPECT_EQ(reader->images().size(), r.images.size());
        EXPECT_EQ(reader->cover().value_or(QByteArray()), r.cover);
        EXPECT_EQ(reader->cover().value_or(QByteArray()), r.cover); // again, from what was kept
        EXPECT_EQ(reader->navigationPackage() != nullptr, r.navigation);
    }
    // An ampersand is escaped unless it begins a complete reference. In the sample the first one
    // is followed by a blank and "&c" has no semicolon, so both become &amp;, while &#x41; and
    // &lt; stay as they are.
    EXPECT_EQ(AppMOBIConsumer::escapedBareAmpersands(QStringLiteral("a & b &#x41; &lt; &c")),
              QStringLiteral("a &amp; b &#x41; &lt; &amp;c"));
}

TEST_F(UnpackedBookConsumersTest, KindleLayouts)
{
    const QByteArray picture = png(4, 4);
    const QByteArray other = jpeg(3, 3);
    // The local name hides the fixture function of the same name, so calls in this test have to be
    // written with ReaderFixtures:: in front.
    const QByteArray container = ReaderFixtures::container({"OEBPS/content.opf"});
    // The reader must look for the rootfiles element by name; taking the first child of the root
    // would give it the comment.
    const QByteArray commented = "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                 "<!-- note --><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>";
    // The hrefs are relative to OEBPS. "My%20Cover.png" must be decoded to find the file with a
    // blank, "../shared/x.jpg" leaves OEBPS but stays within mobi8 and counts, gone.png has no
    // file and is left out, and the last picture climbs out of the book.
    const QString manifest = QStringLiteral(
        "<item id=\"a\" href=\"Text/a.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"b\" href=\"Text/b.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"cover\" href=\"Images/My%20Cover.png\" media-type=\"image/png\"/>"
        "<item id=\"gone\" href=\"Images/gone.png\" media-type=\"image/png\"/>"
        "<item id=\"up\" href=\"../shared/x.jpg\" media-type=\"image/jpeg\"/>"
        "<item id=\"out\" href=\"../../../../etc/passwd\" media-type=\"image/png\"/>"
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>");
    // The guide names a page as the cover, yet the rows expect the picture of the manifest item
    // "cover".
    const QByteArray package = opf("<dc:title>K</dc:title>", manifest,
                                   "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"a\"/>",
                                   "<reference type=\"cover\" href=\"Text/a.xhtml\"/>");
    // The order is relied on below: entry 0 is the mimetype and entry 1 the container. No page
    // file is present, so pages are listed from the package without a look at the disk, unlike
    // pictures. Book.opf is a decoy that the container does not name, and BOOK.EPUB tests an
    // extension in capitals.
    const Entries full = {{"mobi8/mimetype", "application/epub+zip"},
                          {"mobi8/META-INF/container.xml", container},
                          {"mobi8/OEBPS/content.opf", package},
                          {"mobi8/OEBPS/Images/My Cover.png", picture},
                          {"mobi8/shared/x.jpg", other},
                          {"mobi8/OEBPS/toc.ncx", "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap/></ncx>"},
                          {"mobi8/Book.opf", "not the EPUB"},
                          {"mobi8/BOOK.EPUB", "zip"}};
    struct Row {
        const char* why;
        Entries entries;
        QString mime;
        QStringList pages;
        QStringList images;
        QByteArray cover;
        QString epub;
    };
    // The spine names page a twice; the repeat keeps its place as an empty string.
    const QStringList fullPages = {"mobi8/OEBPS/Text/a.xhtml", "mobi8/OEBPS/Text/b.xhtml", ""};
    const QStringList fullImages = {"OEBPS/Images/My Cover.png", "shared/x.jpg"};
    Entries withComment = full;
    withComment[1].second = commented;
    Entries noMime = full;
    noMime.removeFirst();
    // In the last row outside.opf does exist one level above mobi8, so only the rule about leaving
    // the EPUB part keeps it from being read. The type is still known there, because it comes from
    // the mimetype file and not from the package.
    const Row rows[] = {
        {"the whole layout", full, "application/epub+zip", fullPages, fullImages, picture, "BOOK.EPUB"},
        {"a container with a comment before rootfiles", withComment, "application/epub+zip", fullPages, fullImages,
         picture, "BOOK.EPUB"},
        {"no mimetype file", noMime, "application/octet-stream", fullPages, fullImages, picture, "BOOK.EPUB"},
        {"no EPUB part: an empty reader", {{"mobi7/book.opf", package}}, "application/octet-stream", {}, {}, {}, ""},
        {"a package path that leaves the EPUB part",
         {{"mobi8/mimetype", "application/epub+zip"},
          {"mobi8/META-INF/container.xml", ReaderFixtures::container({"../outside.opf"})},
          {"outside.opf", package}},
         "application/epub+zip", {}, {}, {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto reader = openInMemory<AppKindleConsumer>(QStringLiteral("Book.azw3"), r.entries);
        EXPECT_EQ(reader->mimeType(), r.mime);
        EXPECT_EQ(reader->pagesPaths(), r.pages);
        EXPECT_EQ(reader->imagesPath(), r.images);
        EXPECT_EQ(reader->images().size(), r.images.size());
        EXPECT_EQ(reader->cover().value_or(QByteArray()), r.cover);
        EXPECT_EQ(reader->epubConvertedFile().name(), r.epub);
        // In these rows navigation is expected exactly where there are pages, since both need a
        // package that could be read.
        EXPECT_EQ(reader->navigationPackage() != nullptr, !r.pages.isEmpty());
        // Picks out the row without an EPUB part. The row without a mimetype has the same type but
        // does have pages, and the row with the outside package has the EPUB type.
        if (r.epub.isEmpty() && r.pages.isEmpty() && r.mime == QLatin1String("application/octet-stream")) {
            EXPECT_TRUE(reader->unpackedFolder().isNull()); // given up: the folder is gone
        }
    }
}

} // namespace
