#pragma once
// LibrarySortKeyJob: makes a library's stored sort keys anew on a worker,
// for a library whose keys were made under other rules (another interface
// language, another version of the collation) or marked stale by a write
// of a program that knows no keys. Until it has committed, the lists order
// by the collation (LibrarySortKeys rule 1), so nothing waits for it.
//
//   auto* job = new LibrarySortKeyJob(library->rootFolder(), owner);
//   job->reportHandler = [](const LibrarySortKeyReport& report) { ... };
//   job->start();
//
// Reports, in order: SortKeysMaking now and then (books done of all),
// then SortKeysMade once, or Killed: a kill stops the rebuild at its next
// report and leaves the library as it was (one frame, rolled back).
//
// Threads: start, kill and the handlers on the owning thread; the run opens
// a connection of its own on the library's file. Failures are SortKeysMade
// with current false and the library's status and message.

#include "core/FolderItem.h"
#include "core/ZNTTypedGUIThread.h"
#include "library/AppLibraryStatus.h"

#include <QString>
#include <variant>

struct SortKeysMaking {
    qint64 done = 0;                                 // books
    qint64 total = 0;
};
struct SortKeysMade {
    bool current = false;                            // the keys order the lists now
    AppLibraryStatus::Code status = AppLibraryStatus::Fine; // when not: the library's status (Fine: none)
    QString message;
};
using LibrarySortKeyReport = std::variant<SortKeysMaking, SortKeysMade>;

class LibrarySortKeyJob : public ZNTCoreThreadLib::ZNTTypedGUIThread<LibrarySortKeyReport> {
public:
    // folder: the library's folder (the one that holds its database file).
    explicit LibrarySortKeyJob(const FolderItem& folder, QObject* parent = nullptr);
    ~LibrarySortKeyJob() override;

protected:
    void onRun() override;

private:
    const FolderItem mFolder;                        // set once in the constructor
};
