// The import pane's conversion of the selected rows: real Kindle files made
// from EPUB rows come back as new rows in the order of their sources, a
// failing converter is listed once after the run while the others are
// converted, a cancelled folder dialog and a selection nothing can convert
// start nothing, a second request is refused, a file already in the folder
// is kept, and neither the temporary folder nor the chosen folder keeps a
// half-written file, also when the pane closes in the middle of a run.
#include "ImportPaneTestSupport.h"
#include "services/conversion/ConversionTestSupport.h"
#include "support/TestSupport.h"

#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppKindleFromEPUBConverter.h"
#include "core/gui/DialogService.h"
#include "staging/DBResourceForImport.h"
#include "platform/gui/ZNTCoreList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kRealToolsMs = 10 * 60 * 1000;         // calibre on a loaded machine
constexpr int kFakeToolsMs = 60 * 1000;

// Answers the folder dialog with the next folder of its list (none left:
// cancelled) and keeps every alert.
class FolderAnswers : public DialogService {
public:
    void showAlert(const Alert& alert) override { alerts.append(alert); }
    QStringList chooseFiles(const FileRequest& request) override
    {
        if (request.kind != FileDialogKind::ChooseFolder)
            return {};
        prompts.append(request.prompt);
        return folders.isEmpty() ? QStringList() : QStringList{folders.takeFirst()};
    }
    QStringList folders;
    QStringList prompts;
    QList<Alert> alerts;
};

// A fake ebook-convert: a minimal AZW3 (the kind checked: "BOOKMOBI" at
// offset 60) for every source, except that a source whose name holds
// failOn ends with status 1 and a message (the source comes as a link).
QByteArray fakeKindleWriter(const QByteArray& failOn = QByteArray())
{
    QByteArray body;
    if (!failOn.isEmpty())
        body += "case \"$(readlink -f \"$1\")\" in *" + failOn + ") echo 'broken input' >&2; exit 1;; esac\n";
    return body + "head -c 60 /dev/zero > \"$2\"; printf BOOKMOBI >> \"$2\"; printf 'rest' >> \"$2\"\n";
}

QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries.append(QDir(folder).relativeFilePath(walk.next()));
    entries.sort();
    return entries;
}

} // namespace

class ImportPaneConversion : public ImportPaneTest {
protected:
    void SetUp() override
    {
        ImportPaneTest::SetUp();
        ASSERT_TRUE(mScratch.isValid());
        mPreviousDialogs = DialogService::install(dialogs);
        // The run's temporary folder is made under TMPDIR: a private one shows what stays.
        mPreviousTmp = qgetenv("TMPDIR");
        mHadTmp = qEnvironmentVariableIsSet("TMPDIR");
        QDir().mkpath(tmp());
        qputenv("TMPDIR", tmp().toUtf8());
    }
    void TearDown() override
    {
        ImportPaneTest::TearDown();
        if (mHadTmp)
            qputenv("TMPDIR", mPreviousTmp);
        else
            qunsetenv("TMPDIR");
        DialogService::install(mPreviousDialogs);
    }

    QString tmp() const { return mScratch.filePath(QStringLiteral("tmp")); }
    QString destination(const QString& name = QStringLiteral("out"))
    {
        const QString folder = mScratch.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }
    // EPUB rows titled as given (files a.epub, b.epub, ...), all selected.
    void openRows(const QStringList& titles)
    {
        for (qsizetype i = 0; i < titles.size(); ++i)
            epub(QString(QLatin1Char(char('a' + i))) + QStringLiteral(".epub"), titles.at(i), {QStringLiteral("Ann Lee")});
        open(ImportSource::Folder, FolderItem(mSources.path()));
        ASSERT_TRUE(waitForTasks(1));
        ASSERT_EQ(pane->controls().list->count(), titles.size());
        for (int row = 0; row < pane->controls().list->count(); ++row)
            pane->controls().list->setSelected(row, true);
    }
    // What converting the rows from row from on gives, in their order: each
    // source's name with the extension ext, in folder (where a name of the
    // list taken is numbered instead).
    QStringList resultsFor(const QString& folder, const QString& ext, const QStringList& taken = {}) const
    {
        QStringList results;
        for (const QString& source : rowFiles(0)) {
            QString name = QFileInfo(source).completeBaseName() + u'.' + ext;
            if (taken.contains(name))
                name = QFileInfo(source).completeBaseName() + QStringLiteral("_1.") + ext;
            results.append(folder + u'/' + name);
        }
        return results;
    }
    bool waitConverted(int timeoutMs)
    {
        return QTest::qWaitFor([&] { return !pane || !pane->conversion()->isConverting(); }, timeoutMs);
    }
    // The files of the rows from row on.
    QStringList rowFiles(int from) const
    {
        QStringList files;
        for (int row = from; pane && row < pane->controls().list->count(); ++row)
            files.append(pane->itemAt(row)->file().path());
        return files;
    }

    std::shared_ptr<FolderAnswers> dialogs = std::make_shared<FolderAnswers>();
    QTemporaryDir mScratch;

private:
    std::shared_ptr<DialogService> mPreviousDialogs;
    QByteArray mPreviousTmp;
    bool mHadTmp = false;
};

TEST_F(ImportPaneConversion, RealKindleFilesBecomeRowsInTheOrderOfTheirSources)
{
    if (!toolInstalled(AppKindleFromEPUBConverter::toolName()))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    ScopedErrorRecorder recorder;
    openRows({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
    // A file of the name the second result takes is already there: it stays.
    const QString out = destination();
    writeFile(out + QStringLiteral("/b.azw3"), QByteArrayLiteral("someone's own file"));
    dialogs->folders = {out};
    const QStringList titles = rowTitles();
    const QStringList sources = rowFiles(0);
    const QStringList results = resultsFor(out, QStringLiteral("azw3"), {QStringLiteral("b.azw3")});

    pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
    ASSERT_TRUE(pane->conversion()->isConverting());
    ASSERT_TRUE(waitConverted(kRealToolsMs));

    EXPECT_EQ(rowTitles(), titles + titles);             // read from the Kindle files
    EXPECT_EQ(rowFiles(3), results);
    EXPECT_EQ(rowFiles(0).mid(0, 3), sources);           // the source items are not changed
    EXPECT_EQ(readFile(out + QStringLiteral("/b.azw3")), QByteArrayLiteral("someone's own file"));
    EXPECT_EQ(entriesBelow(out), QStringList({"a.azw3", "b.azw3", "b_1.azw3", "c.azw3"}));
    EXPECT_EQ(entriesBelow(tmp()), QStringList());
    EXPECT_EQ(dialogs->prompts, QStringList({"Please, choose the folder where to export the selected books"}));
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    EXPECT_TRUE(recorder.reports().isEmpty());
    EXPECT_TRUE(pane->controls().report->text().startsWith(QStringLiteral("Total Books: 6,")))
        << pane->controls().report->text().toStdString();
    EXPECT_FALSE(pane->isTaskRunning());
}

TEST_F(ImportPaneConversion, AFailingConverterIsListedOnceAfterTheRunAndTheOthersAreConverted)
{
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), mScratch.path(), fakeKindleWriter("b.epub"));
    ScopedErrorRecorder recorder;
    openRows({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
    const QString out = destination();
    dialogs->folders = {out};
    QStringList results = resultsFor(out, QStringLiteral("azw3"));
    results.removeAll(out + QStringLiteral("/b.azw3"));

    pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
    ASSERT_TRUE(waitConverted(kFakeToolsMs));

    EXPECT_EQ(rowFiles(3), results);
    ASSERT_EQ(recorder.reports().size(), 1);
    const ErrorReport report = recorder.reports().first();
    EXPECT_EQ(report.message, QStringLiteral("Some books could not be converted."));
    EXPECT_TRUE(report.explanation.startsWith(sourcePath("b.epub") + QStringLiteral(": not converted\n")))
        << report.explanation.toStdString();
    EXPECT_TRUE(report.explanation.contains(QStringLiteral("The book could not be converted.")));
    EXPECT_FALSE(report.explanation.contains(QStringLiteral("Code="))) << "the cause in words, not a bare code";
    EXPECT_TRUE(report.explanation.contains(QStringLiteral("broken input")));
    EXPECT_EQ(pane->lastProblems().first(), sourcePath("b.epub") + QStringLiteral(": not converted"));
    EXPECT_EQ(entriesBelow(out), QStringList({"a.azw3", "c.azw3"}));
    EXPECT_EQ(entriesBelow(tmp()), QStringList());
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

// Requests that start nothing: the rows, the folder and the thread stay as they were.
TEST_F(ImportPaneConversion, RequestsThatStartNothing)
{
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), mScratch.path(), fakeKindleWriter());
    openRows({QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    const QString out = destination();
    const int tasks = pane->tasksEnded();

    {
        SCOPED_TRACE("folder dialog cancelled: no alert, no run, no folder kept");
        dialogs->folders = {};
        pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
        EXPECT_EQ(dialogs->prompts.size(), 1);
        EXPECT_FALSE(pane->conversion()->isConverting());
        EXPECT_TRUE(dialogs->alerts.isEmpty());
        ASSERT_TRUE(pane->conversion()->ConversionThread());
        EXPECT_TRUE(pane->conversion()->ConversionThread()->destination().isNull());
    }
    {
        SCOPED_TRACE("EPUB rows to EPUB: the alert, no run");
        dialogs->folders = {out};
        pane->conversion()->pp_handleBooksConversion(QStringLiteral("epub"));
        EXPECT_FALSE(pane->conversion()->isConverting());
        ASSERT_EQ(dialogs->alerts.size(), 1);
        EXPECT_EQ(dialogs->alerts.first().message,
                  QStringLiteral("Sorry, there is no book suitable for conversion to the specified format"));
        EXPECT_EQ(dialogs->alerts.first().explanation, QStringLiteral("Please, check the book(s) in selection and try again"));
        EXPECT_EQ(dialogs->alerts.first().window.data(), static_cast<QObject*>(pane->window()));
        EXPECT_FALSE(pane->conversion()->ConversionThread()->isRunning());
    }
    {
        SCOPED_TRACE("nothing selected: not even the folder is asked for");
        dialogs->alerts.clear();
        dialogs->prompts.clear();
        pane->controls().list->setSelected(0, false);
        pane->controls().list->setSelected(1, false);
        pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
        EXPECT_TRUE(dialogs->prompts.isEmpty());
        EXPECT_FALSE(pane->conversion()->isConverting());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->controls().list->count(), 2);
    EXPECT_EQ(pane->tasksEnded(), tasks);
    EXPECT_EQ(entriesBelow(out), QStringList());
    EXPECT_FALSE(pane->isTaskRunning());
}

TEST_F(ImportPaneConversion, ASecondRequestWhileOneRunsIsRefused)
{
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), mScratch.path(), fakeKindleWriter());
    openRows({QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    const QString first = destination(QStringLiteral("first"));
    const QString second = destination(QStringLiteral("second"));
    dialogs->folders = {first, second};
    const QStringList results = resultsFor(first, QStringLiteral("azw3"));

    pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
    ASSERT_TRUE(pane->conversion()->isConverting());
    pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));

    ASSERT_EQ(dialogs->alerts.size(), 1);
    EXPECT_EQ(dialogs->alerts.first().message, QStringLiteral("The books cannot be converted while another task runs."));
    EXPECT_EQ(dialogs->prompts.size(), 1);               // the refused request asked for no folder
    EXPECT_EQ(pane->conversion()->ConversionThread()->destination().path(), first);
    ASSERT_TRUE(waitConverted(kFakeToolsMs));
    EXPECT_EQ(rowFiles(2), results);
    EXPECT_EQ(entriesBelow(second), QStringList());
}

TEST_F(ImportPaneConversion, ClosingThePaneMidRunLeavesNoPartialFile)
{
    // The fake writes half a result into the run's temporary folder, then
    // waits for a gate the test opens only once the closing returned; it
    // gives up (and says so) after a while, so a closing that waits for it
    // ends and is seen.
    const QString started = mScratch.filePath(QStringLiteral("started"));
    const QString gate = mScratch.filePath(QStringLiteral("gate"));
    const QString gaveUp = mScratch.filePath(QStringLiteral("gave-up"));
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), mScratch.path(),
                          "printf 'half a book' > \"$2\"; touch '" + started.toUtf8() + "'\ni=0\n"
                          "while [ ! -e '" + gate.toUtf8() + "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                          "[ -e '" + gate.toUtf8() + "' ] || touch '" + gaveUp.toUtf8() + "'\nexec sleep 60\n");
    openRows({QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    const QString out = destination();
    dialogs->folders = {out};

    pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, kFakeToolsMs));
    ASSERT_FALSE(entriesBelow(tmp()).isEmpty());         // the half-written result is there
    QPointer<AppBookConversionThread> thread = pane->conversion()->ConversionThread();

    pane->window()->close();
    EXPECT_FALSE(QFileInfo::exists(gaveUp)) << "the closing waited for the tool";
    writeFile(gate, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, kFakeToolsMs));

    EXPECT_EQ(entriesBelow(tmp()), QStringList());
    EXPECT_EQ(entriesBelow(out), QStringList());
}

TEST_F(ImportPaneConversion, StopKeepsTheFilesConvertedSoFarAsRows)
{
    ScopedErrorRecorder recorder;
    openRows({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
    // The last row's book is converted first: the first row's hangs until the stop.
    const QString started = mScratch.filePath(QStringLiteral("started"));
    const QByteArray firstRow = QFileInfo(rowFiles(0).first()).fileName().toUtf8();
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), mScratch.path(),
                          "case \"$(readlink -f \"$1\")\" in */" + firstRow + ") touch '" + started.toUtf8()
                              + "'; exec sleep 60;; esac\n" + fakeKindleWriter());
    const QString out = destination();
    dialogs->folders = {out};
    const QStringList results = resultsFor(out, QStringLiteral("azw3")).mid(1);

    pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, kFakeToolsMs));
    pane->stopTask();
    ASSERT_TRUE(waitConverted(kFakeToolsMs));

    EXPECT_EQ(rowFiles(3), results);
    EXPECT_TRUE(recorder.reports().isEmpty());           // a stop is no failure
    EXPECT_EQ(entriesBelow(out).size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return entriesBelow(tmp()).isEmpty(); }, kFakeToolsMs));
    EXPECT_FALSE(pane->isTaskRunning());
}
