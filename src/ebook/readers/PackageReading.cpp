/*
 * Finds the parts of an e-book package from its documents: from the container to the OPF path, and
 * from the OPF package to its pages, navigation item and cover. Raw bytes become text in
 * documentText(), attributes are read through attributeText(), and hrefs become confined paths in
 * resolvedPath(). Where a part has to be located or loaded, spinePages() and packageCover() leave
 * that to the caller's callback. Missing or malformed input comes back as none, null or empty
 * text. No state passes from one call to the next, so the helpers can be called in any order.
 */
#include "ebook/readers/PackageReading.h"

#include "core/FileUtilities.h"
#include "core/gui/PictureDecoding.h"
#include "core/Variant.h"

#include <QBuffer>
#include <algorithm>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;
using ZNTMetadataLib::ZNTMetadataElementRef;
using ZNTMetadataLib::ZNTXmlPackageItem;
using ZNTMetadataLib::ZNTXmlPackageItemRef;

namespace PackageReading {

namespace {

// isElementOf() compares namespaces exactly, unlike local names, so the spelling here counts to
// the letter.
const QString kContainerNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container");

bool equalsText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsText(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

QString text(const ZNTMetadataElementRef& element, const char* name)
{
    return attributeText(element, QString::fromLatin1(name));
}

bool isImageItem(const ZNTMetadataElementRef& item)
{
    // The media type just selects candidates: "image/svg+xml" passes as well, and pictureBytes()
    // judges the bytes later. Asking for an href here keeps an item without one from ending a walk
    // in packageCover().
    return containsText(text(item, "media-type"), QStringLiteral("image")) && !text(item, "href").isEmpty();
}

} // namespace

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

std::optional<QString> resolvedPath(const QString& folder, const QString& href)
{
    // The fragment goes first: an escaped "%23" in a name is a real "#".
    const QString raw = href.section(u'#', 0, 0);
    // Tested before decoding, so "a%3Ab.jpg" is still a file name while "data:image/png" is
    // refused. A slash ends the match, so "img/a:b.jpg" passes too.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (raw.isEmpty() || scheme.match(raw).hasMatch())
        return std::nullopt; // nothing named, or a URL: never a part of the package
    // Decoding before the split lets escaped dots and slashes take part in the confinement:
    // "%2E%2E%2Fx" is split into ".." and "x".
    const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
    if (decoded.contains(QChar(0)))
        return std::nullopt;
    // Splitting loses the leading slash of folder, so it is remembered here and put back at the
    // end: "/a/" with "b.htm" gives the parts a and b.htm and the result "/a/b.htm".
    const bool rooted = folder.startsWith(u'/');
    QStringList parts;
    if (!decoded.startsWith(u'/')) // "/x" names x from the top of the package
        parts = folder.split(u'/', Qt::SkipEmptyParts);
    parts += decoded.split(u'/');
    // With "OEBPS/" and "../images/x.jpg" the parts are OEBPS, .., images and x.jpg, which come
    // down to "images/x.jpg"; one more ".." would leave the package and yields none.
    const std::optional<QStringList> names = ZNTCoreLib::zntConfinedPathNames(parts);
    if (!names)
        return std::nullopt;
    const QString joined = names->join(u'/');
    return rooted ? u'/' + joined : joined;
}

std::optional<QByteArray> pictureBytes(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    if (ZNTCoreLib::zntJpegFrameSize(*bytes))
        return bytes;                                // most covers: their header says it, no reader needed
    QByteArray copy = *bytes; // QBuffer wants a non-const array; shares the data
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    if (!reader.canRead() || !reader.size().isValid())
        return std::nullopt;
    return bytes;
}

QString attributeText(const ZNTMetadataElementRef& element, const QString& name)
{
    if (!element)
        return QString();
    const QVariant value = element->getAttributeValue(name);
    if (value.isValid())
        return ZNTMetadataLib::ZNTMetadataElement::valueText(value);
    if (const auto attributes = element->elementAttributes()) {
        for (const Pair& pair : *attributes) {
            const QString written = pair.left.toString();
            const qsizetype colon = written.indexOf(u':');
            // Namespace declarations are skipped, or "xmlns:id" would answer for "id". The colon
            // may not come first, so the prefix has at least one character.
            if (colon > 0 && !written.startsWith(QLatin1String("xmlns"))
                && equalsText(written.mid(colon + 1), name))
                return ZNTMetadataLib::ZNTMetadataElement::valueText(pair.right);
        }
    }
    return QString();
}

bool isElementOf(const XmlNodeRef& node, const QString& localName, const QString& namespaceUri)
{
    return node && node->isElement() && equalsText(node->localName(), localName)
        && (node->namespaceUri().isEmpty() || node->namespaceUri() == namespaceUri);
}

XmlNodeRef rootElement(const XmlNodeRef& document)
{
    return document ? document->documentElement() : nullptr;
}

ZNTXmlPackageItemRef containerRootFiles(const QByteArray& text, qint64* error)
{
    qint64 parseError = 0;
    const XmlNodeRef document = XmlNode::parse(text, &parseError);
    if (!document) {
        // The number is written on a parse failure and left alone otherwise, so a caller sets it
        // to 0 first, as readContainer() does. A null pointer means that the number is not wanted.
        if (error)
            *error = parseError;
        return nullptr;
    }
    const XmlNodeRef root = rootElement(document);
    // A null root fails this test too, which is why root can be used below without a check of its
    // own.
    if (!isElementOf(root, QStringLiteral("container"), kContainerNamespace))
        return nullptr;
    for (const XmlNodeRef& child : root->children()) {
        if (isElementOf(child, QStringLiteral("rootfiles"), kContainerNamespace))
            return std::make_shared<ZNTXmlPackageItem>(child);
    }
    return nullptr;
}

ZNTXmlPackageItemRef readContainer(const std::optional<QByteArray>& container, qint64& status)
{
    if (!container)
        return nullptr;
    qint64 parseError = 0;
    ZNTXmlPackageItemRef rootFiles = containerRootFiles(*container, &parseError);
    if (parseError != 0)
        status = parseError;
    return rootFiles;
}

std::shared_ptr<ZNTOPFLib::ZNTOPFPackage> parsedPackage(const QByteArray& bytes)
{
    auto package = std::make_shared<ZNTOPFLib::ZNTOPFPackage>(documentText(bytes));
    return package->isValid() ? package : nullptr;
}

QString defaultRenditionPath(const ZNTXmlPackageItemRef& rootFiles)
{
    if (!rootFiles || rootFiles->elements().isEmpty())
        return QString();
    return text(rootFiles->elements().first(), "full-path");
}

QStringList spinePages(const ZNTOPFLib::ZNTOPFPackage& package, const std::function<QString(const QString&)>& path)
{
    const auto spine = package.spine();
    const auto manifest = package.manifest();
    if (!spine || !manifest)
        return {};
    QStringList idrefs;
    for (const ZNTMetadataElementRef& itemref : spine->elements())
        idrefs << text(itemref, "idref");
    // One place per itemref from the start, so that indexes of pages and idrefs agree. With idrefs
    // c1, c2 and a manifest that lists c2 before c1, the c2 item fills pages[1] first and c1 fills
    // pages[0] after it.
    QStringList pages(idrefs.size());
    for (const ZNTMetadataElementRef& item : manifest->elements()) {
        const QString id = text(item, "id");
        const auto at = std::find_if(idrefs.cbegin(), idrefs.cend(), [&id](const QString& idref) { return equalsText(idref, id); });
        if (at != idrefs.cend())
            pages[at - idrefs.cbegin()] = path(text(item, "href"));
    }
    return pages;
}

std::optional<QString> navigationHref(const ZNTOPFLib::ZNTOPFPackage& package)
{
    const auto manifest = package.manifest();
    if (!manifest)
        return std::nullopt;
    for (const ZNTMetadataElementRef& item : manifest->elements()) {
        if (equalsText(text(item, "media-type"), QStringLiteral("application/x-dtbncx+xml"))) {
            const QString href = text(item, "href");
            return href.isEmpty() ? std::nullopt : std::optional<QString>(href);
        }
    }
    return std::nullopt;
}

namespace {

// The picture a cover page shows: the first <img src> or SVG <image href>
// of the page at pageHref, named as the package names it (from the top of
// the package, escaped as an href); none when the page shows none.
std::optional<QString> pagePictureHref(const QString& pageHref, const QByteArray& page)
{
    // The [^>]*? part keeps the search inside one tag, and the \s before the attribute name keeps
    // "data-src" from passing for "src"; for the same reason "xlink:href" has to be listed itself.
    // An svg:image element with xlink:href="../c.jpg" captures ../c.jpg.
    static const QRegularExpression picture(
        QStringLiteral(R"re(<(?:[\w-]+:)?(?:img|image)\b[^>]*?\s(?:src|href|xlink:href)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = picture.match(documentText(page));
    if (!match.hasMatch())
        return std::nullopt;
    // Group 1 holds a double-quoted value, group 2 a single-quoted one. A null capture means that
    // the group took no part, while an empty value is not null.
    const QString src = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
    const std::optional<QString> pagePath = resolvedPath(QString(), pageHref);
    const std::optional<QString> path = pagePath ? resolvedPath(folderOf(*pagePath), src.trimmed()) : std::nullopt;
    if (!path)
        return std::nullopt;
    // The caller's read() takes hrefs as a document writes them, so the path is escaped again. For
    // the page "text/cover.xhtml" with the source "../img/my%20c.jpg" the path is "img/my c.jpg"
    // and the answer "img/my%20c.jpg"; "/" is exempt so that the separators survive.
    return QString::fromUtf8(QUrl::toPercentEncoding(*path, "/"));
}

} // namespace

std::optional<QByteArray> packageCover(const ZNTOPFLib::ZNTOPFPackage& package,
                                       const std::function<std::optional<QByteArray>(const QString&)>& read)
{
    // 1. The guide: its first cover reference alone has a say, a picture or
    // the page that shows it.
    if (const auto guide = package.guide()) {
        for (const ZNTMetadataElementRef& reference : guide->elements()) {
            if (!equalsText(text(reference, "type"), QStringLiteral("cover")))
                continue;
            const QString href = text(reference, "href");
            static const QStringList pictures = {"jpg", "jpeg", "png", "gif"};
            static const QStringList pages = {"xhtml", "html", "htm", "xml"};
            // The fragment is cut first, otherwise "cover.xhtml#top" would have the extension
            // "xhtml#top" and match neither list.
            const QString extension = extensionOf(href.section(u'#', 0, 0));
            if (pictures.contains(extension)) {
                // A guide picture that fails the check does not end the search: the loop breaks
                // and steps 2 and 3 follow.
                if (auto picture = pictureBytes(read(href)))
                    return picture;
            } else if (pages.contains(extension)) {
                const std::optional<QByteArray> page = read(href);
                const std::optional<QString> shown = page ? pagePictureHref(href, *page) : std::nullopt;
                if (auto picture = shown ? pictureBytes(read(*shown)) : std::nullopt)
                    return picture;
            }
            break;
        }
    }
    const auto manifest = package.manifest();
    if (!manifest)
        return std::nullopt;
    // 2. EPUB 3 marks its cover picture itself.
    for (const ZNTMetadataElementRef& item : manifest->elements()) {
        // The value is a space-separated list, so "svg cover-image" matches but "my-cover-image"
        // does not. The first marked item is final: when its bytes are no picture the answer is
        // none, and step 3 is not tried.
        if (isImageItem(item) && text(item, "properties").split(u' ').contains(QStringLiteral("cover-image"), Qt::CaseInsensitive))
            return pictureBytes(read(text(item, "href")));
    }
    // 3. The metadata's cover, which names an item by its id (or, as some
    // writers put it, by its href), or an id that speaks of a cover.
    QString coverId;
    if (const auto metadata = package.metaData()) {
        for (const ZNTMetadataElementRef& element : metadata->elements()) {
            if (equalsText(text(element, "name"), QStringLiteral("cover"))) {
                coverId = text(element, "content");
                break;
            }
        }
    }
    // The content is resolved like an href so that "my%20c.jpg" and "my c.jpg" compare equal
    // below. Unlike the id, the path is compared with letter case.
    const std::optional<QString> coverPath = coverId.isEmpty() ? std::nullopt : resolvedPath(QString(), coverId);
    for (const ZNTMetadataElementRef& item : manifest->elements()) {
        if (!isImageItem(item))
            continue;
        const QString id = text(item, "id");
        const bool named = equalsText(id, coverId) || (coverPath && resolvedPath(QString(), text(item, "href")) == coverPath);
        if (named || containsText(id, QStringLiteral("cover")))
            return pictureBytes(read(text(item, "href")));
    }
    return std::nullopt;
}

QString documentText(const QByteArray& bytes)
{
    // Measured in bytes before decoding, so an oversized document costs no conversion.
    if (bytes.size() > XmlNode::kMaxBytes)
        return QString();
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding) {
        static const QRegularExpression declared(QStringLiteral(R"re(^\s*<\?xml[^>]*encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])re"));
        // An XML declaration stands at the start of the document and is searched for in the first
        // 256 bytes; reading them as Latin-1 maps each byte to one character, so no encoding has
        // to be known yet.
        const QRegularExpressionMatch match = declared.match(QString::fromLatin1(bytes.left(256)));
        if (match.hasMatch()) {
            QStringDecoder decoder(match.captured(1).toLatin1().constData());
            // A declared name that QStringDecoder does not know falls through to UTF-8 instead of
            // failing.
            if (decoder.isValid())
                return decoder.decode(bytes);
        }
        encoding = QStringConverter::Utf8;
    }
    QStringDecoder decoder(*encoding);
    return decoder.decode(bytes);
}

std::optional<QByteArray> readFileBytes(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    // What the file holds and a byte more (to see it grow), never a buffer of
    // maxBytes: QIODevice::read reserves all it is asked for, and the bytes
    // returned would keep that reserve.
    QByteArray bytes = file.read(qMin(file.size(), maxBytes) + 1);
    // A file that grew past the limit after size() was asked shows by the extra byte and is
    // refused. With maxBytes at 1000, a read of 1000 bytes passes and one of 1001 does not.
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> typedDescriptor(ZNTArchiveLib::ZNTBundledArchiveConsumer& consumer, const QString& type,
                                          const QString& descriptorName, QString& mimeType)
{
    const std::optional<QByteArray> typeEntry = consumer.extract(QStringLiteral("mimetype"));
    if (!typeEntry || typeEntry->size() > kMaxMimeTypeBytes)
        return std::nullopt;
    mimeType = QString::fromUtf8(*typeEntry);
    // The extractor keeps its file, so dropping the source of a rejected
    // package could only run this again on the same file.
    if (!mimeType.contains(type, Qt::CaseInsensitive)) {
        mimeType.clear();
        return std::nullopt;
    }
    std::optional<QByteArray> descriptor = consumer.extract(descriptorName);
    // An empty entry is treated differently from no bytes at all: in the latter case mimeType
    // keeps the type read, and the result is still none.
    if (descriptor && descriptor->isEmpty()) {
        mimeType.clear();
        return std::nullopt;
    }
    return descriptor;
}

} // namespace PackageReading
