// AppBook: books read from and written to folders: the plain layout, the
// package and the Calibre-style layout.
#include "model/book/AppBook.h"

#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/TemporaryFolders.h"
#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/record/BookOPFFile.h"
#include "model/book/AppFileNames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {
constexpr QLatin1String kFolderCover = AppBook::kFolderCoverFile;
constexpr QLatin1String kFolderOpf = AppBook::kFolderMetadataFile;
constexpr QLatin1String kReviewsFile = AppBook::kFolderReviewsFile;
constexpr QLatin1String kReviewsKey{"reviews"};

// A file of an export that could not be saved, in its words: the export's
// caller sums up what its steps reported.
void reportUnsaved(const QString& words)
{
    if (!words.isEmpty())
        reportError(ErrorReport{1, words, QStringLiteral("AppBook"), QString(), QString()});
}
} // namespace

AppBook::AppBook(const FolderItem& folder, ImportSource importKind)
    : mBook(std::make_shared<ZNTEBookLib::ZNTEBook>())
{
    pp_import(folder, importKind);
}

void AppBook::importFolder(const FolderItem& folder, ImportSource importKind)
{
    mBook = std::make_shared<ZNTEBookLib::ZNTEBook>();
    pp_book()->setLanguage(QString());
    mMainFormat.reset();
    mOtherFormats.clear();
    mAnnotations.clear();
    pp_import(folder, importKind);
}

void AppBook::pp_import(const FolderItem& folder, ImportSource importKind)
{
    if (folder.isNull() || !folder.isFolder())
        return;
    if (importKind == ImportSource::Folder || importKind == ImportSource::BookPackages) {
        if (folder.child(folder.name() + QStringLiteral(".fvbook")).exists())
            p_importFolderNative(folder);
        else if (importKind == ImportSource::Folder)
            p_importFolderCalibre(folder);
    } else if (importKind == ImportSource::OPFFolder) {
        p_importFolderCalibre(folder);
    }
}

void AppBook::p_importFolderCalibre(const FolderItem& folder)
{
    FormatList localized;
    ZNTEBookLib::ZNTEBookRef read;
    FolderItem opf;
    const QFileInfoList entries = QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (info.fileName().startsWith(u'.'))
            continue;
        const FolderItem item(info.absoluteFilePath());
        if (info.isDir()) {
            p_importFormatsLocalizedFromFolder(item, localized);
        } else if (isComicBook(item) || isEBook(item)) {
            if (!read)
                read = ebookForFile(item, false);
            if (read) {
                auto format = std::make_shared<DBResourceFormat>(item, QString());
                if (const auto formatInfo = ZNTEBookLib::bookFormatInfo(format->format()))
                    format->setDescription(formatInfo->name());
                addFormat(format);
            }
        } else if (info.suffix().compare(QLatin1String("opf"), Qt::CaseInsensitive) == 0) {
            opf = item;
        }
    }
    if (opf.isNull())
        return;
    // Without a book file (a book that has none, exported) the record alone
    // is the book: the fresh one, filled from the OPF file and its cover.
    if (read)
        mBook = read;
    const bool described = pp_book() && ZNTEBookLib::bookMetadataFromOPFFile(*pp_book(), opf);
    if (!read && !described)
        return;
    if (read)
        attachArchiveConsumer();
    if (!localized.isEmpty())
        addFormat(localized);
    const FolderItem reviews = folder.child(kReviewsFile);
    if (!reviews.isFile())
        return;
    const ZNTCoreLib::ZNTXmlPlistParser parser(reviews);
    const Dictionary root = Dictionary::fromVariant(parser.data());
    if (root.isNull())
        return;
    const QVariant list = root.value(kReviewsKey);
    if (list.metaType() != QMetaType::fromType<QVariantList>())
        return;
    for (const QVariant& element : list.toList()) {
        const Dictionary d = Dictionary::fromVariant(element);
        if (d.isNull())
            continue;
        auto review = std::make_shared<DBReviews>();
        review->deserialize(d);
        mReviews.append(review);
    }
}

QString AppBook::calibreFolderName() const
{
    QString name = pp_book() ? pp_book()->title() : QString();
    const QString series = pp_book() ? pp_book()->ownerCollection() : QString();
    if (!series.isEmpty()) {
        const qint64 index = pp_book()->indexInOwnerCollection();
        const QString digits = QStringLiteral("%1").arg(qAbs(index), 3, 10, QLatin1Char('0'));
        name += u'[' + series + u'-' + (index < 0 ? u"-" : u"") + digits + QStringLiteral(" ]");
    }
    // The whole name, series included, is one safe component, with room
    // for the number a taken name gets.
    return AppFileNames::safeName(name, QString(), AppFileNames::kRenameBytes);
}

qint64 AppBook::removeUnfinishedExports(const FolderItem& destination)
{
    if (destination.isNull() || !destination.isFolder())
        return 0;
    return TemporaryFolders::removeLeftovers(kExportStagingPrefix, destination.path());
}

FolderItem AppBook::p_exportFolderCalibre(const FolderItem& destination)
{
    // Made whole under a hidden name, then named: a folder by the book's
    // name holds all of it or is not there.
    QTemporaryDir staging(TemporaryFolders::folderTemplate(kExportStagingPrefix, destination.path()));
    if (!staging.isValid()) {
        reportUnsaved(QStringLiteral("No folder could be made in “%1”: %2").arg(destination.path(), staging.errorString()));
        return {};
    }
    // A folder as any other the export makes, not QTemporaryDir's private one.
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // What is told names the folder the user will look for, never the hidden one.
    if (!p_writeFolderCalibre(FolderItem(staging.path()), AppFileNames::freeChild(destination, calibreFolderName())))
        return {};
    const FolderItem bookFolder = AppFileNames::freeChild(destination, calibreFolderName());
    if (bookFolder.isNull() || !QDir().rename(staging.path(), bookFolder.path())) {
        reportUnsaved(QStringLiteral("“%1” could not be named in “%2”.").arg(calibreFolderName(), destination.path()));
        return {};
    }
    staging.setAutoRemove(false);
    return bookFolder;
}

bool AppBook::p_writeFolderCalibre(const FolderItem& bookFolder, const FolderItem& shownAs)
{
    const auto told = [&](QString why) {
        reportUnsaved(shownAs.isNull() ? why : why.replace(bookFolder.path(), shownAs.path()));
    };
    FolderItem libraryCover;
    if (!pp_exportFormatsToFolder(bookFolder, &libraryCover))
        return false;
    const FolderItem cover = AppFileNames::confinedChild(bookFolder, kFolderCover);
    if (cover.isNull())
        return false;
    if (!libraryCover.isNull()) {
        if (!QFile::copy(libraryCover.path(), cover.path()))
            return false;
    } else {
        const QImage picture = imageForCover();
        QString why;
        if (!picture.isNull() && !saveCoverJPEG(picture, cover, &why)) {
            told(why);
            return false;
        }
    }
    if (pp_book()) {
        // Other programs read this file: it names the book's kind by its
        // label, as the user sees it, where the book itself keeps the code.
        ZNTEBookLib::ZNTEBook shown(*pp_book());
        if (!shown.type().isEmpty())
            shown.setType(typeLabel());
        QString why;
        if (!writeFolderMetadata(bookFolder, shown, &why)) {
            told(why);
            return false;
        }
    }
    return true;
}

std::optional<QList<AppBook::FolderFile>> AppBook::folderMetadataFiles(const ZNTEBookLib::ZNTEBook& record) const
{
    const std::optional<QByteArray> opf = ZNTEBookLib::bookMetadataToOPFBytes(record, kFolderCover);
    if (!opf)
        return std::nullopt;
    QList<FolderFile> files{{kFolderOpf, *opf}};
    if (mReviews.isEmpty())
        return files;
    QVariantList list;
    for (const DBReviewsRef& review : std::as_const(mReviews))
        list.append(review->serialize().toVariant());
    Dictionary root = Dictionary::create();
    root.setValue(QString(kReviewsKey), list);
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(root.toVariant());
    if (!writer.isValid())
        return std::nullopt;
    files.append({kReviewsFile, writer.toBytes()});
    return files;
}

namespace {

// Replaces file whole with bytes (or leaves it as it was); the failure's
// words are added to error, a line each.
bool saveWhole(const FolderItem& file, const QByteArray& bytes, QString* error)
{
    QString why;
    if (ZNTCoreLib::zntSaveFile(file, bytes, &why))
        return true;
    if (error)
        *error += (error->isEmpty() ? QString() : QStringLiteral("\n")) + why;
    return false;
}

} // namespace

bool AppBook::writeFolderMetadata(const FolderItem& folder, const ZNTEBookLib::ZNTEBook& record, QString* error) const
{
    if (folder.isNull())
        return false;
    const std::optional<QList<FolderFile>> files = folderMetadataFiles(record);
    if (!files)
        return false;
    bool written = true;
    for (const FolderFile& made : *files) {
        // Confined: a link planted at one of these names is refused, never written through.
        const FolderItem file = AppFileNames::confinedChild(folder, made.name);
        written = !file.isNull() && saveWhole(file, made.bytes, error) && written;
    }
    return written;
}

std::optional<QByteArray> AppBook::coverJPEGBytes(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    if (!writer.write(picture))
        return std::nullopt;
    return bytes;
}

bool AppBook::saveCoverJPEG(const QImage& picture, const FolderItem& file, QString* error)
{
    if (file.isNull())
        return false;
    const std::optional<QByteArray> bytes = coverJPEGBytes(picture);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("Could not save “%1”. The picture could not be made a JPEG file.").arg(file.path());
        return false;
    }
    return saveWhole(file, *bytes, error);
}

FolderItem AppBook::exportBook(const FolderItem& destination, ExportKind exportKind)
{
    if (destination.isNull() || !destination.exists())
        return {};
    const FolderItem folder = destination.isFolder() ? destination : destination.parent();
    if (exportWritesIntoFolder(exportKind)) {
        // A book whose file is gone is told, never written without it.
        const QStringList missing = pp_missingFormatFiles();
        if (!missing.isEmpty()) {
            reportError(ErrorReport{1,
                                    QStringLiteral("The library no longer holds the book's file: %1.")
                                        .arg(missing.join(QStringLiteral(", "))),
                                    QStringLiteral("AppBook")});
            return {};
        }
    }
    switch (exportKind) {
    case ExportKind::DiskFolder:
        return pp_exportFormatsToFolder(folder, nullptr) ? folder : FolderItem();
    case ExportKind::AppFolder:
        return p_exportFolderNative(folder);
    case ExportKind::CalibreFolder:
        return p_exportFolderCalibre(folder);
    default:
        return {};
    }
}
