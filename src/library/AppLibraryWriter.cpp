#include "library/AppLibraryWriter.h"

#include "database/generic/ZNTSQLiteDBConnector.h"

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
    mPool.start([this, write = std::move(write)] {
        // Never create a library from here: the window's is there already.
        if (!mDatabase && mFolder.child(QString(AppDatabase::kDatabaseFileName)).exists()) {
            auto db = std::make_shared<AppDatabase>();
            if (db->connect(AppDatabase::libraryConnector(mFolder)))
                mDatabase = std::move(db);
        }
        write(mDatabase.get());
    });
}
