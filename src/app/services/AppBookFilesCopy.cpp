// AppBookFiles: copies into the library, the metadata folder, the notes of
// copies in flight and their recovery.
#include "app/services/AppBookFiles.h"

#include "app/services/AppBookFilesPrivate.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBLocation.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Brings book files into a library folder so that a crash, a full disk or a failed store can be
// settled afterwards. Each format passes through one journal: its destination is noted on disk,
// the file is copied under a temporary name and renamed, and the format's location is changed in
// memory. Once the locations are stored, the journal deletes the note and releases the sources; if
// storing fails, it puts files and locations back. Recovery later reads the notes that remain and
// compares them with the stored locations. The order note, copy, store, release carries all of
// this.
constexpr qint64 kCopyPiece = 64 * 1024;

// Guards the hook because copies may run on several threads while a test sets it.
QMutex gHookLock;
AppBookFiles::CopyHook gCopyHook; // guarded by gHookLock

// The default store writes through the owning library's one connection:
// one book at a time.
QMutex gStoreLock;

// Answers a copy of the hook, so the caller runs it without holding the lock. A slow hook then
// does not block other copies, and one that sets a new hook does not deadlock.
AppBookFiles::CopyHook copyHook()
{
    QMutexLocker lock(&gHookLock);
    return gCopyHook;
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// write may take fewer bytes than asked for, so the rest is offered again until nothing is left.
// On false errno still holds the reason, which the caller must read before another system call.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            // A signal arrived before anything was written; that is no failure, so the same piece
            // is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies source over destination: written under a temporary name beside
// it, flushed to disk, then renamed over it. On failure the temporary file
// goes, the destination stays as it was, and the failure is reported.
bool copyWhole(const FolderItem& source, const FolderItem& destination)
{
    const auto fail = [&](const QString& what, int error) {
        bookfiles::reportFailure(QStringLiteral("Could not copy %1 to %2: %3 (%4)")
                                     .arg(source.path(), destination.path(), what, bookfiles::systemMessage(error)),
                                 error);
        return false;
    };
    const int in = ::open(nativePath(source.path()).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(QStringLiteral("opening the source"), errno);
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(in);
        return fail(QStringLiteral("reading the source"), error);
    }
    // The temporary file lies in the destination's own folder, because rename replaces a file in
    // one step only within a file system.
    QByteArray temporary = nativePath(destination.parent().path() + u'/' + AppBookFiles::kTemporaryPrefix
                                      + QStringLiteral("XXXXXX") + AppBookFiles::kTemporarySuffix);
    // mkstemps writes the name it chose over the six X in the buffer, so from here on temporary
    // names the real file. It needs the suffix length to find the X before ".part".
    const int out = ::mkstemps(temporary.data(), int(AppBookFiles::kTemporarySuffix.size()));
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return fail(QStringLiteral("creating the copy"), error);
    }
    // For failures while both files are open. The caller's errno arrives as an argument, so it is
    // read before the calls to close and unlink here can change it.
    const auto abandon = [&](const QString& what, int error) {
        ::close(in);
        ::close(out);
        ::unlink(temporary.constData());
        return fail(what, error);
    };
    ::fchmod(out, (info.st_mode & 0777) | S_IRUSR | S_IWUSR);

    // Fetched once, so one hook sees the whole copy even if another is set meanwhile.
    const AppBookFiles::CopyHook hook = copyHook();
    QByteArray buffer(kCopyPiece, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(QStringLiteral("reading the source"), errno);
        // The loop ends at the end of the file, not at the size read earlier; that size only
        // serves as the hook's total.
        if (n == 0)
            break;
        if (!writeAll(out, buffer.constData(), n))
            return abandon(QStringLiteral("writing the copy"), errno);
        written += n;
        // With full reads a file of 150000 bytes calls the hook at 65536, 131072 and 150000; an
        // empty file never does.
        if (hook && !hook(destination, written, qint64(info.st_size)))
            return abandon(QStringLiteral("interrupted"), EIO);
    }
    // The data must be on disk before the rename. Otherwise a power cut could leave the book's
    // name pointing at a file whose contents were never written.
    if (::fdatasync(out) != 0)
        return abandon(QStringLiteral("flushing the copy"), errno);
    ::close(in);
    // Some file systems report a failed write only on close, so the result counts. abandon is not
    // used here, as it would close both descriptors a second time.
    if (::close(out) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(QStringLiteral("closing the copy"), error);
    }
    if (::rename(temporary.constData(), nativePath(destination.path()).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(QStringLiteral("putting the copy in place"), error);
    }
    return true;
}

bool isTemporaryName(const QString& name)
{
    return name.startsWith(AppBookFiles::kTemporaryPrefix) && name.endsWith(AppBookFiles::kTemporarySuffix);
}

// The item a library-relative path names inside root, each step confined;
// none for a path that would leave it.
FolderItem itemBelow(const FolderItem& root, const QString& relative)
{
    FolderItem item = root;
    // Empty parts are dropped, so "Books//a" is walked as "Books", then "a". Each part goes
    // through confinedChild, and the first one it refuses ends the walk with none.
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        item = AppFileNames::confinedChild(item, part);
        if (item.isNull())
            return {};
    }
    // A path made up only of slashes has no parts and would name the library folder itself; that
    // also gives none.
    return item == root ? FolderItem() : item;
}

// Deletes the temporary copies left in folder (links are never touched),
// once per folder; answers how many went.
qint64 removeTemporaryFiles(const FolderItem& folder, QSet<QString>& swept)
{
    // Several noted copies often share a book folder, and swept spares listing it again for each
    // of them.
    if (folder.isNull() || swept.contains(folder.path()))
        return 0;
    swept.insert(folder.path());
    qint64 removed = 0;
    // The temporary names start with a dot, so without Hidden the listing would leave them out.
    const QFileInfoList files =
        QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files)
        if (isTemporaryName(info.fileName()) && !info.isSymLink() && bookfiles::removeFile(info.filePath()))
            ++removed;
    return removed;
}

// The library-relative paths that the library's stored formats name.
QSet<QString> storedRelativePaths(AppDatabase& library)
{
    QSet<QString> paths;
    const auto connection = library.connection();
    if (!connection)
        return paths;
    // The tag may stand anywhere in the type text, hence the wildcard on both sides.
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
    // Accepts ".../share/Trash/files" in the user's data folder and ".../.Trash-1000/files" on
    // another volume. A plain "files" folder below the working folder matches neither pattern.
    if (moved.isAbsolute() && QFileInfo(trash).fileName() == QLatin1String("files")
        && (trash.contains(QLatin1String("/Trash/")) || trash.contains(QLatin1String("/.Trash"))))
        return true;
    // The file goes back under its old name, and the false answer lets commit report that it was
    // not trashed.
    QFile::rename(inTrash, path);
    return false;
}

} // namespace

namespace bookfiles {

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file that is already gone counts as a failure and is reported too, so callers check first
// where that is a normal case.
bool removeFile(const QString& path)
{
    QFile file(path);
    if (file.remove())
        return true;
    reportFailure(QStringLiteral("Could not delete %1: %2").arg(path, file.errorString()));
    return false;
}

} // namespace bookfiles

void AppBookFiles::testOnlySetCopyHook(CopyHook hook)
{
    QMutexLocker lock(&gHookLock);
    gCopyHook = std::move(hook);
}

// ---- The journal of one call's copies

AppBookFiles::CopyJournal::CopyJournal(const FolderItem& libraryFolder) : mLibraryFolder(libraryFolder) {}

// Covers every early return of the code that holds the journal: unless commit, leaveNoted or undo
// has run, the copies are taken back here.
AppBookFiles::CopyJournal::~CopyJournal()
{
    if (!mDone)
        undo();
}

// Must succeed before the destination is touched, because recovery finds only what a note lists.
// One journal keeps one note: after a second call the file holds both paths, not just the new one.
bool AppBookFiles::CopyJournal::note(const FolderItem& destination)
{
    const QString relative = bookfiles::relativePath(destination.path(), mLibraryFolder);
    if (relative.isEmpty()) {
        bookfiles::reportFailure(QStringLiteral("%1 does not lie inside the library %2")
                                     .arg(destination.path(), mLibraryFolder.path()));
        return false;
    }
    if (mNote.isNull()) {
        const FolderItem folder = mLibraryFolder.child(kPendingFolder);
        if (!QDir().mkpath(folder.path())) {
            bookfiles::reportFailure(QStringLiteral("Could not create the folder %1").arg(folder.path()));
            return false;
        }
        // A fresh unique name keeps journals that run at the same time, or notes left by an
        // earlier run, from overwriting each other. The name is then kept for all later calls.
        mNote = folder.child(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".plist"));
    }
    mNoted.append(relative);
    QVariantList entries;
    for (const QString& entry : std::as_const(mNoted))
        entries.append(entry);
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(entries);
    if (!writer.write(mNote)) {
        // The path leaves the list again, so a later successful write does not mention a copy that
        // was never started.
        mNoted.removeLast();
        bookfiles::reportFailure(QStringLiteral("Could not write the note %1").arg(mNote.path()));
        return false;
    }
    return true;
}

// Call this after the file is in place but before the format gets its new location, since previous
// is what undo will restore.
void AppBookFiles::CopyJournal::made(const FolderItem& destination, bool wasNew, const DBResourceFormatRef& format,
                                     const AppBook::DataReferenceRef& previous, const FolderItem& source,
                                     Release release)
{
    mMade.append(Made{destination, wasNew, format, previous, source, release});
}

// Only marks the journal as finished, so the destructor does not undo; files, locations and the
// note stay as they are.
void AppBookFiles::CopyJournal::leaveNoted()
{
    mDone = true;
}

void AppBookFiles::CopyJournal::commit()
{
    // Set first, so the destructor leaves the copies alone whatever happens to the note or the
    // sources below.
    mDone = true;
    // The note goes before any source does. A kill between the two leaves at worst a source that
    // was not released, while the library already holds the stored copy.
    if (!mNote.isNull())
        bookfiles::removeFile(mNote.path());
    for (const Made& copy : std::as_const(mMade)) {
        // A source that is gone is passed over without a report, for example when two formats came
        // from the same file and the first entry already released it.
        if (copy.release == Release::Keep || !copy.source.exists())
            continue;
        if (copy.release == Release::Delete)
            bookfiles::removeFile(copy.source.path());
        else if (!moveToTrash(copy.source.path()))
            bookfiles::reportFailure(QStringLiteral("Could not move %1 to the trash").arg(copy.source.path()));
    }
}

void AppBookFiles::CopyJournal::undo()
{
    mDone = true;
    // Runs backwards, so if a format was recorded twice its oldest location is put back last and
    // wins. Only destinations that did not exist before are deleted.
    for (qsizetype i = mMade.size() - 1; i >= 0; --i) {
        const Made& copy = mMade.at(i);
        copy.format->setLocation(copy.previous);
        if (copy.wasNew)
            bookfiles::removeFile(copy.destination.path());
    }
    mMade.clear();
    if (!mNote.isNull())
        bookfiles::removeFile(mNote.path());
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
    // "book" has one piece and "book." an empty last one; both count as having no extension.
    const bool hasExtension = pieces.size() > 1 && !pieces.last().isEmpty();
    if (renaming || !hasExtension) {
        const QString ending = hasExtension ? QString(u'.' + pieces.last()) : QString();
        // Counted in UTF-8 bytes, not characters. Id 12, language "fr" and ".epub" reserve 3 + 3 +
        // 5 = 11 bytes, which safeName is told about for the parts added after the title.
        const qsizetype reserved = (idText + languageText + ending).toUtf8().size();
        QString base = renaming ? AppFileNames::safeName(title, QStringLiteral("Untitled"), reserved) : sourceName;
        // A source named "book." becomes "book_12" and not "book._12".
        while (base.endsWith(u'.'))
            base.chop(1);
        return base + idText + languageText + ending;
    }
    // Without renaming the id goes behind the first piece, not before the extension: "a.b.epub"
    // with id 12 becomes "a_12.b.epub".
    pieces.first() += idText;
    // A source that already has the language as a piece of its own, such as "a._fr.epub", keeps
    // its dots and gets no second one: "a_12._fr.epub".
    if (!translated || pieces.contains(languageText))
        return pieces.join(u'.');
    // "a.b.epub" -> "a_12" "b" "_fr" ".epub": the inner dots go.
    const QString last = pieces.takeLast();
    pieces << languageText << (u'.' + last);
    return pieces.join(QString());
}

bool AppBookFiles::pp_bookCopyFormatToLibrary(const FolderItem& folder, const DBResourceFormatRef& format,
                                              const AppBookRef& book, bool copy, const FolderItem& libraryFolder,
                                              CopyJournal* journal) const
{
    if (folder.isNull() || !format || !format->location() || !book || !book->book())
        return false;
    ZNTCoreLib::ZNTDataReference reference(*format->location()); // file() keeps a status: the format's stays
    const FolderItem source = reference.file();
    if (source.isNull() || !source.isFile())
        return false;                                // a library-relative location, or no file
    const bool renaming = mPreferences ? mPreferences->changeFileNameAfterCopy() : true;
    const QString name = copyName(book->book()->title(), book->resource()->id(), source.name(), renaming,
                                  format->localizedLanguage(), format->isLocalized());
    const FolderItem destination = name.isEmpty() ? FolderItem() : AppFileNames::confinedChild(folder, name);
    if (destination.isNull()) {
        bookfiles::reportFailure(QStringLiteral("No file name in the library for %1 (language \"%2\")")
                                     .arg(source.path(), format->localizedLanguage()));
        return false;
    }
    const FolderItem library = !libraryFolder.isNull() && libraryFolder.isFolder() ? libraryFolder
                                                                                  : pp_libraryFolderOf(book);
    // Compares resolved paths, so a source reached through a link is still recognised as the
    // destination and not copied onto itself.
    const bool sameFile = bookfiles::canonicalPath(source.path()) == bookfiles::canonicalPath(destination.path());
    if (sameFile) {
        // Already in place under its name: nothing to copy or release.
        const auto location = p_createDataReferenceForRelativePath(destination.path(), library);
        if (!location)
            return false;
        // Recorded although nothing was copied: hasCopies then turns true, so bookCopyToLibrary
        // stores the new location. With wasNew false and Keep, neither undo nor commit deletes the
        // file.
        if (journal)
            journal->made(destination, false, format, format->location(), source, CopyJournal::Release::Keep);
        format->setLocation(location);
        return true;
    }

    // Lives until the method returns. If a later step fails, its destructor deletes the note
    // again; if all goes well, leaveNoted keeps it.
    std::optional<CopyJournal> own;
    if (!journal)
        journal = &own.emplace(library);
    if (!journal->note(destination))
        return false;
    struct stat existing {};
    // lstat looks at the name itself, so even a link whose target is missing counts as existing
    // and is not treated as a new copy.
    const bool wasNew = ::lstat(nativePath(destination.path()).constData(), &existing) != 0;
    // Worked out before the copy: the name resolves the same afterwards.
    const QString relative = bookfiles::relativePath(destination.path(), library);
    if (relative.isEmpty()) {
        bookfiles::reportFailure(QStringLiteral("%1 does not lie inside the library %2")
                                     .arg(destination.path(), library.path()));
        return false;
    }
    if (!copyWhole(source, destination))
        return false;
    const auto location = std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(),
                                                                         DBLocation::libraryRelativeKind());
    CopyJournal::Release release = CopyJournal::Release::Keep;
    // Files of a library, this one or another, keep the release Keep, since that library's records
    // may still name them. For other files a move deletes the source, and a copy trashes it only
    // if the preference asks for that.
    if (!isFolderitemOwnedByAnAppLibrary(source)) {
        if (!copy)
            release = CopyJournal::Release::Delete;
        else if (mPreferences && mPreferences->moveToTrashAfterCopy())
            release = CopyJournal::Release::Trash;
    }
    // Has to come before setLocation, because format->location() here is the old location that
    // undo needs.
    journal->made(destination, wasNew, format, format->location(), source, release);
    format->setLocation(location);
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
    // The call stands before "&& all", so one failed format does not stop the others from being
    // tried; the answer is still false.
    for (const DBResourceFormatRef& format : book->availableFormats())
        all = pp_bookCopyFormatToLibrary(folder, format, book, copy, library, journal) && all;
    return all;
}

bool AppBookFiles::pp_storeFormats(const AppBookRef& book) const
{
    // A store that was set replaces the default entirely and runs without gStoreLock, so it must
    // do its own locking.
    if (mFormatStore)
        return mFormatStore(book);
    const auto library = std::dynamic_pointer_cast<AppDatabase>(book->resource()->owner());
    if (!library)
        return false;
    QMutexLocker lock(&gStoreLock);
    return library->updateBookFormats(book);
}

bool AppBookFiles::bookCopyToLibrary(const AppBookRef& book, bool copy) const
{
    if (!book || !book->isValid())
        return false;
    // Writing the metadata also creates the book's folder. If that fails, the method ends before
    // any format was noted or copied.
    const FolderItem folder = bookStoreMetadataToLibrary(book, true);
    if (folder.isNull())
        return false;
    const FolderItem library = book->ownerDBRootFolder();
    CopyJournal journal(pp_libraryFolderOf(book));
    bool all = true;
    AppBook::FormatList formats = book->availableFormats();
    formats.append(book->availableLocalizations());
    for (const DBResourceFormatRef& format : std::as_const(formats)) {
        // Makes a repeated call cheap: formats stored earlier are skipped and do not turn the
        // answer false.
        if (format->location() && DBLocation::isLibraryRelativeKind(format->location()->dataType()))
            continue;                                // already in the library
        all = pp_bookCopyFormatToLibrary(folder, format, book, copy, library, &journal) && all;
    }
    // Nothing was placed, so there is nothing to store. commit still deletes the note that a
    // failed copy may have written; with no formats left to copy the answer stays true.
    if (!journal.hasCopies()) {
        journal.commit();
        return all;
    }
    // Also reached when some formats failed: those that were copied are stored and kept, and the
    // answer is false because of the others.
    if (!pp_storeFormats(book)) {
        bookfiles::reportFailure(QStringLiteral("The files of \"%1\" could not be recorded in the library")
                                     .arg(book->book()->title()));
        journal.undo();
        return false;
    }
    journal.commit();
    return all;
}

FolderItem AppBookFiles::bookStoreMetadataToLibrary(const AppBookRef& book, bool create) const
{
    const FolderItem folder = bookRootInLibrary(book, create);
    if (folder.isNull())
        return {};
    const QImage cover = book->imageForCover();
    const FolderItem coverFile = folder.child(AppBook::kFolderCoverFile);
    // A book without a cover skips this step and is no failure; a cover that cannot be written
    // ends the method before the other metadata.
    if (!cover.isNull() && !AppBook::saveCoverJPEG(cover, coverFile)) {
        bookfiles::reportFailure(QStringLiteral("Could not write %1").arg(coverFile.path()));
        return {};
    }
    if (!book->writeFolderMetadata(folder, *book->book())) {
        bookfiles::reportFailure(QStringLiteral("Could not write the metadata of %1").arg(folder.path()));
        return {};
    }
    return folder;
}

qint64 AppBookFiles::recoverInterruptedCopies(const AppDatabaseRef& library)
{
    const FolderItem root = library ? library->rootFolder() : FolderItem();
    if (root.isNull() || !root.isFolder())
        return 0;
    // Every copy is noted before its temporary file is made beside its
    // destination, so the notes say where to look: opening a library never
    // walks all of "Books".
    const FolderItem pending = root.child(kPendingFolder);
    if (!pending.isFolder())
        return 0;
    qint64 removed = 0;
    // The stored paths are read only when a note names a usable path, then reused for all notes,
    // so leftover empty notes cost no query.
    std::optional<QSet<QString>> stored;
    QSet<QString> swept;
    const QFileInfoList notes = QDir(pending.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& note : notes) {
        const ZNTCoreLib::ZNTXmlPlistParser reader{FolderItem(note.absoluteFilePath())};
        for (const QVariant& entry : reader.data().toList()) {
            const QString relative = entry.toString();
            const FolderItem copy = relative.isEmpty() ? FolderItem() : itemBelow(root, relative);
            if (copy.isNull())
                continue;
            // Done before the stored check, because a temporary file may lie beside a destination
            // that a stored format does name.
            removed += removeTemporaryFiles(copy.parent(), swept);
            if (!stored)
                stored = storedRelativePaths(*library);
            // The note and the database hold the same library-relative text, so an equal path
            // means that the store succeeded and the copy belongs to a book.
            if (stored->contains(relative))
                continue;
            // The note is written before the copy, so the file may never have been made; that is
            // normal here and not reported.
            if (!QFileInfo(copy.path()).isFile() || QFileInfo(copy.path()).isSymLink())
                continue;
            if (bookfiles::removeFile(copy.path()))
                ++removed;
        }
        // Deleted only after all its entries are handled: if recovery itself is killed, the note
        // is still there and the next run goes through it again.
        bookfiles::removeFile(note.absoluteFilePath());
    }
    return removed;
}
