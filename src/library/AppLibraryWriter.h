#pragma once
// AppLibraryWriter: one worker thread with a connection of its own to one
// library file, for the writes a window asks for (links, removals), so the
// interface thread never waits on them. Writes run one at a time, in the
// order given, on an AppDatabase the worker opens on the same file at its
// first write (WAL lets the window's readers go on meanwhile) and keeps.
//
//   AppLibraryWriter writer(folder);
//   writer.start([](AppDatabase* db) { ... });  // on the worker; db none when the file does not open
//
// A write works on records it reads itself through db (by id), never on the
// window's objects, and hands its result back to the event loop itself.
// The destructor lets the queued and running writes finish (a write the
// user confirmed is not dropped), then closes the connection.

#include "core/FolderItem.h"
#include "library/AppDatabase.h"

#include <QThreadPool>
#include <functional>
#include <memory>

class AppLibraryWriter {
public:
    explicit AppLibraryWriter(const FolderItem& libraryFolder);
    ~AppLibraryWriter();
    AppLibraryWriter(const AppLibraryWriter&) = delete;
    AppLibraryWriter& operator=(const AppLibraryWriter&) = delete;

    const FolderItem& libraryFolder() const { return mFolder; }
    void start(std::function<void(AppDatabase* db)> write);

private:
    FolderItem mFolder;
    std::shared_ptr<AppDatabase> mDatabase;          // the worker's only; opened again after a failure
    QThreadPool mPool;
};
