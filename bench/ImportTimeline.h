#pragma once
// Where an import's wall time goes: the steps the import's writer and its
// copies announce (AppBooksImport's and AppBookFiles' step hooks), summed
// over the batches. The copies of a run are made before its rows are
// stored, two runs at a time, beside the writer storing the rows of the run
// before (and committing its batch): the writer's time is given as its rows,
// its commits and its waiting for copies; the copies' time as their runs
// from their notes to their flushes (summed over both lanes, so it may pass
// the wall time).
// Header-only; the hooks are set from start() to stop().
#include "services/AppBookFiles.h"
#include "services/import/AppBooksImport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <cstdio>

class ImportTimeline {
public:
    ~ImportTimeline() { stop(); }

    // The clock starts now (the press of Import, say).
    void start()
    {
        QMutexLocker locker(&mLock);
        mClock.start();
        mWriter = {};
        mBatches = 0;
        mRuns = 0;
        mNotes = 0;
        mCopies = 0;
        mNoted.clear();
        mFirstRun = mLastCommitted = mLastEvent = mMark = -1;
        AppBooksImport::testOnlySetStepHook([this](AppBooksImport::Step step, int) { pp_importStep(step); });
        AppBookFiles::testOnlySetStepHook([this](AppBookFiles::CopyStep step, const FolderItem&) {
            if (step == AppBookFiles::CopyStep::Noted || step == AppBookFiles::CopyStep::Flushed)
                pp_filesStep(step);
        });
    }
    void stop()
    {
        AppBooksImport::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetStepHook(nullptr);
    }
    qint64 elapsed() const { return mClock.elapsed(); }

    // Printed for an import that ended endedMs after start().
    void print(qint64 endedMs) const
    {
        QMutexLocker locker(&mLock);
        const auto s = [](qint64 ms) { return ms / 1000.0; };
        std::printf("  timeline: %.2f s from the start to the first run's rows (the books read, duplicates asked, "
                    "the first run copied); %d batches, %d runs, %d notes:\n",
                    s(mFirstRun), mBatches, mRuns, mNotes);
        std::printf("    the writer: rows %.2f s, commits %.2f s, waiting for copies %.2f s; the copies: runs from "
                    "their notes to their flushes %.2f s (two at a time)\n",
                    s(mWriter.rows), s(mWriter.commits), s(mWriter.waiting), s(mCopies));
        std::printf("    %.2f s from the last commit to the end (the library adopting the books, the notice)\n",
                    s(endedMs - mLastCommitted));
    }

private:
    // The writer's steps, on its one thread: a run taken (its copies made)
    // after it waited since its last step, its rows to the last one begun,
    // each commit.
    void pp_importStep(AppBooksImport::Step step)
    {
        QMutexLocker locker(&mLock);
        const qint64 now = mClock.elapsed();
        switch (step) {
        case AppBooksImport::Step::Staged:
            ++mBatches;
            break;
        case AppBooksImport::Step::RunCopied:
            if (mFirstRun < 0)
                mFirstRun = now;
            else
                mWriter.waiting += now - mLastEvent;
            mMark = now;
            ++mRuns;
            break;
        case AppBooksImport::Step::StoringBook:
            mWriter.rows += now - mMark;
            mMark = now;
            break;
        case AppBooksImport::Step::CopyingBook:
            return;                                  // a copy thread's
        case AppBooksImport::Step::BeforeCommit:
            mMark = now;
            break;
        case AppBooksImport::Step::Committed:
            mWriter.commits += now - mMark;
            mLastCommitted = now;
            break;
        }
        mLastEvent = now;
    }
    // A run of copies: from its note (its folders made) to its flush, on
    // the thread of its lane.
    void pp_filesStep(AppBookFiles::CopyStep step)
    {
        QMutexLocker locker(&mLock);
        const qint64 now = mClock.elapsed();
        const QThread* lane = QThread::currentThread();
        if (step == AppBookFiles::CopyStep::Noted) {
            mNoted.insert(lane, now);
            ++mNotes;
        } else if (mNoted.contains(lane)) {
            mCopies += now - mNoted.take(lane);
        }
    }

    struct Writer {
        qint64 rows = 0;
        qint64 commits = 0;
        qint64 waiting = 0;
    };
    mutable QMutex mLock;
    QElapsedTimer mClock;
    Writer mWriter;
    int mBatches = 0;
    int mRuns = 0;
    int mNotes = 0;
    qint64 mCopies = 0;
    QHash<const QThread*, qint64> mNoted;            // each lane's last note
    qint64 mFirstRun = -1;
    qint64 mLastCommitted = -1;
    qint64 mLastEvent = -1;
    qint64 mMark = -1;
};
