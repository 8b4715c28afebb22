/*
 * Covers the upkeep of a whole database: backup, compaction, row counts and the user version.
 * Backup and optimizing go through hooks that a subclass overrides, so a small controller here
 * supplies a working backup. Many calls answer 0 or false both for "nothing there" and for "not
 * possible", which is why the tests look at error() as well.
 */
#include "DbTestFixture.h"

#include <QDir>

using namespace ZNTDatabaseLib;

namespace {

// A controller that backs itself up into a folder, as the library database does.
class BackingUpDb : public ZNTDB {
protected:
    // createBackupCopy() passes its argument on to this hook, here the path of a folder that must
    // already exist.
    bool p_doBackup(const QVariant& destination) override
    {
        const QString folder = destination.toString();
        auto connector = std::make_shared<ZNTSQLiteDBConnector>();
        connector->setFileUrl(FolderItem(QDir(folder).filePath(QStringLiteral("backup.db"))));
        const SQLiteConnectionRef copy = connector->connect();   // a new, empty file
        if (!copy || copy->hasError() || !db->backupTo(*copy)) {
            libraryError = db->errorCode();
            return false;
        }
        return true;
    }
};

} // namespace

class MaintenanceTest : public LibraryDbTest {};

TEST_F(MaintenanceTest, NeedsAConnection)
{
    auto backup = std::make_shared<ZNTDB>();
    EXPECT_FALSE(backup->createBackupCopy(dir.path()));
    EXPECT_EQ(backup->error(), 1000);
    // A second controller, so that its 1000 cannot be left over from the failed backup.
    auto optimized = std::make_shared<ZNTDB>();
    EXPECT_FALSE(optimized->optimize());
    EXPECT_EQ(optimized->error(), 1000);

    auto db = std::make_shared<ZNTDB>();
    db->compact();
    db->setDbUserVersion(4);
    EXPECT_EQ(db->error(), 0);                           // neither sets a status
    EXPECT_EQ(db->rowCount(QStringLiteral("resource")), 0);
    EXPECT_EQ(db->maxRowID(QStringLiteral("resource")), 0);
    EXPECT_EQ(db->dbUserVersion(), 0);
}

TEST_F(MaintenanceTest, TheBaseHooksDoNothing)
{
    TestDbRef db = open();
    EXPECT_FALSE(db->createBackupCopy(dir.path()));
    EXPECT_FALSE(db->optimize());
    // False with a status of 0 means that the hook did nothing, unlike the 1000 of a missing
    // connection.
    EXPECT_EQ(db->error(), 0);
}

TEST_F(MaintenanceTest, BacksUpThroughTheHook)
{
    auto db = std::make_shared<BackingUpDb>();
    ASSERT_TRUE(db->connect(libraryConnector()));
    ASSERT_TRUE(db->insert(row("tag", {{"name", QStringLiteral("sea")}})));
    const QString folder = dir.filePath(QStringLiteral("backups"));
    QDir().mkpath(folder);
    ASSERT_TRUE(db->createBackupCopy(folder));

    auto copy = std::make_shared<ZNTDB>();
    // This connector gets no creation script, so the tables, the row and the version found below
    // can only come from the backup.
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(QDir(folder).filePath(QStringLiteral("backup.db"))));
    ASSERT_TRUE(copy->connect(connector));
    EXPECT_EQ(copy->rowCount(QStringLiteral("tag")), 1);
    EXPECT_EQ(copy->dbUserVersion(), 3);
    EXPECT_EQ(copy->listOfTables().size(), 8);
}

TEST_F(MaintenanceTest, CompactsEvenWithRowsStillCached)
{
    TestDbRef db = open();
    for (int i = 0; i < 50; ++i)
        exec(db, QStringLiteral("INSERT INTO tag (name) VALUES ('tag %1')").arg(i));
    // A query left half read holds a statement open; VACUUM would refuse it.
    ASSERT_NE(db->p_find(QStringLiteral("SELECT * FROM tag")), nullptr);
    exec(db, QStringLiteral("DELETE FROM tag"));
    // compact() has to let go of the half-read statement by itself; the status of 0 shows that it
    // did.
    db->compact();
    EXPECT_EQ(db->error(), 0) << qPrintable(db->connection()->errorMessage());

    ASSERT_TRUE(db->connection()->begin());
    db->compact();
    EXPECT_EQ(db->error(), 1);                           // no VACUUM inside a transaction
    db->connection()->rollback();
}

TEST_F(MaintenanceTest, CountsRowsAndFindsTheHighestRowId)
{
    TestDbRef db = open();
    // An empty table and an unknown one both answer 0.
    EXPECT_EQ(db->maxRowID(QStringLiteral("tag")), 0);
    EXPECT_EQ(db->rowCount(QStringLiteral("nowhere")), 0);
    EXPECT_EQ(db->maxRowID(QStringLiteral("nowhere")), 0);
    exec(db, QStringLiteral("INSERT INTO tag (id, name) VALUES (1, 'a'), (2, 'b'), (7, 'c')"));
    // The gap in the ids keeps the two answers apart: the highest id is 7 while there are 3 rows.
    // The table name matches whatever its case.
    EXPECT_EQ(db->maxRowID(QStringLiteral("TAG")), 7);
    EXPECT_EQ(db->rowCount(QStringLiteral("tag")), 3);
    EXPECT_EQ(db->rowCount(QStringLiteral("book list")), 0);
    // A name is only ever one the schema holds.
    EXPECT_EQ(db->rowCount(QStringLiteral("tag; DROP TABLE tag")), 0);
    EXPECT_TRUE(db->tableExists(QStringLiteral("tag")));
}

TEST_F(MaintenanceTest, ReadsAndWritesTheUserVersion)
{
    TestDbRef db = open();
    EXPECT_EQ(db->dbUserVersion(), 3);                   // set by the script
    db->setDbUserVersion(1);
    EXPECT_EQ(db->dbUserVersion(), 1);
    db->setDbUserVersion(-2);
    // The user version is a signed number in SQLite, so negative values survive.
    EXPECT_EQ(db->dbUserVersion(), -2);

    auto empty = std::make_shared<ZNTDB>();
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(dir.filePath(QStringLiteral("empty.db"))));
    ASSERT_TRUE(empty->connect(connector));
    // SQLite starts a new file at 0, the same answer an unconnected controller gives.
    EXPECT_EQ(empty->dbUserVersion(), 0);
}
