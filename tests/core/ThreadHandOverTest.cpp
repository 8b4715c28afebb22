// Calls posted to another thread's object through ThreadHandOver::invoke:
// a blocking call runs there and its caller goes on with what it did; one
// after another from the same place of the caller (a thread sanitizer build
// reported the caller's next use of its own stack against Qt's reading of
// it after the call).
#include "core/ThreadHandOver.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct WorkerThread {
    WorkerThread()
    {
        thread.start();
        object.moveToThread(&thread);
    }
    ~WorkerThread()
    {
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject object;
};

} // namespace

TEST(ThreadHandOver, BlockingCallsRunOnTheObjectsThreadAndTheCallerSeesTheirWork)
{
    WorkerThread worker;
    struct Row {
        const char* why;
        int calls;
    };
    const Row rows[] = {{"one call", 1}, {"calls from one place, one after another", 50}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QList<int> written;                          // plain: the calls write it in turn
        QThread* ranOn = nullptr;
        for (int i = 0; i < row.calls; ++i) {
            const bool posted = ThreadHandOver::invoke(
                &worker.object,
                [&written, &ranOn, i] {
                    written.append(i * i);
                    ranOn = QThread::currentThread();
                },
                Qt::BlockingQueuedConnection);
            ASSERT_TRUE(posted);
            ASSERT_EQ(written.size(), i + 1) << "the call ran before the caller went on";
            EXPECT_EQ(written.last(), i * i);
            EXPECT_EQ(ranOn, &worker.thread);
        }
    }
}

TEST(ThreadHandOver, QueuedCallsRunInTheirOrderOnTheObjectsThread)
{
    WorkerThread worker;
    QList<int> written;
    for (int i = 0; i < 20; ++i)
        ThreadHandOver::invoke(&worker.object, [&written, i] { written.append(i); });
    // A blocking call after them runs after them.
    ThreadHandOver::invoke(&worker.object, [&written] { written.append(-1); }, Qt::BlockingQueuedConnection);
    QList<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.append(i);
    expected.append(-1);
    EXPECT_EQ(written, expected);
}
