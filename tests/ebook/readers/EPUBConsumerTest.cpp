// The EPUB reader over packages made by pandoc and by hand: what the book
// record and the reader window take from it, the cover lookup's order of
// preference, hrefs that need decoding or resolving and hrefs that try to
// leave the package, and broken packages, which answer empty and stop.
#include "ebook/readers/AppBookConsumer.h"
#include "ebook/readers/ZNTEPUBConsumer.h"

#include "ReaderFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ReaderFixtures;

namespace {

// Two ways lead to a reader here: open goes through a real file on disk, openInMemory through a
// MemoryExtractor whose counters a test can inspect. googletest builds a new fixture object for
// each test, so files written by one test are not seen by another, while the rows of one table
// share the folder.
class EPUBConsumerTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return mDir.filePath(name); }

    // A package of the given entries behind "mimetype" and the container.
    QString book(const QString& name, const Entries& entries,
                 const QByteArray& mimetype = "application/epub+zip")
    {
        // The two fixed entries come first and the caller's follow in the order given. The
        // container points at OEBPS/content.opf whatever the caller passes, so a book without that
        // entry is a package whose document is missing; the "no OPF entry" row below relies on
        // this.
        Entries all = {{QStringLiteral("mimetype"), mimetype},
                       {QStringLiteral("META-INF/container.xml"), container({QStringLiteral("OEBPS/content.opf")})}};
        all += entries;
        EXPECT_TRUE(zip(path(name), all));
        return path(name);
    }

    // The reader as the book record builds it: on the extractor of the
    // book's own consumer.
    std::shared_ptr<ZNTEPUBConsumer> open(const QString& file)
    {
        // The first consumer is a local and goes out of scope on return, so the reader has to work
        // from the extractor it was handed, not from the consumer that supplied it.
        const auto consumer = AppBookConsumer::createOnFile(FolderItem(file));
        return ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(consumer->activeExtractor());
    }

    // Pass used to keep hold of the very extractor the reader works on; its calls and asked then
    // show what was fetched. The file memory.epub is just an empty stand on disk: the content
    // comes from entries, so rows can reuse the one path with different packages.
    std::shared_ptr<ZNTEPUBConsumer> openInMemory(const Entries& entries, std::shared_ptr<MemoryExtractor>* used = nullptr)
    {
        auto extractor = std::make_shared<MemoryExtractor>(path(QStringLiteral("memory.epub")), entries);
        if (used)
            *used = extractor;
        return ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(extractor);
    }

    // pandoc's EPUB of two chapters with a picture, a title, an author and a cover.
    QString pandocBook(const QString& name, const QString& version)
    {
        // The two pictures differ in size and colour, so their bytes differ and a test that
        // compares the cover with cover.png cannot pass on the figure by accident.
        writeFile(path(QStringLiteral("cover.png")), png(12, 9));
        writeFile(path(QStringLiteral("fig.png")), png(5, 5, Qt::green));
        writeFile(path(QStringLiteral("book.md")),
                  "---\ntitle: Dune Tales\nauthor: Ann Writer\nlang: en\n---\n\n# One\n\nText ![fig](fig.png)\n\n"
                  "# Two\n\nMore.\n");
        // The names are relative, so the tool has to run in mDir for book.md to be found and for
        // the result to land where path(name) looks. The format is given with -t because the
        // ending .ibooks would not tell pandoc which one is meant.
        const ToolResult made = runTool(QStringLiteral("pandoc"),
                                        {QStringLiteral("book.md"), QStringLiteral("-t"), version, QStringLiteral("-o"), name,
                                         QStringLiteral("--epub-cover-image=cover.png")},
                                        mDir.path());
        // A failed run is recorded but does not stop here; the path is returned anyway and the
        // caller's own assertion on the reader then ends the test.
        EXPECT_TRUE(made.succeeded()) << made.standardError.toStdString();
        return path(name);
    }

    // Removes the folder and all the files in it when the fixture is destroyed.
    QTemporaryDir mDir;
};

// pandoc's EPUB 2 and EPUB 3 and an .ibooks copy, through the public entry
// points: what the book record and the reader window read.
TEST_F(EPUBConsumerTest, PandocBooksOfBothVersions)
{
    struct Row { const char* why; const char* version; const char* name; };
    const Row rows[] = {
        {"EPUB 2: the cover named by the metadata", "epub2", "two.epub"},
        {"EPUB 3: the cover-image item", "epub3", "three.epub"},
        {"an iBooks copy reads the same", "epub3", "three.ibooks"},
    };
    // An ASSERT that fails inside the loop leaves the whole test, so later rows are then not run;
    // an EXPECT lets them go on. The trace adds the row's reason to each failure message.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString file = pandocBook(QString::fromLatin1(r.name), QString::fromLatin1(r.version));
        const auto reader = open(file);
        ASSERT_TRUE(reader->isValid());
        EXPECT_EQ(reader->mimeType(), QStringLiteral("application/epub+zip"));
        EXPECT_EQ(reader->defaultRenditionPath(), QStringLiteral("EPUB/content.opf"));
        EXPECT_EQ(reader->packageFileRootPath(), QStringLiteral("EPUB/"));
        ASSERT_TRUE(reader->dcElements());
        EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Dune Tales"));
        EXPECT_EQ(firstValue(reader->dcElements()->creator()), QStringLiteral("Ann Writer"));
        EXPECT_EQ(firstValue(reader->dcElements()->language()), QStringLiteral("en"));
        ASSERT_TRUE(reader->metadata());
        EXPECT_FALSE(reader->metadata()->elements().isEmpty()); // the meta entries

        const QStringList pages = reader->pagesPaths();
        ASSERT_FALSE(pages.isEmpty());
        // Just the last page is pinned. pandoc puts pages of its own, such as the title page,
        // before the chapters, and the second top-level heading becomes ch002.xhtml.
        EXPECT_TRUE(pages.last().endsWith(QLatin1String("ch002.xhtml"))) << pages.join(u' ').toStdString();
        // Page paths are whole entry names, with the package folder in front, so they must go into
        // extract without further joining.
        for (const QString& page : pages)
            EXPECT_TRUE(reader->extract(page).has_value()) << page.toStdString();
        // An exact match, order included. The cover keeps its name, while pandoc stores fig.png
        // under the name file0.png.
        EXPECT_EQ(reader->imagesPaths(), QStringList({"EPUB/media/cover.png", "EPUB/media/file0.png"}));

        // Asked of the EPUB 3 rows as well: pandoc writes an NCX next to the newer navigation
        // page, and the reader has to find it there too.
        const auto ncx = reader->navigationPackage();
        ASSERT_TRUE(ncx && ncx->isValid());
        ASSERT_TRUE(ncx->navMap());
        // Two chapters give at least two points; a lower bound leaves room for an extra point such
        // as one for the title page.
        EXPECT_GE(ncx->navMap()->navPoints().size(), 2);

        const std::optional<QByteArray> cover = reader->cover();
        ASSERT_TRUE(cover);
        // The first comparison shows which entry was taken, the second that its bytes came through
        // untouched, from cover.png on disk into the book and out again, with no new encoding on
        // the way.
        EXPECT_EQ(*cover, *reader->extract(QStringLiteral("EPUB/media/cover.png")));
        EXPECT_EQ(*cover, readFile(path(QStringLiteral("cover.png"))));
    }
}

TEST_F(EPUBConsumerTest, MimetypeAndRenditions)
{
    // The same document is stored in both folders below, and its href is relative. The folder in
    // the resulting page path therefore tells which rendition was loaded: OEBPS/c1.xhtml for the
    // first, alt/c1.xhtml if it had been the second.
    const QByteArray package = opf(QString(), QStringLiteral("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"),
                                   QStringLiteral("<itemref idref=\"c1\"/>"));
    struct Row { const char* why; QByteArray mimetype; QByteArray containerText; QString mime; QStringList renditions; QStringList pages; };
    // An accepted type is reported as stored, so the line break and the capitals come back in
    // mime. A rejected package reports an empty type and no renditions. In the last row the empty
    // path is dropped from the list of renditions, yet the second rootfile does not step in for
    // it: the list has one entry and there are still no pages.
    const Row rows[] = {
        {"a line break after the type", "application/epub+zip\n", container({"OEBPS/content.opf", "alt/content.opf"}),
         "application/epub+zip\n", {"OEBPS/content.opf", "alt/content.opf"}, {"OEBPS/c1.xhtml"}},
        {"capitals", "APPLICATION/EPUB+ZIP", container({"OEBPS/content.opf"}), "APPLICATION/EPUB+ZIP",
         {"OEBPS/content.opf"}, {"OEBPS/c1.xhtml"}},
        {"a container led by a comment, under another prefix",
         "application/epub+zip",
         "<?xml version=\"1.0\"?><!-- made by hand --><c:container xmlns:c=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<c:rootfiles><c:rootfile full-path=\"OEBPS/content.opf\"/></c:rootfiles></c:container>",
         "application/epub+zip", {"OEBPS/content.opf"}, {"OEBPS/c1.xhtml"}},
        {"another kind of package is rejected", "application/vnd.oasis.opendocument.text",
         container({"OEBPS/content.opf"}), "", {}, {}},
        {"an empty container rejects the package", "application/epub+zip", "", "", {}, {}},
        {"a first rootfile without path loads nothing", "application/epub+zip", container({"", "OEBPS/content.opf"}),
         "application/epub+zip", {"OEBPS/content.opf"}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        std::shared_ptr<MemoryExtractor> extractor;
        const auto reader = openInMemory({{"mimetype", r.mimetype},
                                          {"META-INF/container.xml", r.containerText},
                                          {"OEBPS/content.opf", package},
                                          {"alt/content.opf", package}},
                                         &extractor);
        EXPECT_EQ(reader->mimeType(), r.mime);
        EXPECT_EQ(reader->listOfRenditionsPath(), r.renditions);
        EXPECT_EQ(reader->pagesPaths(), r.pages);
        EXPECT_LE(extractor->calls, 3); // mimetype, container, package: a rejection does not run again
        const int before = extractor->calls;
        // The call stands left of the ||, so it runs for each row, but its result matters just
        // where pages are expected. A null path asks for the default package, which such a row has
        // already loaded.
        EXPECT_TRUE(reader->loadPackageFile(QString()) || r.pages.isEmpty());
        if (!r.pages.isEmpty()) {
            EXPECT_EQ(extractor->calls, before); // the loaded package is not read again
        }
    }
}

TEST_F(EPUBConsumerTest, PagesFollowTheSpine)
{
    // Each item tests one step of turning an href into an entry name. With the package in OEBPS/,
    // the fragment #start is cut off, %20 becomes a space, "../images/x.jpg" becomes images/x.jpg
    // and "./" disappears. The empty href and the one with three "../" yield no image in any row:
    // even from a/b/ the third "../" steps above the top.
    const QString manifest = QStringLiteral(
        "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"Text/c2.xhtml#start\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"pic\" href=\"Images/My%20Cover.jpg\" media-type=\"image/jpeg\"/>"
        "<item id=\"up\" href=\"../images/x.jpg\" media-type=\"image/jpeg\"/>"
        "<item id=\"svg\" href=\"./Images/plan.svg\" media-type=\"image/svg+xml\"/>"
        "<item id=\"none\" href=\"\" media-type=\"image/png\"/>"
        "<item id=\"out\" href=\"../../../home/u/x.jpg\" media-type=\"image/jpeg\"/>");
    struct Row { const char* why; QString opfPath; QString spine; QString root; QStringList pages; QStringList images; };
    // A spine entry that gives no page keeps its place as an empty string, so the position in
    // pages still equals the position of the itemref: c1, c2, c1 gives three entries with the last
    // one empty. The idref "C2" finds the item "c2", so ids are matched without regard to case.
    // The row with no itemref still has a spine element, just an empty one.
    const Row rows[] = {
        {"c1, c2, c1: the repeat stays empty", "OEBPS/content.opf",
         "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c1\"/>", "OEBPS/",
         {"OEBPS/Text/c1.xhtml", "OEBPS/Text/c2.xhtml", ""},
         {"OEBPS/Images/My Cover.jpg", "images/x.jpg", "OEBPS/Images/plan.svg"}},
        {"one itemref, one page; an unknown idref stays empty", "OEBPS/content.opf",
         "<itemref idref=\"C2\"/><itemref idref=\"nothing\"/>", "OEBPS/", {"OEBPS/Text/c2.xhtml", ""},
         {"OEBPS/Images/My Cover.jpg", "images/x.jpg", "OEBPS/Images/plan.svg"}},
        {"a package at the top: \"../\" would leave it", "content.opf", "<itemref idref=\"c1\"/>", "", {"Text/c1.xhtml"},
         {"Images/My Cover.jpg", "Images/plan.svg"}},
        {"a package two folders down", "a/b/c.opf", "<itemref idref=\"c1\"/>", "a/b/", {"a/b/Text/c1.xhtml"},
         {"a/b/Images/My Cover.jpg", "a/images/x.jpg", "a/b/Images/plan.svg"}},
        {"no itemref", "OEBPS/content.opf", "", "OEBPS/", {},
         {"OEBPS/Images/My Cover.jpg", "images/x.jpg", "OEBPS/Images/plan.svg"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto reader = openInMemory({{"mimetype", "application/epub+zip"},
                                          {"META-INF/container.xml", container({r.opfPath})},
                                          {r.opfPath, opf(QString(), manifest, r.spine)}});
        EXPECT_EQ(reader->packageFileRootPath(), r.root);
        EXPECT_EQ(reader->pagesPaths(), r.pages);
        // Images are taken from the manifest, in its order, and do not depend on the spine: the
        // row without an itemref lists the same three as the first.
        EXPECT_EQ(reader->imagesPaths(), r.images);
    }
}

// Which picture is the cover: each row is a package and the entry whose
// bytes must come back (empty: no cover).
TEST_F(EPUBConsumerTest, CoverLookupOrder)
{
    // The id img7 does not contain "cover", so this item is chosen through the metadata or a mark,
    // not by its own name. The id cover-page does contain it and needs no metadata.
    const QString img7 = QStringLiteral("<item id=\"img7\" href=\"img7.jpg\" media-type=\"image/jpeg\"/>");
    const QString coverPage = QStringLiteral("<item id=\"cover-page\" href=\"cover-page.png\" media-type=\"image/png\"/>");
    const QString metaImg7 = QStringLiteral("<meta name=\"cover\" content=\"img7\"/>");
    struct Row { const char* why; QString metadata; QString manifest; QString guide; QString expected; };
    // A guide reference to a picture file wins and need not be in the manifest, as g.JPG is not.
    // Next comes the cover-image mark, which beats img7 although pic9 is listed after it. Then the
    // manifest is walked in order for an item whose id holds "cover" or equals the metadata's id,
    // so cover-page wins over img7 by position. The choice is final: if gone.jpg cannot be read,
    // cover2 is not tried although its file exists.
    const Row rows[] = {
        {"a guide reference in capitals", "", img7, "<reference type=\"Cover\" href=\"g.JPG\"/>", "OEBPS/g.JPG"},
        {"a guide reference to a .jpeg file", "", img7, "<reference type=\"cover\" href=\"g.jpeg\"/>", "OEBPS/g.jpeg"},
        {"a guide page: the metadata's id decides", metaImg7, img7, "<reference type=\"cover\" href=\"cover.xhtml\"/>",
         "OEBPS/img7.jpg"},
        {"only the first guide cover counts", metaImg7, img7,
         "<reference type=\"cover\" href=\"cover.xhtml\"/><reference type=\"cover\" href=\"g.jpg\"/>", "OEBPS/img7.jpg"},
        {"first candidate wins: cover-page before img7", metaImg7, coverPage + img7, "", "OEBPS/cover-page.png"},
        {"EPUB 3's cover-image mark, whatever its id", metaImg7,
         img7 + "<item id=\"pic9\" properties=\"cover-image\" href=\"pic9.png\" media-type=\"image/png\"/>", "",
         "OEBPS/pic9.png"},
        {"an id holding cover", "", "<item id=\"title-cover\" href=\"img7.jpg\" media-type=\"image/jpeg\"/>", "",
         "OEBPS/img7.jpg"},
        {"an item without id matches the empty cover id", "", "<item href=\"img7.jpg\" media-type=\"image/jpeg\"/>", "",
         "OEBPS/img7.jpg"},
        {"an XHTML page with the id cover never counts", "",
         "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>", "", ""},
        {"the first candidate is missing: no cover", metaImg7,
         "<item id=\"img7\" href=\"gone.jpg\" media-type=\"image/jpeg\"/><item id=\"cover2\" href=\"img7.jpg\" media-type=\"image/jpeg\"/>",
         "", ""},
        {"a percent-encoded name", "",
         "<item id=\"cover\" href=\"my%20cover.jpg\" media-type=\"image/jpeg\"/>", "", "OEBPS/my cover.jpg"},
        {"a name one folder up", "", "<item id=\"cover\" href=\"../images/x.jpg\" media-type=\"image/jpeg\"/>", "",
         "images/x.jpg"},
        {"an href that leaves the package reads nothing", "",
         "<item id=\"cover\" href=\"../../../home/u/x.jpg\" media-type=\"image/jpeg\"/>", "", ""},
        {"bytes that are no picture", "", "<item id=\"cover\" href=\"broken.jpg\" media-type=\"image/jpeg\"/>", "", ""},
    };
    const QByteArray picture = jpeg(4, 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The null spine leaves that element out, so the lookup has to do without one. An empty
        // guide from the table is turned into a null string for the same effect, since an empty
        // one would still write a guide element.
        Entries entries = {{"mimetype", "application/epub+zip"},
                           {"META-INF/container.xml", container({"OEBPS/content.opf"})},
                           {"OEBPS/content.opf", opf(r.metadata, r.manifest, QString(), r.guide.isEmpty() ? QString() : r.guide)},
                           {"OEBPS/broken.jpg", "not a picture"}};
        for (const char* name : {"OEBPS/g.JPG", "OEBPS/g.jpeg", "OEBPS/g.jpg", "OEBPS/img7.jpg", "OEBPS/pic9.png",
                                 "OEBPS/my cover.jpg", "images/x.jpg"})
            entries.append({QString::fromLatin1(name), picture + name}); // tell them apart by the bytes after the picture
        entries.append({"OEBPS/cover-page.png", png(3, 3)});
        std::shared_ptr<MemoryExtractor> extractor;
        const auto reader = openInMemory(entries, &extractor);
        const std::optional<QByteArray> cover = reader->cover();
        if (r.expected.isEmpty()) {
            EXPECT_FALSE(cover);
        } else {
            ASSERT_TRUE(cover);
            // Whole entries are compared, trailing name included. The expected name has to be one
            // of the entries added above, as the result is dereferenced unchecked.
            EXPECT_EQ(*cover, *extractor->extract(r.expected));
        }
        // Taken after the comparison, because the test's own extract call counts as well.
        const int calls = extractor->calls;
        // This holds for the rows without a cover too: having found nothing must be remembered, or
        // each call would search the package again.
        EXPECT_EQ(reader->cover(), cover); // kept: the lookup runs once
        EXPECT_EQ(extractor->calls, calls);
        // This is the name left over if the surplus "../" parts of the href were simply dropped.
        // It must not even be asked for, whether or not such an entry exists.
        EXPECT_FALSE(extractor->asked.contains(QStringLiteral("home/u/x.jpg")));
    }
}

TEST_F(EPUBConsumerTest, NavigationDocument)
{
    const QByteArray ncx = "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>"
                           "<navPoint id=\"p1\"><navLabel><text>One</text></navLabel><content src=\"c1.xhtml\"/></navPoint>"
                           "</navMap></ncx>";
    struct Row { const char* why; QString manifest; bool found; };
    // In the second row the item b is usable, but a comes first with its empty href and ends the
    // search. The first row needs %20 decoded to reach "toc file.ncx".
    const Row rows[] = {
        {"the NCX item", "<item id=\"ncx\" href=\"toc%20file.ncx\" media-type=\"application/x-dtbncx+xml\"/>", true},
        {"only the first NCX item is tried",
         "<item id=\"a\" href=\"\" media-type=\"application/x-dtbncx+xml\"/>"
         "<item id=\"b\" href=\"toc file.ncx\" media-type=\"application/x-dtbncx+xml\"/>", false},
        {"an NCX item that leaves the package", "<item id=\"ncx\" href=\"../../toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The entry toc.ncx at the top is there on purpose: from OEBPS/ the href "../../toc.ncx"
        // goes one folder too far, and a path cut back to the top would find this entry and fail
        // the row.
        const auto reader = openInMemory({{"mimetype", "application/epub+zip"},
                                          {"META-INF/container.xml", container({"OEBPS/content.opf"})},
                                          {"OEBPS/content.opf", opf(QString(), r.manifest, QString())},
                                          {"OEBPS/toc file.ncx", ncx},
                                          {"toc.ncx", ncx}});
        const auto navigation = reader->navigationPackage();
        EXPECT_EQ(navigation != nullptr, r.found);
        if (navigation) {
            ASSERT_EQ(navigation->navMap()->navPoints().size(), 1);
            EXPECT_EQ(navigation->navMap()->navPoints().first()->navLabels().first()->text()->toString(), QStringLiteral("One"));
            // The same object must come back, not an equal one, as pointers are compared here.
            EXPECT_EQ(reader->navigationPackage(), navigation); // kept
        }
    }
}

// Broken packages: empty answers, no exception, a few extractor calls and
// no loop.
TEST_F(EPUBConsumerTest, BrokenPackagesAnswerEmpty)
{
    // A complete package with a page and a picture. In the rows that use it, an empty answer
    // therefore means that the document was not read, not that it had nothing to offer.
    const QByteArray good = opf("<dc:title>T</dc:title>",
                                "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                "<item id=\"cover\" href=\"c.jpg\" media-type=\"image/jpeg\"/>",
                                "<itemref idref=\"c1\"/>");
    QByteArray truncated;
    {
        const QString whole = book(QStringLiteral("whole.epub"), {{"OEBPS/content.opf", good}});
        truncated = readFile(whole);
        // A zip ends with its directory, so a cut at the end takes at least the closing record
        // away. What can still be read has to be found through the headers in front of the
        // entries.
        truncated.chop(truncated.size() / 3);
    }
    // hasPackage is checked through metadata being non-null. Of status just zero or non-zero is
    // compared, so the 4 below stands for any error.
    struct Row { const char* why; QString file; QString mime; bool hasPackage; qint64 status; };
    const Row rows[] = {
        // The entries before the cut still read; the package document is cut.
        {"a truncated zip", writeFile(path("truncated.epub"), truncated), "application/epub+zip", false, 0},
        {"no container", [&] {
             // Built with zip directly, because book would add a container of its own.
             const QString p = path("nocontainer.epub");
             zip(p, {{"mimetype", "application/epub+zip"}, {"OEBPS/content.opf", good}});
             return p;
         }(), "application/epub+zip", false, 0},
        {"an OPF that is not XML", book("notxml.epub", {{"OEBPS/content.opf", "<package><metadata>"}}),
         "application/epub+zip", false, 0},
        {"a container that is not XML", [&] {
             const QString p = path("badcontainer.epub");
             zip(p, {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", "<container><rootfiles>"}});
             return p;
         }(), "application/epub+zip", false, 4},
        {"no manifest", book("nomanifest.epub", {{"OEBPS/content.opf",
             "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\"><metadata/><spine><itemref idref=\"c1\"/></spine></package>"}}),
         "application/epub+zip", true, 0},
        {"no spine", book("nospine.epub", {{"OEBPS/content.opf",
             opf("<dc:title>T</dc:title>", "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>")}}),
         "application/epub+zip", true, 0},
        {"no OPF entry", book("noopf.epub", {}), "application/epub+zip", false, 0},
        {"not a zip at all", writeFile(path("text.epub"), "plain text"), "", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Works on the real file, so opening and reading the damaged archives is part of the test,
        // and counts the calls.
        auto extractor = std::make_shared<CountingExtractor>(r.file);
        std::shared_ptr<ZNTEPUBConsumer> reader;
        // The macro puts its statement into a block of its own, so reader is declared before it
        // and just assigned inside.
        ASSERT_NO_THROW(reader = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(extractor));
        EXPECT_EQ(reader->mimeType(), r.mime);
        EXPECT_EQ(reader->metadata() != nullptr, r.hasPackage);
        EXPECT_EQ(reader->error() != 0, r.status != 0);
        // The results are dropped on purpose: this round looks for exceptions. The checks below
        // ask again, and the limit on calls covers both rounds, so a reader that retried after
        // each failure would exceed it.
        EXPECT_NO_THROW({
            reader->pagesPaths();
            reader->imagesPaths();
            reader->cover();
            reader->navigationPackage();
            reader->dcElements();
        });
        EXPECT_TRUE(reader->pagesPaths().isEmpty());
        EXPECT_TRUE(reader->imagesPaths().isEmpty());
        EXPECT_FALSE(reader->cover());
        EXPECT_FALSE(reader->navigationPackage());
        EXPECT_LE(extractor->calls, 5);
    }
}

// Package documents are decoded from their own encoding, and hostile ones
// read nothing from outside and do not blow up.
TEST_F(EPUBConsumerTest, PackageDocumentsAsTheyCome)
{
    const QString manifest = QStringLiteral("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>");
    QByteArray utf16 = "\xFF\xFE";
    const QString utf16Text = QString::fromUtf8(opf(QStringLiteral("<dc:title>Caf\u00e9 16</dc:title>"), manifest));
    // Two bytes for each UTF-16 unit. utf16() gives them in the machine's byte order, which
    // matches the little-endian mark FF FE on a little-endian host. The XML declaration inside
    // still says UTF-8, so the title comes out right just when the mark outranks it.
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE package [<!ENTITY a \"aaaaaaaaaa\">";
    // The entity a has 10 characters and each later one repeats the one before ten times: b gives
    // 100, c gives 1000, and j would give 10 to the power of 10.
    for (char c = 'b'; c <= 'j'; ++c) {
        const QByteArray previous = QByteArray("&") + char(c - 1) + ";";
        bomb += QByteArray("<!ENTITY ") + c + " \"" + previous.repeated(10) + "\">";
    }
    bomb += "]><package xmlns=\"http://www.idpf.org/2007/opf\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "<dc:title>&j;</dc:title></metadata><manifest/></package>";
    // The brackets make the outcome visible. "[]" proves that the document was parsed and the
    // entity gave nothing; a bare empty title could also mean that no package was loaded.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE package [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                                "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                "<dc:title>[&x;]</dc:title></metadata><manifest/></package>";
    struct Row { const char* why; QByteArray mimetype; QByteArray package; QString mime; QString title; };
    // In the first row opf returns UTF-8, so two replacements are needed: one changes the
    // declaration, the other turns the two bytes of the accented letter into the single byte E9.
    // In the last row the 20 characters of the type are followed by 2048 spaces; a single line
    // break is accepted elsewhere, but an entry this long is not taken as a type and no title is
    // read.
    const Row rows[] = {
        {"declared ISO-8859-1",  "application/epub+zip",
         opf(QStringLiteral("<dc:title>Caf\u00e9</dc:title>"), manifest).replace("UTF-8", "ISO-8859-1").replace("Caf\xc3\xa9", "Caf\xe9"),
         "application/epub+zip", "Caf\u00e9"},
        {"UTF-16 with its mark", "application/epub+zip", utf16, "application/epub+zip", "Caf\u00e9 16"},
        {"an external entity reads nothing", "application/epub+zip", external, "application/epub+zip", "[]"},
        {"nested entities that expand past any use", "application/epub+zip", bomb, "application/epub+zip", ""},
        {"a mimetype entry of two kilobytes names no type", "application/epub+zip" + QByteArray(2048, ' '),
         opf("<dc:title>T</dc:title>", manifest), "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto reader = openInMemory({{"mimetype", r.mimetype},
                                          {"META-INF/container.xml", container({"OEBPS/content.opf"})},
                                          {"OEBPS/content.opf", r.package}});
        EXPECT_EQ(reader->mimeType(), r.mime);
        // A missing package and an empty title both compare equal to "" here, as Qt treats a null
        // string as equal to an empty one. The nested-entity row accepts either outcome.
        EXPECT_EQ(reader->dcElements() ? firstValue(reader->dcElements()->title()) : QString(), r.title);
    }
}

TEST_F(EPUBConsumerTest, ASecondBindingForgetsTheFirstBook)
{
    // The first book has a cover and the second has none, so a cover seen after the switch could
    // come from nowhere but the first.
    const QString first = book(QStringLiteral("first.epub"),
                               {{"OEBPS/content.opf", opf("<dc:title>First</dc:title>",
                                                          "<item id=\"cover\" href=\"c.png\" media-type=\"image/png\"/>")},
                                {"OEBPS/c.png", png(2, 2)}});
    const QString second = book(QStringLiteral("second.epub"),
                                {{"OEBPS/content.opf", opf("<dc:title>Second</dc:title>", "")}});
    const auto reader = open(first);
    // Asking for the cover before the switch matters: it makes the reader keep the picture, which
    // setSource then has to drop along with the loaded package.
    EXPECT_TRUE(reader->cover());
    reader->setSource(FolderItem(second));
    EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Second"));
    EXPECT_FALSE(reader->cover());
}

} // namespace
