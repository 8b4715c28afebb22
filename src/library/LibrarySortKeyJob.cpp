// LibrarySortKeyJob: a library's stored sort keys made anew on a worker.
#include "library/LibrarySortKeyJob.h"

#include "library/AppDatabase.h"
#include "library/LibrarySortKeys.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

LibrarySortKeyJob::LibrarySortKeyJob(const FolderItem& folder, QObject* parent)
    : ZNTTypedGUIThread<LibrarySortKeyReport>(parent), mFolder(folder)
{
}

// The wait has to be in this body: members are destroyed before the base class destructor runs, so
// waiting there would leave the run with a dead mFolder.
LibrarySortKeyJob::~LibrarySortKeyJob()
{
    killAndWait();                                   // the run reads mFolder
}

void LibrarySortKeyJob::onRun()
{
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(mFolder)) || !library->connection().sqlite()) {
        // NotOpen covers the case where the library holds no error of its own, as when connect
        // succeeds but there is no SQLite connection.
        const AppLibraryStatus::Code status = library->error() ? library->status() : AppLibraryStatus::NotOpen;
        updateUI(SortKeysMade{false, status, AppDatabase::notOpened(mFolder, status)});
        return;
    }
    LibrarySortKeys keys(*library->connection().sqlite());
    // Keys that are already current end the run with one SortKeysMade and no SortKeysMaking before
    // it.
    if (keys.areCurrent()) {
        updateUI(SortKeysMade{true, AppLibraryStatus::Fine, QString()});
        return;
    }
    const bool made = keys.rebuild([this](qint64 done, qint64 total) {
        if (stopRequested())
            return false;
        updateUI(SortKeysMaking{done, total});
        return true;
    });
    // Comes before the last report, so a killed run does not also send a SortKeysMade.
    checkStop();                                     // stopped: rolled back, and the run reports Killed
    const auto status = AppLibraryStatus::codeOf(library->connection().sqlite()->errorCode());
    updateUI(SortKeysMade{made, made ? AppLibraryStatus::Fine : status,
                          made ? QString() : QStringLiteral("The books' sort keys could not be made")});
}
