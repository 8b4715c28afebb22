// The web engine's module as the windows find and load it: beside the
// program first, the same engine however it is reached, and a clear reason
// when it is missing or is no module of ours.
#include "support/TestSupport.h"
#include "ui/shared/WebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace WebEngineModule;

TEST(WebEngineModule, IsLookedForBesideTheProgramThenInTheInstalledFolder)
{
    const QStringList folders = searchFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders.first(), QCoreApplication::applicationDirPath());
    EXPECT_NE(folders.last(), folders.first());
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.first()).filePath(QStringLiteral("lib%1.so").arg(kModuleName))))
        << "the build puts the module beside the programs";
}

TEST(WebEngineModule, ABrokenOrMissingModuleGivesItsReason)
{
    QTemporaryDir empty, bogus;
    ASSERT_TRUE(empty.isValid() && bogus.isValid());
    const QString fake = bogus.filePath(QStringLiteral("lib%1.so").arg(kModuleName));
    writeFile(fake, "not a library");
    expectModuleRefusals(loadFrom, {
        {"in no folder", {empty.path()}, {QStringLiteral("is missing"), QStringLiteral("lib%1.so").arg(kModuleName), empty.path()}},
        {"no folder at all", {}, {QStringLiteral("is missing")}},
        {"a file of its name that is no library", {empty.path(), bogus.path()}, {QStringLiteral("could not be loaded"), fake}},
    });
}

// The module is found past a folder without it; it is one engine whoever
// loads it, of this build's interface, and engine() keeps it.
TEST(WebEngineModule, TheModuleBesideTheProgramIsTheOneEngine)
{
    QTemporaryDir empty;
    QString error;
    Engine* found = loadFrom({empty.path(), QCoreApplication::applicationDirPath()}, &error);
    ASSERT_NE(found, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(found->interfaceVersion(), kInterfaceVersion);
    EXPECT_EQ(engine(), found);
    EXPECT_EQ(engineIfLoaded(), found);
    EXPECT_TRUE(loadError().isEmpty());
}

// Loaded ahead on a worker, the module gives the one engine, on the event
// loop after the call, and nothing to a context that went first.
TEST(WebEngineModule, LoadedAheadItIsTheOneEngineForTheContextsThatStay)
{
    bool calledForGone = false;
    {
        QObject gone;
        loadAhead(&gone, [&calledForGone](Engine*) { calledForGone = true; });
    }
    QObject context;
    Engine* delivered = nullptr;
    bool called = false;
    loadAhead(&context, [&](Engine* made) {
        delivered = made;
        called = true;
    });
    EXPECT_FALSE(called) << "on the event loop, not before the call returns";
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 60'000));
    ASSERT_NE(delivered, nullptr) << loadError().toStdString();
    EXPECT_EQ(delivered, engine());
    EXPECT_EQ(delivered->interfaceVersion(), kInterfaceVersion);
    QTest::qWait(50);
    EXPECT_FALSE(calledForGone);
}
