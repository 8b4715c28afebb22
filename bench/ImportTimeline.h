#pragma once
// Where an import's wall time goes: the steps the import's writer and its
// copies announce (AppBooksImport's and AppBookFiles' step hooks), summed
// over the batches. Within a batch the copies go run by run beside the rows
// (each run from its note to its flush), so those two are given together,
// with each alone beside them; what follows the last of both (the copies put
// in place, the formats stored, the commit) comes after.
// Header-only; the hooks are set from start() to stop().
#include "services/AppBookFiles.h"
#include "services/import/AppBooksImport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <cstdio>

class ImportTimeline {
public:
    ~ImportTimeline() { stop(); }

    // The clock starts now (the press of Import, say).
    void start()
    {
        QMutexLocker locker(&mLock);
        mClock.start();
        mPhases = {};
        mBatches = 0;
        mNotes = 0;
        mFirstStaged = mLastCommitted = mStaged = mMark = mLastRow = mNoted = mLastFlushed = -1;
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
        std::printf("  timeline: %.2f s from the start to the first batch (the books read, duplicates asked, "
                    "the first covers made); %d batches, %d notes:\n",
                    s(mFirstStaged), mBatches, mNotes);
        std::printf("    between batches (the notes gone, progress, waiting for covers) %.2f s, rows and copies "
                    "beside them %.2f s (the rows alone %.2f s; the runs' copies from their notes to their "
                    "flushes %.2f s), then put in place and formats stored %.2f s, commit %.2f s\n",
                    s(mPhases.between), s(mPhases.rowsAndCopies), s(mPhases.rows), s(mPhases.copies),
                    s(mPhases.place), s(mPhases.commit));
        std::printf("    %.2f s from the last commit to the end (the library adopting the books, the notice)\n",
                    s(endedMs - mLastCommitted));
    }

private:
    void pp_importStep(AppBooksImport::Step step)
    {
        QMutexLocker locker(&mLock);
        const qint64 now = mClock.elapsed();
        switch (step) {
        case AppBooksImport::Step::Staged:
            if (mFirstStaged < 0)
                mFirstStaged = now;
            else
                mPhases.between += now - mLastCommitted;
            mStaged = mLastRow = mLastFlushed = now;
            ++mBatches;
            break;
        case AppBooksImport::Step::StoringBook:
            mLastRow = now;
            break;
        case AppBooksImport::Step::CopyingBook:
            break;
        case AppBooksImport::Step::BeforeCommit: {
            const qint64 together = std::max(mLastRow, mLastFlushed);
            mPhases.rows += mLastRow - mStaged;
            mPhases.rowsAndCopies += together - mStaged;
            mPhases.place += now - together;
            mMark = now;
            break;
        }
        case AppBooksImport::Step::Committed:
            mPhases.commit += now - mMark;
            mLastCommitted = now;
            break;
        }
    }
    // A run of copies: from its note (its folders made) to its flush.
    void pp_filesStep(AppBookFiles::CopyStep step)
    {
        QMutexLocker locker(&mLock);
        const qint64 now = mClock.elapsed();
        if (step == AppBookFiles::CopyStep::Noted) {
            mNoted = now;
            ++mNotes;
        } else {
            mPhases.copies += now - mNoted;
            mLastFlushed = now;
        }
    }

    struct Phases {
        qint64 between = 0;
        qint64 rows = 0;
        qint64 rowsAndCopies = 0;
        qint64 copies = 0;
        qint64 place = 0;
        qint64 commit = 0;
    };
    mutable QMutex mLock;
    QElapsedTimer mClock;
    Phases mPhases;
    int mBatches = 0;
    int mNotes = 0;
    qint64 mFirstStaged = -1;
    qint64 mLastCommitted = -1;
    qint64 mStaged = -1;
    qint64 mMark = -1;
    qint64 mLastRow = -1;
    qint64 mNoted = -1;
    qint64 mLastFlushed = -1;
};
