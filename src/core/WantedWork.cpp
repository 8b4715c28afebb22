#include "core/WantedWork.h"

#include "core/ThreadHandOver.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

struct WantedWork::State {
    QMutex mutex;
    QList<Job> pending;                     // guarded by mutex
    QList<Job> running;                     // guarded by mutex; left when delivered
    int workers = 0;                        // guarded by mutex; the extra ones included
    int busy = 0;                           // guarded by mutex: workers running a job
    int maxWorkers = 1;
    bool stopped = false;                   // guarded by mutex
    Runner runner;                          // set once, before any worker
    QPointer<QObject> owner;                // read on the event-loop thread only
};

WantedWork::WantedWork(int workers, Runner runner, QObject* parent) : QObject(parent), mState(std::make_shared<State>())
{
    mState->maxWorkers = qMax(1, workers);
    mState->runner = std::move(runner);
    mState->owner = this;
}

WantedWork::~WantedWork()
{
    QMutexLocker lock(&mState->mutex);
    mState->stopped = true;
    mState->pending.clear();
}

void WantedWork::want(const QList<Job>& jobs, int urgent)
{
    QMutexLocker lock(&mState->mutex);
    mState->pending.clear();
    int waitingUrgent = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs.at(i);
        if (mState->running.contains(job) || mState->pending.contains(job))
            continue;
        mState->pending.append(job);
        waitingUrgent += i < urgent;
    }
    // Free workers take the first jobs; the others need workers started.
    const int free = mState->workers - mState->busy;
    const int needed = int(mState->pending.size()) - free;
    const int regular = std::min(needed, mState->maxWorkers - mState->workers);
    for (int i = 0; i < regular; ++i)
        pp_startWorker(false);
    for (int i = std::max(0, regular) + free; i < waitingUrgent; ++i)
        pp_startWorker(true);
}

void WantedWork::pp_startWorker(bool extra)
{
    ++mState->workers;
    // A worker for an urgent job goes first if the pool's threads are all taken.
    QThreadPool::globalInstance()->start(ThreadHandOver::task([state = mState] { pp_workOn(state); }), extra ? 1 : 0);
}

bool WantedWork::isRunning(const Job& job) const
{
    QMutexLocker lock(&mState->mutex);
    return mState->running.contains(job);
}

bool WantedWork::isIdle() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->pending.isEmpty() && mState->running.isEmpty();
}

void WantedWork::pp_workOn(const std::shared_ptr<State>& state)
{
    for (bool first = true;; first = false) {
        Job job;
        {
            QMutexLocker lock(&state->mutex);
            // A worker takes the job it was started for; after that, the
            // first to find the count above the bound (an urgent job's
            // extra worker came) leaves.
            const bool over = !first && state->workers > state->maxWorkers;
            if (state->stopped || state->pending.isEmpty() || over) {
                --state->workers;
                return;
            }
            job = state->pending.takeFirst();
            state->running.append(job);
            ++state->busy;
        }
        Delivery delivery = state->runner(job);
        {
            QMutexLocker lock(&state->mutex);
            --state->busy;
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            QMutexLocker lock(&state->mutex);
            state->running.removeOne(job);
            continue;
        }
        // Marked as a whole: the call's own copy of state is read before anything else.
        ThreadHandOver::invoke(
            application,
            [state, job, delivery = std::move(delivery)] {
                {
                    // Left running only now: until its result is in, the
                    // owner would want it again.
                    QMutexLocker lock(&state->mutex);
                    state->running.removeOne(job);
                }
                if (state->owner && delivery)
                    delivery();
            },
            Qt::QueuedConnection);
    }
}
