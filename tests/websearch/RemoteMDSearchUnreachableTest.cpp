// The remote metadata search with the application's adapters when its
// services cannot be reached: the run says which were not reached and why,
// so that a search that reached no service is not taken for one that found
// nothing.
#include "websearch/RemoteSearchCatalogue.h"

#include "support/PrintQString.h"

using namespace RemoteSearchTest;

namespace {

using Answer = StandInServer::Answer;

// Only the silent case meets the time-out: every other answer ends its
// request long before it (a loaded machine must not turn an answer or a
// closed connection into a time-out).
enum class Limit : qint64 {
    Short = 1,                                    // seconds: silence waits this out
    Long = 120,                                   // seconds: only an answer ends the request
};

struct UnreachableCase {
    const char* why;
    std::function<Answer(int position)> answer;   // each stand-in's answer
    Limit limit;
    bool noneReached;
    qint64 status;                                // of every failure; 0: no failure expected
};

} // namespace

TEST(RemoteMDSearchUnreachable, ASearchThatReachedNoServiceSaysWhyAndOneThatFoundNothingDoesNot)
{
    StandInServices services;
    if (!services.isReady())
        GTEST_SKIP() << services.skipReason();
    const auto closed = [](int) {
        Answer a;
        a.raw = QByteArray(" ");                  // no answer: the connection just closes
        a.close = true;
        return a;
    };
    const UnreachableCase cases[] = {
        {"every service answers 500", [](int) { return Answer::withStatus(500, "oops"); }, Limit::Long, true, 500},
        {"every service closes the connection unanswered", closed, Limit::Long, true, HTTP::Fetcher::kStatusConnectionFailed},
        {"every service keeps silent past the time-out", [](int) { return Answer::silence(); }, Limit::Short, true,
         HTTP::Fetcher::kStatusTimedOut},
        {"every service answers, finding nothing", [](int) { return jsonAnswer("{}"); }, Limit::Long, false, 0},
        {"one service answers, finding nothing, the others 500",
         [](int p) { return p == 1 ? jsonAnswer(R"({"kind":"books#volumes","totalItems":0})") : Answer::withStatus(500); },
         Limit::Long, false, 500},
    };
    for (const UnreachableCase& c : cases) {
        SCOPED_TRACE(c.why);
        for (int p = 1; p <= StandInServices::kServices; ++p) {
            const Answer answer = c.answer(p);
            services.server(p).handler([answer](const StandInServer::Request&) -> std::optional<Answer> { return answer; });
        }
        AppRemoteMDSearch search;
        search.setRequestTimeout(qint64(c.limit));
        BookSpec spec;
        spec.identifiers = {id("ISBN", "9780306406157")};
        search.searchBookMetadata(bookOf(spec), true);
        ASSERT_TRUE(search.isRunning());
        ASSERT_TRUE(StandInServices::waitFor([&search] { return search.hasEnded(); }, 600'000));
        EXPECT_EQ(search.foundCount(), 0);
        EXPECT_EQ(search.noServiceReached(), c.noneReached);
        const QList<RemoteSearchFailure> failures = search.failures();
        if (c.status == 0) {
            EXPECT_TRUE(failures.isEmpty());
            continue;
        }
        ASSERT_FALSE(failures.isEmpty());
        for (const RemoteSearchFailure& f : failures) {
            SCOPED_TRACE(f.service.toStdString());
            EXPECT_EQ(f.status, c.status);
            EXPECT_EQ(f.reason, HTTP::fetchStatusText(c.status));
            EXPECT_FALSE(f.reason.isEmpty());
        }
    }
}
