#include "library/AppLibraryWriter.h"

#include "core/ThreadHandOver.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QMetaObject>
#include <QObject>

AppLibraryWriter::AppLibraryWriter(const FolderItem& libraryFolder)
    : mFolder(libraryFolder)
{
    mPool.setMaxThreadCount(1);                      // one write at a time, in order
    mPool.setExpiryTimeout(-1);                      // the thread stays with its connection
}

AppLibraryWriter::~AppLibraryWriter()
{
    mPool.waitForDone();
    mDatabase.reset();
}

void AppLibraryWriter::start(std::function<void(AppDatabase* db)> write)
{
    mPool.start(ThreadHandOver::task([this, write = std::move(write)] {
        // Never create a library from here: the window's is there already.
        if (!mDatabase && mFolder.child(QString(AppDatabase::kDatabaseFileName)).exists()) {
            auto db = std::make_shared<AppDatabase>();
            const auto connector = AppDatabase::libraryConnector(mFolder);
            // Another connection's write (an import, an optimisation) is
            // waited for here, off the interface thread, rather than failed.
            if (connector)
                connector->setTimeout(kBusyTimeoutSeconds);
            if (db->connect(connector))
                mDatabase = std::move(db);
        }
        write(mDatabase.get());
    }));
}

void AppLibraryWriter::start(QObject* context, std::function<bool(AppDatabase& db)> write,
                             std::function<void(bool ok, AppLibraryStatus::Code code)> done)
{
    start([this, context, write = std::move(write), done = std::move(done)](AppDatabase* db) {
        const bool ok = db && write(*db);
        // A library not opened because its folder went (moved, renamed or
        // deleted while its window had it) says so.
        const AppLibraryStatus::Code code = db                     ? db->status()
                                            : !mFolder.isFolder() ? AppLibraryStatus::FolderGone
                                                                  : AppLibraryStatus::NotOpen;
        ThreadHandOver::invoke(context, [done, ok, code] { done(ok, code); }, Qt::QueuedConnection);
    });
}

bool AppLibraryWriter::inOneTransaction(AppDatabase& db, const std::function<bool()>& write)
{
    const ZNTDatabaseLib::SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return false;
    ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*connection);
    return frame.isActive() && write() && frame.release();
}
