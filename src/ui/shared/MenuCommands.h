#pragma once
// Menu commands: how a chosen entry of the menu model reaches its handler.
//
// Handlers are bound by entry name (MenuHandlers): the application binds its
// own names, each window the names of its commands. A chosen entry goes, in
// this order, to:
//  1. its own action handler (entries of run-time submenus carry one);
//  2. the handler of the control that has the keyboard focus, or of a
//     control holding it within its window, when that control is a
//     MenuWindow that binds the name (the nearest one serves);
//  3. the front window's handler for its name, when the front window is a
//     MenuWindow that binds the name. The front window of a choice made in
//     a menu is the window whose menu bar opened that menu, whether or not
//     the system has made it the active window (it may not have yet, and
//     without a window manager it never does); else the active window;
//  4. the application's handler for its name.
// A shortcut is the same as choosing the entry. Before a menu shows, the
// application's enabling runs, then the front window's.
//
// Every handler runs guarded: a failure is reported once and the event loop
// goes on (GuardedCall.h). Event-loop thread only.

#include "ui/shared/MenuItem.h"

#include <QHash>
#include <QString>
#include <functional>

class QMainWindow;
class QMenuBar;
class QWidget;

// Handlers by entry name (letter case ignored). A handler answers true when
// it has handled the command.
class MenuHandlers {
public:
    using Handler = std::function<bool()>;
    void bind(const QString& name, Handler handler);
    bool binds(const QString& name) const;
    // Runs the handler of name; false when none is bound or it declined.
    bool run(const QString& name) const;
    QStringList names() const;                   // in binding order

private:
    QHash<QString, Handler> mHandlers;           // key: the name folded
    QStringList mOrder;
};

// A window that serves menu commands while it is in front, or a control
// that serves them while it has the focus.
class MenuWindow {
public:
    virtual ~MenuWindow() = default;
    virtual const MenuHandlers& menuHandlers() const = 0;
    // Enables, checks and retitles the entries the window serves; runs
    // before a menu shows while the window is in front.
    virtual void enableMenuItems() {}
};

namespace MenuCommands {

// The application's handlers and enabling (the shell sets them once).
void setApplicationHandlers(const MenuHandlers* handlers, std::function<void()> enabler);
// The window in front whose commands are served first: the one a test
// names, else the window whose menu bar shows the open menu (until the event
// that closed it is done), else the active window.
QWidget* frontWindow();
void testOnlySetFrontWindow(QWidget* window);

// What choosing entry does (rules 1 to 4); true when someone handled it.
bool choose(MenuItem& entry);
// The enabling that runs before entry's menu shows.
void enableBeforeShowing(MenuItem& entry);
// Makes window show the menu model of bar (the shared bar's six menus),
// routing choices and shortcuts as above. Returns the window's menu bar.
QMenuBar* installMenuBar(QMainWindow* window, const MenuItemRef& barRoot);

} // namespace MenuCommands
