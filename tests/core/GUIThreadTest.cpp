#include "core/ZNTGUIThread.h"
#include "core/ZNTGUIReports.h"
#include "core/ZNTGUIThreadPace.h"
#include "core/ZNTTypedGUIThread.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QHash>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <variant>

using namespace ZNTCoreThreadLib;

namespace {

// What a test posts, in the typed form: a named number, or a report that
// carries nothing.
struct Step {
    QString name;
    qint64 value = 0;
};
struct Tick {};
using TestReport = std::variant<Step, Tick>;

// Both forms are logged alike ("UpdateUI(step=1)"), so that one test runs on
// either form.
QString describe(const Dictionary& values)
{
    QStringList parts;
    for (const auto& [k, v] : values)
        parts << k.toString() + QLatin1Char('=') + v.toString();
    return parts.join(QLatin1Char(','));
}

QString describe(const TestReport& report)
{
    return std::visit(Overloaded{
                          [](const Step& step) -> QString { return step.name + QLatin1Char('=') + QString::number(step.value); },
                          [](const Tick&) { return QString(); },
                      },
                      report);
}

struct DictionaryForm {
    using Base = ZNTGUIThread;
    static void post(Base& w, const QString& name, qint64 value) { w.updateUI({Pair(name, value)}); }
    static void postEmpty(Base& w) { w.updateUI({}); }
    static void listen(Base& w, std::function<void(const QString&)> heard)
    {
        w.updateUIHandler = [heard](const Dictionary& values) { heard(describe(values)); };
    }
    class Hooked : public Base {
    protected:
        virtual void delivered(const QString& text) = 0;
        void onUpdateUI(const Dictionary& values) override { delivered(describe(values)); }
    };
};

struct TypedForm {
    using Base = ZNTTypedGUIThread<TestReport>;
    static void post(Base& w, const QString& name, qint64 value) { w.updateUI(Step{name, value}); }
    static void postEmpty(Base& w) { w.updateUI(Tick{}); }
    static void listen(Base& w, std::function<void(const QString&)> heard)
    {
        w.reportHandler = [heard](const TestReport& report) { heard(describe(report)); };
    }
    class Hooked : public Base {
    protected:
        virtual void delivered(const QString& text) = 0;
        void onReport(const TestReport& report) override { delivered(describe(report)); }
    };
};

// Logs every report with the thread it arrived on.
template <class Form>
class Worker : public Form::Hooked {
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
    void delivered(const QString& text) override { note(QStringLiteral("UpdateUI(") + text + QLatin1Char(')')); }

    void note(const QString& what)
    {
        if (QThread::currentThread() != qApp->thread())
            offLoopThread = true;
        log << QStringLiteral("%1#%2").arg(what).arg(this->reportRun());
    }
};

bool ended(const QStringList& log)
{
    return !log.isEmpty() && (log.last().startsWith(QLatin1String("Finished")) || log.last().startsWith(QLatin1String("Killed")));
}

template <class Form>
class GUIThread : public ::testing::Test {};
using Forms = ::testing::Types<DictionaryForm, TypedForm>;
class FormNames {
public:
    template <class Form>
    static std::string GetName(int)
    {
        return std::is_same_v<Form, TypedForm> ? "Typed" : "Dictionary";
    }
};
TYPED_TEST_SUITE(GUIThread, Forms, FormNames);

} // namespace

TYPED_TEST(GUIThread, ReportsArriveInOrderOnTheEventLoop)
{
    using Form = TypeParam;
    Worker<Form> w;
    w.work = [](Worker<Form>& self) {
        for (int i = 1; i <= 3; ++i)
            Form::post(self, QStringLiteral("step"), i);
        Form::postEmpty(self);
    };
    EXPECT_FALSE(w.isRunning());
    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(step=1)#1", "UpdateUI(step=2)#1", "UpdateUI(step=3)#1",
                                  "UpdateUI()#1", "Finished#1"}));
    EXPECT_FALSE(w.offLoopThread);
    w.wait();
    EXPECT_FALSE(w.isRunning());
}

// A run started again from the Finished of the one before (a queue of scans
// does so) is the next run, nothing else: the run that ended is not killed
// again, even while its thread is still going away, so no Killed arrives
// for it (taken for the new run's end, it ended that run before its reports).
TEST(GUIThreadRestart, AStartFromTheFinishedHandlerReportsNoKill)
{
    class Restarting : public ZNTGUIThread {
    public:
        int finished = 0;
        int killed = 0;
        int reports = 0;
        int runs = 0;

    protected:
        void onRun() override { updateUI({Pair(QStringLiteral("step"), 1)}); }
        void onUpdateUI(const Dictionary&) override { ++reports; }
        void onFinished() override
        {
            if (++finished < runs)
                start();                             // at once, its thread still ending
        }
        void onKilled() override { ++killed; }
    };
    Restarting w;
    w.runs = 300;
    w.start();
    ASSERT_TRUE(spinUntil([&] { return w.finished + w.killed >= w.runs; }));
    w.wait();
    deliverQueued();
    EXPECT_EQ(w.killed, 0) << "a Killed for a run that had ended";
    EXPECT_EQ(w.finished, w.runs);
    EXPECT_EQ(w.reports, w.runs) << "each run's report reached its hooks";
}

// Every run ends in exactly one Finished or Killed, however its owner
// restarts it: from each of its hooks, twice at once, or just as the run
// it replaces ends on its own (a start that finds the run about to report
// its end stops it, or finds it ended: never both, which would end that run
// twice and the next one before its reports). A kill that stops a run
// always arrives as its Killed.
TEST(GUIThreadRestart, EachRunEndsOnceHoweverItIsRestarted)
{
    enum class From { FinishedHook, KilledHook, UpdateHook, TwiceAtOnce, AsTheRunEnds };
    class Counting : public ZNTGUIThread {
    public:
        From from = From::FinishedHook;
        int runs = 0;
        int started = 0;
        std::atomic<quint64> returning{0};
        QHash<quint64, int> ends;
        QHash<quint64, int> killedEnds;
        QSet<quint64> begun;

        void begin()
        {
            ++started;
            start();
        }

    protected:
        void onRun() override
        {
            updateUI({Pair(QStringLiteral("step"), 1)});
            if (from == From::KilledHook || from == From::UpdateHook) {
                while (!stopRequested())
                    QThread::yieldCurrentThread();
                checkStop();
            }
            returning = currentRun();
        }
        void onBegin() override { begun.insert(reportRun()); }
        void onUpdateUI(const Dictionary&) override
        {
            if (from == From::KilledHook)
                kill();
            else if (from == From::UpdateHook && started < runs)
                begin();                             // the run going on is stopped
            else if (from == From::UpdateHook)
                kill();
        }
        void onFinished() override
        {
            ++ends[reportRun()];
            if (from == From::FinishedHook && started < runs)
                begin();
        }
        void onKilled() override
        {
            ++ends[reportRun()];
            ++killedEnds[reportRun()];
            if (from == From::KilledHook && started < runs)
                begin();
        }
    };
    struct Row { const char* why; From from; int runs; };
    const Row rows[] = {
        {"from Finished", From::FinishedHook, 200},
        {"from Killed", From::KilledHook, 200},
        {"from UpdateUI", From::UpdateHook, 200},
        {"twice at once", From::TwiceAtOnce, 200},
        {"as the run ends", From::AsTheRunEnds, 3000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Counting w;
        w.from = r.from;
        w.runs = r.runs;
        if (r.from == From::TwiceAtOnce || r.from == From::AsTheRunEnds) {
            for (int i = 0; i < r.runs; ++i) {
                w.begin();
                if (r.from == From::AsTheRunEnds) {
                    while (w.returning.load() != w.currentRun())
                        QThread::yieldCurrentThread();  // the run is about to report its end
                    // The next start comes a little later each time, so that
                    // some land just as the run queues its end.
                    for (volatile int spin = 0; spin < i % 40; spin = spin + 1) {
                    }
                }
            }
        } else {
            w.begin();
        }
        ASSERT_TRUE(spinUntil([&] { return w.started >= r.runs && w.ends.size() >= r.runs && !w.isRunning(); }, 120000));
        deliverQueued();
        EXPECT_EQ(w.ends.size(), r.runs);
        int twice = 0;
        for (auto it = w.ends.cbegin(); it != w.ends.cend(); ++it)
            twice += it.value() != 1;
        EXPECT_EQ(twice, 0) << "runs whose end was reported more than once";
        EXPECT_EQ(w.begun.size(), r.runs);
        if (r.from == From::KilledHook || r.from == From::UpdateHook)
            EXPECT_EQ(w.killedEnds.size(), r.runs) << "a kill that stopped a run";
    }
}

TEST(GUIThreadDictionaryForm, LaterPairsReplaceEarlierEqualKeys)
{
    Worker<DictionaryForm> w;
    w.work = [](ZNTGUIThread& self) { self.updateUI({Pair(QStringLiteral("k"), 1), Pair(QStringLiteral("K"), 2)}); };
    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(k=2)#1", "Finished#1"}));
}

TYPED_TEST(GUIThread, WorkerWithoutHooksReportsThroughItsHandlers)
{
    using Form = TypeParam;
    typename Form::Base bare;
    QStringList log;
    bare.beginHandler = [&] { log << QStringLiteral("Begin"); };
    bare.finishedHandler = [&] { log << QStringLiteral("Finished"); };
    bare.start();
    ASSERT_TRUE(spinUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, QStringList({"Begin", "Finished"})) << "no run: Begin, then Finished";

    bare.runHandler = [&bare] { Form::post(bare, QStringLiteral("step"), 7); };
    Form::listen(bare, [&](const QString& text) { log << QStringLiteral("UpdateUI(") + text + QLatin1Char(')'); });
    bare.start();
    ASSERT_TRUE(spinUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log.mid(2), QStringList({"Begin", "UpdateUI(step=7)", "Finished"}));

    // An owner that goes hears nothing more; the reports are still taken,
    // and a handler set again hears the next run. Handlers are read when a
    // report is delivered, so the silent run's Finished, still queued, may be
    // heard by the new handler too: only Finished entries may follow, the
    // last the new run's, never the silent run's step.
    bare.clearReportHandlers();
    bare.start();
    bare.wait();
    bare.finishedHandler = [&] { log << QStringLiteral("Finished#") + QString::number(bare.reportRun()); };
    bare.start();
    const QString last = QStringLiteral("Finished#") + QString::number(bare.currentRun());
    ASSERT_TRUE(spinUntil([&] { return log.last() == last; }));
    for (const QString& entry : log.mid(5))
        EXPECT_TRUE(entry.startsWith(QStringLiteral("Finished#"))) << entry.toStdString();
}

TYPED_TEST(GUIThread, KilledRunStopsAtItsNextSafePointAndReportsKilledOnce)
{
    using Form = TypeParam;
    Worker<Form> w;
    QSemaphore posted;
    std::atomic<int> loops{0};
    w.work = [&](Worker<Form>& self) {
        Form::post(self, QStringLiteral("before"), 1);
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
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(before=1)#1", "Killed#1"}));
}

TYPED_TEST(GUIThread, WhatAKilledRunStillPostsIsDropped)
{
    using Form = TypeParam;
    Worker<Form> w;
    QSemaphore started, killed;
    w.work = [&](Worker<Form>& self) {
        started.release();
        killed.acquire();
        Form::post(self, QStringLiteral("late"), 1); // after the kill: dropped
    };
    w.start();
    started.acquire();
    w.kill();
    killed.release();
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "Killed#1"}));
}

TYPED_TEST(GUIThread, ANewRunNeverReceivesReportsOfTheOldOne)
{
    using Form = TypeParam;
    Worker<Form> w;
    std::atomic<int> runs{0};
    w.work = [&](Worker<Form>& self) {
        const int run = ++runs;
        if (run == 1) {
            for (;;) {
                Form::post(self, QStringLiteral("run"), 1);
                self.checkStop();
                QThread::msleep(1);
            }
        }
        Form::post(self, QStringLiteral("run"), 2);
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

TYPED_TEST(GUIThread, KillWithoutARunStillReportsKilled)
{
    Worker<TypeParam> w;
    w.kill();
    ASSERT_TRUE(spinUntil([&] { return !w.log.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.log, QStringList({"Killed#0"}));

    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    w.wait();
    w.kill(); // after the run ended
    ASSERT_TRUE(spinUntil([&] { return w.log.size() == 4; }));
    EXPECT_EQ(w.log, QStringList({"Killed#0", "Begin#1", "Finished#1", "Killed#1"}));
}

TYPED_TEST(GUIThread, AFailingRunIsReportedAsKilled)
{
    ScopedErrorRecorder recorder;
    Worker<TypeParam> w;
    w.work = [](Worker<TypeParam>&) { throw std::runtime_error("disk vanished"); };
    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "Killed#1"}));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().at(0).message, QStringLiteral("disk vanished"));
}

// A turn of the event loop delivers reports for a slice of time only: what
// the loop queued meanwhile runs between two slices, not after the whole
// queue (here a slice of one report).
template <class Form>
class PostingWorker : public Worker<Form> {
protected:
    void delivered(const QString& text) override
    {
        Worker<Form>::delivered(text);
        if (this->log.size() == 2)                   // the first report: the loop gets other work
            QMetaObject::invokeMethod(qApp, [this] { this->log << QStringLiteral("other"); }, Qt::QueuedConnection);
    }
};

TYPED_TEST(GUIThread, ReportsLeaveTheEventLoopTurnsBetweenSlices)
{
    using Form = TypeParam;
    testOnlySetReportSlice(0);
    PostingWorker<Form> w;
    w.work = [](Worker<Form>& self) {
        for (int i = 1; i <= 3; ++i)
            Form::post(self, QStringLiteral("step"), i);
    };
    w.start();
    w.wait();                                        // every report is queued before the loop turns
    const bool done = spinUntil([&] { return ended(w.log); });
    testOnlySetReportSlice(kReportSliceMs);
    ASSERT_TRUE(done);
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(step=1)#1", "other", "UpdateUI(step=2)#1", "UpdateUI(step=3)#1",
                                  "Finished#1"}));
}

// The two forms are one queue: a typed worker's dictionary posts keep their
// place among its typed ones.
TEST(GUIThreadForms, TypedAndDictionaryReportsShareOneQueue)
{
    Worker<TypedForm> w;
    w.work = [](Worker<TypedForm>& self) {
        self.updateUI(Step{QStringLiteral("a"), 1});
        self.updateUI({Pair(QStringLiteral("b"), 2)});
        self.updateUI(Tick{});
        self.updateUI(Dictionary::create());
        self.updateUI(Step{QStringLiteral("c"), 3});
    };
    w.updateUIHandler = [&](const Dictionary& values) {
        w.log << QStringLiteral("dictionary(") + describe(values) + QLatin1Char(')');
    };
    w.start();
    ASSERT_TRUE(spinUntil([&] { return ended(w.log); }));
    EXPECT_EQ(w.log, QStringList({"Begin#1", "UpdateUI(a=1)#1", "dictionary(b=2)", "UpdateUI()#1", "dictionary()",
                                  "UpdateUI(c=3)#1", "Finished#1"}));
}

// An owner that goes hands its worker over: the running one is asked to
// stop, reports nothing more to anyone and deletes itself at its end, under
// the application; an idle one goes at once.
TEST(GUIThreadHandOver, AWorkerHandedOverStopsSilentlyAndGoesAtItsEnd)
{
    QObject owner;
    auto* running = new ZNTTypedGUIThread<TestReport>(&owner);
    QSemaphore started;
    QSemaphore goOn;
    std::atomic<bool> stopAsked{false};
    running->runHandler = [&] {
        running->updateUI(Step{QStringLiteral("before"), 1});
        started.release();
        goOn.acquire();
        stopAsked = running->stopRequested();
        running->updateUI(Step{QStringLiteral("after"), 2});
    };
    QStringList heard;
    running->reportHandler = [&](const TestReport& report) { heard << describe(report); };
    running->finishedHandler = [&] { heard << QStringLiteral("Finished"); };
    running->killedHandler = [&] { heard << QStringLiteral("Killed"); };
    QPointer<QObject> watch(running);
    running->start();
    started.acquire();
    running->handOverToApplication();
    EXPECT_EQ(running->parent(), QCoreApplication::instance());
    goOn.release();
    ASSERT_TRUE(spinUntil([&] { return watch.isNull(); }));
    EXPECT_TRUE(stopAsked);
    EXPECT_TRUE(heard.isEmpty()) << heard.join(u',').toStdString();

    auto* idle = new ZNTGUIThread(&owner);
    QPointer<QObject> idleWatch(idle);
    idle->handOverToApplication();
    ASSERT_TRUE(spinUntil([&] { return idleWatch.isNull(); }));
}

// Work on a pool reports through the same queue: every report on the event
// loop, each thread's in its posting order; what is queued when the receiver
// goes is dropped.
TEST(GUIReports, PoolReportsArriveOnTheEventLoopInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    ZNTGUIReports<TestReport> reports;
    QHash<QString, QList<qint64>> heard;
    int ticks = 0;
    bool offLoopThread = false;
    reports.reportHandler = [&](const TestReport& report) {
        offLoopThread = offLoopThread || QThread::currentThread() != qApp->thread();
        std::visit(Overloaded{
                       [&](const Step& step) { heard[step.name].append(step.value); },
                       [&](const Tick&) { ++ticks; },
                   },
                   report);
    };
    QThreadPool pool;
    pool.setMaxThreadCount(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        pool.start([&reports, t] {
            for (int i = 0; i < kEach; ++i)
                reports.post(Step{QStringLiteral("t%1").arg(t), i});
            reports.post(Tick{});
        });
    }
    pool.waitForDone();
    ASSERT_TRUE(spinUntil([&] { return ticks == kThreads; }));
    EXPECT_FALSE(offLoopThread);
    QList<qint64> inOrder;
    for (int i = 0; i < kEach; ++i)
        inOrder.append(i);
    ASSERT_EQ(heard.size(), kThreads);
    for (auto it = heard.cbegin(); it != heard.cend(); ++it)
        EXPECT_EQ(it.value(), inOrder) << qPrintable(it.key());

    bool late = false;
    auto going = std::make_unique<ZNTGUIReports<TestReport>>();
    going->reportHandler = [&](const TestReport&) { late = true; };
    going->post(Tick{});
    going.reset();                                   // before the loop turns
    QCoreApplication::processEvents();
    EXPECT_FALSE(late);
}
