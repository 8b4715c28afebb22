// Backup and optimisation of a library.
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "library/LibraryMaintenance.h"

#include <QDir>
#include <QFile>

using namespace ZNTDatabaseLib;

namespace {

QStringList foldersIn(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(LibraryBackup, FolderNames)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    struct Row { const char* why; int number; const char* name; const char* folder; };
    const Row rows[] = {
        {"small number padded", 7, "Home Library", "2024_03_05_140709_07_Home Library"},
        {"first number", 1, "Home", "2024_03_05_140709_01_Home"},
        {"last number whole", 100000, "Home", "2024_03_05_140709_100000_Home"},
        {"empty name ends in _", 42, "", "2024_03_05_140709_42_"},
        {"no way out of the folder", 3, "../a/b\\c", "2024_03_05_140709_03_.._a_b_c"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(LibraryMaintenance::backupFolderName(when, r.number, QString::fromUtf8(r.name)), QString(r.folder));
    }
}

TEST_F(LibraryFolderTest, BackupCopiesTheLibraryIntoAFolderOfItsOwn)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune'), ('Emma')"));
    db->dbSettings()->setCustomName(QStringLiteral("Home"));
    QTemporaryDir destination;

    ASSERT_TRUE(db->createBackupCopy(QVariant::fromValue(FolderItem(destination.path())))) << db->error();
    EXPECT_EQ(db->error(), 0);
    ASSERT_TRUE(db->createBackupCopy(QVariant::fromValue(FolderItem(destination.path())))) << db->error();
    const QStringList folders = foldersIn(destination.path());
    ASSERT_EQ(folders.size(), 2);                    // two backups, two folders
    for (const QString& name : folders) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QStringLiteral("_Home")));
        const QString copy = destination.filePath(name + QStringLiteral("/Folvane.fvl"));
        const AppDatabaseRef backup = openLibrary(QFileInfo(copy).path());
        EXPECT_EQ(backup->rowCount(QStringLiteral("resource")), 2);
        EXPECT_EQ(backup->connection().listOfTables(), db->connection().listOfTables());
        EXPECT_TRUE(QFile::exists(destination.filePath(name + QStringLiteral("/info.plist"))));
    }
    // The library's own settings file records the backup.
    AppDatabaseSettings written{FolderItem(pathOf("info.plist"))};
    ASSERT_TRUE(written.lastBackupDate());
    EXPECT_LE(qAbs(written.lastBackupDate()->secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(LibraryFolderTest, BackupRefusesADestinationThatIsNoFolder)
{
    const QByteArray settings = readFile(pathOf("info.plist"));
    writeFile(pathOf("plain-file"), "x");
    struct Row { const char* why; QVariant destination; };
    const Row rows[] = {
        {"none", QVariant()},
        {"a text, not a folder item", QVariant(folder())},
        {"missing", QVariant::fromValue(FolderItem(pathOf("missing")))},
        {"a file", QVariant::fromValue(FolderItem(pathOf("plain-file")))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_FALSE(db->createBackupCopy(r.destination));
        EXPECT_EQ(db->error(), AppDatabase::kStatusNoFolder);
    }
    EXPECT_FALSE(QFile::exists(pathOf("missing")));
    EXPECT_EQ(readFile(pathOf("info.plist")), settings);
}

TEST(LibraryMaintenance, UnopenedLibraryDoesNothing)
{
    auto library = std::make_shared<AppDatabase>();
    QTemporaryDir destination;
    EXPECT_FALSE(library->createBackupCopy(QVariant::fromValue(FolderItem(destination.path()))));
    EXPECT_EQ(library->error(), AppDatabase::kStatusNotOpen);
    EXPECT_TRUE(foldersIn(destination.path()).isEmpty());
    library->defaultStatus();
    EXPECT_FALSE(library->optimize());
    EXPECT_EQ(library->error(), AppDatabase::kStatusNotOpen);
}

TEST_F(LibraryFolderTest, OptimizeCompactsTheFile)
{
    for (int i = 0; i < 200; ++i)
        exec(QStringLiteral("INSERT INTO pictures (picture) VALUES (?)"), {QByteArray(4096, 'p')});
    exec(QStringLiteral("DELETE FROM pictures"));
    const auto pages = [this] {
        const auto rows = db->connection().connection()->select(QStringLiteral("PRAGMA page_count"));
        return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
    };
    const qint64 before = pages();
    EXPECT_TRUE(db->optimize()) << db->error();
    EXPECT_EQ(db->error(), 0);
    EXPECT_LT(pages(), before);
}

TEST_F(LibraryFolderTest, FailingVacuumReportsItsCodeAndRollsBack)
{
    ASSERT_TRUE(db->connection().connection()->begin());
    ASSERT_TRUE(db->connection().connection()->execute(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')")));
    EXPECT_FALSE(db->optimize());                    // VACUUM refuses to run inside a transaction
    EXPECT_EQ(db->error(), 1);
    EXPECT_FALSE(db->connection().connection()->inTransaction());
    EXPECT_EQ(count(QStringLiteral("resource")), 0);
}
