// Library files that cannot serve, opened as a library window opens its
// library: each is refused in words that say what is wrong with which file,
// and none is taken for a new library or written over; a file whose damage
// the opening does not meet is found by SQLite's check, and its first
// failing write says why.
#include "LibraryTestSupport.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabaseTask.h"
#include "library/AppLibraryStatus.h"
#include "library/LibraryFileCheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// A library of books whose rows fill pages beyond the first few.
void fillLibrary(const QString& folder)
{
    const AppDatabaseRef library = openLibrary(folder);
    const auto connection = library->connection().sqlite();
    for (int i = 0; i < 400; ++i)
        connection->execute(QStringLiteral("INSERT INTO resource (title, sort) VALUES (?, ?)"),
                            {QStringLiteral("Book %1 %2").arg(i).arg(QString(200, u'y')), QStringLiteral("b%1").arg(i)});
    connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// The page where the book table begins, over-written with garbage.
void damageTheBookTable(const QString& folder)
{
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        const AppDatabaseRef library = openLibrary(folder);
        const auto connection = library->connection().sqlite();
        const auto rows = connection->select(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'resource'"));
        root = rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
        const auto size = connection->select(QStringLiteral("PRAGMA page_size"));
        pageSize = size && !size->atEnd() ? size->value(0).toLongLong() : 0;
        connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    ASSERT_GT(root, 1);
    QFile file(folder + QStringLiteral("/Folvane.fvl"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((root - 1) * pageSize));
    file.write(QByteArray(int(pageSize), '\x5a'));
}

} // namespace

TEST(DamagedLibraries, EachIsRefusedInWordsAndLeftAsItWas)
{
    struct Row {
        const char* why;
        std::function<void(const QString& folder)> make; // the library folder's state
        const char* unwritable;                      // made unwritable: the folder ("."), a file, or none
        AppLibraryStatus::Code status;
        const char* message;                         // "^0": the folder
        bool untouched;                              // the file's bytes stay as they were
    };
    const Row rows[] = {
        {"an empty file", [](const QString& f) { writeFile(f + QStringLiteral("/Folvane.fvl"), QByteArray()); }, nullptr,
         AppLibraryStatus::NotALibrary, "The library file “^0/Folvane.fvl” is damaged or not a Folvane library.", true},
        {"a file that is no database",
         [](const QString& f) { writeFile(f + QStringLiteral("/Folvane.fvl"), QByteArray(4096, 'x')); }, nullptr,
         AppLibraryStatus::NotALibrary, "The library file “^0/Folvane.fvl” is damaged or not a Folvane library.", true},
        {"the empty copy of a backup killed midway",
         [](const QString& f) {
             auto connector = std::make_shared<ZNTSQLiteDBConnector>();
             connector->setFileUrl(FolderItem(f + QStringLiteral("/Folvane.fvl")));
             ASSERT_TRUE(std::make_shared<AppDatabase>()->connect(connector));
         },
         nullptr, AppLibraryStatus::NotALibrary,
         "The library file “^0/Folvane.fvl” is damaged or not a Folvane library.", false},
        {"a read-only library file in a writable folder", [](const QString& f) { openLibrary(f); }, "Folvane.fvl",
         AppLibraryStatus::ReadOnly, "The library in “^0” cannot be opened: its file “Folvane.fvl” cannot be written.",
         true},
        {"a read-only library folder", [](const QString& f) { openLibrary(f); }, ".", AppLibraryStatus::ReadOnly,
         "The library in “^0” cannot be opened: its folder cannot be written.", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Library"));
        QDir().mkpath(folder);
        r.make(folder);
        const QString file = folder + QStringLiteral("/Folvane.fvl");
        const QByteArray before = readFile(file);
        std::optional<ScopedUnwritable> unwritable;
        if (r.unwritable) {
            unwritable.emplace(QDir(folder).filePath(QString::fromUtf8(r.unwritable)));
            if (!unwritable->works()) {
                std::printf("skipped: nothing can be made unwritable here\n");
                continue;
            }
        }
        const bool settingsBefore = QFileInfo::exists(folder + QStringLiteral("/info.plist"));

        const AppDatabaseTask::Outcome outcome = loadAsAWindowDoes(folder);

        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.status, r.status);
        EXPECT_EQ(outcome.message, QString::fromUtf8(r.message).replace(QStringLiteral("^0"), folder));
        const ErrorReport report = AppLibraryStatus::report(outcome.status, outcome.message, QString());
        EXPECT_FALSE(report.explanation.contains(QRegularExpression(QStringLiteral("^\\d+$"))))
            << "the cause in words, not a bare code: " << report.explanation.toStdString();
        if (r.untouched) {
            EXPECT_EQ(readFile(file), before) << "written over";
        }
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/info.plist")), settingsBefore) << "taken for a library";
    }
}

// Pages damaged where the opening does not read: the library opens, SQLite's
// check names the damage, and a write that meets it fails saying why.
TEST(DamagedLibraries, DamageTheOpeningMissesIsFoundByTheCheckAndWritesSayWhy)
{
    QTemporaryDir dir;
    fillLibrary(dir.path());
    EXPECT_EQ(LibraryFileCheck::problems(FolderItem(dir.path())), QString()) << "a sound file";
    damageTheBookTable(dir.path());

    const AppDatabaseTask::Outcome outcome = loadAsAWindowDoes(dir.path());
    ASSERT_TRUE(outcome.success) << outcome.message.toStdString();
    EXPECT_FALSE(LibraryFileCheck::problems(FolderItem(dir.path())).isEmpty());

    const AppDatabaseRef library = openLibrary(dir.path());
    const auto connection = library->connection().sqlite();
    EXPECT_FALSE(connection->execute(QStringLiteral("INSERT INTO resource (title, sort) VALUES ('x', 'x')")));
    EXPECT_EQ(AppLibraryStatus::cause(AppLibraryStatus::codeOf(connection->errorCode())), QStringLiteral("The library's file is damaged."));
}
