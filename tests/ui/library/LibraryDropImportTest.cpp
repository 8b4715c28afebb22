// What is dropped on a library window becomes an import: files and folders
// start the window's import, the items after the first go to the pane, a
// drop with nothing usable beeps, and items dropped elsewhere wait while the
// window is busy.
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryDropImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A drop import over a plain window, whose host and openings note what they are asked.
struct NotedDropImport final : LibraryDropImport::Host, LibraryBookOpeningsCalls {
    explicit NotedDropImport(const AppDatabaseRef& library) { drops.setLibrary(library); }
    void beginImport(const ImportRequest& request) override
    {
        const FolderItem item = std::get<FolderItem>(request.source);
        noted << QStringLiteral("import(%1,%2)").arg(qint64(request.kind)).arg(QFileInfo(item.path()).fileName());
    }
    void read(const AppBookRef&) override {}
    void startDrag(QDrag*) override {}
    bool databaseBusy() override { return busy; }
    void beep() override { noted << QStringLiteral("beep"); }
    void importFurther(const QList<FolderItem>& items) override
    {
        noted << QStringLiteral("further(%1)").arg(items.size());
    }

    QWidget window;
    LibraryDropImport drops{&window, *this, {*this}};
    bool busy = false;
    QStringList noted;
};

} // namespace

class LibraryDropImportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    AppDatabaseRef library()
    {
        return libraryWithOneFileEach(root.path() + QStringLiteral("/Lib"), {QStringLiteral("Dune")}, false);
    }
    QString file(const char* name) { return writeFile(root.path() + u'/' + QLatin1String(name), "book"); }

    QTemporaryDir root;
};

TEST_F(LibraryDropImportTest, DroppedFilesStartTheImportAndTheRestGoToThePane)
{
    NotedDropImport noted(library());
    const QString a = file("a.epub");
    const QString b = file("b.epub");
    const QString calibre = root.path() + QStringLiteral("/My calibre books");
    QDir().mkpath(calibre);
    struct Row {
        const char* why;
        QList<QUrl> urls;
        QStringList noted;
    };
    const Row rows[] = {
        {"one file", {QUrl::fromLocalFile(a)}, {"import(0,a.epub)"}},
        {"a calibre folder is kind 1", {QUrl::fromLocalFile(calibre)}, {"import(1,My calibre books)"}},
        {"a gone file is left out, the first there opens the pane",
         {QUrl::fromLocalFile(root.path() + QStringLiteral("/gone.epub")), QUrl::fromLocalFile(b),
          QUrl::fromLocalFile(a)},
         {"import(0,b.epub)", "further(1)"}},
        {"nothing there: a beep", {QUrl::fromLocalFile(root.path() + QStringLiteral("/gone.epub"))}, {"beep"}},
        {"no files at all: a beep", {}, {"beep"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        noted.noted.clear();
        QMimeData data;
        data.setUrls(r.urls);
        noted.drops.drop(&data, false);
        EXPECT_EQ(noted.noted, r.noted);
    }
}

TEST_F(LibraryDropImportTest, ItemsDroppedElsewhereWaitWhileTheWindowIsBusy)
{
    NotedDropImport noted(library());
    const QString a = file("a.epub");
    const QString b = file("b.epub");
    noted.busy = true;
    noted.drops.enqueue(FolderItem(a));
    noted.drops.enqueue(FolderItem(root.path() + QStringLiteral("/gone.epub"))); // a missing item is ignored
    noted.drops.enqueue(FolderItem(b));
    EXPECT_TRUE(noted.noted.isEmpty()) << "nothing while busy";
    EXPECT_TRUE(noted.drops.hasQueued());
    noted.drops.handOnQueued();
    EXPECT_TRUE(noted.noted.isEmpty()) << "still busy";

    noted.busy = false;
    noted.drops.handOnQueued();
    ASSERT_EQ(noted.noted.size(), 2);
    EXPECT_TRUE(noted.noted.at(0).endsWith(QStringLiteral(",a.epub)"))) << "in the order dropped";
    EXPECT_TRUE(noted.noted.at(1).endsWith(QStringLiteral(",b.epub)")));
    EXPECT_FALSE(noted.drops.hasQueued());

    // Released: what waits is dropped, and nothing new is taken.
    noted.noted.clear();
    noted.busy = true;
    noted.drops.enqueue(FolderItem(a));
    noted.drops.release();
    noted.busy = false;
    noted.drops.enqueue(FolderItem(b));
    noted.drops.handOnQueued();
    EXPECT_TRUE(noted.noted.isEmpty());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a)});
    noted.drops.drop(&data, false);
    EXPECT_TRUE(noted.noted.isEmpty()) << "a released import takes no drop";
}

TEST_F(LibraryDropImportTest, WithoutALibraryADropIsIgnored)
{
    NotedDropImport noted(nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("a.epub"))});
    noted.drops.drop(&data, false);
    noted.drops.importBooks({QStringLiteral("x")}, false);
    EXPECT_TRUE(noted.noted.isEmpty());
    EXPECT_TRUE(noted.drops.imports().isEmpty());
}

// A drop import that goes (its window closing, a stand-in put in its place)
// takes its hold on the views with it: a drop on a view it took drops on
// reaches neither it nor its host afterwards, and the one in its place takes it.
TEST_F(LibraryDropImportTest, ADropImportThatGoesLeavesNothingOnItsViews)
{
    const AppDatabaseRef lib = library();
    NotedDropImport noted(lib);
    QWidget view;
    auto* first = new LibraryDropImport(&noted.window, noted, {noted});
    first->setLibrary(lib);
    first->acceptDropsOn(&view);
    view.resize(100, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("a.epub"))});
    // As the platform delivers a drag: to the view's window, entering first.
    const auto dropOnView = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.windowHandle(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.windowHandle(), &drop);
    };
    dropOnView();
    ASSERT_EQ(noted.noted.size(), 1) << "the drop on the view began its import";

    delete first;
    noted.noted.clear();
    dropOnView();
    EXPECT_TRUE(noted.noted.isEmpty()) << "nothing of the drop import that went answers";

    noted.drops.acceptDropsOn(&view);
    dropOnView();
    EXPECT_EQ(noted.noted.size(), 1) << "the one in its place takes the drop";
}
