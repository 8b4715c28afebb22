#pragma once
// The checks every module's loader answers alike.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>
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

// load(folders, &error) refuses the module of that name (its kModuleName)
// wherever it is missing or not the module: in no folder, with no folder,
// as a file of its name that is no library, and as another module of ours
// (otherModule, beside the program) under its name, which is "not the
// <what> module of this program".
template <class Load>
void expectBrokenOrMissingModulesRefused(const Load& load, QLatin1String name, const QString& what,
                                         QLatin1String otherModule)
{
    QTemporaryDir empty, bogus, other;
    ASSERT_TRUE(empty.isValid() && bogus.isValid() && other.isValid());
    const QString fileName = QStringLiteral("lib%1.so").arg(name);
    const QString fake = QDir(bogus.path()).filePath(fileName);
    writeFile(fake, "not a library");
    const QString stranger = QDir(other.path()).filePath(fileName);
    ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lib%1.so").arg(otherModule)),
                            stranger));
    expectModuleRefusals(load, {
        {"in no folder", {empty.path()}, {QStringLiteral("is missing"), fileName, empty.path()}},
        {"no folder at all", {}, {QStringLiteral("is missing")}},
        {"a file of its name that is no library", {empty.path(), bogus.path()}, {QStringLiteral("could not be loaded"), fake}},
        {"another module", {other.path()}, {QStringLiteral("%1 is not the %2 module of this program.").arg(stranger, what)}},
    });
}

// The module of that name beside the program: the program's folder is the
// first searched (of searchFolders, two), the build put the module there,
// load skips a folder without it and answers the module, of version, which
// is also the program's own (kept() with no keptError()). Answers it; none
// when a check failed.
template <class Module, class Load, class Kept, class KeptError>
Module* expectTheModuleBesideTheProgram(const QStringList& searchFolders, QLatin1String name, int version,
                                        const Load& load, const Kept& kept, const KeptError& keptError)
{
    const QString program = QCoreApplication::applicationDirPath();
    EXPECT_EQ(searchFolders.size(), 2);
    EXPECT_EQ(searchFolders.value(0), program);
    EXPECT_NE(searchFolders.value(1), program);
    const bool built = QFileInfo::exists(QDir(program).filePath(QStringLiteral("lib%1.so").arg(name)));
    EXPECT_TRUE(built) << "the build puts the module beside the programs";

    QTemporaryDir empty;
    QString error;
    Module* found = load(QStringList{empty.path(), program}, &error);
    EXPECT_NE(found, nullptr) << error.toStdString();
    if (!built || !found)
        return nullptr;
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(found->interfaceVersion(), version);
    EXPECT_EQ(kept(), found);
    EXPECT_TRUE(keptError().isEmpty());
    return found;
}
