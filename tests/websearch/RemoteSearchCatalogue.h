#pragma once
// What the services' stand-ins answer in the tests that run real adapters:
// answers made to order (pages of records, pictures of a given width) and
// the requests a stand-in saw, written the way the tests compare them.
// Header only: the tests and the benchmark share it.
//
// The comic catalogue, as served by serveMarvel() and serveComicVine():
//   Marvel      comics 1001 (also as 01001) and 1002 by id; comics 2001
//               and 2002 for any comics search; creator 71 "Ann Quill";
//               series 501 "Night Harbor"; pictures /img/<name>.png
//   Comic Vine  issues 1, 2, 3 and 1 again for any name search; issues 1
//               and 2 by id; their details named "... in detail" (none for
//               3, or for the one asked to fail); person 7 "Ann Quill" and
//               volume 9 "Moon Knight" by name; pictures of 1 (120 px),
//               2 (4 px), 7 (70 px) and 9 (90 px); 3 has none
//
// The book catalogue, as served by bookCatalogue(): every other service
// answers whatever it is asked with one record of "The Quiet Harbour" by
// Ann Writer (ISBN 9780306406157; in the scholarly services an article
// with the DOI 10.1000/qh1), and every picture it lists is "/pic/<width>.png":
//   Google Books 501 px, 9.99 EUR   iTunes 502 px, 4.99 USD
//   product advertising 503 px, 12.99 EUR   OpenLibrary 504 px
//   GoodReads 505 px (its author 515 px)   LibraryThing 506 px

#include "support/PictureBytes.h"
#include "support/StandInServer.h"
#include "websearch/RemoteSearchStandIn.h"

#include <QImage>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace RemoteSearchTest {

using Answer = StandInServer::Answer;

inline Answer jsonAnswer(const QByteArray& body)
{
    return Answer::ok(body, "application/json");
}

inline Answer xmlAnswer(const QByteArray& body)
{
    return Answer::ok(body, "application/xml");
}

// A PNG width pixels wide (and high enough for every service to take it).
inline Answer pictureAnswer(int width)
{
    return Answer::ok(pngOf(width, 20), "image/png");
}

inline QByteArray pathOf(const StandInServer::Request& request)
{
    const qsizetype query = request.target.indexOf('?');
    return query < 0 ? request.target : request.target.left(query);
}

// "GET /path?name=value&..." for each request, the query decoded, the
// services' keys and signatures left out.
inline QStringList sentBy(const StandInServer& server)
{
    static const QStringList kUnsigned = {QStringLiteral("ts"), QStringLiteral("apikey"), QStringLiteral("hash"),
                                          QStringLiteral("api_key")};
    QStringList sent;
    for (const StandInServer::Request& request : server.requests()) {
        const QUrl url(QStringLiteral("https://stand-in") + QString::fromUtf8(request.target));
        QStringList query;
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (!kUnsigned.contains(name) && !(name.isEmpty() && value.isEmpty()))
                query.append(name + QLatin1Char('=') + value);
        }
        QString line = QString::fromUtf8(request.method) + QLatin1Char(' ') + url.path(QUrl::FullyDecoded);
        if (!query.isEmpty())
            line += QLatin1Char('?') + query.join(QLatin1Char('&'));
        sent.append(line);
    }
    return sent;
}

inline QList<int> widthsOf(const QList<QImage>& pictures)
{
    QList<int> widths;
    for (const QImage& picture : pictures)
        widths.append(picture.width());
    return widths;
}

// Every answer of a handler delayed by delayMs.
using Handler = std::function<std::optional<Answer>(const StandInServer::Request&)>;
inline Handler delayed(Handler handler, int delayMs)
{
    return [handler = std::move(handler), delayMs](const StandInServer::Request& request) -> std::optional<Answer> {
        std::optional<Answer> answer = handler(request);
        if (answer)
            answer->delayMs += delayMs;
        return answer;
    };
}

// ---- Marvel

inline Answer marvelPage(const QList<QByteArray>& records)
{
    const QByteArray count = QByteArray::number(records.size());
    return jsonAnswer("{\"code\":200,\"status\":\"Ok\",\"data\":{\"offset\":0,\"limit\":20,\"total\":" + count + ",\"count\":" + count
                      + ",\"results\":[" + records.join(',') + "]}}");
}

// A comic with its full-size images at base ("/img/<name>.png") and its print price.
inline QByteArray marvelComic(const QByteArray& base, int id, const QList<QByteArray>& images = {}, const char* price = "3.99")
{
    QList<QByteArray> list;
    for (const QByteArray& image : images)
        list.append("{\"path\":\"" + base + "/img/" + image + "\",\"extension\":\"png\"}");
    return "{\"id\":" + QByteArray::number(id) + ",\"title\":\"Night Harbor #" + QByteArray::number(id)
           + "\",\"format\":\"Comic\",\"prices\":[{\"type\":\"printPrice\",\"price\":" + price + "}],\"images\":[" + list.join(',') + "]}";
}

inline QByteArray marvelNamed(int id, const char* field, const char* name)
{
    return "{\"id\":" + QByteArray::number(id) + ",\"" + field + "\":\"" + name + "\"}";
}

// The Marvel catalogue above, for a stand-in at base.
inline Handler marvelCatalogue(const QByteArray& base)
{
    const QByteArray first = marvelComic(base, 2001, {"2001a", "2001b"});
    const QByteArray second = marvelComic(base, 2002, {"image_not_available", "2002a"}, "2.5");
    const QByteArray byId1001 = marvelComic(base, 1001, {"1001a"});
    const QByteArray byId1002 = marvelComic(base, 1002);
    return [=](const StandInServer::Request& r) -> std::optional<Answer> {
        const QByteArray path = pathOf(r);
        if (path == "/v1/public/comics")
            return marvelPage({first, second});
        if (path == "/v1/public/comics/1001" || path == "/v1/public/comics/01001")
            return marvelPage({byId1001});
        if (path == "/v1/public/comics/1002")
            return marvelPage({byId1002});
        if (path == "/v1/public/creators")
            return marvelPage({marvelNamed(71, "fullName", "Ann Quill")});
        if (path == "/v1/public/series")
            return marvelPage({marvelNamed(501, "title", "Night Harbor")});
        if (path == "/img/2001a.png")
            return pictureAnswer(300);
        if (path == "/img/2001b.png")
            return pictureAnswer(200);
        if (path == "/img/2002a.png")
            return pictureAnswer(5);
        if (path == "/img/1001a.png")
            return pictureAnswer(40);
        return Answer::withStatus(404, "{\"code\":404,\"status\":\"We couldn't find that comic_issue\"}");
    };
}

// ---- Comic Vine

inline Answer comicVinePage(const QList<QByteArray>& records)
{
    const QByteArray count = QByteArray::number(records.size());
    return xmlAnswer("<?xml version=\"1.0\" encoding=\"utf-8\"?><response><error>OK</error><limit>50</limit><offset>0</offset>"
                     "<number_of_page_results>" + count + "</number_of_page_results><number_of_total_results>" + count
                     + "</number_of_total_results><status_code>1</status_code><results>" + records.join(QByteArray())
                     + "</results></response>");
}

// The inside of a record of kind (its element and resource name) with id,
// its picture at base unless withImage is false.
inline QByteArray comicVineFields(const QByteArray& base, const char* kind, int id, const QByteArray& name, bool withImage)
{
    const QByteArray prefix = qstrcmp(kind, "issue") == 0 ? "4000-" : qstrcmp(kind, "volume") == 0 ? "4050-" : "4040-";
    QByteArray fields = "<api_detail_url>" + base + "/api/" + kind + "/" + prefix + QByteArray::number(id) + "/</api_detail_url><id>"
                        + QByteArray::number(id) + "</id><name>" + name + "</name>";
    if (withImage)
        fields += "<image><super_url>" + base + "/img/" + QByteArray::number(id) + ".png</super_url></image>";
    return fields;
}

inline QByteArray comicVineRecord(const QByteArray& base, const char* kind, int id, const QByteArray& name, bool withImage = true)
{
    return QByteArray("<") + kind + ">" + comicVineFields(base, kind, id, name, withImage) + "</" + kind + ">";
}

inline Answer comicVineDetail(const QByteArray& base, const char* kind, int id, const QByteArray& name)
{
    return xmlAnswer("<?xml version=\"1.0\" encoding=\"utf-8\"?><response><error>OK</error><limit>1</limit><offset>0</offset>"
                     "<number_of_page_results>1</number_of_page_results><number_of_total_results>1</number_of_total_results>"
                     "<status_code>1</status_code><results>" + comicVineFields(base, kind, id, name, false) + "</results></response>");
}

// The Comic Vine catalogue above, for a stand-in at base; the detail of
// issue failingDetail fails (500), the name searches answer after slowSearchMs.
inline Handler comicVineCatalogue(const QByteArray& base, int failingDetail = 0, int slowSearchMs = 0)
{
    const QByteArray i1 = comicVineRecord(base, "issue", 1, "Moon Knight #1");
    const QByteArray i2 = comicVineRecord(base, "issue", 2, "Moon Knight #2");
    const QByteArray i3 = comicVineRecord(base, "issue", 3, "Moon Knight #3", false);
    const QByteArray person = comicVineRecord(base, "person", 7, "Ann Quill");
    const QByteArray volume = comicVineRecord(base, "volume", 9, "Moon Knight");
    const Answer d1 = comicVineDetail(base, "issue", 1, "Moon Knight #1 in detail");
    const Answer d2 = comicVineDetail(base, "issue", 2, "Moon Knight #2 in detail");
    return [=](const StandInServer::Request& r) -> std::optional<Answer> {
        const QByteArray path = pathOf(r);
        const QByteArray query = QByteArray::fromPercentEncoding(r.target.mid(path.size() + 1));
        if (path == "/api/issues/" && query.contains("filter=name:")) {
            Answer answer = comicVinePage({i1, i2, i3, i1});
            answer.delayMs = slowSearchMs;
            return answer;
        }
        if (path == "/api/issues/" && query.contains("filter=id:1&"))
            return comicVinePage({i1});
        if (path == "/api/issues/" && query.contains("filter=id:2&"))
            return comicVinePage({i2});
        if (path == "/api/issues/")
            return comicVinePage({});
        if (path == "/api/people/")
            return comicVinePage({person});
        if (path == "/api/volumes/")
            return comicVinePage({volume});
        if (path == "/api/issue/4000-" + QByteArray::number(failingDetail) + "/")
            return Answer::withStatus(500);
        if (path == "/api/issue/4000-1/")
            return d1;
        if (path == "/api/issue/4000-2/")
            return d2;
        const int widths[][2] = {{1, 120}, {2, 4}, {7, 70}, {9, 90}};
        for (const auto& [id, width] : widths) {
            if (path == "/img/" + QByteArray::number(id) + ".png")
                return pictureAnswer(width);
        }
        return Answer::withStatus(404);
    };
}

// ---- The encyclopedia

// A page-image answer with one page per thumbnail, each at base + "/pic/" + name.
inline Answer encyclopediaPages(const QByteArray& base, const QList<QByteArray>& thumbnails)
{
    QList<QByteArray> pages;
    for (const QByteArray& name : thumbnails) {
        const QByteArray n = QByteArray::number(pages.size() + 1);
        pages.append("\"" + n + "\":{\"pageid\":" + n + ",\"ns\":0,\"title\":\"T\",\"thumbnail\":{\"source\":\"" + base + "/pic/" + name
                     + "\",\"width\":1,\"height\":1},\"pageimage\":\"x.jpg\"}");
    }
    return jsonAnswer("{\"batchcomplete\":\"\",\"query\":{\"pages\":{" + pages.join(',') + "}}}");
}

inline Answer encyclopediaWithoutPage()
{
    return jsonAnswer(R"({"batchcomplete":"","query":{"pages":{"-1":{"ns":0,"title":"T","missing":""}}}})");
}

inline Answer encyclopediaPageWithoutImage()
{
    return jsonAnswer(R"({"batchcomplete":"","query":{"pages":{"5":{"pageid":5,"ns":0,"title":"T"}}}})");
}

// ---- The book catalogue

// Pictures "/pic/<width>.png", any other path nothing.
inline std::optional<Answer> pictureAt(const QByteArray& path)
{
    if (!path.startsWith("/pic/") || !path.endsWith(".png"))
        return std::nullopt;
    return pictureAnswer(path.mid(5, path.size() - 9).toInt());
}

inline QByteArray atBase(QByteArray body, const QByteArray& base)
{
    return body.replace("{base}", base);
}

inline QByteArray googleVolume(const QByteArray& base)
{
    return atBase(R"({"kind":"books#volume","id":"GB1","volumeInfo":{"title":"The Quiet Harbour","authors":["Ann Writer"],)"
                  R"("industryIdentifiers":[{"type":"ISBN_13","identifier":"9780306406157"}],)"
                  R"("imageLinks":{"large":"{base}/pic/501.png"}},"saleInfo":{"retailPrice":{"amount":9.99,"currencyCode":"EUR"}}})",
                  base);
}

inline QByteArray productItem(const QByteArray& base)
{
    return atBase("<Item><ASIN>B0QUIET</ASIN><LargeImage><URL>{base}/pic/503.png</URL><Height Units=\"pixels\">20</Height>"
                  "<Width Units=\"pixels\">503</Width></LargeImage><ItemAttributes><Title>The Quiet Harbour</Title>"
                  "<Author>Ann Writer</Author><ISBN>0306406152</ISBN><ListPrice><Amount>1299</Amount>"
                  "<CurrencyCode>EUR</CurrencyCode><FormattedPrice>EUR 12.99</FormattedPrice></ListPrice></ItemAttributes></Item>",
                  base);
}

inline QByteArray goodReadsAnswer(const QByteArray& records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GoodreadsResponse><Request><authentication>true</authentication>"
           "<key><![CDATA[K]]></key><method><![CDATA[book_show]]></method></Request>" + records + "</GoodreadsResponse>";
}

// The handler of the service at position (1 to 9) for a stand-in at base.
inline Handler bookCatalogue(int position, const QByteArray& base)
{
    const Handler nothing = [](const StandInServer::Request& r) -> std::optional<Answer> {
        if (auto picture = pictureAt(pathOf(r)))
            return picture;
        return Answer::withStatus(404);
    };
    const auto serving = [nothing](std::function<std::optional<Answer>(const QByteArray& path, const QByteArray& query)> answer) -> Handler {
        return [answer, nothing](const StandInServer::Request& r) -> std::optional<Answer> {
            const QByteArray path = pathOf(r);
            const QByteArray query = QByteArray::fromPercentEncoding(r.target.mid(path.size() + 1));
            if (std::optional<Answer> given = answer(path, query))
                return given;
            return nothing(r);
        };
    };
    switch (position) {
    case 1: // Google Books
        return serving([volume = googleVolume(base)](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (path.startsWith("/books/v1/volumes/"))
                return jsonAnswer(volume);
            if (path == "/books/v1/volumes")
                return jsonAnswer("{\"kind\":\"books#volumes\",\"totalItems\":1,\"items\":[" + volume + "]}");
            return std::nullopt;
        });
    case 2: // iTunes
        return serving([base](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (path != "/lookup" && path != "/search")
                return std::nullopt;
            return jsonAnswer(atBase(R"({"resultCount":1,"results":[{"kind":"ebook","trackId":11,"trackName":"The Quiet Harbour",)"
                                     R"("artistName":"Ann Writer","price":4.99,"currency":"USD","artworkUrl100":"{base}/pic/502.png"}]})",
                                     base));
        });
    case 3: // the product advertising store
        return serving([item = productItem(base)](const QByteArray& path, const QByteArray& query) -> std::optional<Answer> {
            if (path != "/onca/xml")
                return std::nullopt;
            const QByteArray operation = query.contains("Operation=ItemSearch") ? "ItemSearch" : "ItemLookup";
            return xmlAnswer("<?xml version=\"1.0\"?><" + operation + "Response><Items><Request><IsValid>True</IsValid></Request>"
                             "<TotalResults>1</TotalResults>" + item + "</Items></" + operation + "Response>");
        });
    case 4: // OpenLibrary
        return serving([](const QByteArray& path, const QByteArray& query) -> std::optional<Answer> {
            if (path == "/api/books") {
                const qsizetype at = query.indexOf("bibkeys=");
                const QByteArray key = query.mid(at + 8).split('&').value(0).split(',').value(0);
                return jsonAnswer("{\"" + key + R"(":{"key":"/books/OL1M","title":"The Quiet Harbour","authors":[{"name":"Ann Writer"}]}})");
            }
            if (path == "/search.json")
                return jsonAnswer(R"({"num_found":1,"docs":[{"isbn":["9780306406157"],"author_key":["OL7A"],"cover_i":81}]})");
            if (path.startsWith("/b/") || path.startsWith("/a/"))   // the covers host: book and author pictures
                return pictureAnswer(504);
            return std::nullopt;
        });
    case 5: // GoodReads
        return serving([base](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (path.startsWith("/book/"))
                return xmlAnswer(goodReadsAnswer(atBase("<book><id>21</id><title>The Quiet Harbour</title><authors><author><name>Ann Writer"
                                                        "</name></author></authors><image_url>{base}/pic/505.png</image_url></book>",
                                                        base)));
            if (path.startsWith("/api/author_url/"))
                return xmlAnswer(goodReadsAnswer("<author id=\"58\"><name>Ann Writer</name></author>"));
            if (path.startsWith("/author/show/"))
                return xmlAnswer(goodReadsAnswer(
                    atBase("<author><id>58</id><name>Ann Writer</name><image_url>{base}/pic/515.png</image_url></author>", base)));
            return std::nullopt;
        });
    case 6: // LibraryThing
        return serving([](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (path.startsWith("/services/rest/"))
                return xmlAnswer("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response stat=\"ok\"><ltml version=\"1.1\">"
                                 "<item id=\"61\" type=\"work\"><title>The Quiet Harbour</title><author>Ann Writer</author>"
                                 "<url>https://lt.example/61</url></item></ltml></response>");
            if (path.startsWith("/devkey/"))
                return pictureAnswer(506);
            return std::nullopt;
        });
    case 7: // DOI
        return serving([](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (!path.startsWith("/10."))
                return std::nullopt;
            return jsonAnswer(R"({"DOI":"10.1000/qh1","type":"article-journal","title":"The Quiet Harbour","author":[{"given":"Ann","family":"Writer"}]})");
        });
    case 8: // Springer
        return serving([](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (!path.startsWith("/metadata/"))
                return std::nullopt;
            return jsonAnswer(R"({"result":[{"total":"1","start":"1"}],"records":[{"identifier":"doi:10.1000/qh1","title":"The Quiet Harbour",)"
                              R"("creators":[{"creator":"Writer, Ann"}]}]})");
        });
    case 9: // IEEE Xplore
        return serving([](const QByteArray& path, const QByteArray&) -> std::optional<Answer> {
            if (!path.startsWith("/api/v1/search/"))
                return std::nullopt;
            return jsonAnswer(R"({"total_records":1,"articles":[{"article_number":"9001","title":"The Quiet Harbour","doi":"10.1000/qh1",)"
                              R"("content_type":"Journals"}]})");
        });
    default:
        return nothing;
    }
}

// ---- Every service

constexpr int kMarvelPosition = 10;              // among the search's sessions
constexpr int kComicVinePosition = 11;

// A request that is never answered: at server, every target that starts with path.
struct Hanging {
    StandInServer* server;
    QByteArray path;
};

// Every stand-in answers from its catalogue after delayMs, but the
// requests hanging names; the
// encyclopedia has a picture for every name, 600 px wide when asked for
// 600 px thumbnails, else 350 px.
inline void serveCatalogue(StandInServices& services, int delayMs = 0, const QList<Hanging>& hanging = {})
{
    const auto withHanging = [&hanging, delayMs](StandInServer* server, Handler handler) -> Handler {
        QList<QByteArray> paths;
        for (const Hanging& h : hanging) {
            if (h.server == server)
                paths.append(h.path);
        }
        return delayed([paths, handler = std::move(handler)](const StandInServer::Request& r) -> std::optional<Answer> {
            for (const QByteArray& path : paths) {
                if (r.target.startsWith(path))
                    return Answer::silence();
            }
            return handler(r);
        }, delayMs);
    };
    for (int p = 1; p <= StandInServices::kServices; ++p) {
        StandInServer* server = &services.server(p);
        const QByteArray base = server->url(QString()).toUtf8();
        const Handler handler = p == kMarvelPosition ? marvelCatalogue(base) : p == kComicVinePosition ? comicVineCatalogue(base)
                                                                                                         : bookCatalogue(p, base);
        server->handler(withHanging(server, handler));
    }
    StandInServer* wiki = &services.encyclopedia();
    const QByteArray base = wiki->url(QString()).toUtf8();
    wiki->handler(withHanging(wiki, [base](const StandInServer::Request& r) -> std::optional<Answer> {
        if (r.target.startsWith("/pic/"))
            return pictureAnswer(r.target.startsWith("/pic/wide") ? 600 : 350);
        return encyclopediaPages(base, {r.target.contains("pithumbsize=600") ? "wide.png" : "narrow.png"});
    }));
}

// A Google Books page of count volumes, "v0" to "v<count - 1>" in order,
// each with a title alone: the shortest a service sends, so that a very
// long list stays inside the answer cap (100,000 of them, some 4.5 MB).
inline QByteArray smallVolumes(int count)
{
    QByteArray out = R"({"kind":"books#volumes","totalItems":)" + QByteArray::number(count) + R"(,"items":[)";
    out.reserve(out.size() + qsizetype(count) * 48);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        out += R"({"id":"v)" + n + R"(","volumeInfo":{"title":"T)" + n + R"("}})";
    }
    out += "]}";
    return out;
}

// Every service answers "{}" at once but Google Books (position 1), which
// answers every request with the same count small volumes.
inline void serveSmallVolumes(StandInServices& services, int count)
{
    services.answerAfter([](int) { return 0; });
    const QByteArray body = smallVolumes(count);
    services.server(1).handler([body](const StandInServer::Request&) -> std::optional<StandInServer::Answer> {
        return jsonAnswer(body);
    });
}

} // namespace RemoteSearchTest
