#include "ui/forms/SavedBookFiles.h"

#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "services/AppBookFiles.h"
#include "library/LibraryPictures.h"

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

} // namespace

// Each file is synced to the disk as it is saved: one after another, a
// thousand books' files take seconds, so the books that have their folder
// are written by a few threads side by side (each book's files by one of
// them). Books without a folder get theirs one at a time, so that two of
// them never pick the same new folder name.
void writeSavedBooksFiles(const QList<AppBookRef>& books, const std::optional<QImage>& cover)
{
    QList<std::pair<AppBookRef, FolderItem>> placed;
    for (const AppBookRef& book : books) {
        const FolderItem folder = AppBookFiles().bookRootInLibrary(book, false);
        if (folder.isNull())
            writeBookFiles(book, folder, cover);
        else
            placed.append({book, folder});
    }
    constexpr qsizetype kAlone = 8;                  // fewer books: written here
    if (placed.size() < kAlone) {
        for (const auto& [book, folder] : std::as_const(placed))
            writeBookFiles(book, folder, cover);
        return;
    }
    QThreadPool pool;
    const int lanes = 4;
    pool.setMaxThreadCount(lanes);
    for (int lane = 0; lane < lanes; ++lane)
        pool.start(ThreadHandOver::task([&placed, &cover, lane, lanes] {
            for (qsizetype i = lane; i < placed.size(); i += lanes)
                writeBookFiles(placed.at(i).first, placed.at(i).second, cover);
        }));
    pool.waitForDone();
}

