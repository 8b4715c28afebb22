// Reading another library for import (see the header).
#include "staging/AppImportOtherLibrary.h"

#include "core/ZNTDataReference.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "staging/AppImportReasons.h"
#include "staging/AppImportScreening.h"
#include "staging/ImportItemBooks.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

// A library opened for reading only: the generic connect, its statements,
// and nothing of the library's own opening (no schema upgrade, no settings
// file written).
class ReadOnlyLibrary : public AppDatabase {
public:
    bool connect(const ZNTDatabaseLib::ZNTDBConnectorRef& connector) override
    {
        if (!p_connectHeld(connector))
            return false;
        p_initPreparedStatements();
        return true;
    }
};

// The uids of the open library, through a read-only connection of our own
// (the window's connection belongs to its thread).
std::optional<QSet<QString>> uidsOf(const QString& libraryFile)
{
    QSet<QString> uids;
    if (libraryFile.isEmpty())
        return uids;
    const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
    // Not taken as unchanging: the window may be writing it.
    if (!connection->openFileReadOnly(libraryFile, false))
        return std::nullopt;
    const auto rows = connection->select(QStringLiteral("SELECT uid FROM resource WHERE uid IS NOT NULL AND uid <> ''"));
    if (connection->hasError())
        return std::nullopt;
    for (; rows && !rows->atEnd(); rows->moveNext())
        uids.insert(rows->value(0).toString());
    return uids;
}

// The file of a format inside the library folder, or why there is none.
std::variant<FolderItem, QString> formatFile(const DBResourceFormatRef& format, const FolderItem& folder)
{
    const FolderItem file = AppBook::fileForFormat(format, folder);
    if (file.isNull())
        return AppImportReasons::formatMissing();
    if (!AppImportStaging::isInsideFolder(file.path(), folder.path()))
        return AppImportReasons::formatOutsideLibrary();
    // Another library's files are screened as any found file is.
    if (const std::optional<QString> problem = AppImportScreening::fileProblem(file))
        return *problem;
    return FolderItem(AppImportStaging::canonicalPath(file.path()));
}

// The path a format names, for the user: its file, else where it was
// stored (below the library folder when it is library-relative).
QString namedPath(const DBResourceFormatRef& format, const FolderItem& folder)
{
    if (const FolderItem file = AppBook::fileForFormat(format, folder); !file.isNull())
        return file.path();
    const auto location = format->location();
    if (!location)
        return {};
    if (DBLocation::isLibraryRelativeKind(location->dataType()))
        return folder.path() + u'/' + location->toString(QStringConverter::Utf8);
    ZNTCoreLib::ZNTDataReference copy(*location);
    return copy.file().path();
}

// Points each format of list at its file inside the library folder; a
// format whose file is missing or lies outside is cut from the list's book
// (its location cleared, so that no item names it) with its reason.
void confineFormats(const DBResourceForImport::FormatList& formats, const FolderItem& folder,
                    const QString& title, QList<AppImportProblem>& problems)
{
    for (const DBResourceFormatRef& format : formats) {
        if (!format)
            continue;
        const auto file = formatFile(format, folder);
        if (const QString* reason = std::get_if<QString>(&file)) {
            const QString named = namedPath(format, folder);
            problems.append({named.isEmpty() ? title : named, *reason});
            format->setLocation(nullptr);
            continue;
        }
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
            std::get<FolderItem>(file), QString(ZNTCoreLib::ZNTDataReference::kUrlType)));
    }
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

AppOtherLibraryRead readOtherLibrary(const QString& otherFolder, const QString& openLibraryFile,
                                     const std::atomic_bool* stop)
{
    AppOtherLibraryRead read;
    const QFileInfo folderInfo(otherFolder);
    const QString libraryFileName = QString(AppDatabase::kDatabaseFileName);
    if (otherFolder.isEmpty() || !folderInfo.isDir() || !QFileInfo(folderInfo.filePath() + u'/' + libraryFileName).isFile()) {
        read.error = AppImportReasons::notALibrary();
        return read;
    }
    const FolderItem folder(AppImportStaging::canonicalPath(otherFolder));
    const QString libraryFile = folder.child(libraryFileName).path();
    // These file systems tell letter case apart: "/x/Lib" and "/x/lib" are two libraries.
    if (!openLibraryFile.isEmpty()
        && AppImportStaging::canonicalPath(libraryFile) == AppImportStaging::canonicalPath(openLibraryFile)) {
        read.error = AppImportReasons::sameLibrary();
        return read;
    }

    // A log that its writer has not checkpointed (the library is open, or was
    // not closed) is not seen by an unchanging read: the file and its log are
    // then read from a private copy, so nothing is written in the folder.
    std::optional<QTemporaryDir> copyFolder;
    QString readFile = libraryFile;
    const QString log = libraryFile + QStringLiteral("-wal");
    if (fileSize(log) > 0) {
        copyFolder.emplace();
        const QString copy = copyFolder->filePath(libraryFileName);
        if (!copyFolder->isValid() || !QFile::copy(libraryFile, copy)
            || !QFile::copy(log, copy + QStringLiteral("-wal"))) {
            read.error = AppImportReasons::libraryUnreadable();
            return read;
        }
        readFile = copy;
    }
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(readFile));
    connector->setReadOnly(readFile == libraryFile);
    auto other = std::make_shared<ReadOnlyLibrary>();
    if (!other->connect(connector)) {
        read.error = AppImportReasons::libraryUnreadable();
        return read;
    }
    const std::optional<QSet<QString>> present = uidsOf(openLibraryFile);
    if (!present) {
        read.error = AppImportReasons::libraryUnreadable();
        return read;
    }

    QList<AppBookRef> books = other->listOfBooks(BookDetail::Full);
    if (other->error() != 0) {
        read.error = AppImportReasons::libraryUnreadable();
        return read;
    }
    // From the last: the items come in the reverse of the sort-title order.
    while (!books.isEmpty()) {
        if (stop && stop->load())
            break;
        const AppBookRef book = books.takeLast();
        if (!book)
            continue;
        const DBResourceRef record = book->resource();
        if (record && !record->uid().isEmpty() && present->contains(record->uid()))
            continue;
        const QString title = book->book() ? book->book()->title() : QString();
        confineFormats(book->availableFormats(), folder, title, read.problems);
        confineFormats(book->availableLocalizations(), folder, title, read.problems);
        const DBResourceForImportRef item = ImportItemBooks::createWithAppBook(book);
        if (!item)
            continue;
        item->setLoaded(true);                       // the library's record is its metadata
        AppImportStaging::readFileFacts(item);
        read.items.append(item);
    }
    return read;
}
