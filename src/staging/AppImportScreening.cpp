// AppImportScreening: files that give no book (see the header).
#include "staging/AppImportScreening.h"

#include "model/book/AppBookKinds.h"
#include "staging/AppImportReasons.h"
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/extraction/ArchiveFile.h"
#include "ebook/extraction/ChmFile.h"
#include "ebook/extraction/DjvuStructure.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/MobiHeader.h"
#include "ebook/extraction/PageImages.h"
#include "ebook/extraction/ZipDirectory.h"
#include "ebook/extraction/ZipFile.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/readers/PackageReading.h"
#include "model/book/AppBook.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool hasExtension(const FolderItem& file, std::initializer_list<const char*> extensions)
{
    const QString extension = file.extension();
    for (const char* candidate : extensions)
        if (extension.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every zip ends with its end-of-central-directory record, at most a
// comment (64 KiB) before the end: a zip cut short has none, even when its
// first entries still read.
bool hasEndRecord(int fd, qint64 size)
{
    constexpr qint64 kRecordBytes = 22;
    const qint64 span = qMin(size, kRecordBytes + 0xFFFF);
    const std::optional<QByteArray> tail = ZipDirectory::readExactly(fd, span, size - span);
    return tail && tail->lastIndexOf(QByteArrayView("PK\x05\x06", 4)) >= 0;
}

// The reason for a read that stopped with that status.
QString reasonFor(qint64 status)
{
    switch (status) {
    case ExtractionStatus::kBomb:
    case ExtractionStatus::kTooLarge:
    case ExtractionStatus::kTooManyEntries:
    case ExtractionStatus::kTimedOut:
        return AppImportReasons::pastLimits();
    case ExtractionStatus::kToolMissing:
    case ExtractionStatus::kToolFailed:
        return AppImportReasons::noBook();
    default:
        return AppImportReasons::damaged();
    }
}

enum class ZipState { Plain, Locked, Damaged };

// A zip whose entries are encrypted with a password (the zip's own scheme,
// not a publisher's: those leave the entries plain to the zip), or one that
// is cut short. The index read is kept in cache (when given) for the reads
// that follow on the same file; fd, open on it, serves them all.
ZipState zipState(const QString& path, int fd, qint64 size, ZipIndexCache* cache)
{
    const ZipFile zip(path, fd, cache);
    const ZipDirectory* index = zip.index();
    if (!index)
        return hasEndRecord(fd, size) ? ZipState::Plain : ZipState::Damaged; // an index this reader does not serve
    for (const ZipDirectory::Entry& entry : index->entries())
        if (entry.flags & (ZipDirectory::kFlagEncrypted | ZipDirectory::kFlagStrongEncryption))
            return ZipState::Locked;
    return ZipState::Plain;
}

std::optional<QString> zipProblem(const QString& path, int fd, qint64 size, ZipIndexCache* cache = nullptr)
{
    switch (zipState(path, fd, size, cache)) {
    case ZipState::Locked:
        return AppImportReasons::passwordProtected();
    case ZipState::Damaged:
        return AppImportReasons::damaged();
    case ZipState::Plain:
        break;
    }
    return std::nullopt;
}

std::optional<QString> epubProblem(const QString& path, int fd, qint64 size)
{
    ZipIndexCache cache;                             // one index and one opening for the check and both reads
    if (auto problem = zipProblem(path, fd, size, &cache))
        return problem;
    ArchiveFile archive(path, &cache, fd);
    const std::optional<QByteArray> container = archive.read(QStringLiteral("META-INF/container.xml"));
    if (!container)
        return reasonFor(archive.status());
    qint64 error = 0;
    const auto rootFiles = PackageReading::containerRootFiles(*container, &error);
    // The package document must lie inside the container ("../x" names nothing of it).
    const std::optional<QString> package =
        PackageReading::resolvedPath(QString(), PackageReading::defaultRenditionPath(rootFiles));
    if (!package)
        return AppImportReasons::damaged();
    const std::optional<QByteArray> document = archive.read(*package);
    if (!document)
        return reasonFor(archive.status());
    if (document->trimmed().isEmpty())
        return AppImportReasons::damaged();
    return std::nullopt;
}

// A comic's first page (its cover) must read within the caps, through the
// routes its record reads it by: a comic whose pages cannot be had is no
// book. An archive holding links or names out of itself is refused whole:
// it was made to reach outside, whatever its other pages are.
std::optional<QString> comicProblem(const FolderItem& file)
{
    AppBookExtractor extractor(file);
    const QStringList pages = ZNTEBookLib::ZNTEBookComic::pageEntries(extractor.list());
    if (extractor.skippedEntries() > 0)
        return AppImportReasons::unsafeEntries();
    if (pages.isEmpty())
        return extractor.error() != 0 ? reasonFor(extractor.error()) : AppImportReasons::noBook();
    if (!extractor.extract(pages.first()))
        return reasonFor(extractor.error());
    return std::nullopt;
}

std::optional<QString> mobiProblem(const FolderItem& file)
{
    const qint64 status = MobiHeader::status(file.path());
    return status == 0 ? std::nullopt : std::optional(reasonFor(status));
}

// A DjVu book's chunks must hold together, and djvulibre must open it and
// count its pages: the tools draw what they can of a damaged book.
std::optional<QString> djvuProblem(const FolderItem& file)
{
    if (const qint64 status = DjvuStructure::status(file.path()); status != 0)
        return reasonFor(status);
    qint64 status = 0;
    if (PageImages::djvuPages(file.path(), &status).isEmpty())
        return status != 0 ? reasonFor(status) : AppImportReasons::damaged();
    return std::nullopt;
}

// libchm opens a help book cut short, or one whose headers lie, and reads
// what it can: every object its directory lists must lie inside the book.
std::optional<QString> chmProblem(const FolderItem& file)
{
    ChmFile book(file.path());
    return book.readsWhole() ? std::nullopt : std::optional(reasonFor(book.status()));
}

std::optional<QString> pdfProblem(const FolderItem& file)
{
    const ZNTPDFLib::ZNTPDFDocument document(file);
    if (document.isValid())
        return document.locked() ? std::optional(AppImportReasons::passwordProtected()) : std::nullopt;
    return document.encrypted() ? AppImportReasons::passwordProtected() : AppImportReasons::damaged();
}

} // namespace

namespace AppImportScreening {

// The reasons any file or folder gives, whatever its format: not there, not
// readable, empty. Open: the file, for reading, when it is a regular file
// with a first byte (then the caller closes it); -1 for a folder.
static std::optional<QString> itemProblem(const FolderItem& file, int& fd, struct stat& status)
{
    fd = -1;
    if (file.isNull())
        return AppImportReasons::unreadable();
    const QByteArray path = nativePath(file.path());
    if (::stat(path.constData(), &status) != 0)
        return AppImportReasons::unreadable();       // missing, a broken link, a link loop
    if (S_ISDIR(status.st_mode))
        return folderProblem(file);
    if (!S_ISREG(status.st_mode))
        return AppImportReasons::unreadable();       // a device, a pipe: nothing to read
    if (status.st_size == 0)
        return AppImportReasons::emptyFile();
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return AppImportReasons::unreadable();
    char first = 0;
    if (::pread(fd, &first, 1, 0) != 1) {
        ::close(fd);
        fd = -1;
        return AppImportReasons::unreadable();
    }
    return std::nullopt;
}

std::optional<QString> fileProblem(const FolderItem& file)
{
    struct stat status {};
    int fd = -1;
    if (std::optional<QString> problem = itemProblem(file, fd, status))
        return problem;
    if (fd < 0)
        return std::nullopt;                         // a folder that can be listed
    const QString path = file.path();
    std::optional<QString> problem;
    if (hasExtension(file, {"epub", "ibooks"}))
        problem = epubProblem(path, fd, qint64(status.st_size));
    else if (hasExtension(file, {"cbz", "htmlz", "odt"}))
        problem = zipProblem(path, fd, qint64(status.st_size));
    ::close(fd);
    if (problem)
        return problem;
    if (AppBookKinds::isComicBook(file))
        return comicProblem(file);
    if (hasExtension(file, {"pdf"}))
        return pdfProblem(file);
    if (hasExtension(file, {"mobi", "prc", "azw", "azw3"}))
        return mobiProblem(file);
    if (hasExtension(file, {"djvu", "djv"}))
        return djvuProblem(file);
    if (hasExtension(file, {"chm"}))
        return chmProblem(file);
    return std::nullopt;
}

std::optional<QString> fileHazard(const FolderItem& file)
{
    struct stat status {};
    int fd = -1;
    if (std::optional<QString> problem = itemProblem(file, fd, status))
        return problem;
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    if (!AppBookKinds::isComicBook(file))
        return std::nullopt;
    // The listing alone: what a reader of its pages would be led to.
    AppBookExtractor extractor(file);
    ZNTEBookLib::ZNTEBookComic::pageEntries(extractor.list());
    if (extractor.skippedEntries() > 0)
        return AppImportReasons::unsafeEntries();
    switch (extractor.error()) {
    case ExtractionStatus::kBomb:
    case ExtractionStatus::kTooLarge:
    case ExtractionStatus::kTooManyEntries:
        return reasonFor(extractor.error());
    default:
        return std::nullopt;
    }
}

std::optional<QString> folderProblem(const FolderItem& folder)
{
    if (folder.isNull())
        return AppImportReasons::unreadable();
    DIR* listing = ::opendir(nativePath(folder.path()).constData());
    if (!listing)
        return AppImportReasons::unreadable();
    // Listing alone needs only read permission; entering needs search too.
    const bool enterable = ::faccessat(dirfd(listing), ".", X_OK, AT_EACCESS) == 0 || errno == ENOSYS;
    ::closedir(listing);
    if (!enterable)
        return AppImportReasons::unreadable();
    return std::nullopt;
}

} // namespace AppImportScreening
