#pragma once
// The ways a service stand-in fails to be reached (an error status, a
// connection closed unanswered, silence past a 1 s time-out), each with the
// reason a search then gives, and one answer that reaches it and finds
// nothing; and the check of what a window then says.
#include "core/gui/DialogService.h"
#include "support/DialogAnswerer.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <QList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace RemoteSearchTest {

struct UnreachableRow {
    const char* why;
    StandInServer::Answer answer;
    const char* reason;                          // none: the service was reached
};

inline QList<UnreachableRow> unreachableRows(const StandInServer::Answer& nothingFound)
{
    using Answer = StandInServer::Answer;
    Answer closing;
    closing.raw = QByteArray(" ");
    closing.close = true;
    return {
        {"the service answers 500", Answer::withStatus(500, "oops"), "The service answered with status 500."},
        {"the service closes the connection unanswered", closing, "The connection to the service failed."},
        {"the service keeps silent past the time-out", Answer::silence(), "The service did not answer in time."},
        {"the service answers and finds nothing: nothing is said", nothingFound, nullptr},
    };
}

// For each row: server answers so, search() starts a search that running()
// tells the end of as the window sees it (a search timer's end reaches the
// window at its next poll: running while it polls); then exactly one alert
// saying the services could not be reached, with the row's reason, or none
// for a service reached.
inline void expectUnreachableSaid(StandInServer& server, const QList<UnreachableRow>& rows, const std::function<void()>& search,
                                  const std::function<bool()>& running)
{
    auto dialogs = std::make_shared<Answerer>();
    const std::shared_ptr<DialogService> previous = DialogService::install(dialogs);
    for (const UnreachableRow& r : rows) {
        SCOPED_TRACE(r.why);
        server.handler([answer = r.answer](const StandInServer::Request&) -> std::optional<StandInServer::Answer> { return answer; });
        dialogs->alerts.clear();
        search();
        EXPECT_TRUE(running());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !running(); }, 20000));
        deliverQueued();                             // an alert of the end's would be queued by now
        if (!r.reason) {
            EXPECT_TRUE(dialogs->alerts.isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs->alerts.size(), 1);
        EXPECT_EQ(dialogs->alerts.first().message, QStringLiteral("The services could not be reached."));
        EXPECT_EQ(dialogs->alerts.first().explanation, QString::fromLatin1(r.reason));
    }
    DialogService::install(previous);
}

} // namespace RemoteSearchTest
