// What a Dropbox session writes to the debug log: a reply that is not JSON
// as one entry of three lines, cut to 1 KiB, and never a token, a code, a
// verifier or a secret, even where a reply echoes them.
#include "CloudTestSupport.h"

#include "http/Fetcher.h"

#include <QTemporaryDir>
#include <QUrlQuery>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;

TEST(DropboxLog, AWholeRunLogsNoSecret)
{
    ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
    DropboxStandIn standIn;
    const auto session = standIn.session();
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    const QString authorize = ZNTDropboxSession::createAuthenticationURL(session.get(), signIn);

    // The browser: the provider sends it back to the loopback with the code.
    standIn.server.route("GET", "/oauth2/authorize", [](const StandInServer::Request& request) {
        const QUrlQuery asked(QUrl(QStringLiteral("http://x") + QString::fromLatin1(request.target)));
        const QString back = asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) + QStringLiteral("?code=")
                             + QString::fromLatin1(kCloudCode) + QStringLiteral("&state=")
                             + asked.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        return StandInAnswer::redirect(302, back.toUtf8());
    });
    const HTTP::FetchResult browsed = onWorker([&] { return HTTP::Fetcher::shared().fetch(HTTP::FetchRequest::get(QUrl(authorize))); });
    ASSERT_EQ(browsed.status, 200) << browsed.errorText.toStdString();
    const ZNTOAuth2LoopbackSignIn::Outcome outcome = signIn.waitForOutcome(5000);
    ASSERT_EQ(outcome.code.toLatin1(), kCloudCode);

    // A token about to end, renewed at the first command.
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply(kCloudAccessToken, 1)));
    ASSERT_TRUE(onWorker([&] { return session->acquireToken(outcome.code); }));
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply(kCloudAccessToken + "-2")));

    // Replies that echo every secret, and are not JSON.
    const QByteArray echo = "<html>token " + kCloudAccessToken + "-2 refresh " + kCloudRefreshToken + " code " + kCloudCode
                            + " verifier " + signIn.codeVerifier().toLatin1() + " secret " + kCloudClientSecret.toLatin1()
                            + ' ' + QByteArray(3000, 'z') + "</html>";
    standIn.server.route("POST", "/2/files/list_folder", StandInAnswer::ok(echo, "text/html"));
    standIn.server.route("POST", "/2/files/upload", StandInAnswer::ok(echo, "text/html"));
    standIn.server.route("POST", "/2/files/search_v2", StandInAnswer::withStatus(500, echo));
    standIn.server.route("POST", "/2/auth/token/revoke", jsonAnswer("null"));
    EXPECT_TRUE(onWorker([&] { return session->allFiles(true, false); }).isEmpty());
    QTemporaryDir folder;
    const QString file = writeFile(folder.path() + QStringLiteral("/a.epub"), "x");
    EXPECT_FALSE(onWorker([&] { return session->upload(FolderItem(file), true, nullptr); }));
    EXPECT_TRUE(onWorker([&] { return session->search(QStringLiteral("a"), QString(), false); }).isEmpty());
    onWorker([&] { return session->disableToken(); });

    const QStringList lines = log.lines();
    const QString all = lines.join(QLatin1Char('\n'));
    for (const QString& secret : {QString::fromLatin1(kCloudAccessToken), QString::fromLatin1(kCloudRefreshToken),
                                  QString::fromLatin1(kCloudCode), signIn.codeVerifier(), kCloudClientSecret}) {
        EXPECT_FALSE(all.contains(secret)) << "a secret in the log: " << secret.toStdString();
    }
    // The reply that is not JSON: one entry of three lines.
    QStringList entries;
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("A JSON Exception")))
            entries.append(line);
    }
    ASSERT_EQ(entries.size(), 3) << "the listing's, the upload's and the search's, whatever its status";
    for (const QString& entry : entries) {
        const QStringList parts = entry.mid(entry.indexOf(QStringLiteral("A JSON Exception"))).split(QLatin1Char('\n'));
        ASSERT_EQ(parts.size(), 3) << entry.toStdString();
        EXPECT_TRUE(parts.at(0).endsWith(QStringLiteral(" has occurred!"))) << parts.at(0).toStdString();
        EXPECT_FALSE(parts.at(1).isEmpty()) << "the parser's message";
        EXPECT_TRUE(parts.at(2).startsWith(QStringLiteral("<html>token ***")));
        EXPECT_LE(parts.at(2).size(), 1024) << "the reply cut to 1 KiB";
    }
}
