// Work cut into parts that run at once: the parts cover every item once,
// in order, and every part runs before run() returns.
#include "core/InParallel.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

TEST(InParallel, PartsCoverEveryItemOnceInOrder)
{
    struct Case {
        qsizetype count;
        int parts;
    };
    // {3, 8} has more parts than items, so some slices must be empty. {7, 3} and {1000001, 8} do
    // not divide evenly: seven items must come out as two parts of 2 and one of 3.
    const Case cases[] = {{0, 1}, {1, 1}, {5, 5}, {7, 3}, {10, 4}, {1000001, 8}, {3, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items in " << c.parts << " parts");
        // Carries the end of one part to the start of the next. Starting at 0, matching at each
        // step and finishing at the count together rule out gaps, overlaps and lost items.
        qsizetype next = 0;
        qsizetype smallest = c.count;
        qsizetype largest = 0;
        for (int part = 0; part < c.parts; ++part) {
            const auto [first, end] = InParallel::slice(c.count, c.parts, part);
            EXPECT_EQ(first, next);
            EXPECT_LE(first, end);
            smallest = std::min(smallest, end - first);
            largest = std::max(largest, end - first);
            next = end;
        }
        EXPECT_EQ(next, c.count);
        EXPECT_LE(largest - smallest, 1);            // nearly equal sizes
    }
}

TEST(InParallel, PartsFollowTheCountAndTheProcessors)
{
    // Expectations are given in terms of this machine's processors, with a floor of one, so that
    // the test holds on a machine with a single one.
    const int processors = std::max(1, QThread::idealThreadCount());
    EXPECT_EQ(InParallel::parts(0, 100), 1);
    EXPECT_EQ(InParallel::parts(99, 100), 1);
    // The division rounds down: 250 items at 100 a part make 2 parts, since a third would fall
    // short of the minimum. For 99 items it gives 0, which is raised to 1.
    EXPECT_EQ(InParallel::parts(250, 100), std::min(2, processors));
    EXPECT_EQ(InParallel::parts(1000000, 100), processors);
    EXPECT_EQ(InParallel::parts(10, 0), std::min(10, processors));   // no minimum: one item a part at least
}

TEST(InParallel, RunsEveryPartOnceBeforeReturning)
{
    for (const int parts : {1, 2, 7}) {
        // Counts instead of flags, so that a part run twice is seen too. They are atomic because
        // parts may run at the same time.
        std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
        const Qt::HANDLE caller = QThread::currentThreadId();
        std::atomic<bool> firstOnCaller{false};
        // The callback refers to locals of this loop, so it relies on run() not returning while a
        // part is still at work. Part 0 must run on the calling thread.
        InParallel::run(parts, [&](int part) {
            if (part == 0)
                firstOnCaller = QThread::currentThreadId() == caller;
            QThread::yieldCurrentThread();
            runs[size_t(part)].fetch_add(1);
        });
        for (int part = 0; part < parts; ++part)
            EXPECT_EQ(runs[size_t(part)].load(), 1) << "part " << part << " of " << parts;
        EXPECT_TRUE(firstOnCaller.load());
    }
}

// No two items compare equal, because their places differ. A sort that is not stable therefore
// still has one right answer, and std::sort can supply it.
TEST(InParallel, SortGivesTheOneOrderOfAStrictTotalOrder)
{
    // Keys with many equal ones, ties broken by the item's first place: one
    // order only, whatever the parts and the rounds of merging.
    struct Item {
        quint32 key = 0;
        quint32 at = 0;
    };
    const auto before = [](const Item& a, const Item& b) { return a.key != b.key ? a.key < b.key : a.at < b.at; };
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(999), qsizetype(5003), qsizetype(100000)}) {
        // The first minimum lets the larger counts split into parts; the second, 2^40, is beyond
        // every count here and leaves one part.
        for (const qsizetype perPart : {qsizetype(1000), qsizetype(1) << 40}) {
            SCOPED_TRACE(testing::Message() << count << " items, at least " << perPart << " a part");
            std::vector<Item> items(static_cast<size_t>(count));
            quint32 state = 12345;
            for (size_t i = 0; i < items.size(); ++i) {
                // The multiplication wraps in unsigned arithmetic, which is well defined. The
                // remainder by 97 leaves so few keys that 100,000 items hold about a thousand of
                // each.
                state = state * 1103515245u + 12345u;
                items[i] = Item{(state >> 16) % 97, quint32(i)};
            }
            std::vector<Item> expected = items;
            std::sort(expected.begin(), expected.end(), before);
            InParallel::sort(items.data(), count, perPart, before);
            ASSERT_EQ(items.size(), expected.size());
            for (size_t i = 0; i < items.size(); ++i) {
                // The place alone identifies an item, so comparing it also covers the key.
                ASSERT_EQ(items[i].at, expected[i].at) << "at " << i;
            }
        }
    }
}
