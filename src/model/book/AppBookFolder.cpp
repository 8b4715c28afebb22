// AppBookFolder: books read from and written to folders: the plain layout,
// the package (AppBookFolderPackage.cpp) and the Calibre-style layout.
#include "model/book/AppBookFolder.h"

#include "model/book/AppBookKinds.h"
#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/TemporaryFolders.h"
#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/record/BookOPFFile.h"
#include "model/book/AppFileNames.h"
#include "core/gui/PictureUtilities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr QLatin1String kFolderCover = AppBookFolder::kFolderCoverFile;
constexpr QLatin1String kFolderOpf = AppBookFolder::kFolderMetadataFile;
constexpr QLatin1String kReviewsFile = AppBookFolder::kFolderReviewsFile;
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
    if (!AppBookFolder(*this).pp_import(folder, importKind))
        setError(kErrorFolderNotRead);
}

void AppBook::importFolder(const FolderItem& folder, ImportSource importKind)
{
    mBook = std::make_shared<ZNTEBookLib::ZNTEBook>();
    pp_book()->setLanguage(QString());
    mMainFormat.reset();
    mOtherFormats.clear();
    mAnnotations.clear();
    if (!AppBookFolder(*this).pp_import(folder, importKind))
        setError(kErrorFolderNotRead);
}

FolderItem AppBook::exportBook(const FolderItem& destination, ExportKind exportKind, FolderExportTally* tally)
{
    return AppBookFolder(*this).exportBook(destination, exportKind, tally);
}

bool AppBookFolder::pp_import(const FolderItem& folder, ImportSource importKind)
{
    if (folder.isNull() || !folder.isFolder())
        return true;
    if (importKind == ImportSource::Folder || importKind == ImportSource::BookPackages) {
        if (folder.child(folder.name() + QStringLiteral(".fvbook")).exists())
            return p_importFolderNative(folder);
        else if (importKind == ImportSource::Folder)
            p_importFolderCalibre(folder);
    } else if (importKind == ImportSource::OPFFolder) {
        p_importFolderCalibre(folder);
    }
    return true;
}

void AppBookFolder::p_importFolderCalibre(const FolderItem& folder)
{
    AppBook::FormatList localized;
    ZNTEBookLib::ZNTEBookRef read;
    FolderItem opf;
    const QFileInfoList entries = QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (info.fileName().startsWith(u'.'))
            continue;
        const FolderItem item(info.absoluteFilePath());
        // A folder is a language's copies, else perhaps an HTML book's pages.
        if (info.isDir() && (AppFileNames::isLanguageCode(info.fileName()) || !AppBookKinds::isBookFile(item))) {
            p_importFormatsLocalizedFromFolder(item, localized);
        } else if (AppBookKinds::isBookFile(item)) {
            if (!read)
                read = AppBookKinds::ebookForFile(item, false);
            if (read) {
                auto format = std::make_shared<DBResourceFormat>(item, QString());
                if (const auto formatInfo = ZNTEBookLib::bookFormatInfo(format->format()))
                    format->setDescription(formatInfo->name());
                mAppBook.addFormat(format);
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
        mAppBook.setBook(read);
    const bool described = mAppBook.book() && ZNTEBookLib::bookMetadataFromOPFFile(*mAppBook.book(), opf);
    if (!read && !described)
        return;
    // Other managers keep a description as HTML: it becomes formatted text.
    if (described)
        ZNTEBookLib::FormatRecords::readDescriptionMarkup(*mAppBook.book());
    if (read)
        mAppBook.attachArchiveConsumer();
    if (!localized.isEmpty())
        mAppBook.addFormat(localized);
    const FolderItem reviewsFile = folder.child(kReviewsFile);
    if (!reviewsFile.isFile())
        return;
    const ZNTCoreLib::ZNTXmlPlistParser parser(reviewsFile);
    const Dictionary root = Dictionary::fromVariant(parser.data());
    if (root.isNull())
        return;
    const QVariant list = root.value(kReviewsKey);
    if (list.metaType() != QMetaType::fromType<QVariantList>())
        return;
    AppBook::ReviewList reviews = mAppBook.availableReviews();
    for (const QVariant& element : list.toList()) {
        const Dictionary d = Dictionary::fromVariant(element);
        if (d.isNull())
            continue;
        auto review = std::make_shared<DBReviews>();
        review->deserialize(d);
        reviews.append(review);
    }
    mAppBook.setAvailableReviews(reviews);
}

QString AppBookFolder::calibreFolderName() const
{
    QString name = mAppBook.book() ? mAppBook.book()->title() : QString();
    const QString series = mAppBook.book() ? mAppBook.book()->ownerCollection() : QString();
    if (!series.isEmpty()) {
        const qint64 index = mAppBook.book()->indexInOwnerCollection();
        const QString digits = QStringLiteral("%1").arg(qAbs(index), 3, 10, QLatin1Char('0'));
        name += u'[' + series + u'-' + (index < 0 ? u"-" : u"") + digits + QStringLiteral(" ]");
    }
    // The whole name, series included, is one safe component, with room
    // for the number a taken name gets.
    return AppFileNames::safeName(name, QString(), AppFileNames::kRenameBytes);
}

qint64 AppBookFolder::removeUnfinishedExports(const FolderItem& destination)
{
    if (destination.isNull() || !destination.isFolder())
        return 0;
    return TemporaryFolders::removeLeftovers(kExportStagingPrefix, destination.path());
}

FolderItem AppBookFolder::p_exportFolderCalibre(const FolderItem& destination)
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

bool AppBookFolder::p_writeFolderCalibre(const FolderItem& bookFolder, const FolderItem& shownAs)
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
        const QImage picture = mAppBook.imageForCover();
        QString why;
        if (!picture.isNull() && !saveCoverJPEG(picture, cover, &why)) {
            told(why);
            return false;
        }
    }
    if (mAppBook.book()) {
        // Other programs read this file: it names the book's kind by its
        // label, as the user sees it, where the book itself keeps the code.
        ZNTEBookLib::ZNTEBook shown(*mAppBook.book());
        if (!shown.type().isEmpty())
            shown.setType(mAppBook.typeLabel());
        FileSaver::Failure failure;
        if (!writeFolderMetadata(bookFolder, shown, &failure)) {
            told(failure.text());
            return false;
        }
    }
    return true;
}

std::optional<QList<AppBookFolder::FolderFile>>
AppBookFolder::folderMetadataFiles(const ZNTEBookLib::ZNTEBook& record) const
{
    const std::optional<QByteArray> opf = ZNTEBookLib::bookMetadataToOPFBytes(record, kFolderCover);
    if (!opf)
        return std::nullopt;
    QList<FolderFile> files{{kFolderOpf, *opf}};
    const AppBook::ReviewList& reviews = mAppBook.availableReviews();
    if (reviews.isEmpty())
        return files;
    QVariantList list;
    for (const DBReviewsRef& review : reviews)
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

// Adds a failure to those of one call: the first names the failure (its
// message and code), each later one is a line more of its explanation.
void addFailure(FileSaver::Failure* failures, const FileSaver::Failure& failure)
{
    if (!failures)
        return;
    if (failures->isEmpty())
        *failures = failure;
    else
        failures->explanation += u'\n' + failure.text();
}

// Replaces file whole with bytes (or leaves it as it was); a failure is added to failures.
bool saveWhole(const FolderItem& file, const QByteArray& bytes, FileSaver::Failure* failures,
               FileSaver::Durability durability = FileSaver::Durability::Synced)
{
    FileSaver saver(file, durability);
    if (saver.open() && saver.write(bytes) && saver.commit())
        return true;
    addFailure(failures, saver.failure());
    return false;
}

} // namespace

bool AppBookFolder::writeFolderMetadata(const FolderItem& folder, const ZNTEBookLib::ZNTEBook& record,
                                        FileSaver::Failure* failure, FileSaver::Durability durability) const
{
    if (folder.isNull())
        return false;
    const std::optional<QList<FolderFile>> files = folderMetadataFiles(record);
    if (!files) {
        addFailure(failure, {QStringLiteral("Could not write the metadata files in “%1”.").arg(folder.path()),
                             QStringLiteral("The book's metadata could not be put in the form of its files."), 0});
        return false;
    }
    bool written = true;
    for (const FolderFile& made : *files) {
        // Confined: a link planted at one of these names is refused, never written through.
        const FolderItem file = AppFileNames::confinedChild(folder, made.name);
        if (file.isNull())
            addFailure(failure, {QStringLiteral("Could not save “%1/%2”.").arg(folder.path(), made.name),
                                 QStringLiteral("Something other than a file has its name there: a link is never "
                                                "written through."),
                                 0});
        written = !file.isNull() && saveWhole(file, made.bytes, failure, durability) && written;
    }
    return written;
}

std::optional<QByteArray> AppBookFolder::coverJPEGBytes(const QImage& picture)
{
    const QByteArray bytes = ZNTCoreLib::zntPictureEncoded(picture, "jpeg", 80);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool AppBookFolder::saveCoverJPEG(const QImage& picture, const FolderItem& file, QString* error)
{
    if (file.isNull())
        return false;
    const std::optional<QByteArray> bytes = coverJPEGBytes(picture);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("Could not save “%1”. The picture could not be made a JPEG file.").arg(file.path());
        return false;
    }
    FileSaver::Failure failure;
    if (saveWhole(file, *bytes, &failure))
        return true;
    if (error)
        *error = failure.text();
    return false;
}

FolderItem AppBookFolder::exportBook(const FolderItem& destination, ExportKind exportKind, FolderExportTally* tally)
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
        return pp_exportFormatsToFolder(folder, nullptr, tally) ? folder : FolderItem();
    case ExportKind::AppFolder:
        return p_exportFolderNative(folder);
    case ExportKind::CalibreFolder:
        return p_exportFolderCalibre(folder);
    default:
        return {};
    }
}
