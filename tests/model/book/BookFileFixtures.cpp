/*
 * Makes named book files on demand and remembers how each attempt went. fixture() answers from its
 * table of earlier results, or runs the entry for that name in makers(), which writes into one
 * temporary folder shared by the whole program. A maker returns an error text, empty for success,
 * and fixture() files that text in failures(), where why() finds it. Makers may call fixture() for
 * the file they build on, so asking for book.azw first makes book3.epub, then book.azw3, then the
 * copy.
 */
#include "BookFileFixtures.h"

#include "ebook/extraction/ArchiveFixtures.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/readers/ReaderFixtures.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <functional>

namespace BookFileFixtures {

namespace {

using ReaderFixtures::jpeg;
using ReaderFixtures::png;

// The static lives until the program ends, and QTemporaryDir then removes the folder with its
// contents. Paths handed out by fixture() therefore stay valid for all tests in one run, but not
// beyond it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name)
{
    return folder().filePath(name);
}

// Keyed by fixture name and filled by fixture() alone. The helpers only return their error text,
// so one that fails outside fixture() leaves no entry here.
QHash<QString, QString>& failures()
{
    static QHash<QString, QString> map;
    return map;
}

// Runs tool in the fixtures folder; empty text when it worked, else why not.
QString run(const QString& tool, const QStringList& arguments)
{
    // Working in that folder lets callers pass bare names such as book.md, and puts a relative
    // output name where fixture() looks for it.
    const ToolResult result = ReaderFixtures::runTool(tool, arguments, folder().path());
    if (result.succeeded())
        return {};
    // Keeps the last 400 bytes of the tool's error output, or all of it when shorter. The cut
    // counts bytes, so it can fall inside a UTF-8 character, which then shows as a replacement
    // character.
    return tool + QLatin1String(": ") + result.errorText + QLatin1Char(' ')
         + QString::fromUtf8(result.standardError.right(400));
}

QString copy(const QString& from, const QString& to)
{
    // Makes the source first if need be. When that fails, its reason is passed on, so
    // why("book.prc") tells the same story as why("book.mobi").
    const QString source = fixture(from);
    if (source.isEmpty())
        return why(from);
    // QFile::copy does not overwrite, so a file already at the target would make it fail.
    QFile::remove(path(to));
    return QFile::copy(source, path(to)) ? QString() : QStringLiteral("copy failed");
}

// The block between the dashes is the metadata pandoc reads; the two top headings give the book
// two chapters. The ISBN has a valid check digit: weights 1 and 3 over the first twelve digits sum
// to 93, and 7 more makes 100. The text refers to fig.png, so whoever writes this file has to
// write that picture beside it.
const char* kMarkdown =
    "---\n"
    "title: Harbour Tales\n"
    "author: Ann Writer\n"
    "lang: en\n"
    "identifier:\n"
    "  - scheme: ISBN-13\n"
    "    text: 9780306406157\n"
    "---\n\n# One\n\nText ![fig](fig.png)\n\n# Two\n\nMore.\n";

QString pandocEpub(const QString& name, const char* version)
{
    // The three inputs have to exist before pandoc runs. They are shared between fixtures: the
    // second EPUB writes the same bytes over them again, so the order in which fixtures are asked
    // for doesn't matter.
    writeFile(path(QStringLiteral("cover.png")), png(40, 60, Qt::darkGreen));
    writeFile(path(QStringLiteral("fig.png")), png(5, 5, Qt::green));
    writeFile(path(QStringLiteral("book.md")), kMarkdown);
    return run(QStringLiteral("pandoc"), {QStringLiteral("book.md"), QStringLiteral("-t"), QString::fromLatin1(version),
                                          QStringLiteral("-o"), name, QStringLiteral("--epub-cover-image=cover.png")});
}

// Both conversions start from the EPUB 3 fixture, which is made here if it wasn't yet.
// ebook-convert picks the output format from the extension of name.
QString calibre(const QString& name)
{
    const QString epub = fixture(QStringLiteral("book3.epub"));
    if (epub.isEmpty())
        return why(QStringLiteral("book3.epub"));
    return run(QStringLiteral("ebook-convert"), {epub, name});
}

// A PDF of two 200 x 300 pt pages drawn by Qt.
void drawnPdf(const QString& file, const QByteArray& xmp = {})
{
    QPdfWriter writer(file);
    // At 72 dots per inch one painter unit is one point, so the square filled below measures 100
    // pt on a page 200 units wide. Another resolution would change the size of the drawing, but
    // not of the page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
    // Without margins the painter's origin is the corner of the page, so the coordinates below
    // count from the paper's edge.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!xmp.isEmpty())
        writer.setDocumentXmpMetadata(xmp);
    // Declared after writer, so it is destroyed first and ends the painting while its device still
    // exists. The PDF is complete only once this function has returned.
    QPainter painter(&writer);
    painter.fillRect(QRectF(20, 20, 100, 100), Qt::black);
    writer.newPage();
    painter.drawText(QPointF(20, 40), QStringLiteral("Second page"));
}

QString pdfWithInfo(const QString& name, const Dictionary& info, const QByteArray& xmp = {})
{
    return writePdf(path(name), info, xmp);
}

// Names the same title and authors as info.pdf, but as separate list items, with two languages and
// two publishers besides. The hex escapes are the UTF-8 bytes of an en dash and an e with acute
// accent; the space after each sequence matters, since a hex escape swallows any hex digits that
// follow it.
const char* kXmp =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Keywords=\"tides; harbours\">\n"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Tide Tables</rdf:li></rdf:Alt></dc:title>\n"
    "<dc:creator><rdf:Seq><rdf:li>Smith, John</rdf:li><rdf:li>Jane Doe</rdf:li></rdf:Seq></dc:creator>\n"
    "<dc:subject><rdf:Bag><rdf:li>Oceans</rdf:li></rdf:Bag></dc:subject>\n"
    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">When the sea comes \xe2\x80\x93 caf\xc3\xa9 tides.</rdf:li></rdf:Alt></dc:description>\n"
    "<dc:language><rdf:Bag><rdf:li>en</rdf:li><rdf:li>fr</rdf:li></rdf:Bag></dc:language>\n"
    "<dc:publisher><rdf:Bag><rdf:li>Port Press</rdf:li><rdf:li>Quay Books</rdf:li></rdf:Bag></dc:publisher>\n"
    "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

// The stored order is 10, 2, 1; sorted as text the names give 1, 10, 2, and by number 1, 2, 10.
// All three differ, so a test can tell which order a reader follows. Page 1 is also the only PNG.
QList<FixtureEntry> comicPages()
{
    return {{QStringLiteral("10.jpg"), jpeg(30, 40)},
            {QStringLiteral("2.jpg"), jpeg(30, 40)},
            {QStringLiteral("1.png"), png(30, 40, Qt::red)}};
}

// The format alone decides what is written; the extension in name plays no part, which is how
// strip-xar.cbt comes to hold a xar archive.
QString comic(const QString& name, const char* format)
{
    return ArchiveFixtures::writeWithLibarchive(path(name), format, comicPages()) ? QString()
                                                                                    : QStringLiteral("archive not written");
}

QString djvu()
{
    // c44 turns one picture into one single-page file, so two pages take two runs before djvm -c
    // binds them into Atlas.djvu. QImage::save chooses the PPM format from the extension.
    QImage page(60, 80, QImage::Format_RGB888);
    page.fill(Qt::white);
    if (!page.save(path(QStringLiteral("p1.ppm"))) || !page.save(path(QStringLiteral("p2.ppm"))))
        return QStringLiteral("pages not written");
    for (const char* n : {"p1", "p2"}) {
        const QString error = run(QStringLiteral("c44"), {QLatin1String(n) + QLatin1String(".ppm"), QLatin1String(n) + QLatin1String(".djvu")});
        if (!error.isEmpty())
            return error;
    }
    return run(QStringLiteral("djvm"), {QStringLiteral("-c"), QStringLiteral("Atlas.djvu"), QStringLiteral("p1.djvu"),
                                         QStringLiteral("p2.djvu")});
}

QString chm()
{
    const QString project = path(QStringLiteral("chmproject"));
    writeFile(project + QLatin1String("/index.html"), "<html><body>home</body></html>");
    writeFile(project + QLatin1String("/two.html"), "<html><body>two</body></html>");
    writeFile(project + QLatin1String("/img/logo.png"), png(8, 8));
    // The compiled file is given without a folder, so it lands in the project folder chmcmd runs
    // in. The names under [FILES] are relative to that folder too and have to match the files
    // written above.
    writeFile(project + QLatin1String("/book.hhp"),
              "[OPTIONS]\r\nCompiled file=Guide.chm\r\nDefault topic=index.html\r\n"
              "Default Window=main\r\nTitle=User Guide\r\n\r\n[WINDOWS]\r\n"
              "main=\"User Guide\",,,\"index.html\",\"index.html\",,,,,0x22520,,0x384e,,,,,,,,0\r\n\r\n"
              "[FILES]\r\nindex.html\r\ntwo.html\r\nimg/logo.png\r\n");
    // Calls runTool directly because run() works in the fixtures folder, while this tool has to
    // start beside its project.
    const ToolResult made = ReaderFixtures::runTool(QStringLiteral("chmcmd"), {QStringLiteral("book.hhp")}, project);
    if (!made.succeeded())
        return QStringLiteral("chmcmd: ") + made.errorText;
    // Moves the result to where fixture() looks. The rename also fails when chmcmd reported
    // success but wrote nothing.
    return QFile::rename(project + QLatin1String("/Guide.chm"), path(QStringLiteral("Guide.chm"))) ? QString()
                                                                                                      : QStringLiteral("no Guide.chm");
}

// The series index stands before the series name, so a reader has to cope with the number coming
// first.
const char* kHtmlOpf =
    "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
    "<dc:title>Travel Notes</dc:title><dc:creator opf:role=\"aut\">Ann Writer</dc:creator>\n"
    "<dc:identifier opf:scheme=\"ISBN\">9780306406157</dc:identifier>\n"
    "<meta name=\"folvane:series_index\" content=\"3\"/><meta name=\"folvane:series\" content=\"Journeys\"/>\n"
    "</metadata><manifest/><spine/></package>\n";

// Each fixture's maker: empty text when made.
const QHash<QString, std::function<QString()>>& makers()
{
    // Building the table runs no tool; a maker runs when fixture() calls it. Each key has to equal
    // the name of the file or folder its maker writes, because fixture() looks for exactly that
    // name afterwards.
    static const QHash<QString, std::function<QString()>> table = {
        {QStringLiteral("book2.epub"), [] { return pandocEpub(QStringLiteral("book2.epub"), "epub2"); }},
        {QStringLiteral("book3.epub"), [] { return pandocEpub(QStringLiteral("book3.epub"), "epub3"); }},
        {QStringLiteral("book.ibooks"), [] { return copy(QStringLiteral("book3.epub"), QStringLiteral("book.ibooks")); }},
        {QStringLiteral("book.mobi"), [] { return calibre(QStringLiteral("book.mobi")); }},
        {QStringLiteral("book.prc"), [] { return copy(QStringLiteral("book.mobi"), QStringLiteral("book.prc")); }},
        {QStringLiteral("book.azw3"), [] { return calibre(QStringLiteral("book.azw3")); }},
        {QStringLiteral("book.azw"), [] { return copy(QStringLiteral("book.azw3"), QStringLiteral("book.azw")); }},
        {QStringLiteral("info.pdf"), [] {
             Dictionary info = Dictionary::create();
             info.setValue(QStringLiteral("Title"), QStringLiteral("Tide Tables"));
             // A semicolon parts the two people, as the commas belong inside the names.
             info.setValue(QStringLiteral("Author"), QStringLiteral("Smith, John; Doe, Jane"));
             info.setValue(QStringLiteral("Keywords"), QStringLiteral("tides, harbours"));
             info.setValue(QStringLiteral("Subject"), QStringLiteral("Oceans"));
             info.setValue(QStringLiteral("Creator"), QStringLiteral("Port Press"));
             // No time zone is given, so this is noon in the local time of the machine running the
             // tests.
             info.setValue(QStringLiteral("CreationDate"), QDateTime(QDate(2019, 7, 4), QTime(12, 0)));
             return pdfWithInfo(QStringLiteral("info.pdf"), info);
         }},
        {QStringLiteral("xmp.pdf"), [] { return pdfWithInfo(QStringLiteral("xmp.pdf"), Dictionary::create(), kXmp); }},
        {QStringLiteral("locked.pdf"), [] {
             const QString plain = fixture(QStringLiteral("info.pdf"));
             if (plain.isEmpty())
                 return why(QStringLiteral("info.pdf"));
             // qpdf takes the user password, the owner password and the key length in that order,
             // and the double dash ends the encryption options.
             return run(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                                                 QStringLiteral("256"), QStringLiteral("--"), plain, QStringLiteral("locked.pdf")});
         }},
        {QStringLiteral("Essay.odt"), [] {
             // Written again here so that the essay can be made without any EPUB having been made
             // before it.
             writeFile(path(QStringLiteral("fig.png")), png(5, 5, Qt::green));
             writeFile(path(QStringLiteral("book.md")), kMarkdown);
             return run(QStringLiteral("pandoc"), {QStringLiteral("book.md"), QStringLiteral("-o"), QStringLiteral("Essay.odt")});
         }},
        {QStringLiteral("Letter.rtf"), [] {
             writeFile(path(QStringLiteral("Letter.rtf")),
                       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times;}}"
                       "{\\info{\\title Caf\\'e9 \\u8364?}{\\author Ann Writer}{\\keywords coffee tea}"
                       "{\\creatim\\yr2019\\mo7\\dy4\\hr10\\min5}{\\nofpages12}{\\nofwords3400}{\\nofchars20000}}"
                       "\\pard Hello\\par " + QByteArray(400, 'x') + "}");
             return QString();
         }},
        {QStringLiteral("Notes.rtfd"), [] {
             const QString package = path(QStringLiteral("Notes.rtfd"));
             writeFile(package + QLatin1String("/TXT.rtf"),
                       "{\\rtf1\\ansi{\\info{\\title Field Notes}}\\pard Text\\par " + QByteArray(100, 'x') + "}");
             writeFile(package + QLatin1String("/a.png"), png(20, 10));
             writeFile(package + QLatin1String("/b.jpg"), jpeg(10, 20));
             return QString();
         }},
        {QStringLiteral("readme.txt"), [] {
             // Makers that only write bytes report success without a check of their own; fixture()
             // still looks whether the file is there.
             writeFile(path(QStringLiteral("readme.txt")), "Just words.\n");
             return QString();
         }},
        {QStringLiteral("story.html"), [] {
             writeFile(path(QStringLiteral("story.html")), "<html><head><title>A Story</title></head><body>Once.</body></html>");
             return QString();
         }},
        {QStringLiteral("Travel Notes"), [] {
             const QString book = path(QStringLiteral("Travel Notes"));
             writeFile(book + QLatin1String("/index.html"), "<html><body><img src=\"map.png\"/></body></html>");
             writeFile(book + QLatin1String("/day2.htm"), "<html><body>Day two</body></html>");
             writeFile(book + QLatin1String("/map.png"), png(30, 20));
             writeFile(book + QLatin1String("/book.opf"), kHtmlOpf);
             return QString();
         }},
        {QStringLiteral("book.htmlz"), [] {
             // The manifest's href, the guide reference and the zip entry all have to say
             // cover.jpg for the cover to be found.
             const QByteArray opf = ReaderFixtures::opf(
                 "<dc:title>Zipped Pages</dc:title><dc:creator>Ann Writer</dc:creator>"
                 "<meta name=\"calibre:series\" content=\"Harbour\"/><meta name=\"calibre:series_index\" content=\"2.0\"/>",
                 "<item id=\"c\" href=\"cover.jpg\" media-type=\"image/jpeg\"/>", QString(),
                 "<reference type=\"cover\" href=\"cover.jpg\"/>");
             return ReaderFixtures::zip(path(QStringLiteral("book.htmlz")),
                                        {{QStringLiteral("index.html"), "<html><body>x</body></html>"},
                                         {QStringLiteral("metadata.opf"), opf},
                                         {QStringLiteral("cover.jpg"), jpeg(30, 40)}})
                      ? QString()
                      : QStringLiteral("zip not written");
         }},
        {QStringLiteral("strip.cbz"), [] { return comic(QStringLiteral("strip.cbz"), "zip"); }},
        {QStringLiteral("strip.cbr"), [] {
             writeFile(path(QStringLiteral("strip.cbr")), ArchiveFixtures::rar4(comicPages()));
             return QString();
         }},
        {QStringLiteral("strip.cb7"), [] { return comic(QStringLiteral("strip.cb7"), "7z"); }},
        {QStringLiteral("strip.cbt"), [] { return comic(QStringLiteral("strip.cbt"), "tar"); }},
        // A comic in a xar archive, whose table of contents libarchive reads through libxml2.
        {QStringLiteral("strip-xar.cbt"), [] { return comic(QStringLiteral("strip-xar.cbt"), "xar"); }},
        {QStringLiteral("strip.lzh"), [] {
             writeFile(path(QStringLiteral("strip.lzh")), ArchiveFixtures::lha(comicPages()));
             return QString();
         }},
        {QStringLiteral("Atlas.djvu"), [] { return djvu(); }},
        {QStringLiteral("Guide.chm"), [] { return chm(); }},
        {QStringLiteral("Story.lit"), [] {
             // The sized constructor keeps the 200 zero bytes, which a plain C string would lose
             // at the first one. The file is 208 bytes long.
             writeFile(path(QStringLiteral("Story.lit")), QByteArray("ITOLITLS") + QByteArray(200, '\0'));
             return QString();
         }},
    };
    return table;
}

} // namespace

QString writePdf(const QString& file, const Dictionary& info, const QByteArray& xmp)
{
    // Declared before document, so the folder holding the drawn PDF is removed only after the
    // document that reads it is gone.
    QTemporaryDir scratch;
    const QString drawn = scratch.filePath(QStringLiteral("drawn.pdf"));
    drawnPdf(drawn, xmp);
    ZNTPDFLib::ZNTPDFDocument document{FolderItem(drawn)};
    // Called for an empty info as well, since Qt's writer puts Info keys of its own into the drawn
    // file.
    document.setMetaInfo(info);
    return document.writeToFile(FolderItem(file)) ? QString() : QStringLiteral("PDF not written");
}

QString fixture(const QString& name)
{
    static QHash<QString, QString> made;
    // Tests for the key, not for a path, because failures are stored too, as empty strings. If
    // pandoc can't make book3.epub, asking for book.mobi and book.azw3 doesn't run it again.
    if (made.contains(name))
        return made.value(name);
    const auto maker = makers().find(name);
    const QString error = maker == makers().end() ? QStringLiteral("no such fixture") : (*maker)();
    if (!error.isEmpty())
        failures().insert(name, error);
    // exists() is true for folders as well, which Notes.rtfd and Travel Notes rely on.
    const QString result = error.isEmpty() && QFileInfo::exists(path(name)) ? path(name) : QString();
    if (result.isEmpty() && error.isEmpty())
        failures().insert(name, QStringLiteral("the tool made no file"));
    made.insert(name, result);
    return result;
}

// Makes nothing itself: the text is empty for a fixture that worked and also for one not asked for
// yet, so call fixture() first.
QString why(const QString& name)
{
    return failures().value(name);
}

} // namespace BookFileFixtures
