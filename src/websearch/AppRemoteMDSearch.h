#pragma once
// AppRemoteMDSearch: the remote metadata search of one view. It holds one
// session of each metadata service (made once, kept for its life), one
// request at a time and the results of its last run: the service records
// found (metadata, collection, author and buyable-book searches) and the
// pictures found (cover and picture searches). The search timer drives it;
// it posts no reports: its owner polls isRunning() and reads the results
// once it is false.
//
// A worker that owns its threads: a run thread, and during each pass one
// worker per service asked, each alone with its session and an adapter
// working on its own copy of the request. The pass then joins, in the
// fixed order of the sessions, each adapter's records (leaving out a record
// equal to one kept before, as the kept record's class judges) and
// pictures, and takes out of the request the identifiers each adapter took
// out of its copy. Records of two classes are never equal and an adapter
// takes out only its own kinds, so order, results and the second-pass test
// are those of one service after another; a pass lasts as long as its
// slowest service.
//
// States:
//   idle      an entry point (event loop) clears and fills the request and
//             starts the run thread: running
//   running   the run empties the results, asks the services; at its end:
//             idle; abort(): stopping
//   stopping  isRunning() is false already; the run cancels every
//             session's request in flight until it has ended, which it
//             does soon (every loop of the run and of the adapters looks
//             at the stop flag): idle
// A call of an entry point while running is ignored; one while stopping
// first lets the stopped run end. abort() (any time) sets the stop flag,
// cancels the requests in flight and returns at once: it never waits for
// the run. What was found until then stays. Nothing is ever terminated;
// the destructor lets a stopped run end.
//
// Threads: the entry points, abort() and the readers are the event loop's
// (one thread). The request is written only while idle; the results are
// guarded, and handed out as copies (a list taken earlier is never
// emptied by a later run). Records are joined through their identity
// (ZNTWSObject::identityKey) in a hash, so a join takes time in
// proportion to the records, however many a service sends.
//
// Absence is an answer: a service that fails or finds nothing adds
// nothing; nothing here is shown to the user. The services that could not
// be reached are noted (failures()), so that a caller can tell a search
// that found nothing from one that reached no service.

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "websearch/RemoteSearchRequest.h"
#include "websearch/RemoteSearchRoutes.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThread;

class AppRemoteMDSearch {
public:
    using SessionMaker = std::function<RemoteSearchSession(qint64 code)>;
    // The language most books of the library in folder have; run on the
    // search's worker, never on the event loop.
    using LibraryLanguage = std::function<QString(const FolderItem& libraryFolder)>;

    // The services' codes (AppLocalization::cloudMDSearchSessionTypes), in
    // the order they are asked: Google Books, iTunes, product advertising,
    // OpenLibrary, GoodReads, LibraryThing, DOI, Springer, IEEE Xplore,
    // Marvel, Comic Vine. WorldCat is not among them.
    static const QList<qint64>& sessionCodes();

    // The sessions from the application's session factory.
    AppRemoteMDSearch();
    // The sessions maker gives for sessionCodes(), in that order (a test's,
    // pointed at a stand-in). They are made once, by the first run on its
    // worker: the factory reads the settings files.
    explicit AppRemoteMDSearch(SessionMaker maker);
    // These sessions, in this order (a test adds one of its own).
    explicit AppRemoteMDSearch(QList<RemoteSearchSession> sources);
    ~AppRemoteMDSearch();                     // abort(), then the threads are gone
    AppRemoteMDSearch(const AppRemoteMDSearch&) = delete;
    AppRemoteMDSearch& operator=(const AppRemoteMDSearch&) = delete;

    // The adapters the routes name (every adapter of the application until
    // this is called); one not set adds nothing.
    void setAdapters(RemoteSearchAdapters adapters);   // idle only
    void setLibraryLanguage(LibraryLanguage language); // idle only

    // Entry points (event loop; each does nothing unless idle). Whether a
    // search started: isRunning() right after.
    // A book's metadata (type 1) or covers (type 2) by its title, authors
    // and, with useIdentifiers, its identifiers.
    void searchBookMetadata(const AppBookRef& book, bool useIdentifiers);
    void searchBookCover(const AppBookRef& book, bool useIdentifiers);
    // Metadata by identifiers alone: starts only when one of them is usable.
    void searchMetadataByIdentifier(QList<Pair> identifiers);
    // A collection's records or pictures; comics: the collection holds comics.
    void searchCollectionMetadata(const AppBookCollectionRef& collection, bool comics);
    void searchCollectionImage(const AppBookCollectionRef& collection, bool comics);
    // An author's records or pictures (a contributor of role "aut").
    void searchAuthorMetadata(const AppBookContributorRef& contributor);
    void searchAuthorImage(const AppBookContributorRef& contributor);
    // The records of a book on sale, by the identifiers the stores take;
    // nothing for an academic work or a book without such an identifier.
    void searchBuyableBookMetadata(const AppBookRef& book);
    // Whether a store could sell book: searchBuyableBookMetadata starts for
    // it (on an idle thread) exactly when this holds. Any thread.
    static bool canSearchForOffers(const AppBookRef& book);

    bool isRunning() const { return mRunning.load(std::memory_order_acquire); }
    // Whether no run thread is left, a stopped one included.
    bool hasEnded() const { return !mRunThreadAlive.load(std::memory_order_acquire); }
    // Stops a run (see above); returns at once. Any state.
    void abort();

    // Results of the last run, as copies.
    QList<QImage> coversFound() const;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> metadataFound() const;
    // A new book for each record that converts, in order; for a
    // buyable-book search each with its "price" text when it has one.
    QList<ZNTEBookLib::ZNTEBookRef> metadataBookFound() const;
    // Pictures for the picture searches, records for the others, 0 for none.
    qint64 foundCount() const;
    // The services of the last run that could not be reached, each once, in
    // the order they were asked; a service is judged by the last request
    // its adapter made, and one that answered in any pass is not among
    // them. A caller tells "nothing found" from "nothing reachable" with
    // noServiceReached().
    QList<RemoteSearchFailure> failures() const;
    // Whether the last run, not stopped, asked at least one service and reached none.
    bool noServiceReached() const;
    // The time-out in seconds of every service request of the next runs
    // (10 as made); idle only. Tests shorten it.
    void setRequestTimeout(qint64 seconds);

    // The request (read it while idle).
    const RemoteSearchRequest& request() const { return mRequest; }
    // The sessions in their order; empty until the first run has made them.
    QList<RemoteSearchSession> sources() const;

    // The identifier routing, on the event loop while idle: moves the
    // usable identifiers of identifiers (the last first) into the request
    // under their kinds, leaving identifiers empty; whether the request
    // now holds any. A DOI makes the request's type "jrnal".
    bool p_canHandleIdentifier(QList<Pair>& identifiers);
    // Where (kind, value) stands in the request's identifiers (letter case
    // ignored); -1 when it does not.
    qsizetype pp_indexOfIdentifier(const Pair& identifier) const;
    // Where a record equal to record stands among the records found; -1.
    qsizetype p_indexOfMetadataOb(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record) const;
    // Clears the request; the results stay.
    void p_reset();

    // The price text of record for a buyable-book search ("" for none).
    static QString priceText(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record);

private:
    struct Job;

    // Lets a stopped run end, before an entry point touches the request.
    void pp_settle();
    void pp_start(RemoteSearchType type);
    void pp_searchCollection(const AppBookCollectionRef& collection, bool comics, RemoteSearchType type);
    void pp_searchAuthor(const AppBookContributorRef& contributor, RemoteSearchType type);
    void pp_setBookRequest(const AppBook& book, bool useIdentifiers, bool asComicWithoutAuthor);
    void pp_run();
    // One pass over the sessions that table serves (and first the
    // encyclopedia when asked).
    void pp_pass(const RemoteSearchRouteTable& table, bool encyclopediaFirst);
    void pp_runJobs(std::vector<Job>& jobs);
    void pp_join(const Job& job);
    // Notes whether job's service was reached; under mResultsLock.
    void pp_noteOutcome(const Job& job);
    // Hands what the jobs found to a pool thread that frees it.
    void pp_letGoOfFound(std::vector<Job>& jobs);
    qsizetype pp_indexOfKeptRecord(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record) const; // under mResultsLock
    // Appends record unless one equal to it is kept; under mResultsLock.
    void pp_keepRecord(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record);
    bool pp_stopped() const { return mStop.load(std::memory_order_acquire); }
    void pp_cancelAll();

    SessionMaker mSessionMaker;               // none once the sessions are made
    mutable QMutex mSourcesLock;
    QList<RemoteSearchSession> mSources;      // set once; guarded by mSourcesLock
    RemoteSearchAdapters mAdapters;           // idle only
    LibraryLanguage mLibraryLanguage;
    RemoteSearchRequest mRequest;             // written while idle, and by the run's joins
    FolderItem mmLibraryFolder;               // picture searches: the library whose language to use

    mutable QMutex mResultsLock;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> mMDResults; // guarded by mResultsLock
    QList<QImage> mCovers;                                   // guarded by mResultsLock
    // Where each kept record with an identity stands in mMDResults, by its
    // identityKey(); those without one, compared one by one (no service's
    // records are among them). Guarded by mResultsLock.
    QHash<QString, qsizetype> mKeptIdentities;
    QList<qsizetype> mKeptWithoutIdentity;
    // The services asked in the last run, by class name, with their
    // failure (none once one of their requests was answered); guarded by
    // mResultsLock.
    QList<std::pair<QString, std::optional<RemoteSearchFailure>>> mAsked;

    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRunThreadAlive{false};
    QThread* mThread = nullptr;               // the run; owned
};
