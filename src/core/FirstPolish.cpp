#include "core/FirstPolish.h"

#include <QEvent>

#include <utility>

namespace {

// Watches its parent for the first event of a type, then leaves.
class FirstEventWatch final : public QObject {
public:
    FirstEventWatch(QObject* target, QEvent::Type type, std::function<void()> step)
        : QObject(target)
        , mType(type)
        , mStep(std::move(step))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != mType)
            return false;
        watched->removeEventFilter(this);
        // The target handles the event first; the step then sees it handled.
        watched->event(event);
        const std::function<void()> step = std::move(mStep);
        deleteLater();
        if (step)
            step();
        return true;
    }

private:
    const QEvent::Type mType;
    std::function<void()> mStep;
};

} // namespace

void openOnFirstPolish(QObject* target, std::function<void()> step)
{
    new FirstEventWatch(target, QEvent::Polish, std::move(step));
}

void openOnFirstShow(QObject* target, std::function<void()> step)
{
    new FirstEventWatch(target, QEvent::Show, std::move(step));
}
