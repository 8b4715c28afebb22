// The per-format records one by one: their constants and source checks,
// and the edge cases of their parses, over small packages made here.

#include "ebook/extraction/ArchiveFixtures.h"
#include "core/ZNTException.h"
#include "ebook/formats/AppEBookDOC.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/formats/AppEBookKindle.h"
#include "ebook/formats/AppEBookMOBI.h"
#include "ebook/formats/ZNTEBookCHM.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookDejaVu.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/formats/ZNTEBookHTML.h"
#include "ebook/formats/ZNTEBookHTMLZ.h"
#include "ebook/formats/ZNTEBookLIT.h"
#include "ebook/formats/ZNTEBookODT.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ebook/readers/AppBookConsumer.h"
#include "ebook/readers/ReaderFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTEBookLib;
using ReaderFixtures::MemoryExtractor;
using ReaderFixtures::jpeg;
using ReaderFixtures::png;
using Entries = QList<std::pair<QString, QByteArray>>;

namespace {

// A record with its source check and image lists in reach.
template <class T>
class Open : public T {
public:
    using T::mCachedImages;
    using T::p_isValidSource;
};

// A record of class T loaded from entries served from memory, as if they
// were the package named name.
template <class T>
std::shared_ptr<T> loadFromMemory(const QString& folder, const QString& name, const Entries& entries,
                                  std::shared_ptr<MemoryExtractor>* used = nullptr)
{
    // The file on disk stays empty and only gives the package a path; the content comes from
    // entries. The name still matters, because records judge a source by its extension: an EPUB
    // test passes "b.epub", a comic test "big.cbz".
    writeFile(folder + QLatin1Char('/') + name, "");
    auto extractor = std::make_shared<MemoryExtractor>(folder + QLatin1Char('/') + name, entries);
    // Handing out the extractor lets a test read or clear its asked list after the load, while the
    // record goes on using the same object. PageCacheIsBounded depends on that to tell a cached
    // page from one that is read again.
    if (used)
        *used = extractor;
    auto consumer = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<AppBookConsumer>(extractor);
    // T occurs in no parameter, so it can't be deduced and each caller names it, as in
    // loadFromMemory<ZNTEBookEPUB>(...). The record comes back already loaded, and tests query it
    // at once.
    return ZNTEBook::create<T>(consumer);
}

// Loads from a real path instead of served entries. The RTF and PDF tests use it, as their sources
// are single files or, for RTFD, a folder of files on disk.
template <class T>
std::shared_ptr<T> loadFile(const QString& path)
{
    return ZNTEBook::create<T>(AppBookConsumer::createOnFile(FolderItem(path)));
}


// Gives the three entries an EPUB needs to reach its metadata: the mimetype, the container that
// points at OEBPS/content.opf, and that OPF. The metadata text is pasted in after a fixed title
// "T", so it must be well-formed markup. The second argument of opf, the manifest items, stays
// empty, so these packages list no pictures.
Entries epubEntries(const QString& metadata)
{
    return {{QStringLiteral("mimetype"), "application/epub+zip"},
            {QStringLiteral("META-INF/container.xml"), ReaderFixtures::container({QStringLiteral("OEBPS/content.opf")})},
            {QStringLiteral("OEBPS/content.opf"), ReaderFixtures::opf(QStringLiteral("<dc:title>T</dc:title>") + metadata, QString())}};
}

} // namespace

// Table 1: what a new record of each class carries before it reads anything.
TEST(FormatRecords, NewRecordsCarryTheirFormatAndType)
{
    // Holding a maker function instead of a finished record means each record is built inside the
    // loop, under its own trace. The makers pass nullptr as the consumer, so there is no package
    // and every value checked comes from the class itself.
    struct Row { const char* why; std::function<ZNTEBookRef()> make; const char* extension; const char* name; const char* type; };
    // A class that takes several extensions still starts with one entry: AppEBookKindle with azw3,
    // AppEBookDOC with docx. Loading or checking a source can change it later, as
    // SourceChecksByName shows for azw and NameOnlyRecords for doc.
    const Row rows[] = {
        {"EPUB", [] { return ZNTEBook::create<ZNTEBookEPUB>(nullptr); }, "epub", "EPUB", "Electronic Book"},
        {"HTMLZ", [] { return ZNTEBook::create<ZNTEBookHTMLZ>(nullptr); }, "htmlz", "Zipped HTML eBook", "Electronic Book"},
        {"MOBI", [] { return ZNTEBook::create<AppEBookMOBI>(nullptr); }, "mobi", "Mobipocket eBook", "Electronic Book"},
        {"Kindle: the azw3 entry", [] { return ZNTEBook::create<AppEBookKindle>(nullptr); }, "azw3", "Amazon Kindle eBook File", "Electronic Book"},
        {"HTML", [] { return ZNTEBook::create<ZNTEBookHTML>(nullptr); }, "html", "Hypertext Markup Language File", "Electronic Book"},
        {"PDF", [] { return ZNTEBook::create<ZNTEBookPDF>(nullptr); }, "pdf", "Portable Document Format", "PDF Document"},
        {"ODT", [] { return ZNTEBook::create<ZNTEBookODT>(nullptr); }, "odt", "OpenDocument Text Format", "Electronic Book"},
        {"RTF", [] { return ZNTEBook::create<ZNTEBookRTF>(nullptr); }, "rtf", "", "RTF Document"},
        {"comic: its own entry", [] { return ZNTEBook::create<ZNTEBookComic>(nullptr); }, "????", "Comic Book Archive", "Comic Book"},
        {"DjVu", [] { return ZNTEBook::create<ZNTEBookDejaVu>(nullptr); }, "djvu", "DjVu", "Electronic Book"},
        {"CHM", [] { return ZNTEBook::create<ZNTEBookCHM>(nullptr); }, "chm", "Microsoft Compiled HTML Help", "Electronic Book"},
        {"LIT", [] { return ZNTEBook::create<ZNTEBookLIT>(nullptr); }, "lit", "Microsoft Reader", "Electronic Book"},
        {"Word documents: the docx entry", [] { return ZNTEBook::create<AppEBookDOC>(nullptr); }, "docx",
         "Microsoft Word Open XML Document", "Electronic Book"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef record = r.make();
        EXPECT_EQ(record->format()->extension(), QString::fromLatin1(r.extension));
        // An empty name in a row means the format name is not compared. Only the RTF row uses
        // this; its extension and type are still checked.
        if (*r.name) {
            EXPECT_EQ(record->format()->name(), QString::fromLatin1(r.name));
        }
        EXPECT_EQ(record->type(), QString::fromLatin1(r.type));
        // Without a consumer there is no source, so the location must be empty and not some
        // default path.
        EXPECT_TRUE(record->location().isEmpty());
        EXPECT_FALSE(record->archiveConsumer());
    }
    const auto comic = ZNTEBook::create<ZNTEBookComic>(nullptr);
    EXPECT_EQ(comic->format()->mimeType(), QStringLiteral("application/x-cbr"));
    EXPECT_EQ(comic->format()->contentType(), QStringLiteral("application/x-image"));
    EXPECT_TRUE(comic->packaged());
}

// The source checks look at the name only, and an accepting check stores
// the format entry of the name's own extension.
TEST(FormatRecords, SourceChecksByName)
{
    QTemporaryDir dir;
    // Stories.epub is an empty folder, so the row that accepts it shows that a folder passes the
    // EPUB check on its name alone, with nothing inside to confirm it.
    QDir(dir.path()).mkpath(QStringLiteral("Stories.epub"));
    QDir(dir.path()).mkpath(QStringLiteral("pages"));
    writeFile(dir.filePath(QStringLiteral("pages/a.html")), "<html/>");
    QDir(dir.path()).mkpath(QStringLiteral("xhtml only"));
    writeFile(dir.filePath(QStringLiteral("xhtml only/a.xhtml")), "<html/>");
    // The only HTML file lies one level down in deep/sub. The folder check looks at direct
    // children, finds no web page in deep itself and refuses it.
    QDir(dir.path()).mkpath(QStringLiteral("deep/sub"));
    writeFile(dir.filePath(QStringLiteral("deep/sub/a.html")), "<html/>");
    // A stylesheet, an XML file and a picture subfolder may accompany the page: none of them is a
    // book of its own, so site is still accepted as an HTML book.
    QDir(dir.path()).mkpath(QStringLiteral("site/images"));
    for (const char* name : {"site/index.html", "site/style.css", "site/notes.xml", "site/images/a.png"})
        writeFile(dir.filePath(QLatin1String(name)), "x");
    // The counterpart of site: readme.html alone would make the folder an HTML book, but the .epub
    // and .PDF beside it are books of other formats, so the folder is refused.
    QDir(dir.path()).mkpath(QStringLiteral("books"));
    for (const char* name : {"books/readme.html", "books/novel.epub", "books/paper.PDF"})
        writeFile(dir.filePath(QLatin1String(name)), "x");
    // A .txt file weighs like the .epub above, since plain text is a format ZNTEBookRTF accepts.
    // One notes.txt beside index.html is enough to refuse the folder.
    QDir(dir.path()).mkpath(QStringLiteral("with notes"));
    for (const char* name : {"with notes/index.html", "with notes/notes.txt"})
        writeFile(dir.filePath(QLatin1String(name)), "x");

    // The item is a path below dir. Files such as Novel.EPUB or strip.cba are never created, so a
    // check that tried to open its source would fail these rows. The format column is written as
    // name, slash, extension, and is empty for a refused item.
    struct Row { const char* why; std::function<std::optional<QString>(const FolderItem&)> check; const char* item; bool accepted; const char* format; };
    // Turns a record of any of the classes into one function type, so a single table can mix them.
    // An empty optional means refused. The closure holds a shared pointer, so rows made from the
    // same record share its state; the format is therefore read only straight after an accepting
    // check, which has just stored it.
    const auto checker = [](auto record) {
        return [record](const FolderItem& item) -> std::optional<QString> {
            if (!record->p_isValidSource(item))
                return std::nullopt;
            return record->format()->name() + QLatin1Char('/') + record->format()->extension();
        };
    };
    // These come from make_shared and not from ZNTEBook::create, because nothing is loaded. Open
    // is needed only to make p_isValidSource callable from the test.
    const auto epub = std::make_shared<Open<ZNTEBookEPUB>>();
    const auto mobi = std::make_shared<Open<AppEBookMOBI>>();
    const auto odt = std::make_shared<Open<ZNTEBookODT>>();
    const auto rtf = std::make_shared<Open<ZNTEBookRTF>>();
    const auto comic = std::make_shared<Open<ZNTEBookComic>>();
    const auto html = std::make_shared<Open<ZNTEBookHTML>>();
    const auto kindle = std::make_shared<Open<AppEBookKindle>>();
    const Row rows[] = {
        {"capital extension", checker(epub), "Novel.EPUB", true, "EPUB/EPUB"},
        {"a folder named .epub", checker(epub), "Stories.epub", true, "EPUB/epub"},
        {"a PDF named .epub: the name decides", checker(epub), "paper.pdf.epub", true, "EPUB/epub"},
        {"ibooks: its own entry", checker(epub), "a.ibooks", true, "iBook Format/ibooks"},
        {"no extension", checker(epub), "novel", false, ""},
        {"prc reads as mobi", checker(mobi), "book.prc", true, "Mobipocket eBook/mobi"},
        {"azw", checker(kindle), "book.azw", true, "Amazon Kindle eBook File/azw"},
        {"fodt is refused", checker(odt), "report.fodt", false, ""},
        {"txt", checker(rtf), "notes.txt", true, "Plain Text/txt"},
        {"lzh is a comic", checker(comic), "strip.lzh", true, "Comic Book Archive/????"},
        {"zip is not", checker(comic), "strip.zip", false, ""},
        {"cba", checker(comic), "strip.cba", true, "Comic Book Archive/????"},
        {"HTML in capitals", checker(html), "PAGE.HTML", true, "Hypertext Markup Language File/html"},
        {"htm stores the html entry", checker(html), "page.htm", true, "Hypertext Markup Language File/html"},
        {"a folder holding an HTML file", checker(html), "pages", true, "Hypertext Markup Language File/html"},
        {"pages with their pictures and style", checker(html), "site", true, "Hypertext Markup Language File/html"},
        {"a web page beside books of other formats", checker(html), "books", false, ""},
        {"a text is a book of another format", checker(html), "with notes", false, ""},
        {"xhtml does not count", checker(html), "xhtml only", false, ""},
        {"subfolders are not entered", checker(html), "deep", false, ""},
        {"a file without extension", checker(html), "plain", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<QString> result = r.check(FolderItem(dir.filePath(QString::fromLatin1(r.item))));
        EXPECT_EQ(result.has_value(), r.accepted);
        // The optional is read only when it holds a value and the row expects one; a mismatch has
        // already been reported by the line above. section with -1 takes what follows the last
        // slash, so "EPUB/epub" is compared as "epub".
        if (result && r.accepted && QString::fromLatin1(r.format).contains(u'/')) {
            EXPECT_EQ(result->section(u'/', -1), QString::fromLatin1(r.format).section(u'/', -1));
        }
    }
    // A default FolderItem names nothing, so the static check has to answer false for it without
    // looking for an extension or a folder listing.
    EXPECT_FALSE(ZNTEBookHTML::isEBookHTML(FolderItem()));
}

// OPF meta elements: the first substring the name holds decides, capitals
// count, the index is a number, and the last series wins.
TEST(FormatRecords, PackageMetaNames)
{
    QTemporaryDir dir;
    // An index of -1 stands for none: it is expected where the element is absent, has empty
    // content or carries a negative number. Notes and keywords are written joined by "|", in
    // document order.
    struct Row { const char* why; const char* metadata; const char* series; qint64 index; const char* notes; const char* keywords; };
    // The text ":series_index" also contains ":series", so the longer one has to be tried first;
    // otherwise the content "2" of the first row would end up as a series name. The colon belongs
    // to what is matched, which is why a bare "series" is ignored. Matching a substring also lets
    // ":note" cover "a:notes" and ":keyword" cover "a:keywords".
    const Row rows[] = {
        {"series and index, index first", "<meta name=\"folvane:series_index\" content=\"2\"/><meta name=\"folvane:series\" content=\"Harbour Tales\"/>",
         "Harbour Tales", 2, "", ""},
        {"capitals after the colon", "<meta name=\"x:SERIES\" content=\"Big\"/><meta name=\"x:Series_Index\" content=\"4\"/>", "Big", 4, "", ""},
        {"no colon, no match", "<meta name=\"series\" content=\"Lost\"/>", "", -1, "", ""},
        {"the later series wins", "<meta name=\"a:series\" content=\"One\"/><meta name=\"b:series\" content=\"Two\"/>", "Two", -1, "", ""},
        {"a negative index is -1", "<meta name=\"a:series_index\" content=\"-3\"/>", "", -1, "", ""},
        {"2.0 is 2", "<meta name=\"calibre:series_index\" content=\"2.0\"/>", "", 2, "", ""},
        {"empty content: no index", "<meta name=\"a:series_index\" content=\"\"/>", "", -1, "", ""},
        {"no content: no index", "<meta name=\"a:series_index\"/>", "", -1, "", ""},
        {"notes and keywords, plural names too",
         "<meta name=\"a:note\" content=\"n1\"/><meta name=\"a:keywords\" content=\"k1\"/><meta name=\"a:notes\" content=\"n2\"/>"
         "<meta name=\"a:keyword\" content=\"k2\"/><meta name=\"a:keyword\" content=\"k3\"/>",
         "", -1, "n1|n2", "k1|k2|k3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Every row uses the same path b.epub, but gets its own extractor and record, so nothing
        // of one row's metadata can reach the next.
        const auto record = loadFromMemory<ZNTEBookEPUB>(dir.path(), QStringLiteral("b.epub"), epubEntries(QString::fromLatin1(r.metadata)));
        EXPECT_EQ(record->ownerCollection(), QString::fromLatin1(r.series));
        EXPECT_EQ(record->indexInOwnerCollection(), r.index);
        EXPECT_EQ(record->annotations().join(u'|'), QString::fromLatin1(r.notes));
        EXPECT_EQ(record->keywords().join(u'|'), QString::fromLatin1(r.keywords));
    }
    // A Dublin Core type replaces "Electronic Book".
    const auto typed = loadFromMemory<ZNTEBookEPUB>(dir.path(), QStringLiteral("t.epub"), epubEntries(QStringLiteral("<dc:type>Novel</dc:type>")));
    EXPECT_EQ(typed->type(), QStringLiteral("Novel"));
}

// EPUB images: no cover in the package but two pictures makes the first
// the cover; pictures are read when asked for.
TEST(FormatRecords, EpubCoverFallsBackToTheFirstPicture)
{
    QTemporaryDir dir;
    // The OPF sits at the package root here, so the hrefs "a.png" and "b.jpg" are also the entry
    // names. The manifest lists both pictures and marks neither as the cover, which is what forces
    // the fallback.
    Entries entries = {{QStringLiteral("mimetype"), "application/epub+zip"},
                       {QStringLiteral("META-INF/container.xml"), ReaderFixtures::container({QStringLiteral("content.opf")})},
                       {QStringLiteral("content.opf"),
                        ReaderFixtures::opf(QStringLiteral("<dc:title>T</dc:title>"),
                                            QStringLiteral("<item id=\"a\" href=\"a.png\" media-type=\"image/png\"/>"
                                                           "<item id=\"b\" href=\"b.jpg\" media-type=\"image/jpeg\"/>"))},
                       {QStringLiteral("a.png"), png(3, 4)},
                       {QStringLiteral("b.jpg"), jpeg(5, 6)}};
    const auto record = loadFromMemory<ZNTEBookEPUB>(dir.path(), QStringLiteral("b.epub"), entries);
    EXPECT_EQ(record->numberOfImages(), 2);
    ASSERT_TRUE(record->cover());
    // The pictures differ in size so that a decoded size tells which one came back: 3 by 4 is
    // a.png, 5 by 6 is b.jpg. The ASSERT above is needed because the result is dereferenced here;
    // it ends the test when there is no cover.
    EXPECT_EQ(QImage::fromData(*record->cover()).size(), QSize(3, 4));
    // Pictures count from 1, and the one used as cover keeps its number, so image(2) is b.jpg.
    // With two pictures, image(3) is past the end and gives nothing instead of failing.
    ASSERT_TRUE(record->image(2));
    EXPECT_EQ(QImage::fromData(*record->image(2)).size(), QSize(5, 6));
    EXPECT_FALSE(record->image(3));
}

// ODT statistics: the first statistics element only, a missing attribute 0.
TEST(FormatRecords, OdtStatistics)
{
    QTemporaryDir dir;
    // Builds a whole ODT package around one piece of statistics markup. The manifest lists one
    // picture and meta.xml holds a fixed title, so between rows only the statistics differ. The
    // text is joined as a QString and encoded once at the end, which makes the bytes UTF-8.
    const auto package = [](const QString& statistics) {
        return Entries{
            {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
            {QStringLiteral("META-INF/manifest.xml"),
             "<?xml version=\"1.0\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
             "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
             "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
             "<manifest:file-entry manifest:full-path=\"Pictures/p.png\" manifest:media-type=\"image/png\"/>"
             "</manifest:manifest>"},
            {QStringLiteral("meta.xml"),
             ("<?xml version=\"1.0\"?><office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
              "<office:meta><dc:title>Report</dc:title>" + statistics + "</office:meta></office:document-meta>").toUtf8()},
            {QStringLiteral("Pictures/p.png"), png(4, 4)}};
    };
    struct Row { const char* why; const char* statistics; qint64 pages, words, paragraphs, characters, images; };
    // The row with two elements has page counts 5 and 9 and expects 5, so a later element neither
    // replaces nor adds to the first. Its other four counts are 0 because the first element lacks
    // those attributes. An empty text means no element at all, and gives 0 throughout.
    const Row rows[] = {
        {"all five", "<meta:document-statistic meta:page-count=\"3\" meta:word-count=\"1200\" meta:paragraph-count=\"40\" "
                     "meta:character-count=\"7000\" meta:image-count=\"2\"/>", 3, 1200, 40, 7000, 2},
        {"no image count", "<meta:document-statistic meta:page-count=\"3\" meta:word-count=\"1200\" meta:paragraph-count=\"40\" "
                           "meta:character-count=\"7000\"/>", 3, 1200, 40, 7000, 0},
        {"only the first element", "<meta:document-statistic meta:page-count=\"5\"/><meta:document-statistic meta:page-count=\"9\"/>",
         5, 0, 0, 0, 0},
        {"none", "", 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto record = loadFromMemory<ZNTEBookODT>(dir.path(), QStringLiteral("r.odt"), package(QString::fromLatin1(r.statistics)));
        // The title comes from the same meta.xml as the counts, so it shows that the file was
        // parsed even in the row where every count is 0.
        EXPECT_EQ(record->title(), QStringLiteral("Report"));
        EXPECT_EQ(record->numberOfPages(), r.pages);
        EXPECT_EQ(record->wordsCount(), r.words);
        EXPECT_EQ(record->paragraphsCount(), r.paragraphs);
        EXPECT_EQ(record->charactersCount(), r.characters);
        EXPECT_EQ(record->imagesCount(), r.images);
        // The count written in meta.xml and the picture entries are independent.
        EXPECT_EQ(record->numberOfImages(), 1);
        // The package's mimetype entry is also reachable as a value under the key "mimetype", not
        // just used to recognise the format.
        EXPECT_EQ(record->valueForKey(QStringLiteral("mimetype")).toString(), QStringLiteral("application/vnd.oasis.opendocument.text"));
    }
}

// RTF headers: the information group, user properties, the creation date's
// parts, and what is not RTF.
TEST(FormatRecords, RtfHeaders)
{
    QTemporaryDir dir;
    // The name column does more than give a path: its extension must pass the source check, and
    // its base name becomes the title when the text yields none, as with "c" for c.rtf. Properties
    // are written as key=value, joined by "|".
    struct Row {
        const char* why; const char* name; const char* text;
        const char* type; const char* title; const char* authors; const char* date; const char* description;
        qint64 pages, words, characters; const char* properties;
    };
    // The parser has to know which braces are structure. After "\bin2 " the next two bytes are
    // data, so of the three closing braces in q.rtf only the third ends the group. An escaped
    // brace or backslash, as in p.rtf, is text. If either were counted, the group depth would be
    // off and the information group behind it missed. Likewise a "\par" nested inside a table does
    // not end the header; one at the document's own level, or "\pard", does.
    const Row rows[] = {
        {"the header example", "a.rtf",
         "{\\rtf1\\ansi{\\info{\\title My Doc}{\\subject Notes}{\\creatim\\yr2019\\mo7\\dy4\\hr10\\min5}"
         "{\\nofpages12}{\\nofwords3400}{\\nofchars20000}}\\pard Body\\par}",
         "RTF Document", "My Doc", "", "2019-07-04", "Notes\n", 12, 3400, 20000, ""},
        {"description of nothing is one line break", "b.rtf", "{\\rtf1{\\info{\\title T}}\\par}",
         "RTF Document", "T", "", "", "\n", 0, 0, 0, ""},
        {"a year alone: no month or day of today", "c.rtf", "{\\rtf1{\\info{\\creatim\\yr2019}}\\par}",
         "RTF Document", "c", "", "2019", "\n", 0, 0, 0, ""},
        {"an hour alone: no date", "d.rtf", "{\\rtf1{\\info{\\creatim\\hr10}}\\par}",
         "RTF Document", "d", "", "", "\n", 0, 0, 0, ""},
        {"escapes in the code page", "e.rtf", "{\\rtf1\\ansi\\ansicpg1252{\\info{\\title Caf\\'e9}{\\author Zo\\u235?}}\\par}",
         "RTF Document", "Caf\u00e9", "Zo\u00eb", "", "\n", 0, 0, 0, ""},
        {"another code page", "f.rtf", "{\\rtf1\\ansi\\ansicpg1251{\\info{\\title \\'cf\\'f0}}\\par}",
         "RTF Document", "\u041f\u0440", "", "", "\n", 0, 0, 0, ""},
        {"a Subtitle property sets the title", "g.rtf",
         "{\\rtf1{\\info{\\title Plain}{\\author Ann}}{\\*\\userprops {\\propname Subtitle}\\proptype30{\\staticval Better}"
         "{\\propname Editor}\\proptype30{\\staticval Bo}{\\propname Zero}\\proptype0{\\staticval no}}\\pard\\par}",
         "RTF Document", "Better", "Ann", "", "\n", 0, 0, 0, "Subtitle=Better|Editor=Bo"},
        {"user properties without an information group", "h.rtf",
         "{\\rtf1{\\*\\userprops {\\propname Author}\\proptype30{\\staticval Kim}}\\pard\\par}",
         "RTF Document", "h", "Kim", "", "", 0, 0, 0, "Author=Kim"},
        {"plain text", "i.txt", "Just words and \\info{\\title Not}\\par", "Plain Text Document", "i", "", "", "", 0, 0, 0, ""},
        {"a byte-order mark first is not RTF", "j.rtf", "\xef\xbb\xbf{\\rtf1{\\info{\\title X}}\\par}", "Plain Text Document", "j", "", "", "", 0, 0, 0, ""},
        {"txt that is RTF", "k.txt", "{\\RTF1{\\info{\\title Typed}}\\par}", "RTF Document", "Typed", "", "", "\n", 0, 0, 0, ""},
        {"shorter than 8 bytes", "l.rtf", "{\\rtf1}", "RTF Document", "l", "", "", "", 0, 0, 0, ""},
        {"the header ends at \\pard too", "m.rtf", "{\\rtf1{\\info{\\title Pard}}\\pard x}", "RTF Document", "Pard", "", "", "\n", 0, 0, 0, ""},
        {"an information group in the body is none", "n.rtf", "{\\rtf1\\pard Body\\par{\\info{\\title Late}}}",
         "RTF Document", "n", "", "", "", 0, 0, 0, ""},
        {"the group before the code page and the tables", "o.rtf",
         "{\\rtf1{\\info{\\title First}{\\author Ann Writer & Bob Teller}}\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times;}}\\pard x\\par}",
         "RTF Document", "First", "Ann Writer|Bob Teller", "", "\n", 0, 0, 0, ""},
        {"escaped braces and a paragraph mark inside a table are no structure", "p.rtf",
         "{\\rtf1{\\fonttbl{\\f0 A\\{b\\}\\\\par;}}{\\stylesheet{\\s0\\par Normal;}}{\\info{\\title Esc}}\\pard x\\par}",
         "RTF Document", "Esc", "", "", "\n", 0, 0, 0, ""},
        {"binary data is no structure", "q.rtf", "{\\rtf1{\\*\\blob\\bin2 }}}{\\info{\\title Bin}}\\pard x\\par}",
         "RTF Document", "Bin", "", "", "\n", 0, 0, 0, ""},
        {"\\uc2: two fallback bytes after each letter, as in the body", "r.rtf",
         "{\\rtf1\\ansi\\ansicpg932\\uc2{\\info{\\title \\u38745\\'90\\'c3\\u12363\\'82\\'a9\\u12394\\'82\\'c8\\u28207\\'8d\\'60}"
         "{\\author \\u23665\\'8e\\'52\\u30000\\'93\\'63 \\u33457\\'89\\'d4\\u23376\\'8e\\'71}}\\pard x\\par}",
         "RTF Document", "\u9759\u304b\u306a\u6e2f", "\u5c71\u7530 \u82b1\u5b50", "", "\n", 0, 0, 0, ""},
        {"\\uc set inside the information group", "s.rtf", "{\\rtf1{\\info\\uc0{\\title Caf\\u233 s}}\\pard x\\par}",
         "RTF Document", "Caf\u00e9s", "", "", "\n", 0, 0, 0, ""},
        {"\\'hh in the document's Turkish code page", "t.rtf",
         "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}}"
         "{\\info{\\title H\\'fdzl\\'fd ba\\'felang\\'fd\\'e7 K\\'fdlavuzu}{\\author Ay\\'fee Y\\'fdlmaz}}\\pard x\\par}",
         "RTF Document", "H\u0131zl\u0131 ba\u015flang\u0131\u00e7 K\u0131lavuzu", "Ay\u015fe Y\u0131lmaz", "", "\n", 0, 0, 0, ""},
        {"\\upr: the Unicode form, not the ANSI one", "u.rtf",
         "{\\rtf1\\ansi{\\info{\\upr{\\title D\\'3fuga}{\\*\\ud{\\title D\\u322\\'3fuga}}}{\\*\\company Wydawnictwo}}\\pard x\\par}",
         "RTF Document", "D\u0142uga", "", "", "\n", 0, 0, 0, ""},
        {"\\upr without its \\ud form: the ANSI form", "w.rtf",
         "{\\rtf1\\ansi{\\info{\\upr{\\title Dluga}}{\\author Ann}}\\pard x\\par}",
         "RTF Document", "Dluga", "Ann", "", "\n", 0, 0, 0, ""},
        {"\\upr inside a field, with and without \\ud", "x.rtf",
         "{\\rtf1\\ansi{\\info{\\title Zegar {\\upr{D\\'3fuga}{\\*\\ud{D\\u322\\'3fuga}}}}{\\author {\\upr{Ann}} Lee}}\\pard x\\par}",
         "RTF Document", "Zegar D\u0142uga", "Ann Lee", "", "\n", 0, 0, 0, ""},
        {"a brace inside a field is text, the field ends at its own group's end", "v.rtf",
         "{\\rtf1{\\info{\\title A \\{b\\} {\\i c}}{\\author Ann}}\\pard x\\par}",
         "RTF Document", "A {b} c", "Ann", "", "\n", 0, 0, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The header counts only when the first "\par" starts in the file's
        // first half: a document has a body after it.
        QByteArray bytes(r.text);
        // Padding with as many blanks as there are bytes doubles the file, so any "\par" within
        // the text starts in the first half. The seven bytes of "{\rtf1}" are left alone, since
        // padding would lift that row over the 8-byte limit it is there to test.
        if (bytes.size() >= 8)
            bytes += QByteArray(bytes.size(), ' ');
        const QString file = writeFile(dir.filePath(QString::fromLatin1(r.name)), bytes);
        // The file is read from disk through the normal consumer, so the type checked next is
        // decided by the content: i.txt is plain text, while k.txt, which begins with "{\RTF1", is
        // an RTF document in spite of its extension.
        const auto record = loadFile<ZNTEBookRTF>(file);
        EXPECT_EQ(record->type(), QString::fromLatin1(r.type));
        EXPECT_EQ(record->title(), QString::fromUtf8(r.title));
        // One author field can give several authors: o.rtf has two names with " & " between them
        // and expects a list of two. An Author user property fills the list too, as h.rtf shows
        // without any information group.
        EXPECT_EQ(record->authors().join(u'|'), QString::fromUtf8(r.authors));
        // The date may be missing, so it is tested before its text is read. The text shows only
        // the parts the file gave: year 2019, month 7 and day 4 give "2019-07-04", a year alone
        // gives "2019", and an hour without a year gives no date at all. Hours and minutes are not
        // part of it.
        EXPECT_EQ(record->pubblicationDate() ? record->pubblicationDate()->text() : QString(), QString::fromLatin1(r.date));
        // The line break tells two cases apart: a document with an information group has "\n" even
        // when the subject is missing, while one without such a group, or one that is not RTF, has
        // an empty text.
        EXPECT_EQ(record->synopsis(), QString::fromLatin1(r.description));
        EXPECT_EQ(record->numberOfPages(), r.pages);
        EXPECT_EQ(record->wordsCount(), r.words);
        EXPECT_EQ(record->charactersCount(), r.characters);
        QStringList properties;
        const Dictionary stored = record->userDefinedProperties();
        // A record without user properties may answer with a null dictionary, so keys are read
        // only when there is one. The join expects the keys in the order of the file: "Subtitle"
        // before "Editor". The "Zero" property of g.rtf, whose type is 0, must not appear among
        // them.
        if (!stored.isNull()) {
            for (const QVariant& key : stored.keys())
                properties.append(key.toString() + u'=' + stored.value(key).toString());
        }
        EXPECT_EQ(properties.join(u'|'), QString::fromLatin1(r.properties));
    }
}

// RTFD packages: pictures in name order, the first the cover; two
// documents, the later overriding; rtfData of the first document, or of
// "TXT.rtf" where the package has one (its own name for its text).
TEST(FormatRecords, RtfdPackages)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Pack.rtfd"));
    // The blanks behind each text keep its "\par" in the first half of the file, without which the
    // header would not count. In 1.rtf "\par" starts at byte 40 of 145.
    const QByteArray body(100, ' ');
    // The first document alone names an author, and the second brings only a title. The merged
    // record must therefore show the title "Second" and still have the author of the first: a
    // later document replaces what it states and clears nothing else.
    writeFile(package + QLatin1String("/1.rtf"), "{\\rtf1{\\info{\\title First}{\\author Ann}}\\par}" + body);
    writeFile(package + QLatin1String("/2.rtf"), "{\\rtf1{\\info{\\title Second}}\\par}" + body);
    writeFile(package + QLatin1String("/b.png"), png(7, 7));
    writeFile(package + QLatin1String("/c.jpeg"), jpeg(8, 8));
    writeFile(package + QLatin1String("/notes.txt"), "x");
    const auto record = loadFile<ZNTEBookRTF>(package);
    EXPECT_EQ(record->title(), QStringLiteral("Second"));
    EXPECT_EQ(record->authors(), QStringList({"Ann"}));
    // Only b.png and c.jpeg count; notes.txt is neither a picture nor a source for the title. The
    // 7 by 7 size below identifies b.png, first by name, as the cover.
    EXPECT_EQ(record->numberOfImages(), 2);
    ASSERT_TRUE(record->cover());
    EXPECT_EQ(QImage::fromData(*record->cover()).size(), QSize(7, 7));
    // The raw text is not merged like the metadata: it is that of 1.rtf, although the title came
    // from 2.rtf.
    EXPECT_TRUE(record->rtfData().contains(QLatin1String("First")));

    // A package without any RTF document still loads. Its title is the folder's name without the
    // extension, the text file is null and the RTF data is empty, just as for a record that never
    // had a source.
    const QString bare = dir.filePath(QStringLiteral("Bare.rtfd"));
    writeFile(bare + QLatin1String("/x.png"), png(2, 2));
    const auto pictureOnly = loadFile<ZNTEBookRTF>(bare);
    EXPECT_EQ(pictureOnly->title(), QStringLiteral("Bare"));
    EXPECT_TRUE(pictureOnly->rtfData().isEmpty());
    EXPECT_TRUE(pictureOnly->textFile().isNull());
    EXPECT_TRUE(ZNTEBook::create<ZNTEBookRTF>(nullptr)->rtfData().isEmpty());

    const QString saved = dir.filePath(QStringLiteral("Saved.rtfd"));
    // A.rtf sorts before TXT.rtf, so taking the first document by name would return the
    // attachment. The package's own text must win over that order.
    writeFile(saved + QLatin1String("/A.rtf"), "{\\rtf1 Attachment\\par}");
    writeFile(saved + QLatin1String("/TXT.rtf"), "{\\rtf1 The text\\par}");
    const auto withText = loadFile<ZNTEBookRTF>(saved);
    EXPECT_EQ(withText->textFile().name(), QStringLiteral("TXT.rtf"));
    EXPECT_TRUE(withText->rtfData().contains(QLatin1String("The text")));
    // Loaded as a single file, A.rtf is its own text file: the TXT.rtf lying next to it counts
    // only when the package folder itself is the source.
    const auto single = loadFile<ZNTEBookRTF>(saved + QLatin1String("/A.rtf"));
    EXPECT_EQ(single->textFile().path(), saved + QLatin1String("/A.rtf"));
}

// Comic pages: picture extensions as the last extension, in natural order,
// without hidden files and macOS resource forks.
TEST(FormatRecords, ComicPageEntries)
{
    // Five of these seventeen must go: notes.jpg.txt for its last extension, readme for having
    // none, and the three whose file name starts with a dot, at any depth. The rest show that tif,
    // tiff, webp, gif and bmp count as pictures and that the case of an extension does not matter.
    const QStringList listing = {"10.jpg", "2.jpg", "1.jpg", "9.JPEG", "notes.jpg.txt", "__MACOSX/._1.jpg",
                                 ".hidden.png", "folder/.hidden.png", "page.tif", "scan.tiff", "COVER.JPG",
                                 "b.webp", "a.gif", "z.bmp", "readme", "Ch10/1.png", "ch2/1.png"};
    // Numbers compare by value, so 9.JPEG precedes 10.jpg and ch2 precedes Ch10. Letters compare
    // without regard to case, which puts COVER.JPG between Ch10/1.png and page.tif. The whole path
    // is sorted, so folders stand among the files and not before or after them.
    EXPECT_EQ(ZNTEBookComic::pageEntries(listing),
              QStringList({"1.jpg", "2.jpg", "9.JPEG", "10.jpg", "a.gif", "b.webp", "ch2/1.png", "Ch10/1.png",
                           "COVER.JPG", "page.tif", "scan.tiff", "z.bmp"}));
    EXPECT_TRUE(ZNTEBookComic::pageEntries({}).isEmpty());
}

// A comic without pages has no cover, and pages outside give nothing.
TEST(FormatRecords, ComicWithoutPages)
{
    QTemporaryDir dir;
    // The package is not empty: it holds a text file, so the page count of 0 comes from filtering
    // the entries. Having no pages is no failure, and error stays 0.
    const auto record = loadFromMemory<ZNTEBookComic>(dir.path(), QStringLiteral("e.cbz"), {{QStringLiteral("notes.txt"), "x"}});
    EXPECT_EQ(record->numberOfPages(), 0);
    EXPECT_FALSE(record->cover());
    EXPECT_FALSE(record->page(1));
    EXPECT_EQ(record->error(), 0);
    EXPECT_EQ(record->format()->extension(), QStringLiteral("????"));
}

// The page cache: page 1 stays, at most 64 others are kept, the least
// recently used go first and are read again when asked for.
TEST(FormatRecords, PageCacheIsBounded)
{
    QTemporaryDir dir;
    Entries entries;
    const QByteArray picture = png(2, 2);
    // Entries are named 1.png to 80.png, so in natural order page n is n.png and the asked list
    // below can be read as page numbers. All share one small picture, as only the requests matter
    // here.
    for (int i = 1; i <= 80; ++i)
        entries.append({QStringLiteral("%1.png").arg(i), picture});
    std::shared_ptr<MemoryExtractor> extractor;
    const auto record = loadFromMemory<ZNTEBookComic>(dir.path(), QStringLiteral("big.cbz"), entries, &extractor);
    ASSERT_EQ(record->numberOfPages(), 80);
    // Asks for pages 2 to 80, which are 79 besides the cover. With room for 64 of them, pages 2 to
    // 16 are pushed out and 17 to 80 remain.
    for (int page = 2; page <= 80; ++page)
        ASSERT_TRUE(record->page(page));
    // Clearing the list drops the requests made so far, so what it holds afterwards comes only
    // from the calls that follow.
    extractor->asked.clear();
    EXPECT_TRUE(record->page(1));                    // the cover stays
    EXPECT_TRUE(record->page(80));                   // recent
    // A hit also counts as use: it moves 17 from the oldest place to the newest, leaving 18 as the
    // next page to go. The checks after this one depend on that order.
    EXPECT_TRUE(record->page(17));                   // the oldest kept: 80 - 64 + 1
    EXPECT_TRUE(extractor->asked.isEmpty()) << extractor->asked.join(u' ').toStdString();
    EXPECT_TRUE(record->page(16));                   // dropped, read again
    EXPECT_EQ(extractor->asked, QStringList({"16.png"}));
    // Reading 16 again dropped the least recently used, 18 (17 was just used).
    extractor->asked.clear();
    // Asked before 18 on purpose of order: 17 is still held and adds nothing to the list, whereas
    // 18 was pushed out by 16 and must be read. The list therefore ends up with 18.png alone.
    EXPECT_TRUE(record->page(17));
    EXPECT_TRUE(record->page(18));
    EXPECT_EQ(extractor->asked, QStringList({"18.png"}));
}

// MOBI and Kindle pictures are all kept at the parse: a slot that holds
// nothing answers none and never asks the extractor for an entry by number.
TEST(FormatRecords, MobiPictureSlots)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("Tiny.mobi")),
                                   ArchiveFixtures::mobi(QStringLiteral("Tiny Tale"), "<p>Hi <img recindex=\"1\"/></p>", jpeg(16, 16)));
    // The counting extractor works on the real file written above and adds up the requests made to
    // it, which is what the last check compares.
    auto extractor = std::make_shared<ReaderFixtures::CountingExtractor>(file);
    auto consumer = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<AppBookConsumer>(extractor);
    const auto record = ZNTEBook::create<Open<AppEBookMOBI>>(consumer);
    EXPECT_EQ(record->title(), QStringLiteral("Tiny Tale"));
    ASSERT_EQ(record->numberOfImages(), 1);
    EXPECT_TRUE(record->cover());
    // Open makes the list reachable, so an empty slot can be added by hand. Now image(2) meets a
    // slot without a picture, image(3) lies past the end and image(0) before the start; these are
    // separate cases in the lookup and all must answer nothing.
    record->mCachedImages.append(std::nullopt);      // a picture that did not decode
    // The count is taken after the parse, whose own reads are allowed. From here on no call may
    // touch the extractor, not even the one for the existing picture.
    const int calls = extractor->calls;
    EXPECT_TRUE(record->image(1));
    EXPECT_FALSE(record->image(2));
    EXPECT_FALSE(record->image(3));
    EXPECT_FALSE(record->image(0));
    EXPECT_EQ(extractor->calls, calls);
}

// PDF "Author" and "Keywords" texts as lists (what a row gives none of is not checked).
TEST(FormatRecords, PdfAuthorsAndKeywords)
{
    // A null column is skipped, which differs from an empty one: the row for an empty value has ""
    // in both columns and does check that the lists join to nothing.
    struct Row { const char* why; const char* value; const char* authors; const char* keywords; };
    // A comma is ambiguous for authors. Between single words it is part of an inverted name and
    // the field stays one author; between parts that hold several words it separates people. A
    // semicolon or " & " settles the matter and leaves the commas of inverted names alone.
    // Keywords split at every comma and semicolon, and at blanks only when no such separator
    // occurs, so "Jane Doe, John Smith" stays two phrases.
    const Row rows[] = {
        {"';' separates", "Smith, John; Doe, Jane", "Smith, John|Doe, Jane", "Smith|John|Doe|Jane"},
        {"one author with a comma", "Smith, John", "Smith, John", "Smith|John"},
        {"',' between full names", "Jane Doe, John Smith", "Jane Doe|John Smith", "Jane Doe|John Smith"},
        {"never at blanks", "Jane Doe", "Jane Doe", "Jane|Doe"},
        {"empty", "", "", ""},
        {"' & ' separates", "Helena Marsh & J\u00fcrgen F\u00e4ssler & Kenji Watanabe",
         "Helena Marsh|J\u00fcrgen F\u00e4ssler|Kenji Watanabe", nullptr},
        {"' & ' between inverted names", "Marsh, Helena & F\u00e4ssler, J\u00fcrgen", "Marsh, Helena|F\u00e4ssler, J\u00fcrgen",
         nullptr},
        {"' & ' after ',' between full names", "Jane Doe, John Smith & Ann Lee", "Jane Doe|John Smith|Ann Lee", nullptr},
        {"' & ' inside ';' parts", "Smith, John; Doe, Jane & Lee, Ann", "Smith, John|Doe, Jane|Lee, Ann", nullptr},
        {"'&' without blanks is part of a name", "AT&T Research", "AT&T Research", nullptr},
        {"the Arabic comma separates keywords",
         "\u0623\u062f\u0628 \u0627\u0644\u0623\u0637\u0641\u0627\u0644\u060c \u0642\u0635\u0635 \u0642\u0635\u064a\u0631\u0629",
         nullptr, "\u0623\u062f\u0628 \u0627\u0644\u0623\u0637\u0641\u0627\u0644|\u0642\u0635\u0635 \u0642\u0635\u064a\u0631\u0629"},
        {"so do the Arabic semicolon and the ideographic comma", "\u5c0f\u8aac\u3001\u6b74\u53f2 \u7269\u8a9e\u061b\u6d77",
         nullptr, "\u5c0f\u8aac|\u6b74\u53f2 \u7269\u8a9e|\u6d77"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Authors and keywords are parsed from the same value, since the same text can mean
        // different lists. Values and results are UTF-8, as several rows hold letters outside
        // Latin-1.
        if (r.authors)
            EXPECT_EQ(FormatRecords::authorsFromField(QString::fromUtf8(r.value)).join(u'|'), QString::fromUtf8(r.authors));
        if (r.keywords)
            EXPECT_EQ(FormatRecords::keywordsFromField(QString::fromUtf8(r.value)).join(u'|'), QString::fromUtf8(r.keywords));
    }
}

namespace {
// Counts this process's open descriptors from the entries Linux keeps in /proc/self/fd. Reading
// that folder may itself take a descriptor, so a single result means little; the test only
// compares two results obtained the same way. The System filter keeps entries that lead to pipes,
// sockets or devices in the count.
int openFiles()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}
} // namespace

// A PDF record holds no file open between calls: a page it has not cached
// opens the document again; two pages of different sizes render at one
// pixel per point.
TEST(FormatRecords, PdfRecordKeepsNoFileOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two.pdf"));
    {
        // The inner block matters: the painter is destroyed before the writer, which finishes the
        // document, and the file is complete and closed before it is loaded or any descriptor is
        // counted.
        QPdfWriter writer(file);
        // At 72 dots per inch one unit of the writer is one point, so the sizes given here in
        // points are also the pixel sizes expected from the rendered pages.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(100, 150), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 50, 50), Qt::black);
        // A new page size applies to the next page, so it is set before newPage. The first page
        // stays 100 by 150 and the second becomes 300 by 120; a page rendered at the other's size
        // would be noticed.
        writer.setPageSize(QPageSize(QSizeF(300, 120), QPageSize::Point));
        writer.newPage();
    }
    const int before = openFiles();
    // All twenty records stay alive in the vector while the descriptors are counted. If each held
    // its file open, the count would be twenty higher, well clear of chance.
    std::vector<std::shared_ptr<ZNTEBookPDF>> records;
    for (int i = 0; i < 20; ++i)
        records.push_back(loadFile<ZNTEBookPDF>(file));
    EXPECT_EQ(openFiles(), before);
    const auto& record = records.front();
    EXPECT_EQ(record->numberOfPages(), 2);
    ASSERT_TRUE(record->cover());
    EXPECT_EQ(QImage::fromData(*record->cover()).size(), QSize(100, 150));
    ASSERT_TRUE(record->page(2));
    EXPECT_EQ(QImage::fromData(*record->page(2)).size(), QSize(300, 120));
    EXPECT_FALSE(record->page(3));
    EXPECT_FALSE(record->page(0));
    // Counted again after the cover and page 2 were fetched: reopening the document for a page
    // must also close it again.
    EXPECT_EQ(openFiles(), before);

    // Not a PDF: no pages, no cover, the file name as title, status 0.
    const auto broken = loadFile<ZNTEBookPDF>(writeFile(dir.filePath(QStringLiteral("Not Really.pdf")), "%PDF-garbage"));
    EXPECT_EQ(broken->numberOfPages(), 0);
    EXPECT_FALSE(broken->cover());
    EXPECT_EQ(broken->title(), QStringLiteral("Not Really"));
    EXPECT_FALSE(broken->isProtected());
}

// LIT and word-processor documents: recorded by name, the file is not read.
TEST(FormatRecords, NameOnlyRecords)
{
    struct Row { const char* file; std::function<ZNTEBookRef()> make; const char* extension; const char* name; };
    // Both Word rows start from the same class, whose new record carries docx, so Letter.doc shows
    // the entry being replaced during the load. Report.DOCX keeps the capitals of its name in the
    // extension, while the format name is found regardless of case.
    const Row rows[] = {
        {"Story.lit", [] { return ZNTEBook::create<ZNTEBookLIT>(nullptr); }, "lit", "Microsoft Reader"},
        {"Letter.doc", [] { return ZNTEBook::create<AppEBookDOC>(nullptr); }, "doc", "Microsoft Word Document"},
        {"Report.DOCX", [] { return ZNTEBook::create<AppEBookDOC>(nullptr); }, "DOCX", "Microsoft Word Open XML Document"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        QTemporaryDir dir;
        writeFile(dir.filePath(QString::fromLatin1(r.file)), "");
        // The file is empty and the extractor has an entry to offer, so a record that did look
        // inside would be caught by the call count of 0 at the end.
        auto extractor = std::make_shared<MemoryExtractor>(dir.filePath(QString::fromLatin1(r.file)),
                                                           Entries{{QStringLiteral("x"), "y"}});
        const ZNTEBookRef record = r.make();
        // The record is made without a consumer and loaded in a second step, the same work that
        // create does when it is given one. This lets the table's makers stay free of any file.
        record->loadBook(ZNTArchiveLib::ZNTBundledArchiveConsumer::create<AppBookConsumer>(extractor));
        // section with 0, 0 takes the text before the first dot, so "Letter.doc" must give the
        // title "Letter".
        EXPECT_EQ(record->title(), QString::fromLatin1(r.file).section(u'.', 0, 0));
        EXPECT_EQ(record->type(), QStringLiteral("Electronic Book"));
        EXPECT_EQ(record->format()->extension(), QString::fromLatin1(r.extension));
        EXPECT_EQ(record->format()->name(), QString::fromLatin1(r.name));
        EXPECT_EQ(record->numberOfPages(), 0);
        EXPECT_FALSE(record->cover());
        EXPECT_EQ(extractor->calls, 0);
    }
    // Each class takes its own extensions only.
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Story.lit")), "");
    auto other = std::make_shared<MemoryExtractor>(dir.filePath(QStringLiteral("Story.lit")), Entries{});
    // A refused source makes loadBook throw; it does not return a record that is merely empty.
    // Story.lit is a valid name for ZNTEBookLIT, so the refusal comes from AppEBookDOC's own list
    // of extensions.
    EXPECT_THROW(ZNTEBook::create<AppEBookDOC>(nullptr)->loadBook(
                     ZNTArchiveLib::ZNTBundledArchiveConsumer::create<AppBookConsumer>(other)),
                 ZNTCoreLib::ZNTException);
}
