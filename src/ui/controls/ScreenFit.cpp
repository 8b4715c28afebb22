#include "ui/controls/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenFit {

namespace {

// Runs keepOnScreen as its window shows.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* window) : QObject(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        keepOnScreen(window);
        // Some windows (a message box) settle their size in their own show
        // handling, which runs after this: once more when it is done.
        QMetaObject::invokeMethod(window, [window] { keepOnScreen(window); }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

QRect availableArea(const QWidget* window)
{
    const QScreen* screen = nullptr;
    if (window) {
        const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (parent && parent->isVisible())
            screen = parent->screen();
        if (!screen)
            screen = QGuiApplication::screenAt(window->geometry().center());
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* window)
{
    if (!window || !window->isVisible())
        return kFrameAllowance;
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    // A window system that gives no frame (or none yet) may still draw one.
    return known.top() > 0 ? known : kFrameAllowance;
}

QSize roomForContent(const QWidget* window)
{
    const QRect area = availableArea(window);
    const QMargins frame = frameMargins(window);
    return QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom())
        .expandedTo(QSize(1, 1));
}

void keepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    const QMargins frame = frameMargins(window);
    const QSize room = roomForContent(window);
    if (window->width() > room.width() || window->height() > room.height()) {
        window->setMinimumSize(window->minimumSize().boundedTo(room));
        window->resize(window->size().boundedTo(room));
    }
    // The frame as it will stand (a window's position is its frame's, the
    // frame not yet known taken as the allowance), moved in from whichever
    // edge it crosses; the top-left corner wins when both are crossed.
    const QPoint at = window->frameGeometry().topLeft();
    QRect outer(at, window->size().grownBy(frame));
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    if (outer.topLeft() != at)
        window->move(outer.topLeft());
}

void keepOnScreenWhenShown(QWidget* window)
{
    if (window)
        window->installEventFilter(new ShowWatch(window));
}

} // namespace ScreenFit
