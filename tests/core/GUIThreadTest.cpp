#include "core/ZNTGUIThread.h"
#include "core/ZNTGUIThreadPace.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace ZNTCoreThreadLib;

namespace {

// Logs every report with the thread it arrived on.
class Worker : public ZNTGUIThread {
public:
    QStringList log;
    bool offLoopThread = false;
    std::function<void(Worker&)> work;

protected:
    void onRun() override
    {
        if (work)
            work(*this);
    }
    void onBegin() override { note(QStringLiteral("Begin")); }
    void onFinished() override { note(QStringLiteral("Finished")); }
    void onKilled() override { note(QStringLiteral("Killed")); }
    void onUpdateUI(const Dictionary& values) override
    {
        QStringList parts;
        for (const auto& [k, v] : values)
            parts << k.toString() + QLatin1Char('=') + v.toString();
        note(QStringLiteral("UpdateUI(") + parts.join(QLatin1Char(',')) + QLatin1Char(')'));
    }

private:
    void note(const QString& what)
    {
        if (QThread::currentThread() != qApp->thread())
            offLoopThread = true;
        log << QStringLiteral("%1#%2").arg(what).arg(reportRun());
    }
};

bool ended(const Worker& w)
{
    return !w.log.isEmpty() && (w.log.last().startsWith(QLatin1String("Finished")) || w.log.last().startsWith(QLatin1String("Killed")));
}

} // namespace

TEST(GUIThread, ReportsArriveInOrderOnTheEventLoop)
{
    Worker w;
    w.work = [](Worker& self) {
        for (int i = 1; i <= 3; ++i)
            self.updateUI({Pair(QStringLiteral("step"), i)});
        self.updateUI({Pair(QStringLiteral("k"), 1), Pair(QStringLiteral("K"), 2)});
        self.updateUI({});
    };
    EXPECT_FALSE(w.isRunning());
    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(step=1)#1", "UpdateUI(step=2)#1", "UpdateUI(step=3)#1",
                                  "UpdateUI(k=2)#1", "UpdateUI()#1", "Finished#1"}));
    EXPECT_FALSE(w.offLoopThread);
    w.wait();
    EXPECT_FALSE(w.isRunning());
}

TEST(GUIThread, WorkerWithoutRunReportsBeginThenFinished)
{
    ZNTGUIThread bare;
    QStringList log;
    bare.beginHandler = [&] { log << QStringLiteral("Begin"); };
    bare.finishedHandler = [&] { log << QStringLiteral("Finished"); };
    bare.start();
    ASSERT_TRUE(spinUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, QStringList({"Begin", "Finished"}));
}

TEST(GUIThread, KilledRunStopsAtItsNextSafePointAndReportsKilledOnce)
{
    Worker w;
    QSemaphore posted;
    std::atomic<int> loops{0};
    w.work = [&](Worker& self) {
        self.updateUI({Pair(QStringLiteral("before"), 1)});
        posted.release();
        for (;;) {
            ++loops;
            self.checkStop();
            QThread::yieldCurrentThread();
        }
    };
    w.start();
    posted.acquire();
    w.kill();
    ASSERT_TRUE(w.wait(5000)) << "the run stopped at its safe point";
    ASSERT_TRUE(spinUntil([&] { return ended(w); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(before=1)#1", "Killed#1"}));
}

TEST(GUIThread, WhatAKilledRunStillPostsIsDropped)
{
    Worker w;
    QSemaphore started, killed;
    w.work = [&](Worker& self) {
        started.release();
        killed.acquire();
        self.updateUI({Pair(QStringLiteral("late"), 1)}); // after the kill: dropped
    };
    w.start();
    started.acquire();
    w.kill();
    killed.release();
    ASSERT_TRUE(spinUntil([&] { return ended(w); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "Killed#1"}));
}

TEST(GUIThread, ANewRunNeverReceivesReportsOfTheOldOne)
{
    Worker w;
    std::atomic<int> runs{0};
    w.work = [&](Worker& self) {
        const int run = ++runs;
        if (run == 1) {
            for (;;) {
                self.updateUI({Pair(QStringLiteral("run"), 1)});
                self.checkStop();
                QThread::msleep(1);
            }
        }
        self.updateUI({Pair(QStringLiteral("run"), 2)});
    };
    w.start();
    ASSERT_TRUE(spinUntil([&] { return w.log.size() >= 2; }));
    w.start(); // kills run 1 and waits for it
    ASSERT_TRUE(spinUntil([&] { return w.log.endsWith(QStringLiteral("Finished#2")); }));
    const qsizetype begin2 = w.log.indexOf(QStringLiteral("Begin#2"));
    ASSERT_GT(begin2, 0);
    EXPECT_EQ(w.log.at(begin2 - 1), QStringLiteral("Killed#1"));
    for (qsizetype i = begin2; i < w.log.size(); ++i)
        EXPECT_TRUE(w.log.at(i).endsWith(QLatin1String("#2"))) << qPrintable(w.log.at(i));
    EXPECT_EQ(w.log.count(QStringLiteral("Killed#1")), 1);
}

TEST(GUIThread, KillWithoutARunStillReportsKilled)
{
    Worker w;
    w.kill();
    ASSERT_TRUE(spinUntil([&] { return !w.log.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.log, QStringList({"Killed#0"}));

    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w); }));
    w.wait();
    w.kill(); // after the run ended
    ASSERT_TRUE(spinUntil([&] { return w.log.size() == 4; }));
    EXPECT_EQ(w.log, QStringList({"Killed#0", "Begin#1", "Finished#1", "Killed#1"}));
}

TEST(GUIThread, AFailingRunIsReportedAsKilled)
{
    ScopedErrorRecorder recorder;
    Worker w;
    w.work = [](Worker&) { throw std::runtime_error("disk vanished"); };
    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "Killed#1"}));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().at(0).message, QStringLiteral("disk vanished"));
}

// A turn of the event loop delivers reports for a slice of time only: what
// the loop queued meanwhile runs between two slices, not after the whole
// queue (here a slice of one report).
class PostingWorker : public Worker {
protected:
    void onUpdateUI(const Dictionary& values) override
    {
        Worker::onUpdateUI(values);
        if (log.size() == 2)                         // the first report: the loop gets other work
            QMetaObject::invokeMethod(qApp, [this] { log << QStringLiteral("other"); }, Qt::QueuedConnection);
    }
};

TEST(GUIThread, ReportsLeaveTheEventLoopTurnsBetweenSlices)
{
    testOnlySetReportSlice(0);
    PostingWorker w;
    w.work = [](Worker& self) {
        for (int i = 1; i <= 3; ++i)
            self.updateUI({Pair(QStringLiteral("step"), i)});
    };
    w.start();
    w.wait();                                        // every report is queued before the loop turns
    const bool done = spinUntil([&] { return ended(w); });
    testOnlySetReportSlice(kReportSliceMs);
    ASSERT_TRUE(done);
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(step=1)#1", "other", "UpdateUI(step=2)#1", "UpdateUI(step=3)#1",
                                  "Finished#1"}));
}
