#include "ui/shared/MenuCommands.h"

#include "ui/shared/GuardedCall.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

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
    for (const MenuItemRef& menu : barRoot->children())
        bar->addMenu(menu->menu());
    window->setMenuBar(bar);
    // Shortcuts must work before a menu was ever shown: the actions enable
    // themselves from the model when the window comes to the front.
    return bar;
}

} // namespace MenuCommands
