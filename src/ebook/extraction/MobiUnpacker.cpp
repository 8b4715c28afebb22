/*
 * Turns a MOBI book into files written through a sink, in one of two layouts. unpack() loads the
 * book, fills one Book with metadata and then either parsed parts or just the plain pictures, and
 * hands it to the writer of the chosen layout. Both writers build their OPF and NCX from that Book
 * with the same two functions. The Kindle writer lays out an EPUB tree as loose files and, for the
 * whole scope, packs the same files into an archive as well. Sink failures are not checked write
 * by write but through stopped() at the end.
 */
#include "ebook/extraction/MobiUnpacker.h"

#include "ebook/extraction/EpubWriter.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/LibXmlLock.h"
#include "ebook/extraction/MobiHeader.h"
#include "ebook/extraction/UnpackSink.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace MobiUnpacker {

namespace {

const QString kEpubFolder = QStringLiteral("mobi8");
const QString kOebps = QStringLiteral("OEBPS");

using Part = UnpackLibraries::MobiPart;
using Book = UnpackLibraries::MobiContents;

// A page's text with its character set declared as UTF-8. libmobi hands
// every page in UTF-8 whatever the header's text encoding says (65001 stays,
// a cp1252 book's text is converted), but the older MOBI markup names no
// character set of its own (or the one it was written in), and the web engine
// reads a page without one as Windows-1252: "Hızlı" would show as "HÄ±zlÄ±".
// The declaration goes first in the head (or first of all without a head):
// the first one the engine finds in a page's first 1024 bytes is the one it
// follows.
QByteArray declaredUtf8(const QByteArray& page)
{
    static const QByteArray kDeclaration = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>";
    static const QRegularExpression kUtf8(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?utf-?8"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Lowering changes no lengths, so a position found in this copy is also valid in the page
    // itself.
    const QByteArray start = page.left(1024).toLower();
    // Latin-1 maps each byte to one character, so a UTF-8 sequence cut at byte 1024 does no harm
    // to the search.
    if (kUtf8.match(QString::fromLatin1(start)).hasMatch())
        return page;
    // Stays 0, the very start of the page, when no complete head tag lies within the first 1024
    // bytes.
    qsizetype at = 0;
    const qsizetype head = start.indexOf("<head");
    // The character after "<head" must end the tag's name, or "<header>" would match. In
    // "<html><head><title>" the tag starts at 6 and closes at 11, so the declaration goes in at
    // 12.
    if (head >= 0 && head + 5 < start.size() && (start.at(head + 5) == '>' || QChar::isSpace(start.at(head + 5)))) {
        const qsizetype close = start.indexOf('>', head);
        if (close >= 0)
            at = close + 1;
    }
    QByteArray out = page;
    out.insert(at, kDeclaration);
    return out;
}

// libmobi's parse ends with xmlCleanupParser(): see LibXmlLock.h.
bool parse(UnpackLibraries::MobiBook& mobi)
{
    // The locker lives until the function returns, so the lock covers the whole parse, its final
    // cleanup included.
    const auto libxml = LibXmlLock::hold();
    return mobi.parse();
}

// The OPF package of the unpacked book. hrefs are relative to the OPF.
QByteArray packageDocument(const Book& book, const QString& prefixImages, const QString& ncxHref, Layout layout)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("package"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.idpf.org/2007/opf"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("uid"));

    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeNamespace(QStringLiteral("http://purl.org/dc/elements/1.1/"), QStringLiteral("dc"));
    xml.writeNamespace(QStringLiteral("http://www.idpf.org/2007/opf"), QStringLiteral("opf"));
    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    // Fields the book lacks are left out rather than written as empty elements.
    auto element = [&](const QString& name, const QString& value) {
        if (!value.isEmpty())
            xml.writeTextElement(dc, name, value);
    };
    element(QStringLiteral("title"), book.title);
    for (const QString& author : book.authors)
        element(QStringLiteral("creator"), author);
    element(QStringLiteral("contributor"), book.contributor);
    element(QStringLiteral("publisher"), book.publisher);
    element(QStringLiteral("language"), book.language);
    element(QStringLiteral("description"), book.description);
    element(QStringLiteral("subject"), book.subject);
    element(QStringLiteral("date"), book.date);
    element(QStringLiteral("rights"), book.rights);
    // Written whatever the book holds, since the package's unique-identifier attribute refers to
    // this id.
    xml.writeStartElement(dc, QStringLiteral("identifier"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("uid"));
    if (!book.isbn.isEmpty())
        xml.writeAttribute(QStringLiteral("http://www.idpf.org/2007/opf"), QStringLiteral("scheme"), QStringLiteral("ISBN"));
    // The first one present wins: ISBN, then ASIN, then the title.
    xml.writeCharacters(!book.isbn.isEmpty() ? book.isbn : !book.asin.isEmpty() ? book.asin : book.title);
    xml.writeEndElement();
    // The two layouts name the cover differently: the MOBI one by its path, such as
    // "images/c.jpg", the Kindle one by the manifest id "cover-image", which the loop over
    // book.others gives to the matching part.
    if (!book.cover.isEmpty()) {
        if (layout == Layout::Mobi) {
            xml.writeStartElement(QStringLiteral("x-metadata"));
            xml.writeTextElement(QStringLiteral("EmbeddedCover"), prefixImages + book.cover);
            xml.writeEndElement();
        } else {
            xml.writeEmptyElement(QStringLiteral("meta"));
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("cover"));
            xml.writeAttribute(QStringLiteral("content"), QStringLiteral("cover-image"));
        }
    }
    xml.writeEndElement(); // metadata

    xml.writeStartElement(QStringLiteral("manifest"));
    auto item = [&](const QString& id, const QString& href, const QString& mediaType) {
        xml.writeEmptyElement(QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeAttribute(QStringLiteral("href"), href);
        xml.writeAttribute(QStringLiteral("media-type"), mediaType);
    };
    item(QStringLiteral("ncx"), ncxHref, QStringLiteral("application/x-dtbncx+xml"));
    // The ids "page1", "page2" and so on are built the same way in the spine below; change both
    // together or the itemrefs point at nothing.
    for (int i = 0; i < book.pages.size(); ++i)
        item(QStringLiteral("page%1").arg(i + 1), book.pages[i].name, book.pages[i].mediaType);
    for (int i = 0; i < book.others.size(); ++i) {
        const Part& p = book.others[i];
        // The number is the place in the whole list, so the cover leaves a gap: a style sheet, the
        // cover and a picture become "item1", "cover-image" and "item3".
        const QString id = p.name == book.cover ? QStringLiteral("cover-image") : QStringLiteral("item%1").arg(i + 1);
        item(id, (p.image ? prefixImages : QString()) + p.name, p.mediaType);
    }
    xml.writeEndElement(); // manifest

    xml.writeStartElement(QStringLiteral("spine"));
    xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    // The order of book.pages is the reading order.
    for (int i = 0; i < book.pages.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("itemref"));
        xml.writeAttribute(QStringLiteral("idref"), QStringLiteral("page%1").arg(i + 1));
    }
    xml.writeEndElement(); // spine
    xml.writeEndElement(); // package
    xml.writeEndDocument();
    return out;
}

// libmobi's table of contents when the book has one, else one entry a page.
QByteArray navigationDocument(const Book& book)
{
    // Passed on byte for byte; the document below is built only when this is empty.
    if (!book.ncx.isEmpty())
        return book.ncx;
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("ncx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.daisy.org/z3986/2005/ncx/"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2005-1"));
    xml.writeStartElement(QStringLiteral("docTitle"));
    xml.writeTextElement(QStringLiteral("text"), book.title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("navMap"));
    for (int i = 0; i < book.pages.size(); ++i) {
        xml.writeStartElement(QStringLiteral("navPoint"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("np%1").arg(i + 1));
        xml.writeAttribute(QStringLiteral("playOrder"), QString::number(i + 1));
        xml.writeStartElement(QStringLiteral("navLabel"));
        // A lone page carries the book's title; several pages, or one without a title, are
        // labelled by number from 1.
        xml.writeTextElement(QStringLiteral("text"), book.pages.size() == 1 && !book.title.isEmpty()
                                                         ? book.title
                                                         : QStringLiteral("%1").arg(i + 1));
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("content"));
        // A bare page name resolves because both layouts put the NCX in the same folder as the
        // pages.
        xml.writeAttribute(QStringLiteral("src"), book.pages[i].name);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray containerDocument()
{
    // The full-path must agree with where writeKindleLayout() puts the package document, kOebps
    // plus "/content.opf".
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                             "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                             "  <rootfiles>\n"
                             "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
                             "  </rootfiles>\n"
                             "</container>\n");
}

bool writeMobiLayout(const Book& original, const QString& base, UnpackSink& sink)
{
    // A copy, because the page texts are rewritten below and the caller's book is const.
    Book book = original;
    const QString images = QStringLiteral("images/");
    // The pages name their pictures flat; here the pictures live in images/.
    for (Part& page : book.pages) {
        for (const Part& other : std::as_const(book.others)) {
            if (!other.image)
                continue;
            // Only a name directly behind a quote mark is changed: src="a.jpg" becomes
            // src="images/a.jpg", while the same name elsewhere in the text stays. Both kinds of
            // quote are tried, as markup may use either.
            const QByteArray name = other.name.toUtf8();
            const QByteArray moved = images.toUtf8() + name;
            for (const char quote : {'"', '\''}) {
                const QByteArray from = QByteArray(1, quote) + name;
                const QByteArray to = QByteArray(1, quote) + moved;
                page.data.replace(from, to);
            }
        }
    }
    sink.makeFolder(QStringLiteral("images"));
    for (const Part& page : std::as_const(book.pages))
        sink.writeFile(page.name, page.data);
    for (const Part& other : std::as_const(book.others))
        sink.writeFile((other.image ? images : QString()) + other.name, other.data);
    sink.writeFile(base + QLatin1String(".ncx"), navigationDocument(book));
    // The NCX is named without a folder because it lies beside the OPF, and hrefs count from
    // there.
    sink.writeFile(base + QLatin1String(".opf"), packageDocument(book, images, base + QLatin1String(".ncx"), Layout::Mobi));
    return !sink.stopped();
}

bool writeKindleLayout(const Book& book, const QString& base, UnpackSink& sink, Scope scope)
{
    QList<QPair<QString, QByteArray>> files; // path inside the EPUB, bytes
    // Must stay first in the list: EpubWriter leaves only its first entry uncompressed, and an
    // EPUB needs that to be "mimetype".
    files.append({QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip")});
    files.append({QStringLiteral("META-INF/container.xml"), containerDocument()});
    // No picture prefix in this layout: pictures lie beside the pages in OEBPS, so the pages' flat
    // references work unchanged.
    files.append({kOebps + QLatin1String("/content.opf"),
                  packageDocument(book, QString(), QStringLiteral("toc.ncx"), Layout::Kindle)});
    files.append({kOebps + QLatin1String("/toc.ncx"), navigationDocument(book)});
    for (const Part& page : book.pages)
        files.append({kOebps + u'/' + page.name, page.data});
    for (const Part& other : book.others)
        files.append({kOebps + u'/' + other.name, other.data});

    // A catalogue reads the folder: no archive to make.
    const bool zip = scope == Scope::Whole;
    EpubWriter epub;
    // One list feeds both outputs, so the loose tree and the archive hold the same paths and
    // bytes; "OEBPS/toc.ncx" in the archive is "mobi8/OEBPS/toc.ncx" on the sink's side.
    for (const auto& [path, data] : std::as_const(files)) {
        sink.writeFile(kEpubFolder + u'/' + path, data);
        if (zip)
            epub.add(path, data);
    }
    // Tested before the archive is closed, as a stopped sink would have no use for it.
    if (sink.stopped())
        return false;
    if (!zip)
        return true;
    // None here means the archive failed or outgrew its cap. The sink need not have stopped then,
    // which is why unpack() has a code of its own to fall back on.
    const auto zipped = epub.finish();
    if (!zipped) {
        return false;
    }
    sink.writeFile(kEpubFolder + u'/' + base + QLatin1String(".epub"), *zipped);
    return !sink.stopped();
}

} // namespace

bool unpack(const QString& path, UnpackSink& sink, Layout layout, qint64* status, Scope scope)
{
    *status = 0;
    // The MOBI layout is the older part's; the Kindle layout prefers KF8.
    std::unique_ptr<UnpackLibraries::MobiBook> mobi;
    if (MobiHeader::load(path, layout == Layout::Kindle, &mobi) != 0) {
        *status = ExtractionStatus::kUnreadable;
        return false;
    }
    Book book;
    // Read ahead of the branches so that the title, authors and the rest are filled in on each
    // route, also when the text is never parsed.
    mobi->readMetadata(&book);
    if (scope == Scope::Catalogue || mobi->isEncrypted()) {
        mobi->readPlainPictures(&book); // never decrypted (nor parsed): header and pictures only
    } else if (parse(*mobi)) {
        mobi->readParts(&book);
        // Done here, ahead of the choice of layout, so both writers get pages that declare their
        // character set.
        for (Part& page : book.pages)
            page.data = declaredUtf8(page.data);
    } else {
        *status = ExtractionStatus::kUnreadable;
        return false;
    }
    // Drops only the last suffix: "vol.1.azw3" gives "vol.1", and so "vol.1.opf" or "vol.1.epub".
    const QString base = QFileInfo(path).completeBaseName();
    const bool ok =
        layout == Layout::Mobi ? writeMobiLayout(book, base, sink) : writeKindleLayout(book, base, sink, scope);
    // The sink's own code says more, such as which cap was reached, so it goes first; kUnreadable
    // covers a failure the sink knows nothing of and keeps *status from staying 0 beside a false
    // answer.
    if (!ok)
        *status = sink.status() != 0 ? sink.status() : ExtractionStatus::kUnreadable;
    return ok;
}

} // namespace MobiUnpacker
