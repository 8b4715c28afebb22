// The PDF libraries' module as the engine finds and loads it: beside the
// program first, one module however it is reached, reading through all
// three of its parts; a clear reason, reported once, when it is missing or
// is no module of ours.
#include "ebook/pdf/PdfFixtures.h"

#include "ebook/pdf/PdfLibraries.h"
#include "support/ModuleLoaderChecks.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace ZNTPDFLib;
using namespace ZNTPDFLib::PdfLibraries;

TEST(PdfLibraries, TheModuleBesideTheProgramIsTheOneThatReadsAndEdits)
{
    Module* found = expectTheModuleBesideTheProgram<Module>(LoadedModule::searchFolders(), kModuleName, kInterfaceVersion,
                                                            Front::loadFrom, &Front::loaded, &Front::loadError);
    ASSERT_NE(found, nullptr);
    QTemporaryDir empty;

    const QString file = empty.filePath(QStringLiteral("drawn.pdf"));
    pdftest::writeDrawnPdf(file);
    const std::unique_ptr<Reader> reader = found->openReader(file, QByteArray());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->pageCount(), 3);
    EXPECT_EQ(reader->infoText(QStringLiteral("Title")), QStringLiteral("Fixture Title"));
    const std::unique_ptr<TextReader> text = found->openText(QString(), readFile(file));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text(1).contains(QStringLiteral("Second page"))) << text->text(1).toStdString();
    const std::unique_ptr<QpdfDocument> editor = found->openEditor(file, QByteArray(), std::nullopt);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->pageCount(), 3);
    EXPECT_FALSE(found->openReader(QString(), QByteArray("not a PDF")));
    EXPECT_FALSE(found->openText(QString(), QByteArray("not a PDF")));
}

TEST(PdfLibraries, ABrokenOrMissingModuleGivesItsReason)
{
    expectBrokenOrMissingModulesRefused(Front::loadFrom, kModuleName, QStringLiteral("PDF"), QLatin1String("fv_sound_module"));
}

// Asked from many threads at once (the import's workers, the page drawers),
// a missing module is looked for once and reported once, with its reason;
// a present one is reported never.
TEST(PdfLibraries, ALoaderReportsAMissingModuleOnceWhoeverAsks)
{
    expectAMissingModuleReportedOnce<Front::Loader>(QStringLiteral("PDF documents cannot be opened."));
}
