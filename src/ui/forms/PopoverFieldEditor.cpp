/*
 * Supplies the shared mechanics of the small editors. A subclass passes its Frame to the
 * constructor, puts its controls in with place() and then adds the two buttons. A click runs
 * guarded into p_commit or p_dismiss; p_commit asks the subclass's onCommit first, and the
 * subclass sends its result through post().
 */
#include "ui/forms/PopoverFieldEditor.h"

#include "ui/controls/SmallSystemFont.h"

#include "base/ZNTBundledApp.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QLabel>
#include <QMouseEvent>

PopoverFieldEditor::PopoverFieldEditor(const Frame& frame, QWidget* parent)
    : ZNTContainerControl(parent)
    , mFrame(frame)
{
    resize(frame.size);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // place() uses mLocks without a check, so it must be set before a subclass constructor places
    // its first control.
    mLocks = ZNTControlLocks::of(this);
}

void PopoverFieldEditor::addFrameButtons()
{
    // A second call does nothing, so the buttons cannot be doubled.
    if (mSBtnClose)
        return;
    // Made after the editor's own controls, so that Tab reaches them after
    // those and the popover's first focus goes to the editor's first control
    // (QWidget::setTabOrder cannot move them there reliably in Qt 6.4: it
    // may leave a button right after the editor in the chain).
    mSBtnClose = pp_newButton(QStringLiteral("x"), QStringLiteral("cancel-N"), mFrame.closeLeft);
    mSBtnClose->setObjectName(QStringLiteral("SBtnClose"));
    mSBtnClose->actionHandler = [this](qint64) { runGuarded(QStringLiteral("close"), [this] { p_dismiss(); }); };
    mSBtnCommit = pp_newButton(QStringLiteral("\u221A"), QStringLiteral("commit-N"), mFrame.commitLeft);
    mSBtnCommit->setObjectName(QStringLiteral("SBtnCommit"));
    mSBtnCommit->actionHandler = [this](qint64) { runGuarded(QStringLiteral("commit"), [this] { p_commit(); }); };
}

SegmentedControl* PopoverFieldEditor::pp_newButton(const QString& caption, const QString& picture, int left)
{
    auto* button = new SegmentedControl(this);
    button->setSelectionType(SegmentedControl::selectNone);
    button->addSegment(caption, kButtonSize.width());
    button->resize(kButtonSize);
    button->sizeToFit();
    // Uses the button's size after sizeToFit(), which may differ from kButtonSize.
    place(button, QRect(QPoint(left, mFrame.buttonsTop), button->size()), ZNTControlLocks::top | ZNTControlLocks::right);
    // The text caption stands until the button opens; clearing it leaves the picture alone in
    // segment 0.
    button->openHandler = [button, picture] {
        button->setSegmentTitle(0, QString());
        button->setSegmentIcon(0, ZNTControlDrawing::resourcePicture(picture));
    };
    return button;
}

QFont PopoverFieldEditor::smallSystemFont()
{
    // The leading "::" picks the free function; without it this method would call itself without
    // end.
    return ::smallSystemFont();
}

QLabel* PopoverFieldEditor::newCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = smallSystemFont();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QString PopoverFieldEditor::localized(const QString& key)
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(key);
}

void PopoverFieldEditor::place(QWidget* control, const QRect& bounds, ZNTControlLocks::Locks edges)
{
    control->setGeometry(bounds);
    mLocks->setLocks(control, edges);
}

void PopoverFieldEditor::post(const QString& name, const QVariant& data)
{
    AppShell* shell = AppShell::instance();
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(name, QVariant::fromValue<QObject*>(this), data);
}

void PopoverFieldEditor::p_commit()
{
    // The result is posted inside onCommit(), so listeners run while the editor is still open.
    // p_dismiss() is virtual, and an override serves both buttons.
    if (onCommit())
        p_dismiss();
}

void PopoverFieldEditor::p_dismiss()
{
    // Each host is tried in turn and the first that reports a close ends the search, so close() is
    // left for an editor with neither.
    if (closePopoverHost(*this))
        return;
    if (PanelUtilsSheetWind::closeSheetOf(this))
        return;
    close();
}

bool PopoverFieldEditor::Event_MouseDown(int x, int y) const
{
    // In an editor 256 wide, x = 256 is still taken, one past the last pixel column at 255.
    return x >= 0 && x <= width() && y >= 0 && y <= height();
}

void PopoverFieldEditor::mousePressEvent(QMouseEvent* event)
{
    // toPoint() rounds, so a press at 255.6 becomes 256 and still counts as inside. An ignored
    // press goes on to the parent widget.
    const QPoint at = event->position().toPoint();
    if (mFrame.takesMousePresses && Event_MouseDown(at.x(), at.y()))
        event->accept();
    else
        event->ignore();
}
