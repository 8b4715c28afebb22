#pragma once
// The checks every module's loader answers alike.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Asked from many threads at once, a Loader over a folder without the
// module looks once and reports once, as message with its reason; one over
// the program's folder loads and is reported never.
template <class Loader>
void expectAMissingModuleReportedOnce(const QString& message)
{
    QTemporaryDir empty;
    ScopedErrorRecorder recorder;
    Loader missing({empty.path()});
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (missing.module() == nullptr)
                ++answered;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 8);
    EXPECT_EQ(missing.module(), nullptr);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("is missing"))) << missing.error().toStdString();
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().first().message, message);
    EXPECT_EQ(recorder.reports().first().explanation, missing.error());

    Loader present({QCoreApplication::applicationDirPath()});
    EXPECT_NE(present.module(), nullptr) << present.error().toStdString();
    EXPECT_TRUE(present.error().isEmpty());
    EXPECT_EQ(recorder.reports().size(), 1) << "a module that loads is no failure";
}
