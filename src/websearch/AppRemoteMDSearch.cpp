/*
 * Asks several web services at once for book data, covers or pictures, on a run thread of its own.
 * A run makes the sessions if a maker is still set, then does up to two passes: each picks
 * adapters from a route table, runs them side by side on a thread each, and joins what they found
 * in the order of the sources. The stop flag is looked at between steps, and abort() also cancels
 * the sessions so that waiting requests can end. Sources and results have a lock each; the request
 * has none, so the setters wait for the old run before they change it.
 */
#include "websearch/AppRemoteMDSearch.h"

#include "websearch/RemoteSearchAdapterSet.h"
#include "webservices/sessions/AppMetadataSessions.h"

#include "core/ThreadHandOver.h"
#include "http/Fetcher.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

// The adapter's thread works through a pointer to its Job, so the vector holding the jobs must not
// grow or move while workers run.
struct AppRemoteMDSearch::Job {
    RemoteSearchAdapterFunction adapter;
    RemoteSearchSession session;                 // none for the encyclopedia
    QList<Pair> given;                           // the identifiers handed to the adapter
    quint64 requestsBefore = 0;                  // the session's requestsBegun() before the adapter ran
    std::unique_ptr<RemoteSearchWork> work;
};

const QList<qint64>& AppRemoteMDSearch::sessionCodes()
{
    using T = AppLocalization::cloudMDSearchSessionTypes;
    // The order counts: sessions are made, asked and joined in it, so an earlier service's records
    // are kept before a later one's.
    static const QList<qint64> codes = {
        qint64(T::GoogleBooks), qint64(T::ITunesStore), qint64(T::AmazonProductAdvertising),
        qint64(T::OpenLibrary), qint64(T::GoodReads),   qint64(T::LibraryThing),
        qint64(T::DOIContentNegotiation), qint64(T::Springer), qint64(T::IEEEXplore),
        qint64(T::Marvel),      qint64(T::ComicVine),
    };
    return codes;
}

AppRemoteMDSearch::AppRemoteMDSearch()
    : AppRemoteMDSearch(SessionMaker([](qint64 code) { return AppMetadataSessions::cloudMetadataSessionGet(code); }))
{
}

AppRemoteMDSearch::AppRemoteMDSearch(SessionMaker maker)
    : mSessionMaker(std::move(maker)), mAdapters(remoteSearchAdapters())
{
}

AppRemoteMDSearch::AppRemoteMDSearch(QList<RemoteSearchSession> sources)
    : mSources(std::move(sources)), mAdapters(remoteSearchAdapters())
{
}

AppRemoteMDSearch::~AppRemoteMDSearch()
{
    abort();
    // The run uses this object: a stopped run ends soon (see pp_runJobs).
    pp_settle();
}

void AppRemoteMDSearch::setAdapters(RemoteSearchAdapters adapters)
{
    if (isRunning())
        return;
    // abort() clears mRunning at once, while the stopped run may still be reading the adapters.
    // Waiting for its thread keeps the table from changing under it.
    pp_settle();
    mAdapters = std::move(adapters);
}

void AppRemoteMDSearch::setLibraryLanguage(LibraryLanguage language)
{
    if (isRunning())
        return;
    pp_settle();
    mLibraryLanguage = std::move(language);
}

// Does not wait: on return the run thread may still be winding down, and pp_settle() is what waits
// for it.
void AppRemoteMDSearch::abort()
{
    // The flag goes up before the cancelling, so an adapter whose request is cut short can already
    // see the stop and need not begin another.
    mStop.store(true, std::memory_order_release);
    mRunning.store(false, std::memory_order_release);
    // The run cancels again until its adapters have ended (pp_runJobs).
    pp_cancelAll();
}

// Must not be called on the run's own thread, which it waits for. With no thread it does nothing,
// so repeated calls are harmless.
void AppRemoteMDSearch::pp_settle()
{
    if (!mThread)
        return;
    mThread->wait();
    delete mThread;
    mThread = nullptr;
}

QList<RemoteSearchSession> AppRemoteMDSearch::sources() const
{
    QMutexLocker lock(&mSourcesLock);
    // Gives a copy, so callers go through the sessions and cancel them without holding the lock.
    return mSources;
}

void AppRemoteMDSearch::pp_cancelAll()
{
    for (const RemoteSearchSession& session : sources()) {
        if (session)
            session->cancel();
    }
}

void AppRemoteMDSearch::pp_start(RemoteSearchType type)
{
    pp_settle();                                 // the entry point settled already: the thread is gone
    mRequest.searchType = type;
    // The flags are set before the thread starts, not in it: an abort() right after the start
    // would otherwise be undone by a late reset.
    mStop.store(false, std::memory_order_release);
    mRunning.store(true, std::memory_order_release);
    mRunThreadAlive.store(true, std::memory_order_release);
    mThread = QThread::create([this] {
        pp_run();
        mRunning.store(false, std::memory_order_release);
        mRunThreadAlive.store(false, std::memory_order_release);
    });
    mThread->setObjectName(QStringLiteral("Remote metadata search"));
    mThread->start();
}

void AppRemoteMDSearch::pp_run()
{
    if (mSessionMaker) {
        // Whatever the maker gives stands in its place, none included: no
        // route serves none.
        QList<RemoteSearchSession> made;
        // Made into a local list without the lock, so an abort() meanwhile finds an empty list
        // instead of waiting. The stop flag then ends the run at its first pass.
        for (const qint64 code : sessionCodes())
            made.append(mSessionMaker(code));
        QMutexLocker lock(&mSourcesLock);
        mSources = made;
        // The maker is used once; later runs of this object work with the same sessions.
        mSessionMaker = nullptr;
    }
    {
        QMutexLocker lock(&mResultsLock);
        mMDResults.clear();
        mKeptIdentities.clear();
        mKeptWithoutIdentity.clear();
        mCovers.clear();
        mAsked.clear();
    }
    using T = RemoteSearchType;
    const T type = mRequest.searchType;
    if ((type == T::authorImage || type == T::collectionImage) && !mmLibraryFolder.isNull() && mLibraryLanguage)
        mRequest.language = mLibraryLanguage(mmLibraryFolder);

    // Looks at records, not pictures, so the cover search below makes its own check on mCovers.
    const auto foundNothing = [this] {
        QMutexLocker lock(&mResultsLock);
        return mMDResults.isEmpty();
    };
    switch (type) {
    case T::bookMetadata:
    case T::buyableBook: {
        const RemoteSearchRouteTable& table = type == T::bookMetadata ? RemoteSearchRoutes::bookMetadata()
                                                                      : RemoteSearchRoutes::buyableBook();
        // Example: a request with one ISBN, a title and an author finds no record; the ISBN is
        // dropped and the same table is gone through again. If the join already took out the last
        // identifier, there is no second pass.
        pp_pass(table, false);
        // Identifiers that found nothing: once more by title and author.
        if (!pp_stopped() && foundNothing() && !mRequest.identifiers.isEmpty()) {
            mRequest.identifiers.clear();
            if (mRequest.title && mRequest.author)
                pp_pass(table, false);
        }
        break;
    }
    case T::collectionMetadata:
        pp_pass(RemoteSearchRoutes::collectionMetadata(), false);
        break;
    case T::authorMetadata:
        pp_pass(RemoteSearchRoutes::authorMetadata(), false);
        break;
    case T::bookCover: {
        if (mRequest.isAcademic())
            break;                               // no service is asked for an academic work's cover
        pp_pass(RemoteSearchRoutes::firstCoverPass(), false);
        bool none = false;
        {
            QMutexLocker lock(&mResultsLock);
            none = mCovers.isEmpty();
        }
        if (!pp_stopped() && none && !mRequest.identifiers.isEmpty()) {
            mRequest.identifiers.clear();
            pp_pass(RemoteSearchRoutes::secondCoverPass(), false);
        }
        break;
    }
    case T::authorImage:
        pp_pass(RemoteSearchRoutes::authorImage(), true);
        break;
    case T::collectionImage:
        pp_pass(RemoteSearchRoutes::collectionImage(), true);
        break;
    case T::none:
        break;
    }
}

// Returns after every adapter it started has ended. Joining waits for that too, so the order of
// results does not depend on which service answers first.
void AppRemoteMDSearch::pp_pass(const RemoteSearchRouteTable& table, bool encyclopediaFirst)
{
    if (pp_stopped())
        return;
    std::vector<Job> jobs;
    const auto add = [this, &jobs](RemoteSearchAdapter name, const RemoteSearchSession& session) {
        const RemoteSearchAdapterFunction adapter = mAdapters.value(name);
        if (!adapter)
            return;
        Job job;
        job.adapter = adapter;
        job.session = session;
        job.given = mRequest.identifiers;
        job.requestsBefore = session ? session->requestsBegun() : 0;
        job.work = std::make_unique<RemoteSearchWork>(mRequest, mStop);
        jobs.push_back(std::move(job));
    };
    if (encyclopediaFirst)
        add(RemoteSearchAdapter::searchImageByWikipedia, nullptr);
    for (const RemoteSearchSession& session : sources()) {
        if (const RemoteSearchRoute* route = RemoteSearchRoutes::routeFor(table, session.get(), mRequest))
            add(route->adapter, session);
    }
    pp_runJobs(jobs);
    for (const Job& job : jobs) {
        if (pp_stopped())
            break;
        {
            // The lock is let go before pp_join(), which takes it itself.
            QMutexLocker lock(&mResultsLock);
            pp_noteOutcome(job);
        }
        pp_join(job);
    }
    pp_letGoOfFound(jobs);
}

// The caller holds mResultsLock. A session with requestsBegun() at 4 before and after was not
// asked and is not noted; at 6 after, it was.
void AppRemoteMDSearch::pp_noteOutcome(const Job& job)
{
    if (!job.session || job.session->requestsBegun() == job.requestsBefore)
        return;                                  // nothing asked (the encyclopedia makes sessions of its own)
    const QString service = job.session->classname();
    const qint64 status = job.session->error();
    std::optional<RemoteSearchFailure> failure;
    if (job.work->records.isEmpty() && job.work->pictures.isEmpty() && remoteSearchUnreachable(status))
        failure = RemoteSearchFailure{service, status, HTTP::fetchStatusText(status)};
    for (auto& [name, failed] : mAsked) {
        if (name == service) {                   // class names: exact
            // One answer in any pass clears the service's failure, and a later failure does not
            // bring it back.
            if (!failure)
                failed.reset();
            return;
        }
    }
    mAsked.append({service, failure});
}

QList<RemoteSearchFailure> AppRemoteMDSearch::failures() const
{
    QMutexLocker lock(&mResultsLock);
    QList<RemoteSearchFailure> out;
    for (const auto& [name, failed] : mAsked) {
        if (failed)
            out.append(*failed);
    }
    return out;
}

// True needs at least one service asked and every one failed: with three asked and two failed it
// is false.
bool AppRemoteMDSearch::noServiceReached() const
{
    if (pp_stopped())
        return false;                            // a stopped run did not find out
    QMutexLocker lock(&mResultsLock);
    if (mAsked.isEmpty())
        return false;
    for (const auto& [name, failed] : mAsked) {
        if (!failed)
            return false;
    }
    return true;
}

void AppRemoteMDSearch::setRequestTimeout(qint64 seconds)
{
    if (isRunning() || seconds <= 0)
        return;
    pp_settle();
    mRequest.timeout = seconds;
}

void AppRemoteMDSearch::pp_letGoOfFound(std::vector<Job>& jobs)
{
    // Freeing the records of a very long answer takes longer than joining
    // them (200,000 records, a good part of a second): a pool thread frees
    // them, so that a pass, a stopped one above all, ends without waiting
    // for it. Records kept by the join stay with the results.
    QList<QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>> records;
    QList<QList<QImage>> pictures;
    // Runs after the joins, which still read these lists; the exchange leaves the jobs empty ones.
    for (Job& job : jobs) {
        records.append(std::exchange(job.work->records, {}));
        pictures.append(std::exchange(job.work->pictures, {}));
    }
    QThreadPool::globalInstance()->start(
        ThreadHandOver::task([records = std::move(records), pictures = std::move(pictures)]() mutable {
            records.clear();
            pictures.clear();
        }));
}

void AppRemoteMDSearch::pp_runJobs(std::vector<Job>& jobs)
{
    std::vector<std::unique_ptr<QThread>> workers;
    workers.reserve(jobs.size());
    for (Job& job : jobs) {
        Job* const j = &job;
        workers.emplace_back(QThread::create([j] {
            // An exception leaving a thread's function would end the whole program.
            try {
                j->adapter(*j->work, j->session);
            } catch (...) {
                // A service step that throws ends its adapter; what it found stays.
            }
        }));
        workers.back()->setObjectName(QStringLiteral("Remote metadata service"));
        workers.back()->start();
    }
    // Once stopped, cancelling again until every adapter has ended: one
    // may have begun its next request between its last look at the flag
    // and the last cancel.
    for (const std::unique_ptr<QThread>& worker : workers) {
        // Waits in steps of 5 ms, so a stop during a long request is acted on soon, not when the
        // request ends.
        while (!worker->wait(QDeadlineTimer(5))) {
            if (pp_stopped())
                pp_cancelAll();
        }
    }
}

void AppRemoteMDSearch::pp_join(const Job& job)
{
    if (pp_stopped())
        return;
    {
        QMutexLocker lock(&mResultsLock);
        for (const ZNTWebServicesCoreLib::ZNTWSObjectRef& record : std::as_const(job.work->records)) {
            // A stop midway leaves the records joined so far in the results.
            if (pp_stopped())
                return;
            if (record)
                pp_keepRecord(record);
        }
        for (const QImage& picture : std::as_const(job.work->pictures)) {
            if (pp_stopped())
                return;
            if (!picture.isNull())
                mCovers.append(picture);
        }
    }
    // The identifiers the adapter took out of its copy leave the request.
    const RemoteSearchRequest& left = job.work->request;
    // Example: given A and B, an adapter drops B, so B leaves mRequest. If another job drops B
    // too, it is no longer found there and nothing happens. Identifiers an adapter adds to its
    // copy are not taken over.
    for (const Pair& given : job.given) {
        const QString kind = given.left.toString();
        const QString value = given.right.toString();
        if (left.indexOfIdentifier(kind, value) >= 0)
            continue;
        const qsizetype at = mRequest.indexOfIdentifier(kind, value);
        if (at >= 0)
            mRequest.identifiers.removeAt(at);
    }
}
