// The remote metadata search as a view drives it, through the search
// timer, with the application's adapters and sessions and every service on
// a stand-in: the books (their order, sources and price texts) and the
// pictures each kind of search gives; and a search stopped while a request
// or a picture download hangs, which ends at once and asks nothing more.
#include "ui/shared/AppRemoteMDSearchTimer.h"

#include "support/PrintQString.h"
#include "websearch/RemoteSearchCatalogue.h"
#include "websearch/RemoteSearchStandIn.h"

#include <QElapsedTimer>
#include <QTest>

using namespace RemoteSearchTest;

namespace {

using Targets = AppLocalization::cloudMDSearchTargetTypes;

// "SOURCE: title", with " for <price>" in a buyable-book search.
QStringList booksText(const QList<ZNTEBookLib::ZNTEBookRef>& books)
{
    QStringList texts;
    for (const ZNTEBookLib::ZNTEBookRef& book : books) {
        QString text = book->metadataSourceType() + QStringLiteral(": ") + book->title();
        // A book without a price gives an empty text and the line ends after the title; an offer
        // reads "GOOGLE_BOOKS: The Quiet Harbour for 9.99 EUR".
        const QString price = book->valueForKey(QStringLiteral("price")).toString();
        if (!price.isEmpty())
            text += QStringLiteral(" for ") + price;
        texts.append(text);
    }
    return texts;
}

AppBookRef comicBook(const char* title, QList<Pair> identifiers = {})
{
    BookSpec spec;
    spec.title = QString::fromUtf8(title);
    // The type is what sets these books apart from those of quietHarbour(): the comic searches
    // expect Marvel and Comic Vine results, which the metadata searches for ordinary books do not.
    spec.type = QStringLiteral("comic");
    spec.identifiers = std::move(identifiers);
    return bookOf(spec);
}

// Shared by the comic and the book test, since both expect the same three offers in the same
// order.
const QStringList kOffers = {"GOOGLE_BOOKS: The Quiet Harbour for 9.99 EUR", "ITUNES_BOOKS: The Quiet Harbour for 4.99 USD",
                             "AMAZON_BOOKS: The Quiet Harbour for 12.99 EUR"};

AppBookRef quietHarbour(QList<Pair> identifiers)
{
    BookSpec spec;
    spec.title = QStringLiteral("The Quiet Harbour");
    spec.authors = {QStringLiteral("Ann Writer")};
    spec.identifiers = std::move(identifiers);
    return bookOf(spec);
}

// A search a view starts, and the books or pictures it gives.
struct SearchRow {
    // A row expects either books or pictures, and leaves the other list empty. Pictures are told
    // apart by their width in pixels, so the list of widths fixes both which pictures arrived and
    // their order.
    const char* why;
    std::function<void(AppRemoteMDSearchTimer&)> start;
    QStringList books;
    QList<int> widths;
};

class RemoteMDSearchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the timer that is still null
        // at this point is never used.
        if (!mServices.isReady())
            GTEST_SKIP() << mServices.skipReason();
        // Nothing hangs by default; the stop test serves the catalogue again with a hanging
        // request for each of its rows.
        serveCatalogue({});
        mTimer = std::make_unique<AppRemoteMDSearchTimer>(std::make_unique<AppRemoteMDSearch>());
        // Each completion appends its count, so the list shows how often the handler ran as well
        // as what it was told.
        mTimer->completedHandler = [this](qint64 found) { mCompleted.append(found); };
    }

    // The member hides the free function of the same name, so the call inside has to name the
    // namespace.
    void serveCatalogue(const QList<Hanging>& hanging) { RemoteSearchTest::serveCatalogue(mServices, 0, hanging); }

    bool waitForCompleted(int milliseconds = 30000)
    {
        // qWaitFor keeps the event loop running while it waits, which the timer needs to get on
        // with the search; a plain sleep would block it. The result is false if no completion
        // comes in time.
        return QTest::qWaitFor([this] { return !mCompleted.isEmpty(); }, milliseconds);
    }
    // Each search in turn: Completed with its count, its books and pictures.
    template <std::size_t N>
    void checkSearches(const SearchRow (&rows)[N])
    {
        for (const SearchRow& r : rows) {
            SCOPED_TRACE(r.why);
            // Has to happen before the start: a count left over from the row before would end the
            // wait at once, and the results would be read too early.
            mCompleted.clear();
            r.start(*mTimer);
            // A fatal failure leaves this function, so the rows after it are not run. It also
            // requires the function to return void.
            ASSERT_TRUE(waitForCompleted());
            EXPECT_EQ(booksText(mTimer->booksFound()), r.books);
            EXPECT_EQ(widthsOf(mTimer->imagesFound()), r.widths);
            // Exactly one completion is allowed, and its count is that of the books, or of the
            // pictures when no books are expected. The first comic row lists 11 books and so
            // expects the single entry 11.
            EXPECT_EQ(mCompleted, QList<qint64>{r.books.isEmpty() ? r.widths.size() : r.books.size()});
        }
    }
    // Waits until no stand-in has taken a new request for 300 ms.
    bool requestsSettle()
    {
        // The clock measures the time since the count last changed. A request seen after 250 ms
        // restarts it, so the wait then lasts until 550 ms at the earliest. If requests keep
        // coming, it gives up after 20 seconds and returns false.
        int seen = requestsEverywhere();
        QElapsedTimer quiet;
        quiet.start();
        return QTest::qWaitFor(
            [&] {
                if (requestsEverywhere() != seen) {
                    seen = requestsEverywhere();
                    quiet.restart();
                }
                return quiet.elapsed() >= 300;
            },
            20000);
    }
    // The requests taken since the counts before, for a failure's message.
    QByteArray requestsSince(const QList<int>& before, qsizetype wikiBefore) const
    {
        // The counts are indexed from 0 but the servers are numbered from 1, hence p + 1. With 2
        // requests before and 4 now, the targets at 2 and 3 are listed. A position missing from
        // the earlier counts reads as 0, so its requests are listed from the start.
        QByteArray out;
        const QList<int> now = mServices.requestsBy();
        for (int p = 0; p < now.size(); ++p)
            for (int i = before.value(p); i < now.at(p); ++i)
                out += "[" + QByteArray::number(p + 1) + "] " + mServices.server(p + 1).targets().value(i) + " ";
        const QList<QByteArray> wikiTargets = mServices.encyclopedia().targets();
        for (qsizetype i = wikiBefore; i < wikiTargets.size(); ++i)
            out += "[wiki] " + wikiTargets.at(i) + " ";
        return out;
    }
    // The encyclopedia is counted apart from the numbered services, so both have to be added for a
    // figure that covers everything.
    int requestsEverywhere() const { return mServices.requests() + int(mServices.encyclopedia().requests().size()); }

    // Declared before the timer, so it is destroyed after it: the search goes away while the
    // servers it talks to still exist.
    StandInServices mServices;
    std::unique_ptr<AppRemoteMDSearchTimer> mTimer;
    QList<qint64> mCompleted;
};

} // namespace

TEST_F(RemoteMDSearchEndToEnd, ComicSearchesGiveEveryServicesBooksAndPictures)
{
    const auto author = std::make_shared<AppBookContributor>(QStringLiteral("Ann Quill"));
    const auto series = std::make_shared<AppBookCollection>(QStringLiteral("Moon Knight"));
    // Known identifiers narrow a search: the title alone gives 11 books, while the Marvel and
    // Comic Vine ids give one book from each of those two services and none from the others. The
    // order inside each list is part of the check, as the lists are compared element by element.
    const SearchRow rows[] = {
        {"a comic's metadata by title: the book services' records, Marvel's comics, then Comic Vine's issues in detail",
         [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookMetadata), comicBook("Night Harbor"), true); },
         {"GOOGLE_BOOKS: The Quiet Harbour", "ITUNES_BOOKS: The Quiet Harbour", "AMAZON_BOOKS: The Quiet Harbour",
          "GOODREADS: The Quiet Harbour", "LIBRARYTHING: The Quiet Harbour", "IEEEXPLORE_META: The Quiet Harbour",
          "MARVEL: Night Harbor #2001", "MARVEL: Night Harbor #2002", "COMICVINE: Moon Knight #1 in detail",
          "COMICVINE: Moon Knight #2 in detail", "COMICVINE: Moon Knight #3"},
         {}},
        {"a comic's metadata by its Marvel and Comic Vine ids",
         [](AppRemoteMDSearchTimer& t) {
             t.search(qint64(Targets::BookMetadata), comicBook("Night Harbor", {id("marvel", "1001"), id("comicvine", "2")}), true);
         },
         {"MARVEL: Night Harbor #1001", "COMICVINE: Moon Knight #2 in detail"}, {}},
        {"a comic's covers: the book services', Marvel's full-size images, then Comic Vine's largest",
         [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookCover), comicBook("Night Harbor"), true); }, {},
         {501, 502, 503, 504, 505, 300, 200, 5, 120, 4, 120}},
        {"an author's pictures: the encyclopedia's 350 px thumbnail first; Marvel's creators bring none",
         [author](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::ContributorImage), author); }, {}, {350, 504, 515, 70}},
        {"a comic series' pictures: the encyclopedia's 600 px thumbnail first",
         [series](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::CollectionImage), series, true); }, {}, {600, 90}},
        {"a comic on sale: the stores' offers; Marvel lists nothing for offers",
         [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BuyableBook), comicBook("Night Harbor", {id("isbn", "9780306406157")}), false); },
         kOffers, {}},
    };
    // The rows run one after another on the same timer, so this also shows that a finished search
    // leaves it ready for the next one.
    checkSearches(rows);
}

TEST_F(RemoteMDSearchEndToEnd, BookSearchesGiveEveryServicesBooksAndPictures)
{
    // Written with hyphens and an upper-case key, where the comic test gives the same number as
    // plain digits under "isbn". Both searches for offers expect the same books.
    const Pair isbn = id("ISBN", "978-0-306-40615-7");
    // Expected both by ISBN and by title with author. A DOI leads to a different set: of these
    // seven services only IEEEXPLORE_META answers it, joined by two that are not in this list.
    const QStringList kEveryBookService = {"GOOGLE_BOOKS: The Quiet Harbour", "ITUNES_BOOKS: The Quiet Harbour", "AMAZON_BOOKS: The Quiet Harbour", "OPENLIBRARY: The Quiet Harbour", "GOODREADS: The Quiet Harbour", "LIBRARYTHING: The Quiet Harbour", "IEEEXPLORE_META: The Quiet Harbour"};
    const auto author = std::make_shared<AppBookContributor>(QStringLiteral("Ann Writer"));
    // Some searches capture the ISBN by reference, which holds because they run inside
    // checkSearches(), before this function returns.
    const SearchRow rows[] = {
        {"metadata by ISBN: every service that takes one, in the sessions' order",
         [&](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookMetadata), quietHarbour({isbn}), true); }, kEveryBookService, {}},
        {"metadata by title and author",
         [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookMetadata), quietHarbour({}), true); }, kEveryBookService, {}},
        {"an article by its DOI",
         [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookMetadata), quietHarbour({id("DOI", "10.1000/qh1")}), true); },
         {"DOI_NEGOTIATOR: The Quiet Harbour", "SPRINGER_META: The Quiet Harbour", "IEEEXPLORE_META: The Quiet Harbour"}, {}},
        {"covers: each service's, in the sessions' order",
         [&](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookCover), quietHarbour({isbn}), true); }, {}, {501, 502, 503, 504, 505, 506}},
        {"an author's pictures: the encyclopedia's first, then OpenLibrary's, GoodReads' and Comic Vine's",
         [author](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::ContributorImage), author); }, {}, {350, 504, 515, 70}},
        {"offers: the stores' books with their prices",
         [&](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BuyableBook), quietHarbour({isbn}), false); }, kOffers, {}},
    };
    checkSearches(rows);
}

TEST_F(RemoteMDSearchEndToEnd, StoppedWhileARequestOrADownloadHangsItEndsAtOnceAndAsksNothingMore)
{
    StandInServer* marvel = &mServices.server(kMarvelPosition);
    StandInServer* comicVine = &mServices.server(kComicVinePosition);
    StandInServer* wiki = &mServices.encyclopedia();
    const auto author = std::make_shared<AppBookContributor>(QStringLiteral("Ann Quill"));
    struct Row {
        const char* why;
        StandInServer* server;
        // The start of a request's target, not the whole of it: "/" fits whatever the encyclopedia
        // is asked first, while "/api/issue/4000-2/" picks out the detail request for one issue.
        QByteArray hanging;
        std::function<void(AppRemoteMDSearchTimer&)> start;
    };
    const auto comicMetadata = [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookMetadata), comicBook("Night Harbor"), true); };
    const auto comicCovers = [](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::BookCover), comicBook("Night Harbor"), true); };
    const auto authorPictures = [author](AppRemoteMDSearchTimer& t) { t.search(qint64(Targets::ContributorImage), author); };
    // The rows stop the search at different stages, in a name search, a detail request or a
    // picture download, and on different servers, since each stage has its own wait to break off.
    const Row rows[] = {
        {"waiting for Comic Vine's name search", comicVine, "/api/issues/", comicMetadata},
        {"waiting for a Comic Vine detail", comicVine, "/api/issue/4000-2/", comicMetadata},
        {"downloading a Comic Vine picture", comicVine, "/img/1.png", comicCovers},
        {"downloading a Marvel picture", marvel, "/img/2001b.png", comicCovers},
        {"waiting for the encyclopedia", wiki, "/", authorPictures},
        {"downloading the encyclopedia's picture", wiki, "/pic/", authorPictures},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Served anew for each row, so that the request that hangs is the one this row names.
        serveCatalogue({{r.server, r.hanging}});
        mCompleted.clear();
        // Taken before the start, so the wait below looks at requests of this search and cannot be
        // satisfied by one an earlier row sent to the same server.
        const qsizetype before = r.server->requests().size();
        r.start(*mTimer);
        // Starting returns while the search is still under way; a search that had already ended
        // would leave nothing to stop.
        ASSERT_TRUE(mTimer->isRunning());
        // The stop has to fall while the chosen request hangs, so the test first waits until the
        // server has received it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // One copy of the list supplies both ends of the range; taking them from two
                // separate calls would mix iterators of different lists.
                const QList<QByteArray> targets = r.server->targets();
                return std::any_of(targets.begin() + before, targets.end(), [&](const QByteArray& t) { return t.startsWith(r.hanging); });
            },
            20000));
        // The other services' requests, sent before the stop, are all in
        // before it: a request a stand-in took in late would count as one
        // asked after it.
        ASSERT_TRUE(requestsSettle());
        // Ended within the call (remote_search_bench times it against its goal).
        mTimer->abort();
        // No event loop runs between the stop and this check, so the completion must have been
        // delivered inside abort(). Its count is 0 even if some services had answered before the
        // stop, and the single entry rules out a second completion.
        EXPECT_EQ(mCompleted, QList<qint64>{0});
        EXPECT_FALSE(mTimer->isRunning());
        // The baseline is taken after the stop, with the requests sent earlier already counted, so
        // a higher figure later means that something was asked after the stop.
        const int asked = requestsEverywhere();
        // Kept per server beside the total, because the total shows that something was asked but
        // not whom. These counts let the failure message name the targets.
        const QList<int> askedBy = mServices.requestsBy();
        const qsizetype askedWiki = wiki->requests().size();
        waitOut(200);                                // a worker still asking after the stop would have asked by now
        // The message is put together only if the comparison fails, so requestsSince() then lists
        // what arrived after the baseline.
        EXPECT_EQ(requestsEverywhere(), asked) << "nothing asked once stopped; asked: " << requestsSince(askedBy, askedWiki).constData();
    }
}
