#pragma once
// A window that declares itself the application's web browser window is
// listed in the Window menu's browser section (no digit, never counted
// towards quitting). Any window may declare itself one; the application
// tells it by this mark, not by its class.

class QObject;
class QWidget;

namespace BrowserWindow {

void declare(QWidget* window);
bool is(const QObject* object);

} // namespace BrowserWindow
