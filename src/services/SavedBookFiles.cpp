#include "services/SavedBookFiles.h"

#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "model/book/AppBookFolder.h"
#include "services/AppBookFiles.h"
#include "services/AppBookFilesPrivate.h"
#include "library/AppDatabase.h"
#include "library/LibraryPictures.h"
#include "core/gui/PictureUtilities.h"
#include "ebook/record/EBookKeys.h"
#include "library/AppLibraryWriter.h"
#include "model/book/AppFileNames.h"
#include "core/gui/PictureDecoding.h"

#include <QDir>
#include <QMutex>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>

namespace {

// Keys of a book's entry in a rewrites note (frozen: a note outlives its process).
constexpr QLatin1String kRewriteID{"id"};
constexpr QLatin1String kRewriteUID{"uid"};
constexpr QLatin1String kRewriteCover{"cover"};

// A book's cover file; a failure is told, naming the book and its folder.
void writeCoverFile(const AppBookRef& book, const FolderItem& file, const QImage& cover)
{
    QString why;
    if (!AppBookFolder::saveCoverJPEG(cover, file, &why))
        bookfiles::reportFailure(
            QStringLiteral("Could not write the cover of “%1” in %2").arg(book->book()->title(), file.parent().path()), why);
}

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
    QString why;
    if (!AppBookFolder(*book).writeFolderMetadata(folder, *book->book(), &why))
        bookfiles::reportFailure(QStringLiteral("Could not write the metadata of “%1” in %2").arg(book->book()->title(), folder.path()),
                                 !why.isEmpty() ? why
                                                : QStringLiteral("Its files there could not be replaced (the disk may be full or the "
                                                                 "folder read-only); the library holds the book as saved."));
    const FolderItem reviews = folder.child(QString(AppBookFolder::kFolderReviewsFile));
    if (book->availableReviews().isEmpty() && reviews.isFile())
        bookfiles::removeFile(reviews.path());
    if (cover && !cover->isNull())
        writeCoverFile(book, folder.child(QString(AppBookFolder::kFolderCoverFile)), *cover);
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
    const QImage picture = ZNTCoreLib::zntPictureFromBytes(item.stored);
    if (picture.isNull() || ZNTCoreLib::zntPictureIsPlaceholder(picture.size()))
        return false;
    const std::optional<QByteArray> jpeg = AppBookFolder::coverJPEGBytes(picture);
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

// Runs work(i) for i in [0, count) on a few threads side by side. What
// the lanes report is reported again here, once they are done, so that it
// reaches the calling thread's own capture (a save sums up its failures).
void onLanes(qsizetype count, const std::function<void(qsizetype i)>& work)
{
    QThreadPool pool;
    const int lanes = 4;
    pool.setMaxThreadCount(lanes);
    QMutex reportsLock;
    QList<ErrorReport> reports;                      // guarded by reportsLock
    for (int lane = 0; lane < lanes; ++lane)
        pool.start(ThreadHandOver::task([&work, &reportsLock, &reports, count, lane, lanes] {
            ScopedErrorCapture capture;
            for (qsizetype i = lane; i < count; i += lanes)
                work(i);
            QMutexLocker held(&reportsLock);
            reports += capture.reports();
        }));
    pool.waitForDone();
    for (const ErrorReport& report : std::as_const(reports))
        reportError(report);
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
        // A folder found by its names alone (no file of the book's in it:
        // the folder of a book with a file there is its file's)
        // may be another book's of the same names: the first book to claim
        // it keeps it; one that finds it claimed gets a folder of its own,
        // so that two books never write one folder's files.
        const FolderItem folder = AppBookFiles().bookRootInLibrary(book, false);
        if (!folder.isNull()
            && (book->isStoredInLibrary() || !book->existsInDB()
                || bookfiles::claimFolderForBook(folder.path(), book->storedID()))) {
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

namespace {

QByteArray bytesOf(const FolderItem& file)
{
    QFile in(file.path());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What a save of a folder's metadata files leaves when it is stopped
// before its rename: "<name>.XXXXXX" beside the file it was to replace.
bool isSaveLeftover(const QString& name)
{
    static const QRegularExpression leftover(QStringLiteral("^(cover\\.jpg|metadata\\.opf|reviews\\.plist)\\.[A-Za-z0-9]{6}$"));
    return leftover.match(name).hasMatch();
}

void removeSaveLeftovers(const FolderItem& folder)
{
    for (const QFileInfo& entry : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && isSaveLeftover(entry.fileName()))
            bookfiles::removeFile(entry.filePath());
    }
}

// A noted book's files as the library holds the book: each that differs
// from what a finished save would have left is written again (its cover
// only when the save changed it).
void rewriteStaleFiles(const AppBookRef& book, bool coverChanged)
{
    const AppBookFiles files;
    const FolderItem folder = files.bookRootInLibrary(book, false);
    if (folder.isNull()) {
        files.bookStoreMetadataToLibrary(book, true);   // the save was to make its folder
        return;
    }
    removeSaveLeftovers(folder);
    const std::optional<QList<AppBookFolder::FolderFile>> wanted =
        AppBookFolder(*book).folderMetadataFiles(*book->book());
    bool stale = !wanted;
    for (const AppBookFolder::FolderFile& made : wanted.value_or(QList<AppBookFolder::FolderFile>())) {
        const FolderItem file = AppFileNames::confinedChild(folder, made.name);
        stale = stale || (!file.isNull() && bytesOf(file) != made.bytes);
    }
    const FolderItem reviews = folder.child(QString(AppBookFolder::kFolderReviewsFile));
    stale = stale || (book->availableReviews().isEmpty() && reviews.isFile());
    if (stale)
        writeBookFiles(book, folder, std::nullopt);
    if (!coverChanged)
        return;
    const FolderItem cover = AppFileNames::confinedChild(folder, AppBookFolder::kFolderCoverFile);
    const bool stored = book->book()->cover() || (book->resource() && book->resource()->pictureID() > 0);
    if (!stored) {
        files.bookCoverRemove(book);                 // the well was emptied
        return;
    }
    const std::optional<QByteArray> bytes = book->coverFileBytes();
    if (bytes && !cover.isNull() && bytesOf(cover) != *bytes)
        writeCoverFile(book, cover, ZNTCoreLib::zntPictureFromBytes(*bytes));
}

} // namespace

bool storeBooksThenFiles(AppDatabase& db, const QList<AppBookRef>& books, const std::function<bool()>& writeRows,
                         const std::optional<QImage>& cover)
{
    return bookfiles::commitNotedThen(
        db, LibraryPendingNotes::kRewrites,
        [&]() -> std::optional<QVariantList> {
            if (!writeRows())
                return std::nullopt;
            // Noted with the rows' commit: a new book has its id only now.
            QVariantList entries;
            for (const AppBookRef& book : books) {
                if (!book || !book->existsInDB())
                    continue;
                Dictionary entry = Dictionary::create();
                entry.setValue(QString(kRewriteID), book->storedID());
                entry.setValue(QString(kRewriteUID), book->resource() ? book->resource()->uid() : QString());
                entry.setValue(QString(kRewriteCover), cover.has_value());
                entries.append(entry.toVariant());
            }
            return entries;
        },
        [&] { writeSavedBooksFiles(books, cover); });
}

bool recoverSavedBooksFiles(const AppDatabaseRef& library, const LibraryPendingNotes::Note& note)
{
    if (!library || !library->isValid())
        return false;
    QList<qint64> ids;
    QHash<qint64, std::pair<QString, bool>> noted;   // id -> its uid, whether its cover changed
    for (const QVariant& value : note.entries) {
        const Dictionary entry = Dictionary::fromVariant(value);
        const qint64 id = entry.isNull() ? 0 : entry.value(kRewriteID).toLongLong();
        if (id <= 0)
            continue;
        ids.append(id);
        noted.insert(id, {entry.value(kRewriteUID).toString(), entry.value(kRewriteCover).toBool()});
    }
    for (const AppBookRef& book : library->fullBooksByIDs(ids)) {
        // A row under another uid is another book: the noted one went since.
        if (!book || !book->resource() || book->resource()->uid() != noted.value(book->storedID()).first)
            continue;
        rewriteStaleFiles(book, noted.value(book->storedID()).second);
    }
    return true;
}
