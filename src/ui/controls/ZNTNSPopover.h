#pragma once
// ZNTMacWindows::ZNTNSPopover: the popover that the library window, the
// forms and the import pane own and reuse for their small editors and
// reports. It shows the view of its content view controller in a popover
// host (platform/gui/PopoverHost: a frameless window beside the anchor with
// an arrow pointing at it, kept on the screen) and raises the popover's
// events, in this order: WillShow, DidShow when it opens; WillClose,
// DidClose when it closes.
//
// Rules:
//  1. Behavior 0 (application-defined): only Close() closes it. Behavior 1
//     (transient) and 2 (semitransient): a click outside it and Escape
//     inside it close it too, once PopoverShouldClose agrees; without a
//     handler it may close. PerformClose() asks the same question.
//  2. Appearance 0 is light, 1 dark (the host and, through the palette,
//     its content). Animates fades the popover in where the window system
//     composites windows; elsewhere it appears at once.
//  3. ContentSize, when set, is the size the content view gets when shown
//     (and at once while shown); otherwise the content keeps its own size.
//  4. While it is open the content has the keyboard focus and Tab stays
//     within it; when it closes with the focus inside, the focus goes back
//     to the anchor.
//  5. show() with no control raises ZNTException -50 "Passed nil control".
//  6. DetachableWindowForPopover is declared and never raised: popovers
//     here never detach into a window of their own.
// The edges are NSRectEdge values in this system's coordinates, where y
// grows downwards: 0 left (minimum x), 1 top (minimum y), 2 right, 3 bottom.
//
// Event-loop thread only. A QObject, so that the views it hosts can hold a
// QPointer to it (ZNTPopoverable); it never owns the content view: closing
// gives the view back to where it was.

#include "platform/OSGeometry.h"
#include "platform/cocoa/ZNTNSViewController.h"
#include "platform/cocoa/ZNTNSWindow.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/gui/PopoverHost.h"

namespace ZNTCocoaCoreLib {

enum class NSRectEdge : qint64 {
    minX = 0, // left
    minY = 1, // top
    maxX = 2, // right
    maxY = 3, // bottom
};

} // namespace ZNTCocoaCoreLib

namespace ZNTMacWindows {

class ZNTNSPopover : public QObject {
    Q_OBJECT
public:
    enum NSPopoverAppearance : qint64 { NSPopoverAppearanceMinimal = 0, NSPopoverAppearanceHUD = 1 };
    enum NSPopoverBehavior : qint64 {
        NSPopoverBehaviorApplicationDefined = 0,
        NSPopoverBehaviorTransient = 1,
        NSPopoverBehaviorSemitransient = 2,
    };

    explicit ZNTNSPopover(QObject* parent = nullptr);
    ~ZNTNSPopover() override;

    static bool Available() { return true; }

    bool animates() const { return mAnimates; }
    void setAnimates(bool animates) { mAnimates = animates; }
    qint64 appearance() const { return mAppearance; }
    void setAppearance(qint64 appearance);
    qint64 behavior() const { return mBehavior; }
    void setBehavior(qint64 behavior);
    ZNTMacOSCoreLib::OSSize contentSize() const;
    void setContentSize(const ZNTMacOSCoreLib::OSSize& size);
    // A controller whose view is empty when none was set (never absent).
    ZNTCocoaGUICoreLib::ZNTNSViewController contentViewController() const;
    // None clears it (a shown popover keeps showing its view until it closes).
    void setContentViewController(const std::optional<ZNTCocoaGUICoreLib::ZNTNSViewController>& controller);

    // Anchored to the control's whole rectangle.
    void show(QWidget* control, ZNTCocoaCoreLib::NSRectEdge edge);
    // rect is in the coordinates of view. Nothing happens without a valid
    // view or without a content view. A shown popover moves to the new place.
    void showRelativeToRect(const ZNTMacOSCoreLib::OSRect& rect, const ZNTCocoaGUICoreLib::ZNTNSView& view,
                            ZNTCocoaCoreLib::NSRectEdge edge);
    bool isShown() const;
    void Close();
    // Closes when PopoverShouldClose agrees. sender is not used.
    void PerformClose(QObject* sender = nullptr);

    // The events (rule 6 for the first). The sender is the popover itself.
    std::function<ZNTCocoaGUICoreLib::ZNTNSWindow(ZNTNSPopover&)> detachableWindowForPopoverHandler;
    std::function<void(ZNTNSPopover&)> popoverDidCloseHandler;
    std::function<void(ZNTNSPopover&)> popoverDidShowHandler;
    std::function<bool(ZNTNSPopover&)> popoverShouldCloseHandler;
    std::function<void(ZNTNSPopover&)> popoverWillCloseHandler;
    std::function<void(ZNTNSPopover&)> popoverWillShowHandler;

    // The window that shows the popover; none before the first show.
    PopoverHost* testOnlyHost() const { return mHost; }

protected:
    virtual void onPopoverDidClose();
    virtual void onPopoverDidShow();
    virtual bool onPopoverShouldClose(); // true: it may close
    virtual void onPopoverWillClose();
    virtual void onPopoverWillShow();

private:
    PopoverHost* pp_host();
    void pp_applyAppearance();
    void pp_fitContentSize();
    void pp_focusContent();
    void pp_willClose();
    void pp_didClose();

    QPointer<PopoverHost> mHost;
    bool mAnimates = true;
    qint64 mAppearance = NSPopoverAppearanceMinimal;
    qint64 mBehavior = NSPopoverBehaviorApplicationDefined;
    ZNTMacOSCoreLib::OSSize mContentSize;
    std::optional<ZNTCocoaGUICoreLib::ZNTNSViewController> mController;
    QPointer<QWidget> mAnchor;
    bool mFocusWasInside = false;
};

} // namespace ZNTMacWindows
