#pragma once
// AppDBWebPagesCreator: the worker that fills the web folder of a shared
// library ("dbweb" inside the library folder) and writes the static list
// pages of its genres, ten books a page with their covers, details and the
// links to their files.
//
// The worker owns the only database connection of the web sharing (an
// AppDatabase of its own on the library's file, opened on the worker): the
// server's I/O threads never touch the library, and never wait for the
// worker. They ask firstPageNow() for a genre, and when the worker must
// build it, firstPageLater(): the worker builds one genre at a time, the
// others wait in a queue, and the answer is given as soon as its genre's
// first page is written (the rest of the genre follows; from then on its
// requests are answered without the worker). whenPrepared() and
// whenPageWritten() tell the same way when the folder is prepared and when
// a genre being written has one page more. Before each request the worker looks at
// the library's data_version on its connection: when another connection
// changed the library, the genre list and header are read again and every
// genre is built anew on its next request.
//
// Only files of ours are served from the library: a book's file is
// published as "/book/<resource id>/<place>/<file name>" when its entry is
// written (place: the format's place among the book's formats, then its
// localised copies), and publishedFile() resolves exactly those.
//
// The web folder carries the marker file kMarkerName; the worker empties a
// folder only when it bears the marker (the controller refuses a "dbweb"
// without it before the worker starts).
//
// Lifecycle: made -> start() -> prepared (folder emptied, resources, the
// default genre's first page and "index.html" written; the rest of that
// genre follows) -> serving requests -> stop() (prompt: the worker
// stops at its next book; waiting callers get Stopped). Threads: every
// public call may come from any thread but the worker; stop() and the
// destructor wait for the worker to end. Failures: a library that cannot
// be opened ends the worker (every answer Stopped); a page or cover that
// cannot be written is left out, the run goes on.

#include "core/FolderItem.h"
#include "websharing/WebFolderCache.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AppBook;
class AppDatabase;
class QThread;
class QThreadPool;

class AppDBWebPagesCreator {
public:
    // The index page's entry for the books without a genre, and their folder.
    static constexpr QLatin1String kUncataloguedLabel{"Uncatalougued"};
    static constexpr QLatin1String kUncataloguedFolder{"Uncatolougued"};
    // The file that marks a web folder as ours.
    static constexpr QLatin1String kMarkerName{".folvane-dbweb"};
    // The cover of the books without a picture of their own, in the web folder.
    static constexpr QLatin1String kDefaultCoverName{"nocover.jpg"};

    // What the index page shows of the library, as the worker last read it.
    struct Snapshot {
        QString headerText;    // "Home (12 Books)"
        QStringList genres;    // the library's genres ascending; "" (first) for books without one
    };
    struct FirstPage {
        enum class Status { Ready, NoPages, UnknownGenre, Stopped };
        Status status = Status::Stopped;
        std::optional<QString> genre; // the genre answered; none: the books without a genre
        QString page;                 // relative to the web folder, URL-encoded: "History/page_1.html"
        Snapshot snapshot;
    };
    struct PublishedFile {
        QString path;                 // the file
        QString name;                 // its name, as the link writes it
    };

    AppDBWebPagesCreator(const FolderItem& webFolder, const FolderItem& libraryFolder);
    ~AppDBWebPagesCreator(); // stop()

    // Removes a web folder of ours (it bears the marker and is no link) with
    // everything in it, on a worker: it may hold a page and a cover per
    // book, and the caller is the event-loop thread. A worker that prepares
    // the same folder meanwhile waits for the removal to end.
    static void removeFolder(const FolderItem& webFolder);
    // Whether a removal of webFolder is under way.
    static bool isBeingRemoved(const FolderItem& webFolder);
    // Blocks until no removal is under way (tests; the application's thread
    // pool is waited for at exit anyway).
    static void waitForRemovals();

    // Starts the worker; indexPage makes the text of "index.html" for the
    // default genre's first page (called on the worker). Once only.
    void start(std::function<QByteArray(const FirstPage&)> indexPage);
    // Ends the worker at its next book and waits for it. Safe to repeat.
    void stop();
    bool isRunning() const;
    // Tests: waits until the web folder is prepared (true) or the worker
    // ended, up to timeoutMs. Once prepared, answers at once without a lock.
    bool waitUntilPrepared(int timeoutMs);
    bool isPrepared() const { return mPrepared.load(std::memory_order_acquire); }
    // f runs once the folder is prepared or the worker ended: here and now
    // when it is so already, else on the worker.
    void whenPrepared(std::function<void()> f);
    // The versions of the web folder's files: the worker moves a file's
    // version whenever it writes or removes it (after the file changed).
    const WebFolderVersions& folderVersions() const { return mVersions; }

    // The first page of a genre. requested: a name as the visitor sent it,
    // matched exactly against the library's genres ("Uncatalougued" names
    // the books without a genre when no genre has that name); none: the
    // default selection (the first genre, else the books without one).
    // Answered here when it needs no build (a genre built, an unknown one,
    // in a library unchanged since the worker looked); none otherwise.
    std::optional<FirstPage> firstPageNow(const std::optional<QString>& requested);
    // The same, its answer to `done` once the worker has it (on the worker),
    // or here and now when the worker has ended.
    void firstPageLater(const std::optional<QString>& requested, std::function<void(const FirstPage&)> done);

    // A file of a genre folder being written, awaited. page: the number of
    // the list page asked for, or 0 for another file of the folder (a
    // cover), which any page may bring.
    //   Waiting     f runs on the worker once that page is written (or its
    //               writing failed), for 0 at the next page, or when the
    //               folder ends: the file may be there then;
    //   LookAgain   that page is done already, or the worker does not write
    //               the folder (any more): the file is there or never will
    //               be; f dropped;
    //   PastTheEnd  the genre has fewer pages: no such page comes; f dropped.
    // Waiting runs f once; a wait that must go on asks again. gone, where
    // given, tells that no one waits for f any more (its client left): such
    // waits are dropped from time to time as others come, so clients that
    // ask and leave, again and again, leave nothing behind.
    enum class PageWait { Waiting, LookAgain, PastTheEnd };
    PageWait whenPageWritten(const QString& folderName, int page, std::function<void()> f,
                             std::function<bool()> gone = {});
    // Whether the worker writes that genre folder now; without a lock while
    // it writes none.
    bool isWriting(const QString& folderName) const;
    // Whether it writes any genre folder now; without a lock.
    bool isWritingAny() const { return mBuildingCount.load(std::memory_order_acquire) > 0; }

    // Tests: requests for a first page that the worker has not answered yet.
    int testOnlyUnanswered() const
    {
        const std::lock_guard lock(mMutex);
        return mUnanswered;
    }
    // Tests: the waits of whenPageWritten() held.
    qsizetype testOnlyPageWaiters() const
    {
        const std::lock_guard lock(mMutex);
        return mPageWaiters.size();
    }
    // Tests: called on the worker before each list page is written, with the
    // genre folder's name and the page's number.
    void testOnlySetBeforePage(std::function<void(const QString& folder, int page)> hook) { mBeforePage = std::move(hook); }

    // The published file of a book's format; none when no page names it.
    std::optional<PublishedFile> publishedFile(qint64 bookID, int place) const;

    FolderItem webFolder() const { return mWebFolder; }
    int booksPerPage() const { return mBooksPerPage; }
    void setBooksPerPage(int count) { mBooksPerPage = qMax(1, count); } // before start()
    // Pages written since start (a test's and the benchmark's measure).
    qint64 pagesWritten() const { return mPagesWritten.load(); }
    qint64 booksWritten() const { return mBooksWritten.load(); }

private:
    struct Ticket {
        std::optional<QString> requested;
        FirstPage answer;
        bool done = false;             // guarded by mMutex
        bool fromQueue = false;        // guarded by mMutex; a request's (counted in mUnanswered)
        std::function<void(const FirstPage&)> then; // called with the answer, outside mMutex; none: the worker's own
    };
    using TicketRef = std::shared_ptr<Ticket>;
    // Calls the `then` of tickets answered; mMutex not held.
    static void p_tell(const QList<TicketRef>& answered);
    // Calls and forgets the waiters of whenPageWritten() for the folder
    // whose pages through `page` are done (all of them when it ended);
    // mMutex not held.
    static constexpr int kFolderEnded = std::numeric_limits<int>::max();
    void p_pageWritten(const QString& folderName, int page);
    // A genre as a key: "g:" and the name, or "u" for the books without one.
    static QString p_key(const std::optional<QString>& genre);
    // Sizes and times of the library's database file and its write-ahead
    // log: any commit changes them. Taken without the database, by any thread.
    struct LibraryStamp {
        qint64 values[4] = {-1, -1, -1, -1};
        bool operator==(const LibraryStamp& other) const
        {
            return std::equal(std::begin(values), std::end(values), std::begin(other.values));
        }
    };
    LibraryStamp p_stamp() const;
    static bool p_resolveIn(const Snapshot& snapshot, const std::optional<QString>& requested,
                            std::optional<QString>& genre);

    // The worker (AppDBWebPagesCreator.cpp).
    void p_run();
    bool p_prepareFolder();
    // Writes "index.html" for the default genre's first page and lets the
    // requests in; once only.
    void p_prepared(const FirstPage& first);
    void p_placeResources();
    void p_refresh();
    // The genre a request names in the current snapshot; false when none.
    bool p_resolve(const std::optional<QString>& requested, std::optional<QString>& genre) const;
    QString p_folderFor(const std::optional<QString>& genre);
    // A genre in writing (AppDBWebPagesCreatorPages.cpp): begun (null when
    // it has no folder), written a page a step (true: done, or stopped), ended
    // (its waiters answered).
    struct CoverBatch;
    struct Build {
        std::optional<QString> genre;
        QString key;
        QString folderName;
        FolderItem folder;
        QString firstPage;             // URL-encoded, relative to the web folder
        QString title;
        QList<qint64> ids;             // the genre's books in order
        int pageCount = 0;
        int page = 1;                  // the next to write
        int written = 0;
        QList<std::shared_ptr<AppBook>> books; // of `page`, their covers already on their threads
        std::shared_ptr<CoverBatch> covers;
        QList<TicketRef> tickets;      // waiting for its first page
        ~Build();                      // waits for its covers
    };
    void p_takeTicket(const TicketRef& ticket, std::vector<std::unique_ptr<Build>>& builds);
    std::unique_ptr<Build> p_beginBuild(const std::optional<QString>& genre);
    QList<std::shared_ptr<AppBook>> p_booksOfPage(const Build& build, int page);
    bool p_stepBuild(Build& build);
    void p_endBuild(Build& build);
    void p_answerBuild(Build& build, const FirstPage& answer);
    // The answer of a genre built since the last change.
    FirstPage p_builtAnswer(const std::optional<QString>& genre) const;
    std::function<void(const QString&, int)> mBeforePage;
    void p_answer(const TicketRef& ticket, FirstPage answer);

    // The pages (AppDBWebPagesCreatorPages.cpp).
    // The covers of a page's books being written into its folder on the
    // cover threads, while the worker goes on (p_startCovers), until
    // p_finishCovers() waits for them and tells, for each book, whether its
    // page names a cover of its own.
    std::shared_ptr<CoverBatch> p_startCovers(const QList<std::shared_ptr<AppBook>>& books, const FolderItem& folder);
    QList<bool> p_finishCovers(CoverBatch& batch);
    QString m_createBookForm(AppBook& book, bool covered);
    QString m_createFormatLink(qint64 bookID, int place, const std::shared_ptr<class DBResourceFormat>& format);
    bool m_createCategoryPage(const QString& entries, const QString& title, int page, int pageCount,
                              const FolderItem& folder);
    bool p_writeFile(const QString& path, const QByteArray& bytes);
    void p_fileChanged(const QString& path) { mVersions.moved(path); }
    void p_folderChanged() { mVersions.movedAll(); }
    void p_writeDefaultCover();

    const FolderItem mWebFolder;
    const FolderItem mLibraryFolder;
    const QByteArray mDatabaseFile;    // encoded, for stat(): the library's database file
    const QByteArray mDatabaseLog;     // and its write-ahead log
    int mBooksPerPage = 10;
    std::function<QByteArray(const FirstPage&)> mIndexPage;
    QThread* mThread = nullptr;
    std::atomic<bool> mStop{false};
    std::atomic<qint64> mPagesWritten{0};
    std::atomic<qint64> mBooksWritten{0};
    WebFolderVersions mVersions;

    // The standard library's lock and conditions, whose waits the thread
    // sanitizer sees (a QWaitCondition unlocks its QMutex out of its sight).
    mutable std::mutex mMutex;
    std::condition_variable mWake;     // the worker: a ticket or the stop
    std::condition_variable mAnswered; // waitUntilPrepared(): the preparation or the end
    QList<TicketRef> mQueue;           // guarded by mMutex
    int mUnanswered = 0;               // guarded by mMutex; requests' tickets queued or taken, not yet answered
    std::atomic<bool> mPrepared{false}; // set under mMutex (for the waiters), read by anyone; never unset
    bool mEnded = false;               // guarded by mMutex
    // The folders being written: their page count, and the pages done so far.
    struct Writing {
        int pageCount = 0;
        int done = 0;
    };
    QHash<QString, Writing> mBuilding; // guarded by mMutex
    struct PageWaiter {
        QString folderName;
        int page = 0;                  // 0: the next page of the folder
        std::function<void()> f;
        std::function<bool()> gone;    // none: wanted until it runs
    };
    std::atomic<int> mBuildingCount{0}; // its size, set under mMutex
    QList<std::function<void()>> mPreparedWaiters; // guarded by mMutex
    QList<PageWaiter> mPageWaiters;                // guarded by mMutex; of the folders being written
    qsizetype mPruneWaitersAt = 64;                // guarded by mMutex: those gone are dropped at this size
    // What a request may be answered from without the worker, while the
    // library's files are as they were at the worker's last look.
    LibraryStamp mStamp;               // guarded by mMutex
    bool mStampValid = false;          // guarded by mMutex
    Snapshot mPublicSnapshot;          // guarded by mMutex
    QHash<QString, QString> mPublicBuilt; // guarded by mMutex; genre key -> first page ("" for none)

    mutable std::mutex mPublishedMutex;
    QHash<QPair<qint64, int>, PublishedFile> mPublished; // guarded by mPublishedMutex

    // The worker's own.
    std::shared_ptr<AppDatabase> mDB;
    qint64 mDataVersion = -1;
    Snapshot mSnapshot;                // written by the worker only, copied into answers
    QHash<QString, QString> mFolders;  // genre key -> folder name, fixed for the run
    QSet<QString> mFolderNames;        // lower-case names taken
    QHash<QString, int> mBuilt;        // genre key -> page count, for genres built since the last change
    std::unique_ptr<QThreadPool> mCoverThreads; // made on the worker at its first cover
    QHash<qint64, QString> mRatingBlocks; // stars -> their block
};
