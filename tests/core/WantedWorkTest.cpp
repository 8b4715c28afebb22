// WantedWork: a job never waits while a worker is free, the page looked at
// (an urgent job) never waits behind jobs wanted less, and a job no longer
// wanted is dropped.
#include "core/WantedWork.h"

#include "support/TestSupport.h"

#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Jobs of index 0 hold their worker until released; the others end at once.
struct Jobs {
    QSemaphore release;
    QMutex mutex;
    QSet<qint64> started;                  // guarded by mutex
    QList<qint64> delivered;               // event-loop thread

    WantedWork::Runner runner()
    {
        return [this](const WantedWork::Job& job) -> WantedWork::Delivery {
            {
                QMutexLocker lock(&mutex);
                started.insert(job.index);
            }
            if (job.index == 0)
                release.acquire();
            return [this, index = job.index] { delivered.append(index); };
        };
    }
    bool hasStarted(qint64 index)
    {
        QMutexLocker lock(&mutex);
        return started.contains(index);
    }
};

WantedWork::Job job(qint64 index)
{
    return WantedWork::Job{0, index, QSize(), 1};
}

} // namespace

TEST(WantedWork, AJobWantedLaterRunsOnAFreeWorkerBesideOneStillBusy)
{
    Jobs jobs;
    WantedWork work(2, jobs.runner());
    work.want({job(0)});
    ASSERT_TRUE(spinUntil([&] { return jobs.hasStarted(0); }));
    // One worker is held; the second is free for what is wanted now.
    work.want({job(0), job(1)});
    EXPECT_TRUE(spinUntil([&] { return jobs.delivered.contains(1); }));
    EXPECT_FALSE(jobs.delivered.contains(0));
    jobs.release.release();
    EXPECT_TRUE(spinUntil([&] { return jobs.delivered.contains(0) && work.isIdle(); }));
    EXPECT_EQ(jobs.delivered.count(0), 1) << "a running job is not started again";
}

TEST(WantedWork, AnUrgentJobGetsAWorkerWhenAllAreBusyAndOthersWait)
{
    Jobs jobs;
    WantedWork work(1, jobs.runner());
    work.want({job(0)});
    ASSERT_TRUE(spinUntil([&] { return jobs.hasStarted(0); }));

    work.want({job(2)});                   // not urgent: waits for the one worker
    work.want({job(1), job(2)}, 1);        // urgent: a worker of its own
    EXPECT_TRUE(spinUntil([&] { return jobs.delivered.contains(1); }));
    EXPECT_FALSE(jobs.delivered.contains(0));

    jobs.release.release();
    EXPECT_TRUE(spinUntil([&] { return work.isIdle(); }));
    EXPECT_EQ(jobs.delivered.count(2), 1);
}

TEST(WantedWork, AJobNoLongerWantedIsNotRun)
{
    Jobs jobs;
    WantedWork work(1, jobs.runner());
    work.want({job(0)});
    ASSERT_TRUE(spinUntil([&] { return jobs.hasStarted(0); }));
    work.want({job(0), job(3)});
    work.want({job(0), job(4)});           // 3 is wanted no more
    jobs.release.release();
    EXPECT_TRUE(spinUntil([&] { return work.isIdle() && jobs.delivered.contains(4); }));
    EXPECT_FALSE(jobs.hasStarted(3));
}
