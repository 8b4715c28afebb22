#pragma once
// ZNTGUIThread: the base of every background worker whose progress reaches
// the user interface. The work is one hook (onRun, on the worker thread); the
// reactions are four hooks on the thread that owns this object, normally the
// event-loop thread: onBegin, onUpdateUI, onFinished, onKilled. Subclasses
// override the hooks; an owner that does not subclass sets the handlers.
//
// States: Idle -> (start) Running -> (run returns) Idle; kill() while Running
// asks the run to stop at its next safe point (checkStop()); the run then
// reports Killed instead of Finished.
//
// What the reacting side may rely on, for every run:
//  1. Begin, then any number of UpdateUI in posting order, then exactly one
//     Finished or one Killed; nothing of that run afterwards.
//  2. All hooks run on the owning thread, through its event loop, in queue
//     order, in slices of time per turn of the loop (ZNTGUIThreadPace.h).
//  3. A report carries its run number (reportRun() during a hook). After
//     kill(), what the killed run still posts is dropped (only its Killed
//     arrives), and start() waits for the previous run to end, so no report
//     of an old run reaches the hooks after the Begin of a new one.
//  4. kill() when nothing runs still reports one Killed.
// The kill is cooperative: a run that never calls checkStop() or reads
// stopRequested() runs to its end (and then reports Killed).
//
// The reports travel in the one queue of ZNTGUIReportQueue, whose lock is held
// only to append or take one report, never while a hook runs. start(),
// kill(), isRunning() and the destructor belong to the owning thread;
// updateUI(), checkStop() and stopRequested() to the worker (updateUI() may
// also be called from the owning thread).
//
// Two forms of UpdateUI travel in that queue, under the same rules: the
// dictionary form here (for what a stored format or a caller needs as a
// dictionary), and the typed form of ZNTTypedGUIThread (ZNTTypedGUIThread.h),
// which every new worker uses: its reports are structs, one std::variant per
// worker family.

#include "core/Dictionary.h"
#include "core/Pair.h"
#include "core/ZNTGUIReportQueue.h"

#include <QThread>
#include <any>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>

namespace ZNTCoreThreadLib {

class ZNTGUIThread : public ZNTGUIReportQueue {
public:
    explicit ZNTGUIThread(QObject* parent = nullptr);
    ~ZNTGUIThread() override; // asks the run to stop and waits for it; undelivered reports are dropped

    void start();             // starts a new run; a run still going is killed and awaited first
                              // (one that has reported its end is only awaited)
    virtual void kill();      // asks the current run to stop and reports Killed for it
    bool isRunning() const;
    bool wait(unsigned long milliseconds = ULONG_MAX); // waits for the current run's thread to end
    // Kills the current run and waits for its end. A subclass whose run uses
    // its own members calls it from its destructor: this class's destructor
    // waits only once they are gone.
    void killAndWait();

    // Posts progress to the owning thread. The dictionary is handed over as
    // it is (not copied): build a new one for the next post.
    void updateUI(const Dictionary& values);
    void updateUI(std::initializer_list<Pair> pairs); // later pairs replace earlier equal keys

    // Safe points for the run: checkStop() ends the run (it unwinds back to
    // the thread body, which reports Killed) when a stop was asked.
    void checkStop() const;
    bool stopRequested() const { return mStopRequested.load(); }

    quint64 currentRun() const { return mRun; }

    // Handlers for owners that do not subclass; the default hooks call them.
    std::function<void()> runHandler;
    std::function<void()> beginHandler;
    std::function<void(const Dictionary&)> updateUIHandler;
    std::function<void()> finishedHandler;
    std::function<void()> killedHandler;
    // Drops every handler of a report (the typed form's too), so that an owner
    // that goes hears nothing more; runHandler stays, as a run may be using it.
    virtual void clearReportHandlers();
    // Lets an owner that goes leave without waiting: nothing more is
    // reported, a run still going is asked to stop (kill) and the thread,
    // now the application's, deletes itself at its end report; a thread
    // that does not run goes at once. Owning thread; the hooks' handlers
    // are used for it, so a subclass's own onFinished/onKilled must call
    // the base.
    void handOverToApplication();

protected:
    virtual void onRun();                            // worker thread
    virtual void onBegin();                          // owning thread
    virtual void onUpdateUI(const Dictionary& values);
    virtual void onFinished();
    virtual void onKilled();

    // The typed form (ZNTTypedGUIThread): posts a report as an UpdateUI of the
    // current run, and delivers it on the owning thread.
    void p_postReport(std::any report);
    virtual void p_deliverReport(const std::any& report);

private:
    struct StopSignal {}; // unwinds a run from a safe point; caught by the body

    void p_body(quint64 run);
    void p_push(ZNTGUIThreadEvent event);
    void p_pushTerminal(quint64 run, bool failed);
    bool p_stopLocked(); // under mLock: asks the current run to stop, false if it has queued its end
    void p_deliver(const ZNTGUIThreadEvent& event) final;

    std::unique_ptr<QThread> mThread;
    quint64 mRun = 0;             // owning thread only
    std::atomic<bool> mStopRequested{false};
    std::atomic<quint64> mKilledRun{0}; // reports of this run after its kill are dropped
    quint64 mLastTerminalRun = 0;     // guarded by mLock: the last run whose Finished/Killed is queued
};

} // namespace ZNTCoreThreadLib
