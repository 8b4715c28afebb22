// The remote metadata search with the application's adapters when one
// service answers a very long list of small volumes (well inside the answer
// cap): the join of what the services found takes time in proportion to the
// records, and a stop ends the search soon whatever was answered, without
// abort() waiting for it.
#include "websearch/RemoteSearchCatalogue.h"

#include "support/PrintQString.h"
#include "webservices/googlebooks/ZNTGoogleBooksQueryResult.h"

#include <ctime>

using namespace RemoteSearchTest;

namespace {

class RemoteMDSearchLargeAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mServices.isReady())
            GTEST_SKIP() << mServices.skipReason();
        mSearch = std::make_unique<AppRemoteMDSearch>();   // the application's adapters
    }

    void serveVolumes(int count) { serveSmallVolumes(mServices, count); }

    // A book with an ISBN and an OCLC number: Google Books is asked for
    // each, so every volume comes twice.
    void searchBook()
    {
        BookSpec spec;
        spec.identifiers = {id("ISBN", "9780306406157"), id("OCLC", "4242")};
        mSearch->searchBookMetadata(bookOf(spec), true);
        ASSERT_TRUE(mSearch->isRunning());
    }

    // Waits for the run to end (a stopped one included); false after milliseconds.
    bool waitForEnd(int milliseconds) const
    {
        return StandInServices::waitFor([this] { return mSearch->hasEnded(); }, milliseconds);
    }

    StandInServices mServices;
    std::unique_ptr<AppRemoteMDSearch> mSearch;
};

} // namespace

TEST_F(RemoteMDSearchLargeAnswers, EveryVolumeIsKeptOnceHoweverLongTheAnswer)
{
    // Bounds for "does not hang" only: comparing every new record with every
    // kept one took most of a minute for 10,000 volumes.
    for (const int count : {1000, 10000, 100000}) {
        SCOPED_TRACE(count);
        serveVolumes(count);
        QElapsedTimer clock;
        clock.start();
        searchBook();
        ASSERT_TRUE(waitForEnd(60000)) << "still joining after " << clock.elapsed() << " ms";
        const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> found = mSearch->metadataFound();
        ASSERT_EQ(found.size(), count) << "each volume came twice";
        const auto volumeId = [](const ZNTWebServicesCoreLib::ZNTWSObjectRef& record) {
            return std::dynamic_pointer_cast<ZNTGoogleBooksLib::ZNTGoogleBook>(record)->id();
        };
        EXPECT_EQ(volumeId(found.first()), QStringLiteral("v0"));
        EXPECT_EQ(volumeId(found.last()), QStringLiteral("v%1").arg(count - 1)) << "in the order the service gave them";
    }
}

TEST_F(RemoteMDSearchLargeAnswers, AbortReturnsAtOnceAndTheSearchEndsSoonWhateverWasAnswered)
{
    serveVolumes(100000);
    // The work of the whole run, unstopped, in processor time (the
    // program's threads and the stand-in's): a stopped search is told by
    // the work it still does, which a busy machine does not stretch the way
    // it stretches the time on the clock.
    const auto processorMs = [] { return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC; };
    const qint64 wholeStart = processorMs();
    searchBook();
    ASSERT_TRUE(waitForEnd(60000));
    const qint64 wholeMs = processorMs() - wholeStart;

    // Stopped while the second answer is read, converted into records,
    // joined, or once the pass is over: the search is meant to end within
    // 200 ms; the bound here only catches a search that goes on with its
    // work (freeing the records of both answers alone took up to 215 ms on
    // a quiet machine, where the whole run takes several seconds).
    const qint64 boundMs = std::max<qint64>(1000, wholeMs / 2);
    for (const int afterMs : {0, 150, 300, 450}) {
        SCOPED_TRACE(afterMs);
        const qsizetype before = mServices.server(1).requests().size();
        searchBook();
        ASSERT_TRUE(StandInServices::waitFor([&] { return mServices.server(1).requests().size() >= before + 2; }, 30000));
        QThread::msleep(afterMs);
        const bool runningAtStop = mSearch->isRunning();
        const qint64 stoppedAt = processorMs();
        QElapsedTimer clock;
        clock.start();
        mSearch->abort();
        const qint64 abortMs = clock.elapsed();
        EXPECT_FALSE(mSearch->isRunning());
        EXPECT_LT(abortMs, 2000) << "abort waited for the search";
        ASSERT_TRUE(waitForEnd(30000)) << "the stopped search went on";
        EXPECT_LT(processorMs() - stoppedAt, boundMs) << "the stopped search went on with its work (the whole run took "
                                                      << wholeMs << " ms of processor time)";
        if (runningAtStop && 4 * afterMs < wholeMs)
            EXPECT_LT(mSearch->metadataFound().size(), 100000) << "the stopped search joined every record";
    }

    // The next search runs as usual.
    serveVolumes(10);
    searchBook();
    ASSERT_TRUE(waitForEnd(20000));
    EXPECT_EQ(mSearch->metadataFound().size(), 10);
}

TEST(RemoteSearchPageConversion, AVeryLongPageIsConvertedOnlyUntilTheSearchStops)
{
    // The conversion of a page into records asks the stop check before each
    // record, so a stopped search does not convert 100,000 volumes.
    auto page = std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBooksQueryResult>(JsonItem::parse(smallVolumes(1000)));
    struct Row { const char* why; int stopAfter; qsizetype records; };
    const Row rows[] = {
        {"no stop check", -1, 1000},
        {"stopped before the conversion", 0, 0},
        {"stopped after three records", 3, 3},
        {"never stopped", 5000, 1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        int asked = 0;
        if (r.stopAfter < 0)
            page->setStopCheck(nullptr);
        else
            page->setStopCheck([&asked, &r] { return asked++ >= r.stopAfter; });
        EXPECT_EQ(page->items().size(), r.records);
    }
}

TEST(RemoteMDSearchIdentity, RecordsAreTheSameExactlyWhenTheirIdentityKeysAre)
{
    using ZNTGoogleBooksLib::ZNTGoogleBook;
    const auto volume = [](const char* id) {
        Dictionary data = Dictionary::create();
        data.setValue(QStringLiteral("id"), QString::fromLatin1(id));
        return std::make_shared<ZNTGoogleBook>(data);
    };
    struct Row { const char* why; ZNTWebServicesCoreLib::ZNTWSObjectRef a, b; bool same; };
    const Row rows[] = {
        {"same volume id", volume("abc"), volume("abc"), true},
        {"volume ids differ by letter case", volume("abc"), volume("ABC"), false},
        {"different classes, same properties", volume("abc"), std::make_shared<ZNTWebServicesCoreLib::ZNTWSObject>(volume("abc")->data()),
         false},
        {"records without identity, same properties", markerRecord("x"), markerRecord("x"), true},
        {"records without identity, other properties", markerRecord("x"), markerRecord("y"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.a->equal(r.b.get()), r.same);
        if (r.a->identityKey() && r.b->identityKey())
            EXPECT_EQ(*r.a->identityKey() == *r.b->identityKey(), r.same);
    }
}
