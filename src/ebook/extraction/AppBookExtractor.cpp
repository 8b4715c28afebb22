/*
 * Lists, reads and unpacks one book container by sending each request down a route chosen from the
 * source's extension. list(), both extract() forms and p_unpack() each switch on p_route(); what
 * has no reader of its own falls through to a folder copy or to the general archive reader, with
 * unar as second choice. setSource() must have accepted a source first, otherwise requests answer
 * none or an empty list. Readers are made afresh for each request and report a status, which
 * p_fail() records; the zip index and the DjVu page count are what carries over between requests.
 */
#include "ebook/extraction/AppBookExtractor.h"

#include "core/FormatRegistry.h"
#include "ebook/extraction/ArchiveFile.h"
#include "ebook/extraction/ChmFile.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/FolderPackage.h"
#include "ebook/extraction/MobiUnpacker.h"
#include "ebook/extraction/PageImages.h"
#include "ebook/extraction/UnarArchive.h"
#include "ebook/extraction/UnpackSink.h"
#include "ebook/readers/ZNTHTMLBookConsumer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// What an HTML book folder lists: what its reader takes, the OPF package
// included.
const QStringList kHtmlFolderExtensions = ZNTHTMLBookConsumer::acceptedExtensions();
// What an RTFD package lists: the same but the package document; never its
// rich-text file (which can still be read by name).
const QStringList kRtfdExtensions = [] {
    // kHtmlFolderExtensions must stay defined above: objects of one source file are initialised in
    // the order they are written, and this one copies it.
    QStringList extensions = kHtmlFolderExtensions;
    extensions.removeAll(QStringLiteral("opf"));
    return extensions;
}();

// Zip books keep system entries under names beginning with two underscores.
const QString kZipHiddenPrefix = QStringLiteral("__");

bool isWebP(const QString& name)
{
    // section() gives the whole text when there is no dot, so the second test keeps a file named
    // just "webp" from passing.
    return name.section(u'.', -1).compare(QLatin1String("webp"), Qt::CaseInsensitive) == 0 && name.contains(u'.');
}

// PNG bytes of a WebP picture, decoded in-process; none when it does not decode.
std::optional<QByteArray> webpToPng(const QByteArray& webp)
{
    // Without a WebP plugin for Qt the image is null as well; callers then keep the original
    // bytes.
    const QImage image = QImage::fromData(webp, "WEBP");
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// The WebP files directly in folder become "<name>.png" beside them; a file
// that does not decode stays as it is.
void convertTopLevelWebP(const FolderItem& folder)
{
    // The list is complete before the first PNG is written, so files made by the loop do not enter
    // it. Hidden files are asked for because QDir leaves them out otherwise.
    const QFileInfoList items = QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& info : items) {
        if (info.isSymLink() || !isWebP(info.fileName()))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto png = webpToPng(file.readAll());
        file.close();
        if (!png)
            continue;
        // The PNG is written first and the WebP removed only when that worked, so a refused write
        // loses no picture. Keeping the old suffix ("p1.webp" becomes "p1.webp.png") avoids a
        // clash with a "p1.png" from the same book.
        UnpackSink sink(folder);
        if (!sink.writeFile(info.fileName() + QLatin1String(".png"), *png).isNull())
            QFile::remove(info.filePath());
    }
}

} // namespace

AppBookExtractor::AppBookExtractor(const FolderItem& source)
{
    // During construction the virtual check in setSource() is this class's own; a subclass's
    // p_isValidSource() counts only for later calls.
    setSource(source);
}

void AppBookExtractor::setSource(const FolderItem& source)
{
    if (!p_isValidSource(source))
        return;
    mSource = source;
    mSourceIsFolder = source.isFolder();
    // Both caches describe the previous source and must go with it. A refused source returned
    // above, so the old source keeps its caches.
    mZipIndex = ZipIndexCache();
    mDjvuCount = PageImages::DjvuCount();
}

QStringList AppBookExtractor::supportedFormats() const
{
    return FormatRegistry::extractableExtensions();
}

bool AppBookExtractor::isValidSource(const FolderItem& item)
{
    if (item.isNull() || !item.exists())
        return false;
    const QString extension = item.extension().toLower();
    if (!item.isFolder())
        return FormatRegistry::extractableExtensions().contains(extension);
    // Folders with these names are accepted unseen, even when empty; others need a look inside,
    // where the first match settles it and the order does not matter.
    if (extension == QLatin1String("html") || extension == QLatin1String("htm") || extension == QLatin1String("rtfd"))
        return true;
    const QFileInfoList items =
        QDir(item.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : items) {
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
            return true;
    }
    return false;
}

AppBookExtractor::Route AppBookExtractor::p_route() const
{
    // The table is separate from FormatRegistry: an extension added there without a row here is
    // accepted as a source and handled by kind, as a general archive when it is a file.
    static const QList<QPair<QStringList, Route>> table = {
        {{"pdf"}, Route::Pdf},
        {{"cbz", "epub", "odt", "htmlz"}, Route::Zip},
        {{"djvu", "djv"}, Route::Djvu},
        {{"mobi", "prc"}, Route::Mobi},
        {{"azw3", "azw"}, Route::Kindle},
        {{"rtfd"}, Route::Rtfd},
        {{"rtf", "txt"}, Route::Text},
        {{"htm", "html"}, Route::Html},
        {{"chm"}, Route::Chm},
        {{"lit"}, Route::Lit},
        {{"doc", "docx"}, Route::Document},
    };
    const QString extension = mSource.extension().toLower();
    for (const auto& [extensions, route] : table) {
        if (extensions.contains(extension))
            return route;
    }
    return Route::ByKind;
}

bool AppBookExtractor::unpacksWhole() const
{
    if (!isValid())
        return false;
    switch (p_route()) {
    case Route::Zip:
    case Route::Mobi:
    case Route::Kindle:
    case Route::Rtfd:
    case Route::Chm:
    case Route::Lit:
    case Route::ByKind:
        return true;
    case Route::Text:
    case Route::Html:
        // Uses the kind noted when the source was taken.
        return mSourceIsFolder;                      // a book folder; a file is its own content
    case Route::Pdf:
    case Route::Djvu:
    case Route::Document:
        return false;
    }
    return false;
}

void AppBookExtractor::p_fail(qint64 status)
{
    // Zero never overwrites, so an earlier code survives later successes; among several failures
    // the last one stays.
    if (status != 0)
        libraryError = status;
}

QStringList AppBookExtractor::list()
{
    mSkippedEntries = 0;
    if (!isValid())
        return QStringList();
    const QString path = mSource.path();
    switch (p_route()) {
    case Route::Pdf:
        return PageImages::pdfPages(path);
    case Route::Zip: {
        ArchiveFile zip(path, &mZipIndex);
        const QStringList names = zip.list(kZipHiddenPrefix);
        mSkippedEntries = zip.passedOver();
        p_fail(zip.status());
        // A listing that broke off is withheld whole, so a caller cannot take a partial one for
        // the complete book.
        return zip.status() == 0 ? names : QStringList();
    }
    case Route::Djvu: {
        qint64 status = 0;
        const QStringList names = PageImages::djvuPages(path, &status, &mDjvuCount);
        p_fail(status);
        return names;
    }
    case Route::Mobi:
    case Route::Kindle:
    case Route::Text:
        return QStringList(); // nothing to list: these unpack whole
    case Route::Document:
        return QStringList(); // recorded by name: nothing is read
    case Route::Rtfd:
        return FolderPackage(mSource).list(kRtfdExtensions);
    case Route::Html:
        return FolderPackage(mSource).list(kHtmlFolderExtensions);
    case Route::Chm: {
        ChmFile chm(path);
        const QStringList names = chm.list();
        p_fail(chm.status());
        return names;
    }
    case Route::Lit:
    case Route::ByKind:
        break;
    }
    // Reached by the routes that leave the switch with break, here Lit and ByKind.
    if (mSource.isFolder())
        return FolderPackage(mSource).list(kHtmlFolderExtensions);
    return p_listArchive();
}

QStringList AppBookExtractor::p_listArchive()
{
    ArchiveFile archive(mSource.path(), &mZipIndex);
    const QStringList names = archive.list();
    mSkippedEntries = archive.passedOver();
    if (archive.status() == 0)
        return names;
    // unar is tried only when the first reader refuses the format; other errors, or a system
    // without unar, report the first reader's status. When unar is used, its status alone is
    // recorded, so a refusal that it makes good leaves no error.
    if (archive.refused() && UnarArchive::isAvailable()) {
        UnarArchive unar(mSource.path());
        const QStringList fromUnar = unar.list();
        p_fail(unar.status());
        return unar.status() == 0 ? fromUnar : QStringList();
    }
    p_fail(archive.status());
    return QStringList();
}

std::optional<QByteArray> AppBookExtractor::extract(const QString& entryName)
{
    if (!isValid())
        return std::nullopt;
    const QString path = mSource.path();
    switch (p_route()) {
    case Route::Pdf: {
        qint64 status = 0;
        auto bytes = PageImages::pdfPage(path, entryName, &status);
        p_fail(status);
        return bytes;
    }
    case Route::Zip: {
        ArchiveFile zip(path, &mZipIndex);
        auto bytes = zip.read(entryName);
        p_fail(zip.status());
        return bytes;
    }
    case Route::Djvu: {
        qint64 status = 0;
        auto bytes = PageImages::djvuPage(path, entryName, &status, &mDjvuCount);
        p_fail(status);
        return bytes;
    }
    case Route::Mobi:
    case Route::Kindle:
    case Route::Text:
    case Route::Lit:
    case Route::Document:
        // These formats have no single entries to read, so each name is answered as not found
        // without opening the source.
        p_fail(ExtractionStatus::kNotFound); // nothing to read entry by entry
        return std::nullopt;
    case Route::Rtfd:
        return p_readFolder(entryName);
    case Route::Chm: {
        ChmFile chm(path);
        auto bytes = chm.read(entryName);
        p_fail(chm.status());
        return bytes;
    }
    case Route::Html:
    case Route::ByKind:
        break;
    }
    if (mSource.isFolder())
        return p_readFolder(entryName);
    return p_readArchive(entryName);
}

std::optional<QByteArray> AppBookExtractor::extractPicture(const QString& entryName, const QSize& box)
{
    // The box matters to DjVu pages alone. A default QSize is -1 by -1 and therefore invalid,
    // which leads to the ordinary extract(); 0 by 0 counts as valid and is passed on.
    if (!isValid() || !box.isValid() || p_route() != Route::Djvu)
        return extract(entryName);
    qint64 status = 0;
    auto bytes = PageImages::djvuPage(mSource.path(), entryName, &status, &mDjvuCount, box);
    p_fail(status);
    return bytes;
}

std::optional<QByteArray> AppBookExtractor::p_readFolder(const QString& entryName)
{
    qint64 status = 0;
    auto bytes = FolderPackage(mSource).read(entryName, &status);
    p_fail(status);
    return bytes;
}

std::optional<QByteArray> AppBookExtractor::p_readArchive(const QString& entryName)
{
    ArchiveFile archive(mSource.path(), &mZipIndex);
    std::optional<QByteArray> bytes = archive.read(entryName);
    if (!bytes && archive.refused() && UnarArchive::isAvailable()) {
        UnarArchive unar(mSource.path());
        bytes = unar.read(entryName);
        p_fail(unar.status());
    } else {
        p_fail(archive.status());
    }
    // The entry's name decides, not its content. When decoding fails, the stored bytes are
    // returned as they are and no error is recorded.
    if (bytes && isWebP(entryName)) {
        if (auto png = webpToPng(*bytes))
            return png;
    }
    return bytes;
}

FolderItem AppBookExtractor::extract(const FolderItem& destination, const QString& entryName)
{
    if (!isValid() || destination.isNull())
        return FolderItem();
    // Must be asked before mkpath(), since afterwards the folder exists in either case. The answer
    // decides whether a failure may remove it: a folder that was there before can hold the
    // caller's own files and is left alone.
    const bool existed = destination.exists();
    if (!existed && !QDir().mkpath(destination.path()))
        return FolderItem();
    if (!destination.isFolder())
        return FolderItem();
    const FolderItem result = p_unpack(p_route(), destination, entryName);
    if (result.isNull() && !existed)
        QDir(destination.path()).removeRecursively(); // only a folder we made ourselves
    return result;
}

FolderItem AppBookExtractor::extractAll(const FolderItem& destination)
{
    return extract(destination, QString());
}

FolderItem AppBookExtractor::p_unpack(Route route, const FolderItem& destination, const QString& entryName)
{
    const QString path = mSource.path();
    // One sink serves the whole request, so its count of skipped entries covers everything the
    // route wrote. An empty entryName means the whole book, which is how extractAll() arrives
    // here.
    UnpackSink sink(destination);
    mSkippedEntries = 0;
    bool ok = false;
    switch (route) {
    case Route::Pdf:
    case Route::Djvu:
        return FolderItem(); // pages are pictures made on demand, not files to unpack
    case Route::Document:
        return FolderItem(); // recorded by name: nothing is read
    case Route::Zip: {
        ArchiveFile zip(path, &mZipIndex);
        ok = zip.extractTo(sink, entryName);
        // The reader's status goes in before p_unpacked(), which may replace it with
        // kEntriesSkipped; the same order holds in the other routes.
        p_fail(zip.status());
        return p_unpacked(ok, sink);
    }
    case Route::Mobi:
    case Route::Kindle: {
        qint64 status = 0;
        // The two routes share one unpacker and differ only in layout; the catalogue switch
        // narrows the scope for both.
        ok = MobiUnpacker::unpack(path, sink,
                                  route == Route::Mobi ? MobiUnpacker::Layout::Mobi : MobiUnpacker::Layout::Kindle,
                                  &status,
                                  mCatalogueOnly ? MobiUnpacker::Scope::Catalogue : MobiUnpacker::Scope::Whole);
        p_fail(status);
        return p_unpacked(ok, sink);
    }
    case Route::Rtfd:
        return p_copyFolder(sink, entryName, FolderPackage::CopyAll::TopLevelVisibleFiles);
    case Route::Chm: {
        ChmFile chm(path);
        ok = chm.extractTo(sink, entryName);
        p_fail(chm.status());
        return p_unpacked(ok, sink);
    }
    case Route::Text:
    case Route::Html:
    case Route::Lit:
    case Route::ByKind:
        break;
    }
    // HTML and by-kind folders are copied with their subfolders, unlike an RTFD package above,
    // which gives only its visible top-level files.
    if (mSource.isFolder())
        return p_copyFolder(sink, entryName, FolderPackage::CopyAll::WholeTree);
    ArchiveFile archive(path, &mZipIndex);
    ok = archive.extractTo(sink, entryName);
    if (!ok && archive.refused() && UnarArchive::isAvailable()) {
        UnarArchive unar(path);
        ok = unar.extractTo(sink, entryName);
        p_fail(unar.status());
    } else {
        p_fail(archive.status());
    }
    const FolderItem unpacked = p_unpacked(ok, sink);
    // Runs only after a successful unpack through the general archive readers. The zip and CHM
    // routes have returned by now, so their WebP pictures stay WebP. The count of skipped entries
    // was taken before this step and does not include it.
    if (!unpacked.isNull())
        convertTopLevelWebP(destination);
    return unpacked;
}

FolderItem AppBookExtractor::p_copyFolder(UnpackSink& sink, const QString& entryName, FolderPackage::CopyAll all)
{
    const FolderPackage package(mSource);
    // Checked before copying, so that a name the package does not hold is recorded as kNotFound
    // whatever the sink reports. The empty name skips the test because it stands for everything.
    if (!entryName.isEmpty() && package.confined(entryName).isNull()) {
        p_fail(ExtractionStatus::kNotFound);
        return FolderItem();
    }
    const bool ok = package.copyTo(sink, entryName, all);
    p_fail(sink.status());
    return p_unpacked(ok, sink);
}

FolderItem AppBookExtractor::p_unpacked(bool ok, const UnpackSink& sink)
{
    // The count is kept even when the unpack failed, but kEntriesSkipped is set only on success:
    // with 3 entries passed over and ok true, the caller gets the destination and that code; with
    // ok false, none and the route's own status.
    mSkippedEntries = sink.skippedEntries();
    if (!ok)
        return FolderItem();
    if (mSkippedEntries > 0)
        p_fail(ExtractionStatus::kEntriesSkipped);
    return sink.destination();
}
