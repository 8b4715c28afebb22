#pragma once
// ZNTGUIReportQueue: the one queue through which work on other threads
// reaches the thread that owns this object (normally the event-loop thread).
// Reports are appended under a lock from any thread and delivered on the
// owning thread through its event loop, in queue order, in slices of time per
// turn of the loop (ZNTGUIThreadPace.h), so that work reporting faster than
// the reports are handled never holds the interface still.
//
// Two kinds of reporter share it: ZNTGUIThread (Begin, UpdateUI in either
// form, Finished, Killed of each run) and ZNTGUIReports<Report> (typed
// reports of work on a pool of threads).
//
// The lock (mLock) is held only to append or take one report, never while a
// report is delivered. A delivery that throws leaves the drain; what is still
// queued waits for the next report to arm it again. Reports still queued when
// the object goes are dropped.

#include "core/Dictionary.h"

#include <QMutex>
#include <QObject>
#include <QTimer>
#include <any>
#include <functional>
#include <type_traits>
#include <utility>

namespace ZNTCoreThreadLib {

struct ZNTGUIThreadEvent {
    enum class Types : qint64 { Begin = 0, Finished = 1, UpdateUI = 2, Killed = 3 };
    Types Type = Types::Begin;
    Dictionary Arguments; // the dictionary form's UpdateUI carries one
    std::any Report;      // the typed form's UpdateUI carries its report instead
    quint64 Run = 0;      // the run that posted it (0: none)
};

class ZNTGUIReportQueue : public QObject {
public:
    explicit ZNTGUIReportQueue(QObject* parent = nullptr);

    quint64 reportRun() const { return mReportRun; } // the run of the report being delivered

protected:
    // Appends a report and arms the drain; any thread. A reporter that decides
    // under the lock whether to append (a thread's kill rules) holds mLock and
    // calls p_appendLocked.
    void p_append(ZNTGUIThreadEvent event);
    void p_appendLocked(ZNTGUIThreadEvent event);    // requires mLock
    // Delivers one report; owning thread, the lock not held.
    virtual void p_deliver(const ZNTGUIThreadEvent& event) = 0;

    QMutex mLock;

private:
    void p_drain();

    QList<ZNTGUIThreadEvent> mEvents; // guarded by mLock
    bool mDrainArmed = false;         // guarded by mLock
    QTimer mNextSlice;                // the drain's next slice, once the loop has been idle
    quint64 mReportRun = 0;           // owning thread only
};

// The owner's side of typed reports, the same for a worker thread
// (ZNTTypedGUIThread) and for work on a pool (ZNTGUIReports): a report goes
// into the queue wrapped, and comes out to onReport, whose default calls
// reportHandler. Owning thread, except p_wrap (the posting thread).
template <class Report>
class ZNTTypedReports {
public:
    using ReportType = Report;

    // For owners that do not subclass; the default onReport calls it.
    std::function<void(const Report&)> reportHandler;

protected:
    ~ZNTTypedReports() = default;

    virtual void onReport(const Report& report)
    {
        if (reportHandler)
            reportHandler(report);
    }

    static std::any p_wrap(Report report)
    {
        static_assert(std::is_copy_constructible_v<Report>, "a report travels in a std::any: it must be copyable");
        return std::any(std::move(report));
    }
    // Only p_wrap fills a queue's typed reports, so the type is Report.
    void p_unwrap(const std::any& report) { onReport(*std::any_cast<Report>(&report)); }
};

} // namespace ZNTCoreThreadLib
