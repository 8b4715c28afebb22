// The Dropbox session's sign-in: the authorize address, the exchange of a
// code with its verifier, the token replies, the renewal of the token, and
// its revocation.
#include "CloudTestSupport.h"

#include <QElapsedTimer>
#include <QUrlQuery>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;

// Two overloads are checked on one session that stays signed out. The one given a sign-in adds the
// challenge, the state and token_access_type; the one given a redirect text adds none of them.
TEST(DropboxSignIn, TheAuthorizeAddressCarriesItsPairsInOrderEncoded)
{
    DropboxStandIn standIn;
    const auto session = standIn.session();
    ZNTOAuth2LoopbackSignIn signIn;
    // An empty address is how the call refuses. start() has to come first, since redirect_uri
    // names the loopback port.
    EXPECT_TRUE(ZNTDropboxSession::createAuthenticationURL(session.get(), signIn).isEmpty()) << "not listening yet";
    ASSERT_TRUE(signIn.start());
    const QString url = ZNTDropboxSession::createAuthenticationURL(session.get(), signIn);
    EXPECT_TRUE(url.startsWith(standIn.server.url(QStringLiteral("/oauth2/authorize?")))) << url.toStdString();
    const auto pairs = queryPairs(url);
    // Names are compared as an ordered list, so a moved or an added pair fails as well as a lost
    // one.
    EXPECT_EQ(namesOf(pairs), (QStringList{"client_id", "response_type", "redirect_uri", "code_challenge",
                                           "code_challenge_method", "state", "token_access_type"}));
    EXPECT_EQ(valueOf(pairs, "client_id"), kCloudClientID);
    EXPECT_EQ(valueOf(pairs, "response_type"), QStringLiteral("code"));
    EXPECT_EQ(valueOf(pairs, "redirect_uri"), signIn.redirectUri());
    EXPECT_EQ(valueOf(pairs, "code_challenge"), ZNTOAuth2LoopbackSignIn::challengeFor(signIn.codeVerifier()))
        << "S256 of the verifier";
    EXPECT_EQ(valueOf(pairs, "code_challenge_method"), QStringLiteral("S256"));
    EXPECT_EQ(valueOf(pairs, "state"), signIn.state());
    EXPECT_EQ(valueOf(pairs, "token_access_type"), QStringLiteral("offline"));
    // The pairs read above are already decoded, so the encoding can be seen only in the raw
    // address: ":" as %3A and "/" as %2F.
    EXPECT_TRUE(url.contains(QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A"))) << "every value encoded";
    EXPECT_FALSE(url.contains(signIn.codeVerifier())) << "the verifier never leaves with the address";

    struct Row {
        const char* why;
        QString redirect;
        QStringList names;
    };
    const Row rows[] = {
        {"code flow without a redirect", QString(), {"client_id", "response_type"}},
        {"token flow", QStringLiteral("localhost"), {"client_id", "response_type", "redirect_uri"}},
        {"a redirect with & = and blanks stays one value", QStringLiteral("http://x/?a=1&b=2 c"),
         {"client_id", "response_type", "redirect_uri"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto flow = queryPairs(ZNTDropboxSession::createAuthenticationURL(session.get(), r.redirect));
        EXPECT_EQ(namesOf(flow), r.names);
        EXPECT_EQ(valueOf(flow, "response_type"), r.redirect.isEmpty() ? QStringLiteral("code") : QStringLiteral("token"));
        // Without a redirect the pair is left out, not sent empty; valueOf() then gives an empty
        // text, which equals the row's empty redirect.
        EXPECT_EQ(valueOf(flow, "redirect_uri"), r.redirect);
    }
    EXPECT_TRUE(ZNTDropboxSession::createAuthenticationURL(nullptr, QString()).isEmpty());
    // The temporary session lives until the end of the full expression, so the raw pointer is
    // valid for the whole call.
    EXPECT_TRUE(ZNTDropboxSession::createAuthenticationURL(standIn.signedIn().get(), signIn).isEmpty())
        << "an authenticated session has no sign-in page";
}

TEST(DropboxSignIn, TheCodeIsExchangedWithTheVerifierItWasAskedWith)
{
    DropboxStandIn standIn;
    const auto session = standIn.session();
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    const QString challenge = valueOf(queryPairs(ZNTDropboxSession::createAuthenticationURL(session.get(), signIn)),
                                      "code_challenge");
    standIn.server.route("POST", "/oauth2/token", [challenge](const StandInServer::Request& request) {
        const auto form = formPairs(request.body);
        const bool proven = ZNTOAuth2LoopbackSignIn::challengeFor(valueOf(form, "code_verifier")) == challenge;
        return proven ? jsonAnswer(tokenReply(kCloudAccessToken)) : jsonAnswer("{\"error\":\"invalid_grant\"}", 400);
    });
    EXPECT_TRUE(onWorker([&] { return session->acquireToken(QString::fromLatin1(kCloudCode)); }));
    EXPECT_TRUE(session->isAuthenticated());
    const QList<StandInServer::Request> sent = standIn.requestsTo("/oauth2/token");
    ASSERT_EQ(sent.size(), 1);
    const auto form = formPairs(sent.first().body);
    EXPECT_EQ(namesOf(form), (QStringList{"code", "grant_type", "client_id", "code_verifier", "redirect_uri", "client_secret"}));
    EXPECT_EQ(valueOf(form, "code"), QString::fromLatin1(kCloudCode));
    EXPECT_EQ(valueOf(form, "grant_type"), QStringLiteral("authorization_code"));
    EXPECT_EQ(valueOf(form, "redirect_uri"), signIn.redirectUri());
    EXPECT_EQ(valueOf(form, "client_secret"), kCloudClientSecret);
    EXPECT_EQ(sent.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

    // True means that the session holds a token, not that this code was exchanged: "another" is
    // never sent and the call still succeeds.
    EXPECT_TRUE(onWorker([&] { return session->acquireToken(QStringLiteral("another")); }));
    EXPECT_EQ(standIn.requestsTo("/oauth2/token").size(), 1) << "an authenticated session sends nothing";
    const auto record = session->authorizationSession();
    EXPECT_EQ(record->currentToken().toLatin1(), kCloudAccessToken);
    EXPECT_EQ(record->refreshToken().toLatin1(), kCloudRefreshToken);
    EXPECT_EQ(record->currentTokenTTL(), 14400);
    EXPECT_TRUE(record->redirectURI().isEmpty()) << "a sign-in serves one exchange";
}

// Each row needs a fresh session, because one that is already authenticated would not send its
// code.
TEST(DropboxSignIn, EachTokenReplyLeavesItsState)
{
    struct Row {
        const char* why;
        StandInAnswer answer;
        bool authenticated;
        qint64 status;
        const char* type;
    };
    // The status is what error() gives afterwards. It is 400 for the refusal, but 0 both for the
    // success and for a 200 whose body holds no usable token, so error() alone cannot tell whether
    // the sign-in worked; isAuthenticated() can. The last reply names "bearer", yet the type stays
    // empty: it is not kept without a token.
    const Row rows[] = {
        {"200 with a token", jsonAnswer(tokenReply("t-1")), true, 0, "bearer"},
        {"400 without one", jsonAnswer(R"({"error":"invalid_grant","error_description":"code doesn't exist"})", 400),
         false, 400, ""},
        {"a reply that is not JSON", StandInAnswer::ok("<html>busy</html>", "text/html"), false, 0, ""},
        {"an empty reply", StandInAnswer::ok(QByteArray(), "application/json"), false, 0, ""},
        {"a token that is empty", jsonAnswer(R"({"access_token":"","token_type":"bearer"})"), false, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        standIn.server.route("POST", "/oauth2/token", r.answer);
        const auto session = standIn.session();
        EXPECT_EQ(onWorker([&] { return session->acquireToken(QStringLiteral("c")); }), r.authenticated);
        EXPECT_EQ(session->isAuthenticated(), r.authenticated);
        EXPECT_EQ(session->error(), r.status);
        const auto record = session->authorizationSession();
        EXPECT_EQ(record->currentTokenType(), QString::fromLatin1(r.type));
        EXPECT_EQ(record->currentToken().isEmpty(), !r.authenticated);
    }
    DropboxStandIn standIn;
    const auto session = standIn.session();
    EXPECT_FALSE(onWorker([&] { return session->acquireToken(QString()); }));
    // This is no HTTP status: the session sets it itself, without a request, so a caller must not
    // read each error() as an answer of the service.
    EXPECT_EQ(session->error(), -50);
    EXPECT_TRUE(standIn.server.requests().isEmpty()) << "an empty code sends nothing";
}

// The token route is set twice, and the order matters. signedIn() takes the first answer, with a
// lifetime of 1, and the renewal takes the second. With the second set before signedIn(), the
// session would start with a token that needs no renewal and the listing would go out alone.
TEST(DropboxSignIn, ATokenNearItsEndIsRenewedBeforeTheCommand)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply("short-lived", 1)));
    const auto session = standIn.signedIn();
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply("renewed", 14400, QByteArray())));
    standIn.server.route("POST", "/2/files/list_folder", jsonAnswer(R"({"entries":[],"has_more":false})"));
    onWorker([&] { return session->allFiles(true, false); });
    const QList<StandInServer::Request> sent = standIn.recent();
    // The exchange made by signedIn() is not counted; these two are the renewal and the listing.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).target, QByteArray("/oauth2/token")) << "one refresh first";
    const auto form = formPairs(sent.at(0).body);
    // No code, verifier or redirect here: they belong to the first exchange, and the refresh token
    // stands in their place.
    EXPECT_EQ(namesOf(form), (QStringList{"grant_type", "refresh_token", "client_id", "client_secret"}));
    EXPECT_EQ(valueOf(form, "grant_type"), QStringLiteral("refresh_token"));
    EXPECT_EQ(valueOf(form, "refresh_token").toLatin1(), kCloudRefreshToken);
    EXPECT_EQ(sent.at(1).target, QByteArray("/2/files/list_folder"));
    EXPECT_EQ(sent.at(1).header("Authorization"), QByteArray("Bearer renewed"));
    EXPECT_EQ(session->authorizationSession()->refreshToken().toLatin1(), kCloudRefreshToken)
        << "a renewal that gives none keeps the refresh token";
}

// Here the token still looks good to the session, and only the service's 401 starts the renewal.
// Both rows come to three requests: the listing, the renewal, the listing again. They differ in
// what the last one is answered.
TEST(DropboxSignIn, A401IsRenewedOnceAndTheCommandSentOnceMore)
{
    struct Row {
        const char* why;
        int refusals;            // 401s before the listing is answered
        qint64 status;
        int listings;
    };
    // In the first row error() ends at 0, so the 401 that was overcome leaves no trace. In the
    // second, five refusals are more than the session may use up: it takes two and stops, where a
    // loop without a bound would send more listings.
    const Row rows[] = {
        {"one 401: renewed, sent again", 1, 0, 2},
        {"401 again after the renewal: given up", 5, 401, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        const auto session = standIn.signedIn();
        standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply("renewed")));
        // The count lives outside the handler, so copies of the handler share it, and a lambda
        // that is not mutable can still lower it.
        auto refusals = std::make_shared<int>(r.refusals);
        standIn.server.route("POST", "/2/files/list_folder", [refusals](const StandInServer::Request&) {
            // The count is tested before it is lowered: starting at 1, the first listing sees 1
            // and is refused, the second sees 0 and is answered.
            if ((*refusals)-- > 0)
                return jsonAnswer(R"({"error_summary":"expired_access_token/"})", 401);
            return jsonAnswer(R"({"entries":[{".tag":"file","id":"id:1","path_lower":"/a.pdf"}],"has_more":false})");
        });
        const auto listed = onWorker([&] { return session->allFiles(true, false); });
        // A listing that failed is an empty list, just like that of an empty folder; error() is
        // what tells them apart.
        EXPECT_EQ(listed.size(), r.status == 0 ? 1 : 0);
        EXPECT_EQ(session->error(), r.status);
        const QList<StandInServer::Request> sent = standIn.recent();
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent.at(0).header("Authorization"), "Bearer " + kCloudAccessToken);
        EXPECT_EQ(sent.at(1).target, QByteArray("/oauth2/token"));
        EXPECT_EQ(sent.at(2).header("Authorization"), QByteArray("Bearer renewed"));
        EXPECT_EQ(standIn.requestsTo("/2/files/list_folder").size(), r.listings);
    }
}

// isAuthenticated() is true at first although the token is about to end, so it does not promise
// that the next command will be sent. The refused renewal then drops the refresh token too, which
// leaves a new sign-in as the way back.
TEST(DropboxSignIn, ARefusedRenewalSignsTheSessionOut)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply("short-lived", 1)));
    const auto session = standIn.signedIn();
    EXPECT_TRUE(session->isAuthenticated()) << "a token the refresh token can renew";
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(R"({"error":"invalid_grant"})", 400));
    const auto listed = onWorker([&] { return session->allFiles(true, false); });
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_FALSE(session->isAuthenticated());
    EXPECT_TRUE(standIn.requestsTo("/2/files/list_folder").isEmpty()) << "no command without a token";
    EXPECT_TRUE(session->authorizationSession()->refreshToken().isEmpty());
}

// The revocation is sent when the session object is destroyed, with no call to disableToken(). The
// inner block ends the session before the requests are read.
TEST(DropboxSignIn, TheTokenIsRevokedWhenTheSessionEnds)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/auth/token/revoke", jsonAnswer("null"));
    {
        const auto session = standIn.signedIn();
        EXPECT_TRUE(onWorker([&] { return ZNTDropboxSession::createAuthenticationURL(session.get(), QString()); }).isEmpty());
    }
    const QList<StandInServer::Request> sent = standIn.recent();
    // One request only: asking a signed-in session for an address gave an empty text and sent
    // nothing.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, QByteArray("POST"));
    EXPECT_EQ(sent.first().target, QByteArray("/2/auth/token/revoke"));
    EXPECT_EQ(sent.first().header("Authorization"), "Bearer " + kCloudAccessToken);
    EXPECT_TRUE(sent.first().body.isEmpty());
    EXPECT_TRUE(sent.first().header("Content-Type").isEmpty()) << "no pairs: no body and no type";

    // Clears the record, or the revocation above would be taken for one sent by the session that
    // never signed in.
    standIn.forget();
    { const auto unsigned_ = standIn.session(); }
    EXPECT_TRUE(standIn.recent().isEmpty()) << "nothing to revoke";

    // A service that never answers holds the end for its bound only.
    standIn.server.route("POST", "/2/auth/token/revoke", StandInAnswer::silence());
    auto silent = standIn.signedIn();
    QElapsedTimer clock;
    clock.start();
    // The session is destroyed inside the timed call, so the clock covers the whole wait for the
    // revocation's answer.
    onWorker([&] {
        silent.reset();
        return 0;
    });
    // The bound is half of a command's 30 s, so a revocation that waited as long as a command does
    // would fail here.
    EXPECT_LT(clock.elapsed(), 15000) << "not the command's 30 s";
    // The request did go out once, so the short wait does not come from leaving the revocation
    // out.
    EXPECT_EQ(standIn.recent().size(), 1);
}

// The status decides and not the body: "null" and an empty body both count as revoked. After a 500
// the session keeps its token and stays authenticated, so the call can be made again.
TEST(DropboxSignIn, DisablingTheTokenJudgesTheAnswer)
{
    struct Row {
        const char* why;
        StandInAnswer answer;
        bool disabled;
    };
    const Row rows[] = {
        {"200 with null", jsonAnswer("null"), true},
        {"200 empty", StandInAnswer::ok(QByteArray()), true},
        {"a server error", jsonAnswer(R"({"error_summary":"internal"})", 500), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        standIn.server.route("POST", "/2/auth/token/revoke", r.answer);
        const auto session = standIn.signedIn();
        EXPECT_EQ(onWorker([&] { return session->disableToken(); }), r.disabled);
        EXPECT_EQ(session->isAuthenticated(), !r.disabled);
        // In the last row the session is still signed in and revokes once more when the loop body
        // ends; this gives that request a good answer.
        standIn.server.route("POST", "/2/auth/token/revoke", jsonAnswer("null"));
    }
    DropboxStandIn standIn;
    const auto session = standIn.session();
    // With no token there is nothing to disable, which counts as success and sends no request.
    EXPECT_TRUE(onWorker([&] { return session->disableToken(); }));
    EXPECT_TRUE(standIn.server.requests().isEmpty());
}

// authorize() returns the body of the page at the end of the redirect, not the 302 itself. The
// pairs are read from the first request, since the redirect to /landing carries none.
TEST(DropboxSignIn, TheTokenFlowPageIsFetchedThroughItsRedirects)
{
    DropboxStandIn standIn;
    standIn.server.route("GET", "/oauth2/authorize", [&standIn](const StandInServer::Request&) {
        return StandInAnswer::redirect(302, standIn.server.url(QStringLiteral("/landing")).toUtf8());
    });
    standIn.server.route("GET", "/landing", StandInAnswer::ok("<html>sign in</html>", "text/html"));
    const auto session = standIn.session();
    EXPECT_EQ(onWorker([&] { return session->authorize(); }), QStringLiteral("<html>sign in</html>"));
    const QList<StandInServer::Request> sent = standIn.server.requests();
    ASSERT_EQ(sent.size(), 2);
    // A recorded target is only a path and a query; the made-up host in front turns it into a full
    // address that queryPairs() can read.
    const auto pairs = queryPairs(QStringLiteral("http://x") + QString::fromLatin1(sent.first().target));
    EXPECT_EQ(valueOf(pairs, "response_type"), QStringLiteral("token"));
    EXPECT_EQ(valueOf(pairs, "redirect_uri"), QStringLiteral("localhost"));
}
