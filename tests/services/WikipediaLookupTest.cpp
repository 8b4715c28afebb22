// The encyclopedia look-ups against a stand-in: the retry in English, the
// page picture and its size, the system's language for a picture without
// a language, and the asynchronous form: the event loop turns while it
// waits, it delivers the synchronous form's result, and cancel ends it.
#include "services/AppLookupStop.h"
#include "services/AppWebSearch.h"
#include "services/AppWikipediaLookup.h"

#include "base/AppBaseTestSupport.h"
#include "services/BookFilesTestSupport.h"
#include "support/PictureBytes.h"
#include "support/StandInServer.h"
#include "webservices/core/SessionTestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

using Answer = StandInServer::Answer;

namespace {

constexpr const char* kLanguageChild = "FV_WIKIPEDIA_LANGUAGE_CHILD";

QByteArray wikiAnswer(const char* name)
{
    return readFile(QStringLiteral(FV_SOURCE_DIR "/tests/webservices/mediawiki/data/") + QLatin1String(name));
}

// Settings that send Wikipedia of every language to server, the language as
// the first segment of the path.
class WikipediaHome {
public:
    explicit WikipediaHome(const StandInServer& server)
    {
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>mediawiki</key><dict><key>base</key><string>" + server.url(QStringLiteral("/^0")).toUtf8()
                        + "</string></dict></dict>"));
    }

private:
    FreshHome mHome;
};


// The language each request asked (the first segment of its path).
QStringList languagesAsked(const StandInServer& server)
{
    QStringList out;
    for (const QByteArray& target : server.targets())
        out.append(QString::fromUtf8(target).section(QLatin1Char('/'), 1, 1));
    return out;
}

// The child started with LANGUAGE=de: a picture look-up without a language.
const bool kChildRegistered = registerChildMode(kLanguageChild, [] {
    onWorker([] { return AppWebSearch::doSearchImageOnWikipedia({QStringLiteral("Nile")}, QString(), 0); });
});

} // namespace

TEST(WikipediaLookup, APageNotFoundIsAskedOnceMoreInEnglish)
{
    struct Row { const char* why; QString language; const char* answer; QStringList asked; QString address; };
    const Row rows[] = {
        {"found at once", "de", "info_two_pages.json", {"de"}, "https://de.encyclopedia.example/wiki/Nil"},
        {"not found in Italian: once more in English", "it", "info_first_title_missing.json", {"it", "en"}, ""},
        {"not found in English: not again", "en", "info_first_title_missing.json", {"en"}, ""},
        {"a code that is none searches English, twice", "english", "info_first_title_missing.json", {"en", "en"}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(Answer::ok(wikiAnswer(r.answer), "application/json"));
        WikipediaHome home(server);
        const QString address = onWorker([&] {
            return AppWebSearch::doSearchOnWikipedia({QStringLiteral("Nile")}, r.language, true, {});
        });
        EXPECT_EQ(address, r.address);
        EXPECT_EQ(languagesAsked(server), r.asked);
        for (const StandInServer::Request& request : server.requests())
            EXPECT_TRUE(request.header("User-Agent").startsWith("FolvaneApp -"));
    }
}

TEST(WikipediaLookup, APagePictureIsTheFirstThumbnails)
{
    StandInServer server;
    QImage thumbnail(12, 9, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    const QByteArray picture = pngOf(thumbnail);
    server.route("GET", "/thumb.png", Answer::ok(picture, "image/png"));
    QByteArray images = wikiAnswer("pageimages.json");
    images.replace("https://upload.encyclopedia.example/thumb/T.jpg/128px-T.jpg", server.url(QStringLiteral("/thumb.png")).toUtf8());
    server.route("GET", "/de/w/api.php", [images](const StandInServer::Request&) { return Answer::ok(images, "application/json"); });
    server.fallback(Answer::ok(wikiAnswer("pageimages_first_without_image.json"), "application/json"));
    WikipediaHome home(server);

    const QImage found = onWorker([] { return AppWebSearch::doSearchImageOnWikipedia({QStringLiteral("Grand Canyon")}, QStringLiteral("de"), 0); });
    EXPECT_EQ(found.size(), QSize(12, 9));
    ASSERT_EQ(server.targets().size(), 2);
    EXPECT_TRUE(server.targets().first().contains("&pithumbsize=128&")) << "size 0 asks 128";
    EXPECT_EQ(server.targets().at(1), QByteArray("/thumb.png"));

    const int before = int(server.targets().size());
    const QImage none = onWorker([] { return AppWebSearch::doSearchImageOnWikipedia({QStringLiteral("Quern Street")}, QStringLiteral("en"), 350); });
    EXPECT_TRUE(none.isNull()) << "the first item has no thumbnail";
    EXPECT_EQ(server.targets().size(), before + 1) << "asked once, in English";

    const QImage nothingAsked = onWorker([] { return AppWebSearch::doSearchImageOnWikipedia({}, QStringLiteral("de"), 0); });
    EXPECT_TRUE(nothingAsked.isNull());
    EXPECT_EQ(server.targets().size(), before + 1) << "no words, no request";
}

TEST(WikipediaLookup, APictureWithoutALanguageAsksTheSystemsFirst)
{
    struct Row { const char* why; QString languages; QString locale; };
    const Row rows[] = {
        {"LANGUAGE=de", "de", "de_DE.UTF-8"},
        {"a locale with a region: its primary subtag", "", "de_DE.UTF-8"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(Answer::ok(wikiAnswer("pageimages_first_without_image.json"), "application/json"));
        WikipediaHome home(server);
        const ToolResult child = runAsChild({{QString::fromLatin1(kLanguageChild), QStringLiteral("1")},
                                             {QStringLiteral("LANGUAGE"), r.languages},
                                             {QStringLiteral("LC_ALL"), r.locale}});
        ASSERT_TRUE(child.succeeded()) << child.errorText.toStdString() << child.standardError.toStdString();
        EXPECT_EQ(languagesAsked(server), (QStringList{QStringLiteral("de"), QStringLiteral("en")}))
            << "the system's language, then English";
    }
}

TEST(WikipediaLookup, TheSystemLanguageIsItsPrimarySubtag)
{
    const QString code = AppWebSearch::systemLanguageCode();
    EXPECT_FALSE(code.contains(QLatin1Char('-')));
    EXPECT_FALSE(code.contains(QLatin1Char('_')));
}

TEST(WikipediaLookup, TheAsynchronousFormDeliversOnTheEventLoop)
{
    StandInServer server;
    server.fallback(Answer::ok(wikiAnswer("info_two_pages.json"), "application/json"));
    WikipediaHome home(server);
    QObject owner;
    AppWikipediaLookup* lookup = AppWikipediaLookup::pageAddress({QStringLiteral("Nile")}, QStringLiteral("de"), true, {}, &owner);
    QStringList found;
    bool finished = false;
    QObject::connect(lookup, &AppWikipediaLookup::addressFound, [&](const QString& address) { found.append(address); });
    QObject::connect(lookup, &AppWikipediaLookup::finished, [&] { finished = true; });
    EXPECT_TRUE(lookup->isRunning());
    ASSERT_TRUE(spinUntil([&] { return finished; }, 30000));
    EXPECT_EQ(found, QStringList{QStringLiteral("https://de.encyclopedia.example/wiki/Nil")});
    EXPECT_FALSE(lookup->isRunning());
}

TEST(WikipediaLookup, TheEventLoopTurnsWhileALookUpWaitsAndCancelEndsIt)
{
    StandInServer server;
    server.fallback(Answer::silence());                 // the answer never comes
    WikipediaHome home(server);
    using Start = std::function<AppWikipediaLookup*(QObject*)>;
    struct Row { const char* why; Start start; };
    const Row rows[] = {
        {"the page address",
         [](QObject* owner) { return AppWikipediaLookup::pageAddress({QStringLiteral("Nile")}, QStringLiteral("de"), true, {}, owner); }},
        {"the page picture",
         [](QObject* owner) { return AppWikipediaLookup::pageImage({QStringLiteral("Nile")}, QStringLiteral("de"), 0, owner); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const int before = int(server.requests().size());
        QObject owner;
        AppWikipediaLookup* lookup = r.start(&owner);
        int results = 0, ends = 0, ticks = 0;
        QObject::connect(lookup, &AppWikipediaLookup::addressFound, [&] { ++results; });
        QObject::connect(lookup, &AppWikipediaLookup::imageFound, [&] { ++results; });
        QObject::connect(lookup, &AppWikipediaLookup::finished, [&] { ++ends; });
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        // The request is out and unanswered, and the timer keeps firing.
        ASSERT_TRUE(spinUntil([&] { return server.requests().size() > before && ticks >= 20; }, 30000));
        EXPECT_TRUE(lookup->isRunning());
        lookup->cancel();
        EXPECT_FALSE(lookup->isRunning());
        EXPECT_EQ(ends, 1) << "finished at once";
        QCoreApplication::processEvents();
        EXPECT_EQ(results, 0) << "no result after a cancel";
        lookup->cancel();
        EXPECT_EQ(ends, 1) << "once";
    }                                                    // each waits for its worker as it goes
}

TEST(WikipediaLookup, AStoppedLookUpAsksNothing)
{
    StandInServer server;
    server.fallback(Answer::ok(wikiAnswer("info_first_title_missing.json"), "application/json"));
    WikipediaHome home(server);
    AppLookupStop stop;
    stop.cancel();
    EXPECT_EQ(onWorker([&] { return AppWebSearch::doSearchOnWikipedia({QStringLiteral("Nile")}, QStringLiteral("it"), true, {}, &stop); }),
              QString());
    EXPECT_TRUE(onWorker([&] { return AppWebSearch::doSearchImageOnWikipedia({QStringLiteral("Nile")}, QStringLiteral("it"), 0, &stop); }).isNull());
    EXPECT_TRUE(server.requests().isEmpty());
}
