// The MediaWiki records over their pieces of an answer: search hits, page
// thumbnails (and their pictures), error answers, page information with
// its date of change, and page content as a whole HTML page.
#include "webservices/mediawiki/WikiTestSupport.h"

#include "support/ReferenceTools.h"
#include "webservices/mediawiki/ZNTWikiError.h"
#include "webservices/mediawiki/ZNTWikiItem.h"
#include "webservices/mediawiki/ZNTWikiPageContent.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"

#include <QLocale>
#include <QTimeZone>
#include <functional>

using namespace ZNTWikiMediaLib;

TEST(WikiItem, HitsAndPages)
{
    // The length is expected from the "size" member, and the uid is the text of the number in
    // "pageid"; without one it is empty, not "0".
    struct Row {
        const char* why;
        QByteArray json;
        const char* uid;
        qint64 ns, length;
        bool exists;
    };
    // Existence hangs on the "missing" member being there, not on its value: an empty text and
    // even false both mean that there is no page. A dictionary without that member exists, though
    // it has no title and no id.
    const Row rows[] = {
        {"a search hit", R"({"ns":0,"title":"Grand Canyon","pageid":974,"size":9001})", "974", 0, 9001, true},
        {"a missing page", R"({"ns":4,"title":"Quern","missing":""})", "", 4, 0, false},
        {"missing whatever its value", R"({"title":"Quern","missing":false})", "", 0, 0, false},
        {"an empty dictionary exists", R"({})", "", 0, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = wikiRecordOf<ZNTWikiItem>(r.json);
        EXPECT_EQ(item->uid(), QString::fromLatin1(r.uid));
        EXPECT_EQ(item->ns(), r.ns);
        EXPECT_EQ(item->length(), r.length);
        EXPECT_EQ(item->exists(), r.exists);
    }

    const auto hit = wikiRecordOf<ZNTWikiItem>(R"({"ns":0,"title":"Grand Canyon","pageid":974,"size":9001})");
    // The whole list is compared, so an added line fails too. The spacing is part of the expected
    // text: the last label has no blank after its colon, the others have one.
    EXPECT_EQ(linesOf(hit->objectDescription()),
              (QStringList{"Title: Grand Canyon", "UID: 974", "NS: 0", "Bytes Length:9001"}));
    // The JSON text does have a title, yet the getter gives none: records find their values only
    // when built over a dictionary, as wikiRecordOf does for the other checks.
    EXPECT_EQ(ZNTWikiItem(wikiJson(R"({"title":"x"})")).title(), QString()) << "built from a JSON item it reads nothing";
}

TEST(WikiError, AnErrorAnswer)
{
    const auto error = wikiRecordOf<ZNTWikiError>(wikiFixture("error_answer.json"));
    // The uid is the name of the server that answered ("servedby"), and the title is the error's
    // code. Callers can therefore show an error through the same getters as a page.
    EXPECT_EQ(error->uid(), QStringLiteral("mw1234"));
    EXPECT_EQ(error->title(), QStringLiteral("badvalue"));
    EXPECT_EQ(error->message(), QStringLiteral("Unrecognized value for parameter \"action\": quer."));
    EXPECT_EQ(error->explanation(), QStringLiteral("See https://de.encyclopedia.example/w/api.php for API usage."));
    EXPECT_TRUE(error->exists()) << "it has a server name";
    const QStringList lines = linesOf(error->objectDescription());
    // Guards the subtraction in the next check: with fewer than two lines the start position would
    // be negative.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"Message: Unrecognized value for parameter \"action\": quer.",
                                                        "Explanation: See https://de.encyclopedia.example/w/api.php for API usage."}));
    EXPECT_TRUE(lines.contains(QStringLiteral("servedby: mw1234"))) << "the product record's description comes first";

    // Here "error" is a text and no server is named, so the record does not exist and its getters
    // fall back to empty texts instead of failing.
    const auto anonymous = wikiRecordOf<ZNTWikiError>(R"({"error":"not an object"})");
    EXPECT_FALSE(anonymous->exists());
    EXPECT_EQ(anonymous->title(), QString());
    EXPECT_EQ(anonymous->message(), QString());
}

TEST(WikiThumbnail, AddressSizeAndPicture)
{
    StandInServer server;
    server.route("GET", "/thumb/T.jpg", StandInServer::Answer::ok(pngOf(128, 96), "image/png"));
    const QByteArray source = server.url(QStringLiteral("/thumb/T.jpg")).toUtf8();
    const auto thumbnail = wikiRecordOf<ZNTWikiThumbnail>(
        R"({"pageid":21244,"ns":0,"title":"Grand Canyon","thumbnail":{"source":")" + source + R"(","width":128,"height":96},"pageimage":"T.jpg"})");
    EXPECT_EQ(thumbnail->url(), QString::fromUtf8(source));
    EXPECT_EQ(thumbnail->imageSize(), QSize(128, 96));
    EXPECT_EQ(thumbnail->pageImage(), QStringLiteral("T.jpg"));
    EXPECT_EQ(thumbnail->title(), QStringLiteral("Grand Canyon")) << "the product record's \"Title\" finds \"title\"";
    const QStringList lines = linesOf(thumbnail->objectDescription());
    // Only the last three lines belong to this class and are compared. The lines before them come
    // from the record it builds on, and their number is left open.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"URL: " + QString::fromUtf8(source), "Size:128 x 96", "Page:T.jpg"}));
    // This is the call that goes to the network; the getters above read the dictionary.
    const QImage picture = onWorker([&] { return thumbnail->image(); });
    EXPECT_EQ(picture.size(), QSize(128, 96));
    // One target in all shows that neither the getters nor the description fetched the picture on
    // their own.
    EXPECT_EQ(server.targets(), QList<QByteArray>{"/thumb/T.jpg"});

    // An answer may name the image file without giving a thumbnail. The size is then 0 x 0, which
    // differs from a default QSize of -1 x -1, so callers must not test it with isValid().
    const auto imageOnly = wikiRecordOf<ZNTWikiThumbnail>(R"({"title":"Nile","pageimage":"River_Nile_map.svg"})");
    EXPECT_EQ(imageOnly->url(), QString());
    EXPECT_EQ(imageOnly->imageSize(), QSize(0, 0));
    EXPECT_EQ(imageOnly->pageImage(), QStringLiteral("River_Nile_map.svg"));
    EXPECT_TRUE(onWorker([&] { return imageOnly->image(); }).isNull());
    EXPECT_EQ(server.targets().size(), 1) << "no request without an address";

    // A refused picture gives a null image, but the record keeps the size its answer stated, here
    // read from the texts "128" and "96".
    server.route("GET", "/thumb/gone.jpg", StandInServer::Answer::withStatus(404));
    const auto gone = wikiRecordOf<ZNTWikiThumbnail>(R"({"thumbnail":{"source":")" + server.url(QStringLiteral("/thumb/gone.jpg")).toUtf8()
                                                     + R"(","width":"128","height":"96"}})");
    EXPECT_TRUE(onWorker([&] { return gone->image(); }).isNull());
    EXPECT_EQ(gone->imageSize(), QSize(128, 96)) << "sizes given as texts";
}

TEST(WikiPageInfo, ValuesOfAPage)
{
    const auto page = wikiPageOf(wikiFixture("info_two_pages.json"));
    // items() gives the common record type, so the class is checked by the cast, and the assertion
    // below keeps a null pointer from being used.
    const auto info = std::dynamic_pointer_cast<ZNTWikiPageInfo>(page->items().first());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->contentModel(), QStringLiteral("wikitext"));
    EXPECT_EQ(info->language(), QStringLiteral("de"));
    EXPECT_EQ(info->htmlLanguageCode(), QStringLiteral("de"));
    EXPECT_EQ(info->languageDirection(), QStringLiteral("ltr"));
    EXPECT_EQ(info->length(), 98234);
    EXPECT_EQ(info->lastRevisionID(), 123456);
    // The text is given back as it came; turning it into a date is left to modificationDate(),
    // tested below.
    EXPECT_EQ(info->modificationDateStr(), QStringLiteral("2014-04-04T10:41:16Z"));
    EXPECT_EQ(info->displayTitle(), QStringLiteral("Nil"));
    EXPECT_EQ(info->fullURL(), QStringLiteral("https://de.encyclopedia.example/wiki/Nil"));
    EXPECT_EQ(info->editURL(), QStringLiteral("https://de.encyclopedia.example/w/index.php?title=Nil&action=edit"));
    EXPECT_EQ(info->canonicalURL(), QStringLiteral("https://de.encyclopedia.example/wiki/Nil"));
    EXPECT_TRUE(info->readable()) << "an empty \"readable\" counts";
    EXPECT_TRUE(info->exists());

    // The second page of the same answer lacks the member, so the flag belongs to the page, not to
    // the answer.
    const auto second = std::dynamic_pointer_cast<ZNTWikiPageInfo>(page->items().at(1));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->readable()) << "no \"readable\" member";

    // Page information has two marks for a title without a page, "missing" and "invalid", and
    // either one is enough. The content model is present in both records and does not make them
    // exist.
    const auto missing = wikiRecordOf<ZNTWikiPageInfo>(R"({"title":"Quern","missing":"","contentmodel":"wikitext"})");
    EXPECT_FALSE(missing->exists()) << "MediaWiki gives information of a title without a page too";
    EXPECT_FALSE(wikiRecordOf<ZNTWikiPageInfo>(R"({"title":"<>","invalid":"","contentmodel":"wikitext"})")->exists());
}

TEST(WikiPageInfo, TheDateOfChangeIsUniversalTime)
{
    // Far from UTC, so that reading the time as local time shows.
    ScopedTimeZone tokyo("Asia/Tokyo");
    // Built in UTC. Tokyo is nine hours ahead, so a time wrongly read as local would come out as
    // 01:41:16 UTC and miss this value by 32400000 milliseconds.
    const QDateTime expected(QDate(2014, 4, 4), QTime(10, 41, 16), QTimeZone::utc());
    // An absent date means that the text must be refused, with no date made up in its place.
    struct Row { const char* why; const char* touched; std::optional<QDateTime> date; };
    // A text without the "Z" still counts as UTC, and a date alone is 00:00 UTC, which is 09:00 in
    // Tokyo. February 30 is refused and not carried over to March 2.
    const Row rows[] = {
        {"MediaWiki's form", "2014-04-04T10:41:16Z", expected},
        {"in lower case", "2014-04-04t10:41:16z", expected},
        {"without the Z", "2014-04-04T10:41:16", expected},
        {"a date alone is its midnight", "2014-04-04", QDateTime(QDate(2014, 4, 4), QTime(0, 0), QTimeZone::utc())},
        {"empty", "", std::nullopt},
        {"garbage", "yesterday at noon", std::nullopt},
        {"a day that does not exist", "2014-02-30T10:00:00Z", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto info = wikiRecordOf<ZNTWikiPageInfo>(R"({"touched":")" + QByteArray(r.touched) + R"("})");
        const std::optional<QDateTime> date = info->modificationDate();
        // Once both sides agree on having a date, r.date can be read below wherever date is set.
        ASSERT_EQ(date.has_value(), r.date.has_value());
        // Compares points in time, so it does not matter in which time zone the two values are
        // expressed.
        if (date)
            EXPECT_EQ(date->toMSecsSinceEpoch(), r.date->toMSecsSinceEpoch());
        const QStringList lines = linesOf(info->objectDescription());
        const QString line = QStringLiteral("Modification Date (from date):");
        // The description has a second line that begins with "Modification Date:" and shows the
        // raw text. The longer label, with "(from date)", picks the right one.
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(line); });
        ASSERT_NE(found, lines.end());
        if (date) {
            // The expected text is formed with the same system locale and in local time, so the
            // test does not depend on the language of the machine it runs on.
            const QLocale locale = QLocale::system();
            const QDateTime local = date->toLocalTime();
            // The date follows the colon directly, while the failure text below has a blank in
            // between; both forms are fixed here.
            EXPECT_EQ(*found, line + locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ')
                                  + locale.toString(local.time(), QLocale::LongFormat));
        } else {
            EXPECT_EQ(*found, QStringLiteral("Modification Date (from date): Parsing Failed!"));
        }
    }
    // 10:41 UTC is 19:41 in Tokyo.
    const auto info = wikiRecordOf<ZNTWikiPageInfo>(R"({"touched":"2014-04-04T10:41:16Z"})");
    EXPECT_EQ(info->modificationDate()->toLocalTime().time(), QTime(19, 41, 16));
}

TEST(WikiPageInfo, Description)
{
    // The page language and its HTML code differ on purpose, "de" and "de-x": the fixture used
    // above has "de" for both, which would not show a mix-up. The empty "touched" leads to the
    // failure line.
    const auto info = wikiRecordOf<ZNTWikiPageInfo>(
        R"({"contentmodel":"wikitext","pagelanguage":"de","pagelanguagedir":"ltr","pagelanguagehtmlcode":"de-x",)"
        R"("touched":"","lastrevid":123456,"displaytitle":"Nil","fullurl":"https://x.example/wiki/Nil","editurl":"https://x.example/e"})");
    const QStringList lines = linesOf(info->objectDescription());
    // Labels are compared to the letter, with their uneven blanks, such as the one before the
    // colon in "Last Rev. ID :".
    const QStringList expected{
        "Content Model: wikitext", "Language:de", "Language Dir.:ltr", "HTML Lang. Code:de-x", "Modification Date:",
        "Modification Date (from date): Parsing Failed!", "Last Rev. ID :123456", "Title For Display:Nil",
        "URL:https://x.example/wiki/Nil", "Edit URL:https://x.example/e",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected);
}

TEST(WikiPageContent, TextsAndTheWholePage)
{
    struct Row {
        const char* why;
        QByteArray json;
        const char* content;
        const char* wikiText;
        const char* page;
    };
    // The page is the head, the HTML text and then "</body></html>", simply joined, so a head has
    // to end with an open body tag. The default head steps in when "headhtml" is absent or no
    // object. An object with an empty text counts as given, so "b" becomes "b</body></html>". Wiki
    // text does not enter the page.
    const Row rows[] = {
        {"with a head", R"({"text":{"*":"<p>Body</p>"},"headhtml":{"*":"<!DOCTYPE html><html><head><title>T</title></head><body class=\"x\">"}})",
         "<p>Body</p>", "", "<!DOCTYPE html><html><head><title>T</title></head><body class=\"x\"><p>Body</p></body></html>"},
        {"without a head the default one", R"({"text":{"*":"<p>Body</p>"}})", "<p>Body</p>", "",
         "<!DOCTYPE html><html><head></head><body><p>Body</p></body></html>"},
        {"the wiki text alone", R"({"wikitext":{"*":"'''Nile'''"}})", "", "'''Nile'''", "<!DOCTYPE html><html><head></head><body></body></html>"},
        {"an empty head stays empty", R"({"text":{"*":"b"},"headhtml":{"*":""}})", "b", "", "b</body></html>"},
        {"a head that is no object", R"({"text":{"*":"b"},"headhtml":"<head>"})", "b", "", "<!DOCTYPE html><html><head></head><body>b</body></html>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto content = wikiRecordOf<ZNTWikiPageContent>(r.json);
        EXPECT_EQ(content->content(), QString::fromUtf8(r.content));
        EXPECT_EQ(content->wikiText(), QString::fromUtf8(r.wikiText));
        EXPECT_EQ(content->htmlPage(), QString::fromUtf8(r.page));
    }

    // The same record, this time taken from a whole parse answer, where it lies over the "parse"
    // member.
    const auto page = wikiPageOf(wikiFixture("parse_wikitext.json"));
    const auto content = std::dynamic_pointer_cast<ZNTWikiPageContent>(page->items().first());
    ASSERT_TRUE(content);
    const QStringList lines = linesOf(content->objectDescription());
    // The empty line in the middle belongs to the wiki text itself. The heading for HTML is
    // written even though this answer has no HTML text.
    const QStringList expected{"============WIKITEXT SECTION============", "The '''Nile''' flows north.", "", "== Course ==",
                               "It rises in the south.", "============HTML TEXT SECTION============", ""};
    // Keeps the start position in the next check from going below zero.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected);
}
