/*
 * Runs one web look-up at a time on a worker thread and hands the result back on the event loop.
 * start() makes a Run and queues pp_work(), which fills an Answer without touching the object; the
 * Answer is then posted to pp_deliver(), which calls the handlers. mRun ties the two sides
 * together: an answer is delivered only while mRun is still the run that produced it, so
 * cancelling means detaching the run and raising its stop.
 */
#include "ui/forms/ContributorWebLookup.h"

#include "base/AppLocalization.h"
#include "core/ThreadHandOver.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "model/conversions/AppBookContributorWSConversion.h"
#include "services/AppLookupStop.h"
#include "services/AppSearchTerms.h"
#include "services/AppWebSearch.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"
#include "webservices/librarything/ZNTLibraryThingAuthor.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"
#include "webservices/sessions/AppMetadataSessions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <optional>

// Held by the object and by the worker's task, so stop stays valid for the worker after the object
// has let go of it. The pointer is also the look-up's identity: two starts for the same name are
// still different runs.
struct ContributorWebLookup::Run {
    AppLookupStop stop;
};

// Filled on the worker, then moved to the event loop. Apart from kind and name, only the fields
// that belong to the kind are set; the others keep their defaults.
struct ContributorWebLookup::Answer {
    Kind kind = Kind::WebSearch;
    QString name;
    QString language;                      // the web search's
    QString address;                       // the encyclopedia page's; empty for none
    std::optional<AuthorFound> author;
};

namespace {

using Conversion = AppBookContributorWSConversion;
using Sessions = AppLocalization::cloudMDSearchSessionTypes;

// Workers of their own: a look-up may wait on the network for a while, and
// the short reads of the windows share the global pool.
QThreadPool& lookupWorkers()
{
    static QThreadPool pool;
    // A function-local static is initialised once even if two threads arrive together, so the size
    // is set before a caller can queue anything. A cancelled look-up keeps its thread until its
    // request ends; with four threads, three such leftovers still let a new look-up begin at once.
    static const bool sized = [] {
        pool.setMaxThreadCount(4);
        return true;
    }();
    (void)sized;
    return pool;
}

QString libraryLanguage(const FolderItem& library)
{
    // The connection lives only for this call, on the calling thread. Without a library a null
    // reader is passed on.
    const std::shared_ptr<AppDatabase> reader = library.isNull() ? nullptr : AppLibraryReaders::openReader(library);
    return AppSearchTerms::bookDefaultLanguage(reader.get());
}

// The author named name from the service of code, asked through its session
// (Session); none when there is no session, nobody is found, or the look-up
// was cancelled.
template <class Session>
auto authorNamed(Sessions code, const QString& name, AppLookupStop& stop)
{
    // Null both when the factory gives no session and when the session is of another type.
    const auto session = std::dynamic_pointer_cast<Session>(AppMetadataSessions::cloudMetadataSessionGet(code));
    // decltype does not evaluate the call, so no request is made here. The result starts empty and
    // is what every failing path returns.
    decltype(session->authorByName(name, 0)) author;
    // The session is registered before the request so that a cancel can reach it while it waits; a
    // false answer skips the request.
    if (session && stop.watch(session.get())) {
        author = session->authorByName(name, ContributorWebLookup::kTimeoutSeconds);
        // Unregistered before the session goes out of scope. A false answer here discards an
        // author that arrived in spite of a cancel.
        if (!stop.watch(nullptr))
            author.reset();
    }
    return author;
}

std::optional<ContributorWebLookup::AuthorFound> libraryThingAuthor(const QString& name, AppLookupStop& stop)
{
    const auto author = authorNamed<ZNTLibraryThingsLib::ZNTLibraryThingSession>(Sessions::LibraryThing, name, stop);
    if (!author)
        return std::nullopt;
    ContributorWebLookup::AuthorFound found;
    found.description = Conversion::libraryThingDescription(*author);
    if (const QString address = author->url(); !address.isEmpty())
        found.webPage = Conversion::webPage(address, Conversion::kLibraryThingLabel);
    return found;
}

std::optional<ContributorWebLookup::AuthorFound> goodReadsAuthor(const QString& name, AppLookupStop& stop)
{
    const auto author = authorNamed<ZNTGoodReadsLib::ZNTGoodReadsSession>(Sessions::GoodReads, name, stop);
    if (!author)
        return std::nullopt;
    ContributorWebLookup::AuthorFound found;
    // authorNamed() has already stopped watching the session, so the picture step is given a way
    // to ask stop itself.
    found.portrait = author->image(ZNTGoodReadsLib::ZNTGoodReadsQueryResultItem::kLargestImage, [&stop] { return stop.cancelled(); });
    // Cancelled during the picture step: nothing is returned, rather than a record that merely
    // lacks its portrait.
    if (stop.cancelled())
        return std::nullopt;
    if (const QString address = author->linkURL(); !address.isEmpty())
        found.webPage = Conversion::webPage(address, Conversion::kGoodReadsLabel);
    found.description = Conversion::goodReadsDescription(*author);
    return found;
}

} // namespace

ContributorWebLookup::ContributorWebLookup(const FolderItem& library, ZNTCoreNotificationLib::ZNTNotificationCenter* centre,
                                           QObject* parent)
    : QObject(parent), mLibrary(library), mCentre(centre)
{
}

ContributorWebLookup::~ContributorWebLookup()
{
    cancel();
}

QStringList ContributorWebLookup::webSearchTerms(const QString& name)
{
    return {AppSearchTerms::quotedTerm(name)};
}

QStringList ContributorWebLookup::wikipediaTerms(const QString& name)
{
    return {name};
}

AppBookContributorRef ContributorWebLookup::searchCopy(const AppBookContributorRef& shown, const QString& typedName,
                                                       const AppDatabaseRef& library)
{
    const auto copy = shown ? std::dynamic_pointer_cast<AppBookContributor>(shown->clone()) : nullptr;
    const DBContributorRef record = copy ? copy->contributor() : nullptr;
    // Reached with null when nothing was shown, when the clone is of another type, or when the
    // copy has no record.
    if (!record)
        return nullptr;
    record->setName(typedName);
    if (!record->owner() && library)
        record->setOwner(library);
    return copy;
}

bool ContributorWebLookup::start(Kind kind, const QString& name)
{
    if (mRun)
        return false;
    auto run = std::make_shared<Run>();
    // Set before the task is queued, because the delivery compares its own run with mRun.
    mRun = run;
    // The task gets copies of everything it needs: the object may be destroyed while the worker
    // runs, so members must not be read there.
    const FolderItem library = mLibrary;
    const QPointer<ContributorWebLookup> self(this);
    lookupWorkers().start(ThreadHandOver::task([self, run, kind, name, library] {
        Answer answer = pp_work(kind, name, library, *run);
        QCoreApplication* application = QCoreApplication::instance();
        // This test only saves a needless hand-over. A cancel can still come after it, so the one
        // made on the event loop decides.
        if (run->stop.cancelled() || !application)
            return;
        // Posted to the application because the look-up may be gone by now. self is dereferenced
        // only on the event-loop thread, where the object is also destroyed, so it cannot vanish
        // between the test and the call.
        ThreadHandOver::invoke(application, [self, run, answer = std::move(answer)] {
            // Dropped when cancelled meanwhile, or when the look-up went with its form.
            if (self && self->mRun == run)
                self->pp_deliver(answer);
        });
    }));
    return true;
}

void ContributorWebLookup::cancel()
{
    // mRun is emptied before the stop is raised, so the object is already idle and a new start()
    // is accepted at once. A second cancel() finds null and does nothing.
    if (const std::shared_ptr<Run> run = std::exchange(mRun, nullptr))
        run->stop.cancel();
}

bool ContributorWebLookup::testOnlyWaitForWorkers(int milliseconds)
{
    return lookupWorkers().waitForDone(milliseconds);
}

ContributorWebLookup::Answer ContributorWebLookup::pp_work(Kind kind, const QString& name, const FolderItem& library, Run& run)
{
    Answer answer;
    answer.kind = kind;
    answer.name = name;
    switch (kind) {
    case Kind::WebSearch:
        // Only the language is read here, since that opens the database. The search itself is
        // started by pp_deliver(), on the event loop.
        answer.language = libraryLanguage(library);
        break;
    case Kind::Wikipedia:
        answer.address = AppWebSearch::doSearchOnWikipedia(wikipediaTerms(name), libraryLanguage(library), true, {}, &run.stop);
        break;
    case Kind::LibraryThing:
        answer.author = libraryThingAuthor(name, run.stop);
        break;
    case Kind::GoodReads:
        answer.author = goodReadsAuthor(name, run.stop);
        break;
    }
    return answer;
}

void ContributorWebLookup::pp_deliver(const Answer& answer)
{
    mRun.reset();                          // idle before the handlers: they may start the next
    switch (answer.kind) {
    case Kind::WebSearch:
        if (mCentre)
            AppWebSearch::doScriptSearchOnWeb(mCentre, webSearchTerms(answer.name), answer.language);
        break;
    case Kind::Wikipedia:
        if (!answer.address.isEmpty() && pageFoundHandler)
            pageFoundHandler(answer.address);
        break;
    case Kind::LibraryThing:
    case Kind::GoodReads:
        if (answer.author && authorFoundHandler)
            authorFoundHandler(*answer.author);
        break;
    }
    // Called for each kind, with or without a result. If the handler before it started another
    // look-up, isRunning() is already true again here.
    if (finishedHandler)
        finishedHandler();
}
