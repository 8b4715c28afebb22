#pragma once
// WantedWork: a few workers that take jobs, most wanted first, from a list
// that the event loop replaces whenever what it wants changes (a page
// turned, rows scrolled into view, the window resized). A job no longer
// wanted when a worker comes to it is dropped without running; a job a
// worker has taken runs to its end and is not started again while it runs.
//
// The runner does a job on a worker and answers what to do with its result
// on the event-loop thread (a function, none for nothing); that runs while
// the WantedWork lives, and is dropped once it has gone. The runner must use
// only what it captured by value (shared records, paths), never the owner.
// Destroying the WantedWork never waits: jobs running end on their own.
//
// The workers come from the global thread pool, at most `workers` at once,
// and as many as the jobs wanted need: a job waits only while every worker
// is busy. The first `urgent` jobs of a list (the page a reader looks at)
// never wait behind jobs wanted less: when no worker is free for them, one
// more starts for each, beyond `workers`; the first worker to finish a job
// while there are more than `workers` leaves.
// Event-loop thread only, except the runner.

#include <QList>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class WantedWork : public QObject {
    Q_OBJECT
public:
    struct Job {
        int kind = 0;            // the owner's own kinds (a page, a thumbnail, an export)
        qint64 index = 0;        // which one: a page number, a row
        QSize size;              // the size wanted; invalid: natural size
        quint64 ticket = 0;      // the owner's generation (a book), so that old results are known
        bool operator==(const Job& other) const = default;
    };
    using Delivery = std::function<void()>;
    using Runner = std::function<Delivery(const Job& job)>;

    WantedWork(int workers, Runner runner, QObject* parent = nullptr);
    ~WantedWork() override;

    // jobs, most wanted first, replace what was wanted; those running now
    // are left out (their results are on the way). The first `urgent` of
    // them start at once (see above).
    void want(const QList<Job>& jobs, int urgent = 0);
    bool isRunning(const Job& job) const;
    bool isIdle() const;                     // nothing wanted, nothing running

private:
    struct State;
    // A worker's loop: jobs while some are wanted.
    static void pp_workOn(const std::shared_ptr<State>& state);
    void pp_startWorker(bool extra);
    std::shared_ptr<State> mState;
};
