/*
 * Loads one package document from a bound EPUB source and answers the queries from it. Control
 * starts in p_extractorChanged(), which clears the state, reads the container into mRootFiles and
 * calls loadPackageFile() with an empty path; a caller may load another rendition later. The
 * queries share mPackageData, which supplies the hrefs, and mPackageFilePathRoot, which
 * p_packagePath() resolves them against. The cover and the navigation document belong to one
 * package, so loadPackageFile() drops both before it puts another in place.
 */
#include "ebook/readers/ZNTEPUBConsumer.h"

#include "ebook/readers/PackageReading.h"

using namespace PackageReading;

// Drops mRootFiles too, which loadPackageFile() keeps because the renditions belong to the book
// and not to one package. The MIME type and the navigation document are not reset here;
// p_extractorChanged() clears them itself.
void ZNTEPUBConsumer::defaultStatus()
{
    ZNTBundledArchiveConsumer::defaultStatus();
    mPackageData.reset();
    mPackageFilePath.clear();
    mPackageFilePathRoot.clear();
    mCover.reset();
    mRootFiles.reset();
    mCoverSearched = false;
}

QStringList ZNTEPUBConsumer::supportedFormats() const
{
    return {QStringLiteral("epub"), QStringLiteral("ibooks")};
}

void ZNTEPUBConsumer::p_extractorChanged()
{
    // A binding is a new book: nothing of an earlier one survives.
    defaultStatus();
    mMimeType.clear();
    mmPackageNavigation.reset();
    if (source().isNull())
        return;

    mRootFiles = readContainer(typedDescriptor(*this, QStringLiteral("application/epub+zip"),
                                               QStringLiteral("META-INF/container.xml"), mMimeType),
                               libraryError);
    if (mRootFiles)
        loadPackageFile(QString());
}

QString ZNTEPUBConsumer::defaultRenditionPath() const
{
    return PackageReading::defaultRenditionPath(mRootFiles);
}

QStringList ZNTEPUBConsumer::listOfRenditionsPath() const
{
    QStringList paths;
    if (!mRootFiles)
        return paths;
    for (const auto& rootfile : mRootFiles->elements()) {
        // The path is listed as the container writes it; loadPackageFile() resolves it when it is
        // passed back.
        const QString path = attributeText(rootfile, QStringLiteral("full-path"));
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

bool ZNTEPUBConsumer::loadPackageFile(const QString& path)
{
    const QString asked = path.isEmpty() ? defaultRenditionPath() : path;
    if (asked.isEmpty())
        return mPackageFilePath.isEmpty(); // nothing named and nothing loaded: nothing to do
    // A refused path returns before any state is touched, so the loaded package stays. After the
    // extraction below the old package is gone, even when the new document turns out missing,
    // empty or invalid.
    const std::optional<QString> entry = resolvedPath(QString(), asked);
    if (!entry)
        return false;
    if (mPackageData && *entry == mPackageFilePath) // entry names are exact
        return true;
    const std::optional<QByteArray> bytes = extract(*entry);
    mPackageData.reset();
    mPackageFilePath.clear();
    mPackageFilePathRoot.clear();
    // Another document: what was found in the old one does not hold.
    mCover.reset();
    mCoverSearched = false;
    mmPackageNavigation.reset();
    if (!bytes || bytes->isEmpty())
        return false;
    mPackageFilePathRoot = folderOf(*entry);
    const auto package = parsedPackage(*bytes);
    if (!package)
        return false;
    // Data and path are set together and only for a valid package, so the shortcut above never
    // matches a failed load: asking for that entry again reads it again.
    mPackageData = package;
    mPackageFilePath = *entry;
    return true;
}

std::shared_ptr<ZNTDCElementsSet> ZNTEPUBConsumer::dcElements() const
{
    const auto data = metadata();
    return data ? data->dcElements() : nullptr;
}

std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> ZNTEPUBConsumer::metadata() const
{
    return mPackageData ? mPackageData->metaData() : nullptr;
}

// With the package at "OEBPS/content.opf", the href "img/a.png" names "OEBPS/img/a.png".
QString ZNTEPUBConsumer::p_packagePath(const QString& href) const
{
    return resolvedPath(mPackageFilePathRoot, href).value_or(QString());
}

QStringList ZNTEPUBConsumer::imagesPaths() const
{
    QStringList paths;
    const auto manifest = mPackageData ? mPackageData->manifest() : nullptr;
    if (!manifest)
        return paths;
    for (const auto& item : manifest->elements()) {
        if (!attributeText(item, QStringLiteral("media-type")).contains(QLatin1String("image"), Qt::CaseInsensitive))
            continue;
        const QString path = p_packagePath(attributeText(item, QStringLiteral("href")));
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

QStringList ZNTEPUBConsumer::pagesPaths() const
{
    if (!mPackageData)
        return {};
    return spinePages(*mPackageData, [this](const QString& href) { return p_packagePath(href); });
}

std::optional<QByteArray> ZNTEPUBConsumer::cover()
{
    // The flag makes a search that found nothing final for this package. Without a package it
    // stays unset, so a call made too early does not block a later search.
    if (!mCover && !mCoverSearched && mPackageData)
        mCover = p_lookupCover();
    return mCover;
}

std::optional<QByteArray> ZNTEPUBConsumer::p_lookupCover()
{
    mCoverSearched = true;
    if (!mPackageData)
        return std::nullopt;
    return packageCover(*mPackageData, [this](const QString& href) -> std::optional<QByteArray> {
        const QString path = p_packagePath(href);
        return path.isEmpty() ? std::nullopt : extract(path);
    });
}

std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> ZNTEPUBConsumer::navigationPackage()
{
    if (mmPackageNavigation || !mPackageData)
        return mmPackageNavigation;
    const std::optional<QString> href = navigationHref(*mPackageData);
    const QString path = href ? p_packagePath(*href) : QString();
    if (path.isEmpty())
        return nullptr;
    // Only a document that could be extracted is kept; after a miss the next call looks it up
    // again, unlike cover().
    if (const std::optional<QByteArray> bytes = extract(path))
        mmPackageNavigation = std::make_shared<ZNTNCXLib::ZNTNCXPackage>(documentText(*bytes));
    return mmPackageNavigation;
}
