// What reaches the import pane in the running application, by each way an
// import is asked for: a drop on the library window (a folder, a file, a
// calibre-named folder, a book package's folder, a book folder with OPF
// metadata, another library's folder, a folder named like an address, many
// items at once), a file or folder handed over to the program, and the
// File menu's import commands. Each lists the books its source holds, read
// the way its kind reads them; what holds none closes the pane and says so.
#include "AppShellTestSupport.h"

#include "base/ExportKind.h"
#include "database/records/DBResourceFormat.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/ImportFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/import/BooksImportView.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuItem.h"
#include "ui/library/LibraryWindowSupport.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <optional>

namespace {

class ImportRequestsInApp : public RunningAppFixture {
protected:
    void SetUp() override
    {
        RunningAppFixture::SetUp();
        AppBookReaders::installStandardReaders();    // as the program's start-up does
        window = libraryWindows().value(0);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        for (BooksImportView* pane : window ? window->findChildren<BooksImportView*>() : QList<BooksImportView*>())
            pane->dismiss();
        RunningAppFixture::TearDown();
    }

    QString place(const QString& relative) const { return mPlace.path() + u'/' + relative; }
    // An EPUB at relative whose own title is its base name.
    QString epub(const QString& relative) const { return importfixtures::writeEpub(place(relative)); }
    // A book titled title whose one file is an EPUB titled by its file name
    // (fileTitle), exported into folder in the layout kind: the folder it made.
    QString exported(const QString& folder, const QString& title, const QString& fileTitle, ExportKind kind) const
    {
        const QString file = epub(QStringLiteral("files/%1.epub").arg(fileTitle));
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        const auto book = std::make_shared<AppBook>(record);
        book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(file), QString()));
        QDir().mkpath(place(folder));
        const FolderItem made = book->exportBook(FolderItem(place(folder)), kind);
        EXPECT_FALSE(made.isNull()) << title.toStdString();
        return made.path();
    }

    // The window's own drop of paths on its shelf, as the file manager's.
    void dropOnWindow(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        ZNTShelfView* shelf = window->controls().LibraryTeque;
        QPointF at;
        // The shelf takes drops once it is laid out where the point falls.
        EXPECT_TRUE(spinUntil([&] {
            at = shelf->mapTo(window, QPoint(shelf->width() / 2, shelf->height() / 2));
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window->windowHandle(), &enter);
            return enter.isAccepted();
        })) << "the window takes no drop";
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &drop);
    }
    // The File menu's entry named name, chosen with the folder chooser answering folder.
    bool chooseFromMenu(const char* name, const QString& folder)
    {
        answerer->files = {folder};
        const MenuItemRef entry = MainMenuBar::shared().find(QString::fromLatin1(name));
        return entry && window->p_handleMenuAction(*entry);
    }

    // The pane shown over the window once its scans (at least scans of them)
    // have ended: its rows' titles, sorted; "closed: ..." with what was said
    // when the pane closed instead.
    QStringList listed(int scans)
    {
        QPointer<BooksImportView> pane;
        QStringList said;
        const bool settled = QTest::qWaitFor([&] {
            pane = nullptr;
            for (BooksImportView* shown : window->findChildren<BooksImportView*>())
                if (shown->isVisible() && !shown->isClosed())
                    pane = shown;
            if (pane)
                return pane->tasksEnded() >= scans && !pane->isTaskRunning();
            said.clear();
            for (const DialogService::Alert& alert : answerer->alerts)
                said << alert.message;
            for (const ErrorReport& report : mErrors->reports())
                said << report.message;
            return !said.isEmpty();
        }, 20000);
        if (!settled) {
            return {QStringLiteral("(nothing settled)")};
        }
        if (!pane)
            return {QStringLiteral("closed: ") + said.join(u'|')};
        QStringList titles;
        for (int row = 0; row < pane->controls().list->count(); ++row)
            titles.append(pane->itemAt(row)->title());
        titles.sort();
        pane->dismiss();
        (void)spinUntil([&] { return !pane || !pane->isVisible(); });
        return titles;
    }

    QTemporaryDir mPlace;
    std::optional<ScopedErrorRecorder> mErrors;
    LibraryViewerWind* window = nullptr;
};

} // namespace

TEST_F(ImportRequestsInApp, EachWayInListsTheBooksOfItsSourceReadAsItsKind)
{
    epub(QStringLiteral("Shelf/Alpha.epub"));
    epub(QStringLiteral("Shelf/deeper/Beta.epub"));
    epub(QStringLiteral("Loose.epub"));
    epub(QStringLiteral("Second.epub"));
    // Calibre's layout read as a calibre folder: the OPF's title, not the file's.
    exported(QStringLiteral("My Calibre Library"), QStringLiteral("Cal Described"), QStringLiteral("cal-file"),
             ExportKind::CalibreFolder);
    // A package's folder dropped: the packages of its parent, each as its metadata says.
    const QString package = exported(QStringLiteral("Packages"), QStringLiteral("Pkg Described"),
                                     QStringLiteral("pkg-file"), ExportKind::AppFolder);
    exported(QStringLiteral("Packages"), QStringLiteral("Pkg Sibling"), QStringLiteral("sibling-file"),
             ExportKind::AppFolder);
    // One book folder with OPF metadata, its folder not named calibre.
    const QString opfBook = exported(QStringLiteral("Opf Shelf"), QStringLiteral("Opf Described"),
                                     QStringLiteral("opf-file"), ExportKind::CalibreFolder);
    epub(QStringLiteral("http:%2F%2Fexample.org%3Fq=1#top/Addressed.epub"));
    epub(QStringLiteral("file:Named/Schemed.epub"));
    const FolderItem emptyLibrary = app.p_createLibraryFolder(FolderItem(place(QString())), QStringLiteral("Empty"));
    ASSERT_FALSE(emptyLibrary.isNull());
    const QString otherLibrary = place(QStringLiteral("Other Library"));
    ASSERT_TRUE(libraryWithOneFileEach(otherLibrary, {QStringLiteral("Kept A"), QStringLiteral("Kept B")}, false));

    struct Row {
        const char* why;
        std::function<void()> ask;
        int scans;
        QStringList titles;                          // sorted; "closed: ..." when the pane closes
    };
    const Row rows[] = {
        {"a folder, dropped", [&] { dropOnWindow({place(QStringLiteral("Shelf"))}); }, 1,
         {QStringLiteral("Alpha"), QStringLiteral("Beta")}},
        {"one file, dropped", [&] { dropOnWindow({place(QStringLiteral("Loose.epub"))}); }, 1,
         {QStringLiteral("Loose")}},
        {"a calibre-named folder, dropped", [&] { dropOnWindow({place(QStringLiteral("My Calibre Library"))}); }, 1,
         {QStringLiteral("Cal Described")}},
        {"a book package's folder, dropped", [&] { dropOnWindow({package}); }, 1,
         {QStringLiteral("Pkg Described"), QStringLiteral("Pkg Sibling")}},
        {"a book folder with OPF metadata, dropped: walked as a folder", [&] { dropOnWindow({opfBook}); }, 1,
         {QStringLiteral("opf-file")}},
        {"a folder named like an address, dropped",
         [&] { dropOnWindow({place(QStringLiteral("http:%2F%2Fexample.org%3Fq=1#top"))}); }, 1,
         {QStringLiteral("Addressed")}},
        {"a folder named with a scheme, dropped", [&] { dropOnWindow({place(QStringLiteral("file:Named"))}); }, 1,
         {QStringLiteral("Schemed")}},
        {"another library's folder, dropped: walked as a folder", [&] { dropOnWindow({emptyLibrary.path()}); }, 1,
         {QStringLiteral("closed: No books were found.")}},
        {"many items at once, dropped: one pane lists them all",
         [&] {
             dropOnWindow({place(QStringLiteral("Loose.epub")), place(QStringLiteral("Shelf")),
                           place(QStringLiteral("My Calibre Library")), place(QStringLiteral("Second.epub"))});
         },
         4,
         {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Cal Described"), QStringLiteral("Loose"),
          QStringLiteral("Second")}},
        {"one file, handed over", [&] { app.Event_OpenDocument(FolderItem(place(QStringLiteral("Loose.epub")))); }, 1,
         {QStringLiteral("Loose")}},
        {"a book package's folder, handed over", [&] { app.Event_OpenDocument(FolderItem(package)); }, 1,
         {QStringLiteral("Pkg Described"), QStringLiteral("Pkg Sibling")}},
        {"a calibre-named folder, handed over",
         [&] { app.Event_OpenDocument(FolderItem(place(QStringLiteral("My Calibre Library")))); }, 1,
         {QStringLiteral("Cal Described")}},
        {"the menu's books in a folder", [&] { ASSERT_TRUE(chooseFromMenu("FileImportFromFolder", place(QStringLiteral("Shelf")))); },
         1, {QStringLiteral("Alpha"), QStringLiteral("Beta")}},
        {"the menu's books in a folder, given a file",
         [&] { ASSERT_TRUE(chooseFromMenu("FileImportFromFolder", place(QStringLiteral("Loose.epub")))); }, 1,
         {QStringLiteral("Loose")}},
        {"the menu's application library", [&] { ASSERT_TRUE(chooseFromMenu("FileImportFromAppLibrary", otherLibrary)); },
         1, {QStringLiteral("Kept A"), QStringLiteral("Kept B")}},
        {"the menu's application library, given this one",
         [&] { ASSERT_TRUE(chooseFromMenu("FileImportFromAppLibrary", window->libraryFolder().path())); }, 0,
         {QStringLiteral("closed: The chosen folder is not another library of the application.")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        answerer->alerts.clear();
        mErrors.emplace();
        r.ask();
        EXPECT_EQ(listed(r.scans).join(u',').toStdString(), r.titles.join(u',').toStdString());
    }
}

// The window or the pane closed while what the window asked is on its way
// (a drop's folder still walked, another library still read on a worker):
// what goes takes the pane along, and what comes back later reaches nothing.
TEST_F(ImportRequestsInApp, AWindowOrPaneClosedWithItsImportOnItsWayTakesThePaneAlong)
{
    QStringList titles;
    for (int i = 0; i < 300; ++i)
        titles.append(QStringLiteral("Book %1").arg(i, 3, 10, QLatin1Char('0')));
    for (const QString& title : titles)
        epub(QStringLiteral("Many/%1.epub").arg(title));
    const QString otherLibrary = place(QStringLiteral("Other Library"));
    ASSERT_TRUE(libraryWithOneFileEach(otherLibrary, titles, false));

    struct Row {
        const char* why;
        std::function<void()> ask;
        bool closeWindow;                            // else the pane alone
    };
    const Row rows[] = {
        {"a dropped folder walked, the window closed", [&] { dropOnWindow({place(QStringLiteral("Many"))}); }, true},
        {"another library read, the window closed",
         [&] { ASSERT_TRUE(chooseFromMenu("FileImportFromAppLibrary", otherLibrary)); }, true},
        {"a dropped folder walked, the pane closed", [&] { dropOnWindow({place(QStringLiteral("Many"))}); }, false},
        {"another library read, the pane closed",
         [&] { ASSERT_TRUE(chooseFromMenu("FileImportFromAppLibrary", otherLibrary)); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FolderItem folder = app.p_createLibraryFolder(FolderItem(place(QString())), QString::fromLatin1(r.why));
        ASSERT_FALSE(folder.isNull());
        app.pp_libraryLoad(folder, QString::fromLatin1(r.why));
        window = waitForLibraryWindowOn(folder);
        ASSERT_TRUE(window);
        r.ask();
        QPointer<BooksImportView> pane = window->findChild<BooksImportView*>();
        ASSERT_TRUE(pane && pane->isTaskRunning()) << "the import is on its way";
        QPointer<LibraryViewerWind> closing = window;
        if (r.closeWindow)
            window->close();
        else
            pane->dismiss();
        EXPECT_TRUE(spinUntil([&] { return !pane && (!r.closeWindow || !closing); })) << "the pane goes";
        // What the workers still hand back comes to nothing.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (LibraryViewerWind* shown : libraryWindows())
            EXPECT_TRUE(shown->findChildren<BooksImportView*>().isEmpty()) << "no pane left";
        if (closing)
            closing->close();
        EXPECT_TRUE(spinUntil([&] { return !closing; }));
        window = libraryWindows().value(0);
    }
}
