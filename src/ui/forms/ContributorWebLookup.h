#pragma once
// ContributorWebLookup: the look-ups of the contributor form that ask the
// web about the name typed in it, one at a time, on a worker:
//
//   kind          asks                                        answer
//   WebSearch     the web-search plugin, the name in quotes   none here: the
//                 (webSearchTerms), in the library's language plugin's run posts
//                                                             "showURLRequired"
//   Wikipedia     the encyclopedia page titled by the name    pageFoundHandler
//                 (wikipediaTerms), in the library's language (none found:
//                 (then "en")                                 not called)
//   LibraryThing  the author's Common Knowledge record        authorFoundHandler
//   GoodReads     the author's record and its largest picture authorFoundHandler
//
// The library's language (AppSearchTerms::bookDefaultLanguage) is read on
// the worker through a reader connection of its own, never the window's.
// The author services come from the session factory (codes 6 and 10),
// asked with a time-out of kTimeoutSeconds a request.
//
// States: idle -> running (start() answers true) -> idle, when the answer
// is handed over (its handler, then finishedHandler) or on cancel(), after
// which nothing of that look-up reaches the handlers. A start while one
// runs is dropped (false), not queued. cancel() ends the request under way;
// the worker then drops whatever it still gets. Destroying the object
// cancels and never waits for the worker: its request ends within moments
// (a cancelled request) or at its time-out (a request that had not begun).
//
// Failures say nothing: no session, no author, no page, a failed request or
// a time-out call only finishedHandler.
//
// Made and used on the event-loop thread; the handlers are called there.

#include "core/FolderItem.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBookContributor.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ZNTCoreNotificationLib {
class ZNTNotificationCenter;
}

class ContributorWebLookup : public QObject {
public:
    enum class Kind { WebSearch, Wikipedia, LibraryThing, GoodReads };

    // What an author record gives the form.
    struct AuthorFound {
        QString description;               // composed from the record (AppBookContributorWSConversion)
        DBLocationRef webPage;             // none when the record names no page
        QImage portrait;                   // GoodReads only; null for none or the service's placeholder
    };

    static constexpr qint64 kTimeoutSeconds = 10;

    // library: the folder of the library whose language the searches use
    // (none: the system's); centre: where the plugin's run posts (none: the
    // web search does nothing).
    ContributorWebLookup(const FolderItem& library, ZNTCoreNotificationLib::ZNTNotificationCenter* centre,
                         QObject* parent = nullptr);
    ~ContributorWebLookup() override;

    // The search terms of the web search: the name in double quotes, as one term.
    static QStringList webSearchTerms(const QString& name);
    // The search terms of the encyclopedia look-up: the name as it is.
    static QStringList wikipediaTerms(const QString& name);

    // What the form's background searches run on: a copy of shown (its own
    // record, same id) carrying the typed name (which derives the sort name;
    // an empty name changes neither), owned by library when the record has
    // no owner. The shown contributor and its record are left as they are.
    // None for none.
    static AppBookContributorRef searchCopy(const AppBookContributorRef& shown, const QString& typedName,
                                            const AppDatabaseRef& library);

    // Starts a look-up of kind for name; false (dropped) while one runs.
    bool start(Kind kind, const QString& name);
    bool isRunning() const { return mRun != nullptr; }
    void cancel();

    std::function<void(const QString& address)> pageFoundHandler;
    std::function<void(const AuthorFound& found)> authorFoundHandler;
    std::function<void()> finishedHandler;

    // Waits until every look-up worker, cancelled ones included, has ended
    // (for tests and benches); whether they did within milliseconds.
    static bool testOnlyWaitForWorkers(int milliseconds);

    struct Run;
    struct Answer;

private:
    static Answer pp_work(Kind kind, const QString& name, const FolderItem& library, Run& run);
    void pp_deliver(const Answer& answer);

    const FolderItem mLibrary;
    ZNTCoreNotificationLib::ZNTNotificationCenter* const mCentre;
    std::shared_ptr<Run> mRun;             // the look-up under way; none when idle
};
