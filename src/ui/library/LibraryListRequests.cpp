#include "ui/library/LibraryListRequests.h"

#include "core/ErrorReport.h"
#include "library/AppLibraryStatus.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/HostingWindow.h"

#include <QCoreApplication>
#include <utility>

LibraryListRequests::LibraryListRequests(AppDatabaseTask* task, Host& host) : mTask(task), mHost(host)
{
    if (!mTask)
        return;
    const QString what = QStringLiteral("database task");
    mTask->taskBeginHandler = [this, what](qint64 t) { runGuarded(what, [&] { pp_begun(t); }); };
    mTask->taskFinishedHandler = [this, what](const Outcome& outcome) {
        runGuarded(what, [&] { pp_finished(outcome); });
    };
    mTask->taskKilledHandler = [this, what](qint64 t) { runGuarded(what, [&] { pp_killed(t); }); };
    mTask->taskRecoveringHandler = [this, what](qint64 done, qint64 total) {
        runGuarded(what, [&] { mHost.loadRecovering(done, total); });
    };
}

LibraryListRequests::~LibraryListRequests()
{
    if (!mTask)
        return;
    mTask->taskBeginHandler = nullptr;
    mTask->taskFinishedHandler = nullptr;
    mTask->taskKilledHandler = nullptr;
    mTask->taskRecoveringHandler = nullptr;
}

void LibraryListRequests::ask(const Request& request, const QString& filter)
{
    mFilter = filter;
    if (askedHandler)
        askedHandler(request, filter);
    if (!mTask)
        return;
    if (mTask->activeDB()) {
        if (mTask->activeTask() != AppDatabaseTask::none)
            mTask->kill();                           // a backup or an optimisation goes on
    } else {
        mTask->setActiveDB(mLibrary);
    }
    const quint64 serial = ++mRequestSerial;
    // The task runs it now when idle, else keeps it (the newest wins) for
    // when the going run has reported.
    if (mTask->activeTask() == AppDatabaseTask::none)
        mRunningSerial = serial;
    else
        mKeptSerial = serial;
    mTask->performTask(request);
}

void LibraryListRequests::quickSearch(const QString& text, bool withDescriptions)
{
    ask(AppDatabaseTask::QuickSearch{text, withDescriptions}, QString());
}

void LibraryListRequests::supersede()
{
    mFilter = QString();
    ++mRequestSerial;
}

bool LibraryListRequests::release()
{
    AppDatabaseTask* task = std::exchange(mTask, nullptr);
    if (!task)
        return false;
    task->taskBeginHandler = nullptr;
    task->taskFinishedHandler = nullptr;
    task->taskKilledHandler = nullptr;
    task->taskRecoveringHandler = nullptr;
    const qint64 running = task->activeTask();
    if (running == AppDatabaseTask::backupLibrary || running == AppDatabaseTask::optimizeLibrary) {
        // It finishes under the application, which does not end before it
        // (its end would interrupt the run and drop the work).
        task->taskFinishedHandler = [task](const Outcome& outcome) {
            if (!outcome.success)
                reportError(
                    AppLibraryStatus::report(outcome.status, outcome.message, QStringLiteral("LibraryViewerWind")));
            task->deleteLater();
        };
        task->taskKilledHandler = [task](qint64) { task->deleteLater(); };
        task->setParent(QCoreApplication::instance());
        HostingWindow::holdEventLoopWhile(task);
        return true;
    }
    if (task->isRunning())
        task->kill();                                // a list query stops; nothing waits for it
    return false;
}

void LibraryListRequests::pp_begun(qint64 task)
{
    mHost.runBegins(task);
}

void LibraryListRequests::pp_finished(const Outcome& outcome)
{
    mHost.runEnded(outcome.task, false);
    // Books of a request that a newer one replaced are never shown.
    mReportStale = mRunningSerial != mRequestSerial;
    pp_runReported();
    if (outcome.task == AppDatabaseTask::loadLibrary) {
        mHost.libraryLoaded(outcome);
        return;
    }
    if (outcome.task == AppDatabaseTask::backupLibrary || outcome.task == AppDatabaseTask::optimizeLibrary) {
        if (!outcome.success)
            reportError(AppLibraryStatus::report(outcome.status, outcome.message, QStringLiteral("LibraryViewerWind")));
    } else if (outcome.success && !mReportStale) {
        mHost.showListBooks(outcome);
    }
    if (reportedHandler)
        reportedHandler(outcome);
}

void LibraryListRequests::pp_killed(qint64 task)
{
    pp_runReported();
    mHost.runEnded(task, true);
}

void LibraryListRequests::pp_runReported()
{
    if (mKeptSerial) {
        mRunningSerial = mKeptSerial;
        mKeptSerial = 0;
    }
    // The task is idle once this report is through, unless a kept request starts.
    mHost.taskIdle();
}
