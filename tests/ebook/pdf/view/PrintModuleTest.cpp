// The print module as a PDF view finds and loads it: beside the program,
// one module however it is reached, and a clear reason, reported once, when
// it is missing or is no module of ours. A print the user cancels draws
// nothing.
#include "ebook/pdf/view/PrintModule.h"
#include "support/ModuleLoaderChecks.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

using namespace PrintModule;

TEST(PrintModule, TheModuleBesideTheProgramAsksAndACancelDrawsNothing)
{
    Printing* found = expectTheModuleBesideTheProgram<Printing>(LoadedModule::searchFolders(), kModuleName, kInterfaceVersion,
                                                                Front::loadFrom, &Front::loaded, &Front::loadError);
    ASSERT_NE(found, nullptr);
    QWidget parent;
    bool asked = false;
    // The dialog, once it shows, is cancelled as a person would.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    cancel.start(10);
    bool drawn = false;
    EXPECT_FALSE(found->askAndPrint(&parent, [&](QPagedPaintDevice&) { return drawn = true; }));
    EXPECT_TRUE(asked) << "the print dialog was shown";
    EXPECT_FALSE(drawn);
}

TEST(PrintModule, ABrokenOrMissingModuleGivesItsReason)
{
    expectBrokenOrMissingModulesRefused(Front::loadFrom, kModuleName, QStringLiteral("printing"), QLatin1String("fv_sound_module"));
}

TEST(PrintModule, ALoaderReportsAMissingModuleOnceWhoeverAsks)
{
    expectAMissingModuleReportedOnce<Front::Loader>(QStringLiteral("Nothing can be printed."));
}
