/*
 * Lets a test program act as its own child: a global test environment looks for a variable during
 * set-up, and the parent launches the same executable with that variable set.
 */
#include "support/ChildMode.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

bool registerChildMode(const char* variable, std::function<void()> work)
{
    class ChildMode : public ::testing::Environment {
    public:
        ChildMode(const char* variable, std::function<void()> work) : mVariable(variable), mWork(std::move(work)) {}
        void SetUp() override
        {
            // An empty value counts as set too.
            if (!qEnvironmentVariableIsSet(mVariable))
                return;
            mWork();
            // _exit runs no exit handlers and flushes no stdio buffers, so pending output would be
            // lost without this.
            std::fflush(nullptr);
            ::_exit(0);                              // the kill point was never reached
        }

    private:
        // Only the pointer is kept, so the string must outlive the environment, as a literal does.
        const char* mVariable;
        std::function<void()> mWork;
    };
    ::testing::AddGlobalTestEnvironment(new ChildMode(variable, std::move(work)));
    // The constant result lets a static initialiser register the work before RUN_ALL_TESTS.
    return true;
}

ToolResult runAsChild(const QHash<QString, QString>& environment, const QString& quickTest)
{
    ToolRequest request;
    request.tool = QCoreApplication::applicationFilePath();
    request.arguments = {QStringLiteral("--gtest_filter=") + quickTest};
    request.environment = environment;
    request.timeoutMs = 120'000;
    return ToolRunner().run(request);
}
