// AppBookFolder: the ".fvbook" book package and the copy of a book's format files.
#include "model/book/AppBookFolder.h"

#include "model/book/AppBookKinds.h"
#include "core/FileSaver.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/records/DBLocation.h"
#include "database/records/RecordValues.h"
#include "ebook/record/BookFormatTable.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppFileNames.h"
#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/gui/PictureDecoding.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Writes a book as a folder holding its files and a ".fvbook" package, and reads such a folder
// back into the book. The export picks a folder by title and uid, copies the formats and localised
// copies through pp_exportFormatFile, then writes the cover and last the dictionary. The import
// goes the other way: cover, book files, then the dictionary over the result. Copying shares an
// optional tally, which tells files placed by the running export from files that were there
// before.
constexpr QLatin1String kPackageSuffix{".fvbook"};
constexpr QLatin1String kBooksFolder{"Books"};
constexpr QLatin1String kPackageCover{"cover.jpg"};
constexpr QLatin1String kMetadataFile{"metadata.plist"};

// A failed save is reported in words: the export's caller sums up what its
// steps reported.
bool pp_saveBytes(const FolderItem& file, const QByteArray& bytes)
{
    // A null file, as confinedChild may answer, counts as a failed save, so callers need no check
    // of their own.
    return !file.isNull() && FileSaver::saveReported(file, bytes, QStringLiteral("AppBook"));
}

// Answers an empty text when the folder has no metadata file. The export compares this with a uid
// that is not empty, so such a folder counts as another book's.
QString pp_uidInPackage(const FolderItem& bookFolder)
{
    const FolderItem metadata = bookFolder.child(bookFolder.name() + kPackageSuffix).child(kMetadataFile);
    if (metadata.isNull() || !metadata.isFile())
        return {};
    const ZNTCoreLib::ZNTXmlPlistParser parser(metadata);
    return RecordValues::text(Dictionary::fromVariant(parser.data()).value(QStringLiteral("uid")));
}
} // namespace

QString AppBookFolder::pp_exportedFileName(const FolderItem& file) const
{
    QString name = file.name();
    // Only the suffix the library adds, "_<id>" at the end of the base name,
    // and only with the book's real id: "Volume_07.epub" stays as it is.
    const qint64 id = mAppBook.resource()->id();
    // With id 12 the suffix is "_12": "Dune_12.epub" has its dot at 7, the base "Dune_12" ends
    // with the suffix, and three characters go from position 4, giving "Dune.epub". A book without
    // a positive id keeps its names.
    if (id > 0) {
        const QString idSuffix = u'_' + QString::number(id);
        const qsizetype dot = name.lastIndexOf(u'.');
        // A dot at position 0 starts a hidden name and no extension, so the whole name is then the
        // base.
        const qsizetype baseEnd = dot > 0 ? dot : name.size();
        // The base must be longer than the suffix: "_12.epub" stays as it is, since removing "_12"
        // would leave only the extension.
        if (name.left(baseEnd).endsWith(idSuffix) && baseEnd > idSuffix.size())
            name.remove(baseEnd - idSuffix.size(), idSuffix.size());
    }
    return AppFileNames::safeFileName(name);
}

bool AppBookFolder::pp_exportFormatFile(const FolderItem& file, const FolderItem& folder, FolderExportTally* tally) const
{
    const QString name = pp_exportedFileName(file);
    const FolderItem place = folder.child(name);
    const auto fail = [&](const QString& why) {
        reportError(ErrorReport{1, why, QStringLiteral("AppBook")});
        return false;
    };
    // Checked before a free name is sought, so that a link at the wanted name fails the export
    // instead of being passed over for the next name.
    if (AppFileNames::isLink(place))
        return fail(QStringLiteral("“%1” in the folder is a link: nothing is written through it.").arg(name));
    // Another file of the name keeps its place and this one takes the next;
    // this very file exported before (the same book again) is there already.
    // A file this export put there is another book's, whatever its bytes.
    const FolderItem target = AppFileNames::freeCopyChild(folder, name, [&](const FolderItem& there) {
        // True lets the file already there stand for this one. Without a tally the bytes alone
        // decide; with one, a path in placed is refused first, so two books with identical files
        // each get their own copy.
        return !(tally && tally->placed.contains(there.path())) && ZNTCoreLib::zntSameFileBytes(file, there);
    });
    if (target.isNull())
        return fail(QStringLiteral("“%1” has no free name in the folder.").arg(name));
    // An existing target is one the test above accepted. It is recorded in placed too, so that a
    // later book of the same export cannot claim it as its own.
    if (target.exists()) {
        if (tally) {
            tally->placed.insert(target.path());
            ++tally->present;
        }
        return true;
    }
    QFile source(file.path());
    // QFile::copy does not overwrite: a file that took the name since the search makes this fail
    // and stays untouched.
    if (!source.copy(target.path()))
        return fail(QStringLiteral("“%1” could not be copied: %2").arg(file.name(), source.errorString()));
    if (tally) {
        tally->placed.insert(target.path());
        ++tally->copied;
    }
    return true;
}

QStringList AppBookFolder::pp_missingFormatFiles()
{
    const FolderItem root = mAppBook.ownerDBRootFolder();
    QStringList missing;
    const AppBook::FormatList formats = mAppBook.availableFormats() + mAppBook.availableLocalizations();
    for (const DBResourceFormatRef& format : formats) {
        // Records without a location name no file, and those that resolve to one are not missing.
        if (!format || !format->location() || !AppBook::fileForFormat(format, root).isNull())
            continue;
        const QString path = format->location()->toString(QStringConverter::Utf8);
        // Only a file of this machine can be missing: a web address, or a
        // link saved on another system, is no file to copy.
        const QString kind = format->location()->dataType();
        const bool localFile = DBLocation::isLibraryRelativeKind(kind)
                               || kind.compare(ZNTCoreLib::ZNTDataReference::kPathType, Qt::CaseInsensitive) == 0
                               || (kind.compare(ZNTCoreLib::ZNTDataReference::kUrlType, Qt::CaseInsensitive) == 0
                                   && path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive));
        if (!localFile)
            continue;
        missing.append(QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName());
    }
    return missing;
}

bool AppBookFolder::pp_exportFormatsToFolder(const FolderItem& destination, FolderItem* libraryCover,
                                             FolderExportTally* tally)
{
    const FolderItem root = mAppBook.ownerDBRootFolder();
    FolderItem libraryFolder;
    bool done = true;
    for (const DBResourceFormatRef& format : mAppBook.availableFormats()) {
        const FolderItem file = AppBook::fileForFormat(format, root);
        if (file.isNull())
            continue;
        // The folder of the first format that resolves to a file is the one searched for a cover,
        // even if copying that file fails.
        if (libraryFolder.isNull())
            libraryFolder = file.parent();
        done = pp_exportFormatFile(file, destination, tally) && done;
    }
    done = pp_exportFormatsLocalizedToFolder(destination, tally) && done;
    // Cleared first, so the caller never keeps an old value when no cover is found.
    if (libraryCover) {
        *libraryCover = FolderItem();
        if (!libraryFolder.isNull() && libraryFolder.child(kPackageCover).isFile())
            *libraryCover = libraryFolder.child(kPackageCover);
    }
    return done;
}

FolderItem AppBookFolder::p_exportFolderNative(const FolderItem& destination)
{
    if (destination.isNull() || !destination.exists())
        return {};
    // A file as destination stands for the folder it lies in.
    const FolderItem target = destination.isFolder() ? destination : destination.parent();
    const QString title = mAppBook.book() ? mAppBook.book()->title() : QString();
    // The package inside is named after the folder, with its extension.
    FolderItem bookFolder = target.child(
        AppFileNames::safeName(title, QString(), kPackageSuffix.size() + AppFileNames::kRenameBytes));
    // Another book's folder of the same name is left alone.
    const QString uid = mAppBook.resource()->uid();
    // A taken name is reused only for a real folder whose package carries this book's uid. With no
    // uid nothing can prove that, so each taken name is passed over: with "Dune" held by another
    // book, "Dune_1" is tried by the same test.
    while (AppFileNames::isTaken(bookFolder)
           && (uid.isEmpty() || AppFileNames::isLink(bookFolder) || !bookFolder.isFolder()
               || pp_uidInPackage(bookFolder) != uid)) {
        bookFolder = ZNTCoreLib::zntFileAutoRename(bookFolder);
        if (bookFolder.isNull())
            return {};
    }
    // The package is later named after bookFolder.name(), so a renamed "Dune_1" holds
    // "Dune_1.fvbook", the name the import looks for.
    bookFolder = AppFileNames::confinedChild(target, bookFolder.name());
    if (bookFolder.isNull() || !QDir().mkpath(bookFolder.path()))
        return {};
    const FolderItem books = AppFileNames::confinedChild(bookFolder, kBooksFolder);
    if (books.isNull() || !QDir().mkpath(books.path()))
        return {};
    FolderItem coverFile;
    // Formats are copied before the package is made, and the dictionary is saved last. In a new
    // folder "metadata.plist" therefore appears only once the files and any cover are in place. A
    // failure on the way answers none but removes nothing already written.
    if (!pp_exportFormatsToFolder(books, &coverFile))
        return {};
    const FolderItem package = AppFileNames::confinedChild(bookFolder, bookFolder.name() + kPackageSuffix);
    if (package.isNull() || !QDir().mkpath(package.path()) || !package.isFolder())
        return {};
    // The picture beside the library's format file goes before the book's own. A book with neither
    // is still exported, without a cover.
    const QImage cover = !coverFile.isNull() ? ZNTCoreLib::zntPictureFromPath(coverFile.path()) : mAppBook.imageForCover();
    if (!cover.isNull()) {
        const std::optional<QByteArray> bytes = AppBookFolder::coverJPEGBytes(cover);
        if (!bytes || !pp_saveBytes(AppFileNames::confinedChild(package, kPackageCover), *bytes))
            return {};
    }
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(mAppBook.serialize().toVariant());
    const FolderItem metadata = AppFileNames::confinedChild(package, kMetadataFile);
    if (!writer.isValid() || !pp_saveBytes(metadata, writer.toBytes()))
        return {};
    return bookFolder;
}

void AppBook::serialize(const FolderItem& folder)
{
    AppBookFolder(*this).p_exportFolderNative(folder);
}

void AppBook::deserialize(const FolderItem& folder)
{
    // Cleared first, so that an error from an earlier call does not outlast a successful read.
    libraryError = 0;
    if (folder.isNull() || !folder.isFolder() || !folder.child(folder.name() + kPackageSuffix).exists()
        || !AppBookFolder(*this).p_importFolderNative(folder))
        setError(kErrorNoPackage);
}

// The order matters: the cover goes into the present book, the book read from the files takes it
// over and replaces that one, and the dictionary is applied last, to the book then in place.
bool AppBookFolder::p_importFolderNative(const FolderItem& bookFolder)
{
    const FolderItem package = bookFolder.child(bookFolder.name() + kPackageSuffix);
    // A package is a folder; a single file in its place is not read.
    if (package.isNull() || !package.isFolder())
        return false;
    const FolderItem coverFile = package.child(kPackageCover);
    if (coverFile.isFile() && mAppBook.book()) {
        QFile file(coverFile.path());
        if (!file.open(QIODevice::ReadOnly))
            return true;
        mAppBook.book()->setCover(file.readAll());
    }
    AppBook::FormatList localized;
    ZNTEBookLib::ZNTEBookRef read;
    const FolderItem books = bookFolder.child(kBooksFolder);
    if (books.isFolder()) {
        const QFileInfoList entries = QDir(books.path()).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : entries) {
            const FolderItem item(info.absoluteFilePath());
            // A folder is a language's copies, else perhaps an HTML book's pages.
            if (info.isDir() && (AppFileNames::isLanguageCode(info.fileName()) || !AppBookKinds::isBookFile(item))) {
                p_importFormatsLocalizedFromFolder(item, localized);
                continue;
            }
            if (info.fileName().startsWith(u'.') || !AppBookKinds::isBookFile(item))
                continue;
            // Tried on each book file in name order until one gives a book; the files after it
            // only add their formats.
            if (!read)
                read = AppBookKinds::ebookForFile(item, false);
            if (!read)
                continue;
            auto format = std::make_shared<DBResourceFormat>(item, QString());
            if (const auto info = ZNTEBookLib::bookFormatInfo(format->format()))
                format->setDescription(info->name());
            mAppBook.addFormat(format);
        }
    }
    if (read) {
        if (!localized.isEmpty())
            mAppBook.addFormat(localized);
        // setBook replaces the book that received the package's cover, so the cover is handed over
        // before.
        if (mAppBook.book())
            read->setCover(mAppBook.book()->cover());
        mAppBook.setBook(read);
        mAppBook.attachArchiveConsumer();
    }
    const FolderItem metadata = package.child(kMetadataFile);
    if (metadata.isFile()) {
        const ZNTCoreLib::ZNTXmlPlistParser parser(metadata);
        mAppBook.deserialize(Dictionary::fromVariant(parser.data()));
    }
    return true;
}
