// The contributor form's web look-ups against stand-ins: the search terms,
// the author records of both services made into a description, a web page
// and a portrait, a name the services do not know, the encyclopedia page in
// the library's language, the web-search plugin's address; one look-up at a
// time, and a cancelled or abandoned look-up reports nothing.
#include "ui/forms/ContributorWebLookup.h"

#include "AuthorServicesStandIn.h"
#include "FormsLibrarySupport.h"
#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "http/Fetcher.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"

#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using Answer = StandInServer::Answer;
using Kind = ContributorWebLookup::Kind;

namespace {

// Flattens a location into "label|content|type" so that one comparison covers all three parts. A
// null reference gives "none", while absent content reads as an empty middle part, so this text
// cannot tell absent content from empty content.
QString pageText(const DBLocationRef& page)
{
    if (!page)
        return QStringLiteral("none");
    return page->label() + u'|' + QString::fromUtf8(page->content().value_or(QByteArray())) + u'|' + page->dataType();
}

// Keeps each notification as its name, a blank and the left half of the Pair it carries. Data of
// another type would turn into a default Pair here, because QVariant::value falls back to a
// default-constructed value instead of failing.
class Posted : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    bool handleNotification(const QString& name, const QVariant&, const QVariant& data) override
    {
        const Pair pair = data.value<Pair>();
        posted.append(name + u' ' + pair.left.toString());
        return true;
    }
    QStringList posted;
};

// Holds the program's one network thread inside a request of its own until
// released (or until a bound, should the code under test wait on it): the
// cancel of a look-up's request, which that thread carries out, cannot end
// it meanwhile, so its worker is still waiting.
class NetworkThreadHeld {
public:
    // Starts a request whose end callback blocks the thread it runs on. The callback captures the
    // shared state by value, so the mutex and the flags live as long as the callback does.
    explicit NetworkThreadHeld(const QString& address)
    {
        HTTP::FetchRequest request = HTTP::FetchRequest::get(QUrl(address));
        request.ended = [state = mState](const HTTP::FetchResult&) {
            // The mutex is held while the flag is set, and wait_for gives it up while sleeping;
            // that is what lets waitUntilHeld see the flag and release set the other one.
            std::unique_lock lock(state->mutex);
            state->held = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->released; });
        };
        mJob = HTTP::Fetcher::shared().start(request);
    }
    // The release has to come before the wait. The other way round, the wait would sit until the
    // callback's own 20-second bound ran out.
    ~NetworkThreadHeld()
    {
        release();
        mJob->wait();
    }
    // Waits until the network thread is held; whether it is.
    bool waitUntilHeld()
    {
        std::unique_lock lock(mState->mutex);
        // The predicate is tested before the first sleep, so a hold that began before this call is
        // noticed although its notification has already gone by.
        return mState->changed.wait_for(lock, std::chrono::seconds(30), [&] { return mState->held; });
    }
    void release()
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // callback's test of the flag and its going to sleep.
        const std::lock_guard lock(mState->mutex);
        mState->released = true;
        mState->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
    HTTP::FetchJobRef mJob;
};

// Every service of the look-ups at one stand-in.
class ContributorLookups : public ::testing::Test {
protected:
    void SetUp() override { mCentre.add(&mPosted); }
    // Runs before the fixture's members are destroyed, so a worker that still needs the server or
    // the notification centre is found here, while both exist.
    void TearDown() override { EXPECT_TRUE(ContributorWebLookup::testOnlyWaitForWorkers(20000)) << "no worker left behind"; }

    struct Outcome {
        QStringList pages;
        QList<ContributorWebLookup::AuthorFound> authors;
        // A count and not a flag, so that a look-up reporting its end twice shows up as 2.
        int finished = 0;
    };
    // Records what lookup reports into outcome.
    static void record(ContributorWebLookup& lookup, Outcome& outcome)
    {
        // The handlers hold outcome by reference, so it has to be alive whenever a report may
        // still arrive.
        lookup.pageFoundHandler = [&outcome](const QString& address) { outcome.pages.append(address); };
        lookup.authorFoundHandler = [&outcome](const ContributorWebLookup::AuthorFound& found) { outcome.authors.append(found); };
        lookup.finishedHandler = [&outcome] { ++outcome.finished; };
    }
    // One look-up to its end.
    Outcome lookUp(Kind kind, const QString& name, const FolderItem& library = FolderItem())
    {
        // Runs one look-up from start to finish on the calling thread and hands back what it
        // reported. Every test that uses it thereby also checks that the look-up starts, counts as
        // running at once, and ends exactly one time.
        ContributorWebLookup lookup(library, &mCentre);
        Outcome outcome;
        record(lookup, outcome);
        EXPECT_TRUE(lookup.start(kind, name));
        EXPECT_TRUE(lookup.isRunning());
        // qWaitFor keeps the event loop turning while it waits, so reports queued for this thread
        // can be delivered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.finished > 0; }, 30000)) << "it ends";
        EXPECT_FALSE(lookup.isRunning());
        // Whatever is still queued gets its chance to land before the count is checked; a second
        // end report would otherwise go unnoticed.
        deliverQueued();
        EXPECT_EQ(outcome.finished, 1) << "once";
        return outcome;
    }

    // "Slow Lee" answered long after any wait of a test: a worker that ends
    // did so because the cancel ended its request.
    void answerSlowLeeNever()
    {
        // The route is written with the name percent-encoded, as it stands in the request. The
        // delay of 600'000 ms is ten minutes, against 60 seconds for the longest wait on workers
        // in these tests.
        mServer.route("GET", "/api/author_url/Slow%20Lee", [](const StandInServer::Request&) {
            StandInServer::Answer answer = StandInServer::Answer::ok("<GoodreadsResponse/>", "text/xml");
            answer.delayMs = 600'000;
            return answer;
        });
    }

    AuthorServicesStandIn mServices;
    // A reference into mServices, which therefore has to be declared before it.
    StandInServer& mServer = mServices.server;
    ZNTCoreNotificationLib::ZNTNotificationCenter mCentre;
    Posted mPosted;
};

} // namespace

TEST(ContributorLookupTerms, TheWebSearchQuotesTheNameTheEncyclopediaTakesItAsItIs)
{
    struct Row { const char* name; QStringList web; QStringList wikipedia; };
    // The web search yields one term, the name between quotes with nothing trimmed or escaped: the
    // quotes around Bo stay as they are inside the added ones. An empty name still yields one
    // term, the bare pair of quotes, and not an empty list.
    const Row rows[] = {
        {"Ann Lee", {"\"Ann Lee\""}, {"Ann Lee"}},
        {"", {"\"\""}, {""}},
        {" Ann \"Bo\" Lee ", {"\" Ann \"Bo\" Lee \""}, {" Ann \"Bo\" Lee "}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ContributorWebLookup::webSearchTerms(QString::fromUtf8(r.name)), r.web);
        EXPECT_EQ(ContributorWebLookup::wikipediaTerms(QString::fromUtf8(r.name)), r.wikipedia);
    }
}

TEST_F(ContributorLookups, AnAuthorRecordBecomesADescriptionAWebPageAndAPortrait)
{
    const QString base = mServer.url(QString());
    const Outcome libraryThing = lookUp(Kind::LibraryThing, QStringLiteral("Jean Dupont"));
    ASSERT_EQ(libraryThing.authors.size(), 1);
    const QStringList lines = libraryThing.authors.first().description.split(u'\n');
    // The summary, four captioned lines and an empty last entry make six: the description ends in
    // a line break, and split returns the empty text after it. Captions without a value, such as
    // "Education:", keep their line.
    ASSERT_EQ(lines.size(), 6) << libraryThing.authors.first().description.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QLatin1String("Jean Dupont")) && lines.at(0).contains(QLatin1String("1980"))) << lines.at(0).toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"Nationality:French;  Belgian", "Education:", "Awards:Prix A; Prix B", "Residences:", ""}));
    EXPECT_EQ(pageText(libraryThing.authors.first().webPage), QStringLiteral("LibraryThing|") + base + QStringLiteral("/author/dupontjean|urlType"));
    EXPECT_TRUE(libraryThing.authors.first().portrait.isNull()) << "LibraryThing gives no portrait";
    // The first request asks by surname: "Jean Dupont" goes out as name=Dupont.
    EXPECT_TRUE(mServer.targets().first().contains("name=Dupont")) << mServer.targets().first().toStdString();

    // The name is asked for in lower case, yet the description must hold "Jean Dupont", so its
    // spelling comes from the record and not from what was typed.
    const Outcome goodReads = lookUp(Kind::GoodReads, QStringLiteral("jean dupont"));
    ASSERT_EQ(goodReads.authors.size(), 1);
    const ContributorWebLookup::AuthorFound& found = goodReads.authors.first();
    EXPECT_FALSE(found.description.isEmpty());
    EXPECT_FALSE(found.description.contains(u'\n')) << "without a biography, the summary alone";
    EXPECT_TRUE(found.description.contains(QLatin1String("Jean Dupont")));
    EXPECT_EQ(pageText(found.webPage), QStringLiteral("GoodReads|") + base + QStringLiteral("/gr/77|urlType"));
    EXPECT_EQ(found.portrait.size(), QSize(30, 40)) << "the largest picture the record offers";
}

TEST_F(ContributorLookups, ANameTheServicesDoNotKnowFindsNothing)
{
    for (const Kind kind : {Kind::LibraryThing, Kind::GoodReads, Kind::Wikipedia}) {
        SCOPED_TRACE(int(kind));
        // The reply is a MediaWiki one that reports its title as missing. Finding nothing is still
        // an ordinary end, since lookUp insists on one finished report for each kind.
        mServer.fallback(Answer::ok(readFile(QStringLiteral(FV_SOURCE_DIR "/tests/webservices/mediawiki/data/info_first_title_missing.json")),
                                    "application/json"));
        const Outcome outcome = lookUp(kind, QStringLiteral("Nobody"));
        EXPECT_TRUE(outcome.authors.isEmpty());
        EXPECT_TRUE(outcome.pages.isEmpty());
    }
    // A server error has to end a look-up just as an unknown name does: one finished report and no
    // author.
    mServer.fallback(Answer::withStatus(500));
    for (const Kind kind : {Kind::LibraryThing, Kind::GoodReads}) {
        SCOPED_TRACE("a failing service");
        const Outcome outcome = lookUp(kind, QStringLiteral("Zed Ross"));
        EXPECT_TRUE(outcome.authors.isEmpty());
    }
}

TEST_F(ContributorLookups, TheEncyclopediaAndTheWebSearchUseTheLibrarysLanguage)
{
    FormsLibrary library(QStringLiteral("Lib"));
    // No language is set on the library itself here; the three books marked "de" supply the one
    // that the look-ups are expected to use.
    for (const char* title : {"Eins", "Zwei", "Drei"})
        library.addBook(QString::fromLatin1(title), QStringLiteral("de"));
    mServer.fallback(Answer::ok(readFile(QStringLiteral(FV_SOURCE_DIR "/tests/webservices/mediawiki/data/info_two_pages.json")),
                                "application/json"));
    const Outcome page = lookUp(Kind::Wikipedia, QStringLiteral("Ann Lee"), FolderItem(library.folder));
    // The title Nil belongs to the canned reply and has nothing to do with Ann Lee. The target of
    // the request is therefore checked as well, to show that the language and the name were really
    // sent.
    EXPECT_EQ(page.pages, QStringList{"https://de.encyclopedia.example/wiki/Nil"});
    ASSERT_FALSE(mServer.targets().isEmpty());
    EXPECT_TRUE(mServer.targets().last().startsWith("/de/")) << mServer.targets().last().toStdString();
    EXPECT_TRUE(mServer.targets().last().contains("Ann%20Lee")) << mServer.targets().last().toStdString();

    // A plugin that prints what it was given, in resources of the test's own
    // (made after the library, whose creation reads the shipped ones).
    TestResources resources;
    // The script prints the query and the language it received into the address, so the posted
    // address shows both values as the plugin got them.
    resources.add(QStringLiteral("websearchplugin/googleSearch.fvsrch"),
                  "// Folvane WebSearch Plugin\nprint('https://search.test/?q=' + query + '&l=' + language);\n");
    const Outcome web = lookUp(Kind::WebSearch, QStringLiteral("Ann Lee"), FolderItem(library.folder));
    EXPECT_TRUE(web.pages.isEmpty() && web.authors.isEmpty()) << "the plugin's run posts the address";
    // The look-up's end and the plugin's post are separate events, so the post needs a wait of its
    // own after lookUp has returned.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !mPosted.posted.isEmpty(); }, 30000));
    // The term "Ann Lee" with its quotes arrives percent-encoded: %22 for each quote and %20 for
    // the blank.
    EXPECT_EQ(mPosted.posted, QStringList{"showURLRequired https://search.test/?q=%22Ann%20Lee%22&l=de"});
}

TEST_F(ContributorLookups, OneLookUpAtATimeAndACancelledOneReportsNothing)
{
    answerSlowLeeNever();
    ContributorWebLookup lookup(FolderItem(), &mCentre);
    Outcome outcome;
    record(lookup, outcome);
    ASSERT_TRUE(lookup.start(Kind::GoodReads, QStringLiteral("Slow Lee")));
    // Waiting for the request to arrive makes sure that the cancel meets a request under way and
    // not a worker that has yet to ask.
    ASSERT_TRUE(mServer.waitForRequests(1));
    EXPECT_FALSE(lookup.start(Kind::LibraryThing, QStringLiteral("Jean Dupont"))) << "dropped while one runs";
    lookup.cancel();
    // No event is processed between the cancel and this check, so the look-up must count as
    // stopped straight away, before its worker has ended.
    EXPECT_FALSE(lookup.isRunning());
    EXPECT_TRUE(ContributorWebLookup::testOnlyWaitForWorkers(60'000)) << "the request under way ended, and its worker";
    deliverQueued();                                 // what the ended worker queued has landed
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_TRUE(outcome.authors.isEmpty());
    // The single target is the slow request. The refused LibraryThing look-up sent nothing either,
    // or there would be two.
    EXPECT_EQ(mServer.targets().size(), 1) << "nothing asked after the cancel";

    // The same object is used again with its handlers still in place. As finished is still 0,
    // reaching 1 can only come from this second look-up.
    ASSERT_TRUE(lookup.start(Kind::LibraryThing, QStringLiteral("Jean Dupont"))) << "free again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.finished == 1; }, 30000));
    EXPECT_EQ(outcome.authors.size(), 1);
}

TEST_F(ContributorLookups, ALookUpThatOutlivesItsOwnerReportsNothing)
{
    answerSlowLeeNever();
    // Declared outside the block so that it outlives the look-up: a late report would land in a
    // live object and be counted.
    Outcome outcome;
    {
        auto* lookup = new ContributorWebLookup(FolderItem(), &mCentre);
        record(*lookup, outcome);
        ASSERT_TRUE(lookup->start(Kind::GoodReads, QStringLiteral("Slow Lee")));
        ASSERT_TRUE(mServer.waitForRequests(1));
        // The cancel cannot end the request while the network thread is
        // held: a deletion that waited for the worker would find it gone.
        NetworkThreadHeld held(mServer.url(QStringLiteral("/hold")));
        // The hold comes after the slow request has reached the server, because a thread already
        // held could not have sent that request.
        ASSERT_TRUE(held.waitUntilHeld());
        delete lookup;
        // With a bound of 0 this asks without waiting. False means that the worker still exists
        // although the deletion has returned.
        EXPECT_FALSE(ContributorWebLookup::testOnlyWaitForWorkers(0)) << "going never waits for the worker";
    }
    // Leaving the block destroyed held and so let the network thread go on to the cancel. The
    // 5-second bound is far below the slow answer's ten minutes.
    EXPECT_TRUE(ContributorWebLookup::testOnlyWaitForWorkers(5000)) << "the cancelled request ended, and its worker";
    deliverQueued();                                 // what the ended worker queued has landed
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_TRUE(outcome.authors.isEmpty());
}

TEST(ContributorSearchCopy, CarriesTheTypedNameAndLeavesTheShownContributorAlone)
{
    FormsLibrary library(QStringLiteral("Lib"));
    struct Row { const char* why; const char* typed; bool owned; const char* name; const char* sort; };
    // A typed name replaces the name and brings its own sort name, "Ann Lee" giving "Lee, Ann". An
    // empty one leaves both as they were, so the copy still reads "Bo Stone" and "Stone, Bo".
    const Row rows[] = {
        {"a typed name, and its sort name", "Ann Lee", false, "Ann Lee", "Lee, Ann"},
        {"an empty name changes neither", "", false, "Bo Stone", "Stone, Bo"},
        {"an owner kept", "Ann Lee", true, "Ann Lee", "Lee, Ann"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto shown = std::make_shared<AppBookContributor>(QStringLiteral("Bo Stone"));
        shown->description = QStringLiteral("Wrote.");
        auto other = std::make_shared<AppDatabase>();
        if (r.owned)
            shown->contributor()->setOwner(library.db);
        // In the owned row the contributor already belongs to library.db and another database is
        // passed, so finding library.db on the copy shows that the existing owner wins. In the
        // other rows there is no owner, and the database passed fills the gap.
        const AppBookContributorRef copy = ContributorWebLookup::searchCopy(shown, QString::fromUtf8(r.typed), r.owned ? other : library.db);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, shown);
        EXPECT_NE(copy->contributor(), shown->contributor()) << "a record of its own";
        EXPECT_EQ(copy->contributor()->name(), QString::fromUtf8(r.name));
        EXPECT_EQ(copy->contributor()->sort(), QString::fromUtf8(r.sort));
        EXPECT_EQ(copy->description, QStringLiteral("Wrote."));
        EXPECT_EQ(copy->contributor()->owner(), library.db) << "the library, when it had none";
        EXPECT_EQ(shown->contributor()->name(), QStringLiteral("Bo Stone"));
        EXPECT_EQ(shown->contributor()->sort(), QStringLiteral("Stone, Bo"));
    }
    // Without a contributor there is nothing to copy, so the result is null even though a name and
    // a library are given.
    EXPECT_EQ(ContributorWebLookup::searchCopy(nullptr, QStringLiteral("Ann Lee"), library.db), nullptr);
}
