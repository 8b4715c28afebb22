/*
 * Hosts one view in an application-modal dialog and manages its size limits, tiled background and
 * maximize behaviour. Window state changes arrive in changeEvent, which passes them to
 * Event_Maximize and Event_Restore; these two share mmToRestored to keep track of a pending return
 * to normal size.
 */
#include "ui/shared/PanelUtilsModalWindow.h"

#include "core/gui/ZNTGUIUtilities.h"
#include "ui/controls/ScreenFit.h"
#include "ui/shared/HostingWindow.h"

#include <QPainter>
#include <QWindowStateChangeEvent>

PanelUtilsModalWindow::PanelUtilsModalWindow(QWidget* parent)
    : QDialog(parent)
{
    // CustomizeWindowHint turns off the default title bar hints, so just the ones named here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(600, 400);
    // The lambda calls the virtual method when the command runs, so a subclass's override takes
    // effect.
    HostingWindow::installQuitCommand(this, mHandlers, [this] { return _FileQuit_Action(); });
    ScreenFit::keepOnScreenWhenShown(this);
}

void PanelUtilsModalWindow::setBackgroundImage(const QImage& picture)
{
    mBackgroundImage = picture;
    update();
}

void PanelUtilsModalWindow::setResizeable(bool resizeable)
{
    mResizeable = resizeable;
    if (resizeable) {
        setMinimumSize(64, 64);
        setMaximumSize(32000, 32000);
    } else {
        // Locks the size the window has at this moment, so set the wanted size before calling with
        // false.
        setFixedSize(size());
    }
}

void PanelUtilsModalWindow::embedView(QWidget* view)
{
    HostingWindow::embedView(this, view);
    // Locks the size again, at what it is once the view is in place.
    if (!mResizeable)
        setFixedSize(size());
}

int PanelUtilsModalWindow::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

bool PanelUtilsModalWindow::_FileQuit_Action()
{
    close();
    HostingWindow::quitApplication();
    return true;
}

void PanelUtilsModalWindow::paintEvent(QPaintEvent*)
{
    if (mBackgroundImage.isNull())
        return;
    QPainter painter(this);
    ZNTGUIUtilities::GraphicsContext g{painter, size()};
    ZNTGUIUtilities::fillBackground(g, mBackgroundImage, ZNTGUIUtilities::fillingMode::tile);
}

void PanelUtilsModalWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // A change that neither enters nor leaves the maximized state, such as normal to minimized,
    // calls neither handler.
    if (windowState() & Qt::WindowMaximized)
        Event_Maximize();
    else if (change->oldState() & Qt::WindowMaximized)
        Event_Restore();
}

void PanelUtilsModalWindow::Event_Maximize()
{
    // The flag stays set from the first maximize until Event_Restore clears it, so further state
    // changes in between don't queue a second showNormal.
    if (!mResizeable || mmToRestored)
        return;
    mmToRestored = true;
    // Back to the size before the maximize, once the window system has
    // finished this change.
    QMetaObject::invokeMethod(this, [this] { showNormal(); }, Qt::QueuedConnection);
}

void PanelUtilsModalWindow::Event_Restore()
{
    mmToRestored = false;
}
