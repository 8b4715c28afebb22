// AppBookFiles: removing a book's files and folder, and the clean-up of
// empty folders below "Books".
#include "services/AppBookFiles.h"

#include "services/AppBookFilesPrivate.h"
#include "core/FileUtilities.h"
#include "model/book/AppFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The levels below "Books" at which a book's own folder lies (type, group, title).
constexpr qsizetype kBookDepth = 3;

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
                && (AppBook::isEBook(item) || AppBook::isPDFBook(item) || AppBook::isComicBook(item)))
                return true;
        }
    }
    return false;
}

} // namespace

void AppBookFiles::pp_bookRemoveFormatsFromLibrary(const AppBookRef& book) const
{
    if (!book)
        return;
    const FolderItem root = book->ownerDBRootFolder();
    const FolderItem library = pp_libraryFolderOf(book);
    AppBook::FormatList formats = book->availableFormats();
    formats.append(book->availableLocalizations());
    for (qsizetype i = formats.size() - 1; i >= 0; --i) {
        const FolderItem file = AppBook::fileForFormat(formats.at(i), root);
        // The user's own files outside the library are never deleted.
        if (file.isNull() || bookfiles::relativePath(file.path(), library).isEmpty())
            continue;
        bookfiles::removeFile(file.path());
    }
}

void AppBookFiles::bookRemoveFromLibrary(const AppBookRef& book) const
{
    const FolderItem folder = bookRootInLibrary(book, false);
    if (folder.isNull()) {
        bookCoverRemove(book);
        return;
    }
    pp_bookRemoveFormatsFromLibrary(book);
    if (holdsBookFile(folder))
        return;                                      // another book's file keeps the folder
    // Only a book's own level below "Books": never "Books" or a type or
    // author folder that a stored file happened to lie in, and never a link.
    const QString relative = bookfiles::relativePath(folder.path(), pp_libraryFolderOf(book).child(kBooksFolder));
    if (relative.isEmpty() || relative.count(u'/') + 1 < kBookDepth || QFileInfo(folder.path()).isSymLink())
        return;
    const QString claimed = bookfiles::canonicalPath(folder.path());
    if (ZNTCoreLib::recursiveDelete(folder) != 0 && folder.exists())
        bookfiles::reportFailure(QStringLiteral("Could not delete the folder %1").arg(folder.path()));
    else
        bookfiles::releaseFolderClaim(claimed);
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
            if (QDir(child.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                empty.append(child);
            else
                toScan.append(child);
        }
    }
    qint64 count = 0;
    while (!empty.isEmpty()) {
        const FolderItem folder = empty.takeLast();
        // rmdir removes only an empty folder: one filled since the scan stays.
        if (QDir(folder.parent().path()).rmdir(folder.name()))
            ++count;
    }
    return count;
}
