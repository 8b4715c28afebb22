#pragma once
// What the package readers share: entry paths confined to their package,
// picture bytes checked from their header, the container document of the
// EPUB family, the spine walk, the navigation item and the cover lookup of
// an OPF package. Pure functions over what they are given: any thread.
//
// Paths. A package document names its parts by hrefs relative to its own
// folder. Every href goes through resolvedPath(): percent-decoded, cut at
// "#", "." and ".." resolved by name against the folder, and refused (none)
// when it would climb out of the package, is empty, or holds NUL. So
// "Images/My%20Cover.jpg" and "../images/x.jpg" are found and an href of
// "../../etc/passwd" reads nothing.
//
// Pictures stay encoded: pictureBytes() hands back the bytes themselves once
// QImageReader has read a format and a size from their header; nothing is
// decoded in full.

#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTOPFPackage.h"
#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/metadata/ZNTXmlPackageItem.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace PackageReading {

// A "mimetype" entry or file longer than this names no type: the package is
// not read further.
constexpr qint64 kMaxMimeTypeBytes = 1024;

// The folder part of a path with a trailing "/" ("OEBPS/content.opf" gives
// "OEBPS/", "/a/b.opf" gives "/a/"); empty for a name without "/".
QString folderOf(const QString& path);

// The lower-case text after the last "." of name; empty when there is none.
QString extensionOf(const QString& name);

// href resolved against folder (as folderOf gives it) into a path inside
// the package; none when it leaves the package or names nothing. A leading
// "/" of folder stays (CHM-style names).
std::optional<QString> resolvedPath(const QString& folder, const QString& href);

// bytes when QImageReader reads a format and a size from their header.
std::optional<QByteArray> pictureBytes(const std::optional<QByteArray>& bytes);

// The attribute of an element as text (empty when absent), by its name as
// written, else by its local name under any prefix ("full-path" finds
// "manifest:full-path" and "m:full-path").
QString attributeText(const ZNTMetadataLib::ZNTMetadataElementRef& element, const QString& name);

// Whether node is an element of that local name (letter case ignored) in
// that namespace or in none, whatever its prefix.
bool isElementOf(const ZNTMetadataLib::XmlNodeRef& node, const QString& localName, const QString& namespaceUri);

// The first element child of a parsed document: its root element, whatever
// comments or instructions come before it.
ZNTMetadataLib::XmlNodeRef rootElement(const ZNTMetadataLib::XmlNodeRef& document);

// The "rootfiles" item of an EPUB container document ("container" in the
// OCF namespace or none, matched by local name). None when the text has no
// such element; *error takes the parser's number when it is not XML.
ZNTMetadataLib::ZNTXmlPackageItemRef containerRootFiles(const QByteArray& text, qint64* error);

// The container step of the EPUB family: the rootfiles (as
// containerRootFiles gives them) of the container document's bytes; none
// without bytes. A document that is no XML sets status to the parser's
// number; status is kept otherwise.
ZNTMetadataLib::ZNTXmlPackageItemRef readContainer(const std::optional<QByteArray>& container, qint64& status);

// The OPF package that a package document's bytes hold; none when they do
// not parse as a valid one.
std::shared_ptr<ZNTOPFLib::ZNTOPFPackage> parsedPackage(const QByteArray& bytes);

// The "full-path" of the first rootfile; empty without one.
QString defaultRenditionPath(const ZNTMetadataLib::ZNTXmlPackageItemRef& rootFiles);

// The pages in spine order: one place per itemref, holding path(href) of the
// first manifest item whose id matches (the later of two items of one id
// wins); an itemref that names no item, repeats an earlier one, or whose
// href path() refuses holds the empty text. Empty without spine or manifest.
QStringList spinePages(const ZNTOPFLib::ZNTOPFPackage& package,
                       const std::function<QString(const QString& href)>& path);

// The href of the first manifest item of the NCX media type (empty href:
// none); none without manifest or such item.
std::optional<QString> navigationHref(const ZNTOPFLib::ZNTOPFPackage& package);

// The cover of an OPF package, found from the document and its cover page:
//  1. the first guide reference of type "cover" decides the guide's say: it
//     gives the picture when its href ends in jpg, jpeg, png or gif and read()
//     gives picture bytes; when it names a page (xhtml, html, htm, xml), the
//     first picture that page shows (an img, or an SVG image) when it is one;
//  2. else the first image item of the manifest whose "properties" hold
//     "cover-image";
//  3. else the first image item whose id equals the metadata's cover id (the
//     "content" of the first meta named "cover"), whose href is what that
//     content names, or whose id contains "cover"; the first candidate ends
//     the walk, picture or not.
// Items without href never count. read() takes an href as the document
// writes it and answers the bytes of what it names, or none.
std::optional<QByteArray> packageCover(const ZNTOPFLib::ZNTOPFPackage& package,
                                       const std::function<std::optional<QByteArray>(const QString& href)>& read);

// The text of an XML document's bytes, decoded from their byte-order mark or
// declared encoding (UTF-8 when none); empty for a document larger than the
// XML reader takes (XmlNode::kMaxBytes), which then parses as nothing.
QString documentText(const QByteArray& bytes);

// A file's bytes, at most maxBytes of them; none when it cannot be read or is
// larger.
std::optional<QByteArray> readFileBytes(const QString& path, qint64 maxBytes = 64LL * 1024 * 1024);

// A zipped package's "mimetype" entry and, when it names type, the
// descriptor entry that leads to the rest ("META-INF/container.xml").
// mimeType gets the type read; it is cleared again when the package is of
// another kind or its descriptor is empty, so a rejected package stays
// rejected. The descriptor's bytes when both are there, else none.
std::optional<QByteArray> typedDescriptor(ZNTArchiveLib::ZNTBundledArchiveConsumer& consumer, const QString& type,
                                          const QString& descriptorName, QString& mimeType);

} // namespace PackageReading
