// Closing a library window lets its library go, as a person uses it: a
// library with a collection opened beside the default one, books imported
// through the import pane, the window in front (so the menu bar lists its
// collections), then closed. Afterwards nothing of the application holds
// the window's AppDatabase, no file of its folder is open in the process,
// and the menu bar lists no collection of it.
#include "shell/AppShellTestSupport.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/ImportFixtures.h"
#include "support/OpenFiles.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/import/BooksImportView.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"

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
