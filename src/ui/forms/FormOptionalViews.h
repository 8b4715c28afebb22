#pragma once
// FormOptionalViews: the optional views of a metadata form (the book form,
// the contributor and collection forms): its one system popover (PopoverMac) in which the
// small editors show, the popup drawn in code (mPopupView) that holds the
// collection-membership editor, and the tiled background of the form.
//
// Placement of an editor in the popover (showInPopover):
//  1. A shown popover closes first; the editor's nsPopoverRef points at the
//     popover; the editor is parked in the form out of sight (left at minus
//     its width, top at minus its height) without a parent, and deleted
//     once the popover has closed.
//  2. Anchored to a list, the editor takes the list's width, the popover's
//     content is the editor's size and 10 points higher, edge 3 (below).
//     The collection field: edge 1, +10. Anchored to a link label (a
//     record form's web page): the label's width, edge 1, +10. Any other
//     control: edge 0, +10.
//  3. Anchored to an icon button (the options button): the editor's own
//     size exactly, edge 1, beside the button's rectangle.
// cleanup() closes exactly one kind of optional view, the first that is
// open: the drawn popup, else the popover, else every web-results pane
// ("WebServiceMetadataView") of the form's window.
// isOwnEditor(): the sender of a notification is an editor shown by these
// views: a widget inside the drawn popup, or a ZNTPopoverable whose
// nsPopoverRef is the popover (an empty reference never matches).
//
// Event-loop thread only. The popover and the popup are children of the
// form; the editors belong to the form's window once shown.

#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QVariant>

class QPainter;
class QWidget;
class ZNTContainerControl;

class FormOptionalViews {
public:
    enum class Anchor { List, CollectionField, LinkLabel, Control, IconButton };
    static constexpr int kExtraHeight = 10;
    static constexpr QSize kCollectionsPopupSize{460, 205};

    explicit FormOptionalViews(QWidget* form);
    ~FormOptionalViews();
    FormOptionalViews(const FormOptionalViews&) = delete;
    FormOptionalViews& operator=(const FormOptionalViews&) = delete;

    ZNTMacWindows::ZNTNSPopover* popover() const { return mPopover; }
    ZNTPopupView* popupView() const { return mPopupView; }

    void showInPopover(ZNTContainerControl* editor, QWidget* anchor, Anchor kind);
    // The drawn popup of size beside anchor (edge 1), holding editor.
    ZNTPopupView* showInPopup(ZNTContainerControl* editor, QWidget* anchor, const QSize& size);
    void cleanup();
    // Closes the popup and the popover (the form is closing).
    void closeAll();
    bool isOwnEditor(const QVariant& sender) const;

    // Tiles the form's background picture ("bookFormBck") over the form.
    static void paintBackground(QWidget* form, QPainter& painter);

private:
    QWidget* mForm = nullptr;
    ZNTMacWindows::ZNTNSPopover* mPopover = nullptr;
    QPointer<ZNTPopupView> mPopupView;
};
