#include "ui/shared/HostingWindow.h"

#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace HostingWindow {

namespace {

std::function<void(int)>& quitHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The work holding the event loop, and an end asked for meanwhile.
struct Held {
    int count = 0;
    std::optional<int> pendingStatus;
};

Held& held()
{
    static Held state;
    return state;
}

void endNow(int status)
{
    if (quitHook()) {
        quitHook()(status);
        return;
    }
    // quit() lets the windows close first (and refuse); a failure status has
    // no window left to ask, and is the program's exit status.
    if (status == 0)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), [status] { QCoreApplication::exit(status); },
                                  Qt::QueuedConnection);
}

} // namespace

void embedView(QWidget* window, QWidget* view)
{
    if (!window || !view)
        return;
    auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
    if (!layout) {
        delete window->layout();
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* former = item->widget())
            former->hide();
        delete item;
    }
    const QSize size = view->size();
    view->setParent(window);
    layout->addWidget(view);
    window->resize(size);
    view->show();
}

QAction* installQuitCommand(QWidget* window, MenuHandlers& handlers, std::function<bool()> quit)
{
    handlers.bind(QStringLiteral("FileQuit"), quit);
    auto* action = new QAction(window);
    action->setObjectName(QStringLiteral("FileQuit"));
    // The platform's Quit keys; a theme without any (the Windows-like default
    // of some platforms) gets the menu bar's own, Ctrl+Q.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window,
                     [quit] { runGuarded(QStringLiteral("FileQuit"), [&quit] { quit(); }); });
    window->addAction(action);
    return action;
}

void quitApplication()
{
    if (AppShell* shell = AppShell::instance()) {
        shell->quit();
        return;
    }
    endEventLoop();
}

void endEventLoop(int status)
{
    if (held().count > 0) {
        held().pendingStatus = status;               // once the held work is over
        return;
    }
    endNow(status);
}

void testOnlySetQuitHook(std::function<void(int status)> hook)
{
    quitHook() = std::move(hook);
}

void holdEventLoopWhile(QObject* work)
{
    if (!work)
        return;
    ++held().count;
    // Qt's quit when the last window closes waits while a locker lives.
    auto* locker = new QEventLoopLocker();
    QObject::connect(work, &QObject::destroyed, [locker] {
        --held().count;
        const std::optional<int> pending = held().count == 0 ? held().pendingStatus : std::nullopt;
        if (held().count == 0)
            held().pendingStatus.reset();
        // The end asked for first: the locker's going may end the loop too.
        if (pending)
            endNow(*pending);
        delete locker;
    });
}

int heldWorkCount()
{
    return held().count;
}

} // namespace HostingWindow
