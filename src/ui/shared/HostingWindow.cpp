#include "ui/shared/HostingWindow.h"

#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"

#include <QAction>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace HostingWindow {

namespace {

std::function<void()>& quitHook()
{
    static std::function<void()> hook;
    return hook;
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

void endEventLoop()
{
    if (quitHook()) {
        quitHook()();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void testOnlySetQuitHook(std::function<void()> hook)
{
    quitHook() = std::move(hook);
}

} // namespace HostingWindow
