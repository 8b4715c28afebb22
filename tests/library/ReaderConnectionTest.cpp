// A read-only connection of a worker to a library that another connection
// holds locked for a moment: it waits for the lock rather than failing, so
// a report or a list read on a worker still reads.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/records/DBResource.h"
#include "library/AppLibraryReaders.h"

#include <QDir>
#include <future>
#include <sqlite3.h>
#include <thread>

TEST_F(LibraryFolderTest, AReaderWaitsForALockHeldForAMoment)
{
    const AppBookRef dune = BookBuilder("Dune").build();
    ASSERT_TRUE(db->updateBooks(dune));
    const qint64 id = dune->resource()->id();
    // A copy of the library in a folder of its own, which no connection of
    // this process holds open.
    const QString copy = pathOf(QStringLiteral("copy"));
    ASSERT_TRUE(QDir().mkpath(copy));
    const QString file = QDir(copy).filePath(QLatin1String(AppDatabase::kDatabaseFileName));
    ASSERT_TRUE(db->connection()->execute(QStringLiteral("VACUUM INTO ?"), {file}));

    // Another connection takes the file for itself and lets go a little later.
    std::promise<bool> locked;
    std::thread holder([file, &locked] {
        sqlite3* connection = nullptr;
        const bool held = sqlite3_open_v2(file.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                          && sqlite3_exec(connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!held)
            ADD_FAILURE() << sqlite3_errmsg(connection);
        locked.set_value(held);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(connection);
    });
    const bool held = locked.get_future().get();
    const std::shared_ptr<AppDatabase> reader = held ? AppLibraryReaders::openReader(FolderItem(copy)) : nullptr;
    const AppBookRef book = reader ? reader->bookByID(id) : nullptr;
    holder.join();
    ASSERT_TRUE(held);
    ASSERT_TRUE(reader) << "the reader opened once the lock was let go";
    ASSERT_TRUE(book);
    EXPECT_EQ(book->book()->title(), QStringLiteral("Dune"));
}
