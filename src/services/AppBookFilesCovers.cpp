// AppBookFiles: the cover store: "cover.jpg" in a book's folder, or
// "<uid>.jpg" in "Covers" of the library that owns the book or collection.
#include "services/AppBookFiles.h"

#include "library/AppDatabase.h"
#include "model/book/AppBookFolder.h"
#include "services/AppBookFilesPrivate.h"
#include "core/FileUtilities.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"
#include "core/gui/PictureDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Finds, reads, writes, deletes and measures cover pictures. Everything done to a book's cover
// goes through bookCoverFile, which yields a file only if it exists; saving or removing a
// collection's cover builds the path itself, because the file may still have to be made or the
// record may be gone from the database. A uid becomes a path only in uidFile, so one that is no
// plain name ends as a null item and touches nothing. No path is remembered between calls, and a
// failed write is reported through bookfiles, not returned to the caller.
constexpr QLatin1String kCoverExtension{".jpg"};
// The accepted characters are all ASCII, so this is also a byte count: 200 plus ".jpg" makes 204,
// within the usual limit of 255 bytes for a file name.
constexpr qsizetype kMaxUidLength = 200;

// A uid becomes a file name only when it is one plain name: letters,
// digits, ".", "-" and "_", not beginning with ".".
bool isSafeUid(const QString& uid)
{
    if (uid.isEmpty() || uid.size() > kMaxUidLength || uid.startsWith(u'.'))
        return false;
    for (const QChar c : uid) {
        // ASCII ranges, because QChar::isLetter would also accept letters such as "é". A "/" fails
        // here, so "a/b" cannot add a folder level.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                        || c == u'.' || c == u'-' || c == u'_';
        if (!plain)
            return false;
    }
    return true;
}

// Null without a record or when its owner is no AppBookOwnerLibrary; pp_coversFolderOf then falls
// back on the current library.
FolderItem ownerLibraryOf(const AppBookCollection& collection)
{
    const DBCollectionRef record = collection.collection();
    const auto library = record ? std::dynamic_pointer_cast<AppBookOwnerLibrary>(record->owner()) : nullptr;
    return library ? library->rootFolder() : FolderItem();
}

} // namespace

FolderItem AppBookFiles::coversFolder() const
{
    const FolderItem library = AppModelEnvironment::shared()->documentsFolder();
    return library.isNull() ? FolderItem() : library.child(kCoversFolder);
}

FolderItem AppBookFiles::pp_coversFolderOf(const FolderItem& libraryFolder) const
{
    // The library that owns the object; the current one only for an object of none.
    if (!libraryFolder.isNull() && libraryFolder.isFolder())
        return libraryFolder.child(kCoversFolder);
    return coversFolder();
}

namespace {

// The cover file a uid names in a covers folder (with or without ".jpg"),
// whether or not it exists; none for a uid that is no safe name.
FolderItem uidFile(const FolderItem& covers, const QString& uid, bool withExtension)
{
    if (covers.isNull() || !isSafeUid(uid))
        return {};
    // The explicit QString gives both branches one type even where "+" yields a string builder
    // expression.
    return covers.child(withExtension ? QString(uid + kCoverExtension) : uid);
}

bool writeCover(const QImage& picture, const FolderItem& file)
{
    QString why;
    if (AppBookFolder::saveCoverJPEG(picture, file, &why))
        return true;
    bookfiles::reportFailure(QStringLiteral("Could not write the cover %1").arg(file.path()),
                             !why.isEmpty() ? why
                             : picture.isNull() ? QStringLiteral("There is no picture to write.")
                                                : QStringLiteral("The picture could not be stored there as a JPEG file "
                                                                 "(the disk may be full or the folder read-only)."));
    return false;
}

void deleteCover(const FolderItem& file)
{
    // A missing cover is no error, and a folder of that name is left alone.
    if (file.isNull() || !QFileInfo(file.path()).isFile())
        return;
    bookfiles::removeFile(file.path());
}

} // namespace

FolderItem AppBookFiles::bookCoverFile(const ZNTObjectRef& owner) const
{
    FolderItem candidate;
    if (const auto book = std::dynamic_pointer_cast<AppBook>(owner)) {
        if (!book->existsInDB())
            return {};
        // Passes false for create, since looking for a cover must not make folders. Once the book
        // has a folder, only "cover.jpg" there counts; "Covers" is not searched as well.
        const FolderItem folder = bookRootInLibrary(book, false);
        candidate = !folder.isNull() ? folder.child(AppBookFolder::kFolderCoverFile)
                                     : uidFile(pp_coversFolderOf(book->ownerDBRootFolder()), book->resource()->uid(), true);
    } else if (const auto collection = std::dynamic_pointer_cast<AppBookCollection>(owner)) {
        if (!collection->existsInDB())
            return {};
        candidate = uidFile(pp_coversFolderOf(ownerLibraryOf(*collection)), collection->collection()->uid(), true);
    }
    // The one existence test for both kinds of owner; any other kind arrives here with a null
    // candidate.
    return !candidate.isNull() && QFileInfo(candidate.path()).isFile() ? candidate : FolderItem();
}

QImage AppBookFiles::bookCoverOpen(const ZNTObjectRef& owner) const
{
    const FolderItem file = bookCoverFile(owner);
    return file.isNull() ? QImage() : ZNTCoreLib::zntPictureFromPath(file.path());
}

void AppBookFiles::bookCoverSave(const ZNTObjectRef& owner) const
{
    if (const auto book = std::dynamic_pointer_cast<AppBook>(owner)) {
        // Renews an existing cover file only; never makes one.
        const FolderItem target = bookCoverFile(book);
        if (!target.isNull())
            writeCover(book->imageForCover(), target);
        return;
    }
    const auto collection = std::dynamic_pointer_cast<AppBookCollection>(owner);
    if (!collection || !collection->existsInDB() || collection->image().isNull())
        return;
    const FolderItem covers = pp_coversFolderOf(ownerLibraryOf(*collection));
    const FolderItem target = uidFile(covers, collection->collection()->uid(), true);
    // Covers a null covers folder too, so the path used below is a real one.
    if (target.isNull())
        return;
    // Its own level only: a library folder that is gone is not made again.
    if (!covers.isFolder() && !QDir().mkdir(covers.path()) && !covers.isFolder()) {
        // Reached only if the folder is still absent after mkdir failed; one that another thread
        // made meanwhile counts as success.
        bookfiles::reportFailure(QStringLiteral("Could not create the folder %1 for the cover of “%2”")
                                     .arg(covers.path(), collection->collection()->title()),
                                 QStringLiteral("The folder above it refused it (it may be read-only or full)."));
        return;
    }
    writeCover(collection->image(), target);
}

void AppBookFiles::bookCoverRemove(const ZNTObjectRef& owner) const
{
    if (const auto book = std::dynamic_pointer_cast<AppBook>(owner)) {
        // Must run while the book is still in the database, because bookCoverFile finds nothing
        // for a book that has left it.
        deleteCover(bookCoverFile(book));
        return;
    }
    const auto collection = std::dynamic_pointer_cast<AppBookCollection>(owner);
    if (!collection || !collection->collection())
        return;
    // Works after the collection left the database; older libraries named
    // the file by the bare uid.
    const FolderItem covers = pp_coversFolderOf(ownerLibraryOf(*collection));
    const QString uid = collection->collection()->uid();
    const FolderItem file = uidFile(covers, uid, true);
    // The bare name is tried only when the ".jpg" file is absent, so one call deletes at most one
    // file.
    deleteCover(!file.isNull() && QFileInfo(file.path()).isFile() ? file : uidFile(covers, uid, false));
}

quint64 AppBookFiles::totalSizeOfLibraryPictures(const AppDatabaseRef& database)
{
    if (!database)
        return 0;
    const FolderItem file = database->source().value<FolderItem>();
    if (file.isNull())
        return 0;
    // Taken from beside the given database's file, not from coversFolder(), which follows the
    // current library.
    const FolderItem covers = file.parent().child(kCoversFolder);
    if (covers.isNull() || !covers.isFolder())
        return 0;
    quint64 total = 0;
    const QFileInfoList entries = QDir(covers.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        // The size of a link would be that of its target, which may lie outside this folder.
        if (info.fileName().startsWith(u'.') || info.isSymLink())
            continue;
        // With "a.jpg" of 1000 bytes, "b.JPG" of 500 and a bare "c" of 700, the total is 1500.
        if (ZNTCoreLib::fileExtension(FolderItem(info.absoluteFilePath())).compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
            total += quint64(info.size());
    }
    return total;
}
