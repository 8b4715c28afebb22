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

#include <cstdlib>
#include <mobi.h>

namespace MobiUnpacker {

namespace {

const QString kEpubFolder = QStringLiteral("mobi8");
const QString kOebps = QStringLiteral("OEBPS");

struct Part {
    QString name;      // file name, flat
    QString mediaType;
    QByteArray data;
    bool image = false;
};

struct Book {
    // Plain header metadata, readable also when the text is encrypted.
    QStringList authors; // one per author record (libmobi would join them with "; ")
    QString title, publisher, language, description, isbn, asin, subject, date, rights, contributor;
    QList<Part> pages;     // in reading order
    QList<Part> others;    // styles, pictures, fonts
    QByteArray ncx;        // libmobi's table of contents, when the book has one
    QString cover;         // the name of the cover picture, or empty
};

// libmobi hands out malloc'ed texts.
QString take(char* text)
{
    if (!text)
        return QString();
    const QString value = QString::fromUtf8(text).trimmed();
    std::free(text);
    return value;
}

class Mobi {
public:
    Mobi() : mData(mobi_init()) {}
    ~Mobi()
    {
        if (mRawml)
            mobi_free_rawml(mRawml);
        mobi_free(mData);
    }
    Mobi(const Mobi&) = delete;
    Mobi& operator=(const Mobi&) = delete;
    MOBIData* data() const { return mData; }
    MOBIRawml* rawml() const { return mRawml; }
    bool parse()
    {
        // libmobi's parse ends with xmlCleanupParser(): see LibXmlLock.h.
        const auto libxml = LibXmlLock::hold();
        mRawml = mobi_init_rawml(mData);
        return mRawml && mobi_parse_rawml(mRawml, mData) == MOBI_SUCCESS;
    }

private:
    MOBIData* mData = nullptr;
    MOBIRawml* mRawml = nullptr;
};

QString extensionOf(MOBIFiletype type)
{
    return QString::fromLatin1(mobi_get_filemeta_by_type(type).extension);
}

QString mediaTypeOf(MOBIFiletype type)
{
    return QString::fromLatin1(mobi_get_filemeta_by_type(type).mime_type);
}

bool isImage(MOBIFiletype type)
{
    return type == T_JPG || type == T_GIF || type == T_PNG || type == T_BMP;
}

QString resourceName(size_t uid, const QString& extension)
{
    return QStringLiteral("resource%1.%2").arg(uid, 5, 10, QLatin1Char('0')).arg(extension);
}

// A picture record's type by its first bytes; T_UNKNOWN for anything else.
MOBIFiletype sniffPicture(const unsigned char* d, size_t size)
{
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return T_JPG;
    if (size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        return T_PNG;
    if (size >= 6 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8')
        return T_GIF;
    if (size >= 2 && d[0] == 'B' && d[1] == 'M')
        return T_BMP;
    return T_UNKNOWN;
}

QStringList authorsOf(const MOBIData* m)
{
    QStringList authors;
    MOBIExthHeader* start = nullptr;
    while (const MOBIExthHeader* exth = mobi_next_exthrecord_by_tag(m, EXTH_AUTHOR, &start)) {
        const QString author = take(mobi_decode_exthstring(m, static_cast<const unsigned char*>(exth->data), exth->size));
        if (!author.isEmpty())
            authors.append(author);
        if (!start)
            break;
    }
    return authors;
}

void readMetadata(const MOBIData* m, Book& book)
{
    book.title = take(mobi_meta_get_title(m));
    book.authors = authorsOf(m);
    book.publisher = take(mobi_meta_get_publisher(m));
    book.language = take(mobi_meta_get_language(m));
    book.description = take(mobi_meta_get_description(m));
    book.isbn = take(mobi_meta_get_isbn(m));
    book.asin = take(mobi_meta_get_asin(m));
    book.subject = take(mobi_meta_get_subject(m));
    book.date = take(mobi_meta_get_publishdate(m));
    book.rights = take(mobi_meta_get_copyright(m));
    book.contributor = take(mobi_meta_get_contributor(m));
    if (book.title.isEmpty()) {
        char name[1024] = {0};
        if (mobi_get_fullname(m, name, sizeof name - 1) == MOBI_SUCCESS)
            book.title = QString::fromUtf8(name).trimmed();
    }
}

// The cover's resource number, counted from the first resource record.
qint64 coverOffset(const MOBIData* m)
{
    const MOBIExthHeader* exth = mobi_get_exthrecord_by_tag(m, EXTH_COVEROFFSET);
    if (!exth || !exth->data)
        return -1;
    return qint64(mobi_decode_exthvalue(static_cast<const unsigned char*>(exth->data), exth->size));
}

// Pictures straight from the records: all an encrypted book lets us have.
void readPlainPictures(const MOBIData* m, Book& book)
{
    const size_t first = mobi_get_first_resource_record(m);
    const qint64 cover = coverOffset(m);
    size_t index = 0;
    for (const MOBIPdbRecord* record = m->rec; record; record = record->next, ++index) {
        if (index < first || first == size_t(MOBI_NOTSET))
            continue;
        const MOBIFiletype type = sniffPicture(record->data, record->size);
        if (type == T_UNKNOWN)
            continue;
        const size_t uid = index - first;
        Part part{resourceName(uid, extensionOf(type)), mediaTypeOf(type),
                  QByteArray(reinterpret_cast<const char*>(record->data), qsizetype(record->size)), true};
        if (qint64(uid) == cover)
            book.cover = part.name;
        book.others.append(part);
    }
}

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
    const QByteArray start = page.left(1024).toLower();
    if (kUtf8.match(QString::fromLatin1(start)).hasMatch())
        return page;
    qsizetype at = 0;
    const qsizetype head = start.indexOf("<head");
    if (head >= 0 && head + 5 < start.size() && (start.at(head + 5) == '>' || QChar::isSpace(start.at(head + 5)))) {
        const qsizetype close = start.indexOf('>', head);
        if (close >= 0)
            at = close + 1;
    }
    QByteArray out = page;
    out.insert(at, kDeclaration);
    return out;
}

void readParts(const Mobi& mobi, Book& book)
{
    const MOBIRawml* rawml = mobi.rawml();
    for (const MOBIPart* p = rawml->markup; p; p = p->next) {
        book.pages.append({QStringLiteral("part%1.html").arg(p->uid, 5, 10, QLatin1Char('0')),
                           QStringLiteral("application/xhtml+xml"),
                           declaredUtf8(QByteArray(reinterpret_cast<const char*>(p->data), qsizetype(p->size))), false});
    }
    // Flow 0 is the text itself, already in the pages; the rest are styles and drawings.
    for (const MOBIPart* p = rawml->flow; p; p = p->next) {
        if (p->uid == 0 || (p->type != T_CSS && p->type != T_SVG))
            continue;
        book.others.append({QStringLiteral("flow%1.%2").arg(p->uid, 5, 10, QLatin1Char('0')).arg(extensionOf(p->type)),
                            mediaTypeOf(p->type),
                            QByteArray(reinterpret_cast<const char*>(p->data), qsizetype(p->size)), false});
    }
    const qint64 cover = coverOffset(mobi.data());
    for (const MOBIPart* p = rawml->resources; p; p = p->next) {
        const QByteArray data(reinterpret_cast<const char*>(p->data), qsizetype(p->size));
        if (p->type == T_NCX) {
            book.ncx = data;
            continue;
        }
        if (p->type == T_OPF || p->type == T_UNKNOWN || p->type == T_BREAK || extensionOf(p->type).isEmpty())
            continue;
        Part part{resourceName(p->uid, extensionOf(p->type)), mediaTypeOf(p->type), data, isImage(p->type)};
        if (part.image && qint64(p->uid) == cover)
            book.cover = part.name;
        book.others.append(part);
    }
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
    xml.writeStartElement(dc, QStringLiteral("identifier"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("uid"));
    if (!book.isbn.isEmpty())
        xml.writeAttribute(QStringLiteral("http://www.idpf.org/2007/opf"), QStringLiteral("scheme"), QStringLiteral("ISBN"));
    xml.writeCharacters(!book.isbn.isEmpty() ? book.isbn : !book.asin.isEmpty() ? book.asin : book.title);
    xml.writeEndElement();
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
    for (int i = 0; i < book.pages.size(); ++i)
        item(QStringLiteral("page%1").arg(i + 1), book.pages[i].name, book.pages[i].mediaType);
    for (int i = 0; i < book.others.size(); ++i) {
        const Part& p = book.others[i];
        const QString id = p.name == book.cover ? QStringLiteral("cover-image") : QStringLiteral("item%1").arg(i + 1);
        item(id, (p.image ? prefixImages : QString()) + p.name, p.mediaType);
    }
    xml.writeEndElement(); // manifest

    xml.writeStartElement(QStringLiteral("spine"));
    xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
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
        xml.writeTextElement(QStringLiteral("text"), book.pages.size() == 1 && !book.title.isEmpty()
                                                         ? book.title
                                                         : QStringLiteral("%1").arg(i + 1));
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("content"));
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
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                             "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                             "  <rootfiles>\n"
                             "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
                             "  </rootfiles>\n"
                             "</container>\n");
}

bool writeMobiLayout(const Book& original, const QString& base, UnpackSink& sink)
{
    Book book = original;
    const QString images = QStringLiteral("images/");
    // The pages name their pictures flat; here the pictures live in images/.
    for (Part& page : book.pages) {
        for (const Part& other : std::as_const(book.others)) {
            if (!other.image)
                continue;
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
    sink.writeFile(base + QLatin1String(".opf"), packageDocument(book, images, base + QLatin1String(".ncx"), Layout::Mobi));
    return !sink.stopped();
}

bool writeKindleLayout(const Book& book, const QString& base, UnpackSink& sink, Scope scope)
{
    QList<QPair<QString, QByteArray>> files; // path inside the EPUB, bytes
    files.append({QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip")});
    files.append({QStringLiteral("META-INF/container.xml"), containerDocument()});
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
    for (const auto& [path, data] : std::as_const(files)) {
        sink.writeFile(kEpubFolder + u'/' + path, data);
        if (zip)
            epub.add(path, data);
    }
    if (sink.stopped())
        return false;
    if (!zip)
        return true;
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
    Mobi mobi;
    if (!mobi.data()) {
        *status = ExtractionStatus::kUnreadable;
        return false;
    }
    // The MOBI layout is the older part's; the Kindle layout prefers KF8.
    mobi.data()->use_kf8 = layout == Layout::Kindle;
    if (MobiHeader::load(mobi.data(), path) != 0) {
        *status = ExtractionStatus::kUnreadable;
        return false;
    }
    Book book;
    readMetadata(mobi.data(), book);
    if (scope == Scope::Catalogue || mobi_is_encrypted(mobi.data())) {
        readPlainPictures(mobi.data(), book); // never decrypted (nor parsed): header and pictures only
    } else if (mobi.parse()) {
        readParts(mobi, book);
    } else {
        *status = ExtractionStatus::kUnreadable;
        return false;
    }
    const QString base = QFileInfo(path).completeBaseName();
    const bool ok =
        layout == Layout::Mobi ? writeMobiLayout(book, base, sink) : writeKindleLayout(book, base, sink, scope);
    if (!ok)
        *status = sink.status() != 0 ? sink.status() : ExtractionStatus::kUnreadable;
    return ok;
}

} // namespace MobiUnpacker
