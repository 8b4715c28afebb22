#include "core/ZNTGUIThread.h"

#include "core/ErrorReport.h"
#include "core/ZNTException.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace ZNTCoreThreadLib {

using Types = ZNTGUIThreadEvent::Types;

ZNTGUIThread::ZNTGUIThread(QObject* parent) : ZNTGUIReportQueue(parent) {}

ZNTGUIThread::~ZNTGUIThread()
{
    if (mThread) {
        mStopRequested = true;
        mThread->wait();
    }
}

void ZNTGUIThread::killAndWait()
{
    if (isRunning()) {
        kill();
        wait();
    }
}

void ZNTGUIThread::start()
{
    if (isRunning()) {
        // A run that has queued its end (its thread going away: a start from
        // its own Finished) is over: killing it would queue a second end,
        // which the owner would take for the new run's. The look and the stop
        // are one step under the lock, as the run may queue its end between.
        {
            QMutexLocker lock(&mLock);
            p_stopLocked();                          // this class's own stop, whatever a subclass adds
        }
        mThread->wait();
    }
    const quint64 run = ++mRun;
    mStopRequested = false;
    mThread.reset(QThread::create([this, run] { p_body(run); }));
    mThread->start();
}

void ZNTGUIThread::kill()
{
    QMutexLocker lock(&mLock);
    // A run that has not reported its end yet reports Killed once it reaches
    // a safe point (or returns).
    if (mThread && mRun != 0 && p_stopLocked())
        return;
    // Nothing runs: the kill is still reported, once.
    p_appendLocked(ZNTGUIThreadEvent{Types::Killed, Dictionary(), {}, mRun});
}

bool ZNTGUIThread::p_stopLocked()
{
    if (mLastTerminalRun == mRun)
        return false;
    mKilledRun = mRun;
    mStopRequested = true;
    return true;
}

bool ZNTGUIThread::isRunning() const
{
    return mThread && mThread->isRunning();
}

bool ZNTGUIThread::wait(unsigned long milliseconds)
{
    if (!mThread)
        return true;
    if (milliseconds == ULONG_MAX)
        return mThread->wait(QDeadlineTimer(QDeadlineTimer::Forever));
    return mThread->wait(QDeadlineTimer(qint64(milliseconds)));
}

void ZNTGUIThread::updateUI(const Dictionary& values)
{
    p_push(ZNTGUIThreadEvent{Types::UpdateUI, values.isNull() ? Dictionary::create() : values, {}, mRun});
}

void ZNTGUIThread::updateUI(std::initializer_list<Pair> pairs)
{
    Dictionary values = Dictionary::create();
    for (const Pair& p : pairs)
        values.setValue(p.left, p.right);
    updateUI(values);
}

void ZNTGUIThread::p_postReport(std::any report)
{
    p_push(ZNTGUIThreadEvent{Types::UpdateUI, Dictionary(), std::move(report), mRun});
}

void ZNTGUIThread::checkStop() const
{
    if (mStopRequested.load())
        throw StopSignal();
}

void ZNTGUIThread::p_body(quint64 run)
{
    p_push(ZNTGUIThreadEvent{Types::Begin, Dictionary(), {}, run});
    bool failed = false;
    try {
        onRun();
    } catch (const StopSignal&) {
        failed = true;
    } catch (const ZNTCoreLib::ZNTException& e) {
        reportError(ErrorReport{e.errorNumber(), e.message(), e.senderName()});
        failed = true;
    } catch (const std::exception& e) {
        reportError(ErrorReport{0, QString::fromLocal8Bit(e.what()), QStringLiteral("ZNTGUIThread")});
        failed = true;
    }
    p_pushTerminal(run, failed);
}

void ZNTGUIThread::p_pushTerminal(quint64 run, bool failed)
{
    QMutexLocker lock(&mLock);
    const bool killed = failed || mStopRequested.load();
    p_appendLocked(ZNTGUIThreadEvent{killed ? Types::Killed : Types::Finished, Dictionary(), {}, run});
    mLastTerminalRun = run;
}

void ZNTGUIThread::p_push(ZNTGUIThreadEvent event)
{
    QMutexLocker lock(&mLock);
    // What a killed run posts after its kill is dropped, in either form (its
    // Begin and its Killed still arrive).
    if (event.Type == Types::UpdateUI && event.Run != 0 && event.Run == mKilledRun.load())
        return;
    p_appendLocked(std::move(event));
}

void ZNTGUIThread::p_deliver(const ZNTGUIThreadEvent& event)
{
    switch (event.Type) {
    case Types::Begin: onBegin(); break;
    case Types::Finished: onFinished(); break;
    case Types::UpdateUI:
        if (event.Report.has_value())
            p_deliverReport(event.Report);
        else
            onUpdateUI(event.Arguments);
        break;
    case Types::Killed: onKilled(); break;
    }
}

void ZNTGUIThread::onRun()
{
    if (runHandler)
        runHandler();
}

void ZNTGUIThread::onBegin()
{
    if (beginHandler)
        beginHandler();
}

void ZNTGUIThread::onUpdateUI(const Dictionary& values)
{
    if (updateUIHandler)
        updateUIHandler(values);
}

void ZNTGUIThread::p_deliverReport(const std::any&)
{
    // A plain worker posts no typed report; one that nobody takes is dropped.
}

void ZNTGUIThread::clearReportHandlers()
{
    beginHandler = nullptr;
    updateUIHandler = nullptr;
    finishedHandler = nullptr;
    killedHandler = nullptr;
}

void ZNTGUIThread::handOverToApplication()
{
    clearReportHandlers();
    setParent(QCoreApplication::instance());
    if (!isRunning()) {
        deleteLater();                               // what it still had queued goes with it
        return;
    }
    finishedHandler = [this] { deleteLater(); };
    killedHandler = [this] { deleteLater(); };
    kill();
}

void ZNTGUIThread::onFinished()
{
    if (finishedHandler)
        finishedHandler();
}

void ZNTGUIThread::onKilled()
{
    if (killedHandler)
        killedHandler();
}

} // namespace ZNTCoreThreadLib
