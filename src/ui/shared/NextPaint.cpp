#include "ui/shared/NextPaint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// Runs its function once, on the turn of the event loop after the first
// paint of its widget that it sees, and goes; it goes with the widget.
class NextPaintWatcher final : public QObject {
public:
    NextPaintWatcher(QWidget* widget, std::function<void()> then) : QObject(widget), mThen(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint && mThen) {
            // The paint goes on as it would; the function runs once it is through.
            QTimer::singleShot(0, parent(), std::exchange(mThen, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> mThen;
};

} // namespace

namespace NextPaint {

void afterNextPaint(QWidget* widget, std::function<void()> then)
{
    if (!widget || !then)
        return;
    new NextPaintWatcher(widget, std::move(then));
    widget->update();
}

} // namespace NextPaint
