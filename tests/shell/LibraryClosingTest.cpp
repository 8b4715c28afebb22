// Closing a library window lets its library go, as a person uses it: a
// library with a collection opened beside the default one, books imported
// through the import pane, the window in front (so the menu bar lists its
// collections), then closed. Afterwards nothing of the application holds
// the window's AppDatabase, no file of its folder is open in the process,
// and the menu bar lists no collection of it.
#include "shell/AppShellTestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/AppDatabaseSettings.h"
#include "services/import/AppBooksImport.h"
#include "services/import/AppImportJob.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/LibraryDropImport.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/ImportFixtures.h"
#include "support/OpenFiles.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/import/BooksImportView.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"

#include <QScopeGuard>
#include <QSemaphore>

namespace {

class LibraryClosing : public RunningAppFixture {
protected:
    // A window on a new library named name that holds one collection.
    LibraryViewerWind* openLibraryWithACollection(const QString& name)
    {
        const FolderItem folder = app.p_createLibraryFolder(FolderItem(home.path()), name);
        {
            auto db = std::make_shared<AppDatabase>();
            EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(folder)));
            EXPECT_TRUE(LibraryCollections(*db).updateCollections(std::make_shared<AppBookCollection>(QStringLiteral("Fiction"))));
        }
        app.pp_libraryLoad(folder, name);
        return waitForLibraryWindowOn(folder);
    }
    // Imports the count books of folder through the import pane, every row.
    void importFolder(LibraryViewerWind* window, const QString& folder, int count)
    {
        const ImportRequest request{ImportSource::Folder, FolderItem(folder)};
        ASSERT_TRUE(app.booksImportDisplay(window->currentLibrary(), request, window, QSize(900, 500)));
        QPointer<BooksImportView> pane = window->findChild<BooksImportView*>();
        ASSERT_TRUE(pane);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !pane || (!pane->isTaskRunning() && pane->controls().list->count() == count); }, 20000));
        ASSERT_TRUE(pane);
        pane->p_doImport(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane || pane->isClosed(); }, 60000));
    }
};

} // namespace

TEST_F(LibraryClosing, AClosedWindowsLibraryIsReleasedAndItsFilesClosed)
{
    // The fixture's recorder keeps what is posted (the library, the books
    // imported): here it must hold nothing the application would not.
    app.notificationCenter()->remove(&recorder);
    AppBookReaders::installStandardReaders();
    LibraryViewerWind* window = openLibraryWithACollection(QStringLiteral("Closing"));
    ASSERT_TRUE(window);
    const QString folder = window->libraryFolder().path();
    const std::weak_ptr<AppDatabase> library = window->currentLibrary();

    QTemporaryDir books;
    for (int i = 0; i < 4; ++i)
        importfixtures::writeEpub(books.path() + QStringLiteral("/Book %1.epub").arg(i));
    importFolder(window, books.path(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->currentBooksContainer()->items().size() == 4; }, 20000));

    MenuCommands::testOnlySetFrontWindow(window);
    QApplication::setActiveWindow(window);
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    ASSERT_TRUE(head);
    ASSERT_TRUE(QTest::qWaitFor([&] { return head->count() == 1; }, 20000)) << "the window's collection is listed";
    MenuCommands::testOnlySetFrontWindow(nullptr);
    ASSERT_TRUE(openFilesUnder(folder).contains(QStringLiteral("Folvane.fvl")));

    const QPointer<LibraryViewerWind> closing = window;
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closing.isNull();
    }, 20000));
    EXPECT_EQ(head->count(), 0) << "no entry of the closed window is left to choose";
    EXPECT_FALSE(head->enabled);
    // The import's and the readers' connections end on workers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.expired() && openFilesUnder(folder).isEmpty(); }, 20000));
    EXPECT_TRUE(library.expired()) << library.use_count() << " references left";
    EXPECT_TRUE(openFilesUnder(folder).isEmpty()) << openFilesUnder(folder).join(u',').toStdString();
    ASSERT_EQ(libraryWindows().size(), 1) << "the default library's window stays";
    EXPECT_TRUE(libraryWindows().first()->currentLibrary()->isValid());
}

// The program quits while books dropped from another library are being
// stored: the window goes at once, its drop's import goes on without it,
// and the application ends it before its own notification centre and
// settings writer go (after them, the import's end would post to a centre
// that is gone). The books stored are announced once and their import date
// reaches the library's settings file.
TEST_F(LibraryClosing, AQuitWithADropsImportRunningAnnouncesAndDatesItsBooksFirst)
{
    LibraryViewerWind* window = libraryWindows().first();
    ASSERT_TRUE(window && window->currentLibrary());
    const FolderItem folder = window->libraryFolder();

    const AppDatabaseRef source =
        libraryWithOneFileEach(home.path() + QStringLiteral("/Source"), {QStringLiteral("Dune"), QStringLiteral("Emma")}, false);
    LibraryBookDrag::Copies copies;
    const QStringList dragged = LibraryBookDrag::build(source->listOfBooks(BookDetail::Basic), copies).texts;
    ASSERT_EQ(dragged.size(), 2);

    // The first book's store waits until the window has gone.
    QSemaphore storing;
    QSemaphore go;
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step != AppBooksImport::Step::StoringBook)
            return;
        storing.release();
        go.acquire();
        go.release();                                // every later book goes on
    });
    const auto restore = qScopeGuard([&] {
        go.release();
        AppBooksImport::testOnlySetStepHook(nullptr);
    });
    window->dropImport().importBooks(dragged, false);
    ASSERT_EQ(window->dropImport().imports().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storing.available() > 0; }, 20000));

    class ClosedLetsGo final : public ZNTCoreNotificationLib::ZNTNotificationListener {
    public:
        explicit ClosedLetsGo(QSemaphore& go) : mGo(go) {}
        bool handleNotification(const QString& name, const QVariant&, const QVariant&) override
        {
            if (name == QLatin1String("windclosed") && !mLet) {
                mLet = true;
                mGo.release();
            }
            return false;
        }

    private:
        QSemaphore& mGo;
        bool mLet = false;
    } letGo(go);
    app.notificationCenter()->add(&letGo);
    recorder.names.clear();
    recorder.data.clear();
    app.quit();
    app.notificationCenter()->remove(&letGo);

    // The quit stops the import after the book being stored: one or both.
    ASSERT_EQ(recorder.count(QStringLiteral("importBooks")), 1) << "announced before the application went";
    const qsizetype at = recorder.names.indexOf(QStringLiteral("importBooks"));
    auto reopened = std::make_shared<AppDatabase>();
    ASSERT_TRUE(reopened->connect(AppDatabase::libraryConnector(folder)));
    const qsizetype stored = reopened->listOfBooks(BookDetail::Basic).size();
    EXPECT_GE(stored, 1);
    EXPECT_EQ(recorder.data.at(at).toList().size(), stored) << "exactly the books stored";
    const std::optional<QDateTime> dated = reopened->dbSettings()->lastImportDate();
    EXPECT_TRUE(dated && dated->isValid()) << "the import date is in the settings file";
}
