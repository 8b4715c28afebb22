/*
 * Shows a controller's view in a PopoverHost that is created on first use and kept for later
 * shows. Settings are stored here and passed to the host when it exists, or when pp_host creates
 * it. Showing sizes the pane, hands it to the host, then fades it in and moves the focus. The
 * host's signals come back as the popover's events, with pp_willClose and pp_didClose wrapped
 * around the closing ones to restore the focus.
 */
#include "ui/controls/ZNTNSPopover.h"

#include "core/ZNTException.h"
#include "platform/gui/PopoverHost.h"
#include "ui/controls/ZNTFocusChain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPropertyAnimation>

using ZNTCocoaGUICoreLib::ZNTNSView;
using ZNTCocoaGUICoreLib::ZNTNSViewController;
using ZNTGUIUtilities::rectEdge;

namespace ZNTMacWindows {

namespace {

// The popover's failure names it as the sender, as a model object's would.
class PopoverException : public ZNTCoreLib::ZNTException {
public:
    PopoverException(qint64 code, const QString& message) : ZNTException(code, message)
    {
        mSenderName = QStringLiteral("ZNTNSPopover");
    }
};

// Where windows are drawn straight to the screen (or nowhere) a fade only
// delays the popover.
bool windowsCompose()
{
    static const QStringList plain = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                      QStringLiteral("minimalegl"), QStringLiteral("linuxfb"),
                                      QStringLiteral("vnc"), QStringLiteral("eglfs")};
    return !plain.contains(QGuiApplication::platformName(), Qt::CaseInsensitive);
}

// Starts from the application palette, so roles not set here keep their normal colours. The
// disabled group gets its own greyer text.
QPalette darkPalette()
{
    QPalette p = QApplication::palette();
    const QColor window(0x22, 0x22, 0x22);
    const QColor text(0xF0, 0xF0, 0xF0);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, QColor(0x33, 0x33, 0x33));
        p.setColor(group, QPalette::AlternateBase, QColor(0x2B, 0x2B, 0x2B));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Mid, QColor(0x55, 0x55, 0x55));
        // The light palette's dark blue would vanish on these greys.
        p.setColor(group, QPalette::Link, QColor(0x78, 0xB4, 0xFF));
        p.setColor(group, QPalette::LinkVisited, QColor(0xC0, 0x9C, 0xFF));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

ZNTNSPopover::ZNTNSPopover(QObject* parent)
    : QObject(parent)
{
}

ZNTNSPopover::~ZNTNSPopover()
{
    if (mHost) {
        // Its events would reach a popover that is going: the host gives the
        // content back quietly.
        mHost->disconnect(this);
        delete mHost.data();
    }
}

PopoverHost* ZNTNSPopover::pp_host()
{
    // mHost reads null again if the host was deleted elsewhere; a new one is then built and given
    // the current appearance and behavior.
    if (mHost)
        return mHost;
    mHost = new PopoverHost;
    mHost->shouldCloseHandler = [this] { return onPopoverShouldClose(); };
    connect(mHost, &PopoverHost::willShow, this, &ZNTNSPopover::onPopoverWillShow);
    connect(mHost, &PopoverHost::didShow, this, &ZNTNSPopover::onPopoverDidShow);
    connect(mHost, &PopoverHost::willClose, this, &ZNTNSPopover::pp_willClose);
    connect(mHost, &PopoverHost::didClose, this, &ZNTNSPopover::pp_didClose);
    pp_applyAppearance();
    mHost->setTransient(mBehavior != NSPopoverBehaviorApplicationDefined);
    return mHost;
}

// ---- properties ----

void ZNTNSPopover::setAppearance(qint64 appearance)
{
    mAppearance = appearance;
    pp_applyAppearance();
}

void ZNTNSPopover::pp_applyAppearance()
{
    if (!mHost)
        return;
    // Any value other than Minimal gets the dark palette.
    mHost->setPalette(mAppearance == NSPopoverAppearanceMinimal ? QApplication::palette() : darkPalette());
    mHost->update();
}

void ZNTNSPopover::setBehavior(qint64 behavior)
{
    mBehavior = behavior;
    if (mHost)
        mHost->setTransient(behavior != NSPopoverBehaviorApplicationDefined);
}

ZNTMacOSCoreLib::OSSize ZNTNSPopover::contentSize() const
{
    // An empty size counts as not set.
    if (!mContentSize.isEmpty())
        return mContentSize;
    if (mController && mController->view().widget())
        return ZNTMacOSCoreLib::OSSize(mController->view().widget()->size());
    return ZNTMacOSCoreLib::OSSize(0, 0);
}

void ZNTNSPopover::setContentSize(const ZNTMacOSCoreLib::OSSize& size)
{
    mContentSize = size;
    pp_fitContentSize();
}

void ZNTNSPopover::pp_fitContentSize()
{
    // While closed the size is only stored; showRelativeToRect applies it at the next show.
    if (!isShown() || mContentSize.isEmpty())
        return;
    QWidget* pane = mHost->pane();
    const QSize wanted = mContentSize.toSize();
    const QSize delta = wanted - pane->size();
    if (delta.isNull())
        return;
    pane->resize(wanted);
    // The side that carries the arrow stays where it is, so the arrow keeps
    // pointing at the anchor.
    QRect frame = mHost->geometry();
    // The frame grows by the same difference as the pane, so the space around the pane keeps its
    // size. On the top edge, a pane going from 100 to 150 high moves the frame up by 50 and its
    // bottom stays put.
    frame.setSize(frame.size() + delta);
    if (mHost->edge() == rectEdge::top)
        frame.moveTop(frame.top() - delta.height());
    else if (mHost->edge() == rectEdge::left)
        frame.moveLeft(frame.left() - delta.width());
    mHost->setGeometry(frame);
    mHost->update();
}

ZNTNSViewController ZNTNSPopover::contentViewController() const
{
    return mController.value_or(ZNTNSViewController());
}

void ZNTNSPopover::setContentViewController(const std::optional<ZNTNSViewController>& controller)
{
    mController = controller;
}

// ---- showing and closing ----

void ZNTNSPopover::show(QWidget* control, ZNTCocoaCoreLib::NSRectEdge edge)
{
    if (!control)
        throw PopoverException(-50, QStringLiteral("Passed nil control"));
    showRelativeToRect(ZNTCocoaGUICoreLib::nsBounds(control), ZNTCocoaGUICoreLib::nsView(control), edge);
}

void ZNTNSPopover::showRelativeToRect(const ZNTMacOSCoreLib::OSRect& rect, const ZNTNSView& view,
                                      ZNTCocoaCoreLib::NSRectEdge edge)
{
    QWidget* anchor = view.widget();
    QWidget* pane = mController ? mController->view().widget() : nullptr;
    if (!anchor || !pane)
        return;
    if (!mContentSize.isEmpty())
        pane->resize(mContentSize.toSize());
    PopoverHost* host = pp_host();
    const qint64 side = qint64(edge);
    // The cast relies on rectEdge numbering its sides as NSRectEdge does; values outside 0 to 3
    // fall back to bottom.
    const rectEdge preferred = side >= 0 && side <= 3 ? rectEdge(side) : rectEdge::bottom;
    // Set before showPane, because a handler that closes the popover while it opens already leads
    // to pp_didClose, which reads it.
    mAnchor = anchor;
    host->showPane(pane, anchor, rect.toRect(), preferred);
    // A handler may have closed the popover during the call; there is then nothing to fade in or
    // focus.
    if (!host->isShowingPane())
        return;
    if (mAnimates && windowsCompose()) {
        // The host is the animation's parent, so deleting the host in mid-fade ends the fade as
        // well.
        auto* fade = new QPropertyAnimation(host, "windowOpacity", host);
        fade->setDuration(150);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    pp_focusContent();
}

void ZNTNSPopover::pp_focusContent()
{
    mHost->activateWindow();
    if (QWidget* first = ZNTFocusChain::firstIn(mHost->pane()))
        first->setFocus(Qt::PopupFocusReason);
    else
        mHost->setFocus(Qt::PopupFocusReason);
}

bool ZNTNSPopover::isShown() const
{
    return mHost && mHost->isShowingPane();
}

void ZNTNSPopover::Close()
{
    // Closes without asking onPopoverShouldClose; PerformClose is the call that asks first.
    if (mHost)
        mHost->closePane();
}

void ZNTNSPopover::PerformClose(QObject*)
{
    if (isShown() && onPopoverShouldClose())
        Close();
}

void ZNTNSPopover::pp_willClose()
{
    // Noted before the close, while the content is still inside the host; by pp_didClose the focus
    // may have moved.
    QWidget* focus = QApplication::focusWidget();
    mFocusWasInside = focus && (focus == mHost || mHost->isAncestorOf(focus));
    onPopoverWillClose();
}

void ZNTNSPopover::pp_didClose()
{
    // Only a popover that had the focus gives it back: one closed by a click
    // elsewhere leaves the focus where that click put it.
    if (mFocusWasInside && mAnchor) {
        // The window is activated first, since a widget gets the keyboard only in the active
        // window.
        mAnchor->activateWindow();
        mAnchor->setFocus(Qt::PopupFocusReason);
    }
    // Reset, with the focus already handed back, before the event is raised, so a handler may move
    // the focus or show the popover again.
    mFocusWasInside = false;
    onPopoverDidClose();
}

// ---- events ----

void ZNTNSPopover::onPopoverDidClose()
{
    if (popoverDidCloseHandler)
        popoverDidCloseHandler(*this);
}

void ZNTNSPopover::onPopoverDidShow()
{
    if (popoverDidShowHandler)
        popoverDidShowHandler(*this);
}

bool ZNTNSPopover::onPopoverShouldClose()
{
    // The host asks through this method too, by way of the shouldCloseHandler set in pp_host, so
    // an override governs both paths.
    return !popoverShouldCloseHandler || popoverShouldCloseHandler(*this);
}

void ZNTNSPopover::onPopoverWillClose()
{
    if (popoverWillCloseHandler)
        popoverWillCloseHandler(*this);
}

void ZNTNSPopover::onPopoverWillShow()
{
    if (popoverWillShowHandler)
        popoverWillShowHandler(*this);
}

} // namespace ZNTMacWindows
