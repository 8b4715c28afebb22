#include "library/LibraryPendingNotes.h"

#include "base/ZNTBundledApp.h"
#include "core/Dictionary.h"
#include "core/ErrorReport.h"
#include "core/FileSaver.h"
#include "core/ZNTXmlPlistParser.h"
#include "library/AppLibraryStatus.h"
#include "library/LibraryHold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <mutex>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keys and names of a note (frozen).
constexpr QLatin1String kKindKey{"kind"};
constexpr QLatin1String kEntriesKey{"entries"};
constexpr QLatin1String kMarkedKey{"marked"};
constexpr QLatin1String kNoteEnding{".plist"};
constexpr QLatin1String kLockEnding{".lock"};

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// What a note's failure is about, in words: "<what> “<note>” ... “<library>”."
// and why, the system's words.
void reportNoteFailure(const char* what, const FolderItem& note, const QString& why, int code = 1)
{
    const FolderItem folder = note.parent();
    const FolderItem library = folder.isNull() ? FolderItem() : folder.parent();
    reportError({code != 0 ? code : 1,
                 ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(AppLibraryStatus::localized(what),
                                                                       {note.name(), library.path()}),
                 QStringLiteral("LibraryPendingNotes"), why, QString()});
}

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)) + u'.';
}

// The part of a name in the notes' folder that ties it to its note: the
// note's own name without its ending, for the note, its lock and the
// temporary files of its saves (which begin with it, or with a dot and it).
QString stemOf(const QString& name)
{
    const QString bare = name.startsWith(u'.') ? name.mid(1) : name;
    return bare.section(u'.', 0, 0);
}

// Whether fd is still the file at path (not deleted since it was opened).
bool isFileAt(int fd, const QString& path)
{
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::stat(nativePath(path).constData(), &there) == 0
           && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

// The notes' locks this process owns, as writer or as reader, by path:
// where the file system keeps no locks, they alone keep a note of this
// process from a reader of this process.
std::mutex gOwnedLock;
QSet<QString> gOwned;                                // guarded by gOwnedLock

bool own(const QString& path)
{
    std::lock_guard lock(gOwnedLock);
    if (gOwned.contains(path))
        return false;
    gOwned.insert(path);
    return true;
}

void disown(const QString& path)
{
    std::lock_guard lock(gOwnedLock);
    gOwned.remove(path);
}

// A lock taken, let go (and its file closed) with the last handle.
struct HeldLock {
    HeldLock(int held, const QString& lockPath) : fd(held), path(lockPath) {}
    ~HeldLock()
    {
        ::close(fd);
        disown(path);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    int fd;
    QString path;
};

enum class Owner { Gone, AtWork };

// Takes the lock at path for a reader: held (into lock) when its owner is
// gone; none and Gone when there is no lock file (a note of an earlier
// version, or one whose owner went before it locked). Where the file system
// keeps no locks, the owner named in the lock file decides (its writer
// names itself there then).
Owner takeLock(const QString& path, std::shared_ptr<void>& lock)
{
    if (!own(path))
        return Owner::AtWork;                        // this process's own
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        disown(path);
        return Owner::Gone;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0
        && (errno == EWOULDBLOCK || (LibraryHold::Holder::aliveIn(fd) && !LibraryHold::Holder::readFrom(fd).isThisProcess()))) {
        ::close(fd);
        disown(path);
        return Owner::AtWork;
    }
    lock = std::make_shared<HeldLock>(fd, path);
    return Owner::Gone;
}

// Whether item is a folder itself, not a link to one.
bool isPlainFolder(const FolderItem& item)
{
    struct stat info {};
    return ::lstat(nativePath(item.path()).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes a note's file whole: its kind and its count entries, each made
// as it is written (a note of a hundred thousand books never stands whole).
bool writeNoteFile(const FolderItem& file, const QString& kind, bool marked, qsizetype count,
                   const std::function<QVariant(qsizetype)>& entryAt)
{
    Dictionary root = Dictionary::create();
    root.setValue(QString(kKindKey), kind);
    if (marked)
        root.setValue(QString(kMarkedKey), true);
    FileSaver saver(file);
    const bool saved = saver.open()
        && ZNTCoreLib::ZNTXmlPlistParser::streamDictionaryWithList(
               root, QString(kEntriesKey), count, entryAt, [&](const QByteArray& bytes) { return saver.write(bytes); })
        && saver.commit();
    if (saved)
        return true;
    const FileSaver::Failure failure = saver.failure();
    // The system's error number travels as the code: the work refused says why in its words.
    reportNoteFailure("The note “^0” of work in flight in the library “^1” could not be written.", file,
                      failure.text(), failure.code);
    return false;
}

bool writeNoteFile(const FolderItem& file, const QString& kind, bool marked, const QVariantList& entries)
{
    return writeNoteFile(file, kind, marked, entries.size(), [&](qsizetype i) { return entries.at(i); });
}

// Deletes path; a file already gone is no failure (nothing of it is left).
void removeNoteFile(const FolderItem& file, const char* what)
{
    if (::unlink(nativePath(file.path()).constData()) != 0 && errno != ENOENT)
        reportNoteFailure(what, file, systemWords(errno));
}

} // namespace

namespace LibraryPendingNotes {

QList<Note> read(const FolderItem& libraryFolder)
{
    QList<Note> notes;
    const FolderItem folder = libraryFolder.isNull() ? FolderItem() : libraryFolder.child(kFolder);
    // Only a folder of its own: one planted as a link leads elsewhere, where
    // what is no note would be deleted.
    if (folder.isNull() || !isPlainFolder(folder))
        return notes;
    const QFileInfoList files =
        QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // The notes first: what lies beside them belongs to one, or to none.
    QSet<QString> atWork;                            // stems of notes whose owner is at work
    QSet<QString> taken;                             // stems of notes read (their locks held here)
    QList<QFileInfo> others;
    for (const QFileInfo& info : files) {
        const bool named = !info.fileName().startsWith(u'.') && info.fileName().endsWith(kNoteEnding);
        if (!named || info.isSymLink()) {
            others.append(info);
            continue;
        }
        const QString stem = stemOf(info.fileName());
        Note note{FolderItem(info.absoluteFilePath()), QString(), {}, nullptr, false};
        if (takeLock(folder.child(stem + kLockEnding).path(), note.owner) == Owner::AtWork) {
            atWork.insert(stem);                     // its owner is at work: its work is in flight
            continue;
        }
        const ZNTCoreLib::ZNTXmlPlistParser reader = ZNTCoreLib::ZNTXmlPlistParser::fromStoredFile(note.file);
        const QVariant data = reader.isValid() ? reader.data() : QVariant();
        if (data.metaType() == QMetaType::fromType<QVariantList>()) {
            note.kind = kCopies;                     // as copies were noted first
            note.entries = data.toList();
        } else if (const Dictionary root = Dictionary::fromVariant(data); !root.isNull()) {
            note.kind = root.value(QString(kKindKey)).toString();
            note.entries = root.value(QString(kEntriesKey)).toList();
            note.marked = root.value(QString(kMarkedKey)).toBool();
        }
        if (note.kind.isEmpty()) {
            // No note at all (its owner died before it was whole): nothing
            // was done after it.
            others.append(info);
            continue;
        }
        taken.insert(stem);
        notes.append(note);
    }
    for (const QFileInfo& info : std::as_const(others)) {
        const QString stem = stemOf(info.fileName());
        if (atWork.contains(stem))
            continue;                                // a save or the lock of a note at work
        // A note read is settled with its lock, held here meanwhile; a save
        // of it that a kill stopped goes now (its owner is gone).
        if (taken.contains(stem) && info.fileName() == stem + kLockEnding)
            continue;
        // A lock without a note goes only once it is taken: its owner may
        // be about to write its note.
        std::shared_ptr<void> lock;
        if (info.fileName().endsWith(kLockEnding) && !info.isSymLink()
            && takeLock(info.absoluteFilePath(), lock) == Owner::AtWork)
            continue;
        QFile::remove(info.absoluteFilePath());
    }
    return notes;
}

void settle(const Note& note)
{
    removeNoteFile(note.file, "The note “^0” of work in flight in the library “^1” could not be deleted.");
    const FolderItem lock = note.file.parent().child(stemOf(note.file.name()) + kLockEnding);
    removeNoteFile(lock, "The lock “^0” of a note of work in flight in the library “^1” could not be deleted.");
}

bool rewrite(const Note& note, const QVariantList& entries)
{
    return !note.file.isNull() && writeNoteFile(note.file, note.kind, note.marked, entries);
}

} // namespace LibraryPendingNotes

LibraryPendingNote::LibraryPendingNote(const FolderItem& libraryFolder, const QString& kind, bool marked)
    : mLibraryFolder(libraryFolder), mKind(kind), mMarked(marked)
{
}

LibraryPendingNote::~LibraryPendingNote()
{
    pp_letGo();
}

void LibraryPendingNote::pp_letGo()
{
    if (mLock < 0)
        return;
    // A name written where no locks are kept: cleared, so that a reader
    // takes the note now.
    if (mNamed)
        [[maybe_unused]] const int cleared = ::ftruncate(mLock, 0);
    ::close(std::exchange(mLock, -1));
    disown(mLockPath);
    mNamed = false;
}

bool LibraryPendingNote::write(const QVariantList& entries)
{
    return write(entries.size(), [&](qsizetype i) { return entries.at(i); });
}

bool LibraryPendingNote::write(qsizetype count, const std::function<QVariant(qsizetype)>& entryAt)
{
    constexpr const char* kNotWritten = "The note “^0” of work in flight in the library “^1” could not be written.";
    if (mFile.isNull()) {
        const FolderItem folder =
            mLibraryFolder.isNull() ? FolderItem() : mLibraryFolder.child(LibraryPendingNotes::kFolder);
        const FolderItem file =
            folder.isNull() ? FolderItem() : folder.child(QUuid::createUuid().toString(QUuid::WithoutBraces) + kNoteEnding);
        // Only the notes' own folder is made: a library folder that is gone
        // (moved, renamed or deleted while open) is never made again here,
        // nor is a note put in another folder made at its path.
        const LibraryHold::Ref hold = LibraryHold::held(mLibraryFolder);
        const bool libraryGone = (!mLibraryFolder.isNull() && !mLibraryFolder.isFolder()) || (hold && hold->folderGone());
        const bool made = !file.isNull() && !libraryGone
            && (::mkdir(nativePath(folder.path()).constData(), 0777) == 0 || (errno == EEXIST && isPlainFolder(folder)));
        if (!made) {
            reportNoteFailure(kNotWritten, file.isNull() ? FolderItem(mLibraryFolder.path() + u'/' + LibraryPendingNotes::kFolder) : file,
                              libraryGone ? AppLibraryStatus::cause(AppLibraryStatus::FolderGone)
                                          : AppLibraryStatus::localized("Its folder could not be made."));
            return false;
        }
        // Locked before the note exists. A reader that found the lock
        // without its note in between deleted it: it is made again.
        const QString lockPath = folder.child(stemOf(file.name()) + kLockEnding).path();
        own(lockPath);
        int error = 0;
        for (int attempt = 0; attempt < 3 && mLock < 0; ++attempt) {
            const int fd = ::open(nativePath(lockPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = errno;
                break;
            }
            // A file system that keeps no locks (a failure other than an
            // interruption): the lock file names this process instead.
            bool locked = ::flock(fd, LOCK_EX) == 0;
            const bool named = !locked && errno != EINTR && LibraryHold::Holder::writeThisProcess(fd);
            locked = locked || named;
            if (locked && isFileAt(fd, lockPath)) {
                mLock = fd;
                mNamed = named;
                continue;
            }
            ::close(fd);
            ::unlink(nativePath(lockPath).constData()); // ours (made exclusively) unless a reader took it away
        }
        if (mLock < 0) {
            disown(lockPath);
            const int why = error ? error : EAGAIN;
            reportNoteFailure(kNotWritten, file, FileSaver::reasonFor(why) + QStringLiteral(" (") + systemWords(why) + u')', why);
            return false;
        }
        mLockPath = lockPath;
        mFile = file;
        bool written = false;
        try {
            written = writeNoteFile(mFile, mKind, mMarked, count, entryAt);
        } catch (...) {
            remove();                                // an entry that could not be made: no lock left either
            throw;
        }
        if (written)
            return true;
        // No note, then no lock of one: a full disk must not leave it for the next start.
        remove();
        return false;
    }
    return writeNoteFile(mFile, mKind, mMarked, count, entryAt);
}

void LibraryPendingNote::remove()
{
    if (mFile.isNull())
        return;
    LibraryPendingNotes::settle({mFile, mKind, {}, nullptr, mMarked});
    mNamed = false;                                  // its lock file is gone
    pp_letGo();
    mFile = FolderItem();
}
