#pragma once
// ImportScanSession: one import session under the import pane. It holds the
// finders (the folder walk, the file search, the find command and the read
// of another library), the scans waiting for them, the staging with its
// in-memory session database, and the one state the pane asks instead of
// asking each of them.
//
// States, and what each start does in each of them:
//
//                    Idle         Scanning     Importing    Converting
//   a scan           -> Scanning  queued       queued       queued
//   beginImport      -> Importing refused      refused      refused
//   beginConversion  -> Converting refused     refused      refused
//
// A scan ends when its finder's Finished or Killed arrives (the other
// library's read: when its answer arrives); endImport and endConversion end
// theirs. Each end goes back to Idle. Queued scans wait: the owner starts
// them with startNextQueued once it has handled an end (the pane does so
// after a scan and after a conversion). A scan that cannot start (no start
// item, a query the search cannot read, no extension) is refused and leaves
// the state as it was.
//
// Found books arrive typed (AppBooksFinder::ItemFound) and are staged in
// batches, a batch per turn of the event loop or per kStageBatch books, on
// the session's staging worker (one thread, one transaction per batch, in
// the order handed over); each batch comes back typed (ImportScan::Staged)
// and its items are announced (staged), in the order found, to whoever
// lists them (the pane's rows model listens). A scan's end waits for what it found to be staged: its end
// (scanEnded, the state Idle again) follows the last of its batches.
//
// Threads: the event-loop thread that made it, like its owner. It never
// waits on the disk there: the finders run on their workers, the library's
// value lists are read on a worker and applied on the staging worker; the
// event loop's own calls of the session database (stageNow, the rows')
// wait at most for the batch being stored.
// Failures: a scan refused answers Refused; the other library's failure is
// reported through core/ErrorReport and answered with otherLibraryUnreadable.

#include "base/ImportSource.h"
#include "core/ZNTGUIReports.h"
#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "staging/AppBooksFinderReport.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "staging/DBResourceForImport.h"

#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <variant>

class AppBooksBrowserThread;
class AppBooksDiscoverSpotlightThread;
namespace ZNTEBookLib {
class ZNTEBooksFinder;
}

// What a running scan shows of its progress (the pane's overlay).
namespace ImportScan {
struct Began {                                       // the overlay shows, with info unless it is null
    QString info;
};
struct Info {                                        // the overlay's text (null: what is pending)
    QString text;
};
struct Counted {                                     // the bar starts again at 0 of total, with info
    qint64 total = 0;
    QString info;
};
struct Stepped {                                     // one step of the bar; info null keeps the text
    QString info;
};
using Progress = std::variant<Began, Info, Counted, Stepped>;

// What the staging worker hands back: a batch of found items stored in the
// session database (those staged, in the order found).
struct Staged {
    QList<DBResourceForImportRef> items;
};
using StagingReport = std::variant<Staged>;
} // namespace ImportScan

class ImportScanSession : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Scanning, Importing, Converting };
    // What a start did.
    enum class Start { Started, Queued, Refused };
    // Books found are staged at once per this many.
    static constexpr int kStageBatch = 8;

    // Whom the session reports to (the import pane, a test's
    // stand-in); it outlives the session. Calls come on the event loop.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void scanProgress(const ImportScan::Progress& progress) = 0;
        virtual void scanClearsRows() = 0;          // a scan that replaces the rows starts
        virtual void scanStarting() = 0;            // a finder is about to start (not the other library's read)
        virtual void scanEnded() = 0;               // a scan ended; the state is Idle again
        virtual void otherLibraryUnreadable() = 0;  // after scanEnded: the other library could not be read
    };

    // A session for importing into library (none: a session that stages
    // only), reporting to host. The library's value lists are read on a
    // worker from here on.
    ImportScanSession(const AppDatabaseRef& library, Host& host, QObject* parent = nullptr);
    ~ImportScanSession() override;

    State state() const { return mState; }
    bool isBusy() const { return mState != State::Idle; }
    bool isClosed() const { return mClosed; }

    // ---- Scans (each queued while the session is busy)
    // A folder or file; append false: the rows go first (scanClearsRows).
    Start scanFolder(const FolderItem& item, bool append, bool recursive);
    // A folder of book folders, read as source says (CalibreFolder,
    // BookPackages, OPFFolder).
    Start scanBookFolders(const FolderItem& folder, ImportSource source, bool append);
    Start scanQuery(const QString& query);          // the file search
    Start scanExtensions(const QStringList& extensions); // the find command under the home folder
    // Another library of the application, read-only, on a worker.
    Start readOtherLibrary(const FolderItem& folder);
    // Starts the first queued scan that can start; true when one did.
    bool startNextQueued();
    bool hasQueued() const { return !mQueued.isEmpty(); }

    // ---- The pane's own tasks
    Start beginImport();
    void endImport();
    Start beginConversion();
    void endConversion();

    // Ends the running scan (its Killed follows) and drops the queued ones.
    void stop();
    // Stops every scan and waits for the finders; nothing is reported from
    // here on. The session's items and database stay until release.
    void close();
    // Hands over what the session holds (items pending, staging, database)
    // so that the caller can free it elsewhere; the session holds nothing after.
    std::shared_ptr<void> release();

    // ---- Staging
    // Stores items now (hand-overs, conversions); answers those stored.
    QList<DBResourceForImportRef> stageNow(const QList<DBResourceForImportRef>& items);
    // Stages what was found so far at once.
    void flushFound();
    AppImportStaging* staging() const { return mStaging.get(); }
    AppImportDatabaseRef database() const { return mDatabase; }
    AppDatabaseRef library() const { return mLibrary; }
    AppBooksBrowserThread* browserThread() const { return mBrowserThread; }

Q_SIGNALS:
    // A batch of found items was staged (never empty), in the order found;
    // before the end of its scan (scanEnded), and never once closed.
    void staged(const QList<DBResourceForImportRef>& items);

private:
    struct Scan {
        enum class Kind { Folder, BookFolders, Query, Extensions, OtherLibrary } kind = Kind::Folder;
        FolderItem item;
        bool append = true;
        bool recursive = true;
        ImportSource source = ImportSource::Folder;
        QString query;
        QStringList extensions;
    };
    Start pp_request(const Scan& scan);
    bool pp_start(const Scan& scan);
    bool pp_startWalk(const Scan& scan);
    bool pp_startOtherLibrary(const FolderItem& folder);
    void pp_started();
    void pp_makeFinders();
    void pp_readLibraryLists();
    void pp_applyLibraryLists(AppImportDatabase::LibraryLists lists);
    void pp_walkReport(const AppBooksFinder::Report& report);
    void pp_searchReport(const AppBooksFinder::Report& report);
    void pp_filesFound(const QList<FolderItem>& files);
    void pp_found(const DBResourceForImportRef& item);
    void pp_progress(const ImportScan::Progress& progress);
    // Hands found items to the staging worker, and the problems to list
    // after theirs; the items come back as Staged.
    void pp_stageOnWorker(QList<DBResourceForImportRef> items, QList<AppImportProblem> problems = {});
    void pp_staged(const ImportScan::StagingReport& report);
    void pp_scanEnded();
    void pp_scanEndedAndStaged();
    QString pp_walkCount() const;

    Host& mHost;
    AppDatabaseRef mLibrary;
    AppImportDatabaseRef mDatabase;
    std::unique_ptr<AppImportStaging> mStaging;
    State mState = State::Idle;
    bool mClosed = false;
    QList<Scan> mQueued;
    QList<DBResourceForImportRef> mFoundPending;     // found, not yet handed to the staging worker
    bool mFlushArmed = false;                        // a staging of mFoundPending is queued
    QThreadPool mStager;                             // the staging worker: one thread, batches in order
    ZNTCoreThreadLib::ZNTGUIReports<ImportScan::StagingReport> mStagedReports;
    int mBatchesOut = 0;                             // handed to the staging worker, not reported yet
    bool mEndWaiting = false;                        // a scan ended; its end waits for its batches
    qint64 mWalkBooks = 0;                           // the books the walk counted (0: not counted yet)
    qint64 mWalkDone = 0;                            // of them, those reported
    std::shared_ptr<std::atomic_bool> mOtherLibraryStop;
    AppBooksBrowserThread* mBrowserThread = nullptr;
    AppBooksDiscoverSpotlightThread* mSpotlightThread = nullptr;
    std::unique_ptr<ZNTEBookLib::ZNTEBooksFinder> mFinder;
};
