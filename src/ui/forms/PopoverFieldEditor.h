#pragma once
// PopoverFieldEditor: the frame every small editor shares that a form shows
// in its popover to change one value (a note, keywords, an identifier, a web
// location, a review, a book's collections): a commit and a close button at
// its top right, the weak reference to the popover that shows it
// (ZNTPopoverable), and the commit and dismiss operations.
//
// The frame (each editor gives its own figures, kFrame):
//   SBtnCommit, SBtnClose   one-segment SegmentedControls of selection type 2
//                           (a push button: every click acts), 26 x 22, at
//                           (commitLeft, buttonsTop) and (closeLeft,
//                           buttonsTop), kept to the top and right edges;
//                           created with the captions "√" and "x", which give
//                           way, when the buttons open, to the pictures
//                           "commit-N" and "cancel-N" (png). A missing
//                           picture leaves an empty button that still works.
//   Tab order               the editor's own controls in the order they were
//                           made, then SBtnClose, then SBtnCommit (each editor
//                           makes its controls in its Tab order, then calls
//                           addFrameButtons(); an editor whose buttons come
//                           earlier calls it there and makes the rest after);
//                           the editor itself takes no focus and draws no
//                           background of its own.
//   p_commit                the editor's onCommit() reads its controls and
//                           posts its result; then p_dismiss(), unless
//                           onCommit() refused (the editor stays open).
//   p_dismiss               closes the popover that shows it (system or
//                           drawn, closePopoverHost), else the sheet that
//                           holds it, else the editor itself.
//   Event_MouseDown         with takesMousePresses, a press within the
//                           editor (both edges included) is taken; any other
//                           passes on.
// Posts go through the application's notification centre (AppShell), the
// editor as sender; without a centre nothing is posted. No editor writes a
// library: the note, keyword and identifier editors post plain values, the
// location and review editors the record object they were handed.
//
// Event-loop thread only; Qt owns an editor through its parent (the host's
// window keeps it while the popover shows it).

#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTPopoverable.h"

#include <QFont>
#include <QPointer>
#include <QSize>

class QLabel;
class SegmentedControl;

class PopoverFieldEditor : public ZNTContainerControl, public ZNTPopoverable {
    Q_OBJECT
public:
    struct Frame {
        QSize size;
        int commitLeft = 0;
        int closeLeft = 0;
        int buttonsTop = 3;
        bool takesMousePresses = false;
    };
    static constexpr QSize kButtonSize{26, 22};

    const Frame& frame() const { return mFrame; }
    ZNTControlLocks* locks() const { return mLocks; }
    SegmentedControl* SBtnCommit() const { return mSBtnCommit; }
    SegmentedControl* SBtnClose() const { return mSBtnClose; }

    QPointer<QObject> nsPopoverRef() const override { return mmPopoverRef; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { mmPopoverRef = host; }

    void p_commit();
    virtual void p_dismiss();
    // Whether the editor takes a press at (x, y), in its own coordinates.
    bool Event_MouseDown(int x, int y) const;

    // The small text of the editors' fields and captions.
    static QFont smallSystemFont();
    // A caption: text in the small font, bold, not selectable.
    static QLabel* newCaption(const QString& text, QWidget* parent);
    // The localised text of key in the default table (the key without one).
    static QString localized(const QString& key);

protected:
    PopoverFieldEditor(const Frame& frame, QWidget* parent);

    // Reads the edited value and posts it; false refuses the commit and
    // keeps the editor open.
    virtual bool onCommit() = 0;

    // Posts name with this editor as sender.
    void post(const QString& name, const QVariant& data);
    // Puts control at bounds, kept to the edges given.
    void place(QWidget* control, const QRect& bounds, ZNTControlLocks::Locks edges);
    // Makes the close and the commit buttons, once the editor's controls are
    // made (in their Tab order): the buttons come after them.
    void addFrameButtons();

    void mousePressEvent(QMouseEvent* event) override;

private:
    SegmentedControl* pp_newButton(const QString& caption, const QString& picture, int left);

    const Frame mFrame;
    QPointer<QObject> mmPopoverRef;
    ZNTControlLocks* mLocks = nullptr;
    SegmentedControl* mSBtnCommit = nullptr;
    SegmentedControl* mSBtnClose = nullptr;
};
