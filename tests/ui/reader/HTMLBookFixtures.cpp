/*
 * Builds the books that the reader tests open, in two ways. Crafted packages are put together in
 * memory by epub() as pairs of name and bytes, with navPoint() and page() supplying pieces of
 * content, and writeZip() turns such a list into a file. Converted books come from running pandoc,
 * ebook-convert or chmcmd in one shared temporary folder; toolBook() and languageBook() look in a
 * table of results first and run a converter for a key that is not there yet. The table keeps a
 * path or a reason, so a caller that gets an empty path asks whyNot() with the same key. MOBI and
 * AZW3 books go back through that table for their EPUB 2 source.
 */
#include "ui/reader/HTMLBookFixtures.h"

#include "support/ReferenceTools.h"
#include "support/TestSupport.h"

#include "core/ToolRunner.h"
#include "ebook/extraction/EpubWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace HTMLBookFixtures {

namespace {

// The converters are slow on a loaded machine.
constexpr int kToolTimeoutMs = 300'000;

// HTML names are answered by hand, because an EPUB manifest wants the XHTML type for them and the
// MIME database would call a .html file text/html. Other names are matched by extension alone, as
// the file need not exist: "pic.png" gives image/png.
QByteArray mediaType(const QString& name)
{
    if (name.endsWith(QLatin1String(".xhtml")) || name.endsWith(QLatin1String(".html")))
        return "application/xhtml+xml";
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
}

// The outcome of one attempt: path when the book was made, why when it was not. Failures are kept
// in the table like successes, so a converter that is not installed is not started again for the
// same key.
struct Made {
    QString path;
    QString why;
};

// The temporary folder as the program started: a test may point TMPDIR at
// a folder of its own, which goes with it, and the books made once must
// outlive it.
const QString kStartTemporary = QDir::tempPath();

// The folder is made on the first call and deleted with its contents when the program ends, so the
// paths of tool-made books hold until then. Do not call this from another file's static
// initialiser, where kStartTemporary may not be set yet.
QTemporaryDir& toolFolder()
{
    static QTemporaryDir dir(kStartTemporary + QStringLiteral("/reader-books-XXXXXX"));
    return dir;
}

// The braces after each heading are pandoc attributes that fix its id, so an anchor such as
// "deeper" does not depend on how pandoc derives ids. The second-level heading gives chapter One a
// nested entry.
const char* kMarkdown = "# One {#one}\n\nThe first chapter.\n\n## Deeper {#deeper}\n\nMore of one.\n\n"
                        "# Two {#two}\n\nThe second chapter.\n\n# Three {#three}\n\nThe third chapter.\n";

// Title and body go in unescaped, so a caller passes entities and raw bytes exactly as the page is
// to hold them. The page declares no character set.
QByteArray chmPage(const QByteArray& title, const QByteArray& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

Made makeChm(const QString& folder, bool sitemap)
{
    QDir().mkpath(folder);
    writeFile(folder + QLatin1String("/index.htm"), chmPage("Home", "<p>home</p>"));
    // The title holds the quot entity in lower and in upper case, so a title reader meets both
    // spellings.
    writeFile(folder + QLatin1String("/quotes.htm"), chmPage("Say &quot;hi&quot; &QUOT;twice&quot;", "<p>q</p>"));
    // This looks percent-encoded, but a title is not a URL; decoding it would turn it into "Part
    // 1".
    writeFile(folder + QLatin1String("/part.htm"), chmPage("Part%201", "<p>p</p>"));
    // The leading zeros would be lost if the title were ever taken for a number.
    writeFile(folder + QLatin1String("/zeros.htm"), chmPage("0042 notes", "<p>z</p>"));
    // The single byte E9 is é in Latin-1 and is not valid UTF-8 here. The sitemap below spells the
    // same word with the two UTF-8 bytes C3 A9.
    writeFile(folder + QLatin1String("/cafe.htm"), chmPage("Caf\xe9", "<p>c</p>"));
    QByteArray project = "[OPTIONS]\r\nCompiled file=book.chm\r\nDefault topic=index.htm\r\nTitle=Tales\r\n";
    if (sitemap) {
        // The inner list puts quotes.htm under index.htm, while cafe.htm stands at the top level.
        // The pages part.htm and zeros.htm have no entry, so the contents cover three of the five
        // pages.
        writeFile(folder + QLatin1String("/toc.hhc"),
                  "<HTML><BODY>\r\n<UL>\r\n"
                  "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Home\">"
                  "<param name=\"Local\" value=\"index.htm\"></OBJECT>\r\n<UL>\r\n"
                  "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Say &quot;hi&quot;\">"
                  "<param name=\"Local\" value=\"quotes.htm\"></OBJECT>\r\n</UL>\r\n"
                  "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Caf\xc3\xa9\">"
                  "<param name=\"Local\" value=\"cafe.htm\"></OBJECT>\r\n"
                  "</UL>\r\n</BODY></HTML>\r\n");
        // The first two lines still belong to the [OPTIONS] section begun above, so they must come
        // before the [WINDOWS] heading. The name in "Default Window" has to match the window
        // defined below it.
        project += "Contents file=toc.hhc\r\nDefault Window=main\r\n\r\n[WINDOWS]\r\n"
                   "main=\"Tales\",\"toc.hhc\",,\"index.htm\",\"index.htm\",,,,,0x22520,,0x384e,,,,,,,,0\r\n";
    }
    project += "\r\n[FILES]\r\nindex.htm\r\nquotes.htm\r\npart.htm\r\nzeros.htm\r\ncafe.htm\r\n";
    writeFile(folder + QLatin1String("/book.hhp"), project);
    const ToolResult made =
        runToolForFixture(QStringLiteral("chmcmd"), {QStringLiteral("book.hhp")}, folder, kToolTimeoutMs);
    if (!made.succeeded())
        return {QString(), QString::fromUtf8(made.standardOutput + made.standardError) + made.errorText};
    return {folder + QLatin1String("/book.chm"), QString()};
}

// HTML books of pandoc's standalone pages: a folder "Tales Site" of three
// (two.html, index.html and notes/three.html, each titled by its chapter,
// the first linking the second and showing the folder's picture pic.png),
// or the whole text as one file "Tales.html" in a folder of its own.
Made makeHtmlBook(const QString& folder, bool whole)
{
    // This also creates folder itself. It must run first, because pandoc does not create the
    // directory of its output file, and notes/three.html needs one.
    QDir().mkpath(folder + QLatin1String("/notes"));
    struct Page { const char* name; const char* title; QByteArray markdown; };
    const QList<Page> pages = whole ? QList<Page>{{"Tales.html", "Tales", kMarkdown}}
                                    : QList<Page>{
                                          {"two.html", "Two", "# Two\n\nThe second chapter.\n"},
                                          {"index.html", "One", "# One\n\nThe first chapter, [then two](two.html).\n\n![A picture](pic.png)\n"},
                                          {"notes/three.html", "Three", "# Three\n\nThe third chapter.\n"},
                                      };
    // The pixels are never set, so a test can rely on the picture's presence and its 8 x 8 size
    // but not on its colours.
    if (!whole && !QImage(8, 8, QImage::Format_RGB32).save(folder + QLatin1String("/pic.png")))
        return {QString(), QStringLiteral("pic.png not written")};
    for (const Page& page : pages) {
        // The pages share one scratch file, written afresh for each. It is removed before the
        // result is looked at, so neither a finished book nor a failed one keeps any markdown in
        // its folder.
        const QString markdown = writeFile(folder + QLatin1String("/page.md"), page.markdown);
        // The title is passed as metadata because the markdown has none of its own; pandoc's
        // standalone template fills the title element from it.
        const ToolResult made = runToolForFixture(QStringLiteral("pandoc"),
                                                  {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("markdown"),
                                                   QStringLiteral("-t"), QStringLiteral("html5"), QStringLiteral("--metadata"),
                                                   QStringLiteral("title=") + QLatin1String(page.title), QStringLiteral("-o"),
                                                   folder + u'/' + QLatin1String(page.name), markdown},
                                                  folder, kToolTimeoutMs);
        QFile::remove(markdown);
        if (!made.succeeded())
            return {QString(), QString::fromUtf8(made.standardError) + made.errorText};
    }
    return {whole ? folder + QLatin1String("/Tales.html") : folder, QString()};
}

// The text of a tool-made book: its markdown, title and the files' base name.
struct BookText {
    // This names the files in the shared folder, so it must differ between texts, or one
    // language's books would overwrite another's.
    QString name;
    QString title;
    QByteArray markdown;
};

const BookText kTales{QStringLiteral("tales"), QStringLiteral("Tales"), kMarkdown};

// Texts in other languages, whose letters a wrong character set garbles.
const BookText* languageText(const QString& language)
{
    // These texts are static because pointers to them are handed out. The letters ı, ğ and ş are
    // in ISO 8859-9 but not in Latin-1: byte FD is ı in the first and ý in the second.
    static const BookText turkish{
        QStringLiteral("kilavuz"), QStringLiteral("Kılavuz"),
        "# Hızlı Başlangıç {#one}\n\nHızlı başlangıç kılavuzu: ığdır, çağrı, şöyle, ÖĞÜŞİÇ.\n\n"
        "# İkinci Bölüm {#two}\n\nGüneşli bir öğleden sonra, ılık rüzgâr.\n"};
    // Œ, Ÿ, the euro sign and the long dash are in Windows-1252 but not in Latin-1, so mixing up
    // those two shows as well.
    static const BookText french{
        QStringLiteral("demarrage"), QStringLiteral("Démarrage"),
        "# Démarrage rapide {#one}\n\nÀ l'été, où ça ? « Œuvre » déjà vue — crème brûlée, 5 €.\n\n"
        "# Deuxième chapitre {#two}\n\nNoël à Paris, ÉÈÊËÎÏÔÙÛÜŸ æ.\n"};
    if (language == QLatin1String("tr"))
        return &turkish;
    if (language == QLatin1String("fr"))
        return &french;
    return nullptr;
}

// Makes one book without looking in the table for it; the callers do that. The key is the
// language, or empty for the standard text, and serves to find the EPUB that a MOBI or AZW3 is
// converted from.
Made makeBook(const QString& kind, const BookText& book, const QString& key)
{
    const QString folder = toolFolder().path();
    const QString stem = folder + u'/' + book.name;
    const QString markdown = writeFile(stem + QLatin1String(".md"), book.markdown);
    const auto pandoc = [&](const QString& format, const QString& out) -> Made {
        const QStringList arguments{QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"), format,
                                    QStringLiteral("--metadata"), QStringLiteral("title=") + book.title,
                                    QStringLiteral("-o"), out, markdown};
        const ToolResult made = runToolForFixture(QStringLiteral("pandoc"), arguments, folder, kToolTimeoutMs);
        if (!made.succeeded())
            return {QString(), QString::fromUtf8(made.standardError) + made.errorText};
        return {out, QString()};
    };
    // The version goes into the file name because both EPUB kinds share stem and suffix:
    // tales2.epub and tales3.epub would otherwise be one file.
    if (kind == QLatin1String("epub2"))
        return pandoc(QStringLiteral("epub2"), stem + QLatin1String("2.epub"));
    if (kind == QLatin1String("epub3"))
        return pandoc(QStringLiteral("epub3"), stem + QLatin1String("3.epub"));
    if (kind == QLatin1String("odt"))
        return pandoc(QStringLiteral("odt"), stem + QLatin1String(".odt"));
    if (kind == QLatin1String("mobi") || kind == QLatin1String("azw3")) {
        // The EPUB is fetched through the table, so both converted kinds share one. epubKey
        // repeats the key used there, "epub2-tr" for Turkish, so that the EPUB's own reason can be
        // passed on when it failed.
        const QString epubKey = key.isEmpty() ? QStringLiteral("epub2") : QStringLiteral("epub2-") + key;
        const QString epub = key.isEmpty() ? toolBook(QStringLiteral("epub2")) : languageBook(QStringLiteral("epub2"), key);
        if (epub.isEmpty())
            return {QString(), whyNot(epubKey)};
        const QString out = stem + QLatin1String(".") + kind;
        const ToolResult made = runToolForFixture(QStringLiteral("ebook-convert"), {epub, out}, folder, kToolTimeoutMs);
        // The run counts as a success when the output is on disk too. The reason keeps the last
        // 2000 bytes of the converter's messages.
        if (!made.succeeded() || !QFileInfo::exists(out))
            return {QString(), QString::fromUtf8(made.standardError.right(2000)) + made.errorText};
        return {out, QString()};
    }
    // The two CHM kinds need separate folders, since both write book.hhp and book.chm.
    if (kind == QLatin1String("chm"))
        return makeChm(folder + QLatin1String("/chm"), true);
    if (kind == QLatin1String("chm-nositemap"))
        return makeChm(folder + QLatin1String("/chm-plain"), false);
    if (kind == QLatin1String("html-folder"))
        return makeHtmlBook(folder + QLatin1String("/Tales Site"), false);
    if (kind == QLatin1String("html-file"))
        return makeHtmlBook(folder + QLatin1String("/single"), true);
    return {QString(), QStringLiteral("no such book")};
}

// Keys are the kind for the standard text, such as "epub3", and kind and language for the others,
// such as "epub3-fr".
QHash<QString, Made>& made()
{
    static QHash<QString, Made> books;
    return books;
}

} // namespace

QString writeZip(const QString& path, const Entries& entries)
{
    EpubWriter writer;
    for (const auto& [name, bytes] : entries)
        writer.add(name, bytes);
    // When no archive comes back, nothing is written and the caller gets an empty path.
    const std::optional<QByteArray> bytes = writer.finish();
    return bytes ? writeFile(path, *bytes) : QString();
}

Entries epub(const QString& title, const Entries& files, const QStringList& spine, const QByteArray& navMap)
{
    QByteArray manifest;
    QByteArray itemrefs;
    for (qsizetype i = 0; i < files.size(); ++i)
        manifest += "<item id=\"i" + QByteArray::number(i) + "\" href=\"" + files.at(i).first.toUtf8()
                    + "\" media-type=\"" + mediaType(files.at(i).first) + "\"/>";
    // Null and empty differ here: the default argument leaves the ncx out, while QByteArray("")
    // gives a toc.ncx with an empty navMap.
    if (!navMap.isNull())
        manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    for (const QString& href : spine) {
        qsizetype index = -1;
        // The loop does not stop at a match, so a name listed twice resolves to its last position.
        for (qsizetype i = 0; i < files.size(); ++i)
            if (files.at(i).first == href)
                index = i;
        itemrefs += "<itemref idref=\"" + (index < 0 ? QByteArray("nothing") : "i" + QByteArray::number(index)) + "\"/>";
    }
    // The order matters, as an EPUB has its mimetype first in the zip. The hrefs in content.opf
    // are relative to its own folder, which is why the files get the OEBPS/ prefix further down.
    Entries entries{
        {QStringLiteral("mimetype"), "application/epub+zip"},
        {QStringLiteral("META-INF/container.xml"),
         "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"},
        {QStringLiteral("OEBPS/content.opf"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" "
         "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>"
             + title.toUtf8()
             + "</dc:title><dc:identifier id=\"id\">urn:uuid:1</dc:identifier><dc:language>en</dc:language></metadata>"
               "<manifest>"
             + manifest + "</manifest><spine toc=\"ncx\">" + itemrefs + "</spine></package>"},
    };
    if (!navMap.isNull())
        entries.append({QStringLiteral("OEBPS/toc.ncx"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                        "version=\"2005-1\"><head/><docTitle><text>"
                            + title.toUtf8() + "</text></docTitle><navMap>" + navMap + "</navMap></ncx>"});
    for (const auto& file : files)
        entries.append({QStringLiteral("OEBPS/") + file.first, file.second});
    return entries;
}

// A null pointer leaves the element out, while an empty string writes it empty. Text and children
// go in as they are, so calls can be nested to build a tree.
QByteArray navPoint(const char* label, const char* src, const QByteArray& children)
{
    QByteArray point = "<navPoint>";
    if (label)
        point += "<navLabel><text>" + QByteArray(label) + "</text></navLabel>";
    if (src)
        point += "<content src=\"" + QByteArray(src) + "\"/>";
    return point + children + "</navPoint>";
}

QByteArray page(const QByteArray& title, const QByteArray& body, const QByteArray& css)
{
    QByteArray head = "<title>" + title + "</title>";
    if (!css.isEmpty())
        head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + css + "\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + head
           + "</head><body>" + body + "</body></html>";
}

QString toolBook(const QString& kind)
{
    // Making a MOBI or AZW3 can insert the EPUB's entry while this insert's arguments are being
    // worked out. That holds up because no iterator or reference to an entry is kept across the
    // call.
    if (!made().contains(kind))
        made().insert(kind, makeBook(kind, kTales, QString()));
    return made().value(kind).path;
}

QString languageBook(const QString& kind, const QString& language)
{
    const QString key = kind + u'-' + language;
    if (!made().contains(key)) {
        const BookText* text = languageText(language);
        // An unknown language is recorded like a failed tool, so whyNot() can answer for it.
        made().insert(key, text ? makeBook(kind, *text, language) : Made{QString(), QStringLiteral("no such language")});
    }
    return made().value(key).path;
}

// This looks up and makes nothing. It is empty for a book that was made and also for one not asked
// for yet, so call it after toolBook() or languageBook().
QString whyNot(const QString& kind)
{
    return made().value(kind).why;
}

} // namespace HTMLBookFixtures
