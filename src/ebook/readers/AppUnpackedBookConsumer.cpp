/*
 * Keeps the unpacked book on disk and what was read from it in memory, and answers the shared
 * queries from that memory. A binding runs p_reset(), then p_unpack(), and then fills the package
 * and, through p_addImage(), the pictures. cover() calls back into the derived reader's
 * p_lookupCover() on demand. mmUnpackDir owns the folder in which mTempFolder lies, so the two are
 * set and dropped together.
 */
#include "ebook/readers/AppUnpackedBookConsumer.h"

#include "core/TemporaryFolders.h"
#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/readers/PackageReading.h"


AppUnpackedBookConsumer::~AppUnpackedBookConsumer() = default; // the folder goes with mmUnpackDir

void AppUnpackedBookConsumer::p_reset()
{
    mPackageData.reset();
    mImages.clear();
    mCover.reset();
    mCoverSearched = false;
    mmPackageNavigation.reset();
    mTempFolder = FolderItem();
    // Destroying the QTemporaryDir deletes the folder with its contents, so paths taken from it
    // lead nowhere after this.
    mmUnpackDir.reset();
}

bool AppUnpackedBookConsumer::p_unpack()
{
    const FolderItem book = source();
    if (book.isNull())
        return false;
    auto dir = std::make_unique<QTemporaryDir>(
        mUnpackTemplate.isEmpty() ? TemporaryFolders::folderTemplate(kFolderPrefix) : mUnpackTemplate);
    // From here to the hand-over at the end, an early return destroys the local QTemporaryDir and
    // so removes a half-unpacked folder.
    if (!dir->isValid())
        return false;
    // The book's own name inside a folder of ours, so that a name shown
    // from the unpacked files still says which book it is.
    const FolderItem destination = FolderItem(dir->path()).child(book.name());
    const FolderItem unpacked = extract(destination, QString());
    if (unpacked.isNull() || !unpacked.isFolder())
        return false;
    mmUnpackDir = std::move(dir);
    mTempFolder = unpacked;
    return true;
}

qint64 AppUnpackedBookConsumer::removeLeftoverFolders()
{
    return TemporaryFolders::removeLeftovers(kFolderPrefix);
}

FolderItem AppUnpackedBookConsumer::p_fileInside(const FolderItem& folder, const QString& folderPath, const QString& href)
{
    const std::optional<QString> path = PackageReading::resolvedPath(folderPath, href);
    if (!path || folder.isNull())
        return FolderItem();
    const FolderItem file(folder.path() + u'/' + *path);
    if (!file.isFile() || !ZNTArchiveLib::ZNTBundledArchiveExtractor::isInside(file, folder))
        return FolderItem();
    return file;
}

void AppUnpackedBookConsumer::p_addImage(const QString& key, const FolderItem& file)
{
    if (file.isNull())
        return;
    // The bytes are read now because the folder goes with the binding. A file over
    // readFileBytes()'s default limit, 64 * 1024 * 1024 = 67,108,864 bytes, or one that is no
    // picture, is left out without notice.
    if (const std::optional<QByteArray> bytes = PackageReading::pictureBytes(PackageReading::readFileBytes(file.path())))
        mImages.append({key, *bytes});
}

std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> AppUnpackedBookConsumer::metadata() const
{
    return mPackageData ? mPackageData->metaData() : nullptr;
}

std::shared_ptr<ZNTDCElementsSet> AppUnpackedBookConsumer::dcElements() const
{
    const auto data = metadata();
    return data ? data->dcElements() : nullptr;
}

std::optional<QByteArray> AppUnpackedBookConsumer::cover()
{
    if (!mCover && !mCoverSearched && mPackageData) {
        // Set before the lookup so that a miss is remembered too: an empty mCover alone cannot
        // tell "not found" from "not searched yet".
        mCoverSearched = true;
        mCover = p_lookupCover();
    }
    return mCover;
}

QStringList AppUnpackedBookConsumer::imagesPath() const
{
    QStringList keys;
    for (const auto& [key, bytes] : mImages)
        keys << key;
    return keys;
}

std::optional<QByteArray> AppUnpackedBookConsumer::imageForPath(const QString& path) const
{
    for (const auto& [key, bytes] : mImages) {
        if (key.compare(path, Qt::CaseInsensitive) == 0)
            return bytes;
    }
    return std::nullopt;
}

QList<QByteArray> AppUnpackedBookConsumer::images() const
{
    QList<QByteArray> pictures;
    // Same walk as in imagesPath(), so entry n here belongs to key n there.
    for (const auto& [key, bytes] : mImages)
        pictures << bytes;
    return pictures;
}
