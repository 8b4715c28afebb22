#include "ui/forms/SavedBookFiles.h"

#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "services/AppBookFiles.h"
#include "library/AppDatabase.h"
#include "library/LibraryPictures.h"
#include "core/gui/PictureUtilities.h"
#include "ebook/record/EBookKeys.h"

#include <QFile>
#include <QThreadPool>

namespace {

// One book's files, in its folder (none: a folder made for it).
void writeBookFiles(const AppBookRef& book, const FolderItem& folder, const std::optional<QImage>& cover)
{
    const AppBookFiles files;
    if (cover && cover->isNull())
        files.bookCoverRemove(book);
    if (folder.isNull()) {
        files.bookStoreMetadataToLibrary(book, true);
        return;
    }
    if (!book->writeFolderMetadata(folder, *book->book()))
        reportError({0, QStringLiteral("Could not write the metadata of %1").arg(folder.path()),
                     QStringLiteral("SavedBookFiles"), QString(), QString()});
    const FolderItem reviews = folder.child(QString(AppBook::kFolderReviewsFile));
    if (book->availableReviews().isEmpty() && reviews.isFile() && !QFile::remove(reviews.path()))
        reportError({0, QStringLiteral("Could not remove %1").arg(reviews.path()), QStringLiteral("SavedBookFiles"),
                     QString(), QString()});
    if (cover && !cover->isNull())
        AppBook::saveCoverJPEG(*cover, folder.child(QString(AppBook::kFolderCoverFile)));
}

// The stored cover of a book that has no folder yet, as its cover file's
// bytes will be made: decoded and encoded again (AppBook::coverFileBytes).
struct FolderlessBook {
    AppBookRef book;
    QByteArray stored;                               // the picture's bytes as the library keeps them
};

// The bytes of the picture the library stores for book, when its cover
// file is to be made from them (no cover in memory to take first); none
// otherwise. Read here on the library's thread: the rest of the book's files
// need no connection.
std::optional<QByteArray> storedCoverBytes(const AppBookRef& book)
{
    if (!book->existsInDB() || book->book()->cover())
        return std::nullopt;
    const DBResourceRef record = book->resource();
    const auto library = std::dynamic_pointer_cast<AppDatabase>(record->owner());
    if (!library || record->pictureID() <= 0)
        return std::nullopt;
    const QByteArray bytes = library->pictureBytesByID(record->pictureID());
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// A book without folder written on a lane: its folder is claimed before
// (bookRootInLibrary finds it again), and its cover file's bytes, made from
// the stored picture as coverFileBytes makes them, lie in the record while
// the files are written, so that nothing asks the library's connection.
// A picture that does not decode, or decodes to the size of a placeholder,
// leaves the book to the library's thread.
bool writeFolderlessOnLane(const FolderlessBook& item)
{
    const QImage picture = QImage::fromData(item.stored);
    if (picture.isNull() || ZNTCoreLib::zntPictureIsPlaceholder(picture.size()))
        return false;
    const std::optional<QByteArray> jpeg = AppBook::coverJPEGBytes(picture);
    if (!jpeg)
        return false;
    Dictionary own = item.book->book()->data();
    const QString key(ZNTEBookLib::kKeyCover);
    const bool had = own.hasKey(key);
    const QVariant before = own.value(key);
    item.book->book()->setCover(*jpeg);
    AppBookFiles().bookStoreMetadataToLibrary(item.book, true);
    if (had)
        own.setValue(key, before);
    else
        own.remove(key);
    return true;
}

// Runs work(i) for i in [0, count) on a few threads side by side.
void onLanes(qsizetype count, const std::function<void(qsizetype i)>& work)
{
    QThreadPool pool;
    const int lanes = 4;
    pool.setMaxThreadCount(lanes);
    for (int lane = 0; lane < lanes; ++lane)
        pool.start(ThreadHandOver::task([&work, count, lane, lanes] {
            for (qsizetype i = lane; i < count; i += lanes)
                work(i);
        }));
    pool.waitForDone();
}

} // namespace

// Each file is synced to the disk as it is saved: one after another, a
// thousand books' files take seconds, so they are written by a few threads
// side by side (each book's files by one of them). Books without a folder
// get theirs here first, one at a time, so that two of them never pick the
// same new folder name; the pictures their cover files are made from are
// read here too (a connection belongs to one thread).
void writeSavedBooksFiles(const QList<AppBookRef>& books, const std::optional<QImage>& cover)
{
    constexpr qsizetype kAlone = 8;                  // fewer books: written here
    QList<std::pair<AppBookRef, FolderItem>> placed;
    QList<FolderlessBook> folderless;
    for (const AppBookRef& book : books) {
        const FolderItem folder = AppBookFiles().bookRootInLibrary(book, false);
        if (!folder.isNull()) {
            placed.append({book, folder});
            continue;
        }
        // A cover given or emptied is the library's thread's to write.
        std::optional<QByteArray> stored = books.size() >= kAlone && !cover ? storedCoverBytes(book) : std::nullopt;
        if (stored && !AppBookFiles().bookRootInLibrary(book, true).isNull())
            folderless.append({book, *stored});
        else
            writeBookFiles(book, FolderItem(), cover);
    }
    if (!folderless.isEmpty()) {
        QList<char> written(folderless.size(), 0);
        onLanes(folderless.size(), [&](qsizetype i) { written[i] = writeFolderlessOnLane(folderless.at(i)) ? 1 : 0; });
        for (qsizetype i = 0; i < folderless.size(); ++i)
            if (!written.at(i))
                writeBookFiles(folderless.at(i).book, FolderItem(), cover);
    }
    if (placed.size() < kAlone) {
        for (const auto& [book, folder] : std::as_const(placed))
            writeBookFiles(book, folder, cover);
        return;
    }
    onLanes(placed.size(), [&](qsizetype i) { writeBookFiles(placed.at(i).first, placed.at(i).second, cover); });
}
