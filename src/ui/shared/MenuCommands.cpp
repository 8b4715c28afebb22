#include "ui/shared/MenuCommands.h"

#include "ui/shared/GuardedCall.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

void MenuHandlers::bind(const QString& name, Handler handler)
{
    const QString key = name.toCaseFolded();
    if (!mHandlers.contains(key))
        mOrder.append(name);
    mHandlers.insert(key, std::move(handler));
}

bool MenuHandlers::binds(const QString& name) const
{
    return mHandlers.contains(name.toCaseFolded());
}

bool MenuHandlers::run(const QString& name) const
{
    const auto found = mHandlers.constFind(name.toCaseFolded());
    return found != mHandlers.constEnd() && found.value() && found.value()();
}

QStringList MenuHandlers::names() const
{
    return mOrder;
}

namespace MenuCommands {

namespace {

const MenuHandlers* gApplicationHandlers = nullptr;
std::function<void()> gApplicationEnabler;
QPointer<QWidget> gTestFrontWindow;
bool gTestFrontWindowSet = false;
QPointer<QWidget> gMenuOwner;                        // the window whose menu bar opened the open menu
quint64 gMenuOpenings = 0;                           // top menus opened so far

// The window whose menu bar is opening entry's menu: the bar's active
// action is the menu's own while it pops the menu up. None for a submenu.
QWidget* barOwnerOf(MenuItem& entry)
{
    QAction* head = entry.menu()->menuAction();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(window);
        auto* bar = main ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
        if (bar && main->isVisible() && bar->activeAction() == head)
            return main;
    }
    return nullptr;
}

MenuWindow* frontMenuWindow()
{
    return dynamic_cast<MenuWindow*>(frontWindow());
}

// The control with the keyboard focus, or one holding it inside its window,
// that serves the command (a report viewer copies its own selection).
MenuWindow* focusedServer(const QString& name)
{
    for (QWidget* w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* server = dynamic_cast<MenuWindow*>(w); server && server->menuHandlers().binds(name))
            return server;
    }
    return nullptr;
}

void installRouting()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    MenuItem::setChooseHandler([](MenuItem& entry) { choose(entry); });
    MenuItem::setAboutToShowHandler([](MenuItem& entry) { enableBeforeShowing(entry); });
}

} // namespace

void setApplicationHandlers(const MenuHandlers* handlers, std::function<void()> enabler)
{
    gApplicationHandlers = handlers;
    gApplicationEnabler = std::move(enabler);
    installRouting();
}

QWidget* frontWindow()
{
    if (gTestFrontWindowSet)
        return gTestFrontWindow.data();
    if (gMenuOwner)
        return gMenuOwner.data();
    return QApplication::activeWindow();
}

void testOnlySetFrontWindow(QWidget* window)
{
    gTestFrontWindow = window;
    gTestFrontWindowSet = window != nullptr;
}

bool choose(MenuItem& entry)
{
    if (entry.isSeparator())
        return false;
    bool handled = false;
    runGuarded(entry.name.isEmpty() ? entry.plainText() : entry.name, [&] {
        if (entry.actionHandler && entry.actionHandler(entry)) {
            handled = true;
            return;
        }
        if (entry.name.isEmpty())
            return;
        if (MenuWindow* focused = focusedServer(entry.name)) {
            handled = focused->menuHandlers().run(entry.name);
            return;
        }
        if (MenuWindow* window = frontMenuWindow(); window && window->menuHandlers().binds(entry.name)) {
            handled = window->menuHandlers().run(entry.name);
            return;
        }
        if (gApplicationHandlers)
            handled = gApplicationHandlers->run(entry.name);
    });
    return handled;
}

void enableBeforeShowing(MenuItem& entry)
{
    if (QWidget* owner = barOwnerOf(entry)) {
        gMenuOwner = owner;
        ++gMenuOpenings;
    }
    runGuarded(QStringLiteral("menu enabling"), [] {
        if (gApplicationEnabler)
            gApplicationEnabler();
        if (MenuWindow* window = frontMenuWindow())
            window->enableMenuItems();
    });
    // The handlers may have changed any entry: the shown menu follows the model.
    for (const MenuItemRef& child : entry.children())
        child->sync();
    entry.sync();
}

QMenuBar* installMenuBar(QMainWindow* window, const MenuItemRef& barRoot)
{
    installRouting();
    auto* bar = new QMenuBar(window);
    // No platform menu bar: the bar belongs to the window on every desktop.
    bar->setNativeMenuBar(false);
    for (const MenuItemRef& menu : barRoot->children()) {
        bar->addMenu(menu->menu());
        // The choice that closes the menu is made while that event is handled;
        // the owner is forgotten after it, unless another menu opened since.
        QObject::connect(menu->menu(), &QMenu::aboutToHide, bar, [] {
            QTimer::singleShot(0, [opened = gMenuOpenings] {
                if (gMenuOpenings == opened)
                    gMenuOwner = nullptr;
            });
        });
    }
    window->setMenuBar(bar);
    // Shortcuts must work before a menu was ever shown: the actions enable
    // themselves from the model when the window comes to the front.
    return bar;
}

} // namespace MenuCommands
