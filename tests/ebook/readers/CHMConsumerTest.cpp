// The CHM reader: a help book compiled by chmcmd through the book
// extractor, then the listing, the "/#WINDOWS" and "/#STRINGS" tables and
// the sitemap scanner over entries in memory.
#include "ebook/readers/AppBookConsumer.h"
#include "ebook/readers/ZNTCHMConsumer.h"

#include "ReaderFixtures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace ReaderFixtures;
using ZNTArchiveLib::ZNTBundledArchiveConsumer;

namespace {

// The table of contents as one line: "label=src(children);..." per level.
QString outline(const ZNTNCXLib::ZNTNCXNavPointList& points)
{
    // Several labels of one point are joined by "|", and a label without text counts as empty. A
    // point A with the target /a.htm and the children B and C, followed by D, gives
    // "A=/a.htm(B;C);D".
    QStringList parts;
    for (const auto& point : points) {
        QStringList labels;
        for (const auto& label : point->navLabels())
            labels << (label->text() ? label->text()->toString() : QString());
        QString part = labels.join(u'|');
        // The part after "=" is left out for a point without content, so "B" and "B=" stay
        // distinct: no target against an empty one.
        if (point->content())
            part += u'=' + ZNTMetadataLib::ZNTMetadataElement::valueText(point->content()->getAttributeValue(QStringLiteral("src")));
        if (!point->navPoints().isEmpty())
            part += u'(' + outline(point->navPoints()) + u')';
        parts << part;
    }
    return parts.join(u';');
}

QString outline(const std::shared_ptr<ZNTNCXLib::ZNTNCXPackage>& ncx)
{
    return ncx ? outline(ncx->navMap()->navPoints()) : QStringLiteral("<none>");
}

// "/#STRINGS" of the given strings (offset 0 holds an empty one, as real
// tables do) and each string's offset.
struct StringTable {
    // Since offset 0 is taken by the empty string, 0 can stand for "no string" in a window entry.
    // The first string added lands at 1; after "main" and its zero the next one lands at 6.
    QByteArray bytes = QByteArray(1, '\0');
    qint32 add(const QByteArray& text)
    {
        // The offset is the size before the text is appended, and it stays right because strings
        // are only ever added at the end.
        const qint32 at = qint32(bytes.size());
        bytes += text + '\0';
        return at;
    }
};

// One window entry of `size` bytes with the five offsets in their places
// (those that fit).
QByteArray windowEntry(int size, qint32 type, qint32 title, qint32 defaultPage, qint32 home)
{
    // Starts as zeros, so a field that is not written reads as offset 0, the empty string.
    QByteArray entry(qMax(size, 0), '\0');
    // The values are offsets into the strings table, not the strings themselves, each stored as
    // four little-endian bytes.
    const std::pair<int, qint32> fields[] = {{8, type}, {20, title}, {96, 0}, {104, defaultPage}, {108, home}};
    for (const auto& [offset, value] : fields) {
        // Short entries lose the fields that would cross their end. With 100 bytes the title at 20
        // and the field at 96 fit, but both page fields, at 104 and 108, do not; all five need 112
        // bytes.
        if (offset + 4 <= entry.size())
            qToLittleEndian<qint32>(value, entry.data() + offset);
    }
    return entry;
}

// The header is the number of entries and then the size of one. That size is given apart from the
// entries, so a row can state 0, a negative size, or one larger than the bytes that follow.
QByteArray windows(qint32 entrySize, const QList<QByteArray>& entries)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<qint32>(qint32(entries.size()), bytes.data());
    qToLittleEndian<qint32>(entrySize, bytes.data() + 4);
    for (const QByteArray& entry : entries)
        bytes += entry;
    return bytes;
}

// Each test gets its own fixture object and with it its own temporary folder, which is removed
// afterwards, so file names may repeat between tests.
class CHMConsumerTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return mDir.filePath(name); }

    // Builds a reader over entries held in memory. "Manual.chm" is a name and no file is written
    // for it, but it serves as the title when the caller gives none. Through `used` a test gets
    // the extractor back and can see which entries were asked for and how often.
    std::shared_ptr<ZNTCHMConsumer> openInMemory(const Entries& entries, std::shared_ptr<MemoryExtractor>* used = nullptr)
    {
        auto extractor = std::make_shared<MemoryExtractor>(path(QStringLiteral("Manual.chm")), entries);
        if (used)
            *used = extractor;
        return ZNTBundledArchiveConsumer::create<ZNTCHMConsumer>(extractor);
    }

    QTemporaryDir mDir;
};

TEST_F(CHMConsumerTest, ChmcmdBook)
{
    const QString project = path(QStringLiteral("project"));
    writeFile(project + QLatin1String("/index.html"), "<html><body>home</body></html>");
    writeFile(project + QLatin1String("/Getting Started.html"), "<html><body>intro</body></html>");
    writeFile(project + QLatin1String("/img/logo.png"), png(4, 4));
    // The contents open with a "text/site properties" object before the first list. It is not an
    // item and must leave no trace in the outline expected below.
    writeFile(project + QLatin1String("/toc.hhc"),
              "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML><BODY>\r\n"
              "<OBJECT type=\"text/site properties\">\r\n<param name=\"Window Styles\" value=\"0x800025\">\r\n</OBJECT>\r\n"
              "<UL>\r\n<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"Home\">\r\n"
              "<param name=\"Local\" value=\"index.html\">\r\n</OBJECT>\r\n<UL>\r\n"
              "<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"Getting Started\">\r\n"
              "<param name=\"Local\" value=\"Getting Started.html\">\r\n</OBJECT>\r\n</UL>\r\n</UL>\r\n</BODY></HTML>\r\n");
    // The [WINDOWS] line makes chmcmd write "/#WINDOWS", from which the title and the home page
    // are to be read; the next test leaves it out.
    writeFile(project + QLatin1String("/book.hhp"),
              "[OPTIONS]\r\nCompiled file=book.chm\r\nContents file=toc.hhc\r\nDefault topic=index.html\r\n"
              "Default Window=main\r\nTitle=User Guide\r\n\r\n[WINDOWS]\r\n"
              "main=\"User Guide\",\"toc.hhc\",,\"index.html\",\"index.html\",,,,,0x22520,,0x384e,,,,,,,,0\r\n\r\n"
              "[FILES]\r\nindex.html\r\nGetting Started.html\r\nimg/logo.png\r\n");
    // Run inside the project folder, because the project names its files and its output by
    // relative paths.
    const ToolResult made = runTool(QStringLiteral("chmcmd"), {QStringLiteral("book.hhp")}, project);
    ASSERT_TRUE(made.succeeded()) << made.standardOutput.toStdString();

    const auto consumer = AppBookConsumer::createOnFile(FolderItem(project + QLatin1String("/book.chm")));
    // The reader is created on the extractor the general consumer has already chosen for the file,
    // so both look into the same archive.
    const auto reader = ZNTBundledArchiveConsumer::create<ZNTCHMConsumer>(consumer->activeExtractor());
    EXPECT_EQ(reader->mimeType(), QStringLiteral("application/vnd.ms-htmlhelp"));
    QStringList pages = reader->pagesPaths();
    // Sorted, because the test makes no claim about the order in which the archive lists its
    // pages. The contents file "toc.hhc" must not count as a page.
    pages.sort();
    EXPECT_EQ(pages, QStringList({"/Getting Started.html", "/index.html"}));
    EXPECT_EQ(reader->imagesPaths(), QStringList({"/img/logo.png"}));
    EXPECT_EQ(reader->titleFromTables(), QStringLiteral("User Guide"));
    EXPECT_EQ(reader->homePagePath(), QStringLiteral("/index.html"));

    // With an empty title the document takes the file's name, even though the tables hold "User
    // Guide".
    const auto toc = reader->tableOfContents(QString());
    ASSERT_TRUE(toc && toc->isValid());
    EXPECT_EQ(toc->docTitle()->text()->toString(), QStringLiteral("book.chm"));
    // Labels are percent-encoded while targets keep their blank. The target also gains a leading
    // "/", which makes it the name of an archive entry.
    EXPECT_EQ(outline(toc), QStringLiteral("Home=/index.html(Getting%20Started=/Getting Started.html)"));
    // Every page the contents name can be read by that name.
    const auto nested = toc->navMap()->navPoints().first()->navPoints().first();
    const QString src = ZNTMetadataLib::ZNTMetadataElement::valueText(nested->content()->getAttributeValue(QStringLiteral("src")));
    // Reading the page by the unchanged target proves the point: an escaped blank would name no
    // entry.
    EXPECT_EQ(reader->extract(src), std::optional<QByteArray>("<html><body>intro</body></html>"));
}

// chmcmd writes no window when the project names none: the title is then
// only in "/#SYSTEM".
TEST_F(CHMConsumerTest, ChmcmdBookWithoutWindowTakesItsTitleFromTheSystemTable)
{
    const QString project = path(QStringLiteral("plain"));
    writeFile(project + QLatin1String("/index.html"), "<html><body>home</body></html>");
    writeFile(project + QLatin1String("/book.hhp"),
              "[OPTIONS]\r\nCompiled file=book.chm\r\nDefault topic=index.html\r\nTitle=Tide Tables\r\n\r\n"
              "[FILES]\r\nindex.html\r\n");
    const ToolResult made = runTool(QStringLiteral("chmcmd"), {QStringLiteral("book.hhp")}, project);
    ASSERT_TRUE(made.succeeded()) << made.standardOutput.toStdString();

    const auto consumer = AppBookConsumer::createOnFile(FolderItem(project + QLatin1String("/book.chm")));
    // If a window table were present the title could come from there, and the check below would
    // pass without "/#SYSTEM" being read.
    ASSERT_FALSE(consumer->extract(QStringLiteral("/#WINDOWS"))) << "the case this test is about";
    const auto reader = ZNTBundledArchiveConsumer::create<ZNTCHMConsumer>(consumer->activeExtractor());
    EXPECT_EQ(reader->titleFromTables(), QStringLiteral("Tide Tables"));
}

// "/#SYSTEM": a version, then records of code, length and data; every
// length is checked against what is left.
TEST_F(CHMConsumerTest, SystemTable)
{
    // Builds one record: the code and the length as two little-endian bytes each, then the data.
    // Left at -1 the length is the true size; any other value is written as given, so record(3,
    // "Tide Tables", 200) claims 200 bytes and holds 11.
    const auto record = [](quint16 code, const QByteArray& data, int length = -1) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint16>(code, bytes.data());
        qToLittleEndian<quint16>(quint16(length < 0 ? data.size() : length), bytes.data() + 2);
        return bytes.append(data);
    };
    // The size is passed because the bytes contain zeros; without it the array would end after the
    // first byte.
    const QByteArray version("\x03\x00\x00\x00", 4);
    // The 12 counts the eleven letters and the zero written after them.
    const QByteArray title = record(3, QByteArray("Tide Tables\0", 12));

    StringTable s;
    const qint32 main = s.add("main");
    const qint32 fromWindow = s.add("Window Title");

    struct Row { const char* why; QByteArray system; bool window; QString title; };
    // The scan must step from record to record by the stated lengths and take the first one of
    // code 3. When a length reaches past the end it has to stop, even if a sound title record
    // follows: a claim of 4000 bytes hides the title after it, and the answer is empty.
    const Row rows[] = {
        {"the title record", version + title, false, "Tide Tables"},
        {"after records of other codes", version + record(10, "abcd") + record(2, QByteArray("index.html\0", 11)) + title,
         false, "Tide Tables"},
        {"the first title record", version + title + record(3, QByteArray("Second\0", 7)), false, "Tide Tables"},
        {"a title without its zero ends with its record", version + record(3, "Tide") + record(9, "x"), false, "Tide"},
        {"Windows-1252", version + record(3, QByteArray("Caf\xe9\0", 5)), false, "Caf\u00e9"},
        {"a length past the end ends the table", version + record(3, "Tide Tables", 200), false, ""},
        {"a record past the end ends it before a title", version + record(10, "abcd", 4000) + title, false, ""},
        {"a record head cut short", version + QByteArray("\x03\x00\x05", 3), false, ""},
        {"the version alone", version, false, ""},
        {"shorter than its version", QByteArray("\x03\x00", 2), false, ""},
        {"an empty title", version + record(3, QByteArray(1, '\0')), false, ""},
        {"the main window's title wins", version + title, true, "Window Title"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Entries entries = {{"/#SYSTEM", r.system}};
        // The window row gets both tables, since the window entry holds offsets and is of no use
        // without the strings.
        if (r.window) {
            entries.append({QStringLiteral("/#WINDOWS"), windows(196, {windowEntry(196, main, fromWindow, 0, 0)})});
            entries.append({QStringLiteral("/#STRINGS"), s.bytes});
        }
        std::shared_ptr<MemoryExtractor> extractor;
        const auto reader = openInMemory(entries, &extractor);
        EXPECT_EQ(reader->titleFromTables(), r.title);
        // Asked a second time to show that the answer is kept, also when it is empty.
        EXPECT_EQ(reader->titleFromTables(), r.title);
        // The count may be 0: if the window gives the title, this table need not be read.
        EXPECT_LE(extractor->asked.count(QStringLiteral("/#SYSTEM")), 1); // read once at most
    }
}

TEST_F(CHMConsumerTest, ListingIsSortedByExtension)
{
    std::shared_ptr<MemoryExtractor> extractor;
    // Extensions are matched without regard to case, so ".HTML" and ".PNG" count.
    // "/img/photo.jpeg" is expected to stay out of the images, and the dot in "/data.old/readme"
    // belongs to the folder, so that entry has no extension to go by.
    const auto reader = openInMemory({{"/index.htm", ""}, {"/Pages/Intro.HTML", ""}, {"/img/Logo.PNG", ""},
                                      {"/img/photo.jpeg", ""}, {"/toc.hhc", "<ul></ul>"}, {"/sub/more.hhc", "<ul></ul>"},
                                      {"/data.old/readme", ""}},
                                     &extractor);
    EXPECT_EQ(reader->pagesPaths(), QStringList({"/index.htm", "/Pages/Intro.HTML"}));
    EXPECT_EQ(reader->imagesPaths(), QStringList({"/img/Logo.PNG"}));
    reader->tableOfContents(QStringLiteral("T"));
    // Two sitemaps are listed, and the last entry asked for shows which one was used.
    EXPECT_EQ(extractor->asked.last(), QStringLiteral("/sub/more.hhc")); // the last sitemap listed

    // A consumer without an extractor still knows its type and answers with an empty title.
    const auto empty = std::make_shared<ZNTCHMConsumer>();
    EXPECT_EQ(empty->mimeType(), QStringLiteral("application/vnd.ms-htmlhelp"));
    EXPECT_EQ(empty->titleFromTables(), QString());
}

TEST_F(CHMConsumerTest, WindowsAndStringsTables)
{
    StringTable s;
    // Upper case here and lower case in the other tests: the name of the main window is matched
    // without regard to case.
    const qint32 main = s.add("MAIN");
    const qint32 popup = s.add("popup");
    const qint32 guide = s.add("User Guide");
    const qint32 start = s.add("start.htm");
    const qint32 index = s.add("index.html");
    // A lone 0xE9 byte is not valid UTF-8, so this string can only be read as Windows-1252, while
    // the one after it is valid UTF-8 and must be read as that.
    const qint32 cafe = s.add("Caf\xe9");              // Windows-1252
    const qint32 utf8 = s.add("\xc3\xa9t\xc3\xa9");     // UTF-8
    const qint32 none = 0;
    // Far past the end of the table built above, so looking it up must fail and not read beyond
    // the bytes.
    const qint32 outside = 100000;

    struct Row { const char* why; QByteArray windowsBytes; QByteArray strings; QString title; QString home; };
    // The row cut by left(index + 5) keeps just "index" of the last string, so its page is
    // "/index". In the row with a short last entry the header promises 196 bytes each but the
    // second has 100, so the main window is never seen. Page names come back with a "/" in front,
    // as the archive's entries are named.
    const Row rows[] = {
        {"MAIN with an empty home page takes the default page", windows(196, {windowEntry(196, main, guide, start, none)}),
         s.bytes, "User Guide", "/start.htm"},
        {"the home page wins over the default page", windows(196, {windowEntry(196, main, guide, start, index)}),
         s.bytes, "User Guide", "/index.html"},
        {"popup first, then main", windows(196, {windowEntry(196, popup, start, start, start),
                                                 windowEntry(196, main, guide, none, index)}),
         s.bytes, "User Guide", "/index.html"},
        {"no main window", windows(196, {windowEntry(196, popup, guide, start, index)}), s.bytes, "", ""},
        {"the header alone", windows(196, {}), s.bytes, "", ""},
        {"an entry size of 0 ends the table", windows(0, {windowEntry(196, main, guide, start, index)}), s.bytes, "", ""},
        {"a negative entry size ends the table", windows(-4, {windowEntry(196, main, guide, start, index)}), s.bytes, "", ""},
        {"entries of 100 bytes are too short", windows(100, {windowEntry(100, main, guide, start, index),
                                                             windowEntry(100, main, guide, start, index)}),
         s.bytes, "", ""},
        {"an entry of 150 bytes is read", windows(150, {windowEntry(150, main, guide, start, index)}), s.bytes,
         "User Guide", "/index.html"},
        {"a last entry cut short is passed over",
         windows(196, {windowEntry(196, popup, guide, start, index), windowEntry(100, main, guide, start, index)}),
         s.bytes, "", ""},
        {"a string outside the table drops the entry", windows(196, {windowEntry(196, main, outside, start, index)}),
         s.bytes, "", ""},
        {"a table of five bytes", "\x01\x00\x00\x00\x10", s.bytes, "", ""},
        {"Windows-1252 and UTF-8 strings", windows(196, {windowEntry(196, main, cafe, none, utf8)}), s.bytes, "Caf\u00e9",
         "/\u00e9t\u00e9"},
        {"a last string without its zero ends with the table", windows(196, {windowEntry(196, main, guide, none, index)}),
         s.bytes.left(index + 5), "User Guide", "/index"},
        {"no strings", windows(196, {windowEntry(196, main, guide, start, index)}), "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        std::shared_ptr<MemoryExtractor> extractor;
        const auto reader = openInMemory({{"/#WINDOWS", r.windowsBytes}, {"/#STRINGS", r.strings}}, &extractor);
        EXPECT_EQ(reader->titleFromTables(), r.title);
        EXPECT_EQ(reader->homePagePath(), r.home);
        // Asking for the title again after the home page shows that one reading of the table
        // serves both getters.
        EXPECT_EQ(reader->titleFromTables(), r.title);
        EXPECT_EQ(extractor->asked.count(QStringLiteral("/#WINDOWS")), 1); // read once
    }
}

TEST_F(CHMConsumerTest, SitemapToNavigationDocument)
{
    const QByteArray lines[] = {
        "<HTML><BODY>",
        "<UL>",
        "<LI> <OBJECT type=\"text/sitemap\">",
        "<param name=\"Name\" value=\"Intro\">",
        "<param name=\"Local\" value=\"intro.htm\">",
        "</OBJECT>",
        "</UL>",
        "</BODY></HTML>",
    };
    // The same markup is joined in three ways, so the first three rows differ in their line ends
    // alone and must give the same outline.
    QByteArray crlf, lf, oneLine;
    for (const QByteArray& line : lines) {
        crlf += line + "\r\n";
        lf += line + "\n";
        oneLine += line;
    }
    struct Row { const char* why; QByteArray sitemap; QString outline; };
    const Row rows[] = {
        {"CR LF line ends", crlf, "Intro=/intro.htm"},
        {"LF line ends", lf, "Intro=/intro.htm"},
        {"one line", oneLine, "Intro=/intro.htm"},
        {"a label with a blank is percent-encoded",
         "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Getting Started\"></object></ul>", "Getting%20Started"},
        {"a nested list hangs under its item; the next item is back at the top",
         "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"><param name=\"Local\" value=\"a.htm\"></object>\n"
         "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"B\"></object>\n"
         "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"C\"></object></ul>\n"
         "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"D\"></object></ul>",
         "A=/a.htm(B;C);D"},
        {"Local before Name; URL like Local; ImageNumber and empty values add nothing; the value keeps its case",
         "<ul><li><object type=\"text/sitemap\"><param name=\"local\" value=\"/Intro.HTM\">"
         "<param name=\"ImageNumber\" value=\"11\"><param name=\"Name\" value=\"\"><param name=\"NAME\" value=\"X\"></object>"
         "<li><object type=\"text/sitemap\"><param name=\"URL\" value=\"http.htm\"><param name=\"Name\" value=\"Y\"></object></ul>",
         "X=//Intro.HTM;Y=/http.htm"},
        {"tags it does not expect are passed over",
         "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\"><ul><!-- first --><li><OBJECT  type='text/sitemap' >"
         "<param name=\"Name\" value=\"A\"><!-- between --><param name=\"Local\" value=\"a.htm\"></OBJECT></li>"
         "<li><object type=\"text/sitemap\"><param name=Name value=B></object></li></ul>",
         "A=/a.htm;B"},
        {"only the first outermost list", "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"1\"></object></ul>"
                                          "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"2\"></object></ul>",
         "1"},
        {"an item without object stays, empty, and the list goes on",
         "<ul><li></ul><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"2\"></object></ul>", ""},
        {"a nested list with no item before it hangs under the current node",
         "<ul><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Deep\"></object></ul>"
         "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Top\"></object></ul>",
         "Deep;Top"},
        {"an object of another type is not an item's",
         "<ul><li><object type=\"text/site properties\"><param name=\"Name\" value=\"No\"></object>"
         "<object type=\"text/sitemap\"><param name=\"Name\" value=\"Yes\"></object></ul>",
         "Yes"},
        {"no list", "<html><body>nothing</body></html>", "<none>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The sitemap lies in a folder, yet "intro.htm" must become "/intro.htm": targets are
        // taken from the root of the book, not from the sitemap's own folder.
        const auto reader = openInMemory({{"/My Help/toc.hhc", r.sitemap}});
        const auto toc = reader->tableOfContents(QStringLiteral("Guide"));
        EXPECT_EQ(outline(toc), r.outline);
        if (toc) {
            EXPECT_EQ(toc->docTitle()->text()->toString(), QStringLiteral("Guide"));
            EXPECT_TRUE(toc->head());
        }
    }
}

// A hostile sitemap nested two thousand lists deep: every item is kept,
// and the tree stops growing deeper at a depth any walk can take.
TEST_F(CHMConsumerTest, DeeplyNestedSitemap)
{
    const QByteArray item = "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"x\"></object>";
    QByteArray sitemap = "<ul>";
    // No list or item is ever closed, so the scanner also has to cope with the input ending while
    // it is 2001 lists deep.
    for (int i = 0; i < 2000; ++i)
        sitemap += item + "<ul>";
    const auto reader = openInMemory({{"/toc.hhc", sitemap}});
    const auto toc = reader->tableOfContents(QStringLiteral("T"));
    ASSERT_TRUE(toc);
    int depth = 0;
    int items = 0;
    // Follows the last point of each level down and adds up the points it passes, in a loop, so
    // the walk needs no stack. Points below any other sibling would be missed and make the total
    // fall short of 2000.
    ZNTNCXLib::ZNTNCXNavPointList level = toc->navMap()->navPoints();
    while (!level.isEmpty()) {
        ++depth;
        items += int(level.size());
        level = level.last()->navPoints();
    }
    EXPECT_EQ(items, 2000);
    // 2000 items in at most 64 levels means that items past the bound are added beside others and
    // not dropped.
    EXPECT_LE(depth, 64);
    // Writing the document out visits the whole tree, which shows that the bounded depth is one it
    // can manage.
    EXPECT_FALSE(toc->toString().isEmpty());
}

TEST_F(CHMConsumerTest, SitemapEntryAndTitle)
{
    std::shared_ptr<MemoryExtractor> extractor;
    // The item has an object but neither a name nor a target; it must still give one point, as the
    // count after reading back confirms.
    const auto reader = openInMemory({{"/My Help/toc.hhc", "<ul><li><object type=\"text/sitemap\"></object></ul>"}}, &extractor);
    const auto toc = reader->tableOfContents(QString());
    ASSERT_TRUE(toc);
    EXPECT_EQ(extractor->asked.last(), QStringLiteral("/My Help/toc.hhc")); // the name exactly, no escapes
    EXPECT_EQ(toc->docTitle()->text()->toString(), QStringLiteral("Manual.chm"));
    // Written and read back, the document is an NCX the reader window reads.
    const ZNTNCXLib::ZNTNCXPackage again(toc->toString());
    // Parsing the written text again checks that the result is a complete NCX document and not
    // just a tree in memory.
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again.navMap()->navPoints().size(), 1);

    // A book without a sitemap and one whose sitemap is empty both give null, so a caller must
    // test the result before using it.
    const auto noSitemap = openInMemory({{"/a.htm", ""}});
    EXPECT_FALSE(noSitemap->tableOfContents(QStringLiteral("T")));
    const auto emptySitemap = openInMemory({{"/toc.hhc", ""}});
    EXPECT_FALSE(emptySitemap->tableOfContents(QStringLiteral("T")));
}

} // namespace
