/*
 * Reads an HTMLZ book in one pass over its entries, keeping the last valid OPF package, the
 * pictures and the pages. The cover has two sources: a picture whose name marks it as the cover,
 * taken during that pass, or else the one the package points to, searched by pp_lookupCover() when
 * cover() is first called. mmCover and mmCoverSearched carry the result between the two.
 */
#include "ebook/readers/ZNTHTMLZConsumer.h"

#include "ebook/readers/PackageReading.h"

using namespace PackageReading;

QStringList ZNTHTMLZConsumer::supportedFormats() const
{
    return {QStringLiteral("htmlz")};
}

QString ZNTHTMLZConsumer::mimeType() const
{
    return QStringLiteral("application/xhtml+zip");
}

void ZNTHTMLZConsumer::p_extractorChanged()
{
    mmPackageFilePath.clear();
    mmPackageData.reset();
    mmPackageFilePathRoot.clear();
    mmCover.reset();
    mmCoverSearched = false;
    mmImagesPath.clear();
    mmPagesPath.clear();
    if (source().isNull())
        return;
    static const QStringList pictures = {"jpg", "jpeg", "tif", "tiff", "png", "bmp"};
    for (const QString& name : browse()) {
        const QString extension = extensionOf(name);
        if (extension.isEmpty())
            continue;
        if (extension == QLatin1String("opf")) {
            const std::optional<QByteArray> bytes = extract(name);
            if (!bytes)
                continue;
            const auto package = parsedPackage(*bytes);
            // An unreadable package leaves the previous one in use together with its path and
            // folder, since the three change only as a set below.
            if (!package)
                continue;
            // The folder follows the package in use, so its hrefs resolve
            // against their own document.
            mmPackageData = package;
            mmPackageFilePath = name;
            mmPackageFilePathRoot = folderOf(name);
        } else if (pictures.contains(extension)) {
            mmImagesPath << name;
            // A substring test, so "images/cover.jpg" and "mycover.jpg" both match for the
            // extension "jpg". When several entries match, a later one that can be extracted
            // replaces the earlier result.
            if (name.contains(QLatin1String("cover.") + extension, Qt::CaseInsensitive)) {
                if (const std::optional<QByteArray> bytes = extract(name)) {
                    mmCover = pictureBytes(bytes);
                    // Set only when the picture gave usable bytes; otherwise cover() still falls
                    // back to the package.
                    mmCoverSearched = mmCover.has_value();
                }
            }
        } else if (extension == QLatin1String("htm") || extension == QLatin1String("html")) {
            mmPagesPath << name;
        }
    }
}

std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> ZNTHTMLZConsumer::metadata() const
{
    return mmPackageData ? mmPackageData->metaData() : nullptr;
}

std::shared_ptr<ZNTDCElementsSet> ZNTHTMLZConsumer::dcElements() const
{
    const auto data = metadata();
    return data ? data->dcElements() : nullptr;
}

std::optional<QByteArray> ZNTHTMLZConsumer::cover()
{
    if (!mmCover && !mmCoverSearched)
        mmCover = pp_lookupCover();
    return mmCover;
}

std::optional<QByteArray> ZNTHTMLZConsumer::pp_lookupCover()
{
    // Set before the package check, so a book without a package is asked only once. That answer
    // holds until the next binding, because packages are loaded nowhere else.
    mmCoverSearched = true;
    if (!mmPackageData)
        return std::nullopt;
    return packageCover(*mmPackageData, [this](const QString& href) -> std::optional<QByteArray> {
        const std::optional<QString> path = resolvedPath(mmPackageFilePathRoot, href);
        return path ? extract(*path) : std::nullopt;
    });
}
