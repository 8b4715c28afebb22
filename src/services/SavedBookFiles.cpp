#include "services/SavedBookFiles.h"

#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/FileSaver.h"
#include "core/ProcessMemory.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/SQLiteConnection.h"
#include "ebook/record/EBookKeys.h"
#include "library/AppDatabase.h"
#include "library/GrownPageCache.h"
#include "model/book/AppBookFolder.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"
#include "services/AppBookFiles.h"
#include "services/AppBookFilesPrivate.h"
#include "core/gui/PictureDecoding.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryHold.h"
#include "library/LibraryNoteMarks.h"
#include "library/LibraryPictures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// Keys of a book's entry in a rewrites note (frozen: a note outlives its process).
constexpr QLatin1String kRewriteID{"id"};
constexpr QLatin1String kRewriteUID{"uid"};
constexpr QLatin1String kRewriteCover{"cover"};

// Books named by title in the report of files not written; the rest are counted.
constexpr qsizetype kNamedUnwritten = 8;

QVariant noteEntry(qint64 id, const QString& uid, bool coverChanged)
{
    Dictionary entry = Dictionary::create();
    entry.setValue(QString(kRewriteID), id);
    entry.setValue(QString(kRewriteUID), uid);
    entry.setValue(QString(kRewriteCover), coverChanged);
    return entry.toVariant();
}

QVariant noteEntry(const UnwrittenBookFiles& book)
{
    return noteEntry(book.id, book.uid, book.coverChanged);
}

QString uidOf(const AppBookRef& book)
{
    return book->resource() ? book->resource()->uid() : QString();
}

// The words of a failure held back: the system's reason for an error it
// names, else the failure's own explanation.
QString reasonOf(const ErrorReport& report)
{
    switch (report.code) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EIO:
    case EFBIG:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
        return FileSaver::reasonFor(int(report.code)) + u'.';
    default:
        break;
    }
    return !report.explanation.isEmpty() ? report.explanation : report.message;
}

// Why a file could not be saved, in words.
QString reasonOf(const FileSaver::Failure& failure)
{
    return failure.code != 0 ? FileSaver::reasonFor(failure.code) + u'.' : failure.explanation;
}

// The files of a book in a folder made for it just now (the book had none):
// its cover file as the library shows the book, then its metadata files;
// why not, in words, when one of them could not be written.
std::optional<QString> writeNewFolderFiles(const AppBookRef& book, const FolderItem& folder)
{
    if (const std::optional<QByteArray> cover = book->coverFileBytes()) {
        // Confined: a link planted at the name is refused, never written through.
        const FolderItem file = AppFileNames::confinedChild(folder, AppBookFolder::kFolderCoverFile);
        if (file.isNull())
            return environmentText("Something other than a file has the name of its cover there.");
        FileSaver saver(file, FileSaver::Durability::Staged);
        if (!saver.open() || !saver.write(*cover) || !saver.commit())
            return reasonOf(saver.failure());
    }
    FileSaver::Failure failure;
    if (!AppBookFolder(*book).writeFolderMetadata(folder, *book->book(), &failure, FileSaver::Durability::Staged))
        return reasonOf(failure);
    return std::nullopt;
}

// A book's cover file; a failure is told, naming the book and its folder.
void writeCoverFile(const AppBookRef& book, const FolderItem& file, const QImage& cover)
{
    QString why;
    if (!AppBookFolder::saveCoverJPEG(cover, file, &why))
        bookfiles::reportFailure(
            QStringLiteral("Could not write the cover of “%1” in %2").arg(book->book()->title(), file.parent().path()), why);
}

// Whether the library folder went (moved, renamed or deleted) while open:
// no book's folder can be written then, and no note rewritten.
bool libraryFolderGone(const FolderItem& root)
{
    if (root.isNull())
        return false;
    if (!root.isFolder())
        return true;
    const LibraryHold::Ref hold = LibraryHold::held(root);
    return hold && hold->folderGone();
}

// One book's files, in its folder (none: a folder made for it); why not,
// in words, when one of them could not be written (the failures held back).
std::optional<QString> writeBookFiles(const AppBookRef& book, const FolderItem& folder, const std::optional<QImage>& cover)
{
    ScopedErrorCapture held;
    const AppBookFiles files;
    if (cover && cover->isNull())
        files.bookCoverRemove(book);
    if (folder.isNull()) {
        const FolderItem made = files.bookRootInLibrary(book, true);
        if (made.isNull()) {
            if (libraryFolderGone(book->ownerDBRootFolder()))
                return AppLibraryStatus::cause(AppLibraryStatus::FolderGone);
            return held.reports().isEmpty() ? environmentText("Its folder could not be made.")
                                            : reasonOf(held.reports().first());
        }
        if (std::optional<QString> why = writeNewFolderFiles(book, made))
            return why;
    } else {
        FileSaver::Failure failure;
        if (!AppBookFolder(*book).writeFolderMetadata(folder, *book->book(), &failure, FileSaver::Durability::Staged))
            return reasonOf(failure);
        const FolderItem reviews = folder.child(QString(AppBookFolder::kFolderReviewsFile));
        if (book->availableReviews().isEmpty() && reviews.isFile())
            bookfiles::removeFile(reviews.path());
        if (cover && !cover->isNull())
            writeCoverFile(book, folder.child(QString(AppBookFolder::kFolderCoverFile)), *cover);
    }
    if (held.reports().isEmpty())
        return std::nullopt;
    return reasonOf(held.reports().first());
}

// A book that has no folder yet, written on a lane: with the stored cover
// its cover file's bytes will be made from (decoded and encoded again, as
// AppBook::coverFileBytes makes them), or none when the library stores no
// picture of it (its record's own cover, or the default one drawn, needs no
// connection).
struct FolderlessBook {
    qsizetype place = 0;                             // the book's place among those written
    AppBookRef book;
    FolderItem folder;                               // made for it on the library's thread
    std::optional<QByteArray> stored;                // the picture's bytes as the library keeps them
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

// Whether the library keeps a picture of the book that its cover file is
// made from (the record holds no cover of its own).
bool storesPicture(const AppBookRef& book)
{
    return book->existsInDB() && !book->book()->cover() && book->resource() && book->resource()->pictureID() > 0;
}

// A book without folder written on a lane, into the folder made for it
// before; its cover file's bytes, made from the stored picture as
// coverFileBytes makes them, lie in the record while the files are written,
// so that nothing asks the library's connection. A picture that does not
// decode, or decodes to the size of a placeholder, leaves the book to the
// library's thread (false); why not, when written in part.
bool writeFolderlessOnLane(const FolderlessBook& item, std::optional<QString>& why)
{
    if (!item.stored) {
        why = writeNewFolderFiles(item.book, item.folder);
        return true;
    }
    const QImage picture = ZNTCoreLib::zntPictureFromBytes(*item.stored);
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
    why = writeNewFolderFiles(item.book, item.folder);
    if (had)
        own.setValue(key, before);
    else
        own.remove(key);
    return true;
}

// Work run on a few threads side by side: start() returns at once, wait()
// (or the destructor) waits for every lane, then reports again what the
// lanes reported, so that it reaches the waiting thread's own capture. The
// lanes are threads of the application's pool: Qt draws and converts the
// pictures of a thread of its own pool in place, where from another thread
// it would hand every glyph and conversion of a cover to that pool and wait
// for it. For that same reason a lane takes a few items a turn and then
// queues its next turn behind what others queued meanwhile: the interface
// thread, whose pictures Qt hands to the pool, never waits for more than a
// turn, however many lanes there are.
class Lanes {
public:
    Lanes() = default;
    ~Lanes() { wait(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // Runs work(i) for i in [0, count); one start at a time.
    void start(qsizetype count, std::function<void(qsizetype i)> work)
    {
        mWork = std::move(work);
        // A thread of the pool itself never waits for the pool: it does the work.
        if (QThreadPool::globalInstance()->contains(QThread::currentThread())) {
            for (qsizetype i = 0; i < count; ++i)
                mWork(i);
            return;
        }
        const int lanes = int(std::min<qsizetype>(laneCount(), count));
        {
            std::lock_guard held(mLock);
            mRunning = lanes;
            mCount = count;
            mNext = 0;
        }
        for (int lane = 0; lane < lanes; ++lane)
            pp_queueTurn();
    }
    void wait()
    {
        QList<ErrorReport> reports;
        {
            std::unique_lock held(mLock);
            mEnded.wait(held, [this] { return mRunning == 0; });
            reports = std::exchange(mReports, {});
        }
        for (const ErrorReport& report : std::as_const(reports))
            reportError(report);
    }

private:
    // A lane for each processor, from two to eight: drawing a default cover
    // and encoding it keeps a lane busy.
    static int laneCount() { return std::clamp(QThread::idealThreadCount(), 2, 8); }
    // Items a turn: a few milliseconds of work, even on processors others
    // keep busy.
    static constexpr qsizetype kTurn = 2;

    void pp_queueTurn()
    {
        QThreadPool::globalInstance()->start(ThreadHandOver::task([this] { pp_turn(); }));
    }
    void pp_turn()
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        {
            std::lock_guard held(mLock);
            begin = mNext;
            end = std::min(mCount, begin + kTurn);
            mNext = end;
        }
        {
            ScopedErrorCapture capture;
            for (qsizetype i = begin; i < end; ++i)
                mWork(i);
            const QList<ErrorReport> reports = capture.reports();
            std::lock_guard held(mLock);
            mReports += reports;
            if (end < mCount)
                return pp_queueTurn();
            if (--mRunning == 0)
                mEnded.notify_all();
        }
    }

    std::function<void(qsizetype i)> mWork;
    std::mutex mLock;
    std::condition_variable mEnded;
    int mRunning = 0;                                // lanes not ended; guarded by mLock
    qsizetype mCount = 0;                            // guarded by mLock
    qsizetype mNext = 0;                             // the next item to take; guarded by mLock
    QList<ErrorReport> mReports;                     // guarded by mLock
};

QList<UnwrittenBookFiles> unwrittenOf(const QList<AppBookRef>& books, const QList<std::optional<QString>>& why,
                                      bool coverChanged)
{
    QList<UnwrittenBookFiles> unwritten;
    for (qsizetype i = 0; i < books.size(); ++i)
        if (why.at(i))
            unwritten.append({books.at(i)->storedID(), uidOf(books.at(i)), books.at(i)->book()->title(), coverChanged,
                              *why.at(i)});
    return unwritten;
}

} // namespace

namespace {

// The files of a batch of books just saved, written by a few threads side
// by side (each book's files by one of them), so that the library's thread
// goes on meanwhile (it reads the next batch's books). A book without a
// folder gets one there too (the claims of folders keep two books out of
// one), unless its cover file is made from a picture the library stores:
// the picture is read on the library's thread (a connection belongs to one
// thread), and the book written on the lanes after. A cover given or
// emptied, and a batch of a few books, are written on the calling thread.
class SavedFilesBatch {
public:
    SavedFilesBatch(QList<AppBookRef> books, std::optional<QImage> cover)
        : mBooks(std::move(books)), mCover(std::move(cover)), mWhy(mBooks.size()), mLeft(mBooks.size(), 0)
    {
    }
    qsizetype size() const { return mBooks.size(); }

    // The books' files on the lanes; returns at once (none: finish() writes them).
    void startWriting();
    // On the library's thread: waits for the lanes, writes what was left to
    // it; answers the books whose files could not all be written.
    QList<UnwrittenBookFiles> finish();

private:
    // Fewer books: written on the calling thread.
    static constexpr qsizetype kAlone = 8;
    // The book's existing folder when it may write there (see
    // writeSavedBooksFiles); none when it has none, or another book of the
    // same names claimed it.
    static FolderItem pp_placedFolder(const AppBookRef& book)
    {
        const FolderItem folder = AppBookFiles().bookRootInLibrary(book, false);
        if (!folder.isNull()
            && (book->isStoredInLibrary() || !book->existsInDB()
                || bookfiles::claimFolderForBook(folder.path(), book->storedID())))
            return folder;
        return {};
    }
    // On a lane: false when the book is left to the library's thread.
    bool pp_writeOnLane(qsizetype i)
    {
        const AppBookRef& book = mBooks.at(i);
        if (const FolderItem folder = pp_placedFolder(book); !folder.isNull()) {
            mWhy[i] = writeBookFiles(book, folder, mCover);
            return true;
        }
        if (storesPicture(book))
            return false;
        mWhy[i] = writeBookFiles(book, FolderItem(), mCover);
        return true;
    }

    QList<AppBookRef> mBooks;
    std::optional<QImage> mCover;
    QList<std::optional<QString>> mWhy;              // by place: why a book's files are not written
    QList<char> mLeft;                               // by place: left to the library's thread
    Lanes mLanes;
    bool mOnLanes = false;
};

void SavedFilesBatch::startWriting()
{
    if (mBooks.size() < kAlone || mCover)
        return;
    mOnLanes = true;
    mLanes.start(mBooks.size(), [this](qsizetype i) { mLeft[i] = pp_writeOnLane(i) ? 0 : 1; });
}

QList<UnwrittenBookFiles> SavedFilesBatch::finish()
{
    if (!mOnLanes) {
        for (qsizetype i = 0; i < mBooks.size(); ++i)
            mWhy[i] = writeBookFiles(mBooks.at(i), pp_placedFolder(mBooks.at(i)), mCover);
        return unwrittenOf(mBooks, mWhy, mCover.has_value());
    }
    mLanes.wait();
    // Folders to make whose covers come from the library's pictures: the
    // pictures read here, the books written on the lanes again.
    QList<FolderlessBook> folderless;
    for (qsizetype i = 0; i < mBooks.size(); ++i) {
        if (!mLeft.at(i))
            continue;
        const AppBookRef& book = mBooks.at(i);
        const std::optional<QByteArray> stored = storedCoverBytes(book);
        const FolderItem made = stored ? AppBookFiles().bookRootInLibrary(book, true) : FolderItem();
        if (!made.isNull())
            folderless.append({i, book, made, stored});
        else
            mWhy[i] = writeBookFiles(book, FolderItem(), mCover);
    }
    if (!folderless.isEmpty()) {
        QList<char> written(folderless.size(), 0);
        mLanes.start(folderless.size(), [&](qsizetype j) {
            written[j] = writeFolderlessOnLane(folderless.at(j), mWhy[folderless.at(j).place]) ? 1 : 0;
        });
        mLanes.wait();
        for (qsizetype j = 0; j < folderless.size(); ++j)
            if (!written.at(j))
                mWhy[folderless.at(j).place] = writeBookFiles(folderless.at(j).book, FolderItem(), mCover);
    }
    return unwrittenOf(mBooks, mWhy, mCover.has_value());
}

} // namespace

QList<UnwrittenBookFiles> writeSavedBooksFiles(const QList<AppBookRef>& books, const std::optional<QImage>& cover)
{
    SavedFilesBatch batch(books, cover);
    batch.startWriting();
    return batch.finish();
}

void reportUnwrittenBookFiles(const QList<UnwrittenBookFiles>& books)
{
    // A book two notes name is told once.
    QList<UnwrittenBookFiles> unwritten;
    QSet<qint64> told;
    for (const UnwrittenBookFiles& book : books)
        if (!told.contains(book.id)) {
            told.insert(book.id);
            unwritten.append(book);
        }
    if (unwritten.isEmpty())
        return;
    const auto text = [](const char* key, const QStringList& values) {
        return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(environmentText(key), values);
    };
    const QString message =
        unwritten.size() == 1
            ? text("The files in the folder of “^0” in the library could not be written.", {unwritten.first().title})
            : text("The files in the folders of ^0 books in the library could not be written.",
                   {QString::number(unwritten.size())});
    QStringList lines{environmentText("The library holds the books as saved; their files are written again at the next "
                                      "save or the next start.")};
    for (qsizetype i = 0; i < std::min(unwritten.size(), kNamedUnwritten); ++i)
        lines.append(text("“^0”: ^1", {unwritten.at(i).title, unwritten.at(i).why}));
    if (unwritten.size() > kNamedUnwritten)
        lines.append(text("… and ^0 more.", {QString::number(unwritten.size() - kNamedUnwritten)}));
    reportError(ErrorReport{1, message, QStringLiteral("SavedBookFiles"), lines.join(u'\n')});
}

QString refusalCause(AppDatabase& db, const QList<ErrorReport>& held)
{
    const ZNTDatabaseLib::SQLiteConnectionRef connection = db.connection().sqlite();
    AppLibraryStatus::Code code = connection && connection->errorCode() != 0
                                      ? AppLibraryStatus::codeOf(connection->errorCode())
                                      : db.status();
    // A write the system refused in a folder that cannot be written (a
    // read-only disk, an immutable folder): SQLite words it as a failed
    // write, or one it may not open.
    using ZNTDatabaseLib::SQLiteResult;
    const bool refusedWrite = code == AppLibraryStatus::codeOf(SQLiteResult::Perm)
                              || code == AppLibraryStatus::codeOf(SQLiteResult::IoErr)
                              || code == AppLibraryStatus::codeOf(SQLiteResult::CantOpen)
                              || code == AppLibraryStatus::ReadOnly;
    if (refusedWrite && ::access(QFile::encodeName(db.rootFolder().path()).constData(), W_OK) != 0)
        code = AppLibraryStatus::ReadOnly;
    if (code != AppLibraryStatus::Fine)
        return AppLibraryStatus::cause(code);
    if (!held.isEmpty())
        return reasonOf(held.first());
    return environmentText("None of the books is in the library any more.");
}

bool storeBooksThenFiles(AppDatabase& db, const QList<AppBookRef>& books, const std::function<bool()>& writeRows,
                         const std::optional<QImage>& cover, QString* refusal)
{
    QList<UnwrittenBookFiles> unwritten;
    bool committed = false;
    QList<ErrorReport> held;
    {
        ScopedErrorCapture capture;
        committed = bookfiles::commitNotedThen(
            db, LibraryPendingNotes::kRewrites,
            [&]() -> std::optional<QVariantList> {
                if (!writeRows())
                    return std::nullopt;
                // Noted with the rows' commit: a new book has its id only now.
                QVariantList entries;
                for (const AppBookRef& book : books)
                    if (book && book->existsInDB())
                        entries.append(noteEntry(book->storedID(), uidOf(book), cover.has_value()));
                return entries;
            },
            [&] {
                const QList<UnwrittenBookFiles> own = writeSavedBooksFiles(books, cover);
                QVariantList kept;
                QSet<qint64> noted;
                for (const UnwrittenBookFiles& book : own) {
                    kept.append(noteEntry(book));
                    noted.insert(book.id);
                }
                // This save's note is held still: the earlier ones only are read.
                unwritten = settleLeftSaves(db, noted) + own;
                return kept;
            });
        held = capture.reports();
    }
    if (!committed && refusal)
        *refusal = refusalCause(db, held);
    else
        for (const ErrorReport& report : std::as_const(held))
            reportError(report);
    reportUnwrittenBookFiles(unwritten);
    return committed;
}

// ---- Many books

namespace {

QList<AppBookRef> readBooks(AppDatabase& db, const QList<qint64>& ids)
{
    QList<AppBookRef> books;
    books.reserve(ids.size());
    for (const AppBookRef& read : db.fullBooksByIDs(ids))
        if (read)
            books.append(read);
    return books;
}

} // namespace

ManyBooksSave::Outcome ManyBooksSave::run(AppDatabase& db, const Request& request)
{
    Outcome outcome;
    outcome.total = request.ids.size();
    const qsizetype slice = std::max<qsizetype>(1, request.slice);
    const auto stopped = [&] { return request.stop && request.stop->load(); };
    const auto progress = [&](Stage stage, qsizetype done) {
        if (request.progress)
            request.progress(stage, done);
    };
    const ZNTDatabaseLib::SQLiteConnectionRef connection = db.connection().sqlite();
    if (!db.isValid() || !connection || !request.store) {
        outcome.end = End::Refused;
        outcome.refusal = AppLibraryStatus::cause(AppLibraryStatus::NotOpen);
        return outcome;
    }
    // A save of many books grows the heaps by its page cache and its
    // slices: what the work before it freed (the selection's summary read
    // for the form, its earlier openings) is given back first, so that the
    // save's growth does not stand on top of it.
    const bool many = request.ids.size() > slice;
    if (many)
        ZNTCoreLib::zntReturnFreeHeapToSystem();
    // 1. The rows, and the note of every book, in one transaction.
    // Marked: the books' rows are there whether or not the save committed.
    LibraryPendingNote note(db.rootFolder(), LibraryPendingNotes::kRewrites, true);
    QList<qint64> saved;
    // The uid of each book saved, its note entry made when written: a
    // hundred thousand entries held as dictionaries would weigh more than
    // the rest of the save.
    QHash<qint64, QString> uidOfSaved;
    const auto entryOf = [&](qint64 id) { return noteEntry(id, uidOfSaved.value(id), request.cover.has_value()); };
    QList<AppBookRef> kept;                          // a save of one slice: its books, for their files
    {
        ScopedErrorCapture capture;
        // One cache for the whole transaction: a smaller one between the
        // slices would write their changed pages out into the log, again
        // for every slice, and a long log slows every read after it.
        const GrownPageCache cache(*connection, many);
        ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*connection);
        bool ok = frame.isActive();
        for (qsizetype begin = 0; ok && begin < request.ids.size(); begin += slice) {
            if (stopped()) {
                outcome.end = End::Stopped;
                ok = false;
                break;
            }
            const QList<qint64> part = request.ids.mid(begin, slice);
            QList<AppBookRef> books = readBooks(db, part);
            // Books the library could not read: refused, not passed over.
            if (books.size() < part.size() && connection->errorCode() != 0) {
                ok = false;
                break;
            }
            if (books.isEmpty())
                continue;                            // gone meanwhile: nothing to write
            if (!request.store(db, books)) {
                ok = false;
                break;
            }
            for (const AppBookRef& book : std::as_const(books)) {
                if (!book->existsInDB() || uidOfSaved.contains(book->storedID()))
                    continue;
                saved.append(book->storedID());
                uidOfSaved.insert(book->storedID(), uidOf(book));
            }
            if (request.ids.size() <= slice)
                kept = std::move(books);
            progress(Stage::Rows, std::min(begin + slice, request.ids.size()));
        }
        if (ok && saved.isEmpty())
            ok = false;                              // none of the books is there any more
        if (ok) {
            // Each entry made as it is written: a hundred thousand held as
            // dictionaries, and their text, would be the save's peak.
            ok = note.write(saved.size(), [&](qsizetype i) { return entryOf(saved.at(i)); });
            if (ok)
                bookfiles::step(AppBookFiles::CopyStep::Noted, note.file());
            ok = ok && LibraryNoteMarks::mark(*connection, note.file());
            if (ok)
                bookfiles::step(AppBookFiles::CopyStep::Marked, note.file());
        }
        // The last moment a stop leaves nothing changed.
        if (ok && stopped()) {
            outcome.end = End::Stopped;
            ok = false;
        }
        if (ok)
            ok = frame.release();
        if (!ok) {
            if (outcome.end != End::Stopped) {
                outcome.end = End::Refused;
                outcome.refusal = refusalCause(db, capture.reports());
            }
            frame.rollback();
            note.remove();
            return outcome;
        }
        for (const ErrorReport& report : capture.reports())
            reportError(report);                     // held back in case of a refusal
    }
    bookfiles::step(AppBookFiles::CopyStep::Committed);
    outcome.savedIDs = saved;
    // The grown page cache is gone with the transaction: its pages go back
    // before the files' lanes draw on heaps of their own.
    if (many)
        ZNTCoreLib::zntReturnFreeHeapToSystem();

    // 2. The files, the books read again as the library now holds them:
    // one slice's files are written on the lanes while the next slice is
    // read and placed here.
    QList<UnwrittenBookFiles> own;
    QVariantList left;                               // the books a stop left: noted still
    qsizetype written = 0;
    std::unique_ptr<SavedFilesBatch> writing;
    const auto finishWriting = [&] {
        if (!writing)
            return;
        own += writing->finish();
        written += writing->size();
        writing.reset();
        progress(Stage::Files, written);
    };
    for (qsizetype begin = 0; begin < saved.size(); begin += slice) {
        const QList<qint64> part = saved.mid(begin, slice);
        if (stopped()) {
            outcome.filesStopped = true;
            for (const qint64 id : saved.mid(begin))
                left.append(entryOf(id));
            break;
        }
        const QList<AppBookRef> books = kept.isEmpty() ? readBooks(db, part) : kept;
        auto batch = std::make_unique<SavedFilesBatch>(books, request.cover);
        finishWriting();
        if (stopped()) {
            // This slice's books are left too.
            outcome.filesStopped = true;
            for (const qint64 id : saved.mid(begin))
                left.append(entryOf(id));
            break;
        }
        if (books.size() < part.size()) {
            // Not read again: left to the note, for the next save or start.
            QSet<qint64> read;
            for (const AppBookRef& book : books)
                read.insert(book->storedID());
            for (const qint64 id : part)
                if (!read.contains(id))
                    left.append(entryOf(id));
        }
        batch->startWriting();
        writing = std::move(batch);
    }
    finishWriting();
    for (const UnwrittenBookFiles& book : std::as_const(own))
        left.append(noteEntry(book));
    outcome.unwritten = own;
    outcome.filesLeft = left.size();
    QSet<qint64> noted;
    for (const QVariant& entry : std::as_const(left))
        noted.insert(Dictionary::fromVariant(entry).value(kRewriteID).toLongLong());
    // Not rewritten in a library folder that went: the note as written with
    // the commit names every book, and the one report says why.
    if (left.isEmpty())
        note.remove();
    else if (!libraryFolderGone(db.rootFolder()))
        note.write(left);                            // refused: it names every book, which is more than enough
    // What earlier saves left unwritten, while this save's note is held:
    // the earlier notes alone are read.
    reportUnwrittenBookFiles(settleLeftSaves(db, noted) + own);
    return outcome;
}

// ---- Notes of earlier saves

namespace {

QByteArray bytesOf(const FolderItem& file)
{
    QFile in(file.path());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What a save of a folder's files leaves when it is stopped before its
// rename: "<name>.XXXXXX" (a synced save), "<name>.fvstage-<pid>-<n>" (a
// staged one) beside the file it was to replace, or a temporary copy of a
// new folder's files (".fvcopy-XXXXXX.part").
bool isSaveLeftover(const QString& name)
{
    static const QRegularExpression leftover(QStringLiteral(
        "^(cover\\.jpg|metadata\\.opf|reviews\\.plist)\\.([A-Za-z0-9]{6}|fvstage-[0-9]+-[0-9]+)$"));
    if (name.startsWith(AppBookFiles::kTemporaryPrefix) && name.endsWith(AppBookFiles::kTemporarySuffix))
        return true;
    return leftover.match(name).hasMatch();
}

void removeSaveLeftovers(const FolderItem& folder)
{
    for (const QFileInfo& entry : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && isSaveLeftover(entry.fileName()))
            bookfiles::removeFile(entry.filePath());
    }
}

enum class Leftovers { Remove, Keep };

// A noted book's files as the library holds the book: each that differs
// from what a finished save would have left is written again; its cover
// when the save changed it. A folder a kill left half made (the save made
// it for the book, and neither its cover nor its metadata is there yet)
// gets them all, as the save would have written them. Why not, in words,
// when one could not be written. Leftovers of a killed save go only at a
// start: in a process at work they may be a save's in flight.
std::optional<QString> rewriteStaleFiles(const AppBookRef& book, bool coverChanged, Leftovers leftovers)
{
    const AppBookFiles files;
    const FolderItem folder = files.bookRootInLibrary(book, false);
    if (folder.isNull())
        return writeBookFiles(book, FolderItem(), std::nullopt); // the save was to make its folder
    if (leftovers == Leftovers::Remove)
        removeSaveLeftovers(folder);
    const auto present = [&](QLatin1String name) {
        const FolderItem file = AppFileNames::confinedChild(folder, name);
        return file.isNull() || QFileInfo::exists(file.path()) || QFileInfo(file.path()).isSymLink();
    };
    if (!present(AppBookFolder::kFolderMetadataFile) && !present(AppBookFolder::kFolderCoverFile))
        return writeNewFolderFiles(book, folder);
    const std::optional<QList<AppBookFolder::FolderFile>> wanted =
        AppBookFolder(*book).folderMetadataFiles(*book->book());
    bool stale = !wanted;
    for (const AppBookFolder::FolderFile& made : wanted.value_or(QList<AppBookFolder::FolderFile>())) {
        const FolderItem file = AppFileNames::confinedChild(folder, made.name);
        stale = stale || (!file.isNull() && bytesOf(file) != made.bytes);
    }
    const FolderItem reviews = folder.child(QString(AppBookFolder::kFolderReviewsFile));
    stale = stale || (book->availableReviews().isEmpty() && reviews.isFile());
    std::optional<QString> why = stale ? writeBookFiles(book, folder, std::nullopt) : std::nullopt;
    const FolderItem cover = AppFileNames::confinedChild(folder, AppBookFolder::kFolderCoverFile);
    const bool stored = book->book()->cover() || (book->resource() && book->resource()->pictureID() > 0);
    ScopedErrorCapture held;
    if (coverChanged && !stored) {
        files.bookCoverRemove(book);                 // the well was emptied
    } else if (stored && !cover.isNull() && coverChanged) {
        const std::optional<QByteArray> bytes = book->coverFileBytes();
        if (bytes && bytesOf(cover) != *bytes)
            writeCoverFile(book, cover, ZNTCoreLib::zntPictureFromBytes(*bytes));
    }
    if (!why && !held.reports().isEmpty())
        why = reasonOf(held.reports().first());
    return why;
}

// The books of a rewrites note whose files are not all in place once
// written again; none when the library could not be read, or when
// entriesDone, told of each book as it is reached, answered false: the note then
// names only the books not reached and those still unwritten. The books of
// notedElsewhere are left to the note of a save that names them too.
std::optional<QList<UnwrittenBookFiles>> settleRewrites(AppDatabase& library, const LibraryPendingNotes::Note& note,
                                                        Leftovers leftovers, const QSet<qint64>& notedElsewhere = {},
                                                        const std::function<bool(qint64 count)>& entriesDone = {})
{
    if (!library.isValid())
        return std::nullopt;
    // A save killed before its commit changed no row: its books keep their
    // files as they are (a folder it was to make is not made now).
    if (note.marked) {
        const ZNTDatabaseLib::SQLiteConnectionRef connection = library.connection().sqlite();
        const std::optional<bool> committed =
            connection ? LibraryNoteMarks::isMarked(*connection, note.file) : std::nullopt;
        if (!committed)
            return std::nullopt;
        if (!*committed) {
            if (entriesDone)
                entriesDone(note.entries.size()); // counted done: the progress reaches its end
            return QList<UnwrittenBookFiles>();
        }
    }
    QList<qint64> ids;
    QHash<qint64, std::pair<QString, bool>> noted;   // id -> its uid, whether its cover changed
    for (const QVariant& value : note.entries) {
        const Dictionary entry = Dictionary::fromVariant(value);
        const qint64 id = entry.isNull() ? 0 : entry.value(kRewriteID).toLongLong();
        if (id <= 0 || noted.contains(id) || notedElsewhere.contains(id))
            continue;
        ids.append(id);
        noted.insert(id, {entry.value(kRewriteUID).toString(), entry.value(kRewriteCover).toBool()});
    }
    QList<UnwrittenBookFiles> unwritten;
    qsizetype reached = ids.size();                  // the books reached before a stop (all: none came)
    for (qsizetype begin = 0; begin < reached; begin += AppDatabase::kBooksPerRead) {
        const QList<qint64> part = ids.mid(begin, AppDatabase::kBooksPerRead);
        QHash<qint64, AppBookRef> read;
        for (const AppBookRef& book : library.fullBooksByIDs(part))
            if (book)
                read.insert(book->storedID(), book);
        for (qsizetype i = 0; i < part.size(); ++i) {
            // A stop between two books: the rest wait for the next start.
            if (entriesDone && !entriesDone(1)) {
                reached = begin + i;
                break;
            }
            const AppBookRef book = read.value(part.at(i));
            // A row under another uid is another book: the noted one went since.
            if (!book || !book->resource() || book->resource()->uid() != noted.value(book->storedID()).first)
                continue;
            const bool coverChanged = noted.value(book->storedID()).second;
            if (const std::optional<QString> why = rewriteStaleFiles(book, coverChanged, leftovers))
                unwritten.append({book->storedID(), uidOf(book), book->book()->title(), coverChanged, *why});
        }
    }
    const bool stopped = reached < ids.size();
    if (!unwritten.isEmpty() || stopped) {
        QVariantList entries;
        for (const UnwrittenBookFiles& book : std::as_const(unwritten))
            entries.append(noteEntry(book));
        for (qsizetype i = reached; i < ids.size(); ++i)
            entries.append(noteEntry(ids.at(i), noted.value(ids.at(i)).first, noted.value(ids.at(i)).second));
        LibraryPendingNotes::rewrite(note, entries); // refused: the note names them all still
    }
    if (stopped)
        return std::nullopt;
    return unwritten;
}

} // namespace

QList<UnwrittenBookFiles> settleLeftSaves(AppDatabase& db, const QSet<qint64>& notedNow)
{
    const FolderItem root = db.rootFolder();
    if (root.isNull() || !root.child(LibraryPendingNotes::kFolder).isFolder())
        return {};
    QList<UnwrittenBookFiles> left;
    for (const LibraryPendingNotes::Note& note : LibraryPendingNotes::read(root)) {
        if (note.kind != LibraryPendingNotes::kRewrites)
            continue;                                // the start's to settle
        const std::optional<QList<UnwrittenBookFiles>> unwritten = settleRewrites(db, note, Leftovers::Keep, notedNow);
        if (!unwritten)
            continue;
        if (unwritten->isEmpty())
            LibraryPendingNotes::settle(note);
        left += *unwritten;
    }
    return left;
}

std::optional<QList<UnwrittenBookFiles>> recoverSavedBooksFiles(AppDatabase& library,
                                                                const LibraryPendingNotes::Note& note,
                                                                const std::function<bool(qint64 count)>& entriesDone)
{
    return settleRewrites(library, note, Leftovers::Remove, {}, entriesDone);
}
