#pragma once
// What the two windows that host one view (PanelUtilsSheetWind,
// PanelUtilsModalWindow) share: the one view filling the window, and the
// Quit command, which reaches them while they are modal.
//
// On this desktop the menu bar belongs to a main window, and a modal window
// blocks its shortcuts: each hosting window therefore carries the entry name
// "FileQuit" among its menu handlers (for a chosen entry) and an action of
// its own with the standard Quit shortcut. Quitting closes the window first,
// then quits the application as File > Quit does (quitApplication()).
// Event-loop thread only.

#include "ui/shared/MenuCommands.h"

#include <functional>

class QAction;
class QObject;
class QWidget;

namespace HostingWindow {

// view (none: nothing) becomes window's only content, at 0, 0, and follows
// every resize of the window; the window takes the view's size.
void embedView(QWidget* window, QWidget* view);

// Binds "FileQuit" in handlers to quit and adds to window an action named
// "FileQuit" with the standard Quit shortcut that runs it (guarded).
QAction* installQuitCommand(QWidget* window, MenuHandlers& handlers, std::function<bool()> quit);

// Quits the application as File > Quit does: through the installed shell
// (AppShell::quit: every window closes, then the application's own closing),
// else the event loop just ends (endEventLoop()).
void quitApplication();
// Ends the event loop with status (the program's exit status): the test
// hook when one is set, otherwise a quit of the event loop once the current
// event is done (so that a window closed just before has ended its own
// modal loop). While work is held (below), the end waits for the last of it.
void endEventLoop(int status = 0);
// Stands in for the end of the event loop; none puts the real one back.
void testOnlySetQuitHook(std::function<void(int status)> hook);

// Work that a closed window handed to the application (a backup or an
// optimisation of its library, which must not be cut off) holds the event
// loop until work is destroyed: endEventLoop() and Qt's own quit when the
// last window closes wait for it, and then take effect. Nothing blocks: the
// loop goes on running meanwhile.
void holdEventLoopWhile(QObject* work);
int heldWorkCount();

} // namespace HostingWindow
