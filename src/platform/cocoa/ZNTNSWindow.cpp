/*
 * Finds and replaces the content of a top-level window and closes it. What counts as content
 * depends on whether the window is a QMainWindow, so both accessors branch on that cast. The free
 * functions lead from plain Qt pointers to the same wrappers and throw for null, where an empty
 * wrapper just answers none.
 */
#include "platform/cocoa/ZNTNSWindow.h"

#include "core/ZNTException.h"

#include <QMainWindow>

namespace ZNTCocoaGUICoreLib {

namespace {

const QString kNilWindow = QStringLiteral("Passed Window is Nil");
const QString kNilObject = QStringLiteral("Nil Object Passed");
constexpr qint64 kNilCode = -108;

} // namespace

ZNTNSWindow::ZNTNSWindow(QWidget* window)
{
    if (!window)
        throw ZNTCoreLib::ZNTException(kNilCode, kNilWindow);
    mWidget = window->window();
}

void ZNTNSWindow::close()
{
    if (isValid())
        widget()->close();
}

std::optional<ZNTNSView> ZNTNSWindow::contentView() const
{
    if (!isValid())
        return std::nullopt;
    if (auto* main = qobject_cast<QMainWindow*>(widget())) {
        if (!main->centralWidget())
            return std::nullopt;
        return ZNTNSView::of(main->centralWidget());
    }
    return ZNTNSView::of(widget());
}

void ZNTNSWindow::setContentView(const std::optional<ZNTNSView>& view)
{
    if (!isValid())
        return;
    QWidget* content = view ? view->widget() : nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(widget())) {
        // Taken out first because setCentralWidget() deletes the central widget it replaces, while
        // a taken one is left to the caller.
        if (QWidget* former = main->takeCentralWidget()) {
            former->hide();
            former->setParent(nullptr);
        }
        if (content)
            main->setCentralWidget(content);
        return;
    }
    // contentView() answers the window itself here, and giving that answer back must not parent a
    // widget to itself.
    if (!content || content == widget())
        return;
    content->setParent(widget());
    content->setGeometry(widget()->rect());
    content->show();
}

ZNTNSView nsView(QWidget* control)
{
    if (!control)
        throw ZNTCoreLib::ZNTException(kNilCode, kNilObject);
    return ZNTNSView::of(control);
}

// The pointer's static type picks the overload: a main window held as a QWidget* gets the window
// itself, not its central widget.
std::optional<ZNTNSView> nsView(QMainWindow* window)
{
    return ZNTNSWindow(window).contentView();
}

ZNTMacOSCoreLib::OSRect nsBounds(const QWidget* control)
{
    if (!control)
        throw ZNTCoreLib::ZNTException(kNilCode, kNilObject);
    return ZNTMacOSCoreLib::OSRect(control->rect());
}

} // namespace ZNTCocoaGUICoreLib
