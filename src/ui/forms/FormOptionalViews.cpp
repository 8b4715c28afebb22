/*
 * Shows a form's small editors in one reusable popover or in a drawn popup, and closes them again.
 * The popover is created once with the form and gets a new content view for each editor; the popup
 * is made anew each time and tracked by a guarded pointer. An editor in the popover has no parent
 * widget, so the popover's close handler is what deletes it. The reference set on the editor in
 * showInPopover() is what isOwnEditor() later compares.
 */
#include "ui/forms/FormOptionalViews.h"

#include "core/gui/ZNTGUIUtilities.h"
#include "platform/cocoa/ZNTNSView.h"
#include "platform/cocoa/ZNTNSViewController.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTPopoverable.h"

#include <QPainter>
#include <QWidget>

using ZNTMacWindows::ZNTNSPopover;

namespace {

// The web-results panes belong to another area of windows: known by class name.
constexpr const char* kResultsPaneClass = "WebServiceMetadataView";

QObject* senderAsObject(const QVariant& sender)
{
    // The variant must hold exactly a QObject*; one made from a QWidget* gives null, so posters
    // have to convert the sender first.
    return sender.metaType() == QMetaType::fromType<QObject*>() ? sender.value<QObject*>() : nullptr;
}

} // namespace

FormOptionalViews::FormOptionalViews(QWidget* form)
    : mForm(form)
    , mPopover(new ZNTNSPopover(form))
{
    mPopover->setAnimates(false);
    mPopover->setAppearance(ZNTNSPopover::NSPopoverAppearanceMinimal);
    mPopover->setBehavior(ZNTNSPopover::NSPopoverBehaviorApplicationDefined);
    mPopover->popoverDidCloseHandler = [](ZNTNSPopover& popover) {
        // Only a pane that still has no parent is deleted; one that was given a parent meanwhile
        // belongs to that parent. Deletion is deferred because the popover is still closing.
        QWidget* pane = popover.contentViewController().view().widget();
        if (pane && !pane->parentWidget())
            pane->deleteLater();
    };
}

FormOptionalViews::~FormOptionalViews() = default;

void FormOptionalViews::showInPopover(ZNTContainerControl* editor, QWidget* anchor, Anchor kind)
{
    if (!editor || !anchor)
        return;
    // Must come before the content is replaced: the close handler reads the popover's current
    // content to find the editor to delete.
    if (mPopover->isShown())
        mPopover->Close();
    if (auto* popoverable = dynamic_cast<ZNTPopoverable*>(editor))
        popoverable->setNsPopoverRef(QPointer<QObject>(mPopover));
    // For example, a 200 by 80 editor on a list 300 wide becomes 300 by 80, is parked at (-300,
    // -80) and gets a popover content of 300 by 90. On an icon button it stays 200 by 80 with no
    // extra height.
    QSize size = editor->size();
    if (kind == Anchor::List || kind == Anchor::LinkLabel)
        size.setWidth(anchor->width());
    // Parked without a parent: closing the popover never hands it back into
    // a window that may be going, and a parked editor goes when it closes.
    editor->setParent(nullptr);
    editor->hide();
    editor->setGeometry(QRect(QPoint(-size.width(), -size.height()), size));
    ZNTCocoaGUICoreLib::ZNTNSViewController controller;
    controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(editor));
    mPopover->setContentViewController(controller);
    const int extra = kind == Anchor::IconButton ? 0 : kExtraHeight;
    mPopover->setContentSize(ZNTMacOSCoreLib::OSSize(size.width(), size.height() + extra));
    using Edge = ZNTCocoaCoreLib::NSRectEdge;
    const Edge edge = kind == Anchor::List      ? Edge::maxY
                      : kind == Anchor::Control ? Edge::minX
                                                : Edge::minY;
    mPopover->show(anchor, edge);
}

ZNTPopupView* FormOptionalViews::showInPopup(ZNTContainerControl* editor, QWidget* anchor, const QSize& size)
{
    auto* popup = new ZNTPopupView(size, mForm);
    mPopupView = popup;
    popup->setAttachedView(editor);
    popup->showRelativeToRect(std::nullopt, anchor, ZNTGUIUtilities::rectEdge::top);
    return popup;
}

void FormOptionalViews::cleanup()
{
    if (mPopupView) {
        mPopupView->close();
        // Cleared by hand because the guarded pointer empties itself only when the popup is
        // destroyed; until then the next cleanup() would stop at it again.
        mPopupView = nullptr;
        return;
    }
    if (mPopover->isShown()) {
        mPopover->Close();
        return;
    }
    QWidget* window = mForm->window();
    // Searches the whole window at every depth, so panes outside the form are closed as well.
    for (QWidget* pane : window->findChildren<QWidget*>()) {
        if (pane->inherits(kResultsPaneClass))
            pane->close();
    }
}

void FormOptionalViews::closeAll()
{
    // Unlike cleanup(), goes on to the popover after the popup, and leaves the web-results panes
    // open.
    if (mPopupView) {
        mPopupView->close();
        mPopupView = nullptr;
    }
    if (mPopover->isShown())
        mPopover->Close();
}

bool FormOptionalViews::isOwnEditor(const QVariant& sender) const
{
    auto* widget = qobject_cast<QWidget*>(senderAsObject(sender));
    if (!widget)
        return false;
    // Matches widgets at any depth inside the popup, but not the popup itself.
    if (mPopupView && mPopupView->isAncestorOf(widget))
        return true;
    const auto* popoverable = dynamic_cast<const ZNTPopoverable*>(widget);
    return popoverable && popoverable->nsPopoverRef() && popoverable->nsPopoverRef().data() == mPopover;
}

void FormOptionalViews::paintBackground(QWidget* form, QPainter& painter)
{
    // Loaded at the first paint and shared by all forms; a null picture leaves the form unpainted
    // here.
    static const QImage background = ZNTControlDrawing::formBackground();
    if (background.isNull())
        return;
    ZNTGUIUtilities::GraphicsContext g{painter, form->size()};
    ZNTGUIUtilities::fillBackground(g, background, ZNTGUIUtilities::fillingMode::tile);
}
