// Opening and creating a library: the database file, its settings, the
// marker, the schema version and the prepared statements.
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBResource.h"

#include <QFile>

using namespace ZNTDatabaseLib;

namespace {

// The tests open libraries in temporary folders and check what opening leaves on disk and in
// memory: the database file, info.plist, the schema version and the statements kept ready. A
// connector names the database and connect() opens it. Tests on the folder fixture begin with an
// open library in db and use reopen() for another library on the same folder. The others build
// their connector themselves to reach refused, damaged, empty and in-memory databases. A connector
// made by this helper has no creation script, so a new file stays without tables.
std::shared_ptr<ZNTSQLiteDBConnector> fileConnector(const QString& path)
{
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(path));
    return connector;
}

// A result starts on its first row, so the title is read before moveNext(), which returns false
// after the last row. A null result gives an empty list, just as one without rows does.
QStringList titlesOf(const SQLiteRecordSetRef& rows)
{
    QStringList titles;
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        titles.append(rows->value(QStringLiteral("title")).toString());
    return titles;
}

} // namespace

TEST_F(LibraryFolderTest, NewLibraryFolderGetsDatabaseSettingsAndMarker)
{
    EXPECT_TRUE(QFile::exists(pathOf(".metadata_never_index")));
    EXPECT_EQ(QFileInfo(pathOf(".metadata_never_index")).size(), 0);
    EXPECT_TRUE(QFile::exists(pathOf("Folvane.fvl")));
    // With a write-ahead log, readers can go on while another connection writes. The test with a
    // second connection depends on this mode.
    EXPECT_EQ(db->connection().sqlite()->journalMode(), QStringLiteral("wal"));
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_EQ(db->source().value<FolderItem>(), FolderItem(pathOf("Folvane.fvl")));
    EXPECT_EQ(db->rootFolder(), FolderItem(folder()));
    EXPECT_EQ(db->dbName(), QStringLiteral("Folvane.fvl"));

    // The first opening writes the settings: the name, now as the last
    // import, version 100.
    ASSERT_TRUE(db->dbSettings());
    EXPECT_TRUE(db->dbSettings()->fileExists());
    // A separate settings object reads the file from disk, so the checks cover what was written
    // and not just what db holds in memory.
    AppDatabaseSettings written{FolderItem(pathOf("info.plist"))};
    EXPECT_EQ(written.customName(), QStringLiteral("Folvane.fvl"));
    EXPECT_EQ(written.version(), 100);
    ASSERT_TRUE(written.lastImportDate());
    // The date is taken during opening and compared a little later, so a few seconds of difference
    // are allowed.
    EXPECT_LE(qAbs(written.lastImportDate()->secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(LibraryFolderTest, ExistingSettingsAreReadAndLeftAlone)
{
    db->dbSettings()->setCustomName(QStringLiteral("Home"));
    db->dbSettings()->setLastImportDate(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // The library opened next reads its settings from the file, so the changed values have to be
    // there first.
    ASSERT_TRUE(db->dbSettings()->write());
    const QByteArray before = readFile(pathOf("info.plist"));

    const AppDatabaseRef again = reopen();
    EXPECT_EQ(again->dbSettings()->customName(), QStringLiteral("Home"));
    EXPECT_EQ(*again->dbSettings()->lastImportDate(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // Comparing bytes also catches a rewrite that keeps the name and date but changes something
    // else in the file.
    EXPECT_EQ(readFile(pathOf("info.plist")), before);

    // An import is what may change the file: the date moves forward while the name chosen earlier
    // stays.
    again->dbUpdateLastImportDate();
    EXPECT_NE(readFile(pathOf("info.plist")), before);
    AppDatabaseSettings written{FolderItem(pathOf("info.plist"))};
    EXPECT_EQ(written.customName(), QStringLiteral("Home"));
    EXPECT_GT(*written.lastImportDate(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
}

// Unreadable settings are kept beside under another name, never written
// over, and the library goes on with settings of its own that it can write.
TEST_F(LibraryFolderTest, UnreadableSettingsAreSetAsideAndWrittenAnew)
{
    writeFile(pathOf("info.plist"), "not a property list");
    ScopedErrorRecorder recorder;
    const AppDatabaseRef again = reopen();
    ASSERT_TRUE(again->isValid());
    ASSERT_TRUE(again->dbSettings());
    EXPECT_TRUE(again->dbSettings()->isValid());
    // The whole opening reports the damaged file once, even though the settings are both set aside
    // and replaced.
    EXPECT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(readFile(pathOf("info.plist.damaged")), QByteArray("not a property list"));
    // The replacement settings must still belong to info.plist, or this update would be lost.
    // Reading the file with a new object proves that a valid one took the place of the damaged
    // one.
    again->dbUpdateLastImportDate();
    const AppDatabaseSettings written{FolderItem(pathOf("info.plist"))};
    EXPECT_TRUE(written.isValid());
    EXPECT_TRUE(written.lastImportDate());
}

TEST_F(LibraryFolderTest, OlderSchemaVersionsAreBroughtUpToDateOthersStay)
{
    // stored is the version put into the file before it is opened again, opened the one expected
    // afterwards.
    struct Row { const char* why; qint64 stored; qint64 opened; };
    // The cases share one file, and each sets its own version first, so none depends on the case
    // before it. The last case needs a kSchemaVersion below 7; beyond that, 7 would no longer be a
    // later version.
    const Row rows[] = {
        {"unset is marked", 0, AppDatabase::kSchemaVersion},
        {"one gets the search index", 1, AppDatabase::kSchemaVersion},
        {"the current one stays", AppDatabase::kSchemaVersion, AppDatabase::kSchemaVersion},
        {"a later version stays", 7, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        db->connection().setDbUserVersion(r.stored);
        EXPECT_EQ(reopen()->connection().dbUserVersion(), r.opened);
    }
}

TEST(LibraryOpening, ConnectWithoutConnectorGivesDefaultSettings)
{
    ScopedErrorRecorder recorder;
    auto library = std::make_shared<AppDatabase>();
    EXPECT_TRUE(library->rootFolder().isNull());
    EXPECT_FALSE(library->dbSettings());
    library->dbUpdateLastImportDate();               // nothing to do, nothing fails

    // A refused connector still leaves default settings behind, where there were none before.
    // Callers can then read a name or date without a null check, while fileExists() tells that no
    // file belongs to them.
    EXPECT_FALSE(library->connect(nullptr));
    EXPECT_FALSE(library->connect(std::make_shared<ZNTSQLiteDBConnector>())); // no file: invalid
    // Refusing a missing or invalid connector is an ordinary answer: nothing is reported and no
    // error code is set.
    EXPECT_TRUE(recorder.reports().isEmpty());
    EXPECT_EQ(library->error(), 0);
    ASSERT_TRUE(library->dbSettings());
    EXPECT_TRUE(library->dbSettings()->customName().isEmpty());
    EXPECT_FALSE(library->dbSettings()->fileExists());
    EXPECT_TRUE(library->source().isNull());
    EXPECT_TRUE(library->dbName().isEmpty());
    EXPECT_TRUE(seam(library).testOnlyPreparedStatement(AppDatabaseTestSeam::Statement::PictureByID).isNull());
}

TEST(LibraryOpening, FileThatIsNoDatabaseFailsOnceAndWritesNoSettings)
{
    QTemporaryDir dir;
    // An SQLite file begins with a fixed header, which these bytes do not match. An empty file
    // would not do here, because SQLite accepts it as a new database.
    writeFile(dir.filePath("Folvane.fvl"), QByteArray(4096, 'x'));
    ScopedErrorRecorder recorder;
    auto library = std::make_shared<AppDatabase>();
    EXPECT_FALSE(library->connect(AppDatabase::libraryConnector(FolderItem(dir.path()))));
    EXPECT_EQ(library->error(), 26);                 // SQLITE_NOTADB
    EXPECT_EQ(recorder.reports().size(), 1);
    // Settings are written only after the database has opened, so a failed attempt leaves no
    // info.plist in a folder that is not a library.
    EXPECT_FALSE(QFile::exists(dir.filePath("info.plist")));
    ASSERT_TRUE(library->dbSettings());
    EXPECT_FALSE(library->dbSettings()->fileExists());
}

TEST(LibraryOpening, ConnectorForAFolder)
{
    QTemporaryDir dir;
    // Without an existing folder there is no connector at all, so the caller has to test the
    // result before using it.
    EXPECT_FALSE(AppDatabase::libraryConnector(FolderItem()));
    EXPECT_FALSE(AppDatabase::libraryConnector(FolderItem(dir.filePath("missing"))));

    // An existing marker is not overwritten.
    writeFile(dir.filePath(".metadata_never_index"), "keep");
    auto connector = AppDatabase::libraryConnector(FolderItem(dir.path()));
    ASSERT_TRUE(connector);
    EXPECT_EQ(readFile(dir.filePath(".metadata_never_index")), QByteArray("keep"));
    EXPECT_EQ(connector->fileUrl(), FolderItem(dir.filePath("Folvane.fvl")));
    // The connector carries the creation script because Folvane.fvl does not exist yet. Making the
    // connector does not create that file; connecting does.
    EXPECT_EQ(connector->fileDBStrucureForCreationUrl().name(), QStringLiteral("FolvaneDB.sql"));

    // Once the file exists, no script is given.
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(connector));
    EXPECT_TRUE(AppDatabase::libraryConnector(FolderItem(dir.path()))->fileDBStrucureForCreationUrl().isNull());
}

TEST(LibraryOpening, DatabaseInMemoryHasNoFolder)
{
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    // The host name "memory" selects a database without a file. The library then has no path to
    // derive a name from and takes the one set on the connector.
    connector->setHost(QStringLiteral("memory"));
    connector->setDbName(QStringLiteral("scratch"));
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(connector));
    EXPECT_TRUE(library->source().isNull());
    EXPECT_TRUE(library->rootFolder().isNull());
    EXPECT_EQ(library->dbName(), QStringLiteral("scratch"));
}

TEST_F(LibraryFolderTest, PreparedStatementsAnswerTheirLists)
{
    // The sort values put Alien before Dune although its id is higher, so a list in order of id
    // would fail the checks below.
    exec(QStringLiteral("INSERT INTO resource (id, title, sort, genre) VALUES "
                        "(1, 'Dune', 'dune', 'SF'), (2, 'Emma', 'emma', 'Novel'), (3, 'Alien', 'alien', 'SF')"));
    // Contributor 9 has two roles, which shows that the role is part of the query. Dune comes
    // first by position in the contributor list, yet the expected result has Alien first, so the
    // order follows the title.
    exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList) "
                        "VALUES (1, 9, 'aut', 1), (2, 9, 'pbl', 1), (3, 9, 'aut', 2), (3, 8, 'aut', 1)"));
    exec(QStringLiteral("INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) "
                        "VALUES (1, 5, 2), (3, 5, 1), (1, 5, 3)"));
    exec(QStringLiteral("INSERT INTO resource_collection_link (collectionID, reviewID) VALUES (5, 1)"));
    exec(QStringLiteral("INSERT INTO pictures (id, picture) VALUES (4, ?)"), {QByteArray("bytes")});

    using Statement = AppDatabaseTestSeam::Statement;
    // This asks for the statement as connect() left it, without preparing it now. The checks for
    // null below therefore show that the statements were ready from the start.
    const auto connected = [this](Statement which) { return seam(db).testOnlyStatementAsConnected(which); };
    ASSERT_FALSE(connected(Statement::PictureByID).isNull());
    ASSERT_FALSE(connected(Statement::BooksForGenres).isNull());
    ASSERT_FALSE(connected(Statement::BooksForCollection).isNull());
    ASSERT_FALSE(connected(Statement::BooksForContributor).isNull());

    EXPECT_EQ(titlesOf(connected(Statement::BooksForGenres).select({QStringLiteral("SF")})), (QStringList{"Alien", "Dune"}));
    EXPECT_EQ(titlesOf(connected(Statement::BooksForContributor).select({qint64(9), QStringLiteral("aut")})),
              (QStringList{"Alien", "Dune"}));
    EXPECT_EQ(titlesOf(connected(Statement::BooksForContributor).select({qint64(9), QStringLiteral("pbl")})), QStringList{"Emma"});
    // Once per link row; the review row is no book.
    EXPECT_EQ(titlesOf(connected(Statement::BooksForCollection).select({qint64(5)})), (QStringList{"Alien", "Dune", "Dune"}));
    const auto picture = connected(Statement::PictureByID).select({qint64(4)});
    // A missing picture could give no result or one without rows, so both are ruled out before the
    // bytes are read.
    ASSERT_TRUE(picture && !picture->atEnd());
    EXPECT_EQ(picture->bytes(0), QByteArray("bytes"));
}

TEST(LibraryOpening, EmptyFileOpensAndPreparesLater)
{
    // A backup opens a new file without tables; the statements follow
    // once the tables are there.
    QTemporaryDir dir;
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(fileConnector(dir.filePath("Folvane.fvl"))));
    // SQLite can't prepare a statement for a table that does not exist, so connecting leaves it
    // empty and still succeeds.
    EXPECT_TRUE(seam(library).testOnlyStatementAsConnected(AppDatabaseTestSeam::Statement::PictureByID).isNull());
    ASSERT_TRUE(library->connection().sqlite()->execute(QStringLiteral("CREATE TABLE pictures (id INTEGER PRIMARY KEY, picture BLOB)")));
    // Asking for the statement again prepares it once its table is there. Only pictures has been
    // created, so a statement must not wait for the tables of the others.
    EXPECT_FALSE(seam(library).testOnlyPreparedStatement(AppDatabaseTestSeam::Statement::PictureByID).isNull());
    EXPECT_TRUE(QFile::exists(dir.filePath("info.plist")));
}

TEST_F(LibraryFolderTest, SecondConnectionReadsWhileTheFirstWrites)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')"));
    // The transaction stays open across reopen(). SQLite allows one writer at a time, so opening
    // an up-to-date library must get by without a write of its own.
    ASSERT_TRUE(db->connection().sqlite()->begin());
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("INSERT INTO resource (title) VALUES ('Emma')")));
    const AppDatabaseRef reader = reopen();
    EXPECT_EQ(reader->rowCount(QStringLiteral("resource")), 1);   // not blocked, sees the committed state
    ASSERT_TRUE(db->connection().sqlite()->commit());
    // The reader sees the new row without being opened again, which requires that its first count
    // did not leave a read transaction open.
    EXPECT_EQ(reader->rowCount(QStringLiteral("resource")), 2);
}

TEST_F(LibraryFolderTest, ForeignBookIsFoundByUid)
{
    auto stored = std::make_shared<DBResource>(QStringLiteral("Dune"));
    stored->setValueForKey(QStringLiteral("uid"), QStringLiteral("it's-1"));
    ASSERT_TRUE(db->insert(stored));

    // The book is built in memory with id 0 and a title that is not stored, so a match can come
    // from the uid alone.
    const auto bookWithUid = [](const QString& uid) {
        Dictionary row = Dictionary::create();
        row.setValue(QStringLiteral("id"), qint64(0));
        row.setValue(QStringLiteral("title"), QStringLiteral("Anything"));
        row.setValue(QStringLiteral("uid"), uid);
        return std::make_shared<AppBook>(std::make_shared<DBResource>(row), true);
    };
    EXPECT_FALSE(db->hasForeignBook(nullptr));
    EXPECT_TRUE(db->hasForeignBook(bookWithUid(QStringLiteral("it's-1"))));
    EXPECT_FALSE(db->hasForeignBook(bookWithUid(QStringLiteral("other"))));
    // Joined into the SQL text, this uid would make the condition true for every row. It has to be
    // compared as a plain value, and then it matches nothing.
    EXPECT_FALSE(db->hasForeignBook(bookWithUid(QStringLiteral("' OR '1'='1"))));
}
