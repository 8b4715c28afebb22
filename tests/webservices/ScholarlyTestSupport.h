#pragma once
// What the tests of the scholarly clients (DOI, Springer, IEEE Xplore)
// share: a fresh home whose web-service settings point the three services
// at a stand-in (made-up keys given by the test), answers in their shapes,
// and the lines of a description.

#include "base/AppBaseTestSupport.h"
#include "support/StandInServer.h"
#include "webservices/WebServiceTestSupport.h"
#include "webservices/core/SessionTestSupport.h"

#include "webservices/core/ZNTWSQueryIterator.h"

#include <QStringList>
#include <functional>
#include <span>

// The settings of the three services, in a fresh home, for server (or for
// an empty base address: "no address").
class ScholarlyHome {
public:
    explicit ScholarlyHome(const StandInServer& server) : ScholarlyHome(server.url(QString()).toUtf8()) {}
    explicit ScholarlyHome(const QByteArray& base)
    {
        QByteArray services;
        for (const char* name : {"doi", "springer", "ieee"})
            services += QByteArray("<key>") + name + "</key><dict><key>base</key><string>" + base + "</string></dict>";
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"), plist("<dict>" + services + "</dict>"));
    }

private:
    FreshHome mHome;
};

inline StandInServer::Answer jsonAnswerOf(const QByteArray& body)
{
    return StandInServer::Answer::ok(body, "application/json");
}

inline StandInServer::Answer xmlAnswerOf(const QByteArray& body)
{
    return StandInServer::Answer::ok(body, "application/xml");
}

inline QStringList linesOf(const QString& description)
{
    return description.split(QLatin1Char('\n'));
}

// The targets the stand-in saw, as texts.
inline QStringList targetsOf(const StandInServer& server)
{
    QStringList out;
    for (const QByteArray& target : server.targets())
        out.append(QString::fromUtf8(target));
    return out;
}

// One page's totals and the addresses of its pages 0 to pageCount + 1.
struct PagingCase {
    const char* why;
    QByteArray answer;
    QString usedQuery;
    qint64 count, pageCount, currentPage;
    QStringList pageUrls;
};

inline void expectPaging(const ZNTWebServicesCoreLib::ZNTWSQueryIterator& page, const PagingCase& expected)
{
    EXPECT_EQ(page.count(), expected.count);
    EXPECT_EQ(page.pageCount(), expected.pageCount);
    EXPECT_EQ(page.currentPage(), expected.currentPage);
    EXPECT_EQ(page.bof(), expected.currentPage == 1);
    EXPECT_EQ(page.eof(), expected.currentPage == expected.pageCount);
    QStringList urls;
    for (qint64 n = 0; n <= expected.pageCount + 1; ++n)
        urls.append(page.pageUrl(n));
    EXPECT_EQ(urls, expected.pageUrls);
    EXPECT_EQ(page.nextPageUrl(), page.pageUrl(expected.currentPage + 1));
    EXPECT_EQ(page.pageUrl(-1), QString());
}

// A request a session is asked for, made with key, and the targets the
// stand-in then sees (none: nothing may be sent, and nothing answered).
template <class Session>
struct WireCase {
    const char* why;
    QString key;
    std::function<bool(Session&)> ask;      // whether it answered
    QList<QByteArray> seen;
};

// Each case with a fresh stand-in (answering as serve sets it up) and home,
// asked on a worker; a session that sent keeps its address ending in
// keptEnd, the key marker where the wire has the key.
template <class Session>
void expectOnTheWire(std::span<const WireCase<Session>> cases, const std::function<void(StandInServer&)>& serve,
                     QLatin1String keptEnd)
{
    for (const WireCase<Session>& c : cases) {
        SCOPED_TRACE(c.why);
        StandInServer server;
        serve(server);
        ScholarlyHome home(server);
        Session session(c.key);
        const bool answered = onWorker([&] { return c.ask(session); });
        EXPECT_EQ(server.targets(), c.seen);
        EXPECT_EQ(answered, !c.seen.isEmpty());
        if (!c.seen.isEmpty()) {
            EXPECT_TRUE(session.lastQueryUsed().endsWith(keptEnd)) << session.lastQueryUsed().toStdString();
        }
    }
}
