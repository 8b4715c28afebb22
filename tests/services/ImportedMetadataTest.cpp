// What books of real files bring into a library: each file made at test
// time by the tool that writes such books (pandoc, calibre's tools), taken
// the import road as the import pane takes it (the folder walk, staging in
// the session database, the import job) and read back with SQL.
#include "BookFilesTestSupport.h"

#include "model/book/BookFileFixtures.h"

#include "core/gui/ZNTTextData.h"
#include "database/generic/SQLiteConnection.h"
#include "export/AppBookMetadataBibExporter.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/LibraryContributors.h"
#include "model/book/AppBookReaders.h"
#include "services/import/AppImportJob.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "support/PictureBytes.h"
#include "support/ReferenceTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <functional>

namespace {

// ---- The files, each made once per test program.

QTemporaryDir& fixtureFolder()
{
    static QTemporaryDir folder;
    return folder;
}

QString fixturePath(const QString& name)
{
    return fixtureFolder().filePath(name);
}

// Runs tool in the fixtures' folder; "" when it worked, else why not.
QString run(const QString& tool, const QStringList& arguments)
{
    const ToolResult result = runToolForFixture(tool, arguments, fixtureFolder().path(), 180'000);
    if (result.succeeded())
        return {};
    return tool + QLatin1String(": ") + result.errorText + u' ' + QString::fromUtf8(result.standardError.right(400));
}

QString pandoc(const QString& name, const char* markdown, const char* format)
{
    writeFile(fixturePath(name + QStringLiteral(".md")), markdown);
    return run(QStringLiteral("pandoc"), {name + QStringLiteral(".md"), QStringLiteral("-t"), QString::fromLatin1(format),
                                          QStringLiteral("-o"), name});
}

// An EPUB 3 that says everything with refinements: a subtitle before the
// main title, an author's sort form, an illustrator, an author in a script
// that writes the family name first, identifiers typed by ONIX codes and a
// series with its position.
const char* kRefined =
    "---\n"
    "title:\n- type: subtitle\n  text: A Subtitle First\n- type: main\n  text: Tides of Home\n"
    "creator:\n"
    "- role: author\n  text: Ursula K. Le Guin\n  file-as: Le Guin, Ursula K.\n"
    "- role: illustrator\n  text: Ann Painter\n"
    "- role: author\n  text: \xe5\xb1\xb1\xe7\x94\xb0 \xe8\x8a\xb1\xe5\xad\x90\n"
    "identifier:\n- scheme: ISBN-13\n  text: 9780295600000\n- scheme: DOI\n  text: 10.1000/183\n"
    "belongs-to-collection: Earthsea\ngroup-position: 2\n"
    "lang: en\n...\n\n# One\n\nText.\n";

// Identifiers whose text names their kind, and two more authors whose
// family names come first.
const char* kPrefixed =
    "---\n"
    "title: Salt Roads\n"
    "creator:\n- role: author\n  text: \xe6\x9d\x8e \xe6\x98\x8e\n"
    "- role: author\n  text: \xea\xb9\x80 \xec\x84\x9c\xec\x97\xb0\n"
    "identifier:\n- text: isbn:9780306406157\n- text: doi:10.1000/182\n"
    "lang: en\n...\n\n# One\n\nText.\n";

const char* kTwoAuthors =
    "---\ntitle: Harbour Lights\nauthor:\n- Ann Writer\n- Bob Teller\nlang: en\n...\n\n# One\n\nText.\n\n# Two\n\nMore.\n";

const char* kNoAuthor = "---\ntitle: Nobody Wrote This\nlang: en\n...\n\n# One\n\nText.\n";

// calibredb refuses to run while another calibre program of this user
// holds calibre's library lock, one for the whole machine (another test
// program's calibredb, the user's calibre): that one's end is waited for. A
// refusal that outlasts the wait is told as calibre's, not as a fault of ours.
QString calibredb(const QStringList& arguments)
{
    const QDeadlineTimer deadline(180'000);
    for (;;) {
        const ToolResult result = runToolForFixture(QStringLiteral("calibredb"), arguments, fixtureFolder().path(), 180'000);
        if (result.succeeded())
            return {};
        const QString said = QString::fromUtf8(result.standardError.right(400));
        if (!said.contains(QLatin1String("Another calibre program")))
            return QStringLiteral("calibredb: ") + result.errorText + u' ' + said;
        if (deadline.hasExpired())
            return QStringLiteral("calibredb refused for 3 minutes, as another calibre program of this user held "
                                  "calibre's library lock (no fault of ours): ")
                 + said;
        QThread::msleep(100);                        // the other program's run takes a second or so
    }
}

// A library of the other manager holding one book without an author.
QString otherLibrary()
{
    if (const QString error = pandoc(QStringLiteral("anonymous.epub"), kNoAuthor, "epub2"); !error.isEmpty())
        return error;
    return calibredb({QStringLiteral("add"), QStringLiteral("--with-library=") + fixturePath(QStringLiteral("Other Library")),
                      fixturePath(QStringLiteral("anonymous.epub"))});
}

// A word processor's document: its title, two authors in one field, a
// keywords field separated by an Arabic comma, a subject and a description.
const char* kOffice =
    "---\n"
    "title: Harbour Tales\n"
    "author: Ann Writer; Bob Teller\n"
    "keywords:\n- \xd8\xa3\xd8\xaf\xd8\xa8 \xd8\xa7\xd9\x84\xd8\xa3\xd8\xb7\xd9\x81\xd8\xa7\xd9\x84\xd8\x8c "
    "\xd9\x82\xd8\xb5\xd8\xb5 \xd9\x82\xd8\xb5\xd9\x8a\xd8\xb1\xd8\xa9\n"
    "subject: Sea stories\n"
    "description: A book of the sea.\n"
    "lang: en\n...\n\n# One\n\nText.\n\n# Two\n\nMore text.\n";

// LibreOffice, headless in a profile of its own, converting from the
// fixtures' folder into it.
QString office(const QStringList& from, const QString& format)
{
    QStringList arguments{QStringLiteral("-env:UserInstallation=file://") + fixturePath(QStringLiteral("office-profile")),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                          QStringLiteral("--outdir"), fixtureFolder().path()};
    for (const QString& name : from)
        arguments << fixturePath(name);
    return run(QStringLiteral("soffice"), arguments);
}

// The office document as a word processor exports it.
QString officeExport(const QString& format)
{
    if (const QString error = pandoc(QStringLiteral("office.odt"), kOffice, "odt"); !error.isEmpty())
        return error;
    return office({QStringLiteral("office.odt")}, format);
}

// An OpenDocument text last changed by another person than its author: its
// meta.xml as a word processor writes it then.
QString editedOdt()
{
    if (const QString error = pandoc(QStringLiteral("edited.odt"), kNoAuthor, "odt"); !error.isEmpty())
        return error;
    QDir().mkpath(fixturePath(QStringLiteral("edited-meta")));
    writeFile(fixturePath(QStringLiteral("edited-meta/meta.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
              "office:version=\"1.3\"><office:meta>"
              "<meta:generator>LibreOffice/7.4.7.2$Linux_X86_64</meta:generator>"
              "<dc:title>Salt Marsh Letters</dc:title>"
              "<meta:initial-creator>Ann Writer &amp; Bob Teller</meta:initial-creator>"
              "<dc:creator>Carl Editor</dc:creator>"
              "<meta:keyword>tides</meta:keyword><meta:keyword>salt marsh</meta:keyword>"
              "<meta:creation-date>2019-07-04T10:00:00</meta:creation-date>"
              "</office:meta></office:document-meta>\n");
    const ToolResult zipped = runToolForFixture(QStringLiteral("zip"), {fixturePath(QStringLiteral("edited.odt")), QStringLiteral("meta.xml")},
                                                fixturePath(QStringLiteral("edited-meta")));
    return zipped.succeeded() ? QString() : QStringLiteral("zip: ") + zipped.errorText;
}

// A PDF that a converter made: its Info names the converter as Creator, its
// XMP packet the publisher.
QString convertedPdf()
{
    Dictionary info = Dictionary::create();
    info.setValue(QStringLiteral("Title"), QStringLiteral("Tide Tables"));
    info.setValue(QStringLiteral("Author"), QStringLiteral("Ann Writer"));
    info.setValue(QStringLiteral("Creator"), QStringLiteral("calibre (6.13.0) [http://calibre-ebook.com]"));
    return BookFileFixtures::writePdf(fixturePath(QStringLiteral("converted.pdf")), info,
                                      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                      "<dc:publisher><rdf:Bag><rdf:li>Port Press</rdf:li></rdf:Bag></dc:publisher>"
                                      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
}

// A book whose cover is a page showing its picture, before an inline
// illustration (400 x 300) in the manifest: pandoc's EPUB 2 with the package
// document of a writer that names its pictures by number, finding the
// cover by its guide's cover page (guided) or by a cover entry that names
// the picture's href (namedByHref).
QString coverPageEpub(const QString& name, bool guided)
{
    QImage cover(300, 450, QImage::Format_RGB32);
    cover.fill(Qt::red);
    QImage illustration(400, 300, QImage::Format_RGB32);
    illustration.fill(Qt::blue);
    if (!cover.save(fixturePath(QStringLiteral("cover.png"))) || !illustration.save(fixturePath(QStringLiteral("illustration.png"))))
        return QStringLiteral("pictures not written");
    if (const QString error = pandoc(name,
                                     "---\ntitle: Harbour Pictures\nauthor: Ann Writer\ncover-image: cover.png\nlang: en\n...\n\n"
                                     "# One\n\n![A harbour](illustration.png)\n\nText.\n",
                                     "epub2");
        !error.isEmpty())
        return error;
    const QString folder = fixturePath(name + QStringLiteral("-opf"));
    QDir().mkpath(folder + QStringLiteral("/EPUB"));
    writeFile(folder + QStringLiteral("/EPUB/content.opf"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"id\">"
                         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
                         "<dc:identifier id=\"id\">urn:uuid:6b1d2b9e-0c4c-4a53-9d35-0a4e3c2f1a01</dc:identifier>"
                         "<dc:title>Harbour Pictures</dc:title><dc:language>en</dc:language>"
                         "<dc:creator opf:role=\"aut\">Ann Writer</dc:creator>")
                  + (guided ? QByteArray() : QByteArray("<meta name=\"cover\" content=\"media/cover.png\"/>"))
                  + "</metadata><manifest>"
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                    "<item id=\"page1\" href=\"text/cover.xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"page2\" href=\"text/ch001.xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"img1\" href=\"media/file0.png\" media-type=\"image/png\"/>"
                    "<item id=\"img2\" href=\"media/cover.png\" media-type=\"image/png\"/>"
                    "</manifest><spine toc=\"ncx\"><itemref idref=\"page1\"/><itemref idref=\"page2\"/></spine>"
                  + (guided ? QByteArray("<guide><reference type=\"cover\" title=\"Cover\" href=\"text/cover.xhtml\"/></guide>") : QByteArray())
                  + "</package>\n");
    const ToolResult zipped = runToolForFixture(QStringLiteral("zip"), {fixturePath(name), QStringLiteral("EPUB/content.opf")}, folder);
    return zipped.succeeded() ? QString() : QStringLiteral("zip: ") + zipped.errorText;
}

// A Kindle book the converter made from an EPUB, its description given as
// the HTML that it writes descriptions in.
QString kindleBook(const QString& name)
{
    if (const QString error = pandoc(QStringLiteral("kindle-source.epub"), kTwoAuthors, "epub3"); !error.isEmpty())
        return error;
    return run(QStringLiteral("ebook-convert"),
               {fixturePath(QStringLiteral("kindle-source.epub")), fixturePath(name), QStringLiteral("--comments"),
                QStringLiteral("<div><p>Ships &amp; <b>salt</b>.</p><p>Second line.</p></div>")});
}

// The description the other manager keeps as HTML, as it writes it.
const char* kHtmlDescription = "<div><p>Ships &amp; <b>salt</b>.</p><p>Second line.</p></div>";

// A book folder of the other manager's library whose book was given a
// description there: the book file as it was added, without it, and the
// package document beside it written by the manager's own tool, with it.
QString describedLibrary()
{
    if (const QString error = pandoc(QStringLiteral("described-source.epub"), kTwoAuthors, "epub3"); !error.isEmpty())
        return error;
    const QString folder = fixturePath(QStringLiteral("Described Library/Ann Writer/Harbour Lights (1)"));
    QDir().mkpath(folder);
    if (!QFile::copy(fixturePath(QStringLiteral("described-source.epub")), folder + QStringLiteral("/Harbour Lights - Ann Writer.epub"))
        || !QFile::copy(fixturePath(QStringLiteral("described-source.epub")), fixturePath(QStringLiteral("described-copy.epub"))))
        return QStringLiteral("the book was not copied");
    if (const QString error = run(QStringLiteral("ebook-meta"), {fixturePath(QStringLiteral("described-copy.epub")), QStringLiteral("--comments"),
                                                                QString::fromLatin1(kHtmlDescription)});
        !error.isEmpty())
        return error;
    return run(QStringLiteral("ebook-meta"), {fixturePath(QStringLiteral("described-copy.epub")),
                                              QStringLiteral("--to-opf=") + folder + QStringLiteral("/metadata.opf")});
}

// An OpenDocument text whose description the other manager's tool wrote.
QString describedOdt()
{
    if (const QString error = pandoc(QStringLiteral("described.odt"), kTwoAuthors, "odt"); !error.isEmpty())
        return error;
    return run(QStringLiteral("ebook-meta"), {fixturePath(QStringLiteral("described.odt")), QStringLiteral("--comments"),
                                              QString::fromLatin1(kHtmlDescription)});
}

// A book between two of a series (index 2.5), as the converter writes the
// series of an EPUB.
QString inBetween(const QString& name)
{
    if (const QString error = pandoc(QStringLiteral("between-source.epub"), kTwoAuthors, "epub3"); !error.isEmpty())
        return error;
    return run(QStringLiteral("ebook-convert"),
               {fixturePath(QStringLiteral("between-source.epub")), fixturePath(name), QStringLiteral("--series"),
                QStringLiteral("Earthsea"), QStringLiteral("--series-index"), QStringLiteral("2.5")});
}

// A book of two authors as the converter writes it: the whole book's author
// sort as each author's sort form, in EPUB 3 (refinements) or EPUB 2
// (attributes).
QString jointSortBook(const QString& name, const char* version)
{
    const char* book = "---\ntitle: Two Hands\nauthor:\n- Amara Okafor\n- Kenji Watanabe\nlang: en\n...\n\n# One\n\nText.\n";
    if (const QString error = pandoc(QStringLiteral("two-hands.epub"), book, "epub3"); !error.isEmpty())
        return error;
    return run(QStringLiteral("ebook-convert"),
               {fixturePath(QStringLiteral("two-hands.epub")), fixturePath(name), QStringLiteral("--authors"),
                QStringLiteral("Amara Okafor & Kenji Watanabe"), QStringLiteral("--author-sort"),
                QStringLiteral("Okafor, Amara & Watanabe, Kenji"), QStringLiteral("--epub-version"), QLatin1String(version)});
}

// A word processor's PDF whose creation date exiftool sets to written
// ("2016:06:30 22:15:00-04:00"), its own zone or none.
QString datedPdf(const QString& name, const char* written)
{
    if (const QString error = officeExport(QStringLiteral("pdf")); !error.isEmpty())
        return error;
    QFile::remove(fixturePath(name));
    if (!QFile::copy(fixturePath(QStringLiteral("office.pdf")), fixturePath(name)))
        return QStringLiteral("not copied: ") + name;
    return run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                            QStringLiteral("-PDF:CreateDate=") + QLatin1String(written), fixturePath(name)});
}

// An EPUB 2 whose dates are marked by their events, the book's last change
// first, as pandoc writes the dates its metadata file gives.
QString eventDatedEpub()
{
    writeFile(fixturePath(QStringLiteral("event-dates.xml")),
              "<dc:date opf:event=\"modification\">2021-03-04</dc:date>\n"
              "<dc:date opf:event=\"original-publication\">1951-05-31</dc:date>\n"
              "<dc:date opf:event=\"creation\">2020-11-12</dc:date>\n");
    writeFile(fixturePath(QStringLiteral("event-dated.md")), "---\ntitle: Old Tides\nlang: en\n...\n\n# One\n\nText.\n");
    return run(QStringLiteral("pandoc"), {QStringLiteral("event-dated.md"), QStringLiteral("-t"), QStringLiteral("epub2"),
                                          QStringLiteral("--epub-metadata=event-dates.xml"), QStringLiteral("-o"),
                                          QStringLiteral("event-dated.epub")});
}

// Books of four authors, in two folders: "stated" whose files give each
// author's sort form, "bare" whose files name the same authors alone.
QString sortFormBooks()
{
    struct Author { const char* name; const char* fileAs; };
    const Author authors[] = {
        {"Ibn Battuta", "Ibn Battuta"},
        {"Ursula K. Le Guin", "Le Guin, Ursula K."},
        {"\xe9\x99\xb3 \xe7\xbe\x8e\xe7\x8e\xb2", "Chen, Meiling"},
        {"Li Ming", "Li, Ming"},
    };
    for (const bool stated : {true, false}) {
        const QString folder = stated ? QStringLiteral("sort-forms/stated") : QStringLiteral("sort-forms/bare");
        QDir().mkpath(fixturePath(folder));
        for (int i = 0; i < 3; ++i) {
            // The last book has two authors: the last two.
            QByteArray creators;
            for (int k = i; k < (i == 2 ? 4 : i + 1); ++k) {
                creators += QByteArray("- role: author\n  text: ") + authors[k].name + "\n";
                if (stated)
                    creators += QByteArray("  file-as: ") + authors[k].fileAs + "\n";
            }
            const QString name = folder + QStringLiteral("/book%1.epub").arg(i);
            const QByteArray markdown = "---\ntitle: " + QByteArray(stated ? "Stated " : "Bare ") + QByteArray::number(i)
                                      + "\ncreator:\n" + creators + "lang: en\n...\n\n# One\n\nText.\n";
            if (const QString error = pandoc(name, markdown.constData(), "epub3"); !error.isEmpty())
                return error;
            QFile::remove(fixturePath(name + QStringLiteral(".md")));
        }
    }
    return {};
}

// A page as a writer of web pages makes it: pandoc's standalone HTML.
QString htmlPage(const QString& path, const char* title, const char* body)
{
    const QString source = path + QStringLiteral(".md");
    writeFile(source, QByteArray("---\ntitle: ") + title + "\nlang: en\n...\n\n" + body + "\n");
    return run(QStringLiteral("pandoc"), {QStringLiteral("-s"), source, QStringLiteral("-o"), path});
}

// A book's folder as a manager of books keeps it: its metadata.opf (the
// converter's, of an EPUB) beside its HTML book's folder of pages.
QString opfFolderWithPages()
{
    const QString folder = fixturePath(QStringLiteral("opf-books/Harbour Guide"));
    QDir().mkpath(folder + QStringLiteral("/Guide"));
    if (const QString error = pandoc(QStringLiteral("guide.epub"), "---\ntitle: Harbour Guide\nauthor: Ann Writer\nlang: en\n...\n\n# One\n\nText.\n", "epub3");
        !error.isEmpty())
        return error;
    if (const QString error = htmlPage(folder + QStringLiteral("/Guide/index.html"), "Harbour Guide", "The quays."); !error.isEmpty())
        return error;
    QFile::remove(folder + QStringLiteral("/Guide/index.html.md"));
    writeFile(folder + QStringLiteral("/Guide/style.css"), "p { margin: 0; }\n");
    return run(QStringLiteral("ebook-meta"), {fixturePath(QStringLiteral("guide.epub")), QStringLiteral("--to-opf=") + folder + QStringLiteral("/metadata.opf")});
}


// A tree a user keeps books in: a folder of books of several formats with
// a web page beside them, a folder that is one HTML book (its pages linked,
// its style sheet and picture beside them) and a folder of three HTML files.
QString mixedTree()
{
    const QString tree = fixturePath(QStringLiteral("mixed"));
    for (const char* folder : {"Books", "Site", "Pages"})
        QDir().mkpath(tree + u'/' + QLatin1String(folder));
    const auto into = [&](const char* name) -> QString { return tree + u'/' + QLatin1String(name); };
    QString error = pandoc(QStringLiteral("tides.epub"), "---\ntitle: Tide Pools\nauthor: Ann Writer\nlang: en\n...\n\n# One\n\nText.\n", "epub3");
    if (error.isEmpty())
        error = pandoc(QStringLiteral("salt.epub"), "---\ntitle: Salt Flats\nauthor: Bob Teller\nlang: en\n...\n\n# One\n\nText.\n", "epub2");
    if (error.isEmpty())
        error = officeExport(QStringLiteral("pdf"));
    if (!error.isEmpty())
        return error;
    for (const auto& [from, to] : {std::pair{"tides.epub", "Books/tides.epub"}, std::pair{"salt.epub", "Books/salt.epub"},
                                   std::pair{"office.pdf", "Books/office.pdf"}}) {
        if (!QFile::copy(fixturePath(QLatin1String(from)), into(to)))
            return QStringLiteral("not copied: ") + QLatin1String(to);
    }
    const std::tuple<const char*, const char*, const char*> pages[] = {
        {"Books/readme.html", "About These Books", "Read them in any order."},
        {"Site/index.html", "Harbour Guide", "# Contents\n\n[The quays](quays.html)"},
        {"Site/quays.html", "The Quays", "![A quay](quay.png)\n\nBack to [the contents](index.html)."},
        {"Pages/first.html", "First Page", "One."},
        {"Pages/second.html", "Second Page", "Two."},
        {"Pages/third.html", "Third Page", "Three."},
    };
    for (const auto& [name, title, body] : pages) {
        if (const QString failed = htmlPage(into(name), title, body); !failed.isEmpty())
            return failed;
        QFile::remove(into(name) + QStringLiteral(".md"));
    }
    QImage quay(40, 30, QImage::Format_RGB32);
    quay.fill(Qt::darkCyan);
    writeFile(into("Site/style.css"), "body { margin: 1em; }\n");
    return quay.save(into("Site/quay.png")) ? QString() : QStringLiteral("picture not written");
}

// Documents whose title and author hold letters outside the RTF's code
// page (Polish, Greek, Japanese) or inside it (French, Turkish's "ç"), as
// LibreOffice writes them from its own flat documents: one run for all.
struct OfficeText { const char* name; const char* title; const char* author; };
const OfficeText kOfficeTexts[] = {
    {"polish", "Zegarmistrz z ulicy D\u0142ugiej", "\u0141ucja \u017b\u00f3\u0142kiewska"},
    {"greek", "\u039f \u03c6\u03ac\u03c1\u03bf\u03c2 \u03c4\u03bf\u03c5 \u03b2\u03bf\u03c1\u03c1\u03ac",
     "\u0395\u03bb\u03ad\u03bd\u03b7 \u03a0\u03b1\u03c0\u03c0\u03ac"},
    {"japanese", "\u9759\u304b\u306a\u6e2f", "\u5c71\u7530 \u82b1\u5b50"},
    {"french", "Guide de d\u00e9marrage rapide", "Zo\u00e9 H\u00e9bert"},
    {"turkish", "H\u0131zl\u0131 ba\u015flang\u0131\u00e7 K\u0131lavuzu", "Ay\u015fe Y\u0131lmaz"},
};

QString officeTexts()
{
    QStringList documents;
    for (const OfficeText& text : kOfficeTexts) {
        documents << QString::fromLatin1(text.name) + QStringLiteral(".fodt");
        writeFile(fixturePath(documents.last()),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                             "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                             "<office:meta><dc:title>")
                      + text.title + "</dc:title><meta:initial-creator>" + text.author
                      + "</meta:initial-creator></office:meta><office:body><office:text><text:p>"
                      + text.title + "</text:p></office:text></office:body></office:document>\n");
    }
    return office(documents, QStringLiteral("rtf"));
}

// The RTF LibreOffice made of one of kOfficeTexts.
QString officeText(const char* name)
{
    if (!QFileInfo::exists(fixturePath(QStringLiteral("polish.rtf"))))
        if (const QString error = officeTexts(); !error.isEmpty())
            return error;
    return QFileInfo::exists(fixturePath(QString::fromLatin1(name) + QStringLiteral(".rtf")))
               ? QString() : QStringLiteral("soffice wrote no %1.rtf").arg(QString::fromLatin1(name));
}

// An EPUB whose cover is a picture of its own: pandoc's, its cover picture
// made by the caller into the fixtures' folder.
QString coveredEpub(const QString& name, const QString& cover)
{
    return pandoc(name,
                  QStringLiteral("---\ntitle: Harbour Pictures\nauthor: Ann Writer\ncover-image: %1\nlang: en\n...\n\n# One\n\nText.\n")
                      .arg(cover).toUtf8().constData(),
                  "epub3");
}

const QHash<QString, std::function<QString()>>& makers()
{
    static const QHash<QString, std::function<QString()>> table = {
        {QStringLiteral("refined.epub"), [] { return pandoc(QStringLiteral("refined.epub"), kRefined, "epub3"); }},
        {QStringLiteral("prefixed.epub"), [] { return pandoc(QStringLiteral("prefixed.epub"), kPrefixed, "epub3"); }},
        {QStringLiteral("Other Library"), otherLibrary},
        {QStringLiteral("office.pdf"), [] { return officeExport(QStringLiteral("pdf")); }},
        {QStringLiteral("office.rtf"), [] { return officeExport(QStringLiteral("rtf")); }},
        {QStringLiteral("converted.pdf"), convertedPdf},
        {QStringLiteral("edited.odt"), editedOdt},
        {QStringLiteral("described.azw3"), [] { return kindleBook(QStringLiteral("described.azw3")); }},
        {QStringLiteral("mobi-described.mobi"), [] { return kindleBook(QStringLiteral("mobi-described.mobi")); }},
        {QStringLiteral("between.epub"), [] { return inBetween(QStringLiteral("between.epub")); }},
        {QStringLiteral("mixed"), mixedTree},
        {QStringLiteral("opf-books"), opfFolderWithPages},
        {QStringLiteral("sort-forms"), sortFormBooks},
        {QStringLiteral("event-dated.epub"), eventDatedEpub},
        {QStringLiteral("evening-west.pdf"), [] { return datedPdf(QStringLiteral("evening-west.pdf"), "2016:06:30 22:15:00-04:00"); }},
        {QStringLiteral("morning-east.pdf"), [] { return datedPdf(QStringLiteral("morning-east.pdf"), "2016:07:01 01:30:00+09:00"); }},
        {QStringLiteral("zoneless.pdf"), [] { return datedPdf(QStringLiteral("zoneless.pdf"), "2016:06:30 23:45:00"); }},
        {QStringLiteral("joint-sort3.epub"), [] { return jointSortBook(QStringLiteral("joint-sort3.epub"), "3"); }},
        {QStringLiteral("joint-sort2.epub"), [] { return jointSortBook(QStringLiteral("joint-sort2.epub"), "2"); }},
        {QStringLiteral("half.epub"), [] {
             return pandoc(QStringLiteral("half.epub"),
                           "---\ntitle: Before It All\nbelongs-to-collection: Earthsea\ngroup-position: 0.5\nlang: en\n...\n\n# One\n\nText.\n",
                           "epub3");
         }},
        {QStringLiteral("guided.epub"), [] { return coverPageEpub(QStringLiteral("guided.epub"), true); }},
        {QStringLiteral("namedByHref.epub"), [] { return coverPageEpub(QStringLiteral("namedByHref.epub"), false); }},
        {QStringLiteral("polish.rtf"), [] { return officeText("polish"); }},
        {QStringLiteral("greek.rtf"), [] { return officeText("greek"); }},
        {QStringLiteral("japanese.rtf"), [] { return officeText("japanese"); }},
        {QStringLiteral("french.rtf"), [] { return officeText("french"); }},
        {QStringLiteral("turkish.rtf"), [] { return officeText("turkish"); }},
        {QStringLiteral("turned.epub"), []() -> QString {
             QString why;
             if (turnedJpeg(fixtureFolder().path(), &why).isEmpty())
                 return QStringLiteral("exiftool: ") + why;
             return coveredEpub(QStringLiteral("turned.epub"), QStringLiteral("turned.jpg"));
         }},
        {QStringLiteral("clear.epub"), []() -> QString {
             // A cover of the list picture's proportions (197 x 256, twice),
             // clear over red colour values but for a green middle.
             QImage cover(394, 512, QImage::Format_ARGB32);
             cover.fill(qRgba(255, 0, 0, 0));
             for (int y = 156; y < 356; ++y)
                 for (int x = 97; x < 297; ++x)
                     cover.setPixel(x, y, qRgba(0, 255, 0, 255));
             if (!cover.save(fixturePath(QStringLiteral("clear.png"))))
                 return QStringLiteral("clear.png not written");
             return coveredEpub(QStringLiteral("clear.epub"), QStringLiteral("clear.png"));
         }},
        {QStringLiteral("Described Library"), describedLibrary},
        {QStringLiteral("described.odt"), describedOdt},
        {QStringLiteral("converter.rtf"), [] {
             if (const QString error = pandoc(QStringLiteral("lights.epub"), kTwoAuthors, "epub3"); !error.isEmpty())
                 return error;
             return run(QStringLiteral("ebook-convert"), {fixturePath(QStringLiteral("lights.epub")), fixturePath(QStringLiteral("converter.rtf"))});
         }},
    };
    return table;
}

// The fixture's path, made on first use; the test fails when it cannot be.
QString fixture(const QString& name)
{
    static QHash<QString, QString> made;
    if (!made.contains(name)) {
        const QString error = makers().value(name)();
        EXPECT_TRUE(error.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        made.insert(name, error.isEmpty() ? fixturePath(name) : QString());
    }
    return made.value(name);
}

} // namespace

class ImportedMetadata : public BookFilesTest {
protected:
    void SetUp() override
    {
        BookFilesTest::SetUp();
        AppBookReaders::installStandardReaders();
    }
    // The other tests of this program read no book file.
    void TearDown() override
    {
        for (const char* name : {"ZNTEBookEPUB", "ZNTEBookHTMLZ", "AppEBookMOBI", "AppEBookKindle", "ZNTEBookHTML",
                                 "ZNTEBookPDF", "ZNTEBookODT", "ZNTEBookRTF", "ZNTEBookComic", "ZNTEBookDejaVu",
                                 "ZNTEBookCHM", "ZNTEBookLIT", "AppEBookDOC"})
            AppBookReaders::registerMaker(QString::fromLatin1(name), {});
        AppBookReaders::setConsumerMaker({});
        BookFilesTest::TearDown();
    }
    // Imports what the walk from start finds in style: the stored books' ids.
    QList<qint64> import(const QString& start, ImportSource style = ImportSource::Folder)
    {
        const AppImportDatabaseRef session = AppImportDatabase::create();
        AppImportStaging staging(session, QString());
        AppBooksBrowserThread walk;
        walk.setRecursive(true);
        walk.setRootForSearch(FolderItem(start));
        walk.setLocationStyle(style);
        QList<DBResourceForImportRef> found;
        QEventLoop loop;
        walk.reportHandler = [&](const AppBooksFinder::Report& report) {
            if (const auto* item = std::get_if<AppBooksFinder::ItemFound>(&report))
                found.append(item->item);
        };
        walk.finishedHandler = [&] { loop.quit(); };
        walk.killedHandler = [&] { loop.quit(); };
        walk.start();
        loop.exec();
        walk.wait();
        EXPECT_EQ(staging.stageItems(found).size(), found.size());

        AppImportJob::Request request;
        request.library = db;
        request.items = session->resourcesForKey(QString()); // as the pane hands them over: read back
        request.checkDuplicates = false;
        request.options.workers = 1;
        AppImportJob job;
        std::optional<AppImportJob::Outcome> outcome;
        job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
        EXPECT_TRUE(job.start(std::move(request)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 60'000));
        EXPECT_TRUE(outcome && outcome->failures.isEmpty());
        return outcome ? outcome->stored : QList<qint64>();
    }
    // The id of the one book imported from file, walked in a folder of its own.
    qint64 importFile(const QString& file)
    {
        const QString folder = rootPath() + QStringLiteral("/walked/") + QFileInfo(file).completeBaseName();
        QDir().mkpath(folder);
        QFile::remove(folder + u'/' + QFileInfo(file).fileName()); // walked before
        EXPECT_TRUE(QFile::copy(file, folder + u'/' + QFileInfo(file).fileName())) << file.toStdString();
        const QList<qint64> stored = import(folder);
        EXPECT_EQ(stored.size(), 1) << file.toStdString();
        return stored.isEmpty() ? 0 : stored.first();
    }
    // The rows of a query on the library as stored (a new connection), each
    // row's columns joined by "|".
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        const AppDatabaseRef library = openLibraryIn(db->rootFolder().path());
        const auto set = library->connection().sqlite()->select(sql, values);
        QStringList out;
        EXPECT_TRUE(set) << sql.toStdString();
        for (bool more = set && !set->atEnd(); more; more = set->moveNext()) {
            QStringList columns;
            for (int i = 0; i < set->columnCount(); ++i)
                columns.append(set->value(i).toString());
            out.append(columns.join(u'|'));
        }
        return out;
    }
    // The book's authors in their order: "name|sort".
    QStringList authorsOf(qint64 book)
    {
        return rows(QStringLiteral("SELECT c.name, c.sort FROM resource_contributor_link l JOIN contributor c ON c.id = l.contributorID "
                                   "WHERE l.resourceID = ? AND l.role = 'aut' ORDER BY l.contributorIndexInList"),
                    {book});
    }
    // The book's annotations of one role ("uid", "kwd", "descrpt"), in the order written.
    QStringList annotationsOf(qint64 book, const char* role)
    {
        return rows(QStringLiteral("SELECT a.content FROM resource_annotations_link l JOIN annotations a ON a.id = l.annotationsID "
                                   "WHERE l.resourceID = ? AND a.role = ? ORDER BY a.id"),
                    {book, QString::fromLatin1(role)});
    }
    QStringList identifiersOf(qint64 book) { return annotationsOf(book, "uid"); }
    QStringList publisherOf(qint64 book)
    {
        return rows(QStringLiteral("SELECT c.name FROM resource_contributor_link l JOIN contributor c ON c.id = l.contributorID "
                                   "WHERE l.resourceID = ? AND l.role = 'pbl'"),
                    {book});
    }
    QString titleOf(qint64 book) { return rows(QStringLiteral("SELECT title FROM resource WHERE id = ?"), {book}).value(0); }
    // The book's cover.jpg as it is stored: read without turning it.
    QImage storedCoverFile(qint64 book)
    {
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        QImageReader reader(AppBookFiles().bookCoverFile(library->bookByID(book)).path());
        return reader.read();
    }
    // The book's picture in the library's list.
    QImage listPicture(qint64 book)
    {
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        const auto set = library->connection().sqlite()->select(
            QStringLiteral("SELECT p.picture FROM pictures p JOIN resource r ON r.pictureID = p.id WHERE r.id = ?"), {book});
        return set && !set->atEnd() ? QImage::fromData(set->value(0).toByteArray()).convertToFormat(QImage::Format_ARGB32)
                                    : QImage();
    }
};

// An EPUB 3 book's refinements: the main title, the authors alone (not the
// illustrator) with the sort form the file gives or, in a script that
// writes the family name first, the name as it is; identifiers typed by
// refinements or by their own text; the series and its position.
TEST_F(ImportedMetadata, AnEpub3BooksRefinementsReachTheLibrary)
{
    const qint64 refined = importFile(fixture(QStringLiteral("refined.epub")));
    EXPECT_EQ(rows(QStringLiteral("SELECT title FROM resource WHERE id = ?"), {refined}), QStringList{"Tides of Home"});
    EXPECT_EQ(authorsOf(refined), (QStringList{"Ursula K. Le Guin|Le Guin, Ursula K.",
                                               "\u5c71\u7530 \u82b1\u5b50|\u5c71\u7530 \u82b1\u5b50"}));
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM contributor WHERE name = 'Ann Painter'")).isEmpty());
    EXPECT_EQ(identifiersOf(refined), (QStringList{"ISBN^9780295600000", "DOI^10.1000/183"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT c.title, l.resourceIndexInCollection FROM resource_collection_link l "
                                  "JOIN collection c ON c.id = l.collectionID WHERE l.resourceID = ?"),
                   {refined}),
              QStringList{"Earthsea|2"});

    const qint64 prefixed = importFile(fixture(QStringLiteral("prefixed.epub")));
    EXPECT_EQ(authorsOf(prefixed), (QStringList{"\u674e \u660e|\u674e \u660e", "\uae40 \uc11c\uc5f0|\uae40 \uc11c\uc5f0"}));
    EXPECT_EQ(identifiersOf(prefixed), (QStringList{"ISBN^9780306406157", "DOI^10.1000/182"}));
}

// The other manager's placeholder for a book without an author is no
// author: the book is stored without one, and no author is listed.
TEST_F(ImportedMetadata, AnotherLibrarysBookWithoutAnAuthorGetsNone)
{
    const QList<qint64> stored = import(fixture(QStringLiteral("Other Library")), ImportSource::CalibreFolder);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT title FROM resource")), QStringList{"Nobody Wrote This"});
    EXPECT_TRUE(rows(QStringLiteral("SELECT contributorID FROM resource_contributor_link WHERE role = 'aut'")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM contributor WHERE name = 'Unknown'")).isEmpty());
    const AppDatabaseRef library = openLibraryIn(libraryPath());
    EXPECT_TRUE(LibraryContributors(*library).listOfAuthors(QString()).isEmpty());
}

// A PDF's Creator is the program that made it, never its publisher: a
// word processor's PDF has none, a converter's the one its XMP packet names.
// A keywords field separated by an Arabic comma gives its keywords whole.
TEST_F(ImportedMetadata, APdfsPublisherIsNeverTheProgramThatMadeIt)
{
    const qint64 office = importFile(fixture(QStringLiteral("office.pdf")));
    EXPECT_EQ(titleOf(office), QStringLiteral("Harbour Tales"));
    EXPECT_EQ(authorsOf(office), (QStringList{"Ann Writer|Writer, Ann", "Bob Teller|Teller, Bob"}));
    EXPECT_TRUE(publisherOf(office).isEmpty());
    EXPECT_EQ(annotationsOf(office, "kwd"), (QStringList{"\u0623\u062f\u0628 \u0627\u0644\u0623\u0637\u0641\u0627\u0644",
                                                         "\u0642\u0635\u0635 \u0642\u0635\u064a\u0631\u0629"}));

    const qint64 converted = importFile(fixture(QStringLiteral("converted.pdf")));
    EXPECT_EQ(publisherOf(converted), QStringList{"Port Press"});
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM contributor WHERE name LIKE '%calibre%' OR name = 'Writer'")).isEmpty());
}

// An OpenDocument text's authors are those who began it (one field naming
// two), not whoever changed it last; its keywords are read.
TEST_F(ImportedMetadata, AnOpenDocumentsAuthorIsItsInitialCreator)
{
    const qint64 edited = importFile(fixture(QStringLiteral("edited.odt")));
    EXPECT_EQ(titleOf(edited), QStringLiteral("Salt Marsh Letters"));
    EXPECT_EQ(authorsOf(edited), (QStringList{"Ann Writer|Writer, Ann", "Bob Teller|Teller, Bob"}));
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM contributor WHERE name = 'Carl Editor'")).isEmpty());
    EXPECT_EQ(annotationsOf(edited, "kwd"), (QStringList{"tides", "salt marsh"}));
}

// RTF as a word processor and as the converter write it: the information
// group stands before a long run of tables, or before the document's code
// page, and is read all the same.
TEST_F(ImportedMetadata, RtfDocumentsOfOtherWritersKeepTheirInformation)
{
    const qint64 office = importFile(fixture(QStringLiteral("office.rtf")));
    EXPECT_EQ(titleOf(office), QStringLiteral("Harbour Tales"));
    EXPECT_EQ(authorsOf(office), (QStringList{"Ann Writer|Writer, Ann", "Bob Teller|Teller, Bob"}));
    EXPECT_EQ(annotationsOf(office, "kwd"), (QStringList{"\u0623\u062f\u0628 \u0627\u0644\u0623\u0637\u0641\u0627\u0644",
                                                         "\u0642\u0635\u0635 \u0642\u0635\u064a\u0631\u0629"}));
    EXPECT_EQ(annotationsOf(office, "descrpt"), QStringList{"Sea stories\nA book of the sea."});

    const qint64 converted = importFile(fixture(QStringLiteral("converter.rtf")));
    EXPECT_EQ(titleOf(converted), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(authorsOf(converted), (QStringList{"Ann Writer|Writer, Ann", "Bob Teller|Teller, Bob"}));
}

// RTF whose title and author hold letters of other scripts, as a word
// processor writes them: the Unicode form of a \\upr pair, \\uN with its
// fallback, \\'hh in the document's code page; every letter stored.
TEST_F(ImportedMetadata, RtfTitlesOutsideTheCodePageKeepTheirLetters)
{
    for (const OfficeText& text : kOfficeTexts) {
        SCOPED_TRACE(text.name);
        const qint64 book = importFile(fixture(QString::fromLatin1(text.name) + QStringLiteral(".rtf")));
        EXPECT_EQ(titleOf(book), QString::fromUtf8(text.title));
        const QStringList authors = authorsOf(book);
        ASSERT_EQ(authors.size(), 1) << authors.join(u',').toStdString();
        EXPECT_EQ(authors.first().section(u'|', 0, 0), QString::fromUtf8(text.author));
    }
}

// An EPUB's cover is the picture its cover page shows, or the one its cover
// entry names by href, never the book's first illustration: stored in its
// own proportions (a 2:3 portrait 170 x 256, as JPEG), not stretched.
TEST_F(ImportedMetadata, AnEpubsCoverIsThePictureOfItsCoverPage)
{
    for (const char* name : {"guided.epub", "namedByHref.epub"}) {
        SCOPED_TRACE(name);
        const qint64 book = importFile(fixture(QString::fromLatin1(name)));
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        const auto set = library->connection().sqlite()->select(
            QStringLiteral("SELECT p.picture FROM pictures p JOIN resource r ON r.pictureID = p.id WHERE r.id = ?"), {book});
        ASSERT_TRUE(set && !set->atEnd());
        const QImage stored = QImage::fromData(set->value(0).toByteArray()).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(stored.size(), QSize(170, 256));
        for (const QPoint at : {QPoint(85, 128), QPoint(3, 128), QPoint(166, 128)}) {
            EXPECT_GT(qRed(stored.pixel(at)), 200) << at.x();
            EXPECT_LT(qBlue(stored.pixel(at)), 60) << at.x();
        }
    }
}

// A cover that its EXIF header turns is stored as every viewer shows it:
// cover.jpg upright (600 x 900, red above blue) and tagged no more, the
// list picture a portrait of the same shape.
TEST_F(ImportedMetadata, ATurnedCoverIsStoredUpright)
{
    const qint64 turned = importFile(fixture(QStringLiteral("turned.epub")));
    const QImage cover = storedCoverFile(turned);
    ASSERT_EQ(cover.size(), kTurnedShownSize);
    EXPECT_GT(cover.pixelColor(300, 200).red(), 200);
    EXPECT_GT(cover.pixelColor(300, 700).blue(), 200);
    const QImage list = listPicture(turned);
    ASSERT_EQ(list.size(), QSize(170, 256));
    EXPECT_GT(qRed(list.pixel(85, 60)), 200);
    EXPECT_GT(qBlue(list.pixel(85, 200)), 200);
}

// A cover with clear pixels is laid on white in both JPEGs (cover.jpg and
// a list picture it fills), never on the colours under them.
TEST_F(ImportedMetadata, AClearCoverIsLaidOnWhite)
{
    const qint64 clear = importFile(fixture(QStringLiteral("clear.epub")));
    for (const QImage& picture : {storedCoverFile(clear), listPicture(clear)}) {
        ASSERT_FALSE(picture.isNull());
        const QColor corner = picture.pixelColor(3, 3);
        EXPECT_GT(corner.red(), 240);
        EXPECT_GT(corner.green(), 240) << corner.name().toStdString();
        EXPECT_GT(corner.blue(), 240) << corner.name().toStdString();
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_GT(middle.green(), 200) << middle.name().toStdString();
    }
}

// A Kindle book's description written as HTML is stored as formatted text,
// as one typed in the book form: its paragraphs and bold kept, its
// references decoded, no markup shown as text.
TEST_F(ImportedMetadata, AKindleBooksHtmlDescriptionIsFormattedText)
{
    for (const char* name : {"described.azw3", "mobi-described.mobi"}) {
        SCOPED_TRACE(name);
        const qint64 book = importFile(fixture(QString::fromLatin1(name)));
        const QStringList descriptions = annotationsOf(book, "descrpt");
        ASSERT_EQ(descriptions.size(), 1);
        const ZNTTextData stored(descriptions.first());
        EXPECT_TRUE(stored.isRTF()) << descriptions.first().toStdString();
        EXPECT_EQ(stored.toPlainText().trimmed(), QStringLiteral("Ships & salt.\nSecond line."));
        const QString shown = stored.toHTML();
        EXPECT_FALSE(shown.contains(QStringLiteral("&lt;"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("bold"))) << shown.toStdString();
    }
}

// A description the other manager's library keeps as HTML, and one its
// tool wrote into an OpenDocument text, are stored as formatted text, as a
// Kindle book's is: no markup in the synopsis nor in BibTeX's abstract.
TEST_F(ImportedMetadata, HtmlDescriptionsOfOtherManagersAreFormattedText)
{
    struct Row { const char* why; std::function<QList<qint64>()> import; };
    const Row rows[] = {
        {"the other manager's library", [&] { return import(fixture(QStringLiteral("Described Library")), ImportSource::CalibreFolder); }},
        {"its tool's OpenDocument text", [&] { return QList<qint64>{importFile(fixture(QStringLiteral("described.odt")))}; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QList<qint64> stored = r.import();
        ASSERT_EQ(stored.size(), 1);
        const QStringList descriptions = annotationsOf(stored.first(), "descrpt");
        ASSERT_EQ(descriptions.size(), 1);
        const ZNTTextData description(descriptions.first());
        EXPECT_TRUE(description.isRTF()) << descriptions.first().toStdString();
        EXPECT_EQ(description.toPlainText().trimmed(), QStringLiteral("Ships & salt.\nSecond line."));
        EXPECT_TRUE(description.toHTML().contains(QStringLiteral("bold"))) << description.toHTML().toStdString();

        const AppDatabaseRef library = openLibraryIn(libraryPath());
        QString entry;
        MetadataExporterLib::AppBookMetadataBibExporter().appendEntry(entry, library->bookByID(stored.first()));
        EXPECT_TRUE(entry.contains(QStringLiteral("abstract={Ships & salt.")) || entry.contains(QStringLiteral("abstract={Ships \\& salt.")))
            << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("<p>")) || entry.contains(QStringLiteral("div"))) << entry.toStdString();
    }
}

// A fractional series index is kept as given, stored as a number with its
// fraction, not cut to its whole part.
TEST_F(ImportedMetadata, AFractionalSeriesIndexIsKept)
{
    struct Row { const char* file; const char* stored; };
    const Row files[] = {
        {"between.epub", "Earthsea|2.5|real"},
        {"half.epub", "Earthsea|0.5|real"},
    };
    for (const Row& r : files) {
        SCOPED_TRACE(r.file);
        const qint64 book = importFile(fixture(QString::fromLatin1(r.file)));
        EXPECT_EQ(rows(QStringLiteral("SELECT c.title, l.resourceIndexInCollection, typeof(l.resourceIndexInCollection) "
                                      "FROM resource_collection_link l JOIN collection c ON c.id = l.collectionID WHERE l.resourceID = ?"),
                       {book}), QStringList{QString::fromLatin1(r.stored)});
    }
}

// A folder is one HTML book only when no book of another format lies in it:
// the books beside a web page are each imported, the page as a book of its
// own; a folder of pages is one book. Every book is stored with its files.
TEST_F(ImportedMetadata, AWebPageBesideBooksLosesNoneOfThem)
{
    const QList<qint64> stored = import(fixture(QStringLiteral("mixed")));
    EXPECT_EQ(stored.size(), 6);
    // Each book, its format and the files stored for it in the library.
    QStringList books;
    for (const QString& row : rows(QStringLiteral("SELECT r.title, f.format, l.data FROM resource r "
                                                  "LEFT JOIN resourceFormat f ON f.resourceID = r.id "
                                                  "LEFT JOIN location l ON l.id = f.locationID ORDER BY r.title"))) {
        const QStringList columns = row.split(u'|');
        const QFileInfo file(inLibrary(columns.value(2)));
        QString held = file.isFile() ? QStringLiteral("file") : QString();
        if (file.isDir())
            held = QDir(file.filePath()).entryList(QDir::Files, QDir::Name).join(u',');
        books.append(columns.value(0) + u'|' + columns.value(1) + u'|' + (columns.value(2).isEmpty() ? QStringLiteral("no file") : held));
    }
    EXPECT_EQ(books, (QStringList{
                         "Harbour Tales|pdf|file",
                         "Pages|html|first.html,second.html,third.html",
                         "Salt Flats|epub|file",
                         "Site|html|index.html,quay.png,quays.html,style.css",
                         "Tide Pools|epub|file",
                         "readme|html|file",
                     }));
}

// The converter writes the book's author sort, both authors' forms joined by
// " & ", as each author's sort form: each author gets its own part.
TEST_F(ImportedMetadata, AJointAuthorSortIsSplitAmongTheAuthors)
{
    for (const char* name : {"joint-sort3.epub", "joint-sort2.epub"}) {
        SCOPED_TRACE(name);
        const qint64 book = importFile(fixture(QString::fromLatin1(name)));
        EXPECT_EQ(authorsOf(book), (QStringList{"Amara Okafor|Okafor, Amara", "Kenji Watanabe|Watanabe, Kenji"}));
    }
}

// A PDF's creation date is stored as the day it was written on, in the zone
// it names, wherever the library is: not moved to the day of another zone.
TEST_F(ImportedMetadata, APdfsDateIsTheDayAsWritten)
{
    struct Row { const char* file; const char* day; };
    const Row files[] = {
        {"evening-west.pdf", "2016-06-30"},
        {"morning-east.pdf", "2016-07-01"},
        {"zoneless.pdf", "2016-06-30"},
    };
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles"}) {
        const ScopedTimeZone here(zone);
        for (const Row& r : files) {
            SCOPED_TRACE(std::string(zone) + " " + r.file);
            const qint64 book = importFile(fixture(QString::fromLatin1(r.file)));
            EXPECT_EQ(rows(QStringLiteral("SELECT pubblicationDate FROM resource WHERE id = ?"), {book}), QStringList{r.day});
        }
    }
}

// Of an EPUB 2's dates marked by their events, the original's publication
// is the book's date, not its last modification.
TEST_F(ImportedMetadata, AnEpub2sDateIsItsPublicationNotItsLastChange)
{
    const qint64 book = importFile(fixture(QStringLiteral("event-dated.epub")));
    EXPECT_EQ(rows(QStringLiteral("SELECT pubblicationDate FROM resource WHERE id = ?"), {book}), QStringList{"1951-05-31"});
}
// The converter's UUID, a Kindle book's only identifier (its EXTH 113
// record), is stored as a UUID, never as an identifier of no kind.
TEST_F(ImportedMetadata, AKindleBooksUuidIsStoredAsOne)
{
    static const QRegularExpression uuid(QStringLiteral("^uuid\\^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (const char* name : {"described.azw3", "mobi-described.mobi"}) {
        SCOPED_TRACE(name);
        const QStringList identifiers = identifiersOf(importFile(fixture(QString::fromLatin1(name))));
        ASSERT_EQ(identifiers.size(), 1);
        EXPECT_TRUE(uuid.match(identifiers.first()).hasMatch()) << identifiers.first().toStdString();
    }
}

// The sort forms the books' files state are the authors' whatever the order
// of the import: a book naming its author alone, imported first, leaves no
// form derived from the name in place of the one a later book gives.
TEST_F(ImportedMetadata, TheSameBooksInEitherOrderGiveTheSameSortForms)
{
    const QString books = fixture(QStringLiteral("sort-forms"));
    const QStringList expected = {"Ibn Battuta|Ibn Battuta", "Li Ming|Li, Ming", "Ursula K. Le Guin|Le Guin, Ursula K.",
                                  "\u9673 \u7f8e\u73b2|Chen, Meiling"};
    const std::pair<const char*, QStringList> orders[] = {
        {"bare books first", {QStringLiteral("bare"), QStringLiteral("stated")}},
        {"stated books first", {QStringLiteral("stated"), QStringLiteral("bare")}},
    };
    int library = 0;
    for (const auto& [why, folders] : orders) {
        SCOPED_TRACE(why);
        db = openLibraryIn(rootPath() + QStringLiteral("/Library %1").arg(++library));
        for (const QString& folder : folders)
            EXPECT_EQ(import(books + u'/' + folder).size(), 3);
        EXPECT_EQ(rows(QStringLiteral("SELECT name, sort FROM contributor ORDER BY name")), expected);
    }
}

// A book folder read by its metadata.opf keeps an HTML book's folder of
// pages as its file, stored whole.
TEST_F(ImportedMetadata, AnOpfFoldersHtmlBookIsStoredWithItsPages)
{
    const QList<qint64> stored = import(fixture(QStringLiteral("opf-books")), ImportSource::OPFFolder);
    ASSERT_EQ(stored.size(), 1);
    const QStringList formats = rows(QStringLiteral("SELECT f.format, l.data FROM resourceFormat f JOIN location l ON l.id = f.locationID "
                                                    "WHERE f.resourceID = ?"), {stored.first()});
    ASSERT_EQ(formats.size(), 1);
    EXPECT_TRUE(formats.first().startsWith(QLatin1String("html|"))) << formats.first().toStdString();
    EXPECT_EQ(QDir(inLibrary(formats.first().section(u'|', 1))).entryList(QDir::Files, QDir::Name),
              (QStringList{"index.html", "style.css"}));
    EXPECT_EQ(titleOf(stored.first()), QStringLiteral("Harbour Guide"));
}
