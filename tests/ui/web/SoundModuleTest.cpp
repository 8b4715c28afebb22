// The sound module as the mail sheet finds and loads it: beside the
// program, one player however it is reached, and a clear reason when it is
// missing or is no module of ours.
#include "core/LoadedModule.h"
#include "support/TestSupport.h"
#include "ui/web/SoundModule.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace SoundModule;

TEST(SoundModule, TheModuleBesideTheProgramIsTheOnePlayer)
{
    QTemporaryDir empty;
    QString error;
    Player* found = Front::loadFrom({empty.path(), QCoreApplication::applicationDirPath()}, &error);
    ASSERT_NE(found, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(found->interfaceVersion(), kInterfaceVersion);
    EXPECT_EQ(Front::loaded(), found);
    EXPECT_TRUE(Front::loadError().isEmpty());
}

TEST(SoundModule, ABrokenOrMissingModuleGivesItsReason)
{
    QTemporaryDir empty, bogus;
    ASSERT_TRUE(empty.isValid() && bogus.isValid());
    const QString fake = LoadedModule::fileIn(bogus.path(), kModuleName);
    writeFile(fake, "not a library");
    expectModuleRefusals(Front::loadFrom, {
        {"in no folder", {empty.path()}, {QStringLiteral("sound module (lib%1.so) is missing").arg(kModuleName), empty.path()}},
        {"a file of its name that is no library", {empty.path(), bogus.path()}, {QStringLiteral("could not be loaded"), fake}},
    });
}
