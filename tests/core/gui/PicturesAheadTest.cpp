// Pictures read ahead on a worker: the same pictures as read in place, taken
// from what was read until forgotten, and never waited for.
#include "core/gui/PictureFile.h"
#include "core/gui/PicturesAhead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <future>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

const QString kAheadResources = QStringLiteral(FV_SOURCE_DIR "/resources/");

// Polls until the worker has stored a picture for the path, handling events between tries, and
// gives up with false after 10000 ms. A path whose file cannot be read would use up that whole
// time, so callers pass only pictures that exist.
bool waitPictureReadAhead(const QString& path)
{
    return QTest::qWaitFor([&] { return zntPictureReadAhead(path).has_value(); }, 10000);
}

// Holds the global pool's only thread until released, so that what is asked
// of the pool meanwhile waits.
class PoolHeld {
public:
    // The old limit has to be read here, before the body lowers it to one, because the destructor
    // puts this value back.
    PoolHeld() : mThreads(QThreadPool::globalInstance()->maxThreadCount())
    {
        // Work left from before must finish first; otherwise the blocking task could queue behind
        // it, or run beside it on a second thread.
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The pool stores the task as a copyable function, and a plain std::future can only be
        // moved, so the lambda captures a shared one.
        std::shared_future<void> held = mRelease.get_future().share();
        QThreadPool::globalInstance()->start([held] { held.wait(); });
    }
    ~PoolHeld()
    {
        // Releasing has to come first: waitForDone would otherwise wait forever for the task that
        // waits for the promise.
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(mThreads);
    }
    void release()
    {
        // A second set_value on the same promise throws, and the destructor calls this again after
        // a test has released by hand. The exchange lets only the first call through.
        if (!std::exchange(mReleased, true))
            mRelease.set_value();
    }

private:
    const int mThreads;
    std::promise<void> mRelease;
    bool mReleased = false;
};

class PicturesAhead : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Readings still under way end before the pictures are forgotten, so none of them can
        // leave a result for the next test.
        QThreadPool::globalInstance()->waitForDone();
        zntForgetPicturesAhead();
    }
};

} // namespace

TEST_F(PicturesAhead, TheSamePicturesAsReadInPlace)
{
    struct Row {
        const char* why;
        QString path;
        bool read;                                   // a picture there
    };
    const Row rows[] = {
        {"a PNG", kAheadResources + QStringLiteral("library_teque_wood_row_bck.png"), true},
        {"a TIFF", kAheadResources + QStringLiteral("reveal-P.tif"), true},
        {"a missing file", kAheadResources + QStringLiteral("no-such-picture.png"), false},
    };
    QStringList paths;
    for (const Row& r : rows)
        paths.append(r.path);
    zntReadPicturesAhead(paths);
    // With the pool drained, an absent result for the missing file means that it could not be
    // read, not that its turn had yet to come.
    QThreadPool::globalInstance()->waitForDone();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<QImage> ahead = zntPictureReadAhead(r.path);
        // Stops the test on a mismatch, since the optional is dereferenced below for the rows
        // marked as read.
        ASSERT_EQ(ahead.has_value(), r.read);
        const QImage served = zntPictureFromFile(r.path);
        if (r.read) {
            EXPECT_EQ(served, *ahead);
            EXPECT_EQ(served, QImage(r.path)) << "what Qt reads from the file";
        } else {
            EXPECT_TRUE(served.isNull());
        }
    }
}

TEST_F(PicturesAhead, AFileReadAheadIsServedFromWhatWasReadUntilForgotten)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/picture.png");
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage blue = red;
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(path));
    zntReadPicturesAhead({path});
    ASSERT_TRUE(waitPictureReadAhead(path));
    // Overwriting the file makes the source of each answer visible: red can only come from the
    // picture read ahead, blue only from the disk.
    ASSERT_TRUE(blue.save(path));
    EXPECT_EQ(zntPictureFromFile(path).pixelColor(0, 0), QColor(Qt::red)) << "read once, at the start";
    EXPECT_EQ(zntPictureFromFile(path).pixelColor(0, 0), QColor(Qt::red)) << "and again";
    zntForgetPicturesAhead();
    EXPECT_FALSE(zntPictureReadAhead(path));
    EXPECT_EQ(zntPictureFromFile(path).pixelColor(0, 0), QColor(Qt::blue)) << "forgotten: read from the file";
}

TEST_F(PicturesAhead, APictureNotReadYetIsReadByTheCallerWithoutWaiting)
{
    const QString wood = kAheadResources + QStringLiteral("library_teque_wood_row_bck.png");
    const QString info = kAheadResources + QStringLiteral("info.png");
    {
        // Held before the request, so the reading is sure to be queued and the checks below do not
        // depend on timing.
        PoolHeld held;
        zntReadPicturesAhead({wood});
        EXPECT_FALSE(zntPictureReadAhead(wood));
        EXPECT_EQ(zntPictureFromFile(wood), QImage(wood)) << "read here while the worker waits";
        held.release();
        EXPECT_TRUE(waitPictureReadAhead(wood)) << "the worker reads it still";
    }
    // Without this the wood picture read in the first block would still be there, and the second
    // block's check that it is absent would fail.
    zntForgetPicturesAhead();
    {
        // Forgotten while waiting: the worker reads nothing more.
        PoolHeld held;
        zntReadPicturesAhead({wood, info});
        zntForgetPicturesAhead();
        held.release();
        // Any reading still queued gets its chance to run here, so the two absent results are
        // final and not just early.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(zntPictureReadAhead(wood));
        EXPECT_FALSE(zntPictureReadAhead(info));
    }
    // Asked again, they are read again.
    zntReadPicturesAhead({wood, info});
    EXPECT_TRUE(waitPictureReadAhead(wood));
    EXPECT_TRUE(waitPictureReadAhead(info));
}
