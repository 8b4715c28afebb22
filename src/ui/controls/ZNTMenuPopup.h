#pragma once
// The one place where a control pops a menu up: at a point on the screen,
// blocking until the menu closes, answering the chosen action or nullptr
// when the menu was dismissed. Tests install an answer instead of a person
// (testOnlySetAnswer); the controls never call QMenu::exec themselves.
// Event-loop thread only. The menu stays its owner's.

#include <QPoint>
#include <QSize>
#include <functional>

class QAction;
class QMenu;

namespace ZNTMenuPopup {

// The menu opens with its top-left corner at globalPoint when it fits
// there; where the screen's available area ends first, it opens above the
// point (or left of it), and never outside the area.
QAction* popUp(QMenu* menu, const QPoint& globalPoint);
// Where popUp opens a menu of size asked at globalPoint.
QPoint placedOnScreen(const QSize& size, const QPoint& globalPoint);

// Answers every later popUp() with answer(menu, point), point where the
// menu would open, instead of showing the menu; an empty function restores
// the real menu.
using Answer = std::function<QAction*(QMenu* menu, const QPoint& globalPoint)>;
void testOnlySetAnswer(Answer answer);

} // namespace ZNTMenuPopup
