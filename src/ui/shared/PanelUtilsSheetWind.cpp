#include "ui/shared/PanelUtilsSheetWind.h"

#include "ui/controls/ScreenFit.h"
#include "ui/shared/HostingWindow.h"

PanelUtilsSheetWind::PanelUtilsSheetWind(QWidget* parent, qint64 frame)
    : QDialog(parent)
    , mFrame(frame)
{
    setWindowFlags((frame == kSheetFrame ? Qt::Sheet : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(false);
    resize(608, 400);
    HostingWindow::installQuitCommand(this, mHandlers, [this] { return _FileQuit_Action(); });
}

void PanelUtilsSheetWind::embedView(QWidget* view)
{
    HostingWindow::embedView(this, view);
    pp_showTitleOf(view);
}

void PanelUtilsSheetWind::pp_showTitleOf(QWidget* view)
{
    // A sheet has a title bar here: it says what its view shows, which a
    // view tells through its own window title (a form stepping through
    // books retitles itself).
    if (!view)
        return;
    const auto show = [this](const QString& title) {
        if (!title.isEmpty())
            setWindowTitle(title);
    };
    show(view->windowTitle());
    connect(view, &QWidget::windowTitleChanged, this, show);
}

bool PanelUtilsSheetWind::closeSheetOf(QWidget* view)
{
    auto* sheet = view ? qobject_cast<PanelUtilsSheetWind*>(view->window()) : nullptr;
    if (!sheet || sheet == view)
        return false;
    sheet->close();
    return true;
}

int PanelUtilsSheetWind::ShowModalWithin(QWidget* parent)
{
    if (parent && parent->window() != parentWidget())
        setParent(parent->window(), windowFlags());
    setWindowModality(Qt::WindowModal);
    return exec();
}

bool PanelUtilsSheetWind::_FileQuit_Action()
{
    close();
    HostingWindow::quitApplication();
    return true;
}

void PanelUtilsSheetWind::setVisible(bool visible)
{
    if (visible && !isVisible())
        pp_placeUnderTitle();
    QDialog::setVisible(visible);
}

void PanelUtilsSheetWind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Its frame is known now: the sheet centres by it.
    pp_placeUnderTitle();
}

void PanelUtilsSheetWind::pp_placeUnderTitle()
{
    QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
    if (parent) {
        // The parent's content area starts under its title: the sheet hangs
        // from there, centred across the parent.
        const QRect content = parent->geometry();
        QRect frame = ScreenFit::frameOf(this);
        frame.moveTo(content.left() + (content.width() - frame.width()) / 2, content.top());
        ScreenFit::placeFrame(this, frame);
    }
    // A sheet taller than the room under the parent's title, or a parent
    // near an edge, still leaves the whole sheet on the screen.
    ScreenFit::keepOnScreen(this);
}
