// The loopback sign-in: its PKCE verifier, challenge and state, and the
// listener that takes the provider's answer once, with its state only.
#include "webservices/core/ZNTOAuth2LoopbackSignIn.h"

#include "SessionTestSupport.h"
#include "http/Fetcher.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>
#include <thread>

using namespace ZNTWebServicesCoreLib;
using State = ZNTOAuth2LoopbackSignIn::State;

namespace {

// What a browser gets back from the listener.
HTTP::FetchResult browse(const QString& url)
{
    // The fetch blocks until it has an answer, so it runs on a worker, bounded at five seconds in
    // case the listener never replies.
    return onWorker([url] {
        HTTP::FetchRequest request = HTTP::FetchRequest::get(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode));
        request.timeoutMs = 5000;
        return HTTP::Fetcher::shared().fetch(request);
    });
}

// signIn must be listening, since its port goes into the address. Pairs keep their order and
// duplicates, which the rows with two states or two codes depend on. Values are escaped first
// because QUrlQuery takes its input as already encoded: "b+%&code" goes in as "b%2B%25%26code", so
// its ampersand can't start a new pair. Names go in as given.
QString answerUrl(const ZNTOAuth2LoopbackSignIn& signIn, const QList<QPair<QString, QString>>& pairs,
                  const QString& path = QStringLiteral("/"))
{
    QUrlQuery query;
    for (const auto& pair : pairs)
        query.addQueryItem(pair.first, QString::fromLatin1(QUrl::toPercentEncoding(pair.second)));
    // The port goes in alone, then path and query in one pass, so an escape in the query such as
    // "%26" is never taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2?%3").arg(signIn.port()).arg(path, query.toString(QUrl::FullyEncoded));
}

} // namespace

TEST(LoopbackSignIn, MakesAVerifierItsChallengeAndAState)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(ZNTOAuth2LoopbackSignIn::challengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const ZNTOAuth2LoopbackSignIn one;
    const ZNTOAuth2LoopbackSignIn two;
    // RFC 7636 allows 43 to 128 of these characters; this verifier is held to exactly 64.
    const QRegularExpression verifierAlphabet(QStringLiteral("^[A-Za-z0-9._~-]{64}$"));
    EXPECT_TRUE(verifierAlphabet.match(one.codeVerifier()).hasMatch()) << one.codeVerifier().toStdString();
    EXPECT_EQ(one.codeChallenge(), ZNTOAuth2LoopbackSignIn::challengeFor(one.codeVerifier()));
    // A SHA-256 digest has 32 bytes, which base64 writes as 43 characters and one "="; that last
    // one has to be left off.
    EXPECT_FALSE(one.codeChallenge().contains(QLatin1Char('='))) << "unpadded";
    EXPECT_EQ(QByteArray::fromBase64(one.state().toLatin1(), QByteArray::Base64UrlEncoding).size(), 16) << "128 bits";
    EXPECT_NE(one.codeVerifier(), two.codeVerifier());
    EXPECT_NE(one.state(), two.state());
    EXPECT_TRUE(one.redirectUri().isEmpty()) << "no address before it listens";
}

TEST(LoopbackSignIn, TakesOneCodeWithItsStateAndNothingElse)
{
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    EXPECT_EQ(signIn.redirectUri(), QStringLiteral("http://127.0.0.1:%1/").arg(signIn.port()));
    struct Row {
        const char* why;
        QList<QPair<QString, QString>> pairs;
        QString path;
        qint64 status;
    };
    // The rows share one listener, and each has to leave it waiting: a row that settled it would
    // spoil those after it and the real code below. The favicon row carries the right code and
    // state, so its 404 comes from the path alone.
    const Row waiting[] = {
        {"a wrong state", {{"code", "c0de"}, {"state", "not-the-state"}}, "/", 400},
        {"no state", {{"code", "c0de"}}, "/", 400},
        {"the state without a code", {{"state", signIn.state()}}, "/", 400},
        {"another path, as a browser's icon", {{"code", "c0de"}, {"state", signIn.state()}}, "/favicon.ico", 404},
        {"the state twice, the right one first", {{"code", "c0de"}, {"state", signIn.state()}, {"state", "forged"}}, "/", 400},
        {"the state twice, the right one last", {{"state", "forged"}, {"code", "c0de"}, {"state", signIn.state()}}, "/", 400},
        {"the right state twice", {{"state", signIn.state()}, {"code", "c0de"}, {"state", signIn.state()}}, "/", 400},
        {"the state twice, one spelt in escapes", {{"code", "c0de"}, {"state", signIn.state()}, {"st%61te", "forged"}}, "/", 400},
        {"two codes", {{"code", "c0de"}, {"state", signIn.state()}, {"code", "other c0de"}}, "/", 400},
        {"two errors", {{"error", "access_denied"}, {"state", signIn.state()}, {"error", "c0de"}}, "/", 400},
    };
    for (const Row& r : waiting) {
        SCOPED_TRACE(r.why);
        const HTTP::FetchResult answer = browse(answerUrl(signIn, r.pairs, r.path));
        EXPECT_EQ(answer.status, r.status);
        EXPECT_FALSE(answer.body.contains("c0de")) << "nothing of the request is echoed";
        EXPECT_EQ(signIn.outcome().state, State::Waiting) << "still waiting";
    }
    // A plus read as a space, or an ampersand read as a separator, would change this code, so the
    // comparison below shows that it arrives whole.
    const QString code = QStringLiteral("4/0AX4XfWh b+%&code");
    const HTTP::FetchResult taken = browse(answerUrl(signIn, {{"code", code}, {"state", signIn.state()}}));
    EXPECT_EQ(taken.status, 200);
    EXPECT_TRUE(taken.body.contains("signed in"));
    EXPECT_FALSE(taken.body.contains(signIn.state().toLatin1()));
    // A wait of 0 leaves no time for a late result: the outcome has to be set by the time the
    // browser has its page.
    const ZNTOAuth2LoopbackSignIn::Outcome outcome = signIn.waitForOutcome(0);
    EXPECT_EQ(outcome.state, State::Received);
    EXPECT_EQ(outcome.code, code) << "decoded once";

    // A request after the code: refused, by the page or by the closed port.
    const HTTP::FetchResult again = browse(answerUrl(signIn, {{"code", "other"}, {"state", signIn.state()}}));
    EXPECT_TRUE(again.status == 400 || again.status == HTTP::Fetcher::kStatusConnectionFailed) << again.status;
    EXPECT_EQ(signIn.outcome().code, code) << "the first code stays";
    // The port may close a little after the page is sent, so this asks again until the connection
    // fails. The request has a state but no code, so it can't itself be taken as an answer.
    EXPECT_TRUE(spinUntil(
        [&] { return browse(answerUrl(signIn, {{"state", signIn.state()}})).status == HTTP::Fetcher::kStatusConnectionFailed; },
        5000))
        << "the listener stops";
}

TEST(LoopbackSignIn, TheProvidersRefusalEndsIt)
{
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    // The forged refusal must leave the sign-in waiting, or the true one after it could not get
    // its 200.
    EXPECT_EQ(browse(answerUrl(signIn, {{"error", "access_denied"}, {"state", "forged"}})).status, 400)
        << "a refusal needs the state too";
    const HTTP::FetchResult refused = browse(
        answerUrl(signIn, {{"error", "access_denied"}, {"error_description", "The user chose not to give access."},
                           {"state", signIn.state()}}));
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(refused.body.contains("not signed in"));
    EXPECT_FALSE(refused.body.contains("chose not")) << "nothing of the request is echoed";
    const ZNTOAuth2LoopbackSignIn::Outcome outcome = signIn.outcome();
    EXPECT_EQ(outcome.state, State::Refused);
    EXPECT_EQ(outcome.error, QStringLiteral("access_denied"));
    EXPECT_TRUE(outcome.code.isEmpty());
}

TEST(LoopbackSignIn, CancelsFromAnyThreadAndTellsItsContextOnce)
{
    ZNTOAuth2LoopbackSignIn signIn;
    ASSERT_TRUE(signIn.start());
    QObject context;
    QList<State> told;
    // told has no lock, which works only because the handler runs on the context's thread, the one
    // that reads the list here.
    signIn.setFinishedHandler(&context, [&](const ZNTOAuth2LoopbackSignIn::Outcome& outcome) { told.append(outcome.state); });
    // The cancel may come before or after the wait begins; both orders have to give Cancelled.
    std::thread canceller([&] { signIn.cancel(); });
    const ZNTOAuth2LoopbackSignIn::Outcome outcome = onWorker([&] { return signIn.waitForOutcome(10000); });
    canceller.join();
    EXPECT_EQ(outcome.state, State::Cancelled);
    EXPECT_TRUE(spinUntil([&] { return !told.isEmpty(); }, 5000));
    signIn.cancel();
    EXPECT_NE(browse(answerUrl(signIn, {{"code", "late"}, {"state", signIn.state()}})).status, 200)
        << "a code after the cancel is not taken";
    deliverQueued();                                 // a telling of the late code went out before its page
    EXPECT_EQ(told, QList<State>{State::Cancelled}) << "once, on the context's thread";
    EXPECT_EQ(signIn.outcome().state, State::Cancelled);
}

TEST(LoopbackSignIn, APortInUseIsAFailure)
{
    // Port 0 lets the system pick a free port. This server keeps it for the whole test, so a
    // sign-in told to use that same number can't listen on it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    ZNTOAuth2LoopbackSignIn signIn(taken.serverPort());
    EXPECT_FALSE(signIn.start());
    EXPECT_EQ(signIn.outcome().state, State::Failed);
    EXPECT_TRUE(signIn.redirectUri().isEmpty());
}
