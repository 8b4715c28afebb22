// The library window's frame on real libraries in temporary folders: opening
// (folder, connector and database), closing and reopening with the saved
// state, the layout read from the widgets, the view switch and the drawer,
// the toolbar, web sharing between two windows, the status line, the
// floating-view registry, the Ctrl+Shift shortcuts and a look at the window.
#include "support/ScreenshotSupport.h"
#include "support/SizedScreen.h"
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "base/AppPreference.h"
#include "services/AppBookFiles.h"
#include "services/conversion/AppBookConversionThread.h"
#include "core/SettingsWriter.h"
#include "support/DiskFaults.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/AppDatabaseSettings.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabase.h"
#include "library/FreePages.h"
#include "library/LibraryFileCheck.h"
#include "library/LibraryHold.h"
#include "ui/library/LibraryDamageCheck.h"
#include "model/book/AppBook.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/HostingWindow.h"
#include "support/DialogAnswerer.h"
#include "ui/controls/MessageBoxDialogService.h"

#include <QMessageBox>
#include <QScopeGuard>
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/ReportView.h"
#include "websharing/AppWebServerSession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/LibraryToolbar.h"

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

// The library overview as the toolbar sees it: known by its class name.
namespace standin {
class LibraryReportView : public ZNTContainerControl {
    Q_OBJECT
public:
    using ZNTContainerControl::ZNTContainerControl;
};
} // namespace standin

namespace {

using ZNTCoreNotificationLib::ZNTNotificationCenter;

// The library in folder as a program killed while it held it leaves it: its
// lock file names a process of this host that is gone.
void leaveUncleanEnd(const QString& folder)
{
    const LibraryHold::Holder self = LibraryHold::Holder::thisProcess();
    writeFile(folder + u'/' + LibraryHold::kLockFileName,
              self.host.toUtf8() + "\n999999999\n" + self.started.section(u'/', 0, 0).toUtf8() + "/1\n");
}

// The window's side-bar host with each refresh of the books shown noted.
class NotingSideBarHost final : public LibrarySideBar::Host {
public:
    NotingSideBarHost(LibrarySideBar::Host& window, QStringList& calls) : mWindow(window), mCalls(calls) {}
    bool clearBooks(bool rowSelected) override
    {
        mCalls << QStringLiteral("refresh");
        return mWindow.clearBooks(rowSelected);
    }
    void selectedBooks(std::function<void(const QList<AppBookRef>&)> done) override
    {
        mWindow.selectedBooks(std::move(done));
    }
    void organizeTypeChanged(const QString& type) override { mWindow.organizeTypeChanged(type); }

private:
    LibrarySideBar::Host& mWindow;
    QStringList& mCalls;
};

// What a window was asked to do, recorded instead of done. It outlives its
// window (the fixture keeps it), so what was recorded is still there once
// the window is deleted.
struct WindowRecord {
    explicit WindowRecord(LibraryViewerWind& window)
    {
        watchRequests(window);
        recordCardsAndForms(window);
    }

    QStringList calls;
    QList<AppDatabaseTask::Request> requests;       // asked of the task, in order
    QList<QList<AppBookRef>> forms;
    std::optional<QPoint> popAnchor;
    std::unique_ptr<NotingSideBarHost> sideBarHost;  // in front of the window's
    std::function<void(const AppDatabaseTask::Outcome&)> listArrived;

    // Records the requests asked of the task, each refresh of the books
    // shown for the side bar and each change of its selection; a list's
    // books go to listArrived instead of the views, a kill is recorded
    // instead of handled.
    void watchRequests(LibraryViewerWind& window)
    {
        sideBarHost = std::make_unique<NotingSideBarHost>(window.sideBar()->host(), calls);
        window.testOnlySetSideBar(*sideBarHost);
        window.controls().ListOrganizer->changeHandler = [this, change = window.controls().ListOrganizer->changeHandler] {
            calls << QStringLiteral("organizerChange");
            change();
        };
        LibraryListRequests* r = window.listRequests();
        r->askedHandler = [this](const AppDatabaseTask::Request& request, const QString&) {
            calls << QStringLiteral("task(%1)").arg(AppDatabaseTask::taskType(request));
            requests << request;
        };
        r->reportedHandler = [this](const AppDatabaseTask::Outcome&) { calls << QStringLiteral("listFinished"); };
        // A list's books go to listArrived instead of the views, a kill is
        // recorded instead of handled.
        auto* host = new RequestsHostStandIn(window);
        host->listBooks = [this](const AppDatabaseTask::Outcome& outcome) {
            if (listArrived)
                listArrived(outcome);
        };
        host->ended = [this, &end = host->window()](qint64 task, bool killed) {
            if (killed)
                calls << QStringLiteral("taskKilled");
            else
                end.runEnded(task, false);
        };
    }

    // The cards, the placard and the book form asked for, recorded instead of shown.
    void recordCardsAndForms(LibraryViewerWind& window)
    {
        auto* cards = new CardsStandIn(window);
        cards->card = [this](const QVariant& item, const std::optional<QPoint>& at) {
            calls << (item.isValid() ? QStringLiteral("popInfo") : QStringLiteral("popInfoNone"));
            popAnchor = at;
        };
        cards->placard = [this](quint64 count) { calls << QStringLiteral("placard(%1)").arg(count); };
        window.testOnlySetCards(cards);
        auto* bookForms = new FormsStandIn(window);
        bookForms->bookForm = [this](const QList<AppBookRef>& books) {
            calls << QStringLiteral("bookForm");
            forms << books;
        };
        window.testOnlySetForms(bookForms);
    }
};

class LibraryWindowTest : public WindowShellFixture {
protected:
    void TearDown() override
    {
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        WindowShellFixture::TearDown();
    }

    // A library folder holding books (with covers) under a custom name.
    QString makeLibrary(const QString& name, int books)
    {
        const QString folder = root.path() + u'/' + name;
        AppDatabase library;
        connectNamedLibrary(library, folder, name);
        QList<AppBookRef> stored;
        for (int i = 0; i < books; ++i) {
            AppBookRef book = memoryBook(QStringLiteral("%1 %2").arg(name).arg(i + 1, 2, 10, QLatin1Char('0')));
            book->book()->setAuthors({QStringLiteral("Author %1").arg(books - i)});
            book->book()->setCover(coverBytes(i));
            auto format = std::make_shared<DBResourceFormat>();
            format->setFormat(QStringLiteral("epub"));
            format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
                QStringLiteral("Books/b%1.epub").arg(i).toUtf8(), DBLocation::libraryRelativeKind()));
            book->addFormat(format);
            stored.append(book);
        }
        if (!stored.isEmpty()) {
            EXPECT_EQ(library.updateBooks(stored).size(), books);
        }
        return folder;
    }

    // A window with its record; with FrameOnly, a frame never bound to a library.
    template <class... Args>
    LibraryViewerWind* open(Args&&... args)
    {
        auto* window = new LibraryViewerWind(std::forward<Args>(args)...);
        records.push_back(std::make_unique<WindowRecord>(*window));
        recorded.insert(window, records.back().get());
        windows.append(window);
        return window;
    }

    // What window was asked to do, kept after it is deleted.
    WindowRecord& record(const LibraryViewerWind* window) const { return *recorded.value(window); }

    LibraryViewerWind* openLoaded(const QString& folder)
    {
        LibraryViewerWind* window = open(FolderItem(folder), QString());
        EXPECT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return record(window).calls.join(u' ').contains(QStringLiteral("placard")); }));
        // The side bar's refill has selected its row, whose books were asked for.
        EXPECT_TRUE(waitFor([&] {
            return !window->sideBar()->filling() && window->databaseTask()->activeTask() == AppDatabaseTask::none;
        }));
        return window;
    }

    static void resizeContent(LibraryViewerWind* window, const QSize& size)
    {
        window->setBounds(QRect(window->bounds().topLeft(), size));
        EXPECT_TRUE(waitFor([&] { return window->centralWidget()->size() == size; }));
    }

    std::vector<std::unique_ptr<WindowRecord>> records; // one a window opened, outliving it
    QHash<const LibraryViewerWind*, WindowRecord*> recorded;
};

// ---- Opening

TEST_F(LibraryWindowTest, AnEmptyFolderBecomesALibraryOnTheTaskThread)
{
    struct Row {
        const char* why;
        QString name;                                // given to the constructor
        bool titledByName;
    };
    const Row rows[] = {
        {"no name: the library folder's name", QString(), false},
        {"a given name replaces it", QStringLiteral("Mine"), true},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString folder = root.path() + QStringLiteral("/empty%1").arg(++n);
        QDir().mkpath(folder);
        LibraryViewerWind* window = open(FolderItem(folder), r.name);
        const QFileInfo marker(folder + QStringLiteral("/.metadata_never_index"));
        EXPECT_TRUE(marker.isFile());
        EXPECT_EQ(marker.size(), 0);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled")) << "until the load completes";
        EXPECT_FALSE(window->currentLibrary());
        ASSERT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Folvane.fvl")).isFile());
        const QString name = window->currentLibrary()->dbSettings()->customName();
        EXPECT_FALSE(name.isEmpty());
        // The settings name the database file; the title the library.
        EXPECT_EQ(window->windowTitle(), r.titledByName ? name : FolderItem(folder).name());
        if (r.titledByName) {
            EXPECT_EQ(name, r.name);
        }
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->currentBooksContainer(), static_cast<ZNTViewableItemCollector*>(window->controls().LibraryTeque));
        EXPECT_TRUE(waitFor([&] { return record(window).calls.contains(QStringLiteral("placard(0)")); }))
            << "an empty library shows the start placard";
        // Organised by collection, its first row selected.
        ASSERT_TRUE(waitFor([&] { return !window->sideBar()->filling(); }));
        EXPECT_EQ(window->sideBar()->type(), QStringLiteral("collection"));
        EXPECT_EQ(window->controls().ListOrganizer->listIndex(), 0);
    }
}

// A connector that notes on which thread the database is opened.
class NotingConnector : public ZNTSQLiteDBConnector {
public:
    ZNTDatabaseLib::SQLiteConnectionRef connect() const override
    {
        openedOn = QThread::currentThread();
        return ZNTSQLiteDBConnector::connect();
    }
    mutable std::atomic<QThread*> openedOn{nullptr};
};

TEST_F(LibraryWindowTest, TheConnectorConstructorPostsOnceAndAFailedLoadClosesTheWindow)
{
    const QString folder = makeLibrary(QStringLiteral("Stored"), 2);
    for (const QString& given : {QString(), QStringLiteral("Renamed")}) {
        SCOPED_TRACE(given.toStdString());
        shell->clear();
        auto connector = std::make_shared<NotingConnector>();
        connector->setFileUrl(FolderItem(folder + QStringLiteral("/Folvane.fvl")));
        LibraryViewerWind* window = open(std::shared_ptr<ZNTSQLiteDBConnector>(connector), given);
        EXPECT_TRUE(window->isVisible()) << "shown at once";
        ASSERT_TRUE(waitFor([&] { return shell->count("windfront") > 0; }));
        // The window announces itself once loaded, and again as it becomes
        // active when the activation comes after the load (a busy machine).
        ASSERT_GE(shell->names.size(), 2);
        EXPECT_EQ(shell->names.first(), QStringLiteral("libraryLoaded"));
        EXPECT_TRUE(std::all_of(shell->names.cbegin() + 1, shell->names.cend(),
                                [](const QString& name) { return name == QStringLiteral("windfront"); }))
            << qPrintable(shell->names.join(u' '));
        EXPECT_EQ(shell->senders.last(), window);
        EXPECT_EQ(variantObject<AppDatabase>(shell->data.first()), window->currentLibrary());
        EXPECT_EQ(shell->data.last().value<FolderItem>().path(), folder);
        EXPECT_EQ(window->windowTitle(), given.isEmpty() ? QStringLiteral("Stored") : given);
        EXPECT_NE(connector->openedOn.load(), QThread::currentThread()) << "never on the event-loop thread";
        EXPECT_NE(connector->openedOn.load(), nullptr);
        window->close();
        deleteClosed();
    }

    // A file that is no database: the error is reported, then the window closes
    // without a library; nothing but its closing is posted.
    ScopedErrorRecorder errors;
    shell->names.clear();
    const QString broken = root.path() + QStringLiteral("/Broken");
    writeFile(broken + QStringLiteral("/Folvane.fvl"), QByteArray(4096, 'x'));
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(broken + QStringLiteral("/Folvane.fvl")));
    QPointer<LibraryViewerWind> window = open(std::shared_ptr<ZNTSQLiteDBConnector>(connector), QString());
    ASSERT_TRUE(waitFor([&] { return !errors.reports().isEmpty() && (!window || !window->isVisible()); }));
    EXPECT_FALSE(window && window->currentLibrary());
    EXPECT_EQ(shell->names, QStringList{QStringLiteral("windclosed")});
}

// The first start after a removal that a kill stopped once its rows were
// committed: the window shows at once, with the progress of the removal its
// load finishes on the task's worker, and the library's books come once the
// removed books' folders are gone.
TEST_F(LibraryWindowTest, AStartAfterAKilledRemovalShowsItsWindowFirstAndTheRemovalsProgress)
{
    QStringList titles;
    for (int i = 0; i < 6; ++i)
        titles.append(QStringLiteral("Removed %1").arg(i));
    titles.append(QStringLiteral("Kept"));
    const QString original = root.path() + QStringLiteral("/Before the kill");
    const QString killed = root.path() + QStringLiteral("/Killed");
    {
        // Each book in a folder of its own at book depth, as the library makes them.
        const AppDatabaseRef library = libraryWithOneFileEach(original, titles, false, QStringLiteral("Books/Book/Ann/%1"));
        QList<qint64> removed;
        for (const auto& row : library->fetch(QStringLiteral("SELECT id FROM resource WHERE title != 'Kept'")))
            removed.append(row->data().value(QStringLiteral("id")).toLongLong());
        // The library as a kill right after the commit leaves it: the rows
        // gone, the note of their files written, every file still there.
        AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
            if (step != AppBookFiles::CopyStep::Committed)
                return;
            copyFolderTree(original, killed);
            // The log's index as a copy would not hold it: the next open reads the log itself.
            QFile::remove(killed + u'/' + AppDatabase::kDatabaseFileName + QStringLiteral("-shm"));
        });
        ASSERT_TRUE(AppBookFiles().removeBooksFromLibrary(*library, removed));
        AppBookFiles::testOnlySetStepHook({});
    }
    ASSERT_TRUE(QFileInfo(killed + QStringLiteral("/Books/Book/Ann/Removed 0")).isDir());

    // The load's removal held at its first book folder deleted, until the window has shown.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step != AppBookFiles::CopyStep::FolderDeleted || held.exchange(true))
            return;
        QDeadlineTimer bound(60000);                 // the test's failure, not a wait it passes by
        while (!release && !bound.hasExpired())
            QThread::msleep(5);
    });
    const auto unhook = qScopeGuard([&] {
        release = true;
        AppBookFiles::testOnlySetStepHook({});
    });
    LibraryViewerWind* window = open(FolderItem(killed), QString());
    const auto progress = [&]() -> ZNTProgressOpView* {
        for (ZNTProgressOpView* view : window->findChildren<ZNTProgressOpView*>())
            if (view->isVisible() && !view->isClosed() && view->progressMaximum() > 0)
                return view;
        return nullptr;
    };
    EXPECT_TRUE(waitFor([&] { return held && window->isVisible() && progress(); }))
        << "the window waits for the removal to end: held " << held << ", shown " << window->isVisible()
        << ", notes " << QDir(killed + QStringLiteral("/.fvpending")).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    EXPECT_FALSE(window->currentLibrary()) << "the load is still finishing the removal";
    if (ZNTProgressOpView* view = progress()) {
        EXPECT_EQ(view->progressMaximum(), titles.size() - 1) << "the removal's books";
        EXPECT_TRUE(view->progInfo()->text().startsWith(QStringLiteral("Finishing the work under way when Folvane last ended")))
            << view->progInfo()->text().toStdString();
    }
    release = true;
    ASSERT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
    for (int i = 0; i < titles.size() - 1; ++i)
        EXPECT_FALSE(QFileInfo::exists(killed + QStringLiteral("/Books/Book/Ann/Removed %1").arg(i))) << i;
    EXPECT_TRUE(QFileInfo(killed + QStringLiteral("/Books/Book/Ann/Kept/Kept.epub")).isFile());
    EXPECT_TRUE(waitFor([&] { return !progress(); })) << "the progress goes with the load";
    EXPECT_EQ(window->currentLibrary()->countBooks(), 1);
}

// A library folder whose database cannot be opened: the open starts on the
// task's worker before the window's members are built, and still the error
// is reported once and the window closes without a library, posting
// nothing but its closing.
TEST_F(LibraryWindowTest, AFolderWhoseDatabaseCannotBeOpenedReportsAndCloses)
{
    struct Row {
        const char* why;
        std::function<QByteArray()> content;         // the database file's bytes
    };
    const QString stored = makeLibrary(QStringLiteral("Whole"), 2);
    const Row rows[] = {
        {"a file that is no database", [] { return QByteArray(4096, 'x'); }},
        {"a database with its pages cut off",
         [&] { return readFile(stored + QStringLiteral("/Folvane.fvl")).left(100); }},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder errors;
        shell->names.clear();
        const QString folder = root.path() + QStringLiteral("/Damaged%1").arg(++n);
        writeFile(folder + QStringLiteral("/Folvane.fvl"), r.content());
        QPointer<LibraryViewerWind> window = open(FolderItem(folder), QString());
        ASSERT_TRUE(waitFor([&] { return !errors.reports().isEmpty() && (!window || !window->isVisible()); }));
        EXPECT_EQ(errors.reports().size(), 1);
        EXPECT_FALSE(window && window->currentLibrary());
        EXPECT_EQ(shell->names, QStringList{QStringLiteral("windclosed")});
        deleteClosed();
    }
}

// A library whose file fails SQLite's check is told in an alert within its
// window, naming the library, its file and where its backups are kept; the
// alert's "Open a Backup…" opens the chooser of a library file in that
// folder, and the file chosen there is opened.
TEST_F(LibraryWindowTest, ADamagedLibraryIsToldAndItsBackupIsChosenFromTheBackupFolder)
{
    const QString folder = makeLibrary(QStringLiteral("Damaged"), 3);
    const QString backups = root.path() + QStringLiteral("/Backups");
    const QString backupFile = backups + QStringLiteral("/2026_01_02_030405_01_Damaged/Folvane.fvl");
    writeFile(backupFile, QByteArray());
    qint64 indexPage = 0;
    qint64 pageSize = 0;
    {
        AppDatabase library;
        ASSERT_TRUE(library.connect(AppDatabase::libraryConnector(FolderItem(folder))));
        library.dbSettings()->setLastBackupFolder(FolderItem(backups)); // as a backup there left it
        ASSERT_TRUE(library.dbSettings()->write());
        const auto connection = library.connection().sqlite();
        // An index no list of the window reads: the library opens and shows its books.
        const auto rows = connection->select(QStringLiteral(
            "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND rootpage > 1 "
            "AND tbl_name NOT LIKE 'resource%' ORDER BY rootpage DESC"));
        indexPage = rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
        const auto size = connection->select(QStringLiteral("PRAGMA page_size"));
        pageSize = size && !size->atEnd() ? size->value(0).toLongLong() : 0;
        connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    ASSERT_GT(indexPage, 1);
    {
        QFile file(folder + QStringLiteral("/Folvane.fvl"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((indexPage - 1) * pageSize));
        file.write(QByteArray(int(pageSize), '\x5a'));
    }
    struct Row {
        const char* why;
        bool openABackup;                            // the alert's action button, else Keep It Open
        QStringList chosen;                          // the chooser's answer
    };
    const Row rows[] = {
        {"a backup chosen", true, {backupFile}},
        {"the chooser cancelled", true, {}},
        {"kept open", false, {backupFile}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto dialogs = std::make_shared<Answerer>();
        dialogs->confirmAnswer = row.openABackup;
        dialogs->files = row.chosen;
        const auto before = DialogService::install(dialogs);
        const auto restore = qScopeGuard([&] { DialogService::install(before); });
        shell->opened.clear();
        ScopedErrorRecorder errors;                  // what a list meeting the damage may tell
        leaveUncleanEnd(folder);                     // the file is checked after such an end
        LibraryViewerWind* window = openLoaded(folder);
        ASSERT_TRUE(waitFor([&] { return !dialogs->confirmations.isEmpty(); })) << "the damage is told";
        ASSERT_EQ(dialogs->confirmations.size(), 1);
        const DialogService::Alert& alert = dialogs->confirmations.first();
        EXPECT_EQ(alert.window.data(), window) << "within the library's window";
        EXPECT_EQ(alert.message, QStringLiteral("The library “Damaged” is damaged."));
        EXPECT_TRUE(alert.explanation.contains(folder + QStringLiteral("/Folvane.fvl")));
        EXPECT_TRUE(alert.explanation.contains(QStringLiteral("The backups are kept in “%1”.").arg(backups)));
        EXPECT_EQ(alert.actionCaption, QStringLiteral("Open a Backup…"));
        EXPECT_FALSE(alert.details.isEmpty()) << "SQLite's words";
        if (row.openABackup) {
            ASSERT_EQ(dialogs->requests.size(), 1);
            EXPECT_EQ(dialogs->requests.first().kind, DialogService::FileDialogKind::ChooseFiles);
            EXPECT_EQ(dialogs->requests.first().directory, backups) << "the chooser opens where the backups are";
        } else {
            EXPECT_TRUE(dialogs->requests.isEmpty());
        }
        const QList<FolderItem> expected =
            row.openABackup && !row.chosen.isEmpty() ? QList<FolderItem>{FolderItem(backupFile)} : QList<FolderItem>{};
        EXPECT_EQ(shell->opened, expected);
        if (row.openABackup && !row.chosen.isEmpty()) {
            QMessageBox* box = MessageBoxDialogService::alertBox(alert);
            box->setParent(window, box->windowFlags());
            box->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            const QImage picture = box->grab().toImage();
            EXPECT_FALSE(picture.isNull());
            int dark = 0;                            // the pixels of its text
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    dark += qGray(picture.pixel(x, y)) < 80;
            EXPECT_GT(dark, 200) << "the box draws its words";
            saveScreenshot(picture, QStringLiteral("damaged_library_alert"));
            delete box;
        }
        deleteWindows();
    }
}

// The file is checked after an end that was not clean only (the lock file
// names a holder that is gone): a library let go cleanly is not read
// through at every opening. A check running when its window closes (a
// Quit) is stopped then: the close waits for none of it.
TEST_F(LibraryWindowTest, TheFileIsCheckedAfterAnUncleanEndOnlyAndStopsWithItsWindow)
{
    const QString folder = makeLibrary(QStringLiteral("Checked"), 3);
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    bool holdChecks = false;                         // a check started waits at its start until closed
    bool closed = false;
    bool stoppedWhenResumed = false;
    LibraryFileCheck::testOnlySetStartHook([&](LibraryFileCheck::Run& run) {
        std::unique_lock held(lock);
        ++started;
        changed.notify_all();
        changed.wait(held, [&] { return !holdChecks || closed; });
        stoppedWhenResumed = run.stopped();
    });
    const auto cleanUp = qScopeGuard([&] {
        {
            std::lock_guard held(lock);
            closed = true;
        }
        changed.notify_all();
        QThreadPool::globalInstance()->waitForDone();
        LibraryFileCheck::testOnlySetStartHook({});
    });

    LibraryViewerWind* window = openLoaded(folder);
    ASSERT_TRUE(window->currentLibrary());
    EXPECT_FALSE(window->currentLibrary()->hold()->followsUncleanEnd());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(started, 0) << "a library ended cleanly was checked at its opening";
    deleteWindows();
    shell->clear();                                  // what it was told holds the library
    ASSERT_TRUE(waitFor([&] { return QFileInfo(folder + u'/' + LibraryHold::kLockFileName).size() == 0; }))
        << "the library was never let go";

    leaveUncleanEnd(folder);
    {
        std::lock_guard held(lock);
        started = 0;
        holdChecks = true;
    }
    window = openLoaded(folder);
    ASSERT_TRUE(window->currentLibrary()->hold()->followsUncleanEnd());
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(60), [&] { return started == 1; })) << "never checked";
    }
    deleteWindows();                                 // the check is still at its start meanwhile
    {
        std::lock_guard held(lock);
        closed = true;
    }
    changed.notify_all();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(stoppedWhenResumed) << "the window's close did not stop its check";
}

// ---- Closing and reopening

TEST_F(LibraryWindowTest, ClosingSavesTheViewStateAndReopeningRestoresIt)
{
    const QString folder = makeLibrary(QStringLiteral("Saved"), 3);
    LibraryViewerWind* window = openLoaded(folder);
    window->setBounds(QRect(100, 80, 1206, 742));
    ASSERT_TRUE(waitFor([&] { return window->bounds() == QRect(100, 80, 1206, 742); }));
    window->p_guiHandleViewChange(BooksView::List);
    window->sideBar()->setType(QStringLiteral("author"));
    window->controls().ListOrganizer->setListIndex(-1);
    window->controls().SliderSize->setValue(80);
    shell->names.clear();
    window->close();
    deleteClosed();
    EXPECT_EQ(shell->names, QStringList{QStringLiteral("windclosed")});

    AppDatabaseSettings saved(FolderItem(folder + QStringLiteral("/info.plist")));
    EXPECT_EQ(saved.valueForKey(QStringLiteral("windowBounds")).toString(), QStringLiteral("100,80,1206,742"));
    EXPECT_EQ(saved.valueForKey(QStringLiteral("booksIconScale")).toInt(), 80);
    EXPECT_EQ(saved.valueForKey(QStringLiteral("lastOrgListType")).toString(), QStringLiteral("author"));
    EXPECT_EQ(saved.valueForKey(QStringLiteral("lastOrgListIdx")).toInt(), -1);
    EXPECT_EQ(saved.valueForKey(QStringLiteral("booksViewType")).toInt(), 1);

    LibraryViewerWind* again = openLoaded(folder);
    EXPECT_EQ(again->bounds(), QRect(100, 80, 1206, 742));
    EXPECT_EQ(again->controls().SliderSize->value(), 80);
    EXPECT_EQ(again->sideBar()->type(), QStringLiteral("author"));
    EXPECT_EQ(again->controls().ListOrganizer->listIndex(), 0) << "organised by author; no row stored: My Library";
    EXPECT_EQ(again->currentBooksContainer(), static_cast<ZNTViewableItemCollector*>(again->controls().ListResources));
    EXPECT_TRUE(again->controls().ListResources->isVisible());
    EXPECT_FALSE(again->controls().LibraryTeque->isVisible());
    EXPECT_EQ(again->controls().ViewAsControl->selectedIndex(), 1);
    EXPECT_TRUE(MainMenuBar::shared().find(QStringLiteral("ViewAsListItem"))->checked);
    EXPECT_FALSE(MainMenuBar::shared().find(QStringLiteral("ViewAsIconsItem"))->checked);

    // A slider at 57 reopens at 57: the whole value is stored, not a scale that creeps.
    again->controls().SliderSize->setValue(57);
    again->close();
    deleteClosed();
    LibraryViewerWind* third = openLoaded(folder);
    EXPECT_EQ(third->controls().SliderSize->value(), 57);
    EXPECT_DOUBLE_EQ(third->shelfScale(), 0.57);
    third->close();
    deleteClosed();

    // Alt held at opening: the application's bounds and scale win.
    shell->prefs.setLibraryWindowCoord(QRect(300, 200, 1000, 600));
    shell->prefs.setPreferredBooksViewScale(60);
    ZNTPlatform::testOnlySetOptionKeyDown(true);
    LibraryViewerWind* held = openLoaded(folder);
    ZNTPlatform::testOnlySetOptionKeyDown(false);
    EXPECT_EQ(held->bounds(), QRect(300, 200, 1000, 600));
    EXPECT_EQ(held->controls().SliderSize->value(), 60);
}

TEST_F(LibraryWindowTest, AClosedWindowGoesOnlyOnceItsSettingsWriteHasEnded)
{
    // What becomes of the library's folder while the write waits.
    enum class Then { Stays, Removed, Replaced, Linked, Full };
    struct Row {
        const char* why;
        Then then;
    };
    const Row rows[] = {
        {"written", Then::Stays},
        {"dropped with its folder", Then::Removed},
        {"dropped when another folder is put at its path", Then::Replaced},
        {"dropped when a link to another folder is put at its path", Then::Linked},
        {"refused by a full disk", Then::Full},
    };
    const QByteArray othersSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                      "<key>windowBounds</key><string>1,2,3,4</string></dict></plist>\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString name = QString::fromLatin1(r.why).replace(u' ', u'-');
        const QString folder = makeLibrary(name, 1);
        LibraryViewerWind* window = openLoaded(folder);
        window->setBounds(QRect(120, 90, 1206, 742));
        ASSERT_TRUE(waitFor([&] { return window->bounds() == QRect(120, 90, 1206, 742); }));
        window->controls().SliderSize->setValue(80);         // saved by the close alone
        const QPointer<LibraryViewerWind> closing(window);
        const FolderItem database = window->databaseFile();
        ScopedErrorRecorder errors;
        SettingsWriter::testOnlyHold(true);
        const auto release = qScopeGuard([] { SettingsWriter::testOnlyHold(false); });
        window->close();
        deliverQueued();
        ASSERT_TRUE(closing) << "the window waits for its settings write";
        EXPECT_TRUE(closing->isClosed());
        EXPECT_FALSE(closing->isVisible());
        EXPECT_FALSE(closing->handleNotification(QStringLiteral("appWantsOpenLibrary"), QVariant(),
                                                 QVariant::fromValue(database)))
            << "a closed window is not brought back";
        EXPECT_FALSE(closing->isVisible());
        // The other folder: another library's, with settings of its own.
        const QString other = root.path() + QStringLiteral("/other-") + name;
        const QString moved = folder + QStringLiteral(".moved");
        if (r.then == Then::Removed)
            ASSERT_TRUE(QDir(folder).removeRecursively());
        if (r.then == Then::Replaced || r.then == Then::Linked) {
            ASSERT_TRUE(QDir().rename(folder, moved));
            const QString made = r.then == Then::Replaced ? folder : other;
            ASSERT_TRUE(QDir().mkpath(made));
            writeFile(made + QStringLiteral("/info.plist"), othersSettings);
            if (r.then == Then::Linked)
                ASSERT_TRUE(QFile::link(other, folder));
        }
        const QByteArray before = readFile(folder + QStringLiteral("/info.plist"));
        std::optional<ScopedDiskFault> full;
        if (r.then == Then::Full)
            full.emplace(folder, ENOSPC);
        SettingsWriter::testOnlyHold(false);
        ASSERT_TRUE(spinUntil([&] { return closing.isNull(); })) << "the window goes once the write has ended";
        if (full)
            EXPECT_GT(full->failedCalls(), 0) << "the full disk was met";
        full.reset();
        EXPECT_TRUE(SettingsWriter::pendingFor(FolderItem(folder + QStringLiteral("/info.plist"))).isEmpty());
        if (r.then == Then::Full) {
            ASSERT_EQ(errors.reports().size(), 1) << "the failed save is told";
            const ErrorReport said = errors.reports().first();
            EXPECT_TRUE(said.message.contains(QLatin1String("info.plist"))) << said.message.toStdString();
            EXPECT_FALSE(said.explanation.isEmpty());
            EXPECT_EQ(readFile(folder + QStringLiteral("/info.plist")), before) << "the old settings stay whole";
            EXPECT_EQ(QDir(folder).entryList({QStringLiteral("info.plist*")}, QDir::Files | QDir::Hidden),
                      QStringList{"info.plist"})
                << "no part of the new one is left";
            continue;
        }
        EXPECT_TRUE(errors.reports().isEmpty()) << "a write whose folder is gone is dropped without a word";
        switch (r.then) {
        case Then::Stays: {
            AppDatabaseSettings saved(FolderItem(folder + QStringLiteral("/info.plist")));
            EXPECT_EQ(saved.valueForKey(QStringLiteral("windowBounds")).toString(), QStringLiteral("120,90,1206,742"));
            EXPECT_EQ(saved.valueForKey(QStringLiteral("booksIconScale")).toInt(), 80);
            break;
        }
        case Then::Removed:
            EXPECT_FALSE(QFileInfo::exists(folder)) << "the write makes nothing where the folder was";
            break;
        case Then::Replaced:
        case Then::Linked:
        case Then::Full:
            EXPECT_EQ(readFile(folder + QStringLiteral("/info.plist")), othersSettings)
                << "the other folder's settings are not the closed window's";
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"info.plist"})
                << "nothing else is made there";
            break;
        }
    }
}

TEST_F(LibraryWindowTest, AWindowWithoutLibraryWritesNothingAndStillPostsWindclosed)
{
    ScopedErrorRecorder errors;
    const QString broken = root.path() + QStringLiteral("/Broken");
    writeFile(broken + QStringLiteral("/Folvane.fvl"), QByteArray(4096, 'x'));
    QPointer<LibraryViewerWind> window = open(FolderItem(broken), QString());
    // The window may never have been shown: wait for its closing, not for it
    // to be hidden.
    ASSERT_TRUE(waitFor([&] { return !errors.reports().isEmpty() && (!window || shell->names.contains(QStringLiteral("windclosed"))); }));
    deleteClosed();
    EXPECT_FALSE(window) << "the failed load reported, then closed the window";
    EXPECT_EQ(shell->names, QStringList{QStringLiteral("windclosed")});
    EXPECT_FALSE(QFileInfo::exists(broken + QStringLiteral("/info.plist")));
}

TEST_F(LibraryWindowTest, ClosingStopsTheJobsAndNothingReportsToTheClosedWindow)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Jobs"), 3));
    const QPointer<LibraryViewerWind> closing(window);
    QPointer<AppBookConversionThread> conversion = window->bookJobs().conversionThread();
    QPointer<AppDatabaseTask> task = window->databaseTask();
    std::atomic<bool> converting{false};
    AppBookConversionThread* thread = conversion.data();
    thread->runHandler = [&converting, thread] {
        converting = true;
        while (!thread->stopRequested())             // a job that runs until it is stopped
            QThread::yieldCurrentThread();
    };
    // What the thread reports after the close; nothing reaches the window.
    QStringList threadReports;
    const auto noted = [&threadReports](const char* what, std::function<void()> own) {
        return [&threadReports, what, own] {
            threadReports << QString::fromLatin1(what);
            if (own)
                own();
        };
    };
    thread->killedHandler = noted("conversionKilled", thread->killedHandler);
    thread->finishedHandler = noted("conversionFinished", thread->finishedHandler);
    conversion->start();
    ASSERT_TRUE(waitFor([&] { return converting.load(); }));
    task->performTask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks});
    WindowRecord& kept = record(window);           // outlives the window
    kept.calls.clear();
    shell->clear();
    window->close();
    EXPECT_FALSE(conversion->isRunning()) << "stopped and waited for before the window's objects go";
    EXPECT_EQ(window->lookups().searchTimer(), nullptr);
    // The closed window may be deleted while the reports are delivered.
    QCoreApplication::processEvents();
    const QStringList calls = kept.calls;
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
    EXPECT_TRUE(threadReports.isEmpty()) << threadReports.join(u',').toStdString();
    EXPECT_EQ(shell->names, QStringList{QStringLiteral("windclosed")});
    // The window goes once its settings are written.
    ASSERT_TRUE(spinUntil([&] { return closing.isNull(); }));
    EXPECT_FALSE(conversion) << "released with the window";
    EXPECT_FALSE(task);
}

// A backup or an optimisation running when its window closes holds the end
// of the program (a quit asked for meanwhile, or Qt's own when the last
// window has closed) until it has finished: the program ending at once would
// cut it off. The optimised library has lost its free pages.
TEST_F(LibraryWindowTest, WorkRunningAtClosingHoldsTheEndOfTheProgramUntilDone)
{
    QList<int> quits;
    HostingWindow::testOnlySetQuitHook([&](int status) { quits.append(status); });
    const auto unhook = qScopeGuard([] { HostingWindow::testOnlySetQuitHook(nullptr); });
    for (const bool optimise : {true, false}) {
        SCOPED_TRACE(optimise ? "optimisation" : "backup");
        quits.clear();
        const QString folder = makeLibrary(optimise ? QStringLiteral("Optimised") : QStringLiteral("Backed"), 2);
        ASSERT_TRUE(FreePages::add(folder));
        ASSERT_GE(FreePages::count(folder), 300);
        const QString target = root.path() + QStringLiteral("/backup");
        QDir().mkpath(target);

        LibraryViewerWind* window = openLoaded(folder);
        QPointer<AppDatabaseTask> task = window->databaseTask();
        if (optimise)
            task->performTask(AppDatabaseTask::OptimizeLibrary{});
        else
            task->performTask(AppDatabaseTask::BackupLibrary{FolderItem(target)});
        // Running until its report is delivered, which needs the event loop.
        ASSERT_NE(task->activeTask(), AppDatabaseTask::none);
        window->close();
        deleteClosed();
        ASSERT_TRUE(task) << "the task outlives the window";
        EXPECT_EQ(task->parent(), QCoreApplication::instance());
        EXPECT_EQ(HostingWindow::heldWorkCount(), 1);
        HostingWindow::endEventLoop(0);
        EXPECT_TRUE(quits.isEmpty()) << "the end waits for the work";
        EXPECT_TRUE(waitFor([&] {
            deleteClosed();
            return task.isNull();
        })) << "and goes once it has reported";
        EXPECT_EQ(quits, QList<int>{0}) << "then the program ends, once";
        EXPECT_EQ(HostingWindow::heldWorkCount(), 0);
        if (optimise)
            EXPECT_EQ(FreePages::count(folder), 0) << "the optimisation was done";
        else
            EXPECT_EQ(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "the backup was written";
    }
}

// ---- Layout

TEST_F(LibraryWindowTest, TheLayoutFollowsTheLocksAtTheMinimumSize)
{
    LibraryViewerWind* window = open(LibraryViewerWind::FrameOnly{});
    // Building raised no handler for the initial values.
    EXPECT_TRUE(record(window).calls.isEmpty()) << record(window).calls.join(u',').toStdString();
    EXPECT_EQ(window->controls().SliderSize->value(), 80);
    EXPECT_FALSE(window->controls().ListResources->isVisibleTo(window));
    EXPECT_FALSE(window->controls().ZNTSearchLists->isVisibleTo(window));
    EXPECT_FALSE(window->controls().LabelDBPerformance->isVisibleTo(window));
    EXPECT_FALSE(window->controls().BtnBookEditMetadata->isEnabled());
    for (const char* name : {"BtnBooksDetail", "BtnDBInfo", "BtnWebServer", "BtnAdvancedSearch"})
        EXPECT_EQ(qobject_cast<SegmentedControl*>(window->member(QString::fromLatin1(name)))->selectedIndex(), -1)
            << name;
    EXPECT_EQ(window->member(QStringLiteral("DBTaskThread")), window->databaseTask());
    EXPECT_EQ(window->controls().ViewAsControl->size(), QSize(48, 22));

    window->show();
    ASSERT_TRUE(waitFor([&] { return window->centralWidget()->size() == QSize(1206, 742); }));
    EXPECT_EQ(inContent(window, window->controls().LibraryTeque), QRect(200, 45, 1006, 697));
    EXPECT_EQ(inContent(window, window->controls().ZNTSearchLibrary), QRect(956, 12, 241, 22));

    resizeContent(window, QSize(916, 504));
    struct Row {
        const char* name;
        int left;
        int right;                                   // one past the last column
    };
    const Row rows[] = {
        {"SmallerIcon", 481, 497},
        {"SliderSize", 504, 622},
        {"BiggerIcon", 630, 650},
        {"ZNTSearchLibrary", 666, 907},
        {"BtnAdvancedSearch", 476, 513},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QRect box = inContent(window, qobject_cast<QWidget*>(window->member(QString::fromLatin1(r.name))));
        EXPECT_EQ(box.left(), r.left);
        EXPECT_EQ(box.left() + box.width(), r.right);
    }
    EXPECT_EQ(inContent(window, window->controls().ListOrganizer).height(), 477);
    EXPECT_EQ(inContent(window, window->controls().BottomList).top(), 476);
    EXPECT_EQ(inContent(window, window->controls().LibraryTeque).height(), 459);
    EXPECT_EQ(inContent(window, window->controls().ZNTButtonToggleSearch), QRect(174, 480, 18, 18));
    EXPECT_EQ(window->controls().ListResources->height(), 0) << "116 - 238 high: shown empty";

    // The splitter line: the bar's last column, over its whole height.
    const QImage bar = window->controls().BottomList->grab().toImage();
    ASSERT_EQ(bar.size(), QSize(200, 28));
    for (int y = 0; y < bar.height(); ++y)
        ASSERT_EQ(bar.pixelColor(199, y), QColor(0xA5, 0xA5, 0xA5)) << y;
    EXPECT_NE(bar.pixelColor(198, 10), QColor(0xA5, 0xA5, 0xA5));

    // Growing back gives the designed frames again, the hidden list's too.
    resizeContent(window, QSize(1306, 742));
    EXPECT_EQ(inContent(window, window->controls().LibraryTeque), QRect(200, 45, 1106, 697));
    EXPECT_EQ(inContent(window, window->controls().SliderSize).left(), 894);
    EXPECT_EQ(inContent(window, window->controls().ViewAsControl).left(), 318);
    EXPECT_EQ(inContent(window, window->controls().ListResources), QRect(245, 764, 375, 116));
}

// ---- View switch and drawer

TEST_F(LibraryWindowTest, TheViewSwitchAndTheDrawerShareTheBooksPlace)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Shelf"), 3));
    resizeContent(window, QSize(1206, 742));
    auto* shelf = window->controls().LibraryTeque;
    ASSERT_EQ(inContent(window, shelf), QRect(200, 45, 1006, 697));

    // The same view again: nothing happens.
    record(window).calls.clear();
    for (qint64 type : {0, 2, -1})
        window->p_guiHandleViewChange(booksViewOf(type));
    EXPECT_TRUE(record(window).calls.isEmpty());

    // To the list: it takes the shelf's frame; the size controls hide; floating views go.
    const int scale = window->controls().SliderSize->value();
    QPointer<QWidget> floating = new ZNTContainerControl(window->centralWidget());
    window->floatingViews().handle(floating, false);
    window->p_guiHandleViewChange(BooksView::List);
    EXPECT_EQ(inContent(window, window->controls().ListResources), QRect(200, 45, 1006, 697));
    EXPECT_TRUE(window->controls().ListResources->isVisible());
    EXPECT_FALSE(shelf->isVisible());
    EXPECT_FALSE(window->controls().SliderSize->isVisible());
    EXPECT_FALSE(window->controls().SmallerIcon->isVisible());
    EXPECT_FALSE(window->controls().BiggerIcon->isVisible());
    EXPECT_EQ(window->controls().ViewAsControl->selectedIndex(), 1);
    EXPECT_EQ(window->floatingViews().testOnlyEntries(), 0);
    deleteClosed();
    EXPECT_FALSE(floating);
    EXPECT_EQ(record(window).calls.count(QStringLiteral("refresh")), 1) << "the list is asked for once";
    window->p_guiHandleViewChange(BooksView::Shelf);
    EXPECT_TRUE(window->controls().SliderSize->isVisible());
    EXPECT_TRUE(window->controls().BiggerIcon->isVisible());
    EXPECT_EQ(window->controls().SliderSize->value(), scale) << "kept while hidden";

    // The drawer takes 240 pixels from the shelf's right.
    window->pp_BookDrawerToggle();
    ASSERT_TRUE(window->bookDetails());
    EXPECT_EQ(inContent(window, shelf), QRect(200, 45, 766, 697));
    EXPECT_EQ(inContent(window, window->bookDetails()), QRect(966, 45, 240, 697));
    EXPECT_EQ(MainMenuBar::shared().find(QStringLiteral("ShowHideBookFormItem"))->text, QStringLiteral("Hide Book Form"));
    EXPECT_EQ(window->controls().BtnBooksDetail->segment(0).helpTag, QStringLiteral("Hide Book Form"));
    EXPECT_TRUE(window->controls().BtnBooksDetail->segment(0).selected);
    // The list comes in at the narrowed width, the drawer stays.
    window->p_guiHandleViewChange(BooksView::List);
    EXPECT_EQ(inContent(window, window->controls().ListResources), QRect(200, 45, 766, 697));
    EXPECT_TRUE(window->bookDetails());
    window->p_guiHandleViewChange(BooksView::Shelf);

    // Closed in a window now 1300 wide: the shelf reaches the right edge again.
    resizeContent(window, QSize(1300, 742));
    EXPECT_EQ(inContent(window, window->bookDetails()), QRect(1060, 45, 240, 697)) << "locked to the right";
    window->pp_BookDrawerToggle();
    EXPECT_FALSE(window->bookDetails());
    EXPECT_EQ(inContent(window, shelf), QRect(200, 45, 1100, 697));
    EXPECT_EQ(MainMenuBar::shared().find(QStringLiteral("ShowHideBookFormItem"))->text, QStringLiteral("Show Book Form"));
    EXPECT_FALSE(window->controls().BtnBooksDetail->segment(0).selected);

    // Before a library is bound there is no view: toggling does nothing.
    LibraryViewerWind* bare = open(LibraryViewerWind::FrameOnly{});
    bare->pp_BookDrawerToggle();
    EXPECT_FALSE(bare->bookDetails());
    bare->p_guiHandleViewChange(BooksView::List);
    EXPECT_FALSE(bare->controls().ListResources->isVisibleTo(bare));
}

// ---- Toolbar

TEST_F(LibraryWindowTest, TheToolbarsSearchResetEndIconsAndButtons)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Tools"), 4));
    auto* side = window->controls().ListOrganizer;
    for (const char* row : {"All", "Favorite", "Wished"})
        side->AddRow({QString::fromLatin1(row)});
    auto* field = window->controls().ZNTSearchLibrary;

    struct Row {
        const char* why;
        bool reset;                                  // the reset button, else Return
        QString text;
        qint64 rowBefore;
        bool alt;
        qint64 rowAfter;
        bool search;                                 // a quick search starts here
        bool withDescriptions;
    };
    const Row rows[] = {
        {"Return, no text", false, QString(), 2, false, 0, false, false},
        {"Return, text, a row selected", false, QStringLiteral("dune"), 1, false, -1, true, false},
        {"Return, text, a row selected, Alt held", false, QStringLiteral("dune"), 1, true, -1, true, true},
        {"Return, text, no row", false, QStringLiteral("dune"), -1, false, -1, true, false},
        {"Return, text, no row, Alt held", false, QStringLiteral("dune"), -1, true, -1, true, true},
        {"Reset, another row", true, QStringLiteral("x"), 2, false, 0, false, false},
        {"Reset, the first row already", true, QStringLiteral("x"), 0, false, 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        side->setListIndex(r.rowBefore);
        field->setText(r.text);
        field->textPart()->setFocus();
        record(window).calls.clear();
        record(window).requests.clear();
        ZNTPlatform::testOnlySetOptionKeyDown(r.alt);
        if (r.reset) {
            ASSERT_TRUE(field->resetBox());
            QTest::mouseClick(field, Qt::LeftButton, {}, field->resetBox()->center());
        } else {
            QTest::keyClick(field->textPart(), Qt::Key_Return);
        }
        ZNTPlatform::testOnlySetOptionKeyDown(false);
        EXPECT_EQ(side->listIndex(), r.rowAfter);
        EXPECT_EQ(record(window).calls.contains(QStringLiteral("organizerChange")), r.rowBefore != r.rowAfter)
            << "the side bar's change handling runs exactly when the row changed";
        if (!r.search) {
            // No search: only the side bar asks, for the row it moved to ("My Library").
            ASSERT_EQ(record(window).requests.size(), r.rowBefore != r.rowAfter ? 1 : 0);
            if (!record(window).requests.isEmpty()) {
                const auto* shelf = std::get_if<AppDatabaseTask::ShelfBooks>(&record(window).requests.first());
                ASSERT_TRUE(shelf);
                EXPECT_EQ(shelf->shelf, AppDatabaseTask::Shelf::AllBooks);
            }
        } else {
            ASSERT_EQ(record(window).requests.size(), 1) << "the search is asked once, by the field alone";
            const auto* search = std::get_if<AppDatabaseTask::QuickSearch>(&record(window).requests.first());
            ASSERT_TRUE(search);
            EXPECT_EQ(search->text, r.text);
            EXPECT_EQ(search->withDescriptions, r.withDescriptions);
        }
        EXPECT_EQ(window->focusWidget(), nullptr) << "no control keeps the focus";
    }

    // The slider and its end icons.
    auto* slider = window->controls().SliderSize;
    slider->setValue(40);
    EXPECT_DOUBLE_EQ(window->controls().LibraryTeque->scale(), 0.4);
    QTest::mouseClick(window->controls().BiggerIcon, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(slider->value(), 100);
    EXPECT_DOUBLE_EQ(window->controls().LibraryTeque->scale(), 1.0);
    QTest::mousePress(window->controls().SmallerIcon, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(window->controls().SmallerIcon, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(slider->value(), 100) << "released outside: no change";
    QTest::mouseClick(window->controls().SmallerIcon, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(slider->value(), 40);
    QTest::mouseClick(window->controls().SmallerIcon, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(window->controls().LibraryTeque->scale(), 0.4);

    // Edit metadata: the selected books in selection order.
    QList<ZNTViewableItemRef> books;
    for (const char* title : {"a", "b", "c"})
        books.append(memoryBook(QString::fromLatin1(title)));
    window->controls().LibraryTeque->addItem(books);
    window->controls().LibraryTeque->redraw(QList<qint64>{2, 0});
    record(window).calls.clear();
    window->controls().BtnBookEditMetadata->actionHandler(0);
    ASSERT_EQ(record(window).forms.size(), 1);
    ASSERT_EQ(record(window).forms.first().size(), 2);
    EXPECT_EQ(record(window).forms.first().at(0)->label(), QStringLiteral("c"));
    EXPECT_EQ(record(window).forms.first().at(1)->label(), QStringLiteral("a"));

    // Overview: anchored under the button; a shown overview closes and nothing opens.
    window->controls().BtnDBInfo->actionHandler(0);
    EXPECT_EQ(record(window).calls.last(), QStringLiteral("popInfo"));
    EXPECT_EQ(record(window).popAnchor, std::optional<QPoint>(QPoint(378 + 18 - 8, 12 + 22 + 2)));
    record(window).calls.clear();
    QPointer<ZNTPopupView> popup = new ZNTPopupView(QSize(200, 100), window->centralWidget());
    popup->setAttachedView(new standin::LibraryReportView());
    window->floatingViews().handle(popup, false);
    window->controls().BtnDBInfo->actionHandler(0);
    deleteClosed();
    EXPECT_FALSE(popup) << "the shown overview closes";
    EXPECT_TRUE(record(window).calls.isEmpty()) << "and nothing opens";
    EXPECT_EQ(window->floatingViews().testOnlyEntries(), 0);
}

// ---- Web sharing

// The keyboard reaches the drawn buttons: Tab goes through every icon button
// of the toolbar and of the side bar, and Space presses the one it is on.
TEST_F(LibraryWindowTest, TabReachesEveryIconButtonOfTheToolbarAndSideBarAndSpacePressesIt)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Keys"), 2));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // The buttons, each counting its presses instead of doing its work.
    QHash<QWidget*, int> presses;
    QList<QWidget*> buttons;
    const auto usable = [](QWidget* w) { return w->isVisible() && w->isEnabled(); };
    for (const char* bar : {"LibraryToolbarView", "BottomList"}) {
        auto* container = qobject_cast<QWidget*>(window->member(QString::fromLatin1(bar)));
        ASSERT_TRUE(container) << bar;
        for (SegmentedControl* control : container->findChildren<SegmentedControl*>()) {
            if (!usable(control))
                continue;
            control->actionHandler = [&presses, control](qint64) { ++presses[control]; };
            buttons << control;
        }
        for (ZNTButtonIconView* view : container->findChildren<ZNTButtonIconView*>()) {
            if (!usable(view))
                continue;
            view->actionHandler = [&presses, view](QAction*) { ++presses[view]; };
            buttons << view;
        }
    }
    QStringList names;
    for (QWidget* button : buttons)
        names << button->objectName();
    for (const char* expected : {"ViewAsControl", "BtnBooksDetail", "BtnDBInfo", "BtnWebServer", "BtnAdvancedSearch",
                                 "ZNTButtonToggleSearch", "ZNTButtonOptions"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected << " is among the icon buttons";

    // A button that opens a menu is pressed when its menu opens: the first
    // item is chosen.
    ZNTMenuPopup::testOnlySetAnswer([](QMenu* menu, const QPoint&) {
        return menu && !menu->actions().isEmpty() ? menu->actions().first() : nullptr;
    });
    // Round the window's focus chain once, from the library's search field.
    window->controls().ZNTSearchLibrary->textPart()->setFocus();
    QWidget* const start = QApplication::focusWidget();
    ASSERT_TRUE(start);
    QSet<QWidget*> reached;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        if (buttons.contains(now)) {
            reached.insert(now);
            const int before = presses.value(now);
            QTest::keyClick(now, Qt::Key_Space);
            EXPECT_EQ(presses.value(now), before + 1) << "Space presses " << now->objectName().toStdString();
            ASSERT_EQ(QApplication::focusWidget(), now) << "the press keeps the focus";
        }
    }
    ZNTMenuPopup::testOnlySetAnswer({});
    for (QWidget* button : buttons)
        EXPECT_TRUE(reached.contains(button)) << "Tab reaches " << button->objectName().toStdString();
}

TEST_F(LibraryWindowTest, WebSharingOfTwoLibrariesFollowsTheServer)
{
    LibraryViewerWind* a = openLoaded(makeLibrary(QStringLiteral("A"), 1));
    LibraryViewerWind* b = openLoaded(makeLibrary(QStringLiteral("B"), 1));
    const QImage socket = ZNTCoreLib::zntPictureScaled(LibraryViewerWind::p_imageResource(QStringLiteral("socket")), 16, 16);
    const QImage network = ZNTCoreLib::zntPictureScaled(LibraryViewerWind::p_imageResource(QStringLiteral("network")), 16, 16);
    ASSERT_FALSE(socket.isNull());
    ASSERT_FALSE(network.isNull());
    for (LibraryViewerWind* w : {a, b}) {
        EXPECT_TRUE(w->controls().BtnWebServer->isEnabled());
        EXPECT_EQ(w->controls().BtnWebServer->segment(0).icon, socket);
        EXPECT_EQ(w->controls().BtnWebServer->segment(0).helpTag, QStringLiteral("Turn Web Server On"));
    }

    // The server starts on its own thread: the button shows it once it listens.
    QTest::mouseClick(a->controls().BtnWebServer, Qt::LeftButton, {}, QPoint(18, 11));
    ASSERT_TRUE(shell->WebServerActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->controls().BtnWebServer->segment(0).icon == network; }, 15000));
    EXPECT_EQ(a->controls().BtnWebServer->segment(0).helpTag, QStringLiteral("Turn Web Server (127.0.0.1) Off"));
    EXPECT_TRUE(a->controls().BtnWebServer->isEnabled());
    EXPECT_FALSE(b->controls().BtnWebServer->isEnabled()) << "another library is shared";
    EXPECT_EQ(b->controls().BtnWebServer->segment(0).icon, socket) << "its look stays";

    // A window opened meanwhile starts disabled with the ready look.
    LibraryViewerWind* c = openLoaded(makeLibrary(QStringLiteral("C"), 1));
    EXPECT_FALSE(c->controls().BtnWebServer->isEnabled());
    EXPECT_EQ(c->controls().BtnWebServer->segment(0).icon, socket);

    // Data that is no server changes nothing.
    shell->centre.notify(QStringLiteral("wsstatuschanged"), QVariant(), QStringLiteral("nothing"));
    EXPECT_FALSE(b->controls().BtnWebServer->isEnabled());

    // B's menu command stops A's sharing: one server for the application.
    b->toolbar().toggleWebServer();
    EXPECT_FALSE(shell->WebServerActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->controls().BtnWebServer->segment(0).icon == socket; }, 15000));
    EXPECT_EQ(a->controls().BtnWebServer->segment(0).helpTag, QStringLiteral("Turn Web Server On"));
    for (LibraryViewerWind* w : {a, b, c})
        EXPECT_TRUE(w->controls().BtnWebServer->isEnabled()) << "enabled again once nothing is shared";

    // B shares now: A and C wait.
    QTest::mouseClick(b->controls().BtnWebServer, Qt::LeftButton, {}, QPoint(18, 11));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->controls().BtnWebServer->segment(0).icon == network; }, 15000));
    EXPECT_FALSE(a->controls().BtnWebServer->isEnabled());
    EXPECT_FALSE(c->controls().BtnWebServer->isEnabled());
}

// ---- Status line and organise-by type

TEST_F(LibraryWindowTest, TheStatusLineIsFilledInOnePass)
{
    const QString folder = makeLibrary(QStringLiteral("Novels"), 0);
    LibraryViewerWind* window = openLoaded(folder);
    auto* side = window->controls().ListOrganizer;
    QList<ZNTViewableItemRef> books;
    for (int i = 0; i < 12; ++i)
        books.append(memoryBook(QStringLiteral("B%1").arg(i)));

    struct Row {
        const char* why;
        QString name;
        qint64 row;
        QString search;
        bool searchShown;
        QList<qint64> selected;
        QString title;
    };
    const Row rows[] = {
        {"a side-bar row", QStringLiteral("Novels"), 1, QString(), false, {3, 5},
         QStringLiteral("Novels - Books (12 books, 2 selected)")},
        {"no name: the library folder's", QString(), 1, QString(), false, {3, 5},
         FolderItem(folder).name() + QStringLiteral(" - Books (12 books, 2 selected)")},
        {"the database file's name: the library folder's", QStringLiteral("Folvane.fvl"), 1, QString(), false, {3, 5},
         FolderItem(folder).name() + QStringLiteral(" - Books (12 books, 2 selected)")},
        {"no row, no search", QStringLiteral("Novels"), -1, QString(), false, {},
         QStringLiteral("Novels -  (12 books, 0 selected)")},
        {"search results, a selection changed among them", QStringLiteral("Novels"), -1, QStringLiteral("dune"), false,
         {2}, QStringLiteral("Novels - dune (12 books, 1 selected)")},
        {"a search holding placeholders", QStringLiteral("X"), -1, QStringLiteral("a^1b"), true, {},
         QStringLiteral("X - a^1b (12 books, 0 selected)")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        window->currentLibrary()->dbSettings()->setCustomName(r.name);
        side->setListIndex(r.row);
        // The shelf shows the twelve books whatever the row's change emptied.
        window->controls().LibraryTeque->removeAll();
        window->controls().LibraryTeque->addItem(books);
        window->controls().ZNTSearchLibrary->setText(r.search);
        window->controls().LibraryTeque->redraw(r.selected);
        record(window).calls.clear();
        window->p_guiHandleReportDisplay(r.searchShown);
        EXPECT_EQ(window->windowTitle(), r.title);
        EXPECT_EQ(record(window).calls, QStringList{QStringLiteral("popInfoNone")}) << "floating views closed";
    }

    // The organise-by type marks the options menu and follows "status".
    QMenu options;
    QMenu* organize = options.addMenu(QStringLiteral("Organize By"));
    for (const char* tag : {"collection", "genre", "author", "publisher", "status"})
        organize->addAction(QString::fromLatin1(tag))->setData(QString::fromLatin1(tag));
    QAction* refresh = options.addAction(QStringLiteral("Refresh"));
    window->controls().ZNTButtonOptions->setMenu(&options);
    auto* toggle = window->controls().ZNTButtonToggleSearch;
    toggle->setStyle(ZNTButtonIconView::kStyleToggle);
    struct TypeRow {
        QString type;
        bool toggleBefore;
        bool toggleAfter;
        QStringList marked;
        bool refreshEnabled;
    };
    const TypeRow types[] = {
        {QStringLiteral("Status"), true, false, {QStringLiteral("status")}, false},
        {QStringLiteral("status"), false, false, {QStringLiteral("status")}, false},
        {QStringLiteral("author"), false, false, {QStringLiteral("author")}, true},
        {QStringLiteral("shelves"), true, true, {}, true},
    };
    for (const TypeRow& t : types) {
        SCOPED_TRACE(t.type.toStdString());
        toggle->setValue(t.toggleBefore);
        window->sideBar()->setType(t.type);
        EXPECT_EQ(window->sideBar()->type(), t.type);
        EXPECT_EQ(toggle->value(), t.toggleAfter);
        QStringList marked;
        for (QAction* action : organize->actions())
            if (action->isChecked())
                marked << action->data().toString();
        EXPECT_EQ(marked, t.marked);
        EXPECT_EQ(refresh->isEnabled(), t.refreshEnabled);
    }
    window->controls().ZNTButtonOptions->setMenu(nullptr);
}

// ---- Shortcuts

TEST_F(LibraryWindowTest, CtrlShiftDigitsToggleTheDrawerOpenTheFormAndSwitchTheView)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Keys"), 2));
    auto* shelf = window->controls().LibraryTeque;
    QList<ZNTViewableItemRef> books{memoryBook(QStringLiteral("one")), memoryBook(QStringLiteral("two"))};
    shelf->addItem(books);
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;

    QTest::keyClick(shelf, Qt::Key_1, both);
    EXPECT_TRUE(window->bookDetails()) << "Ctrl+Shift+1 opens the drawer";
    QTest::keyClick(shelf, Qt::Key_1, both);
    EXPECT_FALSE(window->bookDetails());

    record(window).calls.clear();
    QTest::keyClick(shelf, Qt::Key_2, both);
    EXPECT_TRUE(record(window).forms.isEmpty()) << "nothing selected: no form";
    shelf->redraw(QList<qint64>{1, 0});
    QTest::keyClick(shelf, Qt::Key_2, both);
    ASSERT_EQ(record(window).forms.size(), 1);
    EXPECT_EQ(record(window).forms.first().first()->label(), QStringLiteral("two"));

    QTest::keyClick(shelf, Qt::Key_3, both);
    EXPECT_EQ(window->currentBooksContainer(), static_cast<ZNTViewableItemCollector*>(window->controls().ListResources));
    QTest::keyClick(window->controls().ListResources, Qt::Key_3, both);
    EXPECT_EQ(window->currentBooksContainer(), static_cast<ZNTViewableItemCollector*>(shelf)) << "twice: back";

    // Ctrl alone and Shift alone do nothing.
    for (Qt::KeyboardModifier one : {Qt::ControlModifier, Qt::ShiftModifier}) {
        QTest::keyClick(shelf, Qt::Key_1, one);
        EXPECT_FALSE(window->bookDetails());
        EXPECT_FALSE(window->pp_guiHandleKeyPressedWithModifiers(QStringLiteral("3"), one));
    }

    // In the search field the shortcut is the window's and types nothing.
    auto* text = window->controls().ZNTSearchLibrary->textPart();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_3, both);
    EXPECT_EQ(window->currentBooksContainer(), static_cast<ZNTViewableItemCollector*>(window->controls().ListResources));
    EXPECT_TRUE(text->text().isEmpty());
}

// ---- A look at the window

TEST_F(LibraryWindowTest, AWindowOnAGeneratedLibraryShowsItsShelfAndList)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Generated"), 30));
    resizeContent(window, QSize(1206, 742));
    window->controls().ListOrganizer->setListIndex(-1);          // the books below are the test's own
    window->controls().ListOrganizer->AddRow({QStringLiteral("All Books")});
    record(window).listArrived = [window](const AppDatabaseTask::Outcome& outcome) {
        QList<ZNTViewableItemRef> items(outcome.books.begin(), outcome.books.end());
        window->currentBooksContainer()->addItem(items);
    };
    window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
    ASSERT_TRUE(waitFor([&] { return window->controls().LibraryTeque->count() == 30; }));
    window->controls().LibraryTeque->redraw(QList<qint64>{4});
    window->p_guiHandleReportDisplay(false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Generated -  (30 books, 1 selected)"));
    // Covers arrive from the readers: every cell of the first two rows shows its book's colour.
    ZNTShelfView* shelfView = window->controls().LibraryTeque;
    ASSERT_GE(shelfView->p_cellsColumns(), 2);
    ASSERT_TRUE(waitFor([&] {
        const QImage now = shelfView->grab().toImage();
        const int columns = shelfView->p_cellsColumns();
        for (int i = 0; i < 2 * columns; ++i) {
            const QColor want = QColor::fromHsv((i * 47) % 360, 200, 215);
            const QColor seen = now.pixelColor(shelfView->cellRect(i / columns, i % columns).center());
            if (qAbs(seen.red() - want.red()) > 12 || qAbs(seen.green() - want.green()) > 12
                || qAbs(seen.blue() - want.blue()) > 12)
                return false;
        }
        return true;
    }));
    const QImage shelf = window->grab().toImage();
    saveScreenshot(shelf, QStringLiteral("u2b-shelf"));
    EXPECT_EQ(shelf.pixelColor(inContent(window, window->controls().BottomList).topLeft() + QPoint(199, 10)
                               + window->centralWidget()->pos()),
              QColor(0xA5, 0xA5, 0xA5));

    window->p_guiHandleViewChange(BooksView::List);
    window->controls().ListResources->addItem(window->controls().LibraryTeque->items());
    ASSERT_TRUE(waitFor([&] { return !window->controls().ListResources->cellText(0, ListBooks::title).isEmpty(); }));
    window->pp_BookDrawerToggle();
    saveScreenshot(window, QStringLiteral("u2b-list"));
    EXPECT_EQ(window->controls().ListResources->count(), 30);
}

// A click on a book gives the shelf the keyboard: the keys a person then
// presses in the window reach it, the arrows moving the selection (and the
// window following it), Page Down and End scrolling.
TEST_F(LibraryWindowTest, AClickedShelfTakesTheKeysThatMoveAboutIt)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Keys"), 60));
    resizeContent(window, QSize(1206, 742));
    window->controls().ListOrganizer->setListIndex(-1);
    record(window).listArrived = [window](const AppDatabaseTask::Outcome& outcome) {
        window->currentBooksContainer()->addItem(QList<ZNTViewableItemRef>(outcome.books.begin(), outcome.books.end()));
    };
    window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    ASSERT_TRUE(waitFor([&] { return shelf->count() == 60; }));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->controls().ZNTSearchLibrary->setFocus();          // the keyboard elsewhere before the click
    ASSERT_FALSE(shelf->hasFocus());
    ASSERT_FALSE(shelf->scrollView()->isHidden());
    const int columns = shelf->p_cellsColumns();
    ASSERT_GE(columns, 2);

    QTest::mouseClick(shelf, Qt::LeftButton, Qt::NoModifier, shelf->cellRect(0, 1).center());
    EXPECT_EQ(shelf->activeItemIndex(), 1);
    EXPECT_TRUE(shelf->hasFocus()) << "focus on " << (QApplication::focusWidget()
                                                           ? QApplication::focusWidget()->metaObject()->className()
                                                           : "nothing");
    const auto press = [&](Qt::Key key) { QTest::keyClick(window->windowHandle(), key); };
    press(Qt::Key_Right);
    EXPECT_EQ(shelf->activeItemIndex(), 2);
    press(Qt::Key_Down);
    EXPECT_EQ(shelf->activeItemIndex(), 2 + columns);
    window->p_guiHandleReportDisplay(false);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("(60 books, 1 selected)"))) << window->windowTitle().toStdString();
    press(Qt::Key_PageDown);
    EXPECT_GT(shelf->scrollView()->value(), 0);
    press(Qt::Key_End);
    EXPECT_EQ(shelf->scrollView()->value(), shelf->scrollView()->maximum());
    EXPECT_EQ(shelf->activeItemIndex(), 2 + columns) << "scrolling leaves the selection";
    saveScreenshot(window, QStringLiteral("library-shelf-keys-end"));
    press(Qt::Key_Home);
    EXPECT_EQ(shelf->scrollView()->value(), 0);
}

// The list's Title column: what the others leave at the design width; at
// the window's smallest width the others give way first, so that titles
// stay readable.
TEST_F(LibraryWindowTest, TheListsTitleColumnStaysReadableAtTheSmallestWidth)
{
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("The Narrow Shelf Of Titles"), 3));
    window->p_guiHandleViewChange(BooksView::List);
    record(window).listArrived = [window](const AppDatabaseTask::Outcome& outcome) {
        window->currentBooksContainer()->addItem(QList<ZNTViewableItemRef>(outcome.books.begin(), outcome.books.end()));
    };
    window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
    ASSERT_TRUE(waitFor([&] { return window->controls().ListResources->count() == 3; }));
    ListBooks* list = window->controls().ListResources;
    QHeaderView* header = list->header();
    const auto widths = [&] {
        QList<int> all;
        for (int column = 0; column < ListBooks::columnCount; ++column)
            all << header->sectionSize(column);
        return all;
    };
    const auto total = [&] {
        int sum = 0;
        for (int width : widths())
            sum += width;
        return sum;
    };

    resizeContent(window, QSize(1206, 742));
    ASSERT_TRUE(waitFor([&] { return total() == list->viewport()->width(); }));
    EXPECT_EQ(widths().mid(1), (QList<int>{180, 110, 90, 150, 90, 70})) << "the others as designed";
    EXPECT_GT(header->sectionSize(ListBooks::title), ListBooks::kTitleMinimumWidth);
    // The person widens Genre: Title gives what Genre takes, while it can.
    const int before = header->sectionSize(ListBooks::title);
    header->resizeSection(ListBooks::genre, 150);
    EXPECT_EQ(header->sectionSize(ListBooks::genre), 150);
    EXPECT_EQ(header->sectionSize(ListBooks::title), before - 40);
    header->resizeSection(ListBooks::genre, 600);
    EXPECT_EQ(header->sectionSize(ListBooks::title), ListBooks::kTitleMinimumWidth) << "but not below its minimum";
    header->resizeSection(ListBooks::genre, 110);

    resizeContent(window, QSize(LibraryViewerWind::kMinimumWidth, LibraryViewerWind::kMinimumHeight));
    EXPECT_TRUE(waitFor([&] { return total() == list->viewport()->width(); })) << "the columns span the list";
    EXPECT_GE(header->sectionSize(ListBooks::title), ListBooks::kTitleMinimumWidth)
        << "Title " << header->sectionSize(ListBooks::title) << " of " << list->viewport()->width();
    for (int column = ListBooks::authors; column < ListBooks::columnCount; ++column) {
        EXPECT_LT(header->sectionSize(column), ListBooks::kColumnWidths[column]) << "column " << column << " gave way";
        EXPECT_GE(header->sectionSize(column), ListBooks::kColumnMinimumWidths[column]) << "column " << column;
    }
    // The first title, in full, in its cell.
    ASSERT_TRUE(waitFor([&] { return !list->cellText(0, ListBooks::title).isEmpty(); }));
    const QString first = list->cellText(0, ListBooks::title);
    EXPECT_LT(list->fontMetrics().horizontalAdvance(first) + list->defaultIconSize().width() + 8,
              header->sectionSize(ListBooks::title))
        << first.toStdString();
    saveScreenshot(window, QStringLiteral("library-list-smallest-width"));
}

} // namespace

#include "LibraryWindowTest.moc"

// At its smallest, at the foot of the screen, the side bar's gear opens its
// menu inside the screen, every entry down to Delete on it.
TEST_F(LibraryWindowTest, TheGearsMenuOpensInsideTheScreen)
{
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    LibraryViewerWind* window = openLoaded(makeLibrary(QStringLiteral("Gear"), 2));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
    window->move(area.left() + 40, area.bottom() + 1 - window->frameGeometry().height());
    QCoreApplication::processEvents();
    QRect opened;
    QStringList entries;
    ZNTMenuPopup::testOnlySetAnswer([&](QMenu* menu, const QPoint& at) -> QAction* {
        opened = QRect(at, menu->sizeHint());
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << action->text().remove(u'&');
        return nullptr;
    });
    const auto restore = qScopeGuard([] { ZNTMenuPopup::testOnlySetAnswer({}); });
    ZNTButtonIconView* gear = window->controls().ZNTButtonOptions;
    ASSERT_TRUE(gear->isVisible());
    QTest::mouseClick(gear, Qt::LeftButton, {}, gear->rect().center());
    ASSERT_TRUE(opened.isValid()) << "the menu opened";
    EXPECT_TRUE(entries.contains(QStringLiteral("Delete"))) << entries.join(u'|').toStdString();
    EXPECT_TRUE(area.contains(opened)) << "menu at " << opened.x() << "," << opened.y() << " " << opened.width()
                                       << "x" << opened.height() << "; screen " << area.height() << " high";
}

// A library used in a window as large as a 1920 x 1080 screen opens on a
// smaller screen (and on that one again) fitted to it: under a window
// manager whose frame has a 20-pixel title bar, the whole frame with its
// title bar and buttons lies in the available area, and so does the search
// field at the toolbar's right end.
TEST_F(LibraryWindowTest, BoundsSavedOnALargerScreenAreFittedToTheScreenItOpensOn)
{
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    const SizedScreen::TitledFrames frames;
    const QMargins manager = frames.margins;
    const QString folder = makeLibrary(QStringLiteral("Large"), 2);
    {
        AppDatabaseSettings settings(FolderItem(folder + QStringLiteral("/info.plist")));
        settings.setLibraryWindowCoord(QRect(1, 20, 1920, 1080));
        ASSERT_TRUE(settings.write());
    }
    LibraryViewerWind* window = openLoaded(folder);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window is placed again as it shows, and the window system tells
    // each new geometry through the event loop: on a busy machine the last
    // of them may still be on its way when the window is exposed.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::qWaitFor([&] {
        const QRect placed = window->geometry().marginsAdded(manager);
        return area.contains(placed) && placed.top() == area.top();
    }, 5000);
    const QRect frame = window->geometry().marginsAdded(manager);
    EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    EXPECT_EQ(frame.top(), area.top()) << "the title bar at the top of the screen";
    const QRect field(window->controls().ZNTSearchLibrary->mapToGlobal(QPoint()), window->controls().ZNTSearchLibrary->size());
    EXPECT_TRUE(area.contains(field)) << "the search field from " << field.left() << " to " << field.right();
    saveScreenshot(window, QStringLiteral("library-window-fitted-%1").arg(area.width()));
}
