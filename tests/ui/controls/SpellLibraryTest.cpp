// The spelling module as the dictionaries find and load it: beside the
// program first, one module however it is reached, checking and suggesting
// through a real dictionary; a clear reason, reported once, when it is
// missing or is no module of ours.
#include "ui/controls/SpellLibrary.h"
#include "support/ModuleLoaderChecks.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

using namespace SpellLibrary;

TEST(SpellLibrary, TheModuleBesideTheProgramChecksThroughADictionary)
{
    Module* found = expectTheModuleBesideTheProgram<Module>(LoadedModule::searchFolders(), kModuleName, kInterfaceVersion,
                                                            Front::loadFrom, &Front::loaded, &Front::loadError);
    ASSERT_NE(found, nullptr);
    QTemporaryDir empty;

    // A dictionary of our own, in ISO-8859-1: the speller speaks its encoding.
    writeFile(empty.filePath(QStringLiteral("xx.aff")), "SET ISO8859-1\nTRY esianrtolcdugmphbyfvkwz\n");
    writeFile(empty.filePath(QStringLiteral("xx.dic")), "3\nbook\nshelf\ncaf\xe9\n");
    const std::unique_ptr<Speller> speller =
        found->open(QFile::encodeName(empty.filePath(QStringLiteral("xx.aff"))),
                    QFile::encodeName(empty.filePath(QStringLiteral("xx.dic"))));
    ASSERT_TRUE(speller);
    EXPECT_EQ(speller->encoding(), "ISO8859-1");
    struct Row {
        const char* word;
        bool known;
    };
    for (const Row& r : {Row{"book", true}, Row{"shelf", true}, Row{"caf\xe9", true}, Row{"bokk", false}, Row{"shlef", false}}) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(speller->spell(r.word), r.known);
    }
    const std::vector<std::string> suggested = speller->suggest("bokk");
    EXPECT_NE(std::find(suggested.begin(), suggested.end(), "book"), suggested.end());
}

TEST(SpellLibrary, ABrokenOrMissingModuleGivesItsReason)
{
    expectBrokenOrMissingModulesRefused(Front::loadFrom, kModuleName, QStringLiteral("spelling"), QLatin1String("fv_sound_module"));
}

// Asked from many threads at once (each text area's checker opens its
// dictionary on a worker), a missing module is looked for once and reported
// once, with its reason; a present one is reported never.
TEST(SpellLibrary, ALoaderReportsAMissingModuleOnceWhoeverAsks)
{
    expectAMissingModuleReportedOnce<Front::Loader>(QStringLiteral("Spelling cannot be checked."));
}
