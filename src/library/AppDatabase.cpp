// AppDatabase: opening, the settings, the prepared statements.
#include "library/AppDatabase.h"

#include "base/ZNTBundledApp.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QFile>
#include <QFileInfo>

using namespace ZNTDatabaseLib;

namespace {

// Whether the search index's update trigger fires only for statements that
// set a searched column ("AFTER UPDATE OF ..."); false also without it.
bool updateTriggerNamesColumns(SQLiteConnection& db)
{
    const SQLiteRecordSetRef trigger = db.select(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type='trigger' AND name='resource_search_update' AND sql LIKE '%UPDATE OF%'"));
    return trigger && !trigger->atEnd();
}

} // namespace

AppDatabase::~AppDatabase() = default;

std::shared_ptr<ZNTSQLiteDBConnector> AppDatabase::libraryConnector(const FolderItem& folder)
{
    if (folder.isNull() || !folder.isFolder())
        return nullptr;
    const FolderItem marker = folder.child(kNoIndexMarkerName);
    if (!marker.exists()) {
        QFile file(marker.path());
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly); // empty; never overwrites
    }
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    const FolderItem file = folder.child(kDatabaseFileName);
    connector->setFileUrl(file);
    if (!file.exists()) {
        const FolderItem script = ZNTApplicationLib::ZNTBundledApp::shared().resource(
            kCreationScriptName, kCreationScriptType, QString());
        // Without its script a new library would be an empty file that
        // opens as if it were fine.
        if (script.isNull())
            return nullptr;
        connector->setFileDBStrucureForCreationUrl(script);
    }
    return connector;
}

bool AppDatabase::connect(const ZNTDBConnectorRef& connector)
{
    const SQLiteConnectionRef before = db;
    const bool open = ZNTDB::connect(connector);
    mCanonicalRoot.clear();
    if (db != before) {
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
    db->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // Lists read the whole book table: mapped pages spare a read call per page.
    db->execute(QStringLiteral("PRAGMA mmap_size = 268435456"));
    pp_checkForUpdate();

    const FolderItem file = source().value<FolderItem>();
    if (file.isNull())
        return true;                                 // in memory: the settings stay as they are
    const QString canonical = QFileInfo(file.parent().path()).canonicalFilePath();
    mCanonicalRoot = canonical.isEmpty() ? file.parent().path() : canonical;
    mDBSettings = std::make_shared<AppDatabaseSettings>(file.parent().child(kSettingsFileName));
    if (mDBSettings->fileExists())
        return true;                                 // an existing file is neither changed nor rewritten
    mDBSettings->setCustomName(dbName());
    mDBSettings->setLastImportDate(QDateTime::currentDateTime());
    // A settings file that cannot be written does not keep the library
    // closed; the settings keep the failure in their own status.
    mDBSettings->write();
    return true;
}

QVariant AppDatabase::source() const
{
    if (!isValid() || db->fileName().isEmpty())
        return QVariant();
    return QVariant::fromValue(FolderItem(db->fileName()));
}

QString AppDatabase::dbName() const
{
    const QString name = ZNTDB::dbName();
    if (!isValid() || !name.isEmpty())
        return name;
    const FolderItem file = source().value<FolderItem>();
    return file.isNull() ? QStringLiteral("Untitled") : file.name();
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

void AppDatabase::pp_checkForUpdate()
{
    mHasSearchIndex = false;
    if (dbUserVersion() < kSchemaVersion) {
        ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*db);
        // Read again inside the frame: another connection to the file may
        // have brought it up to date meanwhile.
        const qint64 version = frame.isActive() ? dbUserVersion() : kSchemaVersion;
        bool done = frame.isActive();
        if (done && version < 3)
            done = pp_addSearchIndex(version);
        if (done && version < 4)
            done = pp_coverContributorLinks();
        if (done && version < 5)
            done = pp_addNameIndex() && pp_indexDatesAsTexts();
        if (done && version < kSchemaVersion)
            done = db->execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        if (!done || !frame.release())
            frame.rollback();                        // a file that cannot be written keeps its version
        p_dbSchemaUpdate();
    }
    // A file whose update trigger fires for every write of a row (made
    // before it named the searched columns) gets the triggers anew; the
    // index stays.
    if (!db->isReadOnly() && dbUserVersion() >= 3 && !updateTriggerNamesColumns(*db)) {
        ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*db);
        if (!frame.isActive() || !pp_addSearchIndex(dbUserVersion()) || !frame.release())
            frame.rollback();                        // a file that cannot be written keeps its trigger
    }
    const SQLiteRecordSetRef index = db->select(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='resource_search'"));
    mHasSearchIndex = dbUserVersion() >= 2 && index && !index->atEnd();
    const SQLiteRecordSetRef pending = db->select(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='resource_search_pending'"));
    mCanDeferSearchIndex = mHasSearchIndex && dbUserVersion() >= 3 && pending && !pending->atEnd();
    const SQLiteRecordSetRef names = db->select(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='contributor_search'"));
    mHasNameIndex = dbUserVersion() >= 5 && names && !names->atEnd();
}

bool AppDatabase::pp_coverContributorLinks()
{
    // The quick search and the books of a contributor walk the links of a
    // contributor and want only their books: with the book id in the index
    // no link row is looked up. The old index is a prefix of the new one,
    // so it goes. A file whose version was set back may have the new one.
    return db->executeScript(QStringLiteral(
        "DROP INDEX IF EXISTS resource_contributor_link_contributor_idx;"
        "CREATE INDEX IF NOT EXISTS resource_contributor_link_contributor_book_idx "
        "ON resource_contributor_link (contributorID, role, resourceID);"));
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
        pp_statementField(which) = db->prepare(pp_statementText(which));
    }
}

SQLiteStatement AppDatabase::preparedStatement(Statement which)
{
    if (!isValid())
        return SQLiteStatement();
    SQLiteStatement& statement = pp_statementField(which);
    if (statement.isNull())
        statement = db->prepare(pp_statementText(which));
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
        db->select(QStringLiteral("SELECT id from resource WHERE uid=?"), {uid});
    return rows && !rows->atEnd() && rows->value(0).toLongLong() > 0;
}

bool AppDatabase::pp_inOneFrame(const std::function<bool()>& write, const std::function<void()>& undo)
{
    if (!isValid())
        return false;
    ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*db);
    if (frame.isActive() && write() && frame.release())
        return true;
    // The write's own code, before the rollback clears it.
    const qint64 code = libraryError != 0 ? libraryError : db->errorCode();
    frame.rollback();
    if (undo)
        undo();
    libraryError = code;
    return false;
}
