// AppBookFiles: copies into the library, the metadata folder, the notes of
// copies in flight and their recovery.
#include "services/AppBookFiles.h"

#include "model/book/AppBookFolder.h"
#include "services/AppBookFilesPrivate.h"
#include "services/SavedBookFiles.h"
#include "core/FileUtilities.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBLocation.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryMaintenance.h"
#include "library/LibraryNoteMarks.h"
#include "library/LibraryPendingNotes.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <QScopeGuard>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kCopyPiece = 64 * 1024;

QMutex gHookLock;
AppBookFiles::CopyHook gCopyHook; // guarded by gHookLock
AppBookFiles::FlushHook gFlushHook; // guarded by gHookLock
AppBookFiles::StepHook gStepHook; // guarded by gHookLock

// The default store writes through the owning library's one connection:
// one call at a time.
QMutex gStoreLock;

AppBookFiles::CopyHook copyHook()
{
    QMutexLocker lock(&gHookLock);
    return gCopyHook;
}

AppBookFiles::FlushHook flushHook()
{
    QMutexLocker lock(&gHookLock);
    return gFlushHook;
}

} // namespace

void bookfiles::step(AppBookFiles::CopyStep step, const FolderItem& item)
{
    AppBookFiles::StepHook hook;
    {
        QMutexLocker lock(&gHookLock);
        hook = gStepHook;
    }
    if (hook)
        hook(step, item);
}

bool bookfiles::commitNotedThen(AppDatabase& db, const QString& kind,
                                const std::function<std::optional<QVariantList>()>& writeRows,
                                const std::function<QVariantList()>& files)
{
    // The rows of saved books are there whether or not the save committed:
    // the library marks the note's commit. Removed books tell by their rows.
    const bool marked = kind == LibraryPendingNotes::kRewrites;
    LibraryPendingNote note(db.rootFolder(), kind, marked);
    const bool committed = AppLibraryWriter::inOneTransaction(db, [&] {
        const std::optional<QVariantList> entries = writeRows();
        if (!entries)
            return false;
        if (entries->isEmpty())
            return true;
        if (!note.write(*entries))
            return false;
        step(AppBookFiles::CopyStep::Noted, note.file());
        if (!marked)
            return true;
        const ZNTDatabaseLib::SQLiteConnectionRef connection = db.connection().sqlite();
        if (!connection || !LibraryNoteMarks::mark(*connection, note.file()))
            return false;
        step(AppBookFiles::CopyStep::Marked, note.file());
        return true;
    });
    if (!committed) {
        note.remove();
        return false;
    }
    step(AppBookFiles::CopyStep::Committed);
    const QVariantList left = files();
    if (left.isEmpty())
        note.remove();
    else
        note.write(left);                            // refused: it names them all still
    return true;
}

namespace {

using bookfiles::step;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A file written under a temporary name beside the file it is to become,
// still open; or a folder (a book kept as a folder of files) copied whole
// under such a name, its files flushed as they were written. Closing it,
// putting it in place or dropping it ends it.
class TemporaryFile {
public:
    explicit TemporaryFile(const FolderItem& destination) : mDestination(destination) {}
    ~TemporaryFile() { drop(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the temporary file; the system's error number on failure.
    int create(mode_t mode)
    {
        mPath = nativePath(mDestination.parent().path() + u'/' + AppBookFiles::kTemporaryPrefix
                           + QStringLiteral("XXXXXX") + AppBookFiles::kTemporarySuffix);
        mFd = ::mkstemps(mPath.data(), int(AppBookFiles::kTemporarySuffix.size()));
        if (mFd < 0) {
            mPath.clear();
            return errno;
        }
        ::fchmod(mFd, mode);
        return 0;
    }
    // Makes the temporary folder, held open; the system's error number on failure.
    int createFolder(mode_t mode)
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const QString name = AppBookFiles::kTemporaryPrefix + QUuid::createUuid().toString(QUuid::Id128).left(12)
                               + AppBookFiles::kTemporarySuffix;
            mPath = nativePath(mDestination.parent().path() + u'/' + name);
            if (::mkdir(mPath.constData(), mode) == 0) {
                mFolder = true;
                mFd = ::open(mPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                return mFd < 0 ? errno : 0;
            }
            if (errno != EEXIST)
                break;
        }
        const int error = errno;
        mPath.clear();
        return error;
    }
    QString path() const { return QFile::decodeName(mPath); }
    int fd() const { return mFd; }
    // For a folder: how many of the source's items were not copied (links,
    // pipes, devices).
    int leftOut() const { return mLeftOut; }
    void setLeftOut(int count) { mLeftOut = count; }
    // Starts writing the bytes to the disk without waiting for them, so that
    // a later flush finds most of them written.
    void startFlush() const
    {
        if (!mFolder)
            ::sync_file_range(mFd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    int flush() const { return (mFolder ? ::fsync(mFd) : ::fdatasync(mFd)) == 0 ? 0 : errno; }
    // Closes the file and renames it over the destination (a folder only
    // where none is).
    int putInPlace()
    {
        const int fd = std::exchange(mFd, -1);
        if (::close(fd) != 0 || ::rename(mPath.constData(), nativePath(mDestination.path()).constData()) != 0)
            return errno;
        mPath.clear();
        return 0;
    }
    void drop()
    {
        if (mFd >= 0)
            ::close(std::exchange(mFd, -1));
        if (!mPath.isEmpty()) {
            if (mFolder)
                ZNTCoreLib::recursiveDelete(FolderItem(path())); // names that are not UTF-8 too
            else
                ::unlink(mPath.constData());
        }
        mPath.clear();
    }

private:
    FolderItem mDestination;
    QByteArray mPath;
    int mFd = -1;
    bool mFolder = false;
    int mLeftOut = 0;
};

void reportCopyFailure(const FolderItem& source, const FolderItem& destination, const QString& what, int error)
{
    bookfiles::reportFailure(QStringLiteral("Could not copy %1 to %2 (%3)").arg(source.path(), destination.path(), what),
                             error);
}

// Copies the open file in into out, in pieces; 0, or the system's error
// number with what failed. The copy hook hears destination's progress.
int copyContent(int in, int out, const FolderItem& destination, qint64 size, QString& what)
{
    const AppBookFiles::CopyHook hook = copyHook();
    // In the kernel where the file systems can (no pass through this
    // process's memory), else through a buffer.
    bool inKernel = true;
    QByteArray buffer;
    qint64 written = 0;
    for (;;) {
        ssize_t n = 0;
        if (inKernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(kCopyPiece), 0);
            if (n < 0 && written == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                buffer.resize(kCopyPiece);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                what = QStringLiteral("writing the copy");
                return errno;
            }
        } else {
            n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                what = QStringLiteral("reading the source");
                return errno;
            }
            if (n > 0 && !writeAll(out, buffer.constData(), n)) {
                what = QStringLiteral("writing the copy");
                return errno;
            }
        }
        if (n == 0)
            return 0;
        written += n;
        if (hook && !hook(destination, written, size)) {
            what = QStringLiteral("interrupted");
            return EIO;
        }
    }
}

// How deep a book kept as a folder may nest its folders: no book's pages
// lie deeper, and removing a folder holds one of its levels open at a time
// for each level (ZNTCoreLib::recursiveDelete).
constexpr int kMaxFolderDepth = 100;
constexpr int kTooDeep = -1;                         // copyFolderContent's answer past it (no error number)

// Copies the files and folders of the open folder from into the open folder
// to, level by level (a list of the folders still to copy, never a call
// per level, and two folders open at a time whatever the depth), by the
// bytes of their names (a name that is not UTF-8 is copied as it is), each
// file flushed. A link is never followed nor copied (what it names lies
// outside the book), nor is a pipe or a device; leftOut counts them. 0, or
// the system's error with what failed (kTooDeep past kMaxFolderDepth): a
// folder that cannot be read fails the copy, never leaves a part of it out.
int copyFolderContent(int from, int to, const FolderItem& destination, int& leftOut, QString& what)
{
    const auto failed = [&what](const char* doing) {
        const int error = errno;                     // before anything else may set it
        what = QLatin1String(doing);
        return error;
    };
    struct Level {
        QByteArray path;                             // relative to both folders; "." for the top
        int depth;
    };
    std::vector<Level> levels{{QByteArrayLiteral("."), 0}};
    while (!levels.empty()) {
        const Level level = std::move(levels.back());
        levels.pop_back();
        const int in = ::openat(from, level.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return failed("reading the source");
        DIR* const listing = ::fdopendir(in);
        if (!listing) {
            const int error = errno;
            ::close(in);
            what = QStringLiteral("reading the source");
            return error;
        }
        const auto closeListing = qScopeGuard([listing] { ::closedir(listing); });
        const int out = ::openat(to, level.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (out < 0)
            return failed("creating the copy");
        const auto closeOut = qScopeGuard([out] { ::close(out); });
        std::vector<QByteArray> names;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(listing);
            if (!entry) {
                if (errno != 0)
                    return failed("reading the source");
                break;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        for (const QByteArray& name : names) {
            struct stat status {};
            if (::fstatat(in, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return failed("reading the source");
            if (S_ISDIR(status.st_mode)) {
                if (level.depth + 1 > kMaxFolderDepth)
                    return kTooDeep;
                if (::mkdirat(out, name.constData(), (status.st_mode & 0777) | S_IRWXU) != 0)
                    return failed("creating the copy");
                levels.push_back({level.path == "." ? name : level.path + '/' + name, level.depth + 1});
                continue;
            }
            if (!S_ISREG(status.st_mode)) {
                ++leftOut;                           // a link, a pipe, a device: no part of a book
                continue;
            }
            // Not blocking: a pipe put in the file's place meanwhile is refused, never waited on.
            const int file = ::openat(in, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file < 0)
                return failed("opening the source");
            const auto closeFile = qScopeGuard([file] { ::close(file); });
            if (::fstat(file, &status) != 0)
                return failed("reading the source");
            if (!S_ISREG(status.st_mode)) {
                ++leftOut;
                continue;
            }
            const int copied = ::openat(out, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                        (status.st_mode & 0777) | S_IRUSR | S_IWUSR);
            if (copied < 0)
                return failed("creating the copy");
            const auto closeCopy = qScopeGuard([copied] { ::close(copied); });
            if (const int error = copyContent(file, copied, destination, qint64(status.st_size), what))
                return error;
            if (::fdatasync(copied) != 0)
                return failed("flushing the copy");
        }
    }
    return 0;
}

// Writes source into a new temporary file beside destination (not yet
// flushed), or a folder source into a temporary folder there; none after a
// failure (reported, the temporary copy gone).
std::unique_ptr<TemporaryFile> writeCopy(const FolderItem& source, const FolderItem& destination)
{
    const auto fail = [&](const QString& what, int error) -> std::unique_ptr<TemporaryFile> {
        reportCopyFailure(source, destination, what, error);
        return nullptr;
    };
    const int in = ::open(nativePath(source.path()).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(QStringLiteral("opening the source"), errno);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat info {};
    if (::fstat(in, &info) != 0)
        return fail(QStringLiteral("reading the source"), errno);
    auto out = std::make_unique<TemporaryFile>(destination);
    QString what;
    if (S_ISDIR(info.st_mode)) {
        if (const int error = out->createFolder((info.st_mode & 0777) | S_IRWXU))
            return fail(QStringLiteral("creating the copy"), error);
        int leftOut = 0;
        if (const int error = copyFolderContent(in, out->fd(), destination, leftOut, what)) {
            if (error != kTooDeep)
                return fail(what, error);
            bookfiles::reportFailure(QStringLiteral("Could not copy %1 to %2").arg(source.path(), destination.path()),
                                     QStringLiteral("Its folders nest more than %1 levels deep.").arg(kMaxFolderDepth));
            return nullptr;
        }
        out->setLeftOut(leftOut);
        return out;
    }
    if (const int error = out->create((info.st_mode & 0777) | S_IRUSR | S_IWUSR))
        return fail(QStringLiteral("creating the copy"), error);
    if (const int error = copyContent(in, out->fd(), destination, qint64(info.st_size), what))
        return fail(what, error);
    out->startFlush();
    return out;
}

// Flushes a written copy and renames it over its destination; false after
// a failure (reported, the temporary file gone, the destination as it was).
bool putCopyInPlace(TemporaryFile& copy, const FolderItem& source, const FolderItem& destination, bool flush)
{
    if (flush) {
        if (const int error = copy.flush()) {
            copy.drop();
            reportCopyFailure(source, destination, QStringLiteral("flushing the copy"), error);
            return false;
        }
    }
    if (const int error = copy.putInPlace()) {
        copy.drop();
        reportCopyFailure(source, destination, QStringLiteral("putting the copy in place"), error);
        return false;
    }
    step(AppBookFiles::CopyStep::InPlace, destination);
    return true;
}

// Replaces file whole with bytes through a temporary file and a rename,
// flushed first with flush; false after a failure (reported, the file as it
// was). written is the step announced between the write and the rename.
bool replaceWhole(const FolderItem& file, const QByteArray& bytes, bool flush,
                  std::optional<AppBookFiles::CopyStep> written = std::nullopt)
{
    TemporaryFile out(file);
    int error = out.create(0644);
    if (error == 0 && !writeAll(out.fd(), bytes.constData(), bytes.size()))
        error = errno;
    if (error == 0 && flush)
        error = out.flush();
    if (error == 0 && written)
        step(*written, file);
    if (error == 0)
        error = out.putInPlace();
    if (error == 0)
        return true;
    out.drop();
    bookfiles::reportFailure(QStringLiteral("Could not write %1").arg(file.path()), error);
    return false;
}

// A metadata file's place in a book folder (one of AppBook's plain names):
// none when a link was planted there, which writing would follow. What
// AppFileNames::confinedChild answers for such a name, without resolving the
// folder's path again for each file.
FolderItem metadataFileIn(const FolderItem& folder, QLatin1String name)
{
    const FolderItem file = folder.isNull() ? FolderItem() : folder.child(name);
    struct stat info {};
    if (file.isNull() || (::lstat(nativePath(file.path()).constData(), &info) == 0 && S_ISLNK(info.st_mode)))
        return {};
    return file;
}

// The files a book folder holds beside the book's own (AppBook's names).
constexpr QLatin1String kMetadataFileNames[] = {AppBookFolder::kFolderCoverFile, AppBookFolder::kFolderMetadataFile,
                                                AppBookFolder::kFolderReviewsFile};

bool isMetadataFileName(const QString& name)
{
    for (const QLatin1String known : kMetadataFileNames)
        if (name == known)
            return true;
    return false;
}

bool isTemporaryName(const QString& name)
{
    return name.startsWith(AppBookFiles::kTemporaryPrefix) && name.endsWith(AppBookFiles::kTemporarySuffix);
}

// Deletes the temporary copies (files, and folders whole) left in folder
// (links are never touched),
// once per folder; answers how many went.
qint64 removeTemporaryFiles(const FolderItem& folder, QSet<QString>& swept)
{
    if (folder.isNull() || swept.contains(folder.path()))
        return 0;
    swept.insert(folder.path());
    qint64 removed = 0;
    const QFileInfoList files = QDir(folder.path()).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                                  | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files)
        if (isTemporaryName(info.fileName()) && !info.isSymLink() && bookfiles::removeItem(info.filePath()))
            ++removed;
    return removed;
}

// The names of the type folders in a library's "Books".
QSet<QString> typeFolderNames(const FolderItem& library)
{
    const QStringList names = QDir(library.child(AppBookFiles::kBooksFolder).path())
                                  .entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// The type folders ("Books/<type>") of bookFolders that were not there
// before (their names not in before), once each.
QList<FolderItem> typeFoldersMade(const FolderItem& library, const QList<FolderItem>& bookFolders,
                                  const QSet<QString>& before, bookfiles::PathResolver& paths)
{
    QList<FolderItem> made;
    QSet<QString> seen;
    for (const FolderItem& folder : bookFolders) {
        const QStringList levels = paths.relativePath(folder.path(), library).split(u'/');
        if (levels.size() < 3 || levels.first() != AppBookFiles::kBooksFolder || before.contains(levels.at(1))
            || seen.contains(levels.at(1)))
            continue;
        seen.insert(levels.at(1));
        made.append(library.child(AppBookFiles::kBooksFolder).child(levels.at(1)));
    }
    return made;
}

// Deletes the folders below "Books" that the notes point to when a kill left
// them empty (made for a book that was never stored), then the group and
// series folders above them that this leaves empty, then the noted type
// folders ("Books/<type>", noted only by the call that made them) that are
// left empty. Never "Books", never a type folder that was there before,
// never a link, never a folder that holds anything.
void removeEmptyNotedFolders(const FolderItem& root, const QSet<QString>& folders)
{
    // A level that is not there (a folder noted before it was made, and
    // never made) counts as gone: the one above it is next.
    const auto removeIfEmpty = [&](const QStringList& levels) {
        const FolderItem folder = bookfiles::itemBelow(root, levels.join(u'/'));
        if (folder.isNull())
            return false;
        const QFileInfo info(folder.path());
        if (!info.exists() && !info.isSymLink())
            return true;
        return folder.isFolder()
               && QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               && QDir(folder.parent().path()).rmdir(folder.name());
    };
    QList<QStringList> typeFolders;
    for (const QString& relative : folders) {
        QStringList levels = relative.split(u'/', Qt::SkipEmptyParts);
        if (levels.value(0) != AppBookFiles::kBooksFolder)
            continue;
        if (levels.size() == 2) {
            typeFolders.append(levels);              // once the folders below it are gone
            continue;
        }
        for (; levels.size() >= 3 && removeIfEmpty(levels); levels.removeLast()) {  // "Books/<type>/<group>" at the least
        }
    }
    for (const QStringList& levels : std::as_const(typeFolders))
        removeIfEmpty(levels);
}

// The group and series folders above a book folder that went, left empty
// by it (never "Books" or a type folder): a book taken back leaves no empty
// folder behind.
void removeEmptyLevelsAbove(const FolderItem& library, const FolderItem& bookFolder)
{
    const QString relative = library.isNull() ? QString() : bookfiles::relativePath(bookFolder.parent().path(), library);
    if (!relative.isEmpty())
        removeEmptyNotedFolders(library, {relative});
}

// The library-relative paths that the library's stored formats name.
QSet<QString> storedRelativePaths(AppDatabase& library)
{
    QSet<QString> paths;
    const auto connection = library.connection().sqlite();
    if (!connection)
        return paths;
    const auto rows = connection->select(QStringLiteral("SELECT data FROM location WHERE type LIKE ?"),
                                         {QString(u'%' + DBLocation::kLibraryPathTag + u'%')});
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        paths.insert(QString::fromUtf8(rows->value(0).toByteArray()));
    return paths;
}

// Moves a source to the user's trash. Qt moves the file into "files" of the
// working folder when it cannot make the trash folder: it is made first, and
// a file that still lands anywhere but a trash is put back.
bool moveToTrash(const QString& path)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data + QStringLiteral("/Trash/files"))
        || !QDir().mkpath(data + QStringLiteral("/Trash/info")))
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    const QFileInfo moved(inTrash);
    const QString trash = moved.absoluteDir().absolutePath();
    if (moved.isAbsolute() && QFileInfo(trash).fileName() == QLatin1String("files")
        && (trash.contains(QLatin1String("/Trash/")) || trash.contains(QLatin1String("/.Trash"))))
        return true;
    QFile::rename(inTrash, path);
    return false;
}

} // namespace

namespace bookfiles {

FolderItem itemBelow(const FolderItem& root, const QString& relative)
{
    FolderItem item = root;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        item = AppFileNames::confinedChild(item, part);
        if (item.isNull())
            return {};
    }
    return item == root ? FolderItem() : item;
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool removeFile(const QString& path)
{
    QFile file(path);
    if (file.remove())
        return true;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;                                 // gone already: nothing is left to delete
    reportFailure(QStringLiteral("Could not delete %1").arg(path), file.errorString());
    return false;
}

bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return removeFile(path);
    // Links inside are removed, never followed; names that are not UTF-8 go too.
    if (ZNTCoreLib::recursiveDelete(FolderItem(path)) == 0 || !QFileInfo::exists(path))
        return true;
    reportFailure(QStringLiteral("Could not delete %1").arg(path), QStringLiteral("Some of the files in it could not be deleted."));
    return false;
}

} // namespace bookfiles

void AppBookFiles::testOnlySetCopyHook(CopyHook hook)
{
    QMutexLocker lock(&gHookLock);
    gCopyHook = std::move(hook);
}

void AppBookFiles::testOnlySetFlushHook(FlushHook hook)
{
    QMutexLocker lock(&gHookLock);
    gFlushHook = std::move(hook);
}

void AppBookFiles::testOnlySetStepHook(StepHook hook)
{
    QMutexLocker lock(&gHookLock);
    gStepHook = std::move(hook);
}

// ---- The journal of one call's copies

AppBookFiles::CopyJournal::CopyJournal(const FolderItem& libraryFolder)
    : mLibraryFolder(libraryFolder), mNote(libraryFolder, LibraryPendingNotes::kCopies)
{
}

AppBookFiles::CopyJournal::~CopyJournal()
{
    if (!mDone)
        undo();
}

bool AppBookFiles::CopyJournal::pp_write(const QStringList& entries, bool keep)
{
    QVariantList list;
    for (const QString& entry : entries)
        list.append(entry);
    if (!mNote.write(list))
        return false;                                // reported
    if (!keep)
        return true;
    mNoted = entries;
    step(CopyStep::Noted, mNote.file());
    return true;
}

bool AppBookFiles::CopyJournal::note(const FolderItem& destination)
{
    return note({destination}, {});
}

bool AppBookFiles::CopyJournal::note(const QList<FolderItem>& destinations, const QList<FolderItem>& folders)
{
    QStringList entries = mNoted;
    bookfiles::PathResolver paths;                   // a note's entries lie in few folders
    const auto add = [&](const FolderItem& item, const QString& ending) {
        const QString relative = paths.relativePath(item.path(), mLibraryFolder);
        if (relative.isEmpty()) {
            bookfiles::reportFailure(QStringLiteral("Could not note %1 for the library %2").arg(item.path(), mLibraryFolder.path()),
                                     QStringLiteral("It does not lie inside the library's folder."));
            return false;
        }
        entries.append(relative + ending);
        return true;
    };
    for (const FolderItem& folder : folders)
        if (!add(folder, QStringLiteral("/")))
            return false;
    for (const FolderItem& destination : destinations)
        if (!add(destination, QString()))
            return false;
    return pp_write(entries);
}

bool AppBookFiles::CopyJournal::noteFoldersToBe(const QStringList& folders)
{
    // Not kept among the entries: the next note names the folders made.
    return pp_write(mNoted + folders, false);
}

void AppBookFiles::CopyJournal::made(const FolderItem& destination, bool wasNew, const DBResourceFormatRef& format,
                                     const AppBook::DataReferenceRef& previous, const FolderItem& source,
                                     Release release)
{
    QMutexLocker lock(&mMadeLock);
    mMade.append(Made{destination, wasNew, format, previous, source, release});
}

void AppBookFiles::CopyJournal::madeMetadata(const AppBookRef& book, const FolderItem& file)
{
    QMutexLocker lock(&mMadeLock);
    mMetadataMade.append({book, file});
}

void AppBookFiles::CopyJournal::leaveNoted()
{
    mDone = true;
}

void AppBookFiles::CopyJournal::commit()
{
    mDone = true;
    mNote.remove();
    for (const Made& copy : std::as_const(mMade)) {
        if (copy.release == Release::Keep || !copy.source.exists())
            continue;
        if (copy.release == Release::Delete)
            bookfiles::removeItem(copy.source.path());
        else if (!moveToTrash(copy.source.path()))
            bookfiles::reportFailure(QStringLiteral("Could not move %1 to the trash").arg(copy.source.path()),
                                     QStringLiteral("The trash refused it: the file stays where it was."));
    }
}

void AppBookFiles::CopyJournal::pp_undo(const Made& copy)
{
    copy.format->setLocation(copy.previous);
    if (copy.wasNew)
        bookfiles::removeItem(copy.destination.path());
}

void AppBookFiles::CopyJournal::pp_undoMetadata(const FolderItem& file) const
{
    if (QFileInfo(file.path()).isFile())
        bookfiles::removeFile(file.path());
    if (QDir().rmdir(file.parent().path())) {        // only when nothing else is in it
        bookfiles::releaseFolderClaim(file.parent().path()); // gone: no book's any more
        removeEmptyLevelsAbove(mLibraryFolder, file.parent());
    }
}

void AppBookFiles::CopyJournal::undoCopiesOf(const AppBookRef& book)
{
    AppBook::FormatList formats = book->availableFormats();
    formats.append(book->availableLocalizations());
    for (qsizetype i = mMade.size() - 1; i >= 0; --i) {
        if (formats.contains(mMade.at(i).format)) {
            pp_undo(mMade.at(i));
            mMade.removeAt(i);
        }
    }
    // Then the metadata files, so that the folder is empty for its removal.
    for (qsizetype i = mMetadataMade.size() - 1; i >= 0; --i) {
        if (mMetadataMade.at(i).first == book) {
            pp_undoMetadata(mMetadataMade.at(i).second);
            mMetadataMade.removeAt(i);
        }
    }
}

void AppBookFiles::CopyJournal::undo()
{
    mDone = true;
    for (qsizetype i = mMade.size() - 1; i >= 0; --i)
        pp_undo(mMade.at(i));
    mMade.clear();
    for (const auto& [book, file] : std::as_const(mMetadataMade))
        pp_undoMetadata(file);
    mMetadataMade.clear();
    mNote.remove();
}

// ---- Names and copies

QString AppBookFiles::copyName(const QString& title, qint64 id, const QString& sourceName, bool renaming,
                               const QString& language, bool translated)
{
    if (translated && !AppFileNames::isLanguageCode(language))
        return {};
    const QString idText = u'_' + QString::number(id);
    const QString languageText = translated ? QString(u'_' + language) : QString();
    QStringList pieces = sourceName.split(u'.');
    const bool hasExtension = pieces.size() > 1 && !pieces.last().isEmpty();
    if (renaming || !hasExtension) {
        const QString ending = hasExtension ? QString(u'.' + pieces.last()) : QString();
        const qsizetype reserved = (idText + languageText + ending).toUtf8().size();
        QString base = renaming ? AppFileNames::safeName(title, QStringLiteral("Untitled"), reserved) : sourceName;
        while (base.endsWith(u'.'))
            base.chop(1);
        return base + idText + languageText + ending;
    }
    pieces.first() += idText;
    if (!translated || pieces.contains(languageText))
        return pieces.join(u'.');
    // "a.b.epub" -> "a_12" "b" "_fr" ".epub": the inner dots go.
    const QString last = pieces.takeLast();
    pieces << languageText << (u'.' + last);
    return pieces.join(QString());
}

// One format's copy, from its plan to its place.
struct AppBookFiles::PlannedCopy {
    qsizetype book = 0;                              // its book's position in the call
    DBResourceFormatRef format;
    FolderItem source;
    FolderItem destination;
    FolderItem library;
    QString relative;                                // of the destination, in the library
    bool wasNew = false;
    CopyJournal::Release release = CopyJournal::Release::Keep;
    std::unique_ptr<TemporaryFile> written;          // the copy, until it is in place
    bool flushed = false;                            // written and on the disk

    // The copy is in place: the format names it, the journal holds it. A
    // moved folder whose links or special files were left out stays where
    // it was: deleting it would take them with it.
    void made(CopyJournal& journal) const
    {
        CopyJournal::Release kept = release;
        if (release == CopyJournal::Release::Delete && written && written->leftOut() > 0) {
            kept = CopyJournal::Release::Keep;
            bookfiles::reportFailure(QStringLiteral("%1 was copied into the library, not moved").arg(source.path()),
                                     QStringLiteral("It holds links or special files (pipes, devices) that are no part of a "
                                                    "book and were not copied: the folder stays where it was."));
        }
        journal.made(destination, wasNew, format, format->location(), source, kept);
        format->setLocation(
            std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(), DBLocation::libraryRelativeKind()));
    }
};

std::optional<AppBookFiles::PlannedCopy>
AppBookFiles::pp_planCopy(const FolderItem& folder, const DBResourceFormatRef& format, const AppBookRef& book,
                          bool copy, const FolderItem& libraryFolder, CopyJournal* journal, bool& done,
                          bookfiles::PathResolver& paths, qint64 newID) const
{
    done = false;
    if (folder.isNull() || !format || !format->location() || !book || !book->book())
        return std::nullopt;
    ZNTCoreLib::ZNTDataReference reference(*format->location()); // file() keeps a status: the format's stays
    const FolderItem source = reference.file();
    const QFileInfo sourceInfo(source.path());
    if (!source.isNull() && sourceInfo.isDir() && sourceInfo.isSymLink()) {
        // What it names may hold the library itself: a folder is copied from where it lies.
        bookfiles::reportFailure(QStringLiteral("Could not copy %1 into the library").arg(source.path()),
                                 QStringLiteral("It is a link to a folder (%1): a book kept as a folder is copied from "
                                                "the folder itself.").arg(sourceInfo.symLinkTarget()));
        return std::nullopt;
    }
    if (source.isNull() || !(sourceInfo.isFile() || sourceInfo.isDir()))
        return std::nullopt;                         // a library-relative location, or no file (nor a book's folder)
    const bool renaming = mPreferences ? mPreferences->changeFileNameAfterCopy() : true;
    const QString name = copyName(book->book()->title(), pp_idForNames(book, newID), source.name(), renaming,
                                  format->localizedLanguage(), format->isLocalized());
    const FolderItem destination = name.isEmpty() ? FolderItem() : AppFileNames::confinedChild(folder, name);
    if (destination.isNull()) {
        bookfiles::reportFailure(QStringLiteral("Could not copy %1 into the library").arg(source.path()),
                                 format->isLocalized() && !AppFileNames::isLanguageCode(format->localizedLanguage())
                                     ? QStringLiteral("Its language “%1” is no language code.").arg(format->localizedLanguage())
                                     : QStringLiteral("No name for it can be made in the book's folder."));
        return std::nullopt;
    }
    const FolderItem library = !libraryFolder.isNull() && libraryFolder.isFolder() ? libraryFolder
                                                                                  : pp_libraryFolderOf(book);
    if (paths.canonicalPath(source.path()) == paths.canonicalPath(destination.path())) {
        // Already in place under its name: nothing to copy or release.
        const auto location = p_createDataReferenceForRelativePath(destination.path(), library);
        if (!location)
            return std::nullopt;
        if (journal)
            journal->made(destination, false, format, format->location(), source, CopyJournal::Release::Keep);
        format->setLocation(location);
        done = true;
        return std::nullopt;
    }
    // Worked out before the copy: the name resolves the same afterwards.
    const QString relative = paths.relativePath(destination.path(), library);
    if (relative.isEmpty()) {
        bookfiles::reportFailure(QStringLiteral("Could not copy %1 to %2").arg(source.path(), destination.path()),
                                 QStringLiteral("The place does not lie inside the library's folder %1.").arg(library.path()));
        return std::nullopt;
    }
    struct stat existing {};
    const bool wasNew = ::lstat(nativePath(destination.path()).constData(), &existing) != 0;
    CopyJournal::Release release = CopyJournal::Release::Keep;
    if (!paths.isOwnedByALibrary(source)) {
        if (!copy)
            release = CopyJournal::Release::Delete;
        else if (mPreferences && mPreferences->moveToTrashAfterCopy())
            release = CopyJournal::Release::Trash;
    }
    PlannedCopy plan;
    plan.format = format;
    plan.source = source;
    plan.destination = destination;
    plan.library = library;
    plan.relative = relative;
    plan.wasNew = wasNew;
    plan.release = release;
    return plan;
}

bool AppBookFiles::pp_bookCopyFormatToLibrary(const FolderItem& folder, const DBResourceFormatRef& format,
                                              const AppBookRef& book, bool copy, const FolderItem& libraryFolder,
                                              CopyJournal* journal) const
{
    bool done = false;
    bookfiles::PathResolver paths;
    std::optional<PlannedCopy> plan = pp_planCopy(folder, format, book, copy, libraryFolder, journal, done, paths);
    if (!plan)
        return done;
    std::optional<CopyJournal> own;
    if (!journal)
        journal = &own.emplace(plan->library);
    if (!journal->note(plan->destination))
        return false;
    plan->written = writeCopy(plan->source, plan->destination);
    if (!plan->written || !putCopyInPlace(*plan->written, plan->source, plan->destination, true))
        return false;
    plan->made(*journal);
    if (own)
        own->leaveNoted();                           // the caller stores; recovery settles the note
    return true;
}

bool AppBookFiles::pp_bookAddFilesToLibrary(const AppBookRef& book, bool copy, CopyJournal* journal) const
{
    const FolderItem folder = bookRootInLibrary(book, true);
    if (folder.isNull())
        return false;
    const FolderItem library = book->ownerDBRootFolder();
    bool all = true;
    for (const DBResourceFormatRef& format : book->availableFormats())
        all = pp_bookCopyFormatToLibrary(folder, format, book, copy, library, journal) && all;
    return all;
}

QList<bool> AppBookFiles::pp_storeFormats(const QList<AppBookRef>& books) const
{
    QList<bool> stored(books.size(), false);
    if (mFormatStore) {
        for (qsizetype i = 0; i < books.size(); ++i)
            stored[i] = mFormatStore(books.at(i));
        return stored;
    }
    // One transaction for the books of each library.
    QList<std::pair<AppDatabaseRef, QList<qsizetype>>> libraries;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const auto library = std::dynamic_pointer_cast<AppDatabase>(books.at(i)->resource()->owner());
        if (!library)
            continue;                                // a book of none is not stored
        auto found = std::find_if(libraries.begin(), libraries.end(),
                                  [&](const auto& entry) { return entry.first == library; });
        if (found == libraries.end())
            found = libraries.insert(libraries.end(), {library, {}});
        found->second.append(i);
    }
    QMutexLocker lock(&gStoreLock);
    for (const auto& [library, positions] : std::as_const(libraries)) {
        QList<AppBookRef> group;
        for (const qsizetype i : positions)
            group.append(books.at(i));
        const QList<bool> answers = library->updateBooksFormats(group);
        for (qsizetype k = 0; k < positions.size(); ++k)
            stored[positions.at(k)] = answers.value(k);
    }
    return stored;
}

bool AppBookFiles::bookCopyToLibrary(const AppBookRef& book, bool copy) const
{
    return booksCopyToLibrary({book}, copy).first();
}

QList<bool> AppBookFiles::booksCopyToLibrary(const QList<AppBookRef>& books, bool copy) const
{
    return pp_booksCopyToLibrary(books, copy, nullptr);
}

QList<bool> AppBookFiles::booksCopyToLibrary(const QList<AppBookRef>& books, bool copy, PendingCopies& pending,
                                             const PendingRun& run) const
{
    return pp_booksCopyToLibrary(books, copy, &pending, run);
}

void AppBookFiles::PendingCopies::commit()
{
    const std::lock_guard held(mLock);
    for (const auto& journal : mJournals)
        journal->commit();
    mJournals.clear();
}

void AppBookFiles::PendingCopies::undo()
{
    const std::lock_guard held(mLock);
    for (const auto& journal : mJournals)
        journal->undo();
    mJournals.clear();
}

void AppBookFiles::PendingCopies::undoCopiesOf(const AppBookRef& book)
{
    const std::lock_guard held(mLock);
    for (const auto& journal : mJournals)
        journal->undoCopiesOf(book);
}

void AppBookFiles::PendingCopies::pp_add(std::unique_ptr<CopyJournal> journal)
{
    const std::lock_guard held(mLock);
    mJournals.push_back(std::move(journal));
}

QList<bool> AppBookFiles::pp_booksCopyToLibrary(const QList<AppBookRef>& books, bool copy,
                                                PendingCopies* pending, const PendingRun& run) const
{
    const MayBegin& mayBegin = run.mayBegin;
    const RunEach& runEach = run.runEach;
    // Each book's state through the call: ok until a step fails it as a
    // whole (then its copies are undone), all until one of its files fails.
    struct BookState {
        FolderItem folder;
        CopyJournal* journal = nullptr;              // none: the book was refused at once
        bool ok = false;
        bool all = true;
        bool made = false;                           // a format's location changed
    };
    QList<BookState> states(books.size());
    std::vector<PlannedCopy> plans;
    std::map<QString, std::unique_ptr<CopyJournal>> journals; // one per library folder

    // Each book's library and its journal. The type folders each library
    // held before this call made any folder: those it makes are noted too,
    // so that a kill before the store leaves none of them behind empty.
    std::map<QString, QSet<QString>> typesBefore;
    std::vector<CopyJournal*> journalOf(size_t(books.size()), nullptr);
    std::map<CopyJournal*, QStringList> foldersToBe;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const AppBookRef& book = books.at(i);
        if (!book || !book->isValid())
            continue;
        const FolderItem libraryFolder = pp_libraryFolderOf(book);
        std::unique_ptr<CopyJournal>& own = journals[libraryFolder.path()];
        if (!own) {
            own = std::make_unique<CopyJournal>(libraryFolder);
            typesBefore[libraryFolder.path()] = typeFolderNames(libraryFolder);
        }
        journalOf[size_t(i)] = own.get();
        QStringList& toBe = foldersToBe[own.get()];
        for (const QString& folder : pp_foldersToBe(book, run.ids.value(i))) {
            const QString type = folder.section(u'/', 0, 1) + u'/';
            if (!typesBefore[libraryFolder.path()].contains(folder.section(u'/', 1, 1)) && !toBe.contains(type))
                toBe.append(type);
            toBe.append(folder);
        }
    }
    // Before any folder is made: the folders the books may be given, so
    // that a kill while they are made leaves none of them behind empty.
    for (auto& [journal, folders] : foldersToBe) {
        if (!folders.isEmpty() && !journal->noteFoldersToBe(folders))
            std::replace(journalOf.begin(), journalOf.end(), journal, static_cast<CopyJournal*>(nullptr));
    }

    // Where every book goes and what it copies: its folder looked for and
    // made, then its copies planned, on runEach's threads when given (the
    // folders' checks and making and the paths' checks are most of the
    // planning). A book's plans follow each other in plans, in book order.
    BookState* const planStates = states.data();     // each book's own, from one thread
    std::vector<std::vector<PlannedCopy>> bookPlans(size_t(books.size()));
    bookfiles::PathResolver paths;                   // the call's paths lie in few folders
    const auto planBook = [&](qsizetype i) {
        const AppBookRef& book = books.at(i);
        CopyJournal* const journal = journalOf[size_t(i)];
        if (!journal)
            return;
        BookState& state = planStates[i];
        const qint64 newID = run.ids.value(i);
        state.folder = pp_bookRootInLibrary(book, true, &paths, newID);
        if (state.folder.isNull())
            return;
        state.journal = journal;
        state.ok = true;
        const FolderItem library = book->ownerDBRootFolder();
        AppBook::FormatList formats = book->availableFormats();
        formats.append(book->availableLocalizations());
        for (const DBResourceFormatRef& format : std::as_const(formats)) {
            if (format->location() && DBLocation::isLibraryRelativeKind(format->location()->dataType()))
                continue;                            // already in the library
            bool done = false;
            std::optional<PlannedCopy> plan =
                pp_planCopy(state.folder, format, book, copy, library, state.journal, done, paths, newID);
            state.made = state.made || done;
            state.all = state.all && (plan.has_value() || done);
            if (plan) {
                plan->book = i;
                bookPlans[size_t(i)].push_back(std::move(*plan));
            }
        }
    };
    if (runEach) {
        runEach(books.size(), planBook);
    } else {
        for (qsizetype i = 0; i < books.size(); ++i)
            planBook(i);
    }
    for (std::vector<PlannedCopy>& planned : bookPlans)
        std::move(planned.begin(), planned.end(), std::back_inserter(plans));

    // The notes, before any temporary file: every book folder and copy.
    for (const auto& [path, journal] : journals) {
        QList<FolderItem> folders;
        QList<FolderItem> destinations;
        for (const BookState& state : std::as_const(states))
            if (state.journal == journal.get())
                folders.append(state.folder);
        if (folders.isEmpty())
            continue;                                // no book of this library got a folder
        folders += typeFoldersMade(FolderItem(path), folders, typesBefore[path], paths);
        for (const PlannedCopy& plan : plans)
            if (states.at(plan.book).journal == journal.get())
                destinations.append(plan.destination);
        // Pending books are not stored yet: their metadata files are copies
        // that a recovery must take back unless the book's formats were stored.
        if (pending)
            for (const FolderItem& folder : std::as_const(folders))
                for (const QLatin1String name : kMetadataFileNames)
                    destinations.append(folder.child(name));
        if (!journal->note(destinations, folders))
            for (BookState& state : states)
                state.ok = state.ok && state.journal != journal.get();
    }

    // Book by book (on runEach's threads when given): its metadata files,
    // then its copies written; then the copies flushed, and, here, put in
    // place. A book's plans follow each other in plans.
    std::vector<size_t> firstPlanOf(size_t(books.size()));
    for (size_t i = 0, k = 0; i < firstPlanOf.size(); ++i) {
        while (k < plans.size() && plans.at(k).book < qsizetype(i))
            ++k;
        firstPlanOf[i] = k;
    }
    BookState* const bookStates = states.data();     // each book's own, from one thread
    const auto writeBook = [&](qsizetype i) {
        BookState& state = bookStates[i];
        if (!state.ok)
            return;
        if (mayBegin && !mayBegin(i)) {
            state.ok = false;
            return;
        }
        state.ok = pp_writeMetadataFiles(books.at(i), state.folder);
        if (pending) {
            for (const QLatin1String name : kMetadataFileNames) {
                if (QFileInfo(state.folder.child(name).path()).isFile())
                    state.journal->madeMetadata(books.at(i), state.folder.child(name));
            }
        }
        if (!state.ok)
            return;
        for (size_t k = firstPlanOf[size_t(i)]; k < plans.size() && plans.at(k).book == i; ++k)
            plans[k].written = writeCopy(plans.at(k).source, plans.at(k).destination);
    };
    // Each copy is flushed on its own once every copy is written (with
    // threads to write on, the threads side by side there: the system joins
    // their flushes into few journal commits): a syncfs would also wait for
    // whatever else is being written to the file system, where these wait
    // for their own files alone, which sync_file_range began writing back.
    const FlushHook failedFlush = flushHook();
    const auto flushBook = [&](qsizetype i) {
        if (!bookStates[i].ok)
            return;
        for (size_t k = firstPlanOf[size_t(i)]; k < plans.size() && plans.at(k).book == i; ++k) {
            PlannedCopy& plan = plans[k];
            if (!plan.written)
                continue;
            const int hooked = failedFlush ? failedFlush(plan.destination) : 0;
            if (const int error = hooked ? hooked : plan.written->flush()) {
                plan.written->drop();
                plan.written.reset();
                reportCopyFailure(plan.source, plan.destination, QStringLiteral("flushing the copy"), error);
                continue;
            }
            plan.flushed = true;
        }
    };
    if (runEach) {
        runEach(books.size(), writeBook);
        runEach(books.size(), flushBook);
    } else {
        for (qsizetype i = 0; i < books.size(); ++i)
            writeBook(i);
        for (qsizetype i = 0; i < books.size(); ++i)
            flushBook(i);
    }
    step(CopyStep::Flushed);
    for (PlannedCopy& plan : plans) {
        if (!states.at(plan.book).ok)
            continue;
        if (!plan.written || !putCopyInPlace(*plan.written, plan.source, plan.destination, false)) {
            states[plan.book].all = false;
            continue;
        }
        plan.made(*states.at(plan.book).journal);
        states[plan.book].made = true;
    }

    // The stores, then the notes go and the sources are released.
    QList<AppBookRef> toStore;
    QList<qsizetype> storing;
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (states.at(i).ok && states.at(i).made) {
            toStore.append(books.at(i));
            storing.append(i);
        }
    }
    // A pending call stores nothing: the caller does, in its transaction.
    const QList<bool> stored = toStore.isEmpty() ? QList<bool>()
                               : pending          ? QList<bool>(toStore.size(), true)
                                                  : pp_storeFormats(toStore);
    if (!toStore.isEmpty() && !pending)
        step(CopyStep::Stored);
    for (qsizetype k = 0; k < storing.size(); ++k) {
        if (stored.value(k))
            continue;
        bookfiles::reportFailure(QStringLiteral("The files of “%1” could not be recorded in the library").arg(toStore.at(k)->book()->title()),
                                 QStringLiteral("The library refused the rows of its files: the copies were taken back."));
        states[storing.at(k)].ok = false;
    }
    QList<bool> answers(books.size(), false);
    for (qsizetype i = 0; i < books.size(); ++i) {
        const BookState& state = states.at(i);
        if (state.journal && !state.ok) {
            state.journal->undoCopiesOf(books.at(i));
            // Its folder, made for it and passed over (a stop), goes too
            // when nothing is in it.
            if (QDir().rmdir(state.folder.path())) {
                bookfiles::releaseFolderClaim(state.folder.path());
                removeEmptyLevelsAbove(pp_libraryFolderOf(books.at(i)), state.folder);
            }
        }
        answers[i] = state.ok && state.all;
    }
    for (auto& [path, journal] : journals) {
        if (pending)
            pending->pp_add(std::move(journal));
        else
            journal->commit();
    }
    return answers;
}

bool AppBookFiles::pp_writeMetadataFiles(const AppBookRef& book, const FolderItem& folder) const
{
    if (const std::optional<QByteArray> cover = book->coverFileBytes()) {
        if (!replaceWhole(folder.child(AppBookFolder::kFolderCoverFile), *cover, false, CopyStep::MetadataWritten))
            return false;
    }
    const auto files = AppBookFolder(*book).folderMetadataFiles(*book->book());
    if (!files) {
        bookfiles::reportFailure(QStringLiteral("Could not write the metadata of “%1” in %2").arg(book->book()->title(), folder.path()),
                                 QStringLiteral("Its metadata could not be put in the form of its files."));
        return false;
    }
    for (const AppBookFolder::FolderFile& made : *files) {
        // Confined: a link planted at one of these names is refused, never written through.
        const FolderItem file = metadataFileIn(folder, made.name);
        if (file.isNull()) {
            bookfiles::reportFailure(QStringLiteral("Could not write %1 of “%2” in %3").arg(made.name, book->book()->title(), folder.path()),
                                     QStringLiteral("Something other than a file has its name there: a link is never written through."));
            return false;
        }
        if (!replaceWhole(file, made.bytes, false, CopyStep::MetadataWritten))
            return false;
    }
    return true;
}

FolderItem AppBookFiles::bookStoreMetadataToLibrary(const AppBookRef& book, bool create) const
{
    const FolderItem folder = bookRootInLibrary(book, create);
    if (folder.isNull())
        return {};
    // Noted so that a recovery sweeps the temporary files of a kill midway.
    CopyJournal journal(pp_libraryFolderOf(book));
    if (!journal.note({}, {folder}) || !pp_writeMetadataFiles(book, folder))
        return {};
    journal.commit();
    return folder;
}

qint64 AppBookFiles::recoverInterruptedCopies(const AppDatabaseRef& library, const RecoveryProgress& progress)
{
    const FolderItem root = library ? library->rootFolder() : FolderItem();
    if (root.isNull() || !root.isFolder())
        return 0;
    // Every copy is noted before its temporary file is made beside its
    // destination, so the notes say where to look: opening a library never
    // walks all of "Books".
    if (!root.child(kPendingFolder).isFolder())
        return 0;
    // Another program at work on the library owns every note in it; here,
    // the notes whose owner is at work are not read (LibraryPendingNotes).
    const LibraryHold::Ref hold = LibraryHold::take(root);
    if (!hold)
        return 0;
    const QList<LibraryPendingNotes::Note> notes = LibraryPendingNotes::read(root);
    if (notes.isEmpty())
        return 0;
    qint64 total = 0;
    for (const LibraryPendingNotes::Note& note : notes)
        total += note.entries.size();
    qint64 done = 0;
    bool stopped = false;
    const auto entriesDone = [&](qint64 count) {
        done += count;
        if (progress && !stopped && !progress(done, total))
            stopped = true;
        return !stopped;
    };
    entriesDone(0);
    qint64 removed = 0;
    std::optional<QSet<QString>> stored;
    QSet<QString> storedFolders;                     // their folders, library-relative
    QSet<QString> swept;
    // The folders of every note, removed once every note's files went: a
    // type folder one note made may hold the book folders of another.
    QSet<QString> notedFolders;                      // library-relative
    QList<LibraryPendingNotes::Note> settled;
    QList<UnwrittenBookFiles> unwritten;             // told once, for every note
    for (const LibraryPendingNotes::Note& note : notes) {
        if (stopped)
            break;                                   // the notes left stay whole for the next start
        if (note.kind == LibraryPendingNotes::kBackups) {
            // A backup never finished: its hidden folder goes.
            for (const QVariant& entry : note.entries)
                if (QDir::isAbsolutePath(entry.toString()))
                    removed += LibraryMaintenance::discardUnfinishedBackup(FolderItem(entry.toString()));
            entriesDone(note.entries.size());
            settled.append(note);
            continue;
        }
        if (note.kind == LibraryPendingNotes::kRemovals) {
            // Books whose rows went: their files go now.
            if (pp_recoverRemovals(library, note, [&] { return entriesDone(1); }) >= 0)
                settled.append(note);
            continue;
        }
        if (note.kind == LibraryPendingNotes::kRewrites) {
            // Books saved whose folder files may not all have been written:
            // the note stays while one of them cannot be, and for the
            // books a stop left.
            const std::optional<QList<UnwrittenBookFiles>> left = recoverSavedBooksFiles(*library, note, entriesDone);
            if (left && left->isEmpty())
                settled.append(note);
            else if (left)
                unwritten += *left;
            continue;
        }
        if (note.kind != LibraryPendingNotes::kCopies)
            continue;                                // a kind of a later version: left to it
        for (const QVariant& entry : note.entries) {
            if (!entriesDone(1))
                break;
            const QString relative = entry.toString();
            const FolderItem copy = relative.isEmpty() ? FolderItem() : bookfiles::itemBelow(root, relative);
            if (copy.isNull())
                continue;
            if (relative.endsWith(u'/')) {               // a book folder: its temporary files only
                removed += removeTemporaryFiles(copy, swept);
                notedFolders.insert(relative);
                continue;
            }
            removed += removeTemporaryFiles(copy.parent(), swept);
            notedFolders.insert(relative.section(u'/', 0, -2));
            if (!stored) {
                stored = storedRelativePaths(*library);
                for (const QString& path : std::as_const(*stored))
                    storedFolders.insert(path.section(u'/', 0, -2));
            }
            if (stored->contains(relative))
                continue;
            // A noted metadata file belongs to a book that was to be stored
            // with it: it stays when that book's formats are stored there.
            if (isMetadataFileName(copy.name()) && storedFolders.contains(relative.section(u'/', 0, -2)))
                continue;
            const QFileInfo found(copy.path());
            if (found.isSymLink() || !(found.isFile() || found.isDir()))
                continue;
            if (bookfiles::removeItem(copy.path()))  // a book kept as a folder goes whole
                ++removed;
        }
        if (!stopped)
            settled.append(note);
    }
    removeEmptyNotedFolders(root, notedFolders);     // before the notes go: a kill here leaves them to the next
    for (const LibraryPendingNotes::Note& note : std::as_const(settled))
        LibraryPendingNotes::settle(note);
    reportUnwrittenBookFiles(unwritten);
    return removed;
}
