// A library window that goes (deleted at once, as a quit deletes it, or
// closed) in the middle of what a person does with it: a row of the side
// bar chosen, books selected in the shelf or the list, the keyboard in a
// search field, a card or the busy overlay shown, a menu built. Whatever
// its views still do as they go reaches nothing of the window that has gone
// (the sanitizer build sees it).
#include "ui/library/LibraryWindowSupport.h"

#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/ListBooks.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QSet>
#include <QScopeGuard>

namespace {

class LibraryWindowTeardown : public LibraryWindowFixture {
protected:
    LibraryViewerWind* openShown(const QString& name, int books)
    {
        QStringList titles;
        for (int i = 0; i < books; ++i)
            titles << QStringLiteral("%1 %2").arg(name).arg(i + 1);
        const QString folder = root.path() + u'/' + name;
        (void)libraryWithOneFileEach(folder, titles, true);
        auto* window = openWindow<LibraryViewerWind>(folder);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
};

// The list in front showing the shelf's books, every one selected.
void listInFront(LibraryViewerWind& window)
{
    const QList<ZNTViewableItemRef> items = window.controls().LibraryTeque->items();
    window.p_guiHandleViewChange(BooksView::List);
    window.controls().ListResources->addItem(items);
    window.controls().ListResources->selectAll();
}

struct StateRow {
    const char* what;
    std::function<void(LibraryViewerWind& window)> enter;
};

const StateRow kStates[] = {
    {"a side bar row chosen",
     [](LibraryViewerWind& w) { w.controls().ListOrganizer->setListIndex(1); }},
    {"the shelf's books selected",
     [](LibraryViewerWind& w) {
         w.controls().LibraryTeque->addItem(w.controls().LibraryTeque->items());
         w.controls().LibraryTeque->selectAll();
     }},
    {"the list in front, its books selected", [](LibraryViewerWind& w) { listInFront(w); }},
    {"the keyboard in the side bar's search field",
     [](LibraryViewerWind& w) {
         QApplication::setActiveWindow(&w);
         w.controls().ZNTSearchLists->show();
         w.controls().ZNTSearchLists->textPart()->setFocus();
         w.controls().ZNTSearchLists->setText(QStringLiteral("Ann"));
     }},
    {"the keyboard in the library's search field",
     [](LibraryViewerWind& w) {
         QApplication::setActiveWindow(&w);
         w.controls().ZNTSearchLibrary->textPart()->setFocus();
         w.controls().ZNTSearchLibrary->setText(QStringLiteral("Dune"));
     }},
    {"the busy overlay shown", [](LibraryViewerWind& w) { w.floatingViews().showBusyOverlay(&w, QStringLiteral("Busy")); }},
    {"a book's card shown",
     [](LibraryViewerWind& w) {
         const QList<ZNTViewableItemRef> items = w.controls().LibraryTeque->items();
         if (!items.isEmpty())
             w.cards().showCard(QVariant::fromValue(items.first()), QPoint(20, 20));
     }},
    {"a book's menu popped up",
     [](LibraryViewerWind& w) {
         listInFront(w);
         Q_EMIT w.controls().ListResources->customContextMenuRequested(QPoint(10, 10));
     }},
};

} // namespace

TEST_F(LibraryWindowTeardown, AWindowThatGoesMidUseReachesNoPieceOfIt)
{
    int opened = 0;
    for (const StateRow& row : kStates) {
        for (const bool deletedAtOnce : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (deletedAtOnce ? ", deleted at once" : ", closed"));
            LibraryViewerWind* window = openShown(QStringLiteral("Lib%1").arg(++opened), 3);
            const QPointer<LibraryViewerWind> alive(window);
            window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
            ASSERT_TRUE(waitFor([&] { return window->controls().LibraryTeque->count() == 3; }));
            row.enter(*window);
            QCoreApplication::processEvents();
            if (deletedAtOnce) {
                delete window;
            } else {
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->close();
            }
            ASSERT_TRUE(waitFor([&] {
                deleteClosed();
                return alive.isNull();
            }));
            QCoreApplication::processEvents();
        }
    }
}

// Windows opened on libraries and closed or deleted at once, at every step
// of their opening (before the load has begun on the task, while it runs,
// once it has reported), many at a time.
TEST_F(LibraryWindowTeardown, ManyWindowsOpenedAndClosedFastAllGo)
{
    QStringList folders;
    for (int i = 0; i < 4; ++i) {
        const QString folder = root.path() + QStringLiteral("/Fast%1").arg(i);
        (void)libraryWithOneFileEach(folder, {QStringLiteral("A%1").arg(i), QStringLiteral("B%1").arg(i)}, true);
        folders << folder;
    }
    for (int round = 0; round < 3; ++round) {
        for (int spins = 0; spins < 6; ++spins) {
            SCOPED_TRACE("round " + std::to_string(round) + ", spins " + std::to_string(spins));
            QList<QPointer<LibraryViewerWind>> opened;
            for (const QString& folder : folders) {
                auto* window = new LibraryViewerWind(FolderItem(folder), QString());
                opened.append(window);
            }
            for (int i = 0; i < spins; ++i)
                QCoreApplication::processEvents();
            for (qsizetype i = 0; i < opened.size(); ++i) {
                if (!opened.at(i))
                    continue;
                if ((i + round) % 2 == 0) {
                    delete opened.at(i).data();
                } else {
                    opened.at(i)->setAttribute(Qt::WA_DeleteOnClose);
                    opened.at(i)->close();
                }
            }
            ASSERT_TRUE(waitFor([&] {
                deleteClosed();
                return std::all_of(opened.cbegin(), opened.cend(), [](const auto& w) { return w.isNull(); });
            }));
        }
    }
    SettingsWriter::waitForPending();
}

// The window goes while a menu of its side bar is open (a quit, or its
// close's settings write answered while the menu's loop runs).
TEST_F(LibraryWindowTeardown, AWindowThatGoesWhileASideBarMenuIsOpen)
{
    LibraryViewerWind* window = openShown(QStringLiteral("Menu"), 2);
    const QPointer<LibraryViewerWind> alive(window);
    bool opened = false;
    ZNTMenuPopup::testOnlySetAnswer([&](QMenu*, const QPoint&) -> QAction* {
        opened = true;
        delete window;
        return nullptr;
    });
    const auto restore = qScopeGuard([] { ZNTMenuPopup::testOnlySetAnswer({}); });
    ZNTButtonIconView* gear = window->controls().ZNTButtonOptions;
    QTest::mousePress(gear, Qt::LeftButton, {}, gear->rect().center()); // the menu opens on the press
    EXPECT_TRUE(opened);
    EXPECT_TRUE(alive.isNull());
}

// A book's menu popped up over a window that goes: an entry chosen before
// the menu itself has gone reaches nothing of the window.
TEST_F(LibraryWindowTeardown, ABooksMenuChosenAfterItsWindowWent)
{
    LibraryViewerWind* window = openShown(QStringLiteral("Popped"), 2);
    window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
    ASSERT_TRUE(waitFor([&] { return window->controls().LibraryTeque->count() == 2; }));
    listInFront(*window);
    const QSet<QMenu*> before = [] {
        QSet<QMenu*> menus;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menus.insert(menu);
        return menus;
    }();
    Q_EMIT window->controls().ListResources->customContextMenuRequested(QPoint(10, 10));
    QPointer<QMenu> popped;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible() && !before.contains(menu))
            popped = menu;
    ASSERT_TRUE(popped);
    QList<QPointer<QAction>> entries;
    for (QAction* action : popped->actions())
        if (!action->isSeparator() && action->isEnabled() && !action->menu())
            entries.append(action);
    ASSERT_FALSE(entries.isEmpty());
    delete window;
    for (const QPointer<QAction>& entry : entries)
        if (entry)
            entry->trigger();
}

// The window goes while books dragged out of its shelf are in flight (the
// drag's loop runs the window's events): the shelf that began the drag
// does nothing more once it has returned.
TEST_F(LibraryWindowTeardown, AWindowThatGoesWhileItsBooksAreDragged)
{
    LibraryViewerWind* window = openShown(QStringLiteral("Dragged"), 2);
    window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    ASSERT_TRUE(waitFor([&] { return shelf->count() == 2; }));
    // The drag's loop, in which the window is closed and goes (its close's
    // settings write answered there).
    class GoingOpenings final : public LibraryBookOpenings {
    public:
        GoingOpenings(LibraryViewerWind& window, bool& started)
            : LibraryBookOpenings(&window, window.bookOpenings().host()), mWindow(window), mStarted(started)
        {
        }
        void startDrag(QDrag*) override
        {
            mStarted = true;
            LibraryViewerWind* window = &mWindow;
            QEventLoop loop;
            QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
            QTimer::singleShot(0, window, [window] {
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->close();
            });
            loop.exec();                             // this piece has gone with the window
        }

    private:
        LibraryViewerWind& mWindow;
        bool& mStarted;
    };
    bool started = false;
    window->testOnlySetBookOpenings(new GoingOpenings(*window, started));
    const QPointer<LibraryViewerWind> alive(window);
    const QPoint from = shelf->cellRect(0, 0).center();
    QTest::mousePress(shelf, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 40)), shelf->mapToGlobal(QPointF(from + QPoint(40, 40))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shelf, &move);
    EXPECT_TRUE(started);
    EXPECT_TRUE(alive.isNull()) << "the window went in the drag's loop";
}
