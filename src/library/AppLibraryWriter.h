#pragma once
// AppLibraryWriter: one worker thread with a connection of its own to one
// library file, for the writes a window asks for (links, removals, marks),
// so the interface thread never waits on them. Writes run one at a time, in
// the order given, on an AppDatabase the worker opens on the same file at
// its first write (WAL lets the window's readers go on meanwhile) and keeps.
//
//   AppLibraryWriter writer(folder);
//   writer.start([](AppDatabase* db) { ... });  // on the worker; db none when the file does not open
//   writer.start(window, [](AppDatabase& db) { return ...; },
//                [](bool ok, AppLibraryStatus::Code code) { ... });  // done back on window's thread
//
// A write works on records it reads itself through db (by id), never on the
// window's objects. The destructor lets the queued and running writes finish
// (a write the user confirmed is not dropped), then closes the connection.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "library/AppLibraryStatus.h"

#include <QThreadPool>
#include <functional>
#include <memory>

class QObject;

class AppLibraryWriter {
public:
    explicit AppLibraryWriter(const FolderItem& libraryFolder);
    ~AppLibraryWriter();
    AppLibraryWriter(const AppLibraryWriter&) = delete;
    AppLibraryWriter& operator=(const AppLibraryWriter&) = delete;

    const FolderItem& libraryFolder() const { return mFolder; }
    void start(std::function<void(AppDatabase* db)> write);
    // Runs write on the worker, then done on context's thread with write's
    // answer and the library's status read right after it (NotOpen when
    // the library did not open; then write does not run). context must own
    // the writer, or outlive it: a done posted to it then runs, or goes with it.
    void start(QObject* context, std::function<bool(AppDatabase& db)> write,
               std::function<void(bool ok, AppLibraryStatus::Code code)> done);

    // Runs write as one transaction on db, the calls inside nesting in it as
    // savepoints: true when write answered true and the commit held; else
    // nothing of it stays.
    static bool inOneTransaction(AppDatabase& db, const std::function<bool()>& write);

    // How long a write waits for another connection's write to end.
    static constexpr qint64 kBusyTimeoutSeconds = 10;

private:
    FolderItem mFolder;
    std::shared_ptr<AppDatabase> mDatabase;          // the worker's only; opened again after a failure
    QThreadPool mPool;
};
