#include "core/ZNTGUIReportQueue.h"
#include "core/ZNTGUIThreadPace.h"

#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <atomic>

namespace ZNTCoreThreadLib {

namespace {
std::atomic<qint64> gReportSliceMs{kReportSliceMs};
} // namespace

void testOnlySetReportSlice(qint64 milliseconds)
{
    gReportSliceMs = milliseconds;
}

ZNTGUIReportQueue::ZNTGUIReportQueue(QObject* parent) : QObject(parent)
{
    // A timer rather than a posted call: the event loop runs its timers
    // only once nothing else is waiting, so a posted call would follow the
    // last slice and what it made (paints) at once, holding the loop still
    // for as long as reports keep coming; the timer lets it breathe first.
    mNextSlice.setSingleShot(true);
    mNextSlice.setInterval(0);
    connect(&mNextSlice, &QTimer::timeout, this, [this] { p_drain(); });
}

void ZNTGUIReportQueue::p_append(ZNTGUIThreadEvent event)
{
    QMutexLocker lock(&mLock);
    p_appendLocked(std::move(event));
}

void ZNTGUIReportQueue::p_appendLocked(ZNTGUIThreadEvent event)
{
    mEvents.append(std::move(event));
    ThreadHandOver::give(&mEvents);                 // mLock is Qt's
    if (!mDrainArmed) {
        mDrainArmed = true;
        ThreadHandOver::invoke(this, [this] { p_drain(); }, Qt::QueuedConnection);
    }
}

void ZNTGUIReportQueue::p_drain()
{
    QElapsedTimer slice;
    slice.start();
    const qint64 sliceMs = gReportSliceMs.load();
    for (bool first = true;; first = false) {
        ZNTGUIThreadEvent event;
        {
            QMutexLocker lock(&mLock);
            if (mEvents.isEmpty()) {
                mDrainArmed = false;
                return;
            }
            if (!first && slice.elapsed() >= sliceMs) {
                // The rest waits for the next turn of the event loop, so that
                // a fast worker never holds the interface still (still armed:
                // new reports only join the queue).
                mNextSlice.start();
                return;
            }
            ThreadHandOver::take(&mEvents);
            event = mEvents.takeFirst();
        }
        mReportRun = event.Run;
        try {
            p_deliver(event);
        } catch (const std::exception& e) {
            // A failing hook leaves the drain; what is still queued waits
            // for the next report to arm the drain again.
            {
                QMutexLocker lock(&mLock);
                mDrainArmed = false;
            }
            reportError(ErrorReport{0, QString::fromLocal8Bit(e.what()), QStringLiteral("ZNTGUIThread")});
            return;
        }
    }
}

} // namespace ZNTCoreThreadLib
