// Reports held back by a scope on one thread, while other threads report as usual.
#include "core/ErrorReport.h"
#include "support/TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

// Nests two capture scopes under a recorder and checks where five reports land: the inner scope
// takes 2 and 3, the outer takes 1, and the recorder gets 4, sent from another thread, and 5, sent
// once both scopes are gone.
TEST(ErrorCapture, HoldsBackThisThreadsReportsOnly)
{
    ScopedErrorRecorder recorder;
    {
        ScopedErrorCapture outer;
        reportError(ErrorReport{1, QStringLiteral("outer"), QString()});
        {
            ScopedErrorCapture inner; // the innermost scope collects
            reportError(ErrorReport{2, QStringLiteral("inner one"), QString()});
            reportError(ErrorReport{3, QStringLiteral("inner two"), QString()});
            EXPECT_EQ(inner.messages(), QStringLiteral("inner one\ninner two"));
        }
        QThread* worker = QThread::create([] { reportError(ErrorReport{4, QStringLiteral("worker"), QString()}); });
        worker->start();
        // Waiting ends the worker before any list is read, so its report has landed and the thread
        // object can be deleted.
        worker->wait();
        delete worker;
        ASSERT_EQ(outer.reports().size(), 1);
        EXPECT_EQ(outer.reports().at(0).code, 1);
    }
    reportError(ErrorReport{5, QStringLiteral("after"), QString()});
    ASSERT_EQ(recorder.reports().size(), 2);
    EXPECT_EQ(recorder.reports().at(0).message, QStringLiteral("worker"));
    EXPECT_EQ(recorder.reports().at(1).message, QStringLiteral("after"));
}
