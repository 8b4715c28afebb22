// AppBookFiles: removing books' files and folders, the notes that let a
// start finish a removal a kill interrupted, and the clean-up of empty
// folders below "Books".
#include "services/AppBookFiles.h"

#include "library/AppDatabase.h"
#include "model/book/AppBookKinds.h"
#include "services/AppBookFilesPrivate.h"
#include "core/Dictionary.h"
#include "core/FileUtilities.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryPendingNotes.h"
#include "library/LibraryRemoval.h"
#include "model/book/AppFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The levels below "Books" at which a book's own folder lies (type, group, title).
constexpr qsizetype kBookDepth = 3;

// Keys of a book's entry in a removals note (frozen: a note outlives its process).
constexpr QLatin1String kNoteID{"id"};
constexpr QLatin1String kNoteUID{"uid"};
constexpr QLatin1String kNoteFolder{"folder"};
constexpr QLatin1String kNoteFiles{"files"};
constexpr QLatin1String kNoteCover{"cover"};

bool isVisible(const QFileInfo& info)
{
    return !info.fileName().startsWith(u'.');
}

// Whether folder holds, at any depth, a visible book file. Links to folders
// are not entered.
bool holdsBookFile(const FolderItem& folder)
{
    QList<FolderItem> stack{folder};
    while (!stack.isEmpty()) {
        const FolderItem current = stack.takeLast();
        const QFileInfoList entries =
            QDir(current.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : entries) {
            if (info.isDir() && !info.isSymLink()) {
                stack.append(FolderItem(info.absoluteFilePath()));
                continue;
            }
            const FolderItem item(info.absoluteFilePath());
            if (isVisible(info) && info.isFile()
                && (AppBookKinds::isEBook(item) || AppBookKinds::isPDFBook(item) || AppBookKinds::isComicBook(item)))
                return true;
        }
    }
    return false;
}

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Deletes the folders from folder up towards "Books" that are empty, while
// they lie at least keptDepth levels below it (1: a type folder may go, 2:
// the type folders stay); never "Books" itself, never a link. Answers how
// many went.
qint64 removeEmptyFoldersUpwards(const FolderItem& books, FolderItem folder, qsizetype keptDepth)
{
    qint64 removed = 0;
    for (;;) {
        const QString relative = bookfiles::relativePath(folder.path(), books);
        if (relative.isEmpty() || relative.count(u'/') + 1 < keptDepth)
            return removed;
        const QFileInfo info(folder.path());
        if (info.isSymLink() || !info.isDir() || !isEmptyFolder(folder.path())
            || !QDir(folder.parent().path()).rmdir(folder.name()))
            return removed;
        ++removed;
        folder = folder.parent();
    }
}

// A library-relative file of a removal, deleted when it is a file there
// (a link is deleted, never what it points to), or a book kept as a folder
// (an HTML book's pages) inside "Books", deleted whole.
void removeNotedFile(const FolderItem& library, const QString& relative)
{
    const FolderItem file = relative.isEmpty() ? FolderItem() : bookfiles::itemBelow(library, relative);
    if (file.isNull())
        return;
    const QFileInfo info(file.path());
    if (info.isSymLink() || info.isFile())
        bookfiles::removeFile(file.path());
    else if (info.isDir() && !bookfiles::relativePath(file.path(), library.child(AppBookFiles::kBooksFolder)).isEmpty())
        bookfiles::removeItem(file.path());
}

} // namespace

// What removing a book takes from its library, worked out while its rows
// are still there (its folder may be named after its id, its cover after
// its uid): library-relative paths.
struct AppBookFiles::BookRemoval {
    qint64 id = 0;
    QString uid;
    QString folder;                                  // the book's folder; empty: it has none
    QStringList files;                               // its format files inside the library
    QString cover;                                   // its cover in "Covers", for a book without folder

    QVariant toNote() const
    {
        Dictionary entry = Dictionary::create();
        entry.setValue(QString(kNoteID), id);
        entry.setValue(QString(kNoteUID), uid);
        entry.setValue(QString(kNoteFolder), folder);
        entry.setValue(QString(kNoteFiles), QVariant(files));
        entry.setValue(QString(kNoteCover), cover);
        return entry.toVariant();
    }
    static BookRemoval fromNote(const QVariant& value)
    {
        const Dictionary entry = Dictionary::fromVariant(value);
        if (entry.isNull())
            return {};
        BookRemoval removal;
        removal.id = entry.value(kNoteID).toLongLong();
        removal.uid = entry.value(kNoteUID).toString();
        removal.folder = entry.value(kNoteFolder).toString();
        removal.files = entry.value(kNoteFiles).toStringList();
        removal.cover = entry.value(kNoteCover).toString();
        return removal;
    }
};

AppBookFiles::BookRemoval AppBookFiles::pp_removalOf(const AppBookRef& book) const
{
    BookRemoval removal;
    if (!book)
        return removal;
    removal.id = book->storedID();
    removal.uid = book->resource() ? book->resource()->uid() : QString();
    const FolderItem library = pp_libraryFolderOf(book);
    const FolderItem folder = bookRootInLibrary(book, false);
    if (folder.isNull()) {
        // A book without folder only loses its cover in "Covers".
        const FolderItem cover = bookCoverFile(book);
        removal.cover = cover.isNull() ? QString() : bookfiles::relativePath(cover.path(), library);
        return removal;
    }
    // Only a book's own level below "Books": never "Books" or a type or
    // author folder that a stored file happened to lie in, and never a link.
    const QString belowBooks = bookfiles::relativePath(folder.path(), library.child(kBooksFolder));
    if (!belowBooks.isEmpty() && belowBooks.count(u'/') + 1 >= kBookDepth && !QFileInfo(folder.path()).isSymLink())
        removal.folder = bookfiles::relativePath(folder.path(), library) + u'/';
    const FolderItem root = book->ownerDBRootFolder();
    AppBook::FormatList formats = book->availableFormats();
    formats.append(book->availableLocalizations());
    for (qsizetype i = formats.size() - 1; i >= 0; --i) {
        const FolderItem file = AppBook::fileForFormat(formats.at(i), root);
        // The user's own files outside the library are never deleted.
        const QString relative = file.isNull() ? QString() : bookfiles::relativePath(file.path(), library);
        if (!relative.isEmpty())
            removal.files.append(relative);
    }
    return removal;
}

void AppBookFiles::pp_remove(const FolderItem& library, const BookRemoval& removal)
{
    if (library.isNull())
        return;
    for (const QString& file : removal.files)
        removeNotedFile(library, file);
    removeNotedFile(library, removal.cover);
    const FolderItem folder = removal.folder.isEmpty() ? FolderItem() : bookfiles::itemBelow(library, removal.folder);
    if (folder.isNull())
        return;
    const QFileInfo info(folder.path());
    const bool gone = !info.exists() && !info.isSymLink();
    if (!gone) {
        if (info.isSymLink() || !info.isDir() || holdsBookFile(folder))
            return;                                  // another book's file keeps it
        const QString claimed = bookfiles::canonicalPath(folder.path());
        if (ZNTCoreLib::recursiveDelete(folder) != 0 && folder.exists()) {
            bookfiles::reportFailure(QStringLiteral("Could not delete the folder %1").arg(folder.path()),
                                     QStringLiteral("Some of what it holds could not be deleted (the folder may be read-only)."));
            return;
        }
        bookfiles::releaseFolderClaim(claimed);
        bookfiles::step(CopyStep::FolderDeleted, folder);
    }
    // The author, series and type folders it leaves empty go too, also when
    // the folder went already (a removal killed right after deleting it).
    removeEmptyFoldersUpwards(library.child(kBooksFolder), folder.parent(), 1);
}

void AppBookFiles::pp_bookRemoveFormatsFromLibrary(const AppBookRef& book) const
{
    if (!book)
        return;
    BookRemoval formats = pp_removalOf(book);
    formats.folder.clear();
    formats.cover.clear();
    pp_remove(pp_libraryFolderOf(book), formats);
}

void AppBookFiles::bookRemoveFromLibrary(const AppBookRef& book) const
{
    if (!book)
        return;
    pp_remove(pp_libraryFolderOf(book), pp_removalOf(book));
}

bool AppBookFiles::removeBooksFromLibrary(AppDatabase& db, const QList<qint64>& ids) const
{
    // The full books, so that their files are known after their rows go.
    const QList<AppBookRef> full = db.bookByIDs(ids);
    QList<BookRemoval> removals;
    for (const AppBookRef& book : full)
        removals.append(pp_removalOf(book));
    const FolderItem library = db.rootFolder();
    QList<BookRemoval> removed;
    const bool committed = bookfiles::commitNotedThen(
        db, LibraryPendingNotes::kRemovals,
        [&]() -> std::optional<QVariantList> {
            const QList<AppBookRef> gone = LibraryRemoval(db).removeBooks(full);
            QVariantList entries;
            for (qsizetype i = 0; i < full.size(); ++i) {
                if (gone.contains(full.at(i))) {
                    removed.append(removals.at(i));
                    entries.append(removals.at(i).toNote());
                }
            }
            return entries;
        },
        [&] {
            for (const BookRemoval& removal : std::as_const(removed))
                pp_remove(library, removal);
            return QVariantList();
        });
    if (!committed)
        return false;                                // every row stays, and every file
    return removed.size() == full.size();
}

qint64 AppBookFiles::pp_recoverRemovals(const AppDatabaseRef& library, const LibraryPendingNotes::Note& note,
                                        const std::function<bool()>& entryDone)
{
    const FolderItem root = library->rootFolder();
    const auto connection = library->connection().sqlite();
    if (!connection)
        return -1;
    qint64 settled = 0;
    for (const QVariant& entry : note.entries) {
        const BookRemoval removal = BookRemoval::fromNote(entry);
        if (removal.id <= 0)
            continue;
        // A row still there under its uid was never removed: the commit
        // did not happen, and the book keeps its files.
        const auto rows = connection->select(QStringLiteral("SELECT uid FROM resource WHERE id = ?"), {removal.id});
        if (!rows)
            return -1;                               // unanswered: the note stays for the next start
        const bool stays = !rows->atEnd() && rows->value(0).toString() == removal.uid;
        rows->close();
        if (!stays) {
            pp_remove(root, removal);
            ++settled;
        }
        if (!entryDone())
            return -1;                               // stopped: the next start removes the rest
    }
    return settled;
}

qint64 AppBookFiles::booksFolderCleanup(const AppDatabaseRef& database)
{
    const FolderItem root = database ? database->rootFolder() : FolderItem();
    if (root.isNull())
        return 0;
    const FolderItem books = root.child(kBooksFolder);
    if (!books.isFolder() || QFileInfo(books.path()).isSymLink())
        return 0;
    const auto visibleFolders = [](const FolderItem& folder) {
        QList<FolderItem> folders;
        const QFileInfoList entries = QDir(folder.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : entries) {
            if (isVisible(info) && !info.isSymLink())
                folders.append(FolderItem(info.absoluteFilePath()));
        }
        return folders;
    };
    QList<FolderItem> toScan = visibleFolders(books);
    QList<FolderItem> empty;
    while (!toScan.isEmpty()) {
        const FolderItem folder = toScan.takeLast();
        for (const FolderItem& child : visibleFolders(folder)) {
            if (isEmptyFolder(child.path()))
                empty.append(child);
            else
                toScan.append(child);
        }
    }
    qint64 count = 0;
    while (!empty.isEmpty()) {
        // rmdir removes only an empty folder: one filled since the scan
        // stays. The folders above it that it leaves empty go with it, down
        // to the type folders, which stay.
        count += removeEmptyFoldersUpwards(books, empty.takeLast(), 2);
    }
    return count;
}
