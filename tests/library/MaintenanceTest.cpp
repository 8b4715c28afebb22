// Backup and optimisation of a library.
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "library/AppLibraryStatus.h"
#include "library/LibraryMaintenance.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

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

// A backup is named as the library's window is titled (its folder's name
// while its settings hold the database file's name, as a new library's do),
// and its own settings speak of the library: its name, description and last
// import, not the time the copy was made.
TEST_F(LibraryFolderTest, ABackupCarriesTheLibrarysNameAndSettings)
{
    const QDateTime imported(QDate(2021, 6, 7), QTime(8, 9, 10));
    struct Row { const char* why; QString stored; QString named; };
    const Row rows[] = {
        {"a name of its own", QStringLiteral("Home"), QStringLiteral("Home")},
        {"the database file's name", QString(AppDatabase::kDatabaseFileName), QFileInfo(folder()).fileName()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        db->dbSettings()->setCustomName(r.stored);
        db->dbSettings()->setDescription(QStringLiteral("Books at home"));
        db->dbSettings()->setLastImportDate(imported);
        ASSERT_TRUE(db->dbSettings()->write());
        ASSERT_EQ(db->libraryName(), r.named);
        QTemporaryDir destination;
        ASSERT_TRUE(db->createBackupCopy(QVariant::fromValue(FolderItem(destination.path())))) << db->error();
        const QStringList folders = foldersIn(destination.path());
        ASSERT_EQ(folders.size(), 1);
        EXPECT_TRUE(folders.first().endsWith(u'_' + r.named)) << folders.first().toStdString();
        EXPECT_FALSE(folders.first().endsWith(QStringLiteral(".fvl")));
        const AppDatabaseSettings copied{FolderItem(destination.filePath(folders.first() + QStringLiteral("/info.plist")))};
        EXPECT_EQ(copied.customName(), r.named);
        EXPECT_EQ(copied.description(), QStringLiteral("Books at home"));
        ASSERT_TRUE(copied.lastImportDate());
        EXPECT_EQ(*copied.lastImportDate(), imported);
        // Opened, the backup is titled as the library was.
        EXPECT_EQ(openLibrary(destination.filePath(folders.first()))->libraryName(), r.named);
    }
}

// Whatever the library is called, its backup is made: a name longer than a
// folder's name may be (5,000 letters, or 200 that each take several bytes)
// is cut to fit, at a whole letter, and a name with a newline, a quote or
// right-to-left letters stands as it is written.
TEST_F(LibraryFolderTest, ABackupIsMadeWhateverTheLibrarysName)
{
    struct Row { const char* why; QString name; };
    const Row rows[] = {
        {"5,000 letters", QString(5000, u'a')},
        {"many-byte letters", QString(200, QChar(0x05D0)) + QString::fromUtf8("\xF0\x9F\x93\x9A")},
        {"a surrogate pair at the cut", QString(120, u'b') + QString::fromUtf8("\xF0\x9F\x93\x9A").repeated(40)},
        {"markup, quotes, a line break", QStringLiteral("<b>Tom & \"Jerry\"</b>\nBooks")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        db->dbSettings()->setCustomName(r.name);
        ASSERT_TRUE(db->dbSettings()->write());
        QTemporaryDir destination;
        ASSERT_TRUE(db->createBackupCopy(QVariant::fromValue(FolderItem(destination.path())))) << db->error();
        const QStringList folders = foldersIn(destination.path());
        ASSERT_EQ(folders.size(), 1);
        const QString made = folders.first();
        EXPECT_LE(QFile::encodeName(made).size(), 255);
        EXPECT_FALSE(made.back().isHighSurrogate());
        const QString tail = made.section(u'_', 5);  // after the date, the time and the number
        EXPECT_TRUE(r.name.startsWith(tail) || tail == QString(r.name).replace(u'\n', u'_').replace(u'/', u'_')) << made.toStdString();
        EXPECT_FALSE(tail.isEmpty());
    }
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
        EXPECT_EQ(db->error(), AppLibraryStatus::numberOf(AppLibraryStatus::BackupFolderMissing));
    }
    EXPECT_FALSE(QFile::exists(pathOf("missing")));
    EXPECT_EQ(readFile(pathOf("info.plist")), settings);
}

// A backup that fails names its cause, in the backup's words (not the
// library's folder), and leaves nothing behind: no folder in the
// destination, no note in the library.
TEST_F(LibraryFolderTest, AFailedBackupNamesItsCauseAndLeavesNothing)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')"));
    SmallDisk full(512 * 1024);
    full.fill();
    QTemporaryDir closed;
    ScopedUnwritable unwritable(closed.path());
    struct Row {
        const char* why;
        QString destination;
        bool works;
        const char* cause;
    };
    const Row rows[] = {
        {"no such folder", pathOf("missing"), true, "The folder chosen for the backup cannot be found."},
        {"a full disk", full.path(), full.skipReason().isEmpty(), "The backup cannot be written: the disk is full."},
        {"a folder that cannot be written", closed.path(), unwritable.works(),
         "The folder chosen for the backup cannot be written: permission is denied."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        if (!r.works) {
            std::printf("skipped \"%s\": not possible here\n", r.why);
            continue;
        }
        const QStringList before = QDir(r.destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_FALSE(db->createBackupCopy(QVariant::fromValue(FolderItem(r.destination))));
        EXPECT_EQ(AppLibraryStatus::cause(db->status()), QString::fromUtf8(r.cause));
        EXPECT_EQ(QDir(r.destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_TRUE(QDir(pathOf(".fvpending")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

// A backup refused because the library's own disk is full (its note cannot
// be written there) leaves nothing of the note in the library, its lock
// included: nothing waits for the next start to clear it.
TEST_F(LibraryFolderTest, ABackupRefusedOnTheLibrarysFullDiskLeavesNoNoteNorItsLock)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')"));
    QTemporaryDir destination;
    {
        ScopedDiskFault full(pathOf(".fvpending"), ENOSPC);
        QDir().mkpath(pathOf(".fvpending"));
        EXPECT_FALSE(db->createBackupCopy(QVariant::fromValue(FolderItem(destination.path()))));
        EXPECT_GT(full.failedCalls(), 0);
    }
    EXPECT_NE(db->status(), AppLibraryStatus::Fine);
    EXPECT_EQ(QDir(pathOf(".fvpending")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(destination.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A library whose settings file is damaged holds no name: its backup is
// named after its folder, and the failure to date it says why.
TEST_F(LibraryFolderTest, ABackupOfALibraryWithDamagedSettingsIsNamedAfterItsFolder)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')"));
    db.reset();
    writeFile(pathOf("info.plist"), "<plist><dict><key>dbName");
    // A damaged file is set aside when the library opens; one that cannot
    // be moved stays, and the library then holds no settings.
    ScopedUnwritable fixed(pathOf("info.plist"));
    if (::geteuid() != 0 || !fixed.works())
        GTEST_SKIP() << "a file that cannot be moved needs root here";
    db = reopen();
    ASSERT_FALSE(db->dbSettings()->isValid());
    QTemporaryDir destination;

    EXPECT_FALSE(db->createBackupCopy(QVariant::fromValue(FolderItem(destination.path()))));

    EXPECT_EQ(AppLibraryStatus::cause(db->status()),
              QStringLiteral("The backup was made, but its date could not be recorded: the library's settings file is damaged."));
    const QStringList folders = foldersIn(destination.path());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders.first().endsWith(u'_' + QFileInfo(folder()).fileName())) << folders.first().toStdString();
    const AppDatabaseRef backup = openLibrary(destination.filePath(folders.first()));
    EXPECT_EQ(backup->rowCount(QStringLiteral("resource")), 1);
}

// What a backup killed midway left in its hidden folder goes; a folder of
// another name, a link, and whatever a backup does not make stay.
TEST(LibraryBackup, AnUnfinishedBackupTakesOnlyWhatABackupMakes)
{
    QTemporaryDir destination;
    const QString hidden = destination.filePath(QStringLiteral(".fvbackup-1"));
    struct Row {
        const char* why;
        QString folder;
        QStringList files;                           // made in the folder
        QStringList left;                            // in the folder afterwards ("-": the folder is gone)
    };
    const QStringList made{QStringLiteral("Folvane.fvl"), QStringLiteral("Folvane.fvl-journal"),
                           QStringLiteral("info.plist")};
    const Row rows[] = {
        {"what a backup makes", hidden, made, {QStringLiteral("-")}},
        {"a file of the person's own in it", hidden, made + QStringList{QStringLiteral("notes.txt")},
         {QStringLiteral("notes.txt")}},
        {"a folder not by the hidden name", destination.filePath(QStringLiteral("2024_03_05_140709_07_Home")), made, made},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        for (const QString& name : r.files)
            writeFile(r.folder + u'/' + name, "x");
        LibraryMaintenance::discardUnfinishedBackup(FolderItem(r.folder));
        if (r.left == QStringList{QStringLiteral("-")})
            EXPECT_FALSE(QFileInfo::exists(r.folder));
        else
            EXPECT_EQ(QDir(r.folder).entryList(QDir::Files, QDir::Name), r.left);
        QDir(r.folder).removeRecursively();
    }
    // A link by the hidden name is never followed.
    const QString elsewhere = destination.filePath(QStringLiteral("elsewhere"));
    writeFile(elsewhere + QStringLiteral("/Folvane.fvl"), "x");
    ASSERT_TRUE(QFile::link(elsewhere, hidden));
    LibraryMaintenance::discardUnfinishedBackup(FolderItem(hidden));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/Folvane.fvl")));
}

TEST(LibraryMaintenance, UnopenedLibraryDoesNothing)
{
    auto library = std::make_shared<AppDatabase>();
    QTemporaryDir destination;
    EXPECT_FALSE(library->createBackupCopy(QVariant::fromValue(FolderItem(destination.path()))));
    EXPECT_EQ(library->error(), AppLibraryStatus::numberOf(AppLibraryStatus::NotOpen));
    EXPECT_TRUE(foldersIn(destination.path()).isEmpty());
    library->defaultStatus();
    EXPECT_FALSE(library->optimize());
    EXPECT_EQ(library->error(), AppLibraryStatus::numberOf(AppLibraryStatus::NotOpen));
}

TEST_F(LibraryFolderTest, OptimizeCompactsTheFile)
{
    for (int i = 0; i < 200; ++i)
        exec(QStringLiteral("INSERT INTO pictures (picture) VALUES (?)"), {QByteArray(4096, 'p')});
    exec(QStringLiteral("DELETE FROM pictures"));
    const auto pages = [this] {
        const auto rows = db->connection().sqlite()->select(QStringLiteral("PRAGMA page_count"));
        return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
    };
    const qint64 before = pages();
    EXPECT_TRUE(db->optimize()) << db->error();
    EXPECT_EQ(db->error(), 0);
    EXPECT_LT(pages(), before);
}

// VACUUM writes the whole file again through the write-ahead log, which
// keeps its size until the file's last connection closes (a reader's, or
// never when the program ends without closing it): Optimize leaves the log
// empty, with every row in the file, and so does the library's own
// checkpoint.
TEST_F(LibraryFolderTest, OptimizeAndTheCheckpointLeaveTheWriteAheadLogEmpty)
{
    const QString log = pathOf(AppDatabase::kDatabaseFileName + QLatin1String("-wal"));
    const auto fill = [](const AppDatabaseRef& library) {
        const ZNTDatabaseLib::SQLiteConnectionRef connection = library->connection().sqlite();
        ASSERT_TRUE(connection->begin());
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(connection->execute(QStringLiteral("INSERT INTO pictures (picture) VALUES (?)"),
                                            {QByteArray(4096, char('a' + i % 26))}));
        ASSERT_TRUE(connection->commit());
    };
    const AppDatabaseRef reader = reopen();          // open throughout, reading nothing
    fill(db);
    ASSERT_GT(QFileInfo(log).size(), 100 * 4096);
    EXPECT_TRUE(db->optimize()) << db->error();
    EXPECT_EQ(db->error(), 0);
    EXPECT_EQ(QFileInfo(log).size(), 0) << "after Optimize";

    fill(db);
    ASSERT_GT(QFileInfo(log).size(), 100 * 4096);
    EXPECT_TRUE(db->connection().checkpointLog(false));
    EXPECT_EQ(QFileInfo(log).size(), 0) << "after the checkpoint";
    EXPECT_EQ(reader->rowCount(QStringLiteral("pictures")), 200);
}

TEST_F(LibraryFolderTest, FailingVacuumReportsItsCodeAndRollsBack)
{
    ASSERT_TRUE(db->connection().sqlite()->begin());
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')")));
    EXPECT_FALSE(db->optimize());                    // VACUUM refuses to run inside a transaction
    EXPECT_EQ(db->error(), 1);
    EXPECT_FALSE(db->connection().sqlite()->inTransaction());
    EXPECT_EQ(count(QStringLiteral("resource")), 0);
}
