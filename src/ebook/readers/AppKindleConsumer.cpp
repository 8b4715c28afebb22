/*
 * Reads a Kindle book through the EPUB part found in its unpacked folder. A change of extractor
 * clears the old state, unpacks, then reads the MIME type, the container, the package and its
 * images in that order, each later step resting on the one before. The path, navigation and cover
 * methods then answer from the loaded package and the folder on disk.
 */
#include "ebook/readers/AppKindleConsumer.h"

#include "ebook/readers/PackageReading.h"

#include <QDir>

using namespace PackageReading;

namespace {
const QString kEpubPart = QStringLiteral("mobi8");
} // namespace

QStringList AppKindleConsumer::supportedFormats() const
{
    return {QStringLiteral("azw3"), QStringLiteral("azw")};
}

QString AppKindleConsumer::mimeType() const
{
    return mMimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mMimeType;
}

// Gives a null item when the part is missing or is not a folder; the callers take that as having
// no EPUB.
FolderItem AppKindleConsumer::pp_epubFolder() const
{
    const FolderItem part = mTempFolder.child(kEpubPart);
    return part.isFolder() ? part : FolderItem();
}

void AppKindleConsumer::p_extractorChanged()
{
    p_reset();
    mMimeType.clear();
    mRootFiles.reset();
    mPackageDataRoot.clear();
    if (!p_unpack())
        return;
    const FolderItem part = pp_epubFolder();
    if (part.isNull()) {
        p_reset(); // no EPUB part: nothing to read, and the folder need not stay
        return;
    }
    // A file that cannot be read leaves the type empty, and mimeType() then answers with its
    // general fallback.
    mMimeType = QString::fromUtf8(readFileBytes(part.path() + QLatin1String("/mimetype"), kMaxMimeTypeBytes)
                                      .value_or(QByteArray()));
    mRootFiles = readContainer(readFileBytes(part.path() + QLatin1String("/META-INF/container.xml")), libraryError);
    if (mRootFiles)
        pp_loadPackageFile();
}

QString AppKindleConsumer::defaultRenditionPath() const
{
    return PackageReading::defaultRenditionPath(mRootFiles);
}

// Needs mRootFiles, from which the path comes. Any step that fails returns before mPackageData is
// assigned.
void AppKindleConsumer::pp_loadPackageFile()
{
    const QString path = defaultRenditionPath();
    const FolderItem file = p_fileInside(pp_epubFolder(), QString(), path);
    if (file.isNull())
        return;
    const std::optional<QByteArray> bytes = readFileBytes(file.path());
    if (!bytes)
        return;
    const auto package = parsedPackage(*bytes);
    if (!package)
        return;
    mPackageData = package;
    // Set before pp_loadImages(), which resolves each href against this folder.
    mPackageDataRoot = folderOf(resolvedPath(QString(), path).value_or(QString()));
    pp_loadImages();
}

FolderItem AppKindleConsumer::pp_packagePathToFolderitem(const QString& href) const
{
    return p_fileInside(pp_epubFolder(), mPackageDataRoot, href);
}

void AppKindleConsumer::pp_loadImages()
{
    const auto manifest = mPackageData ? mPackageData->manifest() : nullptr;
    if (!manifest)
        return;
    for (const auto& item : manifest->elements()) {
        if (!attributeText(item, QStringLiteral("media-type")).contains(QLatin1String("image"), Qt::CaseInsensitive))
            continue;
        const QString href = attributeText(item, QStringLiteral("href"));
        // Keys are relative to the EPUB part, without the "mobi8/" prefix that pagesPaths() adds.
        const std::optional<QString> key = resolvedPath(mPackageDataRoot, href);
        if (key)
            p_addImage(*key, pp_packagePathToFolderitem(href));
    }
}

QString AppKindleConsumer::packageFileRootPath() const
{
    return kEpubPart + u'/' + mPackageDataRoot;
}

QStringList AppKindleConsumer::pagesPaths() const
{
    if (!mPackageData)
        return {};
    const QString prefix = kEpubPart + u'/';
    // Paths are given from the unpacked folder: "a/b.xhtml" inside the part becomes
    // "mobi8/a/b.xhtml". An href that does not resolve yields an empty string.
    return spinePages(*mPackageData, [this, &prefix](const QString& href) {
        const std::optional<QString> path = resolvedPath(mPackageDataRoot, href);
        return path ? prefix + *path : QString();
    });
}

std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> AppKindleConsumer::navigationPackage()
{
    // Built at the first call and kept. When no navigation file is found nothing is stored, so the
    // next call searches again.
    if (mmPackageNavigation || !mPackageData)
        return mmPackageNavigation;
    const std::optional<QString> href = navigationHref(*mPackageData);
    const FolderItem file = href ? pp_packagePathToFolderitem(*href) : FolderItem();
    if (!file.isNull())
        mmPackageNavigation = std::make_shared<ZNTNCXLib::ZNTNCXPackage>(file);
    return mmPackageNavigation;
}

// mPackageData must be set before this is called, as it is dereferenced without a test.
std::optional<QByteArray> AppKindleConsumer::p_lookupCover()
{
    return packageCover(*mPackageData, [this](const QString& href) -> std::optional<QByteArray> {
        const FolderItem file = pp_packagePathToFolderitem(href);
        return file.isNull() ? std::nullopt : readFileBytes(file.path());
    });
}

FolderItem AppKindleConsumer::epubConvertedFile() const
{
    const FolderItem part = pp_epubFolder();
    if (part.isNull())
        return FolderItem();
    // Looks only at the part's top level, skips links and takes the first match by name; an
    // extension need only contain "epub".
    const QFileInfoList items = QDir(part.path()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& item : items) {
        if (extensionOf(item.fileName()).contains(QLatin1String("epub")))
            return FolderItem(item.filePath());
    }
    return FolderItem();
}
