// AppDatabase: opening, the settings, the prepared statements.
#include "library/AppDatabase.h"

#include "base/ZNTBundledApp.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "core/ErrorReport.h"
#include "library/AppLibraryStatus.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "library/LibraryFormats.h"
#include "library/LibraryMaintenance.h"
#include "library/LibraryPendingNotes.h"
#include "library/LibraryRemoval.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySortKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZNTDatabaseLib;

AppDatabase::AppDatabase()
    : ZNTDBHolder(std::make_shared<LibraryConnection>())
    , mConnection(std::static_pointer_cast<LibraryConnection>(mController))
{
}

AppDatabase::~AppDatabase() = default;

FolderItem AppDatabase::creationScript()
{
    return ZNTApplicationLib::ZNTBundledApp::shared().resource(kCreationScriptName, kCreationScriptType, QString());
}

bool AppDatabase::canBeMadeIn(const FolderItem& folder)
{
    return folder.child(kDatabaseFileName).exists() || !creationScript().isNull();
}

bool AppDatabase::holdsLibraryFiles(const FolderItem& folder)
{
    if (folder.isNull() || !folder.isFolder())
        return false;
    for (const QString& name : {QString(kSettingsFileName), QString(QString(kDatabaseFileName) + QStringLiteral("-wal"))})
        if (folder.child(name).exists())
            return true;
    // The folders a new library gets are made empty; what is in them came later.
    for (const QString& name : {QStringLiteral("Books"), QStringLiteral("Covers"), QString(LibraryPendingNotes::kFolder)}) {
        const FolderItem sub = folder.child(name);
        if (sub.isFolder() && !QDir(sub.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            return true;
    }
    return false;
}

std::shared_ptr<ZNTSQLiteDBConnector> AppDatabase::libraryConnector(const FolderItem& folder)
{
    if (folder.isNull() || !folder.isFolder())
        return nullptr;
    const FolderItem file = folder.child(kDatabaseFileName);
    FolderItem script;
    if (!file.exists()) {
        script = creationScript();
        // Without its script a new library would be an empty file that
        // opens as if it were fine; nor is the folder marked for one.
        if (script.isNull())
            return nullptr;
    }
    const FolderItem marker = folder.child(kNoIndexMarkerName);
    if (!marker.exists()) {
        QFile markerFile(marker.path());
        markerFile.open(QIODevice::WriteOnly | QIODevice::NewOnly); // empty; never overwrites
    }
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(file);
    if (!script.isNull())
        connector->setFileDBStrucureForCreationUrl(script);
    return connector;
}

namespace {

// The library file a connector opens, when it exists before the connect.
FolderItem existingFileOf(const ZNTDBConnectorRef& connector)
{
    const auto* sqlite = dynamic_cast<const ZNTSQLiteDBConnector*>(connector.get());
    if (!sqlite || !sqlite->isFileSource())
        return {};
    const FolderItem file = sqlite->fileUrl();
    return !file.isNull() && QFileInfo(file.path()).isFile() ? file : FolderItem();
}

} // namespace

QString AppDatabase::notALibrary(const FolderItem& file)
{
    return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        AppLibraryStatus::localized("The library file “^0” is damaged or not a Folvane library."), {file.path()});
}

QString AppDatabase::notOpened(const FolderItem& folder, AppLibraryStatus::Code status, bool withCause)
{
    const auto words = [&](const char* text, const QStringList& values) {
        return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(AppLibraryStatus::localized(text), values);
    };
    const FolderItem file = folder.child(kDatabaseFileName);
    if (folder.isNull())
        return words("The library could not be opened: it has no folder.", {});
    if (!folder.isFolder())
        return words("The library folder “^0” is gone: it was moved, renamed or deleted.", {folder.path()});
    if (!file.exists())
        return words("The library in “^0” has lost its file “^1”.", {folder.path(), file.name()});
    if (status == AppLibraryStatus::NotALibrary || status == AppLibraryStatus::Damaged)
        return notALibrary(file);
    const QString general = words("The library in “^0” could not be opened.", {folder.path()});
    return withCause ? general + u' ' + AppLibraryStatus::cause(status) : general;
}

QString AppDatabase::cannotBeWritten(const FolderItem& folder)
{
    if (folder.isNull() || !folder.isFolder())
        return {};
    // access() asks the system as a write would: a read-only mount, an
    // immutable file and the permissions, for root too where they bind it.
    const auto writable = [](const FolderItem& item) {
        return ::access(QFile::encodeName(item.path()).constData(), W_OK) == 0 || errno == ENOENT;
    };
    if (!writable(folder))
        return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
            AppLibraryStatus::localized("The library in “^0” cannot be opened: its folder cannot be written."),
            {folder.path()});
    const FolderItem file = folder.child(kDatabaseFileName);
    if (!writable(file))
        return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
            AppLibraryStatus::localized("The library in “^0” cannot be opened: its file “^1” cannot be written."),
            {folder.path(), file.name()});
    return {};
}

bool AppDatabase::pp_connectChecked(const ZNTDBConnectorRef& connector)
{
    const FolderItem existing = existingFileOf(connector);
    // SQLite takes an empty file for a new database and would write one
    // over it: an empty library file is refused, untouched.
    if (!existing.isNull() && QFileInfo(existing.path()).size() == 0) {
        mConnection->refuse(AppLibraryStatus::NotALibrary, notALibrary(existing));
        return false;
    }
    if (existing.isNull())
        return p_connectHeld(connector);             // made new (a library from its script, a backup's copy)
    bool open = false;
    QList<ErrorReport> reports;
    {
        ScopedErrorCapture capture;
        open = p_connectHeld(connector);
        reports = capture.reports();
    }
    const AppLibraryStatus::Code status = this->status();
    if (!open && (status == AppLibraryStatus::NotALibrary || status == AppLibraryStatus::Damaged)) {
        mConnection->refuse(status, notALibrary(existing));
        return false;
    }
    for (const ErrorReport& report : std::as_const(reports))
        reportError(report);
    if (!open)
        return false;
    // A file without the library's books (a database of another program,
    // or the empty copy a backup killed midway left) is no library.
    const auto tables = mConnection->sqlite()->select(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'resource'"));
    if (!tables || tables->atEnd()) {
        mConnection->refuse(tables ? AppLibraryStatus::NotALibrary : AppLibraryStatus::codeOf(mConnection->sqlite()->errorCode()),
                            notALibrary(existing));
        return false;
    }
    return true;
}

bool AppDatabase::connect(const ZNTDBConnectorRef& connector)
{
    const SQLiteConnectionRef before = mConnection->sqlite();
    const bool open = pp_connectChecked(connector);
    mCanonicalRoot.clear();
    if (mConnection->sqlite() != before) {
        // Statements belong to the connection that prepared them.
        mPSPictureByID = SQLiteStatement();
        mPSBooksForGenres = SQLiteStatement();
        mPSBooksForCollection = SQLiteStatement();
        mPSBooksForContributor = SQLiteStatement();
    }
    if (!open) {
        mDBSettings = std::make_shared<AppDatabaseSettings>();
        mDBSettings->setCustomName(dbName());
        mDBSettings->setLastImportDate(QDateTime::currentDateTime());
        return false;
    }
    p_initPreparedStatements();
    // Every write runs in savepoints, which journal the pages they change:
    // in memory, not in a temporary file written page by page.
    mConnection->sqlite()->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // No mapping of the file: every page a connection reads through a
    // mapping stays in the process's resident memory, once per connection
    // (a list of a million books, the damage check's pass over the file:
    // hundreds of megabytes), where SQLite's own page cache stays small and
    // the system's file cache serves the reads as fast.
    mConnection->sqlite()->execute(QStringLiteral("PRAGMA mmap_size = 0"));
    LibrarySchema schema(*mConnection->sqlite());
    if (schema.bringUpToDate())
        mConnection->p_dbSchemaUpdate();
    const LibrarySchema::Indexes indexes = schema.indexes();
    mHasSearchIndex = indexes.books;
    mCanDeferSearchIndex = indexes.deferrable;
    mHasNameIndex = indexes.names;
    mHasSortOrigins = schema.hasContributorSortOrigin();
    // Keys made under other rules (or none yet): a small library has them
    // made now; a larger one orders by the collation until a worker has
    // made them (LibrarySortKeyJob).
    if (!mConnection->sqlite()->isReadOnly()) {
        LibrarySortKeys keys(*mConnection->sqlite());
        if (!keys.areCurrent() && keys.countBooks() <= LibrarySortKeys::kRebuiltAtOpen)
            keys.rebuild();
    }

    const FolderItem file = source().value<FolderItem>();
    if (file.isNull())
        return true;                                 // in memory: the settings stay as they are
    const QString canonical = QFileInfo(file.parent().path()).canonicalFilePath();
    mCanonicalRoot = canonical.isEmpty() ? file.parent().path() : canonical;
    pp_refuseWritesOnceTheFolderIsGone(file.parent());
    mDBSettings = AppDatabaseSettings::forLibrary(file.parent().child(kSettingsFileName));
    mDBSettings->setWriteCondition(mFolderStillThere);
    if (mDBSettings->fileExists())
        return true;                                 // an existing file is neither changed nor rewritten
    mDBSettings->setCustomName(dbName());
    mDBSettings->setLastImportDate(QDateTime::currentDateTime());
    // A settings file that cannot be written does not keep the library
    // closed; the settings keep the failure in their own status.
    mDBSettings->write();
    return true;
}

void AppDatabase::pp_refuseWritesOnceTheFolderIsGone(const FolderItem& root)
{
    const QByteArray path = QFile::encodeName(root.path());
    struct stat opened {};
    if (::stat(path.constData(), &opened) != 0)
        return;
    // The folder as it was opened: one moved, renamed or deleted since, or
    // another made at its path, is not this library's. Its database file
    // is still open and would take the write while the book files, the
    // notes and the settings beside it could not follow.
    const QString words = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        AppLibraryStatus::localized("The library folder “^0” is gone: it was moved, renamed or deleted."), {root.path()});
    const auto stillThere = [path, device = opened.st_dev, inode = opened.st_ino] {
        struct stat there {};
        return ::stat(path.constData(), &there) == 0 && S_ISDIR(there.st_mode) && there.st_dev == device
            && there.st_ino == inode;
    };
    mConnection->sqlite()->setWriteCheck([stillThere, words]() -> std::optional<ZNTDatabaseLib::SQLiteConnection::WriteRefusal> {
        if (stillThere())
            return std::nullopt;
        return ZNTDatabaseLib::SQLiteConnection::WriteRefusal{int(AppLibraryStatus::FolderGone), words};
    });
    mFolderStillThere = stillThere;
}

QVariant AppDatabase::source() const
{
    if (!isValid() || mConnection->sqlite()->fileName().isEmpty())
        return QVariant();
    return QVariant::fromValue(FolderItem(mConnection->sqlite()->fileName()));
}

QString AppDatabase::dbName() const
{
    const QString name = mConnection->dbName();
    if (!isValid() || !name.isEmpty())
        return name;
    const FolderItem file = source().value<FolderItem>();
    return file.isNull() ? QStringLiteral("Untitled") : file.name();
}

QString AppDatabase::libraryName() const
{
    const FolderItem root = rootFolder();
    if (root.isNull() && (!mDBSettings || mDBSettings->customName().trimmed().isEmpty()))
        return dbName();
    return libraryName(mDBSettings ? mDBSettings->customName() : QString(), root);
}

QString AppDatabase::libraryName(const QString& customName, const FolderItem& root)
{
    const QString custom = customName.trimmed();
    if (!custom.isEmpty() && custom.compare(kDatabaseFileName, Qt::CaseInsensitive) != 0)
        return custom;
    return root.isNull() ? custom : root.name();
}

FolderItem AppDatabase::rootFolder() const
{
    return source().value<FolderItem>().parent();
}

void AppDatabase::dbUpdateLastImportDate()
{
    if (!mDBSettings)
        return;
    mDBSettings->setLastImportDate(QDateTime::currentDateTime());
    mDBSettings->write();
}

QString AppDatabase::pp_statementText(Statement which)
{
    // The book lists come by their stored sort texts in byte order, as the
    // index gives them; their callers then put them in display order
    // (BookOrder), which costs little from there.
    QStringList parts;
    switch (which) {
    case Statement::PictureByID:
        parts = {QStringLiteral("SELECT"), QStringLiteral("picture"), QStringLiteral("from"),
                 QStringLiteral("pictures"), QStringLiteral("WHERE"), QStringLiteral("id= ?")};
        break;
    case Statement::BooksForGenres:
        parts = {QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("from"), QStringLiteral("resource"),
                 QStringLiteral("WHERE"), QStringLiteral("genre= ?"), QStringLiteral("ORDER BY sort ASC")};
        break;
    case Statement::BooksForCollection:
        parts = {QStringLiteral("SELECT b.* from"), QStringLiteral("resource B,resource_collection_link L"),
                 QStringLiteral("WHERE b.id=l.resourceID"), QStringLiteral("AND l.collectionID= ?"),
                 QStringLiteral("ORDER BY b.sort ASC")};
        break;
    case Statement::BooksForContributor:
        parts = {QStringLiteral("SELECT b.* from"), QStringLiteral("resource B,resource_contributor_link L"),
                 QStringLiteral("WHERE b.id=l.resourceID"), QStringLiteral("AND l.contributorID= ?"),
                 QStringLiteral("AND"), QStringLiteral("l.role= ?"), QStringLiteral("ORDER BY b.sort ASC")};
        break;
    }
    return parts.join(QLatin1Char(' '));
}

SQLiteStatement& AppDatabase::pp_statementField(Statement which)
{
    switch (which) {
    case Statement::PictureByID: return mPSPictureByID;
    case Statement::BooksForGenres: return mPSBooksForGenres;
    case Statement::BooksForCollection: return mPSBooksForCollection;
    case Statement::BooksForContributor: break;
    }
    return mPSBooksForContributor;
}

void AppDatabase::p_initPreparedStatements()
{
    if (!isValid())
        return;
    for (Statement which : {Statement::PictureByID, Statement::BooksForGenres, Statement::BooksForCollection,
                            Statement::BooksForContributor}) {
        // A file without the tables (a backup's new copy) leaves the
        // statement null; preparedStatement() tries again when it is used.
        pp_statementField(which) = mConnection->sqlite()->prepare(pp_statementText(which));
    }
}

SQLiteStatement AppDatabase::preparedStatement(Statement which)
{
    if (!isValid())
        return SQLiteStatement();
    SQLiteStatement& statement = pp_statementField(which);
    if (statement.isNull())
        statement = mConnection->sqlite()->prepare(pp_statementText(which));
    return statement;
}

bool AppDatabase::hasForeignBook(const AppBookRef& book)
{
    if (!book || !isValid())
        return false;
    const DBResourceRef record = book->resource();
    const QString uid = record ? record->uid() : QString();
    if (uid.isEmpty())
        return false;                                // an empty uid names no book
    // Straight to the connection, past the controller's query cache.
    const SQLiteRecordSetRef rows =
        mConnection->sqlite()->select(QStringLiteral("SELECT id from resource WHERE uid=?"), {uid});
    return rows && !rows->atEnd() && rows->value(0).toLongLong() > 0;
}

bool AppDatabase::createBackupCopy(const QVariant& destination)
{
    if (!isValid()) {
        mConnection->setStatus(AppLibraryStatus::NotOpen);
        return false;
    }
    const LibraryMaintenance::Outcome backup = LibraryMaintenance(*this).backupInto(destination.value<FolderItem>());
    mConnection->setStatus(backup.status);
    return backup.done;
}

bool AppDatabase::optimize()
{
    if (!isValid()) {
        mConnection->setStatus(AppLibraryStatus::NotOpen);
        return false;
    }
    const LibraryMaintenance::Outcome optimised = LibraryMaintenance(*this).optimise();
    mConnection->setStatus(optimised.status);
    return optimised.done;
}

AppBookContributorRef AppDatabase::contributorByID(qint64 contributorID, const QString& role)
{
    return LibraryContributors(*this).contributorByID(contributorID, role);
}

bool AppDatabase::removeContributors(const AppBookContributorRef& contributor)
{
    return LibraryContributors(*this).removeContributors(contributor);
}

AppBookCollectionRef AppDatabase::collection(const QString& title, BookDetails details)
{
    return LibraryCollections(*this).collection(title, details);
}

AppBookCollectionRef AppDatabase::collectionByID(qint64 collectionID)
{
    return LibraryCollections(*this).collectionByID(collectionID);
}

QList<AppBookCollectionRef> AppDatabase::listOfCollections(const QString& filter, BookDetails details)
{
    return LibraryCollections(*this).listOfCollections(filter, details);
}

bool AppDatabase::removeCollections(const AppBookCollectionRef& collection)
{
    return LibraryCollections(*this).removeCollections(collection);
}

bool AppDatabase::collectionsLinkToBooks(const QList<AppBookCollectionRef>& collections,
                                         const QList<AppBookRef>& books)
{
    return LibraryCollections(*this).collectionsLinkToBooks(collections, books);
}

bool AppDatabase::updateBookFormats(const AppBookRef& book)
{
    return LibraryFormats(*this).updateBookFormats(book);
}

QList<bool> AppDatabase::updateBooksFormats(const QList<AppBookRef>& books)
{
    return LibraryFormats(*this).updateBooksFormats(books);
}

bool AppDatabase::removeBooks(const AppBookRef& book)
{
    return LibraryRemoval(*this).removeBooks(book);
}
