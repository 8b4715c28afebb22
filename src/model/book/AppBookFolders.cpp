// AppBook: books read from and written to folders: the plain layout, the
// package and the Calibre-style layout.
#include "model/book/AppBook.h"

#include "core/FileUtilities.h"
#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/record/BookOPFFile.h"
#include "model/book/AppFileNames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

namespace {
constexpr QLatin1String kFolderCover = AppBook::kFolderCoverFile;
constexpr QLatin1String kFolderOpf = AppBook::kFolderMetadataFile;
constexpr QLatin1String kReviewsFile = AppBook::kFolderReviewsFile;
constexpr QLatin1String kReviewsKey{"reviews"};
} // namespace

AppBook::AppBook(const FolderItem& folder, qint64 importKind)
    : mBook(std::make_shared<ZNTEBookLib::ZNTEBook>())
{
    pp_import(folder, importKind);
}

void AppBook::importFolder(const FolderItem& folder, qint64 importKind)
{
    mBook = std::make_shared<ZNTEBookLib::ZNTEBook>();
    pp_book()->setLanguage(QString());
    mMainFormat.reset();
    mOtherFormats.clear();
    mAnnotations.clear();
    pp_import(folder, importKind);
}

void AppBook::pp_import(const FolderItem& folder, qint64 importKind)
{
    if (folder.isNull() || !folder.isFolder())
        return;
    if (importKind == 0 || importKind == 8) {
        if (folder.child(folder.name() + QStringLiteral(".fvbook")).exists())
            p_importFolderNative(folder);
        else if (importKind == 0)
            p_importFolderCalibre(folder);
    } else if (importKind == 9) {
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

FolderItem AppBook::p_exportFolderCalibre(const FolderItem& destination)
{
    const FolderItem bookFolder = AppFileNames::freeChild(destination, calibreFolderName());
    if (bookFolder.isNull() || !QDir().mkpath(bookFolder.path()))
        return {};
    FolderItem libraryCover;
    if (!pp_exportFormatsToFolder(bookFolder, &libraryCover))
        return {};
    const FolderItem cover = AppFileNames::confinedChild(bookFolder, kFolderCover);
    if (cover.isNull())
        return {};
    if (!libraryCover.isNull()) {
        if (!QFile::copy(libraryCover.path(), cover.path()))
            return {};
    } else {
        const QImage picture = imageForCover();
        if (!picture.isNull() && !saveCoverJPEG(picture, cover))
            return {};
    }
    if (pp_book()) {
        // Other programs read this file: it names the book's kind by its
        // label, as the user sees it, where the book itself keeps the code.
        ZNTEBookLib::ZNTEBook shown(*pp_book());
        if (!shown.type().isEmpty())
            shown.setType(typeLabel());
        if (!writeFolderMetadata(bookFolder, shown))
            return {};
    }
    return bookFolder;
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

// Replaces file whole with bytes (or leaves it as it was).
bool saveWhole(const FolderItem& file, const QByteArray& bytes)
{
    QSaveFile out(file.path());
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

bool AppBook::writeFolderMetadata(const FolderItem& folder, const ZNTEBookLib::ZNTEBook& record) const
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
        written = !file.isNull() && saveWhole(file, made.bytes) && written;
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

bool AppBook::saveCoverJPEG(const QImage& picture, const FolderItem& file)
{
    if (file.isNull())
        return false;
    const std::optional<QByteArray> bytes = coverJPEGBytes(picture);
    return bytes && saveWhole(file, *bytes);
}

FolderItem AppBook::exportBook(const FolderItem& destination, qint64 exportKind)
{
    if (destination.isNull() || !destination.exists())
        return {};
    const FolderItem folder = destination.isFolder() ? destination : destination.parent();
    switch (exportKind) {
    case 0:
        return pp_exportFormatsToFolder(folder, nullptr) ? folder : FolderItem();
    case 4:
        return p_exportFolderNative(folder);
    case 5:
        return p_exportFolderCalibre(folder);
    default:
        return {};
    }
}
