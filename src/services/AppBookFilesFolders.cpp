// AppBookFiles: book folders below "Books" and library-relative locations.
#include "services/AppBookFiles.h"

#include "library/AppDatabase.h"
#include "model/book/AppBookKinds.h"
#include "services/AppBookFilesPrivate.h"
#include "database/records/DBLocation.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <optional>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

constexpr QLatin1String kComicType{"comic"};
constexpr QLatin1String kDefaultTypeFolder{"Book"};
constexpr QLatin1String kNoAuthorFolder{"NoAuthor"};
constexpr QLatin1String kUntitled{"Untitled"};

// Book folders made in this process and the book each was made for, so that
// two books imported at once never take the same empty folder.
QMutex gClaimsLock;
QHash<QString, qint64> gClaims; // guarded by gClaimsLock: canonical path -> book id

bool isEmptyText(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The folder names of a book's levels below "Books", the last one its own.
QStringList levelNames(const ZNTEBookLib::ZNTEBook& record)
{
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    const QString type = record.type();
    const QString label = type.isEmpty() ? QString() : lists.bookLabelForType(type);
    const bool comic = type.compare(kComicType, Qt::CaseInsensitive) == 0
                    || lists.bookTypeForLabel(type).compare(kComicType, Qt::CaseInsensitive) == 0;
    const QString series = record.ownerCollection();
    const QStringList authors = record.authors();
    const QString author = authors.isEmpty() || isEmptyText(authors.first()) ? QString(kNoAuthorFolder)
                                                                             : authors.first();

    QStringList names;
    names << AppFileNames::safeName(label, kDefaultTypeFolder);
    names << (comic && !isEmptyText(series) ? AppFileNames::safeName(series, kNoAuthorFolder)
                                            : AppFileNames::safeName(author, kNoAuthorFolder));
    if (!comic && !isEmptyText(series))
        names << AppFileNames::safeName(series);
    const qint64 index = record.indexInOwnerCollection();
    const QString prefix = !isEmptyText(series) && index >= 0
                               ? QStringLiteral("%1-").arg(index, 4, 10, QLatin1Char('0'))
                               : QString();
    // Room for the series number before the title and for the "_<id>" a
    // taken folder name gets, within the file system's limit.
    names << prefix + AppFileNames::safeName(record.title(), kUntitled,
                                             prefix.toUtf8().size() + AppFileNames::kRenameBytes);
    return names;
}

// Whether name (a file name without folder) is one of the book's own copies:
// "<anything>_<id>" followed by the end, "." or "_".
bool namedForBook(const QString& name, qint64 id)
{
    if (id <= 0)
        return false;
    const QString mark = u'_' + QString::number(id);
    for (qsizetype at = name.indexOf(mark); at >= 0; at = name.indexOf(mark, at + 1)) {
        const qsizetype end = at + mark.size();
        if (end == name.size() || name.at(end) == u'.' || name.at(end) == u'_')
            return true;
    }
    return false;
}

// Whether folder holds a visible book file that is not one of book's (a
// book kept as a folder of pages too).
bool holdsOtherBooksFiles(const FolderItem& folder, AppBook& book, qint64 id)
{
    const QFileInfoList entries = QDir(folder.path()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    std::optional<QStringList> ownFiles;
    for (const QFileInfo& info : entries) {
        const FolderItem item(info.absoluteFilePath());
        if (info.isDir() ? info.isSymLink() || !AppBookKinds::isBookFile(item)
                         : !AppBookKinds::isEBook(item) && !AppBookKinds::isPDFBook(item) && !AppBookKinds::isComicBook(item))
            continue;
        if (namedForBook(info.fileName(), id))
            continue;
        if (!ownFiles) {
            ownFiles.emplace();
            const FolderItem root = book.ownerDBRootFolder();
            for (const DBResourceFormatRef& format : book.availableFormats()) {
                const FolderItem file = AppBook::fileForFormat(format, root);
                if (!file.isNull())
                    ownFiles->append(bookfiles::canonicalPath(file.path()));
            }
        }
        if (!ownFiles->contains(bookfiles::canonicalPath(item.path())))
            return true;
    }
    return false;
}

// Book folders are taken without a lock held over the disk: a book claims
// the name of its folder, under the lock for the claim alone, before the
// folder is made or its files are looked at, and a claim that finds
// another book's files there is withdrawn. Two books at once therefore
// never take one folder; each waits only for the claims.
enum class Claim { Taken, OwnAlready, Made };

// Claims path for the book id unless another book holds it.
Claim claimFolder(const QString& path, qint64 id)
{
    QMutexLocker claims(&gClaimsLock);
    const auto found = gClaims.constFind(path);
    if (found != gClaims.constEnd())
        return found.value() == id ? Claim::OwnAlready : Claim::Taken;
    gClaims.insert(path, id);
    return Claim::Made;
}

// Withdraws the claim claimFolder made (Made); nothing otherwise.
void withdrawClaim(const QString& path, qint64 id, Claim claim)
{
    if (claim != Claim::Made)
        return;
    QMutexLocker claims(&gClaimsLock);
    const auto found = gClaims.constFind(path);
    if (found != gClaims.constEnd() && found.value() == id)
        gClaims.erase(found);
}

// Whether the book (id) may use the existing folder at path without making
// anything: claimed by it, or by no book, and holding no other book's files.
bool mayUseFolder(const FolderItem& folder, AppBook& book, qint64 id)
{
    {
        QMutexLocker claims(&gClaimsLock);
        if (gClaims.value(folder.path(), id) != id)
            return false;
    }
    return !holdsOtherBooksFiles(folder, book, id);
}

// The child named name (one safe name) of folder as a folder: an existing
// one, or one made with create; none when it cannot be (reported), when it
// is missing without create, or when it is a link: the levels of a book
// folder never lead anywhere else. madeHere, when given, tells whether this
// call's mkdir made it: of several threads making one name at once, exactly
// one is told so.
FolderItem levelFolder(const FolderItem& folder, const QString& name, bool create, bool* madeHere = nullptr)
{
    if (madeHere)
        *madeHere = false;
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return {};
    const FolderItem child = folder.child(name);
    const QByteArray path = QFile::encodeName(child.path());
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return child;
        if (S_ISLNK(info.st_mode) || !create)
            return {};
    } else if (!create) {
        return {};
    }
    const bool made = ::mkdir(path.constData(), 0777) == 0;
    if (!made && !(errno == EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))) {
        const int error = errno;
        bookfiles::reportFailure(QStringLiteral("Could not create the folder %1").arg(child.path()), error);
        return {};
    }
    if (madeHere)
        *madeHere = made;
    return child;
}

} // namespace

namespace bookfiles {

namespace {

// The path of file (canonical) below the folder root (canonical); empty
// when either is unknown or file lies elsewhere or is root itself.
QString pathBelow(const QString& file, const QString& root)
{
    if (root.isEmpty() || file.isEmpty())
        return {};
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    // Exact: the file system tells letter cases apart.
    if (!file.startsWith(prefix) || file.size() == prefix.size())
        return {};
    return file.mid(prefix.size());
}

} // namespace

QString canonicalPath(const QString& path)
{
    // The canonical form of a path that may not exist yet: its folder
    // resolved, its name appended.
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(info.fileName());
}

QString relativePath(const QString& path, const FolderItem& base)
{
    if (base.isNull())
        return {};
    const QString root = QFileInfo(base.path()).canonicalFilePath();
    const QString file = canonicalPath(path);
    return pathBelow(file, root);
}

QString PathResolver::pp_folder(const QString& folder)
{
    {
        QMutexLocker lock(&mLock);
        const auto found = mFolders.constFind(folder);
        if (found != mFolders.constEnd())
            return found.value();
    }
    // The kernel's own name of the folder it opens, links and ".." resolved
    // as it walked them: one look however deep the folder lies, and true
    // now, whatever changed above it since its neighbours were asked for.
    // Without /proc (or for a file), the C library walks it step by step.
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno != ENOTDIR)
        return {};                                   // missing, a link loop, too long: no canonical form
    QString canonical;
    if (fd >= 0) {
        char real[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), real, sizeof real);
        ::close(fd);
        // A folder removed meanwhile is named " (deleted)": asked again below.
        const QByteArray named(real, length > 0 ? length : 0);
        if (named.startsWith('/') && length < qsizetype(sizeof real) && !named.endsWith(" (deleted)"))
            canonical = QFile::decodeName(named);
    }
    if (canonical.isEmpty()) {
        if (char* whole = ::realpath(native.constData(), nullptr)) {
            canonical = QFile::decodeName(whole);
            ::free(whole);
        }
    }
    if (!canonical.isEmpty()) {
        QMutexLocker lock(&mLock);
        mFolders.insert(folder, canonical);
    }
    return canonical;
}

QString PathResolver::canonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    struct stat item {};
    if (name.isEmpty() || name == u"." || name == u".."
        || (::lstat(QFile::encodeName(path).constData(), &item) == 0 && S_ISLNK(item.st_mode)))
        return bookfiles::canonicalPath(path);
    // Not a link: its canonical form is its folder's with its name.
    const QString folder = pp_folder(info.absolutePath());
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

QString PathResolver::relativePath(const QString& path, const FolderItem& base)
{
    if (base.isNull())
        return {};
    const QString root = pp_folder(QFileInfo(base.path()).absoluteFilePath());
    const QString file = canonicalPath(path);
    return pathBelow(file, root);
}

bool PathResolver::isOwnedByALibrary(const FolderItem& item)
{
    if (item.isNull() || !item.exists())
        return false;
    const QString file = canonicalPath(item.path());
    if (file.isEmpty())
        return false;
    const QString folder = QFileInfo(file).absolutePath();
    {
        QMutexLocker lock(&mLock);
        const auto found = mOwned.constFind(folder);
        if (found != mOwned.constEnd())
            return found.value();
    }
    const bool owned = AppBookFiles::isFolderitemOwnedByAnAppLibrary(item);
    QMutexLocker lock(&mLock);
    mOwned.insert(folder, owned);
    return owned;
}

bool claimFolderForBook(const QString& canonicalFolder, qint64 id)
{
    return id > 0 && claimFolder(canonicalFolder, id) != Claim::Taken;
}

void releaseFolderClaim(const QString& canonicalFolder)
{
    QMutexLocker claims(&gClaimsLock);
    gClaims.remove(canonicalFolder);
}

void reportFailure(const QString& message, const QString& cause)
{
    reportError(ErrorReport{1, message, QStringLiteral("AppBookFiles"), cause});
}

void reportFailure(const QString& message, int error)
{
    reportError(ErrorReport{error, message, QStringLiteral("AppBookFiles"), systemMessage(error)});
}

} // namespace bookfiles

AppBookFiles::AppBookFiles(std::shared_ptr<const AppPreference> preferences)
    : mPreferences(std::move(preferences))
{
}

FolderItem AppBookFiles::booksFolder() const
{
    const FolderItem library = AppModelEnvironment::shared()->documentsFolder();
    return library.isNull() ? FolderItem() : library.child(kBooksFolder);
}

FolderItem AppBookFiles::pp_libraryFolderOf(const AppBookRef& book) const
{
    const FolderItem own = book ? book->ownerDBRootFolder() : FolderItem();
    return !own.isNull() && own.isFolder() ? own : AppModelEnvironment::shared()->documentsFolder();
}

FolderItem AppBookFiles::bookRootInLibrary(const AppBookRef& book, bool create) const
{
    return pp_bookRootInLibrary(book, create, nullptr);
}

qint64 AppBookFiles::pp_idForNames(const AppBookRef& book, qint64 newID)
{
    return book->existsInDB() ? book->resource()->id() : newID;
}

QStringList AppBookFiles::pp_foldersToBe(const AppBookRef& book, qint64 newID) const
{
    if (!book || !book->isValid() || !book->book() || book->isStoredInLibrary())
        return {};
    const QString folder = QString(kBooksFolder) + u'/' + levelNames(*book->book()).join(u'/');
    QStringList folders{folder + u'/'};
    if (const qint64 id = pp_idForNames(book, newID); id > 0)
        folders.append(folder + u'_' + QString::number(id) + u'/');
    return folders;
}

FolderItem AppBookFiles::pp_bookRootInLibrary(const AppBookRef& book, bool create, bookfiles::PathResolver* paths,
                                              qint64 newID) const
{
    if (!book || !book->isValid() || !book->book())
        return {};
    const FolderItem library = book->ownerDBRootFolder();
    if (book->isStoredInLibrary()) {
        // Wherever the stored file lies, whatever the metadata says today.
        const FolderItem file = AppBook::fileForFormat(book->resourceFormat(), library);
        if (!file.isNull())
            return file.parent();
    }
    // A book of a library whose folder is gone has no folder: never one in
    // the current library's, nor one made where its library was.
    if (!library.isNull() && !library.isFolder())
        return {};
    FolderItem books = !library.isNull() ? library.child(kBooksFolder) : booksFolder();
    if (books.isNull())
        return {};
    // A library made elsewhere may lack it; a library folder that is gone
    // is never made again with it. Made by another thread meanwhile: there.
    if (!books.isFolder() && !(create && (QDir().mkdir(books.path()) || books.isFolder())))
        return {};
    // Resolved once: every level below is a plain folder (never a link), so
    // the whole chain is canonical and stays below "Books".
    books = FolderItem(paths ? paths->canonicalPath(books.path()) : QFileInfo(books.path()).canonicalFilePath());

    const QStringList names = levelNames(*book->book());
    FolderItem folder = books;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        folder = levelFolder(folder, names.at(i), create);
        if (folder.isNull())
            return {};
    }

    // The book's own level: never a folder that holds another book's files,
    // nor one that another book of this process claimed (see claimFolder).
    const qint64 id = pp_idForNames(book, newID);
    const QString plainName = names.last();
    const QString ownName = plainName + u'_' + QString::number(id);
    if (id > 0) {
        const FolderItem own = levelFolder(folder, ownName, false);
        if (!own.isNull())
            return own;
    }
    if (!create) {
        const FolderItem plain = levelFolder(folder, plainName, false);
        return !plain.isNull() && mayUseFolder(plain, *book, id) ? plain : FolderItem();
    }
    const QString plainPath = folder.child(plainName).path();
    const Claim claim = claimFolder(plainPath, id);
    if (claim != Claim::Taken) {
        bool madeHere = false;
        const FolderItem plain = levelFolder(folder, plainName, true, &madeHere);
        if (!plain.isNull() && (madeHere || !holdsOtherBooksFiles(plain, *book, id)))
            return plain;
        withdrawClaim(plainPath, id, claim);
        if (plain.isNull())
            return {};                               // a link or a file by that name, or not made (reported)
    }
    if (id <= 0)
        return {};
    // "_<id>" is this book's alone, whoever makes it.
    const FolderItem made = levelFolder(folder, ownName, true);
    if (!made.isNull())
        claimFolder(made.path(), id);
    return made;
}

std::shared_ptr<ZNTCoreLib::ZNTDataReference> AppBookFiles::p_createDataReferenceForRelativePath(
    const QString& path, const FolderItem& base) const
{
    const FolderItem folder = !base.isNull() && base.isFolder() ? base : AppModelEnvironment::shared()->documentsFolder();
    if (folder.isNull() || !folder.isFolder() || path.isEmpty())
        return nullptr;
    const QString relative = bookfiles::relativePath(path, folder);
    if (relative.isEmpty())
        return nullptr;
    return std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(), DBLocation::libraryRelativeKind());
}

bool AppBookFiles::isFolderitemOwnedByAnAppLibrary(const FolderItem& item)
{
    if (item.isNull() || !item.exists())
        return false;
    const QString file = QFileInfo(item.path()).canonicalFilePath();
    if (file.isEmpty())
        return false;
    QDir folder = QFileInfo(file).dir();
    do {
        if (QFileInfo::exists(folder.filePath(AppDatabase::kDatabaseFileName)))
            return true;
    } while (folder.cdUp());
    return false;
}
