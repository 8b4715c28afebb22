// Error reports shown as modal alerts, answered here by a dialog service that
// records them instead of waiting for a person.
#include "core/gui/ErrorReportPresenter.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What one showAlert call leaves behind, so that a test can check the alert's content, thread and
// nesting after it has closed.
struct ShownAlert {
    DialogService::Alert alert;
    bool onEventLoopThread = false;
    int depth = 0;                   // alerts open at once, this one included
};

// Answers each alert by recording it and returning, with whileOpen standing in for the time a
// modal dialog stays up. The members have no lock: the tests read them only on their own thread,
// after any worker has been joined.
class RecordingDialogs final : public DialogService {
public:
    void showAlert(const Alert& alert) override
    {
        // Counted before the record is made, so a lone alert has depth 1. One opened from inside
        // whileOpen, before the count goes down again, would record 2.
        ++mOpen;
        shown.append({alert, QThread::currentThread() == QCoreApplication::instance()->thread(), mOpen});
        if (whileOpen) {
            // The hook is taken out and cleared before it runs, so that an alert shown from within
            // it does not start it again. The explicit nullptr is needed because a moved-from
            // std::function may still hold something.
            auto once = std::move(whileOpen);
            whileOpen = nullptr;
            once();                  // what happens while the person reads the alert
        }
        --mOpen;
    }

    QList<ShownAlert> shown;
    std::function<void()> whileOpen;

private:
    int mOpen = 0;
};

// The presenter installed as the error-report sink for the scope.
class PresenterTest : public ::testing::Test {
protected:
    // Installing hands back the sink that was there before. It is kept so that TearDown can
    // restore it; otherwise later tests in the process would still report to this presenter.
    void SetUp() override { mPrevious = installErrorReportSink(std::make_shared<ErrorReportPresenter>(dialogs)); }
    void TearDown() override { installErrorReportSink(mPrevious); }

    static void reportFromWorker(const ErrorReport& report)
    {
        QThread* worker = QThread::create([report] { reportError(report); });
        worker->start();
        // Waiting blocks this thread without running its event loop, so a report that needed the
        // loop before returning would hang here. Once it returns, the worker's reportError is
        // over, which fixes the order of two calls in a row, and the thread may be deleted.
        worker->wait();
        delete worker;
    }

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();

private:
    std::shared_ptr<ErrorReportSink> mPrevious;
};

} // namespace

TEST_F(PresenterTest, AReportOnTheEventLoopIsAStopAlertWithItsCode)
{
    reportError(ErrorReport{-108, QStringLiteral("The list is damaged."), QStringLiteral("ZNTXmlPlistParser")});
    ASSERT_EQ(dialogs->shown.size(), 1) << "shown before reportError returns";
    const DialogService::Alert& alert = dialogs->shown.at(0).alert;
    EXPECT_EQ(alert.icon, DialogService::AlertIcon::Stop);
    EXPECT_EQ(alert.message, QStringLiteral("The list is damaged."));
    EXPECT_EQ(alert.explanation, QStringLiteral("-108"));

    reportError(ErrorReport{7, QString(), QString()});
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_TRUE(dialogs->shown.at(1).alert.message.isEmpty()) << "an empty message still shows the code";
    EXPECT_EQ(dialogs->shown.at(1).alert.explanation, QStringLiteral("7"));

    // A report that carries its own explanation (a tool's words) shows it instead of the code.
    reportError(ErrorReport{2, QStringLiteral("Conversion Failed (Code=2)!"), QString(), QStringLiteral("Error: no spine")});
    ASSERT_EQ(dialogs->shown.size(), 3);
    EXPECT_EQ(dialogs->shown.at(2).alert.explanation, QStringLiteral("Error: no spine"));
    // The report has code 2 but sets no details, and the presenter does not put the code there by
    // itself.
    EXPECT_TRUE(dialogs->shown.at(2).alert.details.isEmpty());

    // A cause in words keeps its code in the details.
    ErrorReport worded{8, QStringLiteral("The collection could not be removed"), QString(),
                       QStringLiteral("The library cannot be written: it is read-only.")};
    worded.details = QStringLiteral("Status code: 8");
    reportError(worded);
    ASSERT_EQ(dialogs->shown.size(), 4);
    EXPECT_EQ(dialogs->shown.at(3).alert.explanation, QStringLiteral("The library cannot be written: it is read-only."));
    EXPECT_EQ(dialogs->shown.at(3).alert.details, QStringLiteral("Status code: 8"));
}

TEST_F(PresenterTest, AWorkerNeverOpensADialog)
{
    reportFromWorker(ErrorReport{-50, QStringLiteral("first"), QString()});
    reportFromWorker(ErrorReport{-51, QStringLiteral("second"), QString()});
    EXPECT_TRUE(dialogs->shown.isEmpty()) << "queued until the event loop runs";
    // Delivers on this thread what the two finished workers left queued, in the order they
    // reported.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown.at(0).alert.message, QStringLiteral("first"));
    EXPECT_EQ(dialogs->shown.at(1).alert.message, QStringLiteral("second"));
    EXPECT_TRUE(dialogs->shown.at(0).onEventLoopThread);
    EXPECT_TRUE(dialogs->shown.at(1).onEventLoopThread);
}

TEST_F(PresenterTest, ReportsThatComeWhileAnAlertIsOpenFollowIt)
{
    // Runs inside the first alert, while mOpen is 1. The worker's report is queued before the
    // loop's own is made, and the asserts expect that order. A presenter that showed either at
    // once would record depth 2.
    dialogs->whileOpen = [] {
        reportFromWorker(ErrorReport{2, QStringLiteral("from a worker"), QString()});
        reportError(ErrorReport{3, QStringLiteral("from the loop"), QString()});
        QCoreApplication::processEvents(); // the alert's own event loop runs the queued delivery
    };
    reportError(ErrorReport{1, QStringLiteral("open"), QString()});
    // Runs any delivery still queued after the first alert has closed, so the count of three holds
    // whether the followers are shown within reportError or by a later event.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->shown.size(), 3);
    EXPECT_EQ(dialogs->shown.at(0).alert.message, QStringLiteral("open"));
    EXPECT_EQ(dialogs->shown.at(1).alert.message, QStringLiteral("from a worker"));
    EXPECT_EQ(dialogs->shown.at(2).alert.message, QStringLiteral("from the loop"));
    for (const ShownAlert& shown : dialogs->shown)
        EXPECT_EQ(shown.depth, 1) << "never an alert over an alert";
}
