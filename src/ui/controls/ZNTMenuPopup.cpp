/*
 * Places a menu within the available area of the screen under the point, then runs it or hands it
 * to the installed answer, which gets the same adjusted point.
 */
#include "ui/controls/ZNTMenuPopup.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>

namespace ZNTMenuPopup {

namespace {
Answer& answerSlot()
{
    static Answer answer;
    return answer;
}
} // namespace

QPoint placedOnScreen(const QSize& size, const QPoint& globalPoint)
{
    const QScreen* screen = QGuiApplication::screenAt(globalPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return globalPoint;
    const QRect area = screen->availableGeometry();
    QPoint at = globalPoint;
    // QRect's bottom() is the last row inside, hence the + 1: in an area 1080 high, a menu of 200
    // at y = 1000 moves to 800.
    if (at.y() + size.height() > area.bottom() + 1)
        at.setY(at.y() - size.height());                 // no room below: above the point
    if (at.x() + size.width() > area.right() + 1)
        at.setX(at.x() - size.width());                  // no room to the right: left of it
    // The inner max keeps clamp's bounds in order when the menu is wider than the area; its left
    // edge then stays visible.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return at;
}

QAction* popUp(QMenu* menu, const QPoint& globalPoint)
{
    if (!menu)
        return nullptr;
    const QPoint at = placedOnScreen(menu->sizeHint(), globalPoint);
    if (const Answer& answer = answerSlot())
        return answer(menu, at);
    return menu->exec(at);
}

void testOnlySetAnswer(Answer answer)
{
    answerSlot() = std::move(answer);
}

} // namespace ZNTMenuPopup
