/*
 * Checks how a connector describes a database and what connecting through it does to the disk. A
 * connector names either a file or a host; ZNTDB::connect uses it to open an existing file, build
 * a new one from a script, or make a database in memory. Most tests set the connector up first,
 * connect, and then look at three things: the error code, the reports gathered by
 * ScopedErrorRecorder, and the files in the test's folder. Where the file itself is examined, the
 * database is usually released beforehand so that its connection is closed.
 */
#include "DbTestFixture.h"

#include "core/ZNTXmlPlistParser.h"
#include "database/generic/SQLiteRecordSet.h"

#include <QDir>

using namespace ZNTDatabaseLib;

namespace {

// A description without a connector of its own.
class BareOpener : public ZNTDBOpener {
public:
    // Gives only a type name and overrides nothing, so the tests meet the base class's own
    // connect, which returns null.
    BareOpener() : ZNTDBOpener(QStringLiteral("bare")) {}
};

// Asks SQLite through a connection of its own, not the connector under test. Any failure gives -1,
// which no expected size equals, so a file that cannot be opened fails the comparison.
qint64 pageSizeOf(const QString& file)
{
    auto c = SQLiteConnection::create();
    if (!c->openFile(file))
        return -1;
    const auto rows = c->select(QStringLiteral("PRAGMA page_size"));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
}

} // namespace

// strayFiles lists every file in the folder, hidden ones and the database itself included. A test
// therefore expects either an empty list or the same list as before.
class ConnectorTest : public LibraryDbTest {
protected:
    // Files in the folder besides those named: what a failed build left.
    QStringList strayFiles() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ConnectorTest, DescribesAFileOrAHost)
{
    ZNTSQLiteDBConnector connector;
    EXPECT_TRUE(connector.isFileSource());
    EXPECT_FALSE(connector.isValid());          // no file
    EXPECT_EQ(connector.pageSize(), 1024);
    EXPECT_FALSE(connector.dbType().isEmpty());

    connector.setFileUrl(FolderItem(dbPath()));
    EXPECT_TRUE(connector.isValid());
    EXPECT_EQ(connector.fileUrl().path(), dbPath());
    connector.setFileUrl(FolderItem());
    EXPECT_TRUE(connector.fileUrl().isNull());
    EXPECT_FALSE(connector.isValid());

    // Setting a host is enough to turn a file source into a host source, and from then on the
    // database name decides whether the description is valid.
    connector.setHost("127.0.0.1");
    EXPECT_FALSE(connector.isFileSource());
    EXPECT_FALSE(connector.isValid());          // a host needs a database name
    connector.setDbName("session");
    EXPECT_TRUE(connector.isValid());
}

TEST_F(ConnectorTest, TakesOnlyWholeKilobytePageSizes)
{
    struct Row { std::initializer_list<qint64> set; qint64 reads; };
    // Sizes must be positive multiples of 1024: 1536 is refused, 3072 taken. A refused size leaves
    // the earlier one in place, so 4096 followed by 500 still reads 4096, and a new connector
    // keeps its 1024.
    const Row rows[] = {{{1000}, 1024}, {{1536}, 1024}, {{0}, 1024}, {{3072}, 3072}, {{4096, 500}, 4096}};
    for (const Row& r : rows) {
        ZNTSQLiteDBConnector connector;
        for (const qint64 size : r.set)
            connector.setPageSize(size);
        EXPECT_EQ(connector.pageSize(), r.reads) << *r.set.begin();
    }
}

TEST_F(ConnectorTest, MakesConnectorsByTypeOnlyThroughAHandler)
{
    // Relies on no handler being set yet. The handler is shared by the whole program, not held by
    // one connector.
    EXPECT_EQ(ZNTDBOpener::createWithType(QStringLiteral("SQLite")), nullptr);
    ZNTDBOpener::setCreateWithTypeHandler([](const QString& type) -> std::shared_ptr<ZNTDBOpener> {
        return type == QLatin1String("SQLite") ? std::make_shared<ZNTSQLiteDBConnector>() : nullptr;
    });
    EXPECT_NE(ZNTDBOpener::createWithType(QStringLiteral("SQLite")), nullptr);
    EXPECT_EQ(ZNTDBOpener::createWithType(QStringLiteral("other")), nullptr);
    // Taken away again, or the handler would stay in force for the tests that run later.
    ZNTDBOpener::setCreateWithTypeHandler(nullptr);
    EXPECT_EQ(ZNTDBOpener::createWithType(QStringLiteral("SQLite")), nullptr);
}

TEST_F(ConnectorTest, ABareDescriptionConnectsToNothingAndReportsNothing)
{
    ScopedErrorRecorder recorder;
    auto opener = std::make_shared<BareOpener>();
    EXPECT_TRUE(opener->isValid());
    EXPECT_EQ(opener->connect(), nullptr);
    auto db = std::make_shared<ZNTDB>();
    // Connecting fails, but quietly: a null connection carries no error code, so nothing is set on
    // the database and nothing is reported.
    EXPECT_FALSE(db->connect(opener));
    EXPECT_EQ(db->error(), 0);
    EXPECT_TRUE(recorder.reports().isEmpty());
}

TEST_F(ConnectorTest, NeverSerialisesItsSecrets)
{
    ZNTSQLiteDBConnector connector;
    connector.setFileUrl(FolderItem(dbPath()));
    connector.setUser("reader");
    connector.setPassword("s3cret-pass");
    connector.setEncryptionKey("s3cret-key");
    // The secrets are looked for in both forms, first as keys in the dictionary and then as text
    // in the written file, in case they get there under another key.
    const Dictionary state = connector.serialize();
    EXPECT_TRUE(state.hasKey(QStringLiteral("fileUrl")));
    EXPECT_TRUE(state.hasKey(QStringLiteral("user")));
    EXPECT_FALSE(state.hasKey(QStringLiteral("password")));
    EXPECT_FALSE(state.hasKey(QStringLiteral("encryptionKey")));
    EXPECT_EQ(connector.password(), QStringLiteral("s3cret-pass"));   // still held in memory

    const QString file = dir.filePath(QStringLiteral("connector.plist"));
    connector.serialize(FolderItem(file));
    const QByteArray written = readFile(file);
    EXPECT_TRUE(written.contains("reader"));
    // Both the password and the key begin with "s3cret", so this one search covers them both.
    EXPECT_FALSE(written.contains("s3cret"));
}

TEST_F(ConnectorTest, RefusesAnEncryptionKeyWithoutOpeningAnything)
{
    ScopedErrorRecorder recorder;
    auto connector = libraryConnector();
    connector->setEncryptionKey("key");
    // The refusal comes back as a connection object that holds the error and was never opened, not
    // as null; ZNTDB::connect passes that code on and reports it once.
    const SQLiteConnectionRef connection = connector->connect();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->errorCode(), ZNTSQLiteDBConnector::kEncryptionNotSupported);
    EXPECT_FALSE(connection->isOpen());

    auto db = std::make_shared<ZNTDB>();
    EXPECT_FALSE(db->connect(connector));
    EXPECT_FALSE(db->isValid());
    EXPECT_EQ(db->error(), ZNTSQLiteDBConnector::kEncryptionNotSupported);
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().first().message.contains(QLatin1String("encrypt"), Qt::CaseInsensitive));
    EXPECT_EQ(recorder.reports().first().code, ZNTSQLiteDBConnector::kEncryptionNotSupported);
    EXPECT_FALSE(QFile::exists(dbPath()));
}

TEST_F(ConnectorTest, CreatesANewFileFromTheScriptWithItsPageSize)
{
    for (const qint64 size : {2048, 8192}) {
        const QString file = dir.filePath(QStringLiteral("paged-%1.db").arg(size));
        auto connector = libraryConnector(file);
        // Has to reach SQLite before the script runs: the page size is settled once the file has
        // content, and it cannot change in WAL mode, which the file ends up in.
        connector->setPageSize(size);
        auto db = std::make_shared<ZNTDB>();
        ASSERT_TRUE(db->connect(connector));
        // Every table of the script, though it holds its own BEGIN and COMMIT.
        EXPECT_EQ(db->listOfTables().size(), 8);
        EXPECT_EQ(db->dbUserVersion(), 3);
        EXPECT_EQ(db->connection()->journalMode(), QStringLiteral("wal"));
        // Closes the database before the file is opened again to ask for its page size.
        db.reset();
        EXPECT_EQ(pageSizeOf(file), size);
    }
    // No page size set: SQLite's own default.
    auto db = std::make_shared<ZNTDB>();
    ASSERT_TRUE(db->connect(libraryConnector()));
    db.reset();
    // An unset size is not the same as 1024: a new connector reads 1024 from pageSize(), yet the
    // file gets SQLite's 4096.
    EXPECT_EQ(pageSizeOf(dbPath()), 4096);
}

TEST_F(ConnectorTest, AFailingScriptLeavesNoFileBehind)
{
    ScopedErrorRecorder recorder;
    auto connector = libraryConnector();
    connector->setFileDBStrucureForCreationUrl(
        FolderItem(testDataPath(FV_TEST_DATA_DIR, QStringLiteral("fails_at_third_statement.sql"))));
    auto db = std::make_shared<ZNTDB>();
    EXPECT_FALSE(db->connect(connector));
    EXPECT_EQ(db->error(), 1);                   // SQLITE_ERROR: no such table
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().first().message.contains(QLatin1String("no_such_table")));
    // The failing statement comes after others have run, so this shows that the whole file is
    // removed, along with any journal beside it.
    EXPECT_TRUE(strayFiles().isEmpty()) << qPrintable(strayFiles().join(' '));

    // Nothing half-built is found on the next try: a good script builds it all.
    connector->setFileDBStrucureForCreationUrl(schemaScript());
    ASSERT_TRUE(db->connect(connector));
    EXPECT_TRUE(db->tableExists(QStringLiteral("resource")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("first")));
}

TEST_F(ConnectorTest, AMissingScriptGivesAnEmptyUsableDatabase)
{
    auto connector = libraryConnector();
    connector->setFileDBStrucureForCreationUrl(FolderItem(dir.filePath(QStringLiteral("absent.sql"))));
    auto db = std::make_shared<ZNTDB>();
    ASSERT_TRUE(db->connect(connector));
    EXPECT_TRUE(db->listOfTables().isEmpty());
    EXPECT_TRUE(db->connection()->execute(QStringLiteral("CREATE TABLE t (x)")));
}

TEST_F(ConnectorTest, AnExistingFileIsOpenedAsItIs)
{
    // Makes the library file first, so the connector below meets a file that is already there. Its
    // page size of 16384 and its other script are meant for new files and must both be ignored.
    open();
    auto connector = libraryConnector();
    connector->setPageSize(16384);
    const QString other = dir.filePath(QStringLiteral("other.sql"));
    writeFile(other, "CREATE TABLE extra (x);");
    connector->setFileDBStrucureForCreationUrl(FolderItem(other));
    auto db = std::make_shared<ZNTDB>();
    ASSERT_TRUE(db->connect(connector));
    EXPECT_FALSE(db->tableExists(QStringLiteral("extra")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("resource")));
    db.reset();
    EXPECT_EQ(pageSizeOf(dbPath()), 4096);
}

TEST_F(ConnectorTest, AHostGivesANewDatabaseInMemoryOnEveryConnect)
{
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setDbName("importSessionDB");
    connector->setHost("127.0.0.1");
    connector->setFileUrl(FolderItem(dbPath()));   // a host source ignores the file
    connector->setFileDBStrucureForCreationUrl(schemaScript());
    connector->setPageSize(4096);

    // Two connections from one connector, both built from the script. The row goes into the first
    // only, so counts of 1 and 0 show that they share no data.
    auto first = std::make_shared<ZNTDB>();
    ASSERT_TRUE(first->connect(connector));
    EXPECT_EQ(first->dbName(), QStringLiteral("importSessionDB"));
    EXPECT_TRUE(first->insert(LibraryDbTest::row("tag", {{"name", QStringLiteral("sea")}})));
    auto second = std::make_shared<ZNTDB>();
    ASSERT_TRUE(second->connect(connector));
    EXPECT_TRUE(second->tableExists(QStringLiteral("tag")));
    EXPECT_EQ(first->rowCount(QStringLiteral("tag")), 1);
    EXPECT_EQ(second->rowCount(QStringLiteral("tag")), 0);
    EXPECT_FALSE(QFile::exists(dbPath()));
}

TEST_F(ConnectorTest, ReportsAFileThatIsNoDatabaseOrCannotBeMade)
{
    ScopedErrorRecorder recorder;
    // The file has a plausible size but no SQLite header. The second case fails for another
    // reason: the folder "missing" does not exist, and connecting does not create it.
    const QString garbage = writeFile(dir.filePath(QStringLiteral("garbage.db")), QByteArray(4096, 'x'));
    auto db = std::make_shared<ZNTDB>();
    EXPECT_FALSE(db->connect(libraryConnector(garbage)));
    EXPECT_EQ(db->error(), 26);                  // SQLITE_NOTADB
    EXPECT_FALSE(db->connect(libraryConnector(dir.filePath(QStringLiteral("missing/library.db")))));
    EXPECT_EQ(db->error(), 14);                  // SQLITE_CANTOPEN
    // One report for each failed attempt. The same database object serves both, and its error code
    // moves from 26 to 14.
    EXPECT_EQ(recorder.reports().size(), 2);
    EXPECT_FALSE(db->isValid());
}

// Read-only: the file is read as it is, nothing is written beside it (no
// log, no shared memory file), writes are refused, and no file is created.
TEST_F(ConnectorTest, AReadOnlySourceWritesNothing)
{
    open();
    {
        auto writer = SQLiteConnection::create();
        ASSERT_TRUE(writer->openFile(dbPath()));    // WAL mode, as every library file
        ASSERT_TRUE(writer->execute(QStringLiteral("CREATE TABLE kept (x)")));
        ASSERT_TRUE(writer->execute(QStringLiteral("INSERT INTO kept VALUES (7)")));
    }
    // Taken once the writer's scope has closed its connection. The bytes and the list of files are
    // the measure for everything the read-only connection does.
    const QByteArray before = readFile(dbPath());
    const QStringList filesBefore = strayFiles();

    auto connector = libraryConnector();
    connector->setReadOnly(true);
    EXPECT_TRUE(connector->readOnly());
    auto db = std::make_shared<ZNTDB>();
    ASSERT_TRUE(db->connect(connector));
    EXPECT_TRUE(db->connection()->isReadOnly());
    const auto rows = db->connection()->select(QStringLiteral("SELECT x FROM kept"));
    ASSERT_TRUE(rows && !rows->atEnd());
    EXPECT_EQ(rows->value(0).toLongLong(), 7);
    EXPECT_FALSE(db->connection()->execute(QStringLiteral("INSERT INTO kept VALUES (8)")));
    // Checked before closing on purpose: SQLite puts its log and shared memory files beside a WAL
    // database while it is open and usually removes them at the last close, so a later look could
    // miss them.
    EXPECT_EQ(strayFiles(), filesBefore);            // while it is open, too
    db.reset();
    EXPECT_EQ(readFile(dbPath()), before);

    auto missing = libraryConnector(dir.filePath(QStringLiteral("missing.db")));
    missing->setReadOnly(true);
    // As with the encryption key, the connection returned is not null but holds the reason. An
    // ordinary connector would have created the file here.
    const auto refused = missing->connect();
    EXPECT_EQ(refused->errorCode(), ZNTSQLiteDBConnector::kNoDatabaseFile);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.db"))));
}
