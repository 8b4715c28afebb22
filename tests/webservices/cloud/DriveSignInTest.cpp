// The Google Drive session's sign-in: the authorize address, the whole
// sign-in through the loopback, the exchange of a code with its verifier,
// the renewal of the token, the account, TLS, and a log without secrets.
#include "DriveTestSupport.h"

#include "http/Fetcher.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace ZNTGoogleServicesLib;
using namespace ZNTWebServicesCoreLib;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// What the browser does: opens the address, which the stand-in's sign-in
// page sends back to the loopback with the code and the state.
void signInInTheBrowser(DriveStandIn& standIn, const QString& authorize, const QByteArray& code)
{
    standIn.server.route("GET", "/o/oauth2/auth", [code](const StandInServer::Request& request) {
        // The request target has just a path and a query, so a made-up host is put in front to get
        // a complete address that can be taken apart.
        const QUrlQuery asked(QUrl(QStringLiteral("http://x") + QString::fromLatin1(request.target)));
        // The redirect address is decoded fully because it becomes the address to go to. The state
        // is copied in its encoded form because it goes straight into a query again; decoding it
        // could change what the loopback compares.
        const QString back = asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) + QStringLiteral("?code=")
                             + QString::fromLatin1(code) + QStringLiteral("&state=")
                             + asked.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        return StandInAnswer::redirect(302, back.toUtf8());
    });
    // The fetch follows the redirect, so the 200 is the loopback's answer and not that of the
    // sign-in page. The loopback must therefore be listening before this is called.
    const HTTP::FetchResult browsed = onWorker([&] { return HTTP::Fetcher::shared().fetch(HTTP::FetchRequest::get(QUrl(authorize))); });
    EXPECT_EQ(browsed.status, 200) << browsed.errorText.toStdString();
}

} // namespace

TEST(DriveSignIn, TheAuthorizeAddressCarriesItsPairsInOrderEncoded)
{
    DriveStandIn standIn;
    ZNTOAuth2LoopbackSignIn signIn;
    const auto session = standIn.session();
    // The address has to name the loopback's port, which is not there to be named before start();
    // an empty text is the answer until then.
    EXPECT_TRUE(ZNTGoogleDriveSession::createAuthenticationURL(session.get(), signIn).isEmpty()) << "not listening yet";
    ASSERT_TRUE(signIn.start());
    struct Row {
        const char* why;
        QString userName;
        QStringList names;
    };
    // The names common to both rows, in the order in which the address carries them; login_hint is
    // added behind them when there is a user name.
    const QStringList four{"client_id", "response_type", "scope", "redirect_uri", "code_challenge", "code_challenge_method", "state"};
    const Row rows[] = {
        {"no user name: no hint", QString(), four},
        {"a user name with an at sign and a blank", QStringLiteral("ada lovelace@example.org"), four + QStringList{"login_hint"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The user name belongs to the credential record, so each row takes its record, sets the
        // name and builds a session of its own on it.
        auto record = standIn.settings().credential();
        record->setUserName(r.userName);
        ZNTGoogleDriveSession named(record, standIn.settings());
        const QString url = ZNTGoogleDriveSession::createAuthenticationURL(&named, signIn);
        EXPECT_TRUE(url.startsWith(standIn.server.url(QStringLiteral("/o/oauth2/auth?")))) << url.toStdString();
        const Pairs pairs = queryPairs(url);
        EXPECT_EQ(namesOf(pairs), r.names);
        EXPECT_EQ(valueOf(pairs, "client_id"), kCloudClientID);
        EXPECT_EQ(valueOf(pairs, "response_type"), QStringLiteral("code"));
        EXPECT_EQ(valueOf(pairs, "scope"), kDriveScope) << "the provider's identifier, whatever the host";
        EXPECT_EQ(valueOf(pairs, "redirect_uri"), signIn.redirectUri());
        // The address carries the hash of the verifier, as S256 says, and the verifier itself
        // follows later with the code. Someone who sees the address cannot work out the verifier
        // from it.
        EXPECT_EQ(valueOf(pairs, "code_challenge"), ZNTOAuth2LoopbackSignIn::challengeFor(signIn.codeVerifier()));
        EXPECT_EQ(valueOf(pairs, "code_challenge_method"), QStringLiteral("S256"));
        EXPECT_EQ(valueOf(pairs, "state"), signIn.state());
        // Holds for both rows: without a hint the look-up gives an empty text, which equals the
        // empty user name.
        EXPECT_EQ(valueOf(pairs, "login_hint"), r.userName);
        // The pairs above are compared decoded, so the encoding has to be checked on the raw
        // address. The user name at the end shows it as well: the blank is %20 and not a plus, the
        // at sign %40.
        EXPECT_TRUE(url.contains(QStringLiteral("scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive&")));
        EXPECT_TRUE(url.contains(QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A")));
        EXPECT_FALSE(url.contains(QStringLiteral("urn:ietf"))) << "no out-of-band redirect";
        EXPECT_FALSE(url.contains(signIn.codeVerifier())) << "the verifier never leaves with the address";
        if (!r.userName.isEmpty()) {
            EXPECT_TRUE(url.endsWith(QStringLiteral("&login_hint=ada%20lovelace%40example.org")));
        }
    }
    // Three sessions that get no address although the loopback is listening: none at all, one
    // whose record was made from two empty texts, and one that already has its token.
    EXPECT_TRUE(ZNTGoogleDriveSession::createAuthenticationURL(nullptr, signIn).isEmpty());
    ZNTGoogleDriveSession invalid(std::make_shared<ZNTOAuth2>(QString(), QString()), standIn.settings());
    EXPECT_TRUE(ZNTGoogleDriveSession::createAuthenticationURL(&invalid, signIn).isEmpty());
    EXPECT_TRUE(ZNTGoogleDriveSession::createAuthenticationURL(standIn.signedIn().get(), signIn).isEmpty())
        << "an authenticated session has no sign-in page";
}

// Plays the sign-in in its real order: listen, make the address, visit it, receive the code,
// exchange it. Making the address also ties the session to this loopback, from which the exchange
// later takes the redirect address and the verifier.
TEST(DriveSignIn, TheWholeSignInGoesThroughTheLoopback)
{
    DriveStandIn standIn;
    const auto session = standIn.session();
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    const QString authorize = ZNTGoogleDriveSession::createAuthenticationURL(session.get(), signIn);
    // Read back from the address, which is the one place where a provider would learn it, so the
    // token route below knows no more than a real one.
    const QString challenge = valueOf(queryPairs(authorize), "code_challenge");
    signInInTheBrowser(standIn, authorize, kCloudCode);
    const ZNTOAuth2LoopbackSignIn::Outcome outcome = signIn.waitForOutcome(5000);
    ASSERT_EQ(outcome.state, ZNTOAuth2LoopbackSignIn::State::Received);
    ASSERT_EQ(outcome.code.toLatin1(), kCloudCode);

    // The token route takes the code only with the verifier of the challenge and the same redirect.
    standIn.server.route("POST", "/oauth2/v3/token", [challenge, redirect = signIn.redirectUri()](const StandInServer::Request& r) {
        // Plays the provider's check: the verifier in the form is hashed again and must give the
        // challenge from the address, and the redirect address must be the same text as before.
        // Otherwise the answer is 400 and acquireToken() fails.
        const Pairs form = formPairs(r.body);
        const bool proven = ZNTOAuth2LoopbackSignIn::challengeFor(valueOf(form, "code_verifier")) == challenge
                            && valueOf(form, "redirect_uri") == redirect;
        return proven ? jsonAnswer(tokenReply(kCloudAccessToken, 3599)) : jsonAnswer(R"({"error":"invalid_grant"})", 400);
    });
    // Drops the visit to the sign-in page, so that the count of one below covers the exchange
    // alone.
    standIn.forget();
    EXPECT_TRUE(onWorker([&] { return session->acquireToken(outcome.code); }));
    EXPECT_TRUE(session->isAuthenticated());
    EXPECT_EQ(session->error(), 0);
    const QList<StandInServer::Request> sent = standIn.recent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(requestLine(sent.first()), QByteArray("POST /oauth2/v3/token HTTP/1.1"));
    EXPECT_EQ(sent.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The client's id and secret go in the form, so there is no Authorization header; the bearer
    // token does not exist yet.
    EXPECT_TRUE(sent.first().header("Authorization").isEmpty());
    const Pairs form = formPairs(sent.first().body);
    EXPECT_EQ(namesOf(form), (QStringList{"code", "grant_type", "client_id", "client_secret", "redirect_uri", "code_verifier"}));
    EXPECT_EQ(valueOf(form, "code").toLatin1(), kCloudCode);
    EXPECT_EQ(valueOf(form, "grant_type"), QStringLiteral("authorization_code"));
    EXPECT_EQ(valueOf(form, "client_id"), kCloudClientID);
    EXPECT_EQ(valueOf(form, "client_secret"), kCloudClientSecret);
    // A successful exchange leaves its results in the credential record: the token with its
    // lifetime, the refresh token and the code that was used. The session's later requests draw on
    // this record.
    const auto record = session->authorizationSession();
    EXPECT_EQ(record->currentToken().toLatin1(), kCloudAccessToken);
    EXPECT_EQ(record->refreshToken().toLatin1(), kCloudRefreshToken) << "kept for the renewal";
    EXPECT_EQ(record->currentTokenTTL(), 3599);
    EXPECT_EQ(record->usedCode().toLatin1(), kCloudCode);

    standIn.forget();
    // The check for an existing token comes before the check of the code. For a session that is
    // not authenticated, the same empty code is an error with status -50.
    EXPECT_TRUE(onWorker([&] { return session->acquireToken(QString()); }));
    EXPECT_TRUE(standIn.recent().isEmpty()) << "an authenticated session sends nothing, even for an empty code";
}

// Shows why a caller must go by the result of acquireToken() and not by error() alone: a 200 reply
// without a usable token leaves the status at 0 and the session not authenticated.
TEST(DriveSignIn, EachExchangeLeavesItsState)
{
    struct Row {
        const char* why;
        StandInAnswer answer;
        bool signIn;             // a loopback sign-in asked for the code
        QString code;
        bool authenticated;
        qint64 status;
        int requests;
    };
    // Status 400 is the provider's refusal passed on. An empty code, or a code that no loopback
    // sign-in asked for, ends with -50 before a request is sent; without a sign-in there is no
    // verifier to send along.
    const Row rows[] = {
        {"a token", jsonAnswer(tokenReply("t-1")), true, QStringLiteral("c"), true, 0, 1},
        {"a refused code", jsonAnswer(R"({"error":"invalid_grant","error_description":"Bad Request"})", 400), true,
         QStringLiteral("c"), false, 400, 1},
        {"a reply that is not JSON", StandInAnswer::ok("<html>busy</html>", "text/html"), true, QStringLiteral("c"), false, 0, 1},
        {"an empty token", jsonAnswer(R"({"access_token":"","token_type":"Bearer"})"), true, QStringLiteral("c"), false, 0, 1},
        {"an empty code", jsonAnswer(tokenReply("t-1")), true, QString(), false, -50, 0},
        {"no sign-in asked for the code", jsonAnswer(tokenReply("t-1")), false, QStringLiteral("c"), false, -50, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Everything is new for each row, since a session that has its token would skip the
        // exchange in the rows after it.
        DriveStandIn standIn;
        standIn.answer("POST", "/oauth2/v3/token", r.answer);
        const auto session = standIn.session();
        ZNTOAuth2LoopbackSignIn signIn;
        ASSERT_TRUE(signIn.start());
        // Called for its effect on the session and not for the address it returns: it is what
        // links the session to the loopback.
        if (r.signIn)
            ZNTGoogleDriveSession::createAuthenticationURL(session.get(), signIn);
        EXPECT_EQ(onWorker([&] { return session->acquireToken(r.code); }), r.authenticated);
        EXPECT_EQ(session->isAuthenticated(), r.authenticated);
        EXPECT_EQ(session->error(), r.status);
        EXPECT_EQ(standIn.requestsTo("/oauth2/v3/token").size(), r.requests);
    }
}

// The caller of search() notices nothing of the renewal: the list arrives and the status is 0,
// although the first request was refused with 401.
TEST(DriveSignIn, ARefusedTokenIsRenewedOnceAndTheRequestSentAgain)
{
    DriveStandIn standIn;
    const auto session = standIn.signedIn();
    standIn.answer("POST", "/oauth2/v3/token", jsonAnswer(R"({"access_token":"renewed","expires_in":3599,"token_type":"Bearer"})"));
    auto refused = std::make_shared<bool>(false);
    standIn.server.route("GET", "/drive/v2/files", [refused](const StandInServer::Request&) {
        // std::exchange returns the old value and sets the flag in one step: false on the first
        // request, which gets the 401, and true from then on, which gives the page.
        if (!std::exchange(*refused, true))
            return jsonAnswer(R"({"error":{"code":401,"message":"Invalid Credentials"}})", 401);
        return jsonAnswer(drivePage({driveFile("a", "a.epub")}));
    });
    EXPECT_EQ(idsOf(onWorker([&] { return session->search(QString(), true); })), QStringList{"a"});
    EXPECT_EQ(session->error(), 0);
    const QList<StandInServer::Request> sent = standIn.recent();
    // Refused listing, renewal, repeated listing. A fourth request would mean that something was
    // renewed or asked twice.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).header("Authorization"), "Bearer " + kCloudAccessToken);
    const Pairs renewal = formPairs(sent.at(1).body);
    EXPECT_EQ(requestLine(sent.at(1)), QByteArray("POST /oauth2/v3/token HTTP/1.1"));
    // The renewal needs no code, redirect address or verifier; the refresh token takes their
    // place.
    EXPECT_EQ(namesOf(renewal), (QStringList{"grant_type", "refresh_token", "client_id", "client_secret"}));
    EXPECT_EQ(valueOf(renewal, "refresh_token").toLatin1(), kCloudRefreshToken);
    EXPECT_EQ(sent.at(2).header("Authorization"), QByteArray("Bearer renewed"));
    EXPECT_EQ(session->authorizationSession()->refreshToken().toLatin1(), kCloudRefreshToken)
        << "the provider sends no new refresh token: the old one stays";
}

// The account is loaded once and kept by the session. A failed load is not kept, so the next call
// tries again.
TEST(DriveSignIn, TheAccountComesFromTheAboutResource)
{
    struct Row {
        const char* why;
        StandInAnswer answer;
        bool account;
        qint64 status;
    };
    // A 200 reply is still turned down when it has no root folder or is not JSON; both are
    // reported as 406. A real HTTP error keeps its own status.
    const Row rows[] = {
        {"with a root folder", jsonAnswer(R"({"kind":"drive#about","rootFolderId":"0AR","quotaBytesTotal":"500",
            "quotaBytesUsed":"100","quotaBytesUsedInTrash":"20","user":{"displayName":"Ada"}})"), true, 0},
        {"without one", jsonAnswer(R"({"kind":"drive#about","quotaBytesTotal":"500"})"), false, 406},
        {"an error", jsonAnswer(R"({"error":{"code":403,"message":"Forbidden"}})", 403), false, 403},
        {"not JSON", StandInAnswer::ok("<html>proxy</html>", "text/html"), false, 406},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DriveStandIn standIn;
        standIn.answer("GET", "/drive/v2/about", r.answer);
        const auto session = standIn.signedIn();
        const auto account = onWorker([&] { return session->account(); });
        EXPECT_EQ(bool(account), r.account);
        EXPECT_EQ(session->error(), r.status);
        if (account) {
            EXPECT_EQ(account->displayName(), QStringLiteral("Ada"));
            // 500 in total less 100 used and 20 in the trash.
            EXPECT_EQ(account->freeBytes(), 380u);
        }
        // The second call exists for the count below: one request in all when the account was
        // kept, two when the first load failed.
        onWorker([&] { return session->account(); });
        const QList<StandInServer::Request> sent = standIn.recent();
        ASSERT_EQ(sent.size(), r.account ? 1 : 2) << "a kept account is not asked again; a failed load is";
        EXPECT_EQ(requestLine(sent.first()), QByteArray("GET /drive/v2/about HTTP/1.1")) << "no access_token pair, no bare ?";
        EXPECT_EQ(sent.first().header("Authorization"), "Bearer " + kCloudAccessToken);
        EXPECT_TRUE(sent.first().body.isEmpty());
    }
    DriveStandIn standIn;
    EXPECT_FALSE(onWorker([&] { return standIn.session()->account(); }));
    EXPECT_TRUE(standIn.server.requests().isEmpty()) << "no token: nothing sent";
}

// The second server speaks TLS alone and is given to the session without a scheme; that it
// receives the request shows that https was filled in.
TEST(DriveSignIn, AnApiHostWithoutASchemeIsReachedOverTls)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    // Declared before the server so that it is destroyed after it: the certificate's folder then
    // stays in place for as long as the server exists.
    QTemporaryDir folder;
    const QString pem = makeTestCertificate(folder.path(), QStringLiteral("stand-in"));
    ASSERT_FALSE(pem.isEmpty()) << "the openssl tool could not make a certificate";
    StandInServer secure(pem, QStringLiteral("stand-in"));
    ASSERT_TRUE(secure.isListening());
    secure.route("GET", "/drive/v2/files/root", jsonAnswer(driveFolder("0AR", "My Drive")));
    DriveStandIn standIn;
    const auto plain = standIn.signedIn();
    // Applies to the shared fetcher and so to whatever runs later in this process, which is why it
    // is taken back below.
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    ZNTGoogleDriveSession::Settings settings = standIn.settings();
    settings.apiBase = QStringLiteral("127.0.0.1:%1").arg(secure.port());
    auto record = plain->authorizationSession();
    ZNTGoogleDriveSession session(record, settings);
    const auto root = onWorker([&] { return session.getFolderitem(QString(), false); });
    // Comes before the ASSERT on purpose: a failing ASSERT leaves the test at once, and the added
    // certificate would then stay in force for the tests that follow.
    HTTP::Fetcher::testOnlyTrustCertificates({});
    ASSERT_TRUE(root) << session.error();
    EXPECT_EQ(root->id(), QStringLiteral("0AR"));
    ASSERT_EQ(secure.requests().size(), 1);
    EXPECT_EQ(secure.requests().first().header("Authorization"), "Bearer " + kCloudAccessToken);
}

TEST(DriveSignIn, AWholeRunLogsNoSecret)
{
    // Switches on the debug messages too, so the search for secrets covers the most detailed
    // output. It has to stand before the sign-in, or the messages of the exchange would be missed.
    ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
    DriveStandIn standIn;
    const auto session = standIn.session();
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    signInInTheBrowser(standIn, ZNTGoogleDriveSession::createAuthenticationURL(session.get(), signIn), kCloudCode);
    ASSERT_TRUE(onWorker([&] { return session->acquireToken(signIn.waitForOutcome(5000).code); }));
    // A reply that repeats the access token, the refresh token, the code, the verifier and the
    // client secret, with a long tail of 3000 letters behind them. Error messages that quote the
    // reply would carry the secrets into the log.
    const QByteArray echo = "<html>token " + kCloudAccessToken + " refresh " + kCloudRefreshToken + " code " + kCloudCode
                            + " verifier " + signIn.codeVerifier().toLatin1() + " secret " + kCloudClientSecret.toLatin1()
                            + ' ' + QByteArray(3000, 'z') + "</html>";
    // Two ways for the reply to reach the log: an HTTP error on the listing, and on the account a
    // 200 whose body is not JSON.
    standIn.answer("GET", "/drive/v2/files", StandInAnswer::withStatus(500, echo));
    standIn.answer("GET", "/drive/v2/about", StandInAnswer::ok(echo, "text/html"));
    EXPECT_TRUE(onWorker([&] { return session->allFiles(true, false); }).isEmpty());
    EXPECT_FALSE(onWorker([&] { return session->account(); }));

    const QString all = log.lines().join(QLatin1Char('\n'));
    // The whole log is searched, so this also covers the messages written during the sign-in and
    // the exchange, not just those about the two failures.
    for (const QString& secret : {QString::fromLatin1(kCloudAccessToken), QString::fromLatin1(kCloudRefreshToken),
                                  QString::fromLatin1(kCloudCode), signIn.codeVerifier(), kCloudClientSecret}) {
        EXPECT_FALSE(all.contains(secret)) << "a secret in the log: " << secret.toStdString();
    }
    // Without this count the checks above would also pass on an empty log. Two messages prove that
    // both failures were written, and the line below that the reply was quoted with its token
    // replaced by ***.
    EXPECT_EQ(all.count(QStringLiteral("A JSON Exception")), 2) << "the listing's and the account's";
    EXPECT_TRUE(all.contains(QStringLiteral("<html>token ***")));
}
