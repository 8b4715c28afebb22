// AppBook: the ".fvbook" book package and the copy of a book's format files.
#include "model/book/AppBook.h"

#include "core/ZNTXmlPlistParser.h"
#include "database/records/RecordValues.h"
#include "ebook/record/BookFormatTable.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppFileNames.h"
#include "core/FileUtilities.h"

#include <QBuffer>

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
constexpr QLatin1String kPackageExtension{".fvbook"};
constexpr QLatin1String kBooksFolder{"Books"};
constexpr QLatin1String kCoverFile{"cover.jpg"};
constexpr QLatin1String kMetadataFile{"metadata.plist"};

bool pp_saveBytes(const FolderItem& file, const QByteArray& bytes)
{
    QSaveFile out(file.path());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    return out.commit();
}

QString pp_uidInPackage(const FolderItem& bookFolder)
{
    const FolderItem metadata = bookFolder.child(bookFolder.name() + kPackageExtension).child(kMetadataFile);
    if (metadata.isNull() || !metadata.isFile())
        return {};
    const ZNTCoreLib::ZNTXmlPlistParser parser(metadata);
    return RecordValues::text(Dictionary::fromVariant(parser.data()).value(QStringLiteral("uid")));
}
} // namespace

FolderItem AppBook::pp_exportFormatsToFolder(const FolderItem& destination)
{
    const QString idSuffix = u'_' + QString::number(resource()->id());
    const FolderItem root = ownerDBRootFolder();
    FolderItem libraryFolder;
    for (const DBResourceFormatRef& format : availableFormats()) {
        const FolderItem file = fileForFormat(format, root);
        if (file.isNull())
            continue;
        if (libraryFolder.isNull())
            libraryFolder = file.parent();
        QString name = file.name();
        const qsizetype at = name.indexOf(idSuffix);
        if (at >= 0)
            name.remove(at, idSuffix.size());
        const FolderItem target = AppFileNames::safeChild(destination, name);
        if (target.isNull() || target.exists())
            continue; // never overwrite a file that is there
        QFile::copy(file.path(), target.path());
    }
    pp_exportFormatsLocalizedToFolder(destination);
    if (!libraryFolder.isNull()) {
        const FolderItem cover = libraryFolder.child(kCoverFile);
        if (cover.isFile())
            return cover;
    }
    return {};
}

FolderItem AppBook::p_exportFolderNative(const FolderItem& destination)
{
    if (destination.isNull() || !destination.exists())
        return {};
    const FolderItem target = destination.isFolder() ? destination : destination.parent();
    const QString title = pp_book() ? pp_book()->title() : QString();
    FolderItem bookFolder = AppFileNames::safeChild(target, title);
    if (bookFolder.isNull())
        return {};
    // Another book's folder of the same name is left alone.
    const QString uid = resource()->uid();
    while (bookFolder.exists() && (!bookFolder.isFolder() || pp_uidInPackage(bookFolder) != uid)) {
        bookFolder = AppFileNames::confinedChild(target, ZNTCoreLib::zntFileAutoRename(bookFolder).name());
        if (bookFolder.isNull())
            return {};
    }
    QDir().mkpath(bookFolder.path());
    const FolderItem books = bookFolder.child(kBooksFolder);
    QDir().mkpath(books.path());
    const FolderItem coverFile = pp_exportFormatsToFolder(books);
    const FolderItem package = bookFolder.child(bookFolder.name() + kPackageExtension);
    QDir().mkpath(package.path());
    if (!package.isFolder())
        return bookFolder;
    const QImage cover = !coverFile.isNull() ? QImage(coverFile.path()) : imageForCover();
    if (!cover.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (cover.save(&buffer, "JPEG", 80))
            pp_saveBytes(package.child(kCoverFile), bytes);
    }
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(serialize().toVariant());
    writer.write(package.child(kMetadataFile));
    return bookFolder.exists() ? bookFolder : FolderItem();
}

void AppBook::serialize(const FolderItem& folder)
{
    p_exportFolderNative(folder);
}

void AppBook::deserialize(const FolderItem& folder)
{
    libraryError = 0;
    if (folder.isNull() || !folder.isFolder() || !folder.child(folder.name() + kPackageExtension).exists()) {
        libraryError = 1000;
        return;
    }
    p_importFolderNative(folder);
}

void AppBook::p_importFolderNative(const FolderItem& bookFolder)
{
    const FolderItem package = bookFolder.child(bookFolder.name() + kPackageExtension);
    // A package is a folder; a single file in its place is not read.
    if (package.isNull() || !package.isFolder()) {
        libraryError = 1000;
        return;
    }
    const FolderItem coverFile = package.child(kCoverFile);
    if (coverFile.isFile() && pp_book()) {
        QFile file(coverFile.path());
        if (!file.open(QIODevice::ReadOnly))
            return;
        pp_book()->setCover(file.readAll());
    }
    FormatList localized;
    ZNTEBookLib::ZNTEBookRef read;
    const FolderItem books = bookFolder.child(kBooksFolder);
    if (books.isFolder()) {
        const QFileInfoList entries = QDir(books.path()).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : entries) {
            const FolderItem item(info.absoluteFilePath());
            if (info.isDir()) {
                p_importFormatsLocalizedFromFolder(item, localized);
                continue;
            }
            if (info.fileName().startsWith(u'.') || (!isComicBook(item) && !isEBook(item)))
                continue;
            if (!read)
                read = ebookForFile(item, false);
            if (!read)
                continue;
            auto format = std::make_shared<DBResourceFormat>(item, QString());
            if (const auto info = ZNTEBookLib::bookFormatInfo(format->format()))
                format->setDescription(info->name());
            addFormat(format);
        }
    }
    if (read) {
        if (!localized.isEmpty())
            addFormat(localized);
        if (pp_book())
            read->setCover(pp_book()->cover());
        mBook = read;
        attachArchiveConsumer();
    }
    const FolderItem metadata = package.child(kMetadataFile);
    if (metadata.isFile()) {
        const ZNTCoreLib::ZNTXmlPlistParser parser(metadata);
        deserialize(Dictionary::fromVariant(parser.data()));
    }
}
