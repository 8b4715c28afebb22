#include "core/WantedWork.h"

#include "core/ThreadHandOver.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

struct WantedWork::State {
    QMutex mutex;
    QList<Job> pending;                     // guarded by mutex
    QList<Job> running;                     // guarded by mutex; left when delivered
    int workers = 0;                        // guarded by mutex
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

void WantedWork::want(const QList<Job>& jobs)
{
    QMutexLocker lock(&mState->mutex);
    mState->pending.clear();
    for (const Job& job : jobs) {
        if (!mState->running.contains(job) && !mState->pending.contains(job))
            mState->pending.append(job);
    }
    while (mState->workers < mState->maxWorkers && mState->workers < mState->pending.size()) {
        ++mState->workers;
        QThreadPool::globalInstance()->start(ThreadHandOver::task([state = mState] { pp_workOn(state); }));
    }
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
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&state->mutex);
            if (state->stopped || state->pending.isEmpty()) {
                --state->workers;
                return;
            }
            job = state->pending.takeFirst();
            state->running.append(job);
        }
        Delivery delivery = state->runner(job);
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            QMutexLocker lock(&state->mutex);
            state->running.removeOne(job);
            continue;
        }
        ThreadHandOver::give(state.get());
        QMetaObject::invokeMethod(
            application,
            [state, job, delivery = std::move(delivery)] {
                ThreadHandOver::take(state.get());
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
