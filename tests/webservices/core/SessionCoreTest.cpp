// The OAuth2 command session against a stand-in provider: what each
// command puts on the wire (the token in the Authorization header only),
// how answers become JSON and statuses, the record and the account cache,
// and the download helper's file names.
#include "webservices/core/ZNTWSSessionCore.h"

#include "SessionTestSupport.h"
#include "http/Fetcher.h"
#include "support/DiskFaults.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "support/TlsStandIn.h"
#include <QTemporaryDir>
#include <future>

using namespace ZNTWebServicesCoreLib;
using Answer = StandInServer::Answer;
using methodTypes = ZNTWebServiceUtilities::methodTypes;

namespace {

const QString kToken = QStringLiteral("t0ken-abc");
const QString kSecret = QStringLiteral("s3cret-xyz");

// A cloud session in miniature: its account comes from one authorised GET.
class StandInCloudSession : public ZNTWSSessionCore {
public:
    using ZNTWSSessionCore::p_downloadInto;
    using ZNTWSSessionCore::p_sendAuthorizedCommand;
    using ZNTWSSessionCore::p_sendAuthorizedRequest;
    using ZNTWSSessionCore::p_sendCommand;

    explicit StandInCloudSession(const std::shared_ptr<const ZNTOAuth2>& record) : ZNTWSSessionCore(record) {}
    StandInCloudSession(const QString& id, const QString& secret) : ZNTWSSessionCore(id, secret) {}

    void signIn(const QString& token) { mOAuthSession->setCurrentToken(token); }
    QString accountUrl;
    int loads = 0;

protected:
    void p_loadAccount() override
    {
        ++loads;
        const JsonItem answer = p_sendAuthorizedCommand(accountUrl, methodTypes::GET, 10, {});
        mAccount = answer.isObject() && answer.hasMember(QStringLiteral("name")) ? std::make_shared<ZNTWSAccount>(answer)
                                                                                 : nullptr;
    }
};

std::shared_ptr<ZNTOAuth2> record()
{
    return std::make_shared<ZNTOAuth2>(QStringLiteral("made-up-id"), kSecret);
}

} // namespace

TEST(SessionCore, CommandsOnTheWire)
{
    StandInServer server;
    server.fallback(Answer::ok("{\"ok\":true}", "application/json"));
    StandInCloudSession session(record());
    session.signIn(kToken);
    const QString url = server.url(QStringLiteral("/cmd"));
    enum class Kind { Command, Authorized, Request };
    struct Row {
        const char* why;
        Kind kind;
        methodTypes method;
        const char* methodName;                  // for p_sendAuthorizedRequest
        QList<Pair> pairs;
        const char* wireMethod;                  // "" nothing sent
        const char* target;
        const char* body;
    };
    const QList<Pair> exchange = {Pair("code", "c0de"), Pair("grant_type", "authorization_code"),
                                  Pair("client_id", "made-up-id"), Pair("client_secret", kSecret)};
    const Row rows[] = {
        {"token exchange: a form, no token", Kind::Command, methodTypes::POST, "", exchange, "POST", "/cmd",
         "code=c0de&grant_type=authorization_code&client_id=made-up-id&client_secret=s3cret-xyz"},
        {"plain GET: the pairs in the query, the secret not again", Kind::Command, methodTypes::GET, "",
         {Pair("a", 1), Pair("b", "x y")}, "GET", "/cmd?a=1&b=x%20y", ""},
        {"plain PUT sends nothing", Kind::Command, methodTypes::PUT, "", {Pair("a", 1)}, "", "", ""},
        {"plain DELETE sends nothing", Kind::Command, methodTypes::DELETE, "", {Pair("a", 1)}, "", "", ""},
        {"authorised GET without pairs", Kind::Authorized, methodTypes::GET, "", {}, "GET", "/cmd?", ""},
        {"authorised GET: a repeated key twice, in order", Kind::Authorized, methodTypes::GET, "",
         {Pair("q", "1"), Pair("q", "2")}, "GET", "/cmd?q=1&q=2", ""},
        {"authorised POST: a repeated key once, the last", Kind::Authorized, methodTypes::POST, "",
         {Pair("q", "1"), Pair("r", "x&y"), Pair("q", "2")}, "POST", "/cmd", "q=2&r=x%26y"},
        {"authorised PUT: the query, no body", Kind::Authorized, methodTypes::PUT, "", {Pair("a", 1)}, "PUT",
         "/cmd?a=1", ""},
        {"authorised DELETE: the query, no body", Kind::Authorized, methodTypes::DELETE, "", {Pair("a", 1)}, "DELETE",
         "/cmd?a=1", ""},
        {"any method by name: GET", Kind::Request, methodTypes::GET, "get", {Pair("a", 1)}, "GET", "/cmd?a=1", ""},
        {"any method by name: POST keeps the pairs in the query", Kind::Request, methodTypes::GET, "POST",
         {Pair("a", 1)}, "POST", "/cmd?a=1", ""},
        {"any method by name: PUT", Kind::Request, methodTypes::GET, "PUT", {Pair("a", 1)}, "PUT", "/cmd?a=1", ""},
        {"any method by name: DELETE", Kind::Request, methodTypes::GET, "Delete", {Pair("a", 1)}, "DELETE", "/cmd?a=1",
         ""},
        {"a method it cannot send", Kind::Request, methodTypes::GET, "PATCH", {Pair("a", 1)}, "", "", ""},
    };
    qsizetype seen = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const JsonItem answer = onWorker([&] {
            switch (r.kind) {
            case Kind::Command: return session.p_sendCommand(url, r.method, 10, r.pairs);
            case Kind::Authorized: return session.p_sendAuthorizedCommand(url, r.method, 10, r.pairs);
            case Kind::Request:
                return session.p_sendAuthorizedRequest(url, QString::fromLatin1(r.methodName), 10, r.pairs);
            }
            return JsonItem();
        });
        ASSERT_TRUE(answer.isObject());
        const QList<StandInServer::Request> requests = server.requests();
        if (!*r.wireMethod) {
            EXPECT_EQ(requests.size(), seen) << "sent although it sends nothing";
            EXPECT_EQ(answer.count(), 0);
            continue;
        }
        ASSERT_EQ(requests.size(), seen + 1);
        const StandInServer::Request request = requests.at(seen++);
        EXPECT_EQ(answer.value(QStringLiteral("ok")), QVariant(true));
        EXPECT_EQ(session.error(), 0);
        EXPECT_EQ(request.method, QByteArray(r.wireMethod));
        EXPECT_EQ(request.target, QByteArray(r.target));
        EXPECT_EQ(request.body, QByteArray(r.body));
        if (*r.body) {
            EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        }
        const bool authorised = r.kind != Kind::Command;
        EXPECT_EQ(request.header("Authorization"), authorised ? "Bearer " + kToken.toUtf8() : QByteArray());
        EXPECT_EQ(request.raw.count(kToken.toUtf8()), authorised ? 1 : 0) << "the token elsewhere than its header";
        EXPECT_EQ(request.raw.count(kSecret.toUtf8()), seen == 1 ? 1 : 0) << "the secret sent again";
    }
}

TEST(SessionCore, AnswersBecomeJsonAndStatuses)
{
    StandInServer server;
    server.route("GET", "/empty?", Answer::withStatus(204));
    server.route("GET", "/blank?", Answer::ok(" \r\n\t"));
    server.route("GET", "/list?", Answer::ok("[1,2]"));
    server.route("GET", "/html?", Answer::withStatus(503, "<html><body>busy</body></html>"));
    server.route("GET", "/denied?", Answer::withStatus(401, "{\"error\":\"expired\"}"));
    server.route("GET", "/fine?", Answer::ok("{\"fine\":1}"));
    StandInCloudSession session(record());
    session.signIn(kToken);
    const auto get = [&](const char* path) {
        return onWorker([&] { return session.p_sendAuthorizedCommand(server.url(QString::fromLatin1(path)), methodTypes::GET, 10, {}); });
    };

    JsonItem answer = get("/empty");
    EXPECT_TRUE(answer.isObject());
    EXPECT_EQ(answer.count(), 0);
    EXPECT_EQ(session.error(), 204);

    answer = get("/blank");
    EXPECT_TRUE(answer.isObject());
    EXPECT_EQ(session.error(), 0);

    answer = get("/list");
    EXPECT_TRUE(answer.isArray());
    EXPECT_EQ(answer.count(), 2);

    {
        ScopedLogCapture log(QStringLiteral("folvane.webservices.session.debug=true"));
        answer = get("/html");
        EXPECT_TRUE(answer.isNone());
        EXPECT_EQ(session.error(), 503);
        const QStringList lines = log.lines().filter(QStringLiteral("JSON Exception"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ZNTWSSessionCore.p_sendAuthorizedCommand raised a JSON Exception ")));
        EXPECT_TRUE(lines.first().contains(QLatin1Char('\n')));
        EXPECT_FALSE(lines.first().contains(QStringLiteral("127.0.0.1"))) << "the line names an address";
        EXPECT_FALSE(lines.first().contains(kToken));
    }

    answer = get("/denied");
    EXPECT_EQ(answer.value(QStringLiteral("error")), QVariant(QStringLiteral("expired")));
    EXPECT_EQ(session.error(), 401);
    answer = get("/fine");
    EXPECT_EQ(answer.value(QStringLiteral("fine")), QVariant(1));
    EXPECT_EQ(session.error(), 0) << "a 200 after a 401 still reports 401";

    // No answer at all is no JSON.
    const QString closed = addressNobodyListensAt();
    EXPECT_TRUE(onWorker([&] { return session.p_sendCommand(closed, methodTypes::GET, 10, {}); }).isNone());
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusConnectionFailed);

    EXPECT_TRUE(onWorker([&] { return session.p_sendCommand(server.url(QStringLiteral("/fine")), methodTypes::GET, 0, {}); }).isNone());
    EXPECT_EQ(session.error(), -50);
}

TEST(SessionCore, AnAuthenticationChallengeIsNeverAnswered)
{
    StandInServer server;
    Answer challenge = Answer::withStatus(401, "{\"error\":\"who\"}");
    challenge.headers.append({QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic realm=\"files\"")});
    server.fallback(challenge);
    auto withCredentials = record();
    withCredentials->setUserName(QStringLiteral("someone"));
    withCredentials->setPassword(QStringLiteral("pa55"));
    StandInCloudSession session(withCredentials);
    session.signIn(kToken);
    const JsonItem answer = onWorker([&] {
        return session.p_sendAuthorizedCommand(server.url(QStringLiteral("/files")), methodTypes::GET, 10, {});
    });
    EXPECT_EQ(session.error(), 401);
    EXPECT_EQ(answer.value(QStringLiteral("error")), QVariant(QStringLiteral("who")));
    ASSERT_EQ(server.requests().size(), 1) << "the challenge was answered";
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer " + kToken.toUtf8());
}

TEST(SessionCore, ASessionWithoutAValidRecordIsUnusable)
{
    StandInServer server;
    server.fallback(Answer::ok("{}"));
    const std::shared_ptr<const ZNTOAuth2> rows[] = {nullptr, std::make_shared<ZNTOAuth2>(QStringLiteral("id"), QString())};
    for (const auto& given : rows) {
        SCOPED_TRACE(given ? "a record without a secret" : "no record");
        StandInCloudSession session(given);
        EXPECT_FALSE(session.isValid());
        EXPECT_FALSE(session.isAuthenticated());
        for (const methodTypes method : {methodTypes::GET, methodTypes::POST, methodTypes::PUT, methodTypes::DELETE}) {
            EXPECT_TRUE(onWorker([&] { return session.p_sendAuthorizedCommand(server.url(QStringLiteral("/x")), method, 10, {}); })
                            .isNone());
        }
        EXPECT_TRUE(onWorker([&] { return session.p_sendAuthorizedRequest(server.url(QStringLiteral("/x")), QStringLiteral("GET"), 10, {}); })
                        .isNone());
        EXPECT_EQ(session.error(), 0);
        const auto copy = session.authorizationSession();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->error(), 1000);
        EXPECT_FALSE(copy->isValid());
        EXPECT_EQ(session.account(), nullptr);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(SessionCore, TheRecordIsTheSessionsOwn)
{
    const auto given = record();
    StandInCloudSession session(given);
    given->setClientID(QStringLiteral("changed-afterwards"));
    EXPECT_EQ(session.authorizationSession()->clientID(), QStringLiteral("made-up-id"));

    const auto first = session.authorizationSession();
    const auto second = session.authorizationSession();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->equal(second.get()));
    first->setCurrentToken(kToken);
    EXPECT_TRUE(second->currentToken().isEmpty());
    EXPECT_FALSE(session.isAuthenticated());

    const StandInCloudSession byValues(QStringLiteral("id"), QStringLiteral("secret"));
    EXPECT_TRUE(byValues.isValid());
    EXPECT_EQ(byValues.authorizationSession()->clientSecret(), QStringLiteral("secret"));
}

TEST(SessionCore, TheAccountLoadsOnceAndAgainAfterAFailure)
{
    StandInServer server;
    server.route("GET", "/account?", Answer::ok("{\"name\":\"Someone\"}"));
    server.route("GET", "/broken?", Answer::withStatus(500, "{\"error\":1}"));
    StandInCloudSession session(record());
    session.signIn(kToken);

    session.accountUrl = server.url(QStringLiteral("/broken"));
    EXPECT_EQ(onWorker([&] { return session.account(); }), nullptr);
    EXPECT_EQ(onWorker([&] { return session.account(); }), nullptr);
    EXPECT_EQ(session.loads, 2) << "a failed load is kept";

    session.accountUrl = server.url(QStringLiteral("/account"));
    const ZNTWSAccountRef account = onWorker([&] { return session.account(); });
    ASSERT_TRUE(account);
    EXPECT_EQ(account->textForKey(QStringLiteral("name")), QStringLiteral("Someone"));
    EXPECT_EQ(onWorker([&] { return session.account(); }), account);
    EXPECT_EQ(session.loads, 3);
    EXPECT_EQ(server.requests().size(), 3);

    session.accountUrl = server.url(QStringLiteral("/broken"));
    onWorker([&] { session.refreshAccount(); });
    EXPECT_EQ(session.loads, 4);
    EXPECT_EQ(session.account(), nullptr) << "a refresh that failed kept the old account";
}

TEST(SessionCore, TheBaseAnswersEveryStorageOperationNeutrally)
{
    StandInCloudSession session(record());
    EXPECT_FALSE(session.acquireToken(QStringLiteral("code")));
    EXPECT_TRUE(session.download(std::make_shared<ZNTWSFolderitem>(), FolderItem(QDir::tempPath()), true).isNull());
    EXPECT_EQ(session.upload(FolderItem(QDir::tempPath()), true, nullptr), nullptr);
    EXPECT_EQ(session.getFolderitem(ZNTWSFolderitemRef(), true), nullptr);
    EXPECT_EQ(session.getFolderitem(QString(), true), nullptr);
    EXPECT_TRUE(session.allFiles(true, false).isEmpty());
    EXPECT_FALSE(session.deleteFolderItem(std::make_shared<ZNTWSFolderitem>()));
}

TEST(SessionCore, DownloadsStayInTheChosenFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("in")));
    const FolderItem folder(root.path() + QStringLiteral("/in"));
    const auto existing = [&] {
        QFile file(folder.path() + QStringLiteral("/book.epub"));
        file.open(QIODevice::WriteOnly);
        file.write("old");
    };
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".epub");
    const QString longKept = QString(250, QLatin1Char('n')) + QStringLiteral(".epub");
    struct Row { const char* why; QString name; bool overwrite; QString written; bool existing = false; };
    const Row rows[] = {
        {"a plain name", QStringLiteral("book.epub"), false, QStringLiteral("book.epub")},
        {"a climb becomes one name", QStringLiteral("../x"), false, QStringLiteral("_._x")},
        {"a path becomes one name", QStringLiteral("a/b"), false, QStringLiteral("a_b")},
        {"a climb of backslashes becomes one name", QStringLiteral("..\\..\\w.epub"), false, QStringLiteral("_._.._w.epub")},
        {"a folder of backslashes too", QStringLiteral("C:\\books\\w.epub"), false, QStringLiteral("C__books_w.epub")},
        {"an empty name", QString(), false, QString()},
        {"dot", QStringLiteral("."), false, QString()},
        {"dot dot", QStringLiteral(".."), false, QString()},
        {"a NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false, QStringLiteral("a_b")},
        {"a line break", QStringLiteral("a\nb"), false, QStringLiteral("a_b")},
        {"a right-to-left override cannot disguise the extension", QString::fromUtf8("cod\u202Ebupe.exe"), false,
         QStringLiteral("cod_bupe.exe")},
        {"isolates and invisible marks", QString::fromUtf8("a\u2067b\u200Fc\u2069.pdf"), false, QStringLiteral("a_b_c_.pdf")},
        {"a format character past the first plane", QString::fromUtf8("tag\U000E0041.epub"), false, QStringLiteral("tag_.epub")},
        {"300 characters: cut, the extension kept", longName, false, longKept},
        {"an existing file without overwrite", QStringLiteral("book.epub"), false, QString(), true},
        {"an existing file with overwrite", QStringLiteral("book.epub"), true, QStringLiteral("book.epub"), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QDir(folder.path()).removeRecursively();
        QDir(root.path()).mkdir(QStringLiteral("in"));
        if (r.existing)
            existing();
        int fetched = 0;
        const FolderItem written = StandInCloudSession::p_downloadInto(folder, r.name, r.overwrite, [&] {
            ++fetched;
            return std::optional<QByteArray>("new");
        });
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("in")})
            << "something was written outside the folder";
        if (r.written.isEmpty()) {
            EXPECT_TRUE(written.isNull());
            EXPECT_EQ(fetched, 0) << "fetched for nothing";
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                      r.existing ? QStringList{QStringLiteral("book.epub")} : QStringList());
            QFile kept(folder.path() + QStringLiteral("/book.epub"));
            EXPECT_EQ(kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray(), r.existing ? "old" : "");
            continue;
        }
        EXPECT_EQ(written.path(), folder.path() + QLatin1Char('/') + r.written);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{r.written});
        QFile file(written.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "new");
    }
}

TEST(SessionCore, AFailedDownloadLeavesNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const FolderItem folder(root.path());
    const auto failed = [] { return std::optional<QByteArray>(); };
    EXPECT_TRUE(StandInCloudSession::p_downloadInto(folder, QStringLiteral("book.epub"), true, failed).isNull());
    EXPECT_TRUE(QDir(root.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A file as the destination: that file, replaced whole.
    const FolderItem chosen(root.path() + QStringLiteral("/chosen name.epub"));
    const auto content = [] { return std::optional<QByteArray>("bytes"); };
    EXPECT_EQ(StandInCloudSession::p_downloadInto(chosen, QStringLiteral("../remote"), false, content), chosen);
    EXPECT_TRUE(StandInCloudSession::p_downloadInto(chosen, QStringLiteral("remote"), false, content).isNull());
    EXPECT_TRUE(StandInCloudSession::p_downloadInto(FolderItem(root.path() + QStringLiteral("/none/x")), QStringLiteral("x"), true,
                                                    content)
                    .isNull());

    // A link in the folder is never written through.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/target");
    ASSERT_TRUE(QFile::link(outside, root.path() + QStringLiteral("/linked.epub")));
    EXPECT_TRUE(StandInCloudSession::p_downloadInto(folder, QStringLiteral("linked.epub"), true, content).isNull());
    EXPECT_FALSE(QFile::exists(outside));
}

TEST(SessionCore, AnAddressWithoutASchemeGoesOverTls)
{
    TlsStandIn secure;
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    secure.server()->route("GET", "/2/files?path=%2Fbooks", Answer::ok("{\"entries\":[]}"));
    StandInCloudSession session(record());
    session.signIn(kToken);
    const QString address = QStringLiteral("127.0.0.1:%1/2/files").arg(secure.server()->port());
    const JsonItem answer = onWorker([&] {
        return session.p_sendAuthorizedCommand(address, methodTypes::GET, 10, {Pair("path", "%2Fbooks")});
    });
    EXPECT_EQ(session.error(), 0);
    EXPECT_TRUE(answer.hasMember(QStringLiteral("entries")));
    ASSERT_EQ(secure.server()->requests().size(), 1);
    EXPECT_EQ(secure.server()->requests().first().header("Authorization"), "Bearer " + kToken.toUtf8());
}

TEST(SessionCore, ADownloadOntoADiskThatRefusesKeepsTheOldFile)
{
    const auto content = [] { return std::optional<QByteArray>(QByteArray(300000, 'b')); };
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        QTemporaryDir root;
        const QString old = writeFile(root.path() + QStringLiteral("/book.epub"), "old book");
        {
            const std::shared_ptr<void> refusing = disk.make(root.path());
            if (!refusing)
                continue;                            // not to be had on this file system
            EXPECT_TRUE(StandInCloudSession::p_downloadInto(FolderItem(root.path()), QStringLiteral("book.epub"), true,
                                                            content)
                            .isNull());
        }
        EXPECT_EQ(readFile(old), QByteArray("old book"));
        EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.epub")});
    }
}
