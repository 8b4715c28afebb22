#include "core/FirstPolish.h"

#include <QEvent>

#include <utility>

namespace {

// Watches its parent for the first Polish event, then leaves.
class FirstPolishWatch final : public QObject {
public:
    FirstPolishWatch(QObject* target, std::function<void()> step)
        : QObject(target)
        , mStep(std::move(step))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::Polish)
            return false;
        watched->removeEventFilter(this);
        // The target handles its polish first; the step then sees it polished.
        watched->event(event);
        const std::function<void()> step = std::move(mStep);
        deleteLater();
        if (step)
            step();
        return true;
    }

private:
    std::function<void()> mStep;
};

} // namespace

void openOnFirstPolish(QObject* target, std::function<void()> step)
{
    new FirstPolishWatch(target, std::move(step));
}
