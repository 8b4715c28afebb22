#pragma once
// LibraryListRequests: the books a library window asks of its
// AppDatabaseTask (a side-bar row's list, a quick search, an advanced
// search, a web form's filter) and the backups and optimisations it runs
// there, with the reports they bring back.
//
// Rules this class keeps:
//  1. Every request gets a serial; the newest asked is the one whose books
//     are shown. A request asked while a run is going kills that run (a
//     backup or an optimisation goes on) and the task keeps it, the newest
//     winning; it starts once the going run has reported.
//  2. A Finished whose run was not of the newest request is stale: its books
//     are never handed to Host::showListBooks. supersede() makes the request
//     under way stale too (the books shown came from elsewhere).
//  3. The load's Finished goes to Host::libraryLoaded alone; a failed backup
//     or optimisation is reported here, once; every other Finished, stale or
//     not, ends with reportedHandler.
//  4. A Finished runs Host::runEnded first, then Host::taskIdle (the serials
//     have moved on), then handles its outcome; a Killed runs taskIdle, then
//     runEnded.
//
// The object is its window's and lives on the event-loop thread; it owns
// the task's four report hooks until release(). Nothing here waits.

#include "library/AppDatabaseTask.h"

#include <QList>
#include <QString>
#include <functional>

// What the window's other pieces call on its list requests: the books a
// form's filter or a menu command asks for.
class LibraryListRequestsCalls {
public:
    // Asks the task for request; filter names what the list shows.
    virtual void ask(const AppDatabaseTask::Request& request, const QString& filter) = 0;
    // The books the search field's text finds; withDescriptions: their
    // descriptions are searched too.
    virtual void quickSearch(const QString& text, bool withDescriptions) = 0;

protected:
    ~LibraryListRequestsCalls() = default;
};

class LibraryListRequests final : public LibraryListRequestsCalls {
public:
    using Request = AppDatabaseTask::Request;
    using Outcome = AppDatabaseTask::Outcome;

    // What the task's reports ask of the window (event-loop thread).
    class Host {
    public:
        virtual ~Host() = default;
        virtual void runBegins(qint64 task) = 0;
        virtual void runEnded(qint64 task, bool killed) = 0;          // rule 4
        virtual void taskIdle() = 0;                                  // rule 4
        virtual void libraryLoaded(const Outcome& outcome) = 0;       // rule 3
        virtual void showListBooks(const Outcome& outcome) = 0;       // a newest list's books, found
        // The load settles what a closed program left in the library:
        // done of total (the notes' entries), the first report at its start.
        virtual void loadRecovering(qint64 done, qint64 total) = 0;
    };

    // task: the window's (or none: asks do nothing); host: the window's.
    // Both outlive this object. The task's report hooks are this object's
    // from now on.
    LibraryListRequests(AppDatabaseTask* task, Host& host);
    ~LibraryListRequests();
    LibraryListRequests(const LibraryListRequests&) = delete;
    LibraryListRequests& operator=(const LibraryListRequests&) = delete;

    Host& host() const { return mHost; }
    // The library the task opens when it has none yet.
    void setLibrary(const AppDatabaseRef& library) { mLibrary = library; }
    // Asks the task for request (rule 1); filter names what the list shows.
    void ask(const Request& request, const QString& filter) override;
    void quickSearch(const QString& text, bool withDescriptions) override;
    // What the books shown were asked with ("" for a side-bar row or a search).
    QString filter() const { return mFilter; }
    // The books shown come from elsewhere: no filter, and the request under
    // way reports stale (rule 2).
    void supersede();
    // Whether the Finished being handled is stale (rule 2).
    bool reportStale() const { return mReportStale; }

    // Closing: the hooks are silenced; a running backup or optimisation is
    // handed to the application (which waits for it; a failure still reaches
    // the user), a list query is killed. Answers true when the task went to
    // the application (the window no longer owns it). Asks do nothing after.
    bool release();

    // Observers: every request asked, in order; every Finished handled (rule 3).
    std::function<void(const Request& request, const QString& filter)> askedHandler;
    std::function<void(const Outcome& outcome)> reportedHandler;

private:
    void pp_begun(qint64 task);
    void pp_finished(const Outcome& outcome);
    void pp_killed(qint64 task);
    void pp_runReported();                           // a kept request's serial runs next

    AppDatabaseTask* mTask = nullptr;
    Host& mHost;
    AppDatabaseRef mLibrary;
    QString mFilter;
    quint64 mRequestSerial = 0;                      // of the newest request
    quint64 mRunningSerial = 0;                      // of the request whose run reports next
    quint64 mKeptSerial = 0;                         // of the request the task keeps for later
    bool mReportStale = false;                       // the Finished being handled is of an older request
};
