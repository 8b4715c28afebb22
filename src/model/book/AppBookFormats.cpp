// AppBook: formats, their files and library-relative locations.
#include "model/book/AppBook.h"

#include "core/HtmlEscape.h"
#include "database/records/DBLocation.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Format names are compared without regard to letter case, so "EPUB" and "epub" count as one
// format in every lookup below.
bool sameFormat(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A null location counts as not library-relative, so callers may pass a format's location
// unchecked.
bool isLibraryRelative(const AppBook::DataReferenceRef& location)
{
    return location && DBLocation::isLibraryRelativeKind(location->dataType());
}

} // namespace

// The given root wins only if it is an existing kind of folder item; otherwise the shared
// documents folder stands in. That fallback is returned untested, so callers still check the
// result before building paths on it.
FolderItem AppBook::pp_baseFolder(const FolderItem& rootFolder)
{
    if (!rootFolder.isNull() && rootFolder.isFolder())
        return rootFolder;
    return AppModelEnvironment::shared()->documentsFolder();
}

bool AppBook::pp_liesInside(const FolderItem& file, const FolderItem& folder)
{
    // Real paths: a link inside the library that leads out of it does not count.
    const QString folderPath = QFileInfo(folder.path()).canonicalFilePath();
    const QString filePath = QFileInfo(file.path()).canonicalFilePath();
    // canonicalFilePath() gives an empty string for a path that does not exist, so a missing file
    // or folder is never inside.
    if (folderPath.isEmpty() || filePath.isEmpty())
        return false;
    // The closing slash keeps siblings apart: with "/books" as the folder, "/books2/a.pdf" does
    // not start with "/books/". It also means the folder is not inside itself.
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    return filePath.startsWith(prefix);              // exact: the file system tells letter cases apart
}

FolderItem AppBook::pp_fileBelow(const FolderItem& folder, const QString& relativePath)
{
    // Our own walk rather than the general relative-path resolver, which
    // reads a "#" in the last part as an anchor: book files may be named
    // "C# in Depth.pdf". A ".." never leads out of the library.
    FolderItem item = folder;
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        // Empty and "." parts are skipped, so "a//./b.pdf" walks to a, then b.pdf.
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return FolderItem();
        item = item.child(part);
        if (item.isNull())
            return FolderItem();
    }
    // A path that names nothing, such as "" or "./", leaves the walk at its start; that gives a
    // null item instead of the library folder itself.
    return item == folder ? FolderItem() : item;
}

// Builds the main format from the book record on first use and keeps it in mMainFormat, so later
// calls return the same shared object. Even a call that only reads may therefore set mMainFormat.
DBResourceFormatRef AppBook::resourceFormat()
{
    if (mMainFormat)
        return mMainFormat;
    auto format = std::make_shared<DBResourceFormat>(QString());
    mMainFormat = format;
    if (!pp_book()) {
        // No metadata record to build from: the placeholder, naming no file.
        format->setFormat(kPlaceholderFormat);
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QString()));
        return format;
    }
    format->setResourceID(resource()->id());
    const ZNTEBookLib::ZNTEBook::FormatRef descriptor = pp_book()->format();
    format->setFormat(descriptor->extension().isEmpty() ? QString(kPlaceholderFormat) : descriptor->extension());
    format->setDescription(descriptor->name());
    format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(pp_book()->location()));
    // Whole kilobytes, rounded down: 2,621,440 bytes give 2560 KB, while 900 bytes give 0. With 0
    // the page count is used if there is one, so 900 bytes and 320 pages show as 320 pp, and
    // without pages as 0 KB.
    const quint64 kilobytes = pp_book()->bytesSize() / 1024;
    const qint64 pages = pp_book()->numberOfPages();
    if (kilobytes == 0 && pages > 0) {
        format->setLength(double(pages));
        format->setLengthUnit(QStringLiteral("pp"));
    } else {
        format->setLength(double(kilobytes));
        format->setLengthUnit(QStringLiteral("KB"));
    }
    return format;
}

// Lists the main format first, then the others in stored order. A placeholder main format is left
// out, so a book without a file can give an empty list; localized formats are listed by
// availableLocalizations() instead.
AppBook::FormatList AppBook::availableFormats()
{
    FormatList formats;
    const DBResourceFormatRef main = resourceFormat();
    const qint64 id = pp_recordID();
    if (!sameFormat(main->format(), kPlaceholderFormat)) {
        // Set on each call, because the kept format otherwise holds the id it was given when
        // built.
        main->setResourceID(id);
        formats.append(main);
    }
    for (const DBResourceFormatRef& other : std::as_const(mOtherFormats)) {
        other->setResourceID(id);
        formats.append(other);
    }
    return formats;
}

void AppBook::addFormat(const FormatList& formats)
{
    for (const DBResourceFormatRef& format : formats)
        p_addFormat(format);
}

// Sorts one format into the localized list, the main place or the other formats. One that is null,
// invalid or without a location is dropped silently.
void AppBook::p_addFormat(const DBResourceFormatRef& format)
{
    if (!format || !format->isValid() || !format->location())
        return;
    // Localized formats are not matched by name, so two languages of the same format both stay.
    if (format->isLocalized()) {
        mLocalizedFormats.append(format);
        return;
    }
    // The first real format takes the main place and the record's location follows it.
    // removeFormat() relies on this: it clears mMainFormat, then adds another format here to
    // promote it.
    if (!mMainFormat || sameFormat(mMainFormat->format(), kPlaceholderFormat)) {
        mMainFormat = format;
        if (pp_book())
            pp_book()->setLocation(format->location()->toString());
        return;
    }
    const DBResourceFormatRef main = resourceFormat();
    if (!sameFormat(format->format(), main->format())) {
        // A format already among the others keeps its object and takes only the new location, so
        // adding "PDF" after "pdf" makes no second entry.
        for (const DBResourceFormatRef& other : std::as_const(mOtherFormats)) {
            if (!sameFormat(other->format(), format->format()))
                continue;
            // Locations are compared as objects: the same one is no change.
            if (other->location() != format->location())
                other->setLocation(format->location());
            return;
        }
        mOtherFormats.append(format);
        return;
    }
    if (format->location() != main->location() && pp_book())
        pp_book()->setLocation(format->location()->toString());
}

// Takes a format out by name and returns it, or null when no main or other format matches.
// Localized formats are not searched. The returned object still carries its location.
DBResourceFormatRef AppBook::removeFormat(const QString& name, bool moveToTrash)
{
    // Read before anything is removed, since the answer comes from the main format and would
    // change once that is cleared or replaced. It applies to the other formats too.
    const bool storedInLibrary = isStoredInLibrary();
    const FolderItem root = ownerDBRootFolder();
    const auto discardFile = [&](const DBResourceFormatRef& format) {
        const FolderItem file = fileForFormat(format, root);
        if (file.isNull())
            return;
        // The library's own copy goes with its record; anything else only
        // when the caller says so.
        if (moveToTrash || (storedInLibrary && pp_liesInside(file, pp_baseFolder(root))))
            QFile::moveToTrash(file.path());          // a failure leaves the file; the record goes all the same
    };

    const DBResourceFormatRef main = resourceFormat();
    if (sameFormat(name, main->format())) {
        // The file goes first, while the format and the record still say where it is.
        discardFile(main);
        mMainFormat.reset();
        if (pp_book())
            pp_book()->setLocation(QString());
        // The last of the other formats moves up: with EPUB as main and PDF, MOBI as others,
        // removing "epub" makes MOBI the main format and leaves PDF. Without others, the record
        // keeps an empty location.
        if (!mOtherFormats.isEmpty())
            p_addFormat(mOtherFormats.takeLast());
        return main;
    }
    for (qsizetype i = 0; i < mOtherFormats.size(); ++i) {
        const DBResourceFormatRef other = mOtherFormats.at(i);
        if (!sameFormat(name, other->format()))
            continue;
        discardFile(other);
        mOtherFormats.removeAt(i);
        return other;
    }
    return nullptr;
}

// Searches availableFormats(), so neither a placeholder main format nor a localized one counts.
bool AppBook::hasFormat(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const DBResourceFormatRef& format : availableFormats()) {
        if (sameFormat(name, format->format()))
            return true;
    }
    return false;
}

void AppBook::hideFormatsToDB(bool value)
{
    // The list is a copy, but its entries are shared pointers, so the flag lands on the book's own
    // formats.
    for (const DBResourceFormatRef& format : availableFormats())
        format->setHiddenToDB(value);
}

bool AppBook::isStoredInLibrary()
{
    // Without this test, resourceFormat() would create and keep a placeholder just to answer the
    // question.
    if (!pp_book() && !mMainFormat)
        return false;
    return isLibraryRelative(resourceFormat()->location());
}

// Tries the main format, then the others in order, and returns the first file that exists; null
// when none does.
FolderItem AppBook::firstAvailableFile()
{
    const FolderItem root = ownerDBRootFolder();
    const FolderItem main = fileForFormat(resourceFormat(), root);
    if (!main.isNull())
        return main;
    for (const DBResourceFormatRef& other : std::as_const(mOtherFormats)) {
        const FolderItem file = fileForFormat(other, root);
        if (!file.isNull())
            return file;
    }
    return FolderItem();
}

// Returns the book's own list by reference, so a later addFormat() shows through it.
const AppBook::FormatList& AppBook::availableLocalizations()
{
    const qint64 id = pp_recordID();
    for (const DBResourceFormatRef& format : std::as_const(mLocalizedFormats))
        format->setResourceID(id);
    return mLocalizedFormats;
}

// Finds the existing file behind a format, or a null item. Library-relative locations are resolved
// below the library folder, other locations by the reference itself; callers can take a non-null
// result as present at the time of the call.
FolderItem AppBook::fileForFormat(const DBResourceFormatRef& format, const FolderItem& rootFolder)
{
    if (!format || !format->location())
        return FolderItem();
    const DataReferenceRef location = format->location();
    FolderItem file;
    if (isLibraryRelative(location)) {
        const FolderItem base = pp_baseFolder(rootFolder);
        // Only below a library folder that is there: the path resolver would
        // otherwise start from the missing folder's parent.
        if (base.isNull() || !base.isFolder())
            return FolderItem();
        // Decoded as UTF-8 to match absoluteToRelativeFormatLocation(), which stores the relative
        // path in that encoding.
        file = pp_fileBelow(base, location->toString(QStringConverter::Utf8));
    } else {
        ZNTCoreLib::ZNTDataReference copy(*location); // file() keeps a status: the record's reference stays as it is
        file = copy.file();
    }
    return !file.isNull() && file.exists() ? file : FolderItem();
}

// Gives a link when the file exists, the bare name in bold when it does not, and an empty string
// for a placeholder without a file.
QString AppBook::htmlLinkForFormat(const DBResourceFormatRef& format, const FolderItem& rootFolder)
{
    if (!format)
        return QString();
    const FolderItem file = fileForFormat(format, rootFolder);
    const QString text = format->isLocalized()
        ? AppModelEnvironment::shared()->localizedLists().longLanguageName(format->localizedLanguage())
        : format->format().toUpper();
    if (!file.isNull()) {
        // Full encoding turns the "#" of "C# in Depth.pdf" into "%23", so it is not read as an
        // anchor. Characters such as "&" can remain, hence the HTML escaping as well.
        const QString url = QUrl::fromLocalFile(file.path()).toString(QUrl::FullyEncoded);
        return QStringLiteral("<a href=\"") + htmlEscaped(url) + QStringLiteral("\">") + htmlEscaped(text)
             + QStringLiteral("</a>");
    }
    if (sameFormat(format->format(), kPlaceholderFormat))
        return QString();
    return QStringLiteral("<strong>") + htmlEscaped(text) + QStringLiteral("</strong>");
}

AppBook::DataReferenceRef AppBook::relativeToAbsoluteFormatLocation(const DBResourceFormatRef& format,
                                                                    const FolderItem& rootFolder)
{
    if (!format || !format->location())
        return nullptr;
    if (isLibraryRelative(format->location())) {
        const FolderItem file = fileForFormat(format, rootFolder);
        if (file.isNull())
            return nullptr;
        return std::make_shared<ZNTCoreLib::ZNTDataReference>(file, QString(ZNTCoreLib::ZNTDataReference::kUrlType));
    }
    // A location that is not library-relative is copied without checking its file; the copy can be
    // changed without touching the format.
    return std::make_shared<ZNTCoreLib::ZNTDataReference>(*format->location());
}

AppBook::DataReferenceRef AppBook::absoluteToRelativeFormatLocation(const DBResourceFormatRef& format,
                                                                    const QString& absolutePath,
                                                                    const FolderItem& rootFolder)
{
    if (!format || !format->location() || isLibraryRelative(format->location()))
        return nullptr;
    ZNTCoreLib::ZNTDataReference copy(*format->location());
    const FolderItem stored = copy.file();
    // This checks the file the format points to now; the result is built from absolutePath, which
    // is not looked up on disk.
    if (stored.isNull() || !stored.exists())
        return nullptr;
    const FolderItem base = pp_baseFolder(rootFolder);
    if (base.isNull())
        return nullptr;
    // The path must lie below the library folder, ".." resolved first, so
    // that the stored relative path never leads out of it. The folder's
    // letter case is not looked at (libraries moved between systems).
    const QString path = QDir::cleanPath(absolutePath);
    const QString folder = base.path().endsWith(QLatin1Char('/')) ? base.path() : base.path() + QLatin1Char('/');
    // With "/books" as base, "/Books/a/../b/C.epub" is cleaned to "/Books/b/C.epub", passes, and
    // loses its first seven characters to become "b/C.epub".
    if (!path.startsWith(folder, Qt::CaseInsensitive) || path.size() == folder.size())
        return nullptr;
    const QString relative = path.mid(folder.size());
    return std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(), DBLocation::libraryRelativeKind());
}

// Gives the record a reader over the main format's file. On any failure it returns false before
// touching the record, so a consumer set earlier stays.
bool AppBook::attachArchiveConsumer()
{
    if (!pp_book())
        return false;
    const FolderItem file = fileForFormat(resourceFormat(), ownerDBRootFolder());
    if (file.isNull())
        return false;
    const ZNTEBookLib::ZNTEBook::ConsumerRef consumer = AppBookReaders::makeConsumer(file);
    if (!consumer)
        return false;
    pp_book()->setArchiveConsumer(consumer);
    return true;
}
