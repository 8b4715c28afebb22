#pragma once
// Where an import's wall time goes: the steps the import's writer and its
// copies announce (AppBooksImport's and AppBookFiles' step hooks, the copy
// hook's last piece of each file), summed over the batches. The batches of
// one call follow each other, so each step closes the phase before it.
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
        mFirstStaged = mLastCommitted = mMark = mLastRow = mLastCopy = -1;
        AppBooksImport::testOnlySetStepHook([this](AppBooksImport::Step step, int) { pp_importStep(step); });
        AppBookFiles::testOnlySetStepHook([this](AppBookFiles::CopyStep step, const FolderItem&) {
            if (step == AppBookFiles::CopyStep::Noted || step == AppBookFiles::CopyStep::Flushed)
                pp_filesStep(step);
        });
        AppBookFiles::testOnlySetCopyHook([this](const FolderItem&, qint64 written, qint64 total) {
            if (written >= total) {
                QMutexLocker locker(&mLock);
                mLastCopy = mClock.elapsed();
            }
            return true;
        });
    }
    void stop()
    {
        AppBooksImport::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetCopyHook(nullptr);
    }
    qint64 elapsed() const { return mClock.elapsed(); }

    // Printed for an import that ended endedMs after start().
    void print(qint64 endedMs) const
    {
        QMutexLocker locker(&mLock);
        const auto s = [](qint64 ms) { return ms / 1000.0; };
        std::printf("  timeline: %.2f s from the start to the first batch (the books read, duplicates asked, "
                    "the first covers made); %d batches:\n",
                    s(mFirstStaged), mBatches);
        std::printf("    between batches (the notes gone, progress, waiting for covers) %.2f s, rows %.2f s, "
                    "folders and the flushed note %.2f s, copies written %.2f s, syncfs %.2f s, "
                    "put in place and formats stored %.2f s, commit %.2f s\n",
                    s(mPhases.between), s(mPhases.rows), s(mPhases.note), s(mPhases.copies), s(mPhases.flush),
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
            mMark = now;
            mLastRow = now;
            mLastCopy = -1;
            ++mBatches;
            break;
        case AppBooksImport::Step::StoringBook:
            mLastRow = now;
            break;
        case AppBooksImport::Step::CopyingBook:
            break;
        case AppBooksImport::Step::BeforeCommit:
            mPhases.place += now - mMark;
            mMark = now;
            break;
        case AppBooksImport::Step::Committed:
            mPhases.commit += now - mMark;
            mMark = mLastCommitted = now;
            break;
        }
    }
    void pp_filesStep(AppBookFiles::CopyStep step)
    {
        QMutexLocker locker(&mLock);
        const qint64 now = mClock.elapsed();
        if (step == AppBookFiles::CopyStep::Noted) {
            mPhases.rows += mLastRow - mMark;
            mPhases.note += now - mLastRow;
            mMark = now;
        } else {
            const qint64 copied = std::max(mLastCopy, mMark);
            mPhases.copies += copied - mMark;
            mPhases.flush += now - copied;
            mMark = now;
        }
    }

    struct Phases {
        qint64 between = 0;
        qint64 rows = 0;
        qint64 note = 0;
        qint64 copies = 0;
        qint64 flush = 0;
        qint64 place = 0;
        qint64 commit = 0;
    };
    mutable QMutex mLock;
    QElapsedTimer mClock;
    Phases mPhases;
    int mBatches = 0;
    qint64 mFirstStaged = -1;
    qint64 mLastCommitted = -1;
    qint64 mMark = -1;
    qint64 mLastRow = -1;
    qint64 mLastCopy = -1;
};
