#include "webservices/core/ZNTWebServiceUtilities.h"

#include "http/Fetcher.h"
#include "support/PictureBytes.h"
#include "support/StandInServer.h"
#include "webservices/WebServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <future>

using namespace ZNTWebServiceUtilities;
using Answer = StandInServer::Answer;

namespace {

// Blocks until the picture is loaded on another thread. The explicit launch policy matters:
// without it the library may defer the call and run it on the calling thread inside get().
QImage imageOnWorker(const QString& url)
{
    return std::async(std::launch::async, [url] { return imageFromUrl(url, 10); }).get();
}

} // namespace

TEST(WebServiceUtilities, EncodersWriteEveryValueSafely)
{
    // One input is run through all three encoders. The expected columns part in two places: a
    // blank is + in a form but %20 elsewhere, and a segment made of one or two dots is escaped in
    // a path.
    struct Row { const char* in; const char* query; const char* form; const char* path; };
    // Escapes are per UTF-8 byte, so the two bytes C3 A9 become %C3%A9. The $ is escaped too,
    // which keeps a searched text "$api_key" from looking like the marker that withApiKey
    // replaces. Three dots have no special meaning in a path and stay as they are.
    const Row rows[] = {
        {"Dune & Co #1", "Dune%20%26%20Co%20%231", "Dune+%26+Co+%231", "Dune%20%26%20Co%20%231"},
        {"C++", "C%2B%2B", "C%2B%2B", "C%2B%2B"},
        {"100%", "100%25", "100%25", "100%25"},
        {"\xC3\xA9", "%C3%A9", "%C3%A9", "%C3%A9"},
        {"$api_key", "%24api_key", "%24api_key", "%24api_key"},
        {"a/b?c=d", "a%2Fb%3Fc%3Dd", "a%2Fb%3Fc%3Dd", "a%2Fb%3Fc%3Dd"},
        {".", ".", ".", "%2E"},
        {"..", "..", "..", "%2E%2E"},
        {"...", "...", "...", "..."},
        {"a~b-c_d.e", "a~b-c_d.e", "a~b-c_d.e", "a~b-c_d.e"},
        {"", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        const QString in = QString::fromUtf8(r.in);
        EXPECT_EQ(queryValue(in), QString::fromUtf8(r.query));
        EXPECT_EQ(formValue(in), QString::fromUtf8(r.form));
        EXPECT_EQ(pathSegment(in), QString::fromUtf8(r.path));
    }
}

TEST(WebServiceUtilities, PreparesGetCommands)
{
    struct Row { const char* why; const char* base; QList<Pair> pairs; const char* expected; };
    // The separator depends on the base: ? when it has none, nothing when it already ends in ? or
    // &, otherwise &. An empty base gives an empty command whatever the pairs. Values may already
    // be in wire syntax, so valid escapes and + pass through; a % is escaped only where two hex
    // digits do not follow, which turns "%4" into "%254". A literal plus must therefore go through
    // queryValue first.
    const Row rows[] = {
        {"a query is added", "a/b", {Pair("q", "x"), Pair("page", 2)}, "a/b?q=x&page=2"},
        {"the ? is not doubled", "a/b?", {Pair("q", "x"), Pair("page", 2)}, "a/b?q=x&page=2"},
        {"a base with a query gets &", "a?x=1", {Pair("y", 2)}, "a?x=1&y=2"},
        {"nor is the &", "a?x=1&", {Pair("y", 2)}, "a?x=1&y=2"},
        {"no pairs", "a/b", {}, "a/b?"},
        {"no pairs, a query already", "a?x=1", {}, "a?x=1"},
        {"an empty base", "", {Pair("q", "x")}, ""},
        {"wire syntax stays", "s", {Pair("q", "intitle%3ADune+inauthor%3A%22Frank%22")}, "s?q=intitle%3ADune+inauthor%3A%22Frank%22"},
        {"the guard: & # and blanks", "s", {Pair("q", "Dune & Co #1")}, "s?q=Dune%20%26%20Co%20%231"},
        {"the guard: a % that starts no escape", "s", {Pair("q", "100% %zz %4")}, "s?q=100%25%20%25zz%20%254"},
        {"the guard: non-ASCII and controls", "s", {Pair("q", QString::fromUtf8("\xC3\xA9\n"))}, "s?q=%C3%A9%0A"},
        {"the guard: names too", "s", {Pair("a b", "c")}, "s?a%20b=c"},
        {"an encoded value is not encoded twice", "s", {Pair("q", queryValue(QStringLiteral("C++ & 100%")))},
         "s?q=C%2B%2B%20%26%20100%25"},
        {"the key marker stays for the send step", "s?key=$api_key", {Pair("q", queryValue(QStringLiteral("$api_key")))},
         "s?key=$api_key&q=%24api_key"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(prepareGetCommand(QString::fromUtf8(r.base), r.pairs), QString::fromUtf8(r.expected));
    }
    // The key is put in after the query is built and is encoded on the way, so "k&y y" cannot open
    // a new parameter. The value %24api_key is left alone because it no longer matches the marker.
    EXPECT_EQ(withApiKey(QStringLiteral("s?key=$api_key&q=%24api_key"), QStringLiteral("k&y y")),
              QStringLiteral("s?key=k%26y%20y&q=%24api_key"));
}

TEST(WebServiceUtilities, AddressesReachTheWireAsWritten)
{
    StandInServer server;
    server.fallback(Answer::ok("ok"));
    const auto fetch = [](const QString& url) {
        return std::async(std::launch::async, [url] { return HTTP::Fetcher::shared().fetch(HTTP::FetchRequest::get(toUrl(url))); })
            .get();
    };
    // Three kinds of value side by side: one already in wire syntax, one encoded by queryValue,
    // and one raw text whose blank is left to prepareGetCommand.
    const QList<Pair> query{Pair("q", "intitle%3ADune+x"), Pair("s", queryValue(QStringLiteral("a b/c"))), Pair("raw", "a b")};
    const QString url = prepareGetCommand(server.url(QStringLiteral("/v1/volumes/") + pathSegment(QStringLiteral("a b/c"))), query);
    EXPECT_EQ(fetch(url).status, 200);
    // Fatal on purpose, since first() on an empty list is undefined.
    ASSERT_EQ(server.requests().size(), 1);
    // The slash inside the segment is still %2F here, so neither toUrl nor the fetcher decoded it
    // into a second path level.
    EXPECT_EQ(server.requests().first().target, QByteArray("/v1/volumes/a%20b%2Fc?q=intitle%3ADune+x&s=a%20b%2Fc&raw=a%20b"));

    // A segment of dots cannot climb: such an address is never sent.
    for (const QString& dots : {QStringLiteral(".."), QStringLiteral(".")}) {
        SCOPED_TRACE(dots.toStdString());
        const QString climbing = prepareGetCommand(server.url(QStringLiteral("/v1/volumes/") + pathSegment(dots)), query);
        // pathSegment has already turned the dots into %2E, and the fetcher refuses the address
        // even in that form.
        EXPECT_EQ(fetch(climbing).status, HTTP::Fetcher::kStatusRefusedAddress);
    }
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(WebServiceUtilities, CopiesJsonIntoPlainContainersAndBack)
{
    Dictionary target = Dictionary::create();
    const JsonItem item = JsonItem::parse(R"({"m":null,"one":{"two":{"three":3}},"list":[{"x":1},[2]]})");
    addJSONToDictionary(item, target);
    EXPECT_TRUE(target.hasKey(QStringLiteral("m")));
    const Dictionary two = Dictionary::fromVariant(Dictionary::fromVariant(target.value(QStringLiteral("one"))).value(QStringLiteral("two")));
    EXPECT_EQ(two.value(QStringLiteral("three")).toInt(), 3);
    // isSameObject compares identity, not content: equal values in a shared dictionary would let a
    // later write to the item change the target.
    EXPECT_FALSE(two.isSameObject(Dictionary::fromVariant(Dictionary::fromVariant(item.value(QStringLiteral("one"))).value(QStringLiteral("two")))))
        << "nested objects are copies";
    const QVariantList list = p_jsonToArray(JsonItem::fromVariant(target.value(QStringLiteral("list"))));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(Dictionary::fromVariant(list.at(0)).value(QStringLiteral("x")).toInt(), 1);
    EXPECT_EQ(list.at(1).toList(), QVariantList{qint64(2)});
    EXPECT_TRUE(p_jsonToArray(item).isEmpty()) << "an object is no array";

    // A top-level array has no member names, so the whole list is stored under "dataarray", next
    // to the keys added before.
    addJSONToDictionary(JsonItem::parse("[1,2]"), target);
    EXPECT_EQ(target.value(QStringLiteral("dataarray")).toList(), (QVariantList{qint64(1), qint64(2)}));
    const qsizetype before = target.count();
    // An item that holds nothing adds nothing, and a default-constructed Dictionary, unlike one
    // from create(), has no store to write to; both calls must simply return.
    addJSONToDictionary(JsonItem(), target);
    addJSONToDictionary(item, Dictionary());
    EXPECT_EQ(target.count(), before);

    JsonItem object = JsonItem::object();
    // An empty name adds no member, while an empty list is still written as []. A second list
    // under the same name replaces the first: "b" ends as [2], not [1,"x",2].
    addArrayToJSON(QString(), {1}, object);
    EXPECT_EQ(object.count(), 0);
    addArrayToJSON(QStringLiteral("a"), {}, object);
    addArrayToJSON(QStringLiteral("b"), {1, QStringLiteral("x")}, object);
    addArrayToJSON(QStringLiteral("b"), {2}, object);
    EXPECT_EQ(object.toJson(), QByteArray(R"({"a":[],"b":[2]})"));
}

TEST(WebServiceUtilities, PicturesFollowTheFetchPolicy)
{
    StandInServer server;
    server.route("GET", "/cover.png", Answer::ok(pngOf(4, 3, Qt::darkGreen), "image/png"));
    Answer moved = Answer::redirect(302, "/cover.png");
    // The redirect carries a body of its own, so a loader that decoded the first answer instead of
    // following it would get HTML and no picture.
    moved.body = "<a href=/cover.png>moved</a>";
    server.route("GET", "/moved", moved);
    server.route("GET", "/permanent", Answer::redirect(301, "/cover.png"));
    server.route("GET", "/twice", Answer::redirect(302, "/moved"));
    server.route("GET", "/page", Answer::ok("<html><body>no picture</body></html>", "text/html"));
    server.route("GET", "/missing", Answer::withStatus(404, "not found"));

    struct Row { const char* why; QString url; bool picture; };
    const Row rows[] = {
        {"a picture", server.url(QStringLiteral("/cover.png")), true},
        {"a 302 with a short body", server.url(QStringLiteral("/moved")), true},
        {"a 301", server.url(QStringLiteral("/permanent")), true},
        {"two redirects", server.url(QStringLiteral("/twice")), true},
        {"an HTML page", server.url(QStringLiteral("/page")), false},
        {"an error status", server.url(QStringLiteral("/missing")), false},
        {"the empty address", QString(), false},
        {"ftp", QStringLiteral("ftp://127.0.0.1:%1/cover.png").arg(server.port()), false},
        {"file", QStringLiteral("file:///etc/hostname"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QImage picture = imageOnWorker(r.url);
        EXPECT_EQ(!picture.isNull(), r.picture);
        if (r.picture) {
            // The unusual size shows that the decoded picture is the one served at the end of the
            // redirects.
            EXPECT_EQ(picture.size(), QSize(4, 3));
        }
    }
    // One request for the picture, two for each single redirect, three for /twice, and one each
    // for the page and the missing file: 1+2+2+3+1+1 = 10. The empty, ftp and file addresses add
    // none.
    EXPECT_EQ(server.requests().size(), 10) << "the http rows with their redirects, and nothing for ftp";
}
