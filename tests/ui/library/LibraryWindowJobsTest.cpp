// The library window's conversion and export jobs and its metadata export,
// on real libraries: the conversion runs the real converters (LibreOffice
// faked through the tool runner's seam, and once for real when installed),
// the export the real export thread; results are checked on disk and in the
// library's rows through a connection of the test's own.
#include "services/conversion/ConversionTestSupport.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/shared/CloudStorage.h"

#include "services/AppBookFiles.h"
#include "services/conversion/AppBookExportThread.h"
#include "services/conversion/AppMacTextUtilConverter.h"
#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "core/gui/OptionKey.h"
#include "ui/controls/MessageBoxDialogService.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/MetadataExport.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/MenuCommands.h"
#include "library/LibraryBookLists.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>

namespace {

// Jobs that note the metadata exports asked of them instead of running them.
class MetadataRequests final : public LibraryBookJobs {
public:
    using LibraryBookJobs::LibraryBookJobs;
    // Only notes the request, so no save dialog, progress view or file comes of it. The
    // constructors are the inherited ones, which lets a test make this object with the same window
    // and floating views as the real jobs and read afterwards what the menu command handed over.
    void exportMetadata(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                        const AppDatabaseRef& library) override
    {
        asked << Asked{ids, type, library};
    }
    // One request as it arrived. The type is kept as a plain number so that it can be printed into
    // the expected text, and the library is kept to tell a request that names one from a request
    // that passes null.
    struct Asked {
        QList<qint64> ids;
        qint64 type = 0;
        AppDatabaseRef library;
    };
    // Grows with each request until a test clears it, so a test either clears it before the next
    // command or counts on from the earlier entries.
    QList<Asked> asked;
};

// Cloud storage that notes the sessions asked for and signs nobody in.
class NoCloudSessions final : public CloudStorage {
public:
    // Answers with a null session from a zero timer, not inside the call. The caller therefore
    // gets control back first, and a test can see the export marked as active before the event
    // loop delivers the answer and ends it.
    void sessionFor(CloudService service, QWidget*, SessionHandler then) override
    {
        types << service;
        QTimer::singleShot(0, [then] { then(nullptr); });
    }
    bool displayImportBrowser(const AppDatabaseRef&, ImportSource, QWidget*, const QSize&) override { return false; }
    QList<CloudService> types;
};

// Alerts and prompts are noted; folders answered from a queue.
class JobDialogs final : public DialogService {
public:
    // Returns at once and opens no box, so a job that reports something never blocks the test on a
    // modal dialog. The text is kept apart from the whole alert because most checks compare the
    // messages alone.
    void showAlert(const Alert& alert) override
    {
        alerts << alert.message;
        shown << alert;
    }
    // Each call uses up one queued answer. With one folder queued, the first dialog returns it and
    // the second returns an empty list, which stands for Cancel. The prompt is noted in both
    // cases, so a test can count the dialogs asked for even when they were cancelled.
    QStringList chooseFiles(const FileRequest& request) override
    {
        prompts << request.prompt;
        // A proposed name is noted for save dialogs alone. An empty list of suggestions therefore
        // shows that no save dialog was asked for, whatever folder dialogs there were.
        if (request.kind == FileDialogKind::Save)
            suggested << request.suggestedName;
        return folders.isEmpty() ? QStringList() : QStringList{folders.takeFirst()};
    }
    QStringList alerts;
    QList<Alert> shown;                              // the alerts whole
    QStringList prompts;
    QStringList suggested;                           // the names save dialogs proposed
    QStringList folders;                             // none left: cancelled (also files to save as)
};

// A book of the test library: its files, in format order, inside the
// library's folder or outside it. Each file holds a small RTF document
// naming the book.
struct Shelved {
    // Read as Latin-1, both when the book is stored and when a test looks it up by its label, so
    // titles here must stay within that range.
    const char* title;
    // The order matters: the conversion goes by the first format of a book, so a PDF listed before
    // an RTF makes the book unsuitable although the RTF could be converted.
    QStringList files;
    bool inLibrary = true;
};

// The title stands between the last closing brace with a space and the words " is a book", all on
// one line. The script in fakeOffice() cuts it out by exactly these marks, so both must change
// together. The same bytes serve as the expected content of copies and of faked conversions.
QByteArray rtfNaming(const QString& title)
{
    return "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}} " + title.toUtf8() + " is a book.\\par}";
}

} // namespace

// Builds small libraries on disk, opens them in a real window and records what the jobs show while
// they run. The recorded texts pile up over a whole test, so a test with several runs clears them
// before each one. Checks of the stored result go through a separate connection and not through
// the window's own state.
class LibraryWindowJobsTest : public WindowShellFixture {
protected:
    // The base goes first because it provides the root folder that the paths below are built from.
    // The dialogs are replaced before any window exists, so every question a window asks in these
    // tests lands in the recorder.
    void SetUp() override
    {
        WindowShellFixture::SetUp();
        previousDialogs = DialogService::install(dialogs);
        // Gives the text tool a profile inside the test's folder, so a run of it does not share
        // the profile of the person at the machine. TearDown puts the empty string back.
        AppMacTextUtilConverter::testOnlySetProfileFolder(root.path() + QStringLiteral("/profile"));
        toolLog = root.path() + QStringLiteral("/soffice.log");
    }
    // Windows are deleted while the recording dialogs are still installed, so an alert raised as a
    // job shuts down is noted instead of shown. Only then are the earlier dialogs put back and the
    // base taken down. The Alt override is reset here because a test may leave it set.
    void TearDown() override
    {
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        deleteWindows();
        MenuCommands::testOnlySetFrontWindow(nullptr);
        AppMacTextUtilConverter::testOnlySetProfileFolder(QString());
        DialogService::install(previousDialogs);
        WindowShellFixture::TearDown();
    }

    // A fake soffice: logs the title its source names, fails on "Broken",
    // else writes the source's bytes as the result.
    std::unique_ptr<ScopedFakeTool> fakeOffice()
    {
        // The variables src, out, base and ext must be set by the argument handling put in front.
        // For Alpha's file the sed line yields "Alpha", which is logged before the outcome is
        // decided, so a failing run is counted too. "Broken" writes to the error stream and exits
        // with 3. The returned object must be kept for as long as jobs may run, as the tool is
        // faked through it.
        return std::make_unique<ScopedFakeTool>(
            AppMacTextUtilConverter::toolName(), root.path(),
            fakeOfficeArguments() + "title=$(sed -n 's/.*} \\(.*\\) is a book.*/\\1/p' \"$src\")\n"
                + "echo \"$title\" >> '" + toolLog.toUtf8()
                + "'\ncase \"$title\" in Broken) echo 'the source is damaged' >&2; exit 3;; esac\n"
                  "cp \"$src\" \"$out/$base.$ext\"\n");
    }
    // One title for each run of the fake, in the order of the runs. The empty piece after the last
    // newline is dropped, and with no run at all the list is empty.
    QStringList toolRuns() const { return QString::fromUtf8(readFile(toolLog)).split(u'\n', Qt::SkipEmptyParts); }

    // Writes the files and stores the books in one update, then returns the library's folder. The
    // connection is a local and ends with this call, so the window opened later on the folder uses
    // its own. The count is checked with EXPECT because a function that returns a value cannot use
    // ASSERT.
    QString makeLibrary(const QString& name, const QList<Shelved>& books)
    {
        const QString folder = root.path() + u'/' + name;
        AppDatabase library;
        connectNamedLibrary(library, folder, name);
        QList<AppBookRef> stored;
        for (const Shelved& s : books) {
            const QString title = QString::fromLatin1(s.title);
            AppBookRef book = memoryBook(title);
            book->book()->setAuthors({QStringLiteral("Ann Author")});
            for (const QString& file : s.files) {
                // For Alpha this gives Books/ebook/Ann Author/Alpha/Alpha.rtf below the library's
                // folder. It is the part that is stored for a book inside the library, while the
                // path below is where the file is written.
                const QString relative = QStringLiteral("Books/ebook/Ann Author/%1/%2").arg(title, file);
                const QString path =
                    s.inLibrary ? QString(folder + u'/' + relative) : QString(root.path() + QStringLiteral("/outside/") + file);
                writeFile(path, rtfNaming(title));
                auto format = std::make_shared<DBResourceFormat>();
                format->setFormat(QFileInfo(file).suffix());
                // A file inside the library is stored by its path relative to the library's
                // folder, one outside by its full path. The kind must match the form of the path,
                // since it tells how the path is to be read when the file is looked up.
                format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
                    (s.inLibrary ? relative : path).toUtf8(),
                    s.inLibrary ? DBLocation::libraryRelativeKind() : QStringLiteral("pathType")));
                book->addFormat(format);
            }
            stored.append(book);
        }
        EXPECT_EQ(library.updateBooks(stored).size(), stored.size());
        return folder;
    }

    // Alpha, Beta, Gamma and Broken as RTF inside the library, Outside as
    // RTF outside it, Done with RTF and ODT, Paper with PDF first.
    QString standardLibrary()
    {
        // Each book stands for one case: Alpha, Beta and Gamma convert, Broken makes the fake
        // fail, Outside needs its result copied in, Done already has the ODT, and Paper starts
        // with a format nothing here converts. Adding a format to one of them changes which tests
        // find it suitable.
        return makeLibrary(QStringLiteral("Jobs"), {{"Alpha", {"Alpha.rtf"}},
                                                    {"Beta", {"Beta.rtf"}},
                                                    {"Gamma", {"Gamma.rtf"}},
                                                    {"Broken", {"Broken.rtf"}},
                                                    {"Outside", {"Outside.rtf"}, false},
                                                    {"Done", {"Done.rtf", "Done.odt"}},
                                                    {"Paper", {"Paper.pdf", "Paper.rtf"}}});
    }

    // Waits in two steps, because the side bar and the book list are filled after the library is
    // connected. The second wait asks for at least one book, so an empty library would run into
    // the time limit. The handlers are wrapped last, once the window has set its own.
    LibraryViewerWind* openLoaded(const QString& folder)
    {
        auto* window = new LibraryViewerWind(FolderItem(folder), QString());
        windows.append(window);
        EXPECT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(waitFor([&] {
            return !window->sideBar()->filling() && window->databaseTask()->activeTask() == 0
                   && window->currentBooksContainer()->count() > 0;
        }));
        MenuCommands::testOnlySetFrontWindow(window);
        watch(window);
        return window;
    }

    // What the jobs' progress views show after each report of their threads.
    void watch(LibraryViewerWind* window)
    {
        AppBookConversionThread* conversion = window->bookJobs().conversionThread();
        // The window's handler is copied into the capture before the new one takes its place, and
        // it is called first. The view therefore already shows the new step when its text is read.
        // Leaving out that call would stop the window from reacting to the thread's reports.
        conversion->reportHandler = [this, window, own = conversion->reportHandler](
                                        const AppBookConversionThread::Report& report) {
            own(report);
            // The view is looked up once and then kept. When a test registers another progress
            // view during the run, that one becomes the active view, and a fresh lookup would
            // record its text instead of the conversion's.
            if (!conversionView)
                conversionView = qobject_cast<ZNTProgressOpView*>(
                    window->floatingViews().active(LibraryViewerWind::progressView));
            if (conversionView)
                conversionTexts << conversionView->progInfo()->text();
            // The handler is taken out before it is called, so it runs for one report and not
            // again for the next books of the same run.
            if (onFirstConversionReport)
                std::exchange(onFirstConversionReport, nullptr)();
        };
        // Unlike for the conversion, the active view is looked up at each report, so a test with
        // several exports in a row reads the view of the export now running. One entry looks like
        // "Copying Alpha to out… 2/2", with the bar's value and maximum at the end.
        AppBookExportThread* exporter = window->bookJobs().exportThread();
        exporter->reportHandler = [this, window, own = exporter->reportHandler](const AppBookExportThread::Report& report) {
            own(report);
            if (!std::holds_alternative<AppBookExportThread::CopyingItem>(report))
                return;                              // the count at the end: no step of the view
            if (auto* view = qobject_cast<ZNTProgressOpView*>(window->floatingViews().active(LibraryViewerWind::progressView)))
                exportTexts << QStringLiteral("%1 %2/%3")
                                   .arg(view->progInfo()->text())
                                   .arg(view->progressValue())
                                   .arg(view->progressMaximum());
        };
    }

    // Selects the titles on the shelf, in this order.
    static void select(LibraryViewerWind* window, std::initializer_list<const char*> titles)
    {
        // The outer loop goes over the titles, so the indexes keep the order of the call and not
        // that of the shelf: {"Gamma", "Alpha"} puts Gamma's index first. The order matters
        // because conversions and exports run through the selection backwards. The size check
        // catches a title that is not on the shelf.
        const QList<ZNTViewableItemRef> items = window->controls().LibraryTeque->items();
        QList<qint64> indexes;
        for (const char* title : titles) {
            for (qsizetype i = 0; i < items.size(); ++i) {
                const auto book = std::dynamic_pointer_cast<AppBook>(items.at(i));
                if (book && book->label() == QLatin1String(title))
                    indexes << i;
            }
        }
        ASSERT_EQ(indexes.size(), qsizetype(titles.size()));
        window->controls().LibraryTeque->redraw(indexes);
    }

    // The window's menu command of the key ("copyToAppLib", "md_export_tab").
    static bool copy(LibraryViewerWind* window, const char* key)
    {
        // Goes through the menu handlers, so the path from the menu command to the jobs is tested
        // as well. The keys are compared with case. A key missing from the table is recorded as a
        // failure, which keeps a typing error in a test from passing as a command that did
        // nothing.
        static const struct {
            const char* key;
            const char* entry;
        } kEntries[] = {{"copyToAppLib", "FileCopyToLibrary"},        {"copyToDiskFolder", "FileCopyToFolder"},
                        {"copyToCalibreFolder", "FileCopyToCalibreFolder"}, {"copyToAppFolder", "FileCopyToAppFolder"},
                        {"copyToDropbox", "FileCopyToDropbox"},       {"copyToGoogledrive", "FileCopyToGoogleDrive"},
                        {"md_export_bibtex", "ExportMDAsBibText"},    {"md_export_html", "ExportMDAsHtml"},
                        {"md_export_tab", "ExportMDAsTab"},           {"md_export_comma", "ExportMDAsComma"}};
        for (const auto& e : kEntries)
            if (QLatin1String(e.key) == QLatin1String(key))
                return window->menuHandlers().run(QString::fromLatin1(e.entry));
        ADD_FAILURE() << "no entry for " << key;
        return false;
    }
    // The selected books converted to target, as the book menu's Convert entry asks.
    static bool convert(LibraryViewerWind* window, const char* target)
    {
        // Passes on the ids selected at this moment; selecting other books later does not change
        // the request. The result is true whatever the jobs decide, so a refusal has to be read
        // from the alerts, the tool's runs or the stored formats.
        window->bookJobs().convert(window->selectedBookIDs(), QString::fromLatin1(target));
        return true;
    }

    static bool jobsEnded(LibraryViewerWind* window)
    {
        // Processes events while it waits, which the jobs need for their reports and for
        // finishing. It is true at once when nothing was started, so tests of refused requests can
        // use it too. The limit is one minute.
        return spinUntil([&] { return !window->bookJobs().conversionActive() && !window->bookJobs().exportActive(); },
                         60000);
    }

    // The stored formats of the book (a connection of the test's own): format -> its file's path.
    static QMap<QString, QString> storedFormats(const QString& folder, const char* title)
    {
        // A new connection reads what is really stored, not what the window holds in memory. The
        // map is empty when the title is not found, and a format that occurs twice keeps the path
        // of the last one.
        auto db = std::make_shared<AppDatabase>();
        EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        QMap<QString, QString> formats;
        for (const AppBookRef& basic : LibraryBookLists(*db).listOfBooksForStatus(0)) {
            if (basic->label() != QLatin1String(title))
                continue;
            // The entries of the list serve only to find the title; the book is loaded again by
            // its id to get at its formats.
            const AppBookRef book = db->bookByID(basic->resource()->id());
            for (const DBResourceFormatRef& format : book->availableFormats())
                formats.insert(format->format(), AppBook::fileForFormat(format, db->rootFolder()).path());
        }
        return formats;
    }

    // Every file below folder, relative to it, sorted.
    static QStringList filesBelow(const QString& folder)
    {
        // The walk gives no fixed order, so the result is sorted to be comparable with a written
        // list. Hidden files are included, which lets a leftover working file show up in a check.
        // Folders are not listed, so an empty one goes unnoticed.
        QStringList files;
        QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            files << QDir(folder).relativeFilePath(walk.next());
        files.sort();
        return files;
    }

    // Turns null by itself when the view is deleted, which is why the checks at the end accept
    // either a null pointer or a closed view.
    QPointer<ZNTProgressOpView> conversionView;      // the view of the conversion's first report
    QStringList conversionTexts;                     // its text after each report
    std::function<void()> onFirstConversionReport;
    QStringList exportTexts;                         // the export's view after each report: text, value/maximum

    std::shared_ptr<JobDialogs> dialogs = std::make_shared<JobDialogs>();
    std::shared_ptr<DialogService> previousDialogs;
    QString toolLog;
};

// ---- Conversion

TEST_F(LibraryWindowJobsTest, ConvertsNewestFirstIntoNewFormatsUnderItsOwnOverlay)
{
    // Held in a local for the whole test: the fake must still be in place when the thread starts
    // the tool for the last book.
    const auto office = fakeOffice();
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    select(window, {"Alpha", "Beta", "Gamma"});

    // At the first report: the overlay as shown, and another job's progress
    // view registered after it.
    QRect overlay;
    bool wheel = false;
    QPointer<ZNTProgressOpView> other;
    const auto dropOther = qScopeGuard([&] { delete other.data(); }); // the registry owns no view
    onFirstConversionReport = [&] {
        ZNTProgressOpView* view = conversionView;
        ASSERT_TRUE(view);
        // Taken in the window's coordinates while the job is running, because the view is closed
        // by the time the results are checked. The checks that follow compare its centre with the
        // middle of the window.
        overlay = QRect(view->mapTo(window, QPoint(0, 0)), view->size());
        wheel = view->wheelEnabled();
        EXPECT_DOUBLE_EQ(view->alpha(), 0.75);
        EXPECT_EQ(view->backColor(), QColor(221, 221, 238));
        saveScreenshot(window, QStringLiteral("u5b-conversion-overlay"));
        // Registered while the conversion runs, so it becomes the active progress view. If the job
        // closed whatever view is active at its end, it would close this one, and the checks after
        // the run would find it closed.
        other = new ZNTProgressOpView(3, QStringLiteral("another job"));
        window->floatingViews().handle(other, false);
    };
    ASSERT_TRUE(convert(window, "odt"));
    // Checked with no event processed since the request, so the job counts as active from the call
    // on and not from the thread's first report. The docx request that follows depends on this.
    EXPECT_TRUE(window->bookJobs().conversionActive());
    ASSERT_TRUE(convert(window, "docx"));            // refused: one conversion at a time
    ASSERT_TRUE(jobsEnded(window));

    // Newest first: the reverse of the selection.
    EXPECT_EQ(toolRuns(), QStringList({"Gamma", "Beta", "Alpha"}));
    // The three texts also show that the docx request added no step: a second run would have added
    // three more, and the log of the tool would be longer too.
    EXPECT_EQ(conversionTexts,
              QStringList({"Converting Gamma...", "Converting Beta...", "Converting Alpha..."}));
    // The overlay: 560 wide narrowed by a third, centred in the window.
    EXPECT_EQ(overlay.width(), FloatingViews::narrowedByAThird(560));
    // One pixel is allowed because QRect::center() rounds down from the inclusive edges: a
    // rectangle from 100 with a width of 200 ends at 299 and gives 199, although its middle is at
    // 200.
    EXPECT_LE(qAbs(overlay.center().x() - window->width() / 2), 1);
    EXPECT_LE(qAbs(overlay.center().y() - window->height() / 2), 1);
    EXPECT_TRUE(wheel);
    // The job closed its own view, not the one registered after it.
    EXPECT_TRUE(!conversionView || conversionView->isClosed());
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isClosed());
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), other.data());

    // Each result is a new format whose file lies in the book's folder in the library.
    for (const char* title : {"Alpha", "Beta", "Gamma"}) {
        SCOPED_TRACE(title);
        const QMap<QString, QString> formats = storedFormats(folder, title);
        ASSERT_TRUE(formats.contains(QStringLiteral("odt")));
        const QString odt = formats.value(QStringLiteral("odt"));
        EXPECT_TRUE(odt.startsWith(folder + QStringLiteral("/Books/"))) << odt.toStdString();
        EXPECT_EQ(readFile(odt), rtfNaming(QString::fromLatin1(title)));
        // The result must lie beside the source format, so both are in the same folder of the book
        // and not in a second one made for the new format.
        EXPECT_EQ(QFileInfo(odt).path(), QFileInfo(formats.value(QStringLiteral("rtf"))).path());
        EXPECT_FALSE(formats.contains(QStringLiteral("docx")));
    }
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(LibraryWindowJobsTest, AFailingBookIsReportedAtTheEndAndTheOthersAreConverted)
{
    // Must be in place before the conversion starts, since the report is made when the run ends
    // and is read from here.
    ScopedErrorRecorder recorder;
    const auto office = fakeOffice();
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    select(window, {"Alpha", "Broken", "Outside"});
    ASSERT_TRUE(convert(window, "odt"));
    ASSERT_TRUE(jobsEnded(window));

    // The failing book is placed in the middle on purpose. Alpha comes after Broken in the run, so
    // its entry shows that the thread went on after the failure.
    EXPECT_EQ(toolRuns(), QStringList({"Outside", "Broken", "Alpha"}));
    ASSERT_EQ(recorder.reports().size(), 1);
    const ErrorReport report = recorder.reports().at(0);
    EXPECT_EQ(report.message, QStringLiteral("These books could not be converted: “Broken”."));
    EXPECT_TRUE(report.explanation.contains(QStringLiteral("The book could not be converted."))) << report.explanation.toStdString();
    EXPECT_FALSE(report.explanation.contains(QStringLiteral("Code="))) << "the cause in words, not a bare code";
    // This text is what the fake wrote to its error stream, so the tool's own words reach the
    // report along with the general sentence.
    EXPECT_TRUE(report.explanation.contains(QStringLiteral("the source is damaged")));

    EXPECT_FALSE(storedFormats(folder, "Broken").contains(QStringLiteral("odt")));
    EXPECT_TRUE(storedFormats(folder, "Alpha").contains(QStringLiteral("odt")));
    // A book whose files lie outside: its result is copied into the library
    // (the converter's output folder goes with the run).
    const QString outside = storedFormats(folder, "Outside").value(QStringLiteral("odt"));
    EXPECT_TRUE(outside.startsWith(folder + QStringLiteral("/Books/"))) << outside.toStdString();
    EXPECT_EQ(readFile(outside), rtfNaming(QStringLiteral("Outside")));
}

// A Rich Text Directory is a package (a folder), which the library's copies
// do not take: the book gains no format (none left at the run's vanished
// output folder), the report says why in words, and the target is offered
// again.
TEST_F(LibraryWindowJobsTest, AResultTheLibraryCannotTakeAddsNothingAndSaysWhy)
{
    ScopedErrorRecorder recorder;
    const auto office = fakeOffice();
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    // The second round is the real check. Had the first left an rtfd format behind, the book would
    // count as having the target already and the tool would not run again. The log grows over both
    // rounds, so its length equals the number of the attempt.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        select(window, {"Alpha"});
        ASSERT_TRUE(convert(window, "rtfd"));
        ASSERT_TRUE(jobsEnded(window));
        EXPECT_EQ(toolRuns().size(), attempt) << "the target is offered again";
        ASSERT_EQ(recorder.reports().size(), attempt);
        const ErrorReport report = recorder.reports().last();
        EXPECT_EQ(report.message, QStringLiteral("These books could not be converted: “Alpha”."));
        EXPECT_TRUE(report.explanation.contains(QStringLiteral("“Alpha.rtfd” could not be stored in the library: "
                                                               "a package (a folder of files) cannot be copied")))
            << report.explanation.toStdString();
        EXPECT_EQ(storedFormats(folder, "Alpha").keys(), QStringList({QStringLiteral("rtf")}));
    }
    // The pattern holds this process's number, so folders of other test processes running at the
    // same time do not disturb the check. An empty list means that both runs removed their output
    // folders.
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("folvane-conversions-%1-*").arg(QCoreApplication::applicationPid())},
                                       QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST_F(LibraryWindowJobsTest, ResultsOfBooksOutsideStayInTheLibraryWithCopyingOff)
{
    // With copying off, a book's own files may stay where they are, but a conversion's output
    // folder goes away with the run. The result therefore still has to end up below Books, or the
    // new format would point to a file that is gone.
    shell->prefs.setCopyFiles(false);
    const auto office = fakeOffice();
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    select(window, {"Outside"});
    ASSERT_TRUE(convert(window, "odt"));
    ASSERT_TRUE(jobsEnded(window));
    const QString odt = storedFormats(folder, "Outside").value(QStringLiteral("odt"));
    EXPECT_TRUE(odt.startsWith(folder + QStringLiteral("/Books/"))) << odt.toStdString();
    EXPECT_TRUE(QFileInfo(odt).isFile());
    shell->prefs.setCopyFiles(true);
}

TEST_F(LibraryWindowJobsTest, AltAndAFolderPutTheResultsThere)
{
    const auto office = fakeOffice();
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    const QString out = root.path() + QStringLiteral("/Converted");
    QDir().mkpath(out);
    // Takes the name that Beta's result would get. The result then has to move to Beta_1.odt, and
    // this content must be unchanged afterwards.
    writeFile(out + QStringLiteral("/Beta.odt"), "kept");

    // Stays set until TearDown, so the later conversion of Gamma asks for a folder too. One answer
    // is queued for two dialogs, which makes the second one a cancelled dialog.
    ZNTPlatform::testOnlySetOptionKeyDown(true);
    dialogs->folders << out;
    select(window, {"Alpha", "Beta"});
    ASSERT_TRUE(convert(window, "odt"));
    ASSERT_TRUE(jobsEnded(window));
    EXPECT_EQ(dialogs->prompts, QStringList({"Please, choose the folder where to export the selected books"}));
    EXPECT_EQ(filesBelow(out), QStringList({"Alpha.odt", "Beta.odt", "Beta_1.odt"}));
    EXPECT_EQ(readFile(out + QStringLiteral("/Beta.odt")), QByteArray("kept"));
    EXPECT_EQ(readFile(out + QStringLiteral("/Beta_1.odt")), rtfNaming(QStringLiteral("Beta")));
    // Results put into a chosen folder are plain files and must not be added to the books, so
    // neither title gains an ODT.
    EXPECT_FALSE(storedFormats(folder, "Alpha").contains(QStringLiteral("odt")));
    EXPECT_FALSE(storedFormats(folder, "Beta").contains(QStringLiteral("odt")));

    // Alt held and the dialog cancelled: the results become formats.
    select(window, {"Gamma"});
    ASSERT_TRUE(convert(window, "odt"));
    ASSERT_TRUE(jobsEnded(window));
    EXPECT_EQ(dialogs->prompts.size(), 2);
    EXPECT_TRUE(storedFormats(folder, "Gamma").contains(QStringLiteral("odt")));
    // Still the three files from before: the folder of the earlier run is not remembered for a
    // cancelled dialog.
    EXPECT_EQ(filesBelow(out).size(), 3);
}

TEST_F(LibraryWindowJobsTest, NothingSuitableIsSaidAndNothingRuns)
{
    const auto office = fakeOffice();
    LibraryViewerWind* window = openLoaded(standardLibrary());
    struct Row {
        const char* why;
        std::initializer_list<const char*> selected;
        const char* target;
    };
    // All rows end in the same alert, but for different reasons. The last one has no titles, which
    // shows that an empty selection is answered like a selection without a suitable book.
    const Row rows[] = {
        {"the target format is there already", {"Done"}, "odt"},
        {"only the first format counts, and no converter takes pdf", {"Paper"}, "odt"},
        {"no converter makes azw3 from rtf", {"Alpha", "Beta"}, "azw3"},
        {"nothing selected", {}, "odt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        dialogs->alerts.clear();
        // Clears the selection of the row before, which the row without titles would otherwise
        // inherit.
        window->controls().LibraryTeque->redraw(QList<qint64>());
        if (r.selected.size() > 0)
            select(window, r.selected);
        ASSERT_TRUE(convert(window, r.target));
        ASSERT_TRUE(jobsEnded(window));
        EXPECT_EQ(dialogs->alerts,
                  QStringList({"Sorry, there is no book suitable for conversion to the specified format"}));
        EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
    }
    EXPECT_TRUE(toolRuns().isEmpty());
    EXPECT_TRUE(conversionTexts.isEmpty());
}

TEST_F(LibraryWindowJobsTest, ClosingTheWindowStopsARunningConversion)
{
    // The fake writes its process number, then hangs far longer than any
    // wait here unless it is stopped.
    const QString started = root.path() + QStringLiteral("/started");
    // The shell writes its number and is then replaced by sleep through exec, so the number
    // belongs to the process that hangs. Without exec, sleep would be a child with another number,
    // and the check on the process would look at the shell alone.
    ScopedFakeTool office(AppMacTextUtilConverter::toolName(), root.path(),
                          "echo $$ > '" + started.toUtf8() + "'\nexec sleep 600\n");
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    select(window, {"Alpha", "Beta"});
    ASSERT_TRUE(convert(window, "odt"));
    // Waits for content and not just for the file, because the shell creates the file before it
    // writes the number into it.
    ASSERT_TRUE(spinUntil([&] { return !readFile(started).trimmed().isEmpty(); }, 20000));
    const QString tool = QStringLiteral("/proc/") + QString::fromLatin1(readFile(started).trimmed());

    // The window is deleted here and not left to TearDown, as ending the running job is what is
    // tested. Nothing may use the pointer after this.
    window->close();
    delete window;
    deleteClosed();
    // Stopped, not waited out: the window's bounded wait would leave it running.
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(tool); }, 60'000)) << "the tool was ended";
    EXPECT_FALSE(storedFormats(folder, "Alpha").contains(QStringLiteral("odt")));
    EXPECT_FALSE(storedFormats(folder, "Beta").contains(QStringLiteral("odt")));
}

TEST_F(LibraryWindowJobsTest, ConvertsWithTheRealTextTool)
{
    if (!toolInstalled(AppMacTextUtilConverter::toolName()))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    select(window, {"Alpha"});
    ASSERT_TRUE(convert(window, "odt"));
    // Four minutes and not the usual one, because a real office program has to start with a new
    // profile first.
    ASSERT_TRUE(spinUntil([&] { return !window->bookJobs().conversionActive(); }, 240000));
    const QString odt = storedFormats(folder, "Alpha").value(QStringLiteral("odt"));
    ASSERT_TRUE(odt.startsWith(folder + QStringLiteral("/Books/"))) << odt.toStdString();
    const QByteArray bytes = readFile(odt);
    // An ODT file is a zip archive, which begins with "PK". Its first entry, the media type, is
    // stored without compression, so the name can be found in the raw bytes without unpacking
    // anything.
    EXPECT_TRUE(bytes.startsWith("PK"));
    EXPECT_TRUE(bytes.contains("application/vnd.oasis.opendocument.text"));
}

// ---- Export

TEST_F(LibraryWindowJobsTest, ExportsToAFolderInEachLayout)
{
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    struct Row {
        const char* key;
        QStringList files;                           // below the chosen folder
    };
    // The lists are in the order that filesBelow() sorts them, with capitals before small letters:
    // "Alpha/Alpha.rtf" comes before "Alpha/cover.jpg". A new file has to be put in at its sorted
    // place.
    const Row rows[] = {
        {"copyToDiskFolder", {"Alpha.rtf", "Outside.rtf"}},
        {"copyToAppFolder",
         {"Alpha/Alpha.fvbook/cover.jpg", "Alpha/Alpha.fvbook/metadata.plist", "Alpha/Books/Alpha.rtf",
          "Outside/Books/Outside.rtf", "Outside/Outside.fvbook/cover.jpg", "Outside/Outside.fvbook/metadata.plist"}},
        {"copyToCalibreFolder",
         {"Alpha/Alpha.rtf", "Alpha/cover.jpg", "Alpha/metadata.opf", "Outside/Outside.rtf", "Outside/cover.jpg",
          "Outside/metadata.opf"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        // Every layout gets a folder of its own, so files of one pass cannot appear in the list of
        // the next. The folder's name also appears in the progress texts and in the alert.
        const QString out = root.path() + QStringLiteral("/out-") + QString::fromLatin1(r.key);
        QDir().mkpath(out);
        dialogs->folders << out;
        exportTexts.clear();
        dialogs->alerts.clear();
        select(window, {"Alpha", "Outside"});
        ASSERT_TRUE(copy(window, r.key));
        ASSERT_TRUE(jobsEnded(window));
        EXPECT_EQ(filesBelow(out), r.files);
        // The book files alone say how many they wrote (the folders show theirs).
        const bool plain = QLatin1String(r.key) == QLatin1String("copyToDiskFolder");
        EXPECT_EQ(dialogs->alerts, plain ? QStringList{QStringLiteral("2 files were written to “%1”.")
                                                           .arg(QFileInfo(out).fileName())}
                                         : QStringList());
        // The recorder showed nothing on the screen, so the real box is built here from the noted
        // alert to take a picture of it. The size check comes first because last() on an empty
        // list is not allowed.
        if (plain && !dialogs->shown.isEmpty()) {
            EXPECT_EQ(dialogs->shown.last().icon, DialogService::AlertIcon::Note);
            EXPECT_EQ(dialogs->shown.last().window.data(), window) << "over the window the export was asked in";
            const std::unique_ptr<QMessageBox> box(MessageBoxDialogService::alertBox(dialogs->shown.last()));
            box->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
            saveScreenshot(box.get(), QStringLiteral("export-files-written"));
        }
        for (const QString& file : r.files) {
            if (file.endsWith(QLatin1String(".rtf"))) {
                // The base name of "Alpha/Books/Alpha.rtf" is "Alpha", which is also the title, so
                // one expression gives the expected bytes in all three layouts.
                EXPECT_EQ(readFile(out + u'/' + file), rtfNaming(QFileInfo(file).baseName())) << file.toStdString();
            }
        }
        // The last selected first, each named with the folder, the bar counting the books.
        const QString name = QFileInfo(out).fileName();
        EXPECT_EQ(exportTexts, QStringList({QStringLiteral("Copying Outside to %1\u2026 1/2").arg(name),
                                                   QStringLiteral("Copying Alpha to %1\u2026 2/2").arg(name)}));
        EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
    }
    // One dialog for each layout. The queue is used up by now, so the export below gets a
    // cancelled dialog without further setup.
    EXPECT_EQ(dialogs->prompts.size(), 3);

    // A cancelled folder dialog starts nothing.
    select(window, {"Alpha"});
    // The command itself still counts as handled, so its result is true. That nothing was started
    // shows in the jobs' state, which is checked without any wait.
    ASSERT_TRUE(copy(window, "copyToDiskFolder"));
    EXPECT_FALSE(window->bookJobs().exportActive());
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
}

TEST_F(LibraryWindowJobsTest, ExportsIntoTheLibraryOnlyBooksOutsideIt)
{
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    const QString alphaBefore = storedFormats(folder, "Alpha").value(QStringLiteral("rtf"));
    // Both books count for the bar, but only one reports a step. Outside was selected last and
    // comes first, as "1/2"; Alpha already lies in the library, so there is no "2/2" after it.
    select(window, {"Alpha", "Outside"});
    ASSERT_TRUE(copy(window, "copyToAppLib"));
    ASSERT_TRUE(jobsEnded(window));

    EXPECT_TRUE(dialogs->prompts.isEmpty());
    // The library is named by its database's name.
    EXPECT_EQ(exportTexts,
              QStringList({QStringLiteral("Copying Outside to %1\u2026 1/2").arg(AppDatabase::kDatabaseFileName)}));
    const QString outside = storedFormats(folder, "Outside").value(QStringLiteral("rtf"));
    EXPECT_TRUE(outside.startsWith(folder + QStringLiteral("/Books/"))) << outside.toStdString();
    EXPECT_EQ(readFile(outside), rtfNaming(QStringLiteral("Outside")));
    EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/outside/Outside.rtf"))); // copied, not moved
    // The path must be the one read before the export: a book already inside keeps its file and
    // gets no second copy.
    EXPECT_EQ(storedFormats(folder, "Alpha").value(QStringLiteral("rtf")), alphaBefore);
}

TEST_F(LibraryWindowJobsTest, ASecondExportWhileOneRunsIsIgnored)
{
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    // The copy into the library waits until the test lets it go on.
    QSemaphore started;
    // The two semaphores hold the export at a known point: the hook signals that a copy has begun
    // and then waits at the gate. The test can look at a running export for as long as it needs,
    // with no sleeping and no guess about time.
    QSemaphore gate;
    AppBookFiles::testOnlySetCopyHook([&](const FolderItem&, qint64, qint64) {
        started.release();
        gate.acquire();
        return true;
    });
    // Opens the gate when the test ends, also when an ASSERT leaves it early; otherwise the export
    // thread would wait for ever and hold up the window's deletion. It is declared after the
    // semaphores and so is destroyed before them. A hundred permits leave room for many calls of
    // the hook.
    struct Release {
        QSemaphore& gate;
        ~Release()
        {
            gate.release(100);
            AppBookFiles::testOnlySetCopyHook(nullptr);
        }
    } release{gate};

    select(window, {"Outside"});
    ASSERT_TRUE(copy(window, "copyToAppLib"));
    // While the books are being read: ignored.
    ASSERT_TRUE(copy(window, "copyToDiskFolder"));
    // Waits until the hook has run, so the second refusal is tested with the thread inside a copy
    // and not still on its way there.
    ASSERT_TRUE(spinUntil([&] { return started.available() > 0; }, 20000));
    ASSERT_TRUE(window->bookJobs().exportThread()->isRunning());
    // While the thread copies: ignored too.
    dialogs->folders << root.path();
    ASSERT_TRUE(copy(window, "copyToDiskFolder"));
    EXPECT_TRUE(dialogs->prompts.isEmpty());
    EXPECT_EQ(window->floatingViews().testOnlyEntries(), 1); // the running job's progress view only

    gate.release(100);
    ASSERT_TRUE(jobsEnded(window));
    EXPECT_EQ(exportTexts.size(), 1);
    EXPECT_TRUE(storedFormats(folder, "Outside").value(QStringLiteral("rtf")).startsWith(folder));
}

TEST_F(LibraryWindowJobsTest, FailedCopiesAreReportedOnceAtTheEnd)
{
    ScopedErrorRecorder recorder;
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    const QString out = root.path() + QStringLiteral("/Out");
    QDir().mkpath(out);
    // Links where two of the files would go: the export refuses them.
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/nowhere"), out + QStringLiteral("/Alpha.rtf")));
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/nowhere"), out + QStringLiteral("/Gamma.rtf")));
    dialogs->folders << out;
    select(window, {"Alpha", "Beta", "Gamma"});
    ASSERT_TRUE(copy(window, "copyToDiskFolder"));
    ASSERT_TRUE(jobsEnded(window));

    // Failed books report their step as well, so there are three texts for one file written.
    EXPECT_EQ(exportTexts.size(), 3);
    EXPECT_EQ(readFile(out + QStringLiteral("/Beta.rtf")), rtfNaming(QStringLiteral("Beta")));
    ASSERT_EQ(recorder.reports().size(), 1);
    const ErrorReport report = recorder.reports().at(0);
    // One report for the run, with the number in the message and each failed title in the
    // explanation. Beta is not counted.
    EXPECT_EQ(report.message, QStringLiteral("2 books could not be copied."));
    EXPECT_TRUE(report.explanation.contains(QStringLiteral("“Gamma” could not be exported to the folder.")));
    EXPECT_TRUE(report.explanation.contains(QStringLiteral("“Alpha” could not be exported to the folder.")));
}

TEST_F(LibraryWindowJobsTest, CloudCopiesAskTheInstalledStorageAndCopyNothingWithoutASession)
{
    NoCloudSessions cloud;
    CloudStorage* const before = CloudStorage::install(&cloud);
    LibraryViewerWind* window = openLoaded(standardLibrary());
    select(window, {"Alpha"});
    for (const char* key : {"copyToDropbox", "copyToGoogledrive"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(copy(window, key));
        // The answer comes from a timer, and no event has been processed yet, so the job is taken
        // but has no session. The wait that follows lets the null session arrive, which ends the
        // job with nothing copied.
        EXPECT_TRUE(window->bookJobs().exportActive()) << "taken while the session is asked for";
        ASSERT_TRUE(jobsEnded(window));
        EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
    }
    // Each command asked once, for its own service. The list keeps both passes, since nothing
    // clears it in the loop.
    EXPECT_EQ(cloud.types, QList<CloudService>({CloudService::Dropbox, CloudService::GoogleDrive}));
    EXPECT_TRUE(exportTexts.isEmpty());
    EXPECT_TRUE(dialogs->prompts.isEmpty());
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    CloudStorage::install(before);
}

// ---- Metadata export

TEST_F(LibraryWindowJobsTest, MetadataExportsTakeTheSelectedBooksInSelectionOrder)
{
    LibraryViewerWind* window = openLoaded(standardLibrary());
    // The window's own jobs: nothing selected, nothing asked and nothing started.
    window->controls().LibraryTeque->redraw(QList<qint64>());
    // Runs with the real jobs, before they are replaced below. No suggested name is noted, so the
    // refusal came before the save dialog.
    ASSERT_TRUE(copy(window, "md_export_comma"));
    EXPECT_TRUE(dialogs->suggested.isEmpty());
    EXPECT_FALSE(window->bookJobs().metadataExport());

    // Replaces the jobs after the window is loaded, so the commands from here on end in the
    // recorder. The pointer is kept to read the requests, which the window does not hand out in
    // this form.
    auto* requests = new MetadataRequests(window, window->floatingViews());
    window->testOnlySetBookJobs(requests);
    // The jobs hand ids, not books: named here by the shelf's titles.
    const auto named = [window](const MetadataRequests::Asked& asked) {
        // Goes over the ids first and looks up each one on the shelf, so the titles come in the
        // order of the request. The result for two books and type 1 reads "Gamma,Alpha:1"; a
        // request that names a library would get an addition and no longer match.
        QStringList titles;
        for (qint64 id : asked.ids)
            for (const ZNTViewableItemRef& item : window->controls().LibraryTeque->items())
                if (const auto book = std::dynamic_pointer_cast<AppBook>(item); book && book->storedID() == id)
                    titles << book->label();
        return QStringLiteral("%1:%2%3")
            .arg(titles.join(u','))
            .arg(asked.type)
            .arg(asked.library ? QStringLiteral(":other library") : QString());
    };
    // Chosen against the order of the titles, so a list sorted by title would be noticed. Unlike
    // conversions and exports, the metadata keeps the order of the selection and does not reverse
    // it.
    select(window, {"Gamma", "Alpha"});
    struct Row {
        const char* key;
        const char* call;
    };
    const Row rows[] = {
        {"md_export_comma", "Gamma,Alpha:1"}, {"md_export_tab", "Gamma,Alpha:2"},
        {"md_export_bibtex", "Gamma,Alpha:3"}, {"md_export_html", "Gamma,Alpha:4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        requests->asked.clear();
        ASSERT_TRUE(copy(window, r.key));
        ASSERT_EQ(requests->asked.size(), 1);
        EXPECT_EQ(named(requests->asked.first()), QString::fromLatin1(r.call));
    }
    struct TypeRow {
        const char* key;
        qint64 type;
    };
    // The key is read without regard to case, as the two rows in capitals show. A key that is not
    // known gives 0, and so does an empty one.
    const TypeRow types[] = {{"md_export_comma", 1}, {"MD_EXPORT_TAB", 2}, {"md_export_bibtex", 3},
                             {"MD_EXPORT_HTML", 4}, {"md_export_opf", 0}, {"", 0}};
    for (const TypeRow& t : types)
        EXPECT_EQ(LibraryBookJobs::metadataExportType(QString::fromLatin1(t.key)), t.type) << t.key;

    // Nothing selected: the jobs get no ids.
    requests->asked.clear();
    window->controls().LibraryTeque->redraw(QList<qint64>());
    // The command passes an empty selection on to the jobs. The refusal seen at the start of this
    // test is therefore made in the jobs, not in the menu.
    ASSERT_TRUE(copy(window, "md_export_comma"));
    ASSERT_EQ(requests->asked.size(), 1);
    EXPECT_TRUE(requests->asked.first().ids.isEmpty());
    select(window, {"Beta"});
    ASSERT_TRUE(copy(window, "md_export_tab"));
    // Two, because the request with no ids was not cleared: this one is added after it and is read
    // as the last.
    ASSERT_EQ(requests->asked.size(), 2);
    EXPECT_EQ(named(requests->asked.last()), QStringLiteral("Beta:2"));
}

TEST_F(LibraryWindowJobsTest, MetadataExportWritesTheChosenFileOfEachTypeUnderAProgressView)
{
    const QString folder = standardLibrary();
    LibraryViewerWind* window = openLoaded(folder);
    select(window, {"Gamma", "Alpha"});
    // The suggested name is made of the library's name, "_export_" and the current day in this
    // form, followed by the ending of the type. The table holds a place for the day.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Row {
        const char* key;
        const char* file;
        const char* suggested;
        const char* first;                           // what the file begins with
    };
    const Row rows[] = {
        {"md_export_comma", "out.csv", "Jobs_export_%1.csv", "Title,uid,Author(s),"},
        {"md_export_tab", "out.tsv", "Jobs_export_%1.tsv", "Title\tuid\tAuthor(s)\t"},
        {"md_export_bibtex", "out.bib", "Jobs_export_%1.bib", "@"},
        {"md_export_html", "out.html", "Jobs_export_%1.html", "<!DOCTYPE html><html><head>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const QString path = root.path() + u'/' + QLatin1String(r.file);
        dialogs->folders << path;
        dialogs->suggested.clear();
        ASSERT_TRUE(copy(window, r.key));
        // The suggestion is compared on its own, as the file written is the queued path and need
        // not have the proposed name.
        EXPECT_EQ(dialogs->suggested, QStringList({QString::fromLatin1(r.suggested).arg(day)}));
        ASSERT_TRUE(window->bookJobs().metadataExport());
        // Its progress view is one of the window's floating views, with Stop.
        const QPointer<ZNTProgressOpView> view = window->bookJobs().metadataExport()->progressView();
        ASSERT_TRUE(view);
        EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), view.data());
        ASSERT_TRUE(view->stopButton());
        // One at a time: a second request while it runs is not even asked.
        ASSERT_TRUE(copy(window, "md_export_comma"));
        // Still the one suggestion of this row: the second command did not reach the save dialog.
        // Asking first and refusing afterwards would have added a second.
        EXPECT_EQ(dialogs->suggested.size(), 1);
        ASSERT_TRUE(spinUntil([&] { return !window->bookJobs().metadataExport(); }, 60000));
        EXPECT_TRUE(!view || view->isClosed());
        const QString text = QString::fromUtf8(readFile(path));
        EXPECT_TRUE(text.startsWith(QLatin1String(r.first))) << text.left(80).toStdString();
        // The books stand in the file in the order of the selection, Gamma before Alpha. The check
        // after this one is needed because a missing title gives -1 as its position.
        EXPECT_LT(text.indexOf(QStringLiteral("Gamma")), text.indexOf(QStringLiteral("Alpha")));
        EXPECT_GT(text.indexOf(QStringLiteral("Alpha")), 0);
    }
    EXPECT_TRUE(dialogs->alerts.isEmpty());

    // A cancelled dialog writes nothing and starts nothing.
    const QStringList before = filesBelow(root.path());
    // The answers are used up, so this save dialog is cancelled. The files below the root are
    // compared before and after, which would also reveal a working file left behind.
    ASSERT_TRUE(copy(window, "md_export_comma"));
    EXPECT_FALSE(window->bookJobs().metadataExport());
    EXPECT_EQ(filesBelow(root.path()), before);
}

TEST_F(LibraryWindowJobsTest, AMetadataExportThatCannotWriteSaysSoOnceAndKeepsTheOldFile)
{
    LibraryViewerWind* window = openLoaded(standardLibrary());
    select(window, {"Alpha"});
    const QString locked = root.path() + QStringLiteral("/locked");
    writeFile(locked + QStringLiteral("/old.csv"), "old contents");
    {
        ScopedUnwritable unwritable(locked);
        // Makes sure that the folder really refuses writing for the account the tests run under.
        // Otherwise the export could succeed, and the checks below would fail for a misleading
        // reason.
        ASSERT_TRUE(unwritable.works());
        dialogs->folders << locked + QStringLiteral("/old.csv");
        ASSERT_TRUE(copy(window, "md_export_comma"));
        ASSERT_TRUE(spinUntil([&] { return !window->bookJobs().metadataExport(); }, 60000));
        ASSERT_EQ(dialogs->alerts.size(), 1);
        EXPECT_EQ(dialogs->alerts.first(), QStringLiteral("The metadata could not be exported to “old.csv”."));
        // Listed with hidden files, so this also shows that no half-written file was left beside
        // the old one.
        EXPECT_EQ(filesBelow(locked), QStringList({"old.csv"}));
    }
    // Read after the block has ended and the folder can be used as before. The old content shows
    // that the file was not emptied before the failure was known.
    EXPECT_EQ(readFile(locked + QStringLiteral("/old.csv")), QByteArray("old contents"));
}

TEST_F(LibraryWindowJobsTest, StoppingAMetadataExportLeavesNoFile)
{
    // Enough books for several runs of the job.
    const QString folder = root.path() + QStringLiteral("/Many");
    {
        // The block ends the connection before the window opens the same folder.
        AppDatabase library;
        connectNamedLibrary(library, folder, QStringLiteral("Many"));
        QList<AppBookRef> books;
        for (int i = 0; i < 1600; ++i)
            books << memoryBook(QStringLiteral("Book %1").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_EQ(library.updateBooks(books).size(), 1600);
    }
    LibraryViewerWind* window = openLoaded(folder);
    // Selects by index, 0 to 1599, because select() compares every title with every item and would
    // take far longer for a list of this size.
    window->controls().LibraryTeque->redraw([&] {
        QList<qint64> all;
        for (qint64 i = 0; i < window->controls().LibraryTeque->count(); ++i)
            all << i;
        return all;
    }());
    const QString path = root.path() + QStringLiteral("/stopped.html");
    dialogs->folders << path;
    ASSERT_TRUE(copy(window, "md_export_html"));
    ASSERT_TRUE(window->bookJobs().metadataExport());
    const QPointer<ZNTProgressOpView> view = window->bookJobs().metadataExport()->progressView();
    // Waits for the first 500 books, so the job has done some work and has 1100 books to go when
    // it is stopped. The view is tested first because it would be null if the job had already
    // ended.
    ASSERT_TRUE(spinUntil([&] { return view && view->progressValue() >= 500; }, 60000));
    saveScreenshot(window, QStringLiteral("metadata-export-progress"));
    saveScreenshot(view, QStringLiteral("metadata-export-progress-view"));
    // The view: the count, the bar, and Stop at the bar's right end.
    EXPECT_EQ(view->progressMaximum(), 1600);
    EXPECT_TRUE(view->progInfo()->text().startsWith(QStringLiteral("Exported 500 of 1600 books")));
    const QRect bar = view->progBar()->geometry();
    const QRect stop = view->stopButton()->geometry();
    EXPECT_LT(bar.right(), stop.left());
    // QRect::right() is the last pixel inside the button, so 21 means a margin of 20: in a view
    // 400 wide the button ends at 379 and the pixels 380 to 399 stay free.
    EXPECT_EQ(stop.right(), view->width() - 21);
    QTest::mouseClick(view->stopButton(), Qt::LeftButton);
    // Disabled in the click itself, so a second click cannot reach it while the job is still
    // ending. The end comes later and is waited for next.
    EXPECT_FALSE(view->stopButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !window->bookJobs().metadataExport(); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Looks for the name anywhere in the paths below the root, so a working file that carries it
    // with another ending or prefix would be found as well.
    EXPECT_EQ(filesBelow(root.path()).filter(QStringLiteral("stopped")), QStringList());
    EXPECT_TRUE(dialogs->alerts.isEmpty());          // the person's own stop is no failure
}
