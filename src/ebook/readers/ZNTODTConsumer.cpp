/*
 * Turns the manifest of a bound package into metadata, path lists and a cover. p_extractorChanged
 * clears the state, then goes from the type check to the manifest and on to p_loadPackageFile,
 * which hands the metadata entries to p_loadMetadata. The parsed manifest stays in mRootFiles;
 * p_entries walks it anew for pagesPaths and imagesPaths, and thumbnailsPaths filters the latter.
 * The path lists depend on mPackageFilePathRoot, so the manifest walk that sets it has to come
 * first.
 */
#include "ebook/readers/ZNTODTConsumer.h"

#include "ebook/metadata/XmlNode.h"
#include "ebook/readers/PackageReading.h"

using namespace PackageReading;
using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;

namespace {

const QString kManifestNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QString kOfficeNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

const QString kTextType = QStringLiteral("application/vnd.oasis.opendocument.text");

// The XML parts of a package: "text/xml" as the standard's examples write
// it, "application/xml" as several writers do.
bool isXmlType(const QString& type)
{
    return type.compare(QLatin1String("text/xml"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("application/xml"), Qt::CaseInsensitive) == 0;
}

// The office:meta element as a package item whose elements are named by
// local name whatever their vocabulary ("document-statistic",
// "initial-creator"), with their attributes as written ("meta:page-count").
class ODTMetaItem : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    // Read here because a virtual call made from a base constructor would not reach the overrides
    // below.
    explicit ODTMetaItem(const XmlNodeRef& node) { p_readNode(node); }

protected:
    // Any element will do, since p_loadMetadata has already matched the node by name and
    // namespace.
    bool p_validItemNode(const XmlNodeRef& node) const override { return node && node->isElement(); }
    void p_parseItem(const XmlNodeRef& node) override
    {
        if (auto element = ZNTMetadataLib::ZNTMetadataElement::createWithXmlNode(node, true); element && element->isValid())
            mElements.append(element);
    }
};

} // namespace

QStringList ZNTODTConsumer::supportedFormats() const
{
    return {QStringLiteral("odt")};
}

void ZNTODTConsumer::p_extractorChanged()
{
    // Cleared ahead of the source test, so that unbinding also drops the previous book's data.
    mMimeType.clear();
    mRootFiles.reset();
    mPackageFilePathRoot.clear();
    mDCElements.reset();
    mMetaData.reset();
    mCover.reset();
    mCoverSearched = false;
    if (source().isNull())
        return;
    const std::optional<QByteArray> manifest =
        typedDescriptor(*this, kTextType, QStringLiteral("META-INF/manifest.xml"), mMimeType);
    if (!manifest)
        return;
    qint64 parseError = 0;
    const XmlNodeRef root = rootElement(XmlNode::parse(*manifest, &parseError));
    // Set on failure only, so a clean parse leaves an earlier number in place. The root test below
    // decides whether loading goes on.
    if (parseError != 0)
        libraryError = parseError;
    if (isElementOf(root, QStringLiteral("manifest"), kManifestNamespace))
        mRootFiles = std::make_shared<ZNTMetadataLib::ZNTXmlPackageItem>(root);
    if (mRootFiles)
        p_loadPackageFile();
}

void ZNTODTConsumer::p_loadPackageFile()
{
    for (const auto& element : mRootFiles->elements()) {
        const QString type = attributeText(element, QStringLiteral("media-type"));
        const QString path = attributeText(element, QStringLiteral("full-path"));
        if (type.compare(kTextType, Qt::CaseInsensitive) == 0) {
            // An entry "/" or a bare name gives no folder and leaves the root as it was.
            if (path != QLatin1String("/") && path.contains(u'/'))
                mPackageFilePathRoot = folderOf(path);
        } else if (isXmlType(type) && path.contains(QLatin1String("meta.xml"), Qt::CaseInsensitive)) {
            if (const std::optional<QString> entry = resolvedPath(mPackageFilePathRoot, path))
                p_loadMetadata(*entry);
        }
    }
}

void ZNTODTConsumer::p_loadMetadata(const QString& path)
{
    const std::optional<QByteArray> bytes = extract(path);
    if (!bytes)
        return;
    qint64 parseError = 0;
    const XmlNodeRef root = rootElement(XmlNode::parse(*bytes, &parseError));
    // Each early return here keeps the metadata an earlier entry gave; only a found office:meta
    // replaces it.
    if (parseError != 0) {
        libraryError = parseError;
        return;
    }
    if (!isElementOf(root, QStringLiteral("document-meta"), kOfficeNamespace))
        return;
    for (const XmlNodeRef& child : root->children()) {
        if (isElementOf(child, QStringLiteral("meta"), kOfficeNamespace)) {
            // Both views are built from the same node and replaced together, so they describe the
            // same entry.
            mDCElements = std::make_shared<ZNTDCElementsSet>(child);
            mMetaData = std::make_shared<ODTMetaItem>(child);
            return;
        }
    }
}

// Keeps the manifest's order and its duplicates; without a manifest the list is empty, and so are
// the path lists built on it.
QList<std::pair<QString, QString>> ZNTODTConsumer::p_entries() const
{
    QList<std::pair<QString, QString>> entries;
    if (!mRootFiles)
        return entries;
    for (const auto& element : mRootFiles->elements()) {
        const std::optional<QString> path =
            resolvedPath(mPackageFilePathRoot, attributeText(element, QStringLiteral("full-path")));
        if (path)
            entries.append({attributeText(element, QStringLiteral("media-type")), *path});
    }
    return entries;
}

QStringList ZNTODTConsumer::pagesPaths() const
{
    for (const auto& [type, path] : p_entries()) {
        // The first match in manifest order ends the search.
        if (isXmlType(type) && path.contains(QLatin1String("content.xml"), Qt::CaseInsensitive))
            return {path};
    }
    return {};
}

QStringList ZNTODTConsumer::imagesPaths() const
{
    QStringList paths;
    for (const auto& [type, path] : p_entries()) {
        if (type.contains(QLatin1String("image/"), Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}

QStringList ZNTODTConsumer::thumbnailsPaths() const
{
    QStringList paths;
    for (const QString& path : imagesPaths()) {
        // Narrows a list already chosen by media type: of "Thumbnails/thumbnail.png" and
        // "Pictures/a.jpg", both typed as images, only the first stays.
        if (path.contains(QLatin1String("Thumbnails/"), Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}

std::optional<QByteArray> ZNTODTConsumer::cover()
{
    // An empty mCover cannot tell "not searched" from "nothing found"; the flag does, so a failed
    // search is not repeated until the next binding.
    if (!mCover && !mCoverSearched)
        mCover = p_lookupCover();
    return mCover;
}

std::optional<QByteArray> ZNTODTConsumer::p_lookupCover()
{
    // Set before the early return, so a package without pictures counts as searched too.
    mCoverSearched = true;
    QStringList candidates = thumbnailsPaths();
    if (candidates.isEmpty())
        candidates = imagesPaths();
    if (candidates.isEmpty())
        return std::nullopt;
    // Only the first candidate is tried; when it gives no picture, the book has no cover, even if
    // others follow.
    return pictureBytes(extract(candidates.first()));
}
