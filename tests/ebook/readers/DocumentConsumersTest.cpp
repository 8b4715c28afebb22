// The OpenDocument text, HTMLZ and HTML book readers: a real book of each
// through the book extractor, then their edge cases over entries in memory.
#include "ebook/readers/AppBookConsumer.h"
#include "ebook/readers/ZNTHTMLBookConsumer.h"
#include "ebook/readers/ZNTHTMLZConsumer.h"
#include "ebook/readers/ZNTODTConsumer.h"

#include "ReaderFixtures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ReaderFixtures;
using ZNTArchiveLib::ZNTBundledArchiveConsumer;

namespace {

// A null item gives an empty list, so a test can go straight to contains() or a comparison without
// first checking that the reader found any metadata. Names keep the order of elements(),
// duplicates included.
QStringList elementNames(const ZNTMetadataLib::ZNTXmlPackageItemRef& item)
{
    QStringList names;
    if (item) {
        for (const auto& element : item->elements())
            names << element->name();
    }
    return names;
}

// Puts the package's own "/" entry ahead of the given ones, so an empty `entries` still gives a
// well-formed manifest that lists no content. `lead` lands between the XML declaration and the
// root element, the place where a comment may stand.
QByteArray odtManifest(const QString& entries, const QString& lead = QString())
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + lead
            + QStringLiteral("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                             "<manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.text\" manifest:full-path=\"/\"/>")
            + entries + QStringLiteral("</manifest:manifest>"))
        .toUtf8();
}

// Both values go in through one arg() call, so a "%1" inside a type would not be replaced a second
// time. Nothing is escaped: callers must pass text that is valid inside an XML attribute.
QString entry(const char* type, const char* path)
{
    return QStringLiteral("<manifest:file-entry manifest:media-type=\"%1\" manifest:full-path=\"%2\"/>")
        .arg(QLatin1String(type), QLatin1String(path));
}

// The title is inserted as raw XML. The document-statistic element lies outside the Dublin Core
// vocabulary, which lets a test tell what metadata() returns apart from what dcElements() returns.
QByteArray odtMeta(const char* title)
{
    return QByteArray("<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\">"
                      "<office:meta><dc:title>")
        + title + "</dc:title><meta:document-statistic meta:page-count=\"3\"/></office:meta></office:document-meta>";
}

// GoogleTest builds a new fixture for each test, so every test gets its own empty directory and
// the file names used in one cannot clash with those in another.
class DocumentConsumersTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return mDir.filePath(name); }

    // Binds a reader to entries held in memory; the name becomes a path in the temporary
    // directory, but nothing is written there. `used` hands back the very extractor the reader
    // works on, so its call count includes the requests made while binding.
    template <class T>
    std::shared_ptr<T> openInMemory(const QString& name, const Entries& entries,
                                    std::shared_ptr<MemoryExtractor>* used = nullptr)
    {
        auto extractor = std::make_shared<MemoryExtractor>(path(name), entries);
        if (used)
            *used = extractor;
        return ZNTBundledArchiveConsumer::create<T>(extractor);
    }

    // Lets AppBookConsumer pick the extractor for a file or folder on disk, then binds the reader
    // under test to that extractor, so the choice of extractor is exercised as well.
    template <class T>
    std::shared_ptr<T> open(const QString& file)
    {
        const auto consumer = AppBookConsumer::createOnFile(FolderItem(file));
        return ZNTBundledArchiveConsumer::create<T>(consumer->activeExtractor());
    }

    // Removes the directory and all files in it when the fixture is destroyed.
    QTemporaryDir mDir;
};

// Needs the pandoc tool on the machine: if it cannot run, the test fails at the first ASSERT with
// the tool's error output. The manifest here comes from a real producer, unlike the hand-made ones
// in the next test.
TEST_F(DocumentConsumersTest, PandocOpenDocumentText)
{
    writeFile(path(QStringLiteral("fig.png")), png(5, 4));
    // The block between the "---" lines is where pandoc takes title, author and language from;
    // they come back below as the dc title, creator and language.
    writeFile(path(QStringLiteral("book.md")), "---\ntitle: Dune Tales\nauthor: Ann Writer\nlang: en\n---\n\n"
                                               "# One\n\nText ![fig](fig.png)\n");
    // The temporary directory is the working directory, so the relative names resolve there,
    // including the fig.png that the text refers to.
    const ToolResult made = runTool(QStringLiteral("pandoc"), {"book.md", "-o", "book.odt"}, mDir.path());
    ASSERT_TRUE(made.succeeded()) << made.standardError.toStdString();
    const auto reader = open<ZNTODTConsumer>(path(QStringLiteral("book.odt")));
    EXPECT_EQ(reader->mimeType(), QStringLiteral("application/vnd.oasis.opendocument.text"));
    ASSERT_TRUE(reader->dcElements());
    EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Dune Tales"));
    EXPECT_EQ(firstValue(reader->dcElements()->creator()), QStringLiteral("Ann Writer"));
    EXPECT_EQ(firstValue(reader->dcElements()->language()), QStringLiteral("en"));
    // initial-creator belongs to OpenDocument's own meta vocabulary, so it is looked for in
    // metadata() and not among the Dublin Core elements. The name is compared without its prefix.
    EXPECT_TRUE(elementNames(reader->metadata()).contains(QStringLiteral("initial-creator")));
    EXPECT_EQ(reader->pagesPaths(), QStringList({"content.xml"}));
    const QStringList images = reader->imagesPaths();
    // One is the embedded figure, the other the thumbnail, which counts as an image too. This must
    // be an ASSERT because first() on an empty list is invalid.
    ASSERT_EQ(images.size(), 2);
    EXPECT_TRUE(images.first().startsWith(QLatin1String("Pictures/")));
    EXPECT_EQ(reader->thumbnailsPaths(), QStringList({"Thumbnails/thumbnail.png"}));
    const auto cover = reader->cover();
    ASSERT_TRUE(cover);
    // The thumbnail wins over the figure under Pictures/, although both are in the image list.
    EXPECT_EQ(*cover, *reader->extract(QStringLiteral("Thumbnails/thumbnail.png")));
    EXPECT_EQ(reader->error(), 0);
}

// All rows share the same archive entries and differ just in mimetype and manifest, so a change in
// the result comes from those two. An entry that is in the archive but not in the manifest must
// not show up: the second row expects no title although meta.xml exists.
TEST_F(DocumentConsumersTest, OpenDocumentManifests)
{
    // The three pictures in the archive differ in size or format, so a cover taken from the wrong
    // entry has different bytes and is noticed.
    const QByteArray picture = png(3, 2);
    struct Row {
        const char* why;
        QByteArray mimetype;
        QByteArray manifest;
        QString mime;
        QStringList pages;
        QStringList images;
        QString title;          // from the meta.xml that decided
        QString coverFrom;      // the entry whose bytes are the cover
    };
    // Both paths end in content.xml, and the first one listed becomes the single page:
    // "content.xml" in this order, "Object 1/content.xml" when the order is turned round. The
    // archive below holds neither, so pages are reported from the manifest alone.
    const QString contents = entry("text/xml", "content.xml") + entry("text/xml", "Object 1/content.xml");
    // For metadata the last one listed decides, the opposite of the pages: with these two the
    // title is "Object", not "Top".
    const QString metas = entry("text/xml", "meta.xml") + entry("text/xml", "Object 1/meta.xml");
    // Pictures are chosen by media type, compared without regard to case: "Image/PNG" counts, and
    // it does not matter that the name ends in .jpg.
    const QString pictures = entry("image/png", "Pictures/a.png") + entry("Image/PNG", "Pictures/b.jpg");
    // The first row ends its mimetype in a newline: the book is still accepted and the string is
    // reported unchanged. The spreadsheet row lists pictures and metadata that would otherwise be
    // found, so its empty results show that the mimetype alone rejects it.
    const Row rows[] = {
        {"content, then the object's content", "application/vnd.oasis.opendocument.text\n", odtManifest(contents + metas),
         "application/vnd.oasis.opendocument.text\n", {"content.xml"}, {}, "Object", ""},
        {"the object's content first", "application/vnd.oasis.opendocument.text",
         odtManifest(entry("text/xml", "Object 1/content.xml") + entry("text/xml", "content.xml")),
         "application/vnd.oasis.opendocument.text", {"Object 1/content.xml"}, {}, "", ""},
        {"a thumbnail is the cover whatever its place", "application/vnd.oasis.opendocument.text",
         odtManifest(pictures + entry("image/png", "Thumbnails/thumbnail.png")), "application/vnd.oasis.opendocument.text",
         {}, {"Pictures/a.png", "Pictures/b.jpg", "Thumbnails/thumbnail.png"}, "", "Thumbnails/thumbnail.png"},
        {"without thumbnail the first picture", "application/vnd.oasis.opendocument.text",
         odtManifest(pictures), "application/vnd.oasis.opendocument.text", {}, {"Pictures/a.png", "Pictures/b.jpg"}, "",
         "Pictures/a.png"},
        {"a manifest led by a comment, under another prefix", "application/vnd.oasis.opendocument.text",
         "<?xml version=\"1.0\"?><!-- by hand --><m:manifest xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
         "<m:file-entry m:media-type=\"text/xml\" m:full-path=\"meta.xml\"/>"
         "<m:file-entry m:media-type=\"image/png\" m:full-path=\"Pictures/a.png\"/></m:manifest>",
         "application/vnd.oasis.opendocument.text", {}, {"Pictures/a.png"}, "Top", "Pictures/a.png"},
        {"a manifest element of another vocabulary is none",
         "application/vnd.oasis.opendocument.text",
         "<manifest xmlns=\"urn:example:other\"><file-entry media-type=\"image/png\" full-path=\"Pictures/a.png\"/></manifest>",
         "application/vnd.oasis.opendocument.text", {}, {}, "", ""},
        {"paths that leave the package are not listed", "application/vnd.oasis.opendocument.text",
         odtManifest(entry("image/png", "../../etc/x.png") + entry("text/xml", "../meta.xml")),
         "application/vnd.oasis.opendocument.text", {}, {}, "", ""},
        {"a spreadsheet is rejected", "application/vnd.oasis.opendocument.spreadsheet", odtManifest(pictures + metas), "",
         {}, {}, "", ""},
        {"an empty manifest is rejected", "application/vnd.oasis.opendocument.text", "", "", {}, {}, "", ""},
    };
    for (const Row& r : rows) {
        // The EXPECT checks carry on after a failure, so the trace is what tells which row a
        // message belongs to.
        SCOPED_TRACE(r.why);
        std::shared_ptr<MemoryExtractor> extractor;
        const auto reader = openInMemory<ZNTODTConsumer>(
            QStringLiteral("doc.odt"),
            {{"mimetype", r.mimetype}, {"META-INF/manifest.xml", r.manifest}, {"meta.xml", odtMeta("Top")},
             {"Object 1/meta.xml", odtMeta("Object")}, {"Pictures/a.png", picture}, {"Pictures/b.jpg", jpeg(2, 2)},
             {"Thumbnails/thumbnail.png", png(4, 4, Qt::blue)}},
            &extractor);
        EXPECT_EQ(reader->mimeType(), r.mime);
        EXPECT_EQ(reader->pagesPaths(), r.pages);
        EXPECT_EQ(reader->imagesPaths(), r.images);
        // Missing Dublin Core elements and an empty title both read as an empty string, so one
        // column covers both cases.
        EXPECT_EQ(reader->dcElements() ? firstValue(reader->dcElements()->title()) : QString(), r.title);
        if (!r.title.isEmpty()) {
            EXPECT_TRUE(elementNames(reader->metadata()).contains(QStringLiteral("document-statistic")));
        }
        const auto cover = reader->cover();
        EXPECT_EQ(cover.has_value(), !r.coverFrom.isEmpty());
        if (cover) {
            EXPECT_EQ(*cover, *extractor->extract(r.coverFrom));
        }
        // Taken after the comparison above, which itself asks the extractor, so that any rise from
        // here on can come only from the repeated cover().
        const int calls = extractor->calls;
        reader->cover();
        EXPECT_EQ(extractor->calls, calls); // looked up once, found or not
        // "../../etc/x.png" with its leading dots stripped would become this path. The entry has
        // to be dropped, not shortened to a path inside the package and then requested.
        EXPECT_FALSE(extractor->asked.contains(QStringLiteral("etc/x.png")));
        if (r.mime.isEmpty()) {
            // By now the mimetype, pages, images, Dublin Core elements and cover (twice) have been
            // asked for. A reader that checked the package again for each question would go past
            // three calls.
            EXPECT_LE(extractor->calls, 3); // rejected once, not over and over
        }
    }
}

// The second package has a valid mimetype but lists nothing beyond "/", so any title, image or
// cover seen after the switch could only be left over from the first.
TEST_F(DocumentConsumersTest, OpenDocumentSecondBindingStartsAfresh)
{
    auto first = std::make_shared<MemoryExtractor>(
        path(QStringLiteral("a.odt")),
        Entries{{"mimetype", "application/vnd.oasis.opendocument.text"},
                {"META-INF/manifest.xml", odtManifest(entry("text/xml", "meta.xml") + entry("image/png", "p.png"))},
                {"meta.xml", odtMeta("First")},
                {"p.png", png(2, 2)}});
    auto second = std::make_shared<MemoryExtractor>(
        path(QStringLiteral("b.odt")), Entries{{"mimetype", "application/vnd.oasis.opendocument.text"},
                                               {"META-INF/manifest.xml", odtManifest(QString())}});
    const auto reader = ZNTBundledArchiveConsumer::create<ZNTODTConsumer>(first);
    // Asking for the cover before the switch matters: the reader remembers the result of that
    // lookup, and the last check needs a remembered cover to be dropped.
    EXPECT_TRUE(reader->cover());
    reader->setActiveExtractor(second);
    EXPECT_FALSE(reader->dcElements());
    EXPECT_TRUE(reader->imagesPaths().isEmpty());
    EXPECT_FALSE(reader->cover());
}

// The cover-named picture and the package's only manifest item are different images, so the cover
// check shows that the entry name decides here and not the package.
TEST_F(DocumentConsumersTest, HtmlzArchive)
{
    const QByteArray cover = jpeg(6, 8);
    const QString file = path(QStringLiteral("book.htmlz"));
    ASSERT_TRUE(zip(file, {{"index.html", "<html><body>Hi</body></html>"},
                           {"images/cover.jpg", cover},
                           {"images/fig1.png", png(2, 2)},
                           {"style.css", "p {}"},
                           {"metadata.opf", opf("<dc:title>Zipped</dc:title><dc:creator>Ann</dc:creator>",
                                                "<item id=\"c\" href=\"images/fig1.png\" media-type=\"image/png\"/>")}}));
    auto extractor = std::make_shared<CountingExtractor>(file);
    const auto reader = ZNTBundledArchiveConsumer::create<ZNTHTMLZConsumer>(extractor);
    EXPECT_EQ(reader->mimeType(), QStringLiteral("application/xhtml+zip"));
    EXPECT_EQ(reader->pagesPaths(), QStringList({"index.html"}));
    EXPECT_EQ(reader->imagesPaths(), QStringList({"images/cover.jpg", "images/fig1.png"}));
    // The package lies at the top of the archive, so its folder is the empty string; for a package
    // in a folder the value ends in a slash, such as "OEBPS/".
    EXPECT_EQ(reader->packageFileRootPath(), QString());
    ASSERT_TRUE(reader->dcElements());
    EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Zipped"));
    EXPECT_EQ(firstValue(reader->dcElements()->creator()), QStringLiteral("Ann"));
    // Read before cover() is called, so it counts just the requests that binding and the questions
    // above needed.
    const int calls = extractor->calls;
    EXPECT_EQ(reader->cover(), std::optional<QByteArray>(cover));
    EXPECT_EQ(extractor->calls, calls); // found while binding, not looked up
    EXPECT_EQ(calls, 3);                // the listing, the package, the cover-named picture
}

// Files are sorted into pages and pictures by name: one-letter contents such as "x" are enough to
// be listed. Whether a cover-named entry really is a picture is judged by its bytes.
TEST_F(DocumentConsumersTest, HtmlzNamesAndCovers)
{
    const QByteArray picture = png(3, 3);
    const QByteArray other = jpeg(5, 5);
    // The href is relative to the package's folder: "pics/front.jpg" in OEBPS/content.opf has to
    // be found as "OEBPS/pics/front.jpg".
    const QByteArray packageInFolder = opf("<dc:title>In folder</dc:title>",
                                           "<item id=\"cover\" href=\"pics/front.jpg\" media-type=\"image/jpeg\"/>");
    struct Row {
        const char* why;
        Entries entries;
        QStringList pages;
        QStringList images;
        QString root;
        QString title;
        QByteArray cover;
    };
    // In the last row cover.jpg holds plain text: it stays in the image list, but the cover search
    // moves on to the package's "cover" item, real.png. In the row with three packages, three.opf
    // does not parse and so leaves both the title "Two" and the root "sub/" in place.
    const Row rows[] = {
        {"a cover name in capitals", {{"images/Cover.JPG", other}, {"a.html", "x"}}, {"a.html"}, {"images/Cover.JPG"}, "", "", other},
        {"back-cover.png holds cover.png", {{"back-cover.png", picture}}, {}, {"back-cover.png"}, "", "", picture},
        {"no cover name: the package's lookup, from its folder",
         {{"OEBPS/content.opf", packageInFolder}, {"OEBPS/pics/front.jpg", other}, {"OEBPS/page.htm", "x"}},
         {"OEBPS/page.htm"}, {"OEBPS/pics/front.jpg"}, "OEBPS/", "In folder", other},
        {"xhtml is no page; gif, webp and svg are no pictures; folders are passed over",
         {{"images/", ""}, {"a.xhtml", "x"}, {"b.gif", "x"}, {"c.webp", "x"}, {"d.svg", "x"}, {"e.tiff", "x"}},
         {}, {"e.tiff"}, "", "", {}},
        {"the last valid package wins, an invalid one is ignored",
         {{"one.opf", opf("<dc:title>One</dc:title>", "")}, {"sub/two.opf", opf("<dc:title>Two</dc:title>", "")},
          {"three.opf", "not xml"}},
         {}, {}, "sub/", "Two", {}},
        {"a package without manifest: no cover, no failure",
         {{"content.opf", "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata/></package>"}}, {}, {}, "", "", {}},
        {"a cover-named entry that is no picture",
         {{"cover.jpg", "text"}, {"content.opf", opf("", "<item id=\"cover\" href=\"real.png\" media-type=\"image/png\"/>")},
          {"real.png", picture}},
         {}, {"cover.jpg", "real.png"}, "", "", picture},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto reader = openInMemory<ZNTHTMLZConsumer>(QStringLiteral("book.htmlz"), r.entries);
        EXPECT_EQ(reader->pagesPaths(), r.pages);
        EXPECT_EQ(reader->imagesPaths(), r.images);
        EXPECT_EQ(reader->packageFileRootPath(), r.root);
        EXPECT_EQ(reader->dcElements() ? firstValue(reader->dcElements()->title()) : QString(), r.title);
        // An empty array in the row stands for no cover at all.
        EXPECT_EQ(reader->cover().value_or(QByteArray()), r.cover);
    }
    // The type is fixed for this reader and available before any extractor is bound, unlike the
    // HTML book reader, whose type is empty without a source.
    EXPECT_EQ(std::make_shared<ZNTHTMLZConsumer>()->mimeType(), QStringLiteral("application/xhtml+zip"));
}

// The first archive has a page and a package, the second just a page: pages must be replaced, not
// appended, and the old metadata must become null.
TEST_F(DocumentConsumersTest, HtmlzSecondBindingStartsEmpty)
{
    const auto reader = openInMemory<ZNTHTMLZConsumer>(
        QStringLiteral("a.htmlz"), {{"a.html", "x"}, {"a.opf", opf("<dc:title>A</dc:title>", "")}});
    reader->setActiveExtractor(std::make_shared<MemoryExtractor>(path(QStringLiteral("b.htmlz")), Entries{{"b.html", "y"}}));
    EXPECT_EQ(reader->pagesPaths(), QStringList({"b.html"}));
    EXPECT_FALSE(reader->metadata());
}

// Covers both shapes of an HTML book, a folder of files and one lone file, and then swaps the two
// readers' sources to see that each drops its earlier state.
TEST_F(DocumentConsumersTest, HtmlBookFolderAndSingleFile)
{
    const QString folder = path(QStringLiteral("book"));
    writeFile(folder + QLatin1String("/chapter1.html"), "<html>1</html>");
    writeFile(folder + QLatin1String("/chapter2.xhtml"), "<html>2</html>");
    writeFile(folder + QLatin1String("/images/cover.JPG"), jpeg(2, 2));
    writeFile(folder + QLatin1String("/style.css"), "p {}");
    writeFile(folder + QLatin1String("/content.opf"), opf("<dc:title>Folder book</dc:title><meta name=\"calibre:series\" content=\"S\"/>", ""));
    const auto reader = open<ZNTHTMLBookConsumer>(folder);
    EXPECT_EQ(reader->mimeType(), QStringLiteral("text/html"));
    QStringList pages = reader->pagesPaths();
    // Sorted so that the check does not depend on the order in which the folder is listed. Note
    // that .xhtml is a page here, while the HTMLZ reader leaves it out.
    pages.sort();
    EXPECT_EQ(pages, QStringList({"chapter1.html", "chapter2.xhtml"}));
    EXPECT_EQ(reader->imagesPaths(), QStringList({"images/cover.JPG"}));
    ASSERT_TRUE(reader->dcElements());
    EXPECT_EQ(firstValue(reader->dcElements()->title()), QStringLiteral("Folder book"));
    // The dc:title is served through dcElements() and is absent here, which leaves the calibre
    // entry as the one element.
    EXPECT_EQ(elementNames(reader->metadata()), QStringList({"meta"}));

    // The author tag inside the HTML must not turn into metadata: this reader takes that from a
    // package, and a lone file has none. The file is not listed as a page of its own either.
    const QString single = writeFile(path(QStringLiteral("page.html")), "<html><head><meta name=\"author\" content=\"A\"></head></html>");
    const auto one = open<ZNTHTMLBookConsumer>(single);
    EXPECT_EQ(one->mimeType(), QStringLiteral("text/html"));
    EXPECT_TRUE(one->pagesPaths().isEmpty());
    EXPECT_TRUE(one->imagesPaths().isEmpty());
    EXPECT_FALSE(one->metadata());
    EXPECT_FALSE(one->dcElements());

    one->setSource(FolderItem(folder)); // a second binding keeps nothing of the first
    EXPECT_EQ(one->imagesPaths(), QStringList({"images/cover.JPG"}));
    // The other direction: going from a folder to a single file has to empty the lists and
    // metadata, with no new values to overwrite them.
    reader->setSource(FolderItem(single));
    EXPECT_TRUE(reader->pagesPaths().isEmpty());
    EXPECT_FALSE(reader->metadata());

    // This extractor was given no file, so there is a binding but no book, and the type stays
    // empty instead of "text/html".
    const auto none = ZNTBundledArchiveConsumer::create<ZNTHTMLBookConsumer>(std::make_shared<AppBookExtractor>());
    EXPECT_EQ(none->mimeType(), QString());
}

// A later valid package replaces an earlier one, but one that fails to parse must not wipe out
// what was already read: "B" in the first row, still "A" in the second.
TEST_F(DocumentConsumersTest, HtmlBookPackages)
{
    struct Row { const char* why; Entries entries; QString title; };
    const Row rows[] = {
        {"the last valid package", {{"a.opf", opf("<dc:title>A</dc:title>", "")}, {"b.opf", opf("<dc:title>B</dc:title>", "")}}, "B"},
        {"a valid one, then an invalid one", {{"a.opf", opf("<dc:title>A</dc:title>", "")}, {"b.opf", "<package"}}, "A"},
        {"a package without metadata", {{"a.opf", "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest/></package>"}}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto reader = openInMemory<ZNTHTMLBookConsumer>(QStringLiteral("book.html"), r.entries);
        EXPECT_EQ(reader->dcElements() ? firstValue(reader->dcElements()->title()) : QString(), r.title);
        // Metadata has to be null, not merely empty, when the package has no metadata element, as
        // in the third row.
        EXPECT_EQ(reader->metadata() != nullptr, !r.title.isEmpty());
    }
    // The folder route of the extractor lists what the reader takes.
    EXPECT_EQ(ZNTHTMLBookConsumer::acceptedExtensions().size(), 16);
    // A folder's package reaches the reader through the extractor's listing, so without this
    // extension a folder book would lose its title and other metadata.
    EXPECT_TRUE(ZNTHTMLBookConsumer::acceptedExtensions().contains(QStringLiteral("opf")));
    // Likewise, an image extension missing from the full list would keep such pictures out of a
    // folder's listing, although the reader could take them.
    for (const QString& extension : ZNTHTMLBookConsumer::acceptedImageExtensions())
        EXPECT_TRUE(ZNTHTMLBookConsumer::acceptedExtensions().contains(extension));
}

} // namespace
