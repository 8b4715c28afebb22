// The remote metadata search against the eleven services on a stand-in:
// the services answer in any order and the results keep the sessions'
// order; a search stopped while every request hangs closes every
// connection, and the next one runs as usual.
#include "websearch/RemoteSearchStandIn.h"

#include "support/PrintQString.h"


using namespace RemoteSearchTest;

namespace {

class RemoteMDSearchStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mServices.isReady())
            GTEST_SKIP() << mServices.skipReason();
        // Made after the check, so a skipped test has no search at all.
        mSearch = std::make_unique<AppRemoteMDSearch>();
        mSearch->setAdapters(standInAdapters(*mSearch, 2));
    }

    // A comic is asked of every session but Springer's.
    void searchComic()
    {
        BookSpec comic;
        comic.type = QStringLiteral("comic");
        comic.identifiers = {id("ISBN", "9780306406157")};
        mSearch->searchBookMetadata(bookOf(comic), true);
        ASSERT_TRUE(mSearch->isRunning());
    }

    static QStringList comicServices()
    {
        return {"listItemsByGoogleBooks", "listItemsByiTunes", "listItemsByAmazon", "listItemsByOpenLibrary",
                "listItemsByGoodReads",   "listItemsByLibraryThing", "listItemsByDOI", "listItemsByIEEEXPlore",
                "listItemsByMarvel",      "searchMetaByComicVine"};
    }

    StandInServices mServices;
    std::unique_ptr<AppRemoteMDSearch> mSearch;
};

} // namespace

TEST_F(RemoteMDSearchStandIn, EveryServiceIsAskedThroughItsOwnSession)
{
    mServices.answerAfter([](int) { return 0; });
    searchComic();
    ASSERT_TRUE(waitUntilEnded(*mSearch));
    // Two requests from each adapter asked; the zero is position 8.
    EXPECT_EQ(mServices.requestsBy(), (QList<int>{2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2})) << "Springer is asked for academic works only";
    for (int p = 1; p <= StandInServices::kServices; ++p) {
        for (const QByteArray& target : mServices.server(p).targets())
            EXPECT_TRUE(target.contains(markerOf(p).toUtf8())) << target.constData();
    }
    EXPECT_EQ(fromOf(mSearch->metadataFound()), comicServices());
}

TEST_F(RemoteMDSearchStandIn, AnswersInReverseOrderGiveTheResultsOfAnOrderedRun)
{
    // Position 1 waits 8 and position 11 waits 88, so the answers tend to come in session order.
    mServices.answerAfter([](int position) { return position * 8; });
    searchComic();
    ASSERT_TRUE(waitUntilEnded(*mSearch));
    const QStringList inOrder = fromOf(mSearch->metadataFound());
    EXPECT_EQ(inOrder, comicServices());

    // Now position 1 waits 88 and position 11 waits 8: the last session answers first.
    mServices.answerAfter([](int position) { return (12 - position) * 8; });
    // Repeated because thread timing varies. The same search object is used throughout, so results
    // kept from an earlier run would show up too.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        searchComic();
        ASSERT_TRUE(waitUntilEnded(*mSearch));
        ASSERT_EQ(fromOf(mSearch->metadataFound()), inOrder);
    }
}

TEST_F(RemoteMDSearchStandIn, AbortClosesEveryConnectionAndTheNextSearchRuns)
{
    mServices.answerAfter([](int) { return 30000; });
    searchComic();
    // Every stand-in has its request: each adapter now waits for its answer.
    ASSERT_TRUE(StandInServices::waitFor([this] { return mServices.requests() == 10; }));
    mSearch->abort();
    // Checked without waiting: abort() has to have stopped the run by the time it returns.
    EXPECT_FALSE(mSearch->isRunning());
    EXPECT_TRUE(mSearch->metadataFound().isEmpty());
    EXPECT_EQ(mServices.requestsBy(), (QList<int>{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1})) << "no adapter went on to its second request";
    EXPECT_TRUE(StandInServices::waitFor([this] { return mServices.closedConnections() == mServices.connections(); }))
        << mServices.closedConnections() << " of " << mServices.connections() << " connections closed";

    // Without this the next search would hang as the aborted one did.
    mServices.answerAfter([](int) { return 0; });
    searchComic();
    ASSERT_TRUE(waitUntilEnded(*mSearch));
    EXPECT_EQ(fromOf(mSearch->metadataFound()), comicServices());
}
