// Signing in to a cloud store end to end, as the program does it: the
// sign-in page goes to the browser through UrlOpener (here a test opener
// that plays the browser: a GET that follows redirects), the provider's
// stand-in sends the browser back to the loopback listener, and the code
// is exchanged with the verifier the page was asked with.
#include "ui/shared/UrlOpener.h"
#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/core/ZNTOAuth2LoopbackSignIn.h"

#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <future>
#include <memory>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;
using Answer = StandInServer::Answer;
using State = ZNTOAuth2LoopbackSignIn::State;

namespace {

// The three ways the sign-in page can answer: a code with the state it was given, a code with
// another state, or an error with the right state.
enum class Provider { SendsTheCode, ForgesTheState, IsRefused };

// The provider: its sign-in page answers at once as the user would, and
// its token host checks the verifier against the challenge it was shown.
struct ProviderStandIn {
    // Both route handlers capture this, so a ProviderStandIn has to stay where it was made while
    // its server runs.
    StandInServer server;
    QString challenge;                        // server thread writes, the test reads after the flow
    // Noted from the sign-in page's request, because the exchange must name the same redirect
    // address again.
    QString redirect;

    explicit ProviderStandIn(Provider provider)
    {
        server.route("GET", "/oauth2/authorize", [this, provider](const StandInServer::Request& request) {
            // The request target is only a path and a query. A made-up host in front turns it into
            // a full address that QUrl can take apart.
            const QUrlQuery asked(QUrl(QStringLiteral("http://x") + QString::fromLatin1(request.target)));
            challenge = asked.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
            redirect = asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            // Left percent-encoded because it goes back into an address as it is. Decoding it here
            // could change what the loopback receives.
            QString state = asked.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
            // Without the S256 method there is no redirect, so the browser stays on the provider
            // and the port check in the test fails.
            if (asked.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
                return Answer::withStatus(400, "no PKCE");
            QString back = redirect + QStringLiteral("?code=made-up-code");
            if (provider == Provider::ForgesTheState)
                state = QStringLiteral("forged");
            // Both forms of back already hold a query, so the state can be added with an
            // ampersand: a refusal ends in ?error=access_denied&state= and the state.
            if (provider == Provider::IsRefused)
                back = redirect + QStringLiteral("?error=access_denied");
            return Answer::redirect(302, (back + QStringLiteral("&state=") + state).toUtf8());
        });
        server.route("POST", "/oauth2/token", [this](const StandInServer::Request& request) {
            const QUrlQuery form(QString::fromLatin1(request.body));
            const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
            // The challenge is computed again from the verifier and compared with the one the page
            // was asked with. An exchange from another sign-in, to another redirect address or
            // with another code gets a 400.
            if (ZNTOAuth2LoopbackSignIn::challengeFor(verifier) != challenge
                || form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) != redirect
                || form.queryItemValue(QStringLiteral("code")) != QLatin1String("made-up-code"))
                return Answer::withStatus(400, "{\"error\":\"invalid_grant\"}");
            // The lifetime is in seconds: 14400 is four hours.
            return Answer::ok("{\"access_token\":\"made-up-token\",\"token_type\":\"bearer\",\"expires_in\":14400}",
                              "application/json");
        });
    }

    std::shared_ptr<ZNTDropboxSession> session() const
    {
        ZNTDropboxSession::Settings settings;
        settings.authBase = settings.tokenBase = settings.apiBase = settings.contentBase = server.url(QString());
        settings.clientID = QStringLiteral("made-up-client");
        settings.clientSecret = QStringLiteral("made-up-secret");
        return std::make_shared<ZNTDropboxSession>(settings.credential(), settings);
    }
};

// The browser: the opener fetches the page and follows where it leads.
class TestBrowser {
public:
    TestBrowser()
    {
        // The opener returns true at once while the fetch goes on. A test has to wait for landed
        // to fill, and finds there the response at the end of the redirects.
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            ++opened;
            HTTP::Fetcher::shared().start(HTTP::FetchRequest::get(url), &mContext,
                                          [this](const HTTP::FetchResult& result) { landed.append(result); });
            return true;
        });
    }
    // The opener holds a pointer to this object, so it must be taken out before the object goes.
    ~TestBrowser() { UrlOpener::testOnlySetOpener(nullptr); }

    // Counts the addresses handed to the opener. Redirects are followed by the fetcher and do not
    // add to it.
    int opened = 0;
    QList<HTTP::FetchResult> landed;

private:
    QObject mContext;
};

} // namespace

TEST(CloudSignIn, TheBrowserBringsTheCodeBackToTheLoopback)
{
    struct Row {
        const char* why;
        Provider provider;
        qint64 loopbackStatus;       // what the browser lands on
        State state;
        bool exchanged;
    };
    const Row rows[] = {
        {"the code comes back and is exchanged", Provider::SendsTheCode, 200, State::Received, true},
        {"a forged state: 400, no exchange, still waiting", Provider::ForgesTheState, 400, State::Waiting, false},
        {"the user refuses: refused, no exchange", Provider::IsRefused, 200, State::Refused, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Provider, browser, session and sign-in are new for each row, so the counts below start
        // from zero.
        ProviderStandIn provider(r.provider);
        TestBrowser browser;
        const auto session = provider.session();
        ZNTOAuth2LoopbackSignIn signIn;
        // The listener has to be running before the address is made, because the redirect address
        // in it leads back to the listener's port.
        ASSERT_TRUE(signIn.start());
        QObject sheet;
        QList<ZNTOAuth2LoopbackSignIn::Outcome> told;
        // Set before the page is opened, so that the outcome cannot arrive with nobody to tell.
        signIn.setFinishedHandler(&sheet, [&](const ZNTOAuth2LoopbackSignIn::Outcome& outcome) { told.append(outcome); });

        ASSERT_TRUE(UrlOpener::openExternal(QUrl(ZNTDropboxSession::createAuthenticationURL(session.get(), signIn))));
        ASSERT_TRUE(spinUntil([&] { return !browser.landed.isEmpty(); }));
        EXPECT_EQ(browser.opened, 1);
        // A refusal also lands on 200, since it carries the right state and is a proper end to the
        // sign-in. Only the forged state is answered with 400.
        EXPECT_EQ(browser.landed.first().status, r.loopbackStatus) << browser.landed.first().errorText.toStdString();
        // The provider can answer 400 too, so the status alone does not tell who sent it. The port
        // does.
        EXPECT_EQ(browser.landed.first().url.port(), signIn.port()) << "the browser ended on the loopback";
        // A forged state should end nothing, so that row is expected to use up its 200
        // milliseconds. The others have up to five seconds and stop as soon as the outcome is
        // told.
        spinUntil([&] { return !told.isEmpty(); }, r.state == State::Waiting ? 200 : 5000);
        EXPECT_EQ(signIn.outcome().state, r.state);
        if (r.state != State::Waiting) {
            ASSERT_EQ(told.size(), 1) << "the sheet is told once";
            EXPECT_EQ(told.first().state, r.state);
        }
        if (r.state == State::Received) {
            const QString code = signIn.outcome().code;
            EXPECT_TRUE(std::async(std::launch::async, [&] { return session->acquireToken(code); }).get());
        }
        EXPECT_EQ(session->isAuthenticated(), r.exchanged);
        // Counted at the provider rather than taken from the session, so a code sent in the forged
        // or refused row would show even if no token came of it.
        int exchanges = 0;
        for (const StandInServer::Request& sent : provider.server.requests())
            exchanges += sent.target == "/oauth2/token" ? 1 : 0;
        EXPECT_EQ(exchanges, r.exchanged ? 1 : 0);
        if (r.state == State::Received) {
            // The browser asked again (a reload): the sign-in has ended.
            browser.landed.clear();
            // The state is the right one and only the code differs, so a refusal here comes from
            // the sign-in having ended, not from a state that does not match.
            UrlOpener::openExternal(QUrl(signIn.redirectUri() + QStringLiteral("?code=other&state=") + signIn.state()));
            ASSERT_TRUE(spinUntil([&] { return !browser.landed.isEmpty(); }));
            EXPECT_NE(browser.landed.first().status, 200) << "refused";
            // The late request must not replace the code already received.
            EXPECT_EQ(signIn.outcome().code, QStringLiteral("made-up-code"));
        }
    }
}
