#pragma once
// LibraryThing, GoodReads and the encyclopedia at one stand-in on 127.0.0.1,
// for the contributor form's look-ups, in a home of their own whose
// settings send each service there. What each knows:
//  - LibraryThing: "Jean Dupont" (1901-1980), nationality French and
//    Belgian, awards Prix A and Prix B, page <base>/author/dupontjean; a
//    name holding "Ross" fails (500); anyone else is unknown;
//  - GoodReads: "Jean Dupont" (id 77), no biography, page <base>/gr/77, a
//    30 x 40 picture; "Nobody" has no id; "Slow Lee" answers after
//    slowMs; anyone else fails (the fallback, 404 unless set);
//  - the encyclopedia: whatever the fallback answers.

#include "base/AppBaseTestSupport.h"
#include "support/PictureBytes.h"
#include "support/StandInServer.h"

#include <utility>

class AuthorServicesStandIn {
public:
    using Answer = StandInServer::Answer;

    explicit AuthorServicesStandIn(int slowMs = 3000)
    {
        const QByteArray base = server.url(QString()).toUtf8();
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>librarything</key><dict><key>base</key><string>" + base
                        + "</string><key>key</key><string>K</string></dict>"
                          "<key>goodreads</key><dict><key>base</key><string>"
                        + base
                        + "</string><key>key</key><string>K</string></dict>"
                          "<key>mediawiki</key><dict><key>base</key><string>"
                        + server.url(QStringLiteral("/^0")).toUtf8() + "</string></dict></dict>"));
        server.route("GET", "/services/rest/1.1/", [base](const StandInServer::Request& request) {
            if (request.target.contains("Ross"))
                return Answer::withStatus(500);
            if (!request.target.contains("Dupont"))
                return Answer::ok(xml("<response stat=\"ok\"><ltml version=\"1.1\"></ltml></response>"), "text/xml");
            return Answer::ok(libraryThingAuthor(R"(<author authorcode="dupontjean"><name>Jean Dupont</name></author>)",
                                                 base + "/author/301",
                                                 {{"birthdate", {"1901"}},
                                                  {"dateofdeath", {"1980"}},
                                                  {"nationality", {"French", "Belgian"}},
                                                  {"awards", {"Prix A", "Prix B"}}}),
                              "text/xml");
        });
        server.route("GET", "/api/author_url/Jean%20Dupont?key=K",
                     Answer::ok(goodReads("api_author_url", "<author id=\"77\"><name>Jean Dupont</name></author>"), "text/xml"));
        server.route("GET", "/api/author_url/Nobody?key=K",
                     Answer::ok(goodReads("api_author_url", "<author><name>Nobody</name></author>"), "text/xml"));
        server.route("GET", "/api/author_url/Slow%20Lee", [slowMs](const StandInServer::Request&) {
            Answer answer = Answer::ok(goodReads("api_author_url", "<author id=\"77\"><name>Slow Lee</name></author>"), "text/xml");
            answer.delayMs = slowMs;
            return answer;
        });
        server.route("GET", "/author/show/77?format=xml&key=K",
                     Answer::ok(goodReads("author_show", "<author><id>77</id><name>Jean Dupont</name><link>" + base
                                                             + "/gr/77</link><large_image_url>" + base
                                                             + "/p/77.png</large_image_url><gender>male</gender>"
                                                               "<born_at>1901/01/02</born_at></author>"),
                                "text/xml"));
        server.route("GET", "/p/77.png", Answer::ok(pngOf(30, 40), "image/png"));
    }

    QString base() const { return server.url(QString()); }

    StandInServer server;

private:
    static QByteArray xml(const QByteArray& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body; }
    // A Common Knowledge author answer; fields: name and facts, "eng".
    static QByteArray libraryThingAuthor(const QByteArray& author, const QByteArray& url,
                                         const QList<std::pair<QByteArray, QList<QByteArray>>>& fields)
    {
        QByteArray item = "<item id=\"301\" type=\"author\">" + author + "<url>" + url + "</url><commonknowledge><fieldList>";
        for (const auto& [name, facts] : fields) {
            item += "<field type=\"1\" name=\"" + name + "\" displayName=\"" + name
                    + "\"><versionList><version id=\"1\" lang=\"eng\"><factList>";
            for (const QByteArray& fact : facts)
                item += "<fact>" + fact + "</fact>";
            item += "</factList></version></versionList></field>";
        }
        item += "</fieldList></commonknowledge></item>";
        return xml("<response stat=\"ok\"><ltml xmlns=\"http://www.librarything.com/\" version=\"1.1\">" + item + "</ltml></response>");
    }
    static QByteArray goodReads(const QByteArray& method, const QByteArray& body)
    {
        return xml("<GoodreadsResponse><Request><authentication>true</authentication><key><![CDATA[K]]></key><method><![CDATA["
                   + method + "]]></method></Request>" + body + "</GoodreadsResponse>");
    }

    FreshHome mHome;
};
