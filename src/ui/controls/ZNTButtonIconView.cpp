/*
 * Keeps one status number for a picture button and paints the picture that belongs to it. Mouse,
 * key and pointer-crossing events change the status through pp_setStatus, which also schedules the
 * repaint; being disabled is not a status but is looked up at paint time. A push press is captured
 * and settled by the release, while toggle and menu presses act at once through
 * pp_pressToggleOrMenu, which the keyboard shares. Uses of the button end in onAction, whose
 * default calls actionHandler.
 */
#include "ui/controls/ZNTButtonIconView.h"

#include "core/FirstPolish.h"
#include "core/gui/PictureUtilities.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/ZNTButtonPictures.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlKeys.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTPopupArrow.h"

#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kViewPressedFactor = 100;  // black at 155/255 over the colours
constexpr int kViewDisabledFactor = 200; // white at 55/255 into the mask
constexpr int kViewDisabledGrey = 100;   // that black veil over a new white picture
} // namespace

ZNTButtonIconView::ZNTButtonIconView(QWidget* parent) : ZNTContainerControl(parent)
{
    setFocusPolicy(Qt::TabFocus);                    // the keyboard reaches it; a click leaves the focus where it is
    resize(80, 84);
    mArrow = new ZNTPopupArrow(this);
    mArrow->setObjectName(QStringLiteral("PopupMenuArrow"));
    // In the 80 by 84 button set above, QRect::right() is 77 and bottom() 82, so mArrowMargin
    // becomes 2 and 1. The button must have its size before the margin is taken.
    mArrow->setGeometry(70, 75, 8, 8);
    mArrow->setFacing(3);
    mArrow->hide();
    // Locked to the right and bottom edges: it keeps its distance to them.
    mArrowMargin = QPoint(width() - mArrow->geometry().right() - 1, height() - mArrow->geometry().bottom() - 1);
    openOnFirstShow(this, [this] { onOpen(); });
}

// ---- pictures ----

void ZNTButtonIconView::setIcons(const QImage& normal, const QImage& pressed, const QImage& disabled,
                                 const QImage& rollOver)
{
    if (normal.isNull())
        return;
    const QSize size = normal.size();
    mIcons = {};
    mIcons[0] = normal;
    // A picture of another size becomes null and so counts as missing: a pressed or disabled one
    // may then be derived, a roll-over one stays absent. QImage::size() counts pixels, so the
    // device pixel ratio plays no part in the comparison.
    const auto sameSize = [&size](const QImage& p) { return !p.isNull() && p.size() == size ? p : QImage(); };
    mIcons[1] = sameSize(pressed);
    mIcons[3] = sameSize(disabled);
    mIcons[2] = sameSize(rollOver);
    p_iconsCreate();
}

// Fills only the empty pressed and disabled slots, so pictures given by the caller are kept. When
// the normal picture has no alpha channel those slots stay null, and the button draws nothing in
// these states.
void ZNTButtonIconView::p_iconsCreate()
{
    const QImage& normal = mIcons[0];
    if (normal.isNull() || !normal.hasAlphaChannel())
        return; // no mask: nothing to derive from
    const QImage working = ZNTButtonPictures::overWhite(normal);
    // Remembers whether the pressed picture was derived, because that selects the disabled look.
    // For an opaque pixel of level 200 with both missing, pressed gets level 78 and disabled gets
    // grey 100 at alpha 200; with a given pressed picture, disabled keeps level 200 at alpha 200.
    bool pressedDerived = false;
    if (mIcons[1].isNull()) {
        mIcons[1] = ZNTButtonPictures::darkened(working, kViewPressedFactor);
        pressedDerived = true;
    }
    if (mIcons[3].isNull()) {
        mIcons[3] = pressedDerived ? ZNTButtonPictures::flatGrey(working, kViewDisabledGrey, kViewDisabledFactor)
                                   : ZNTButtonPictures::faded(working, kViewDisabledFactor);
    }
}

QImage ZNTButtonIconView::p_iconForStatus() const
{
    // The status values 0 to 2 are slot numbers themselves, and disabled takes slot 3 over any of
    // them. The stored status is left alone, so a toggle that is on shows its pressed picture
    // again once it is enabled.
    const qint64 slot = isEnabled() ? mButtonStatus : 3;
    if (slot < 0 || slot >= qint64(mIcons.size()))
        return QImage();
    return mIcons[size_t(slot)];
}

// ---- style and value ----

void ZNTButtonIconView::setStyle(qint64 style)
{
    if (style == mButtonStyle)
        return;
    const bool menuStyle = style == kStyleMenuRight || style == kStyleMenuBelow;
    // dontDisplayMenuArrow is read here, when the style changes, so it has to be set before
    // setStyle to take effect; a call with the current style returns above.
    mArrow->setVisible(menuStyle && !dontDisplayMenuArrow);
    if (menuStyle) {
        mArrow->setFacing(style == kStyleMenuRight ? 0 : 3);
        // A menu style puts the arrow flush in the corner, and the zero margin makes resizeEvent
        // hold it there.
        mArrow->move(width() - mArrow->width(), height() - mArrow->height());
        mArrowMargin = QPoint(0, 0);
    }
    mButtonStyle = style;
    update();
}

bool ZNTButtonIconView::value() const
{
    // Push and menu styles pass through the pressed status too, so the status alone does not say
    // that a toggle is on.
    return mButtonStyle == kStyleToggle && mButtonStatus == kStatusPressed;
}

void ZNTButtonIconView::setValue(bool on)
{
    if (!isEnabled() || mButtonStyle != kStyleToggle || on == value())
        return;
    // The status changes before the action is raised, so a handler that reads value() sees the new
    // state, and one that sets the same value again returns early.
    pp_setStatus(on ? kStatusPressed : kStatusNormal);
    onAction(nullptr);
}

// ---- painting ----

void ZNTButtonIconView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Painting order matters: the picture lies at the bottom, onPaint may draw over it, and the
    // focus ring stays on top of both.
    p_drawIcon(painter);
    onPaint(painter, event->region());
    if (hasFocus())
        ZNTControlDrawing::drawFocusRing(painter, rect());
}

void ZNTButtonIconView::p_drawIcon(QPainter& painter)
{
    const QImage picture = p_iconForStatus();
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // isHidden() looks at the arrow's own flag; isVisible() would also be false while a parent is
    // hidden. With an 8 wide arrow, an 80 wide button leaves the picture the left 72 pixels.
    // Without the arrow the picture is stretched over the whole button, whatever its proportions.
    if (!mArrow->isHidden()) {
        const QRect clip(0, 0, width() - mArrow->width(), height());
        painter.save();
        painter.setClipRect(clip);
        const QRect target = ZNTCoreLib::zntRectInRect(picture.rect(), clip);
        painter.drawImage(target, picture);
        painter.restore();
        return;
    }
    painter.drawImage(rect(), picture);
}

void ZNTButtonIconView::pp_setStatus(qint64 status)
{
    mButtonStatus = status;
    update();
}

// ---- pointer ----

bool ZNTButtonIconView::pp_isMouseOut(int x, int y) const
{
    // The far edges count as inside: on an 80 wide button x = 80 is still in and 81 is out.
    return x < 0 || x > width() || y < 0 || y > height();
}

void ZNTButtonIconView::mousePressEvent(QMouseEvent* event)
{
    mCaptured = false;
    if (event->button() != Qt::LeftButton)
        return;
    if (mButtonStyle == kStylePush) {
        pp_setStatus(kStatusPressed);
        mCaptured = true;                            // the release decides
        return;
    }
    // These styles act on the press itself and set no capture, so the move and release handlers
    // ignore them.
    pp_pressToggleOrMenu();
}

bool ZNTButtonIconView::pp_pressToggleOrMenu()
{
    switch (mButtonStyle) {
    case kStyleToggle:
        setValue(!value());
        return true;
    case kStyleMenuRight:
    case kStyleMenuBelow:
        pp_setStatus(kStatusPressed);
        repaint(); // the pressed look shows while the menu is open
        p_displayMenu();
        return true;
    default:
        return false;
    }
}

void ZNTButtonIconView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mCaptured)
        return;
    const QPoint p = event->position().toPoint();
    // Dragging out shows the normal picture and dragging back in the pressed one; comparing first
    // avoids a repaint for each move.
    const qint64 status = pp_isMouseOut(p.x(), p.y()) ? kStatusNormal : kStatusPressed;
    if (status != mButtonStatus)
        pp_setStatus(status);
}

void ZNTButtonIconView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mCaptured)
        return;
    // Capture and status are settled before onAction, which comes last, so nothing here touches
    // the button after a handler has run. The status becomes normal even under the pointer;
    // roll-over returns with the next enterEvent.
    mCaptured = false;
    pp_setStatus(kStatusNormal);
    const QPoint p = event->position().toPoint();
    if (!pp_isMouseOut(p.x(), p.y()))
        onAction(nullptr);
}

void ZNTButtonIconView::keyPressEvent(QKeyEvent* event)
{
    if (!ZNTControlKeys::isPressKey(event)) {
        ZNTContainerControl::keyPressEvent(event);
        return;
    }
    if (mButtonStyle == kStylePush)
        onAction(nullptr);                           // a key has no release to wait for
    else
        pp_pressToggleOrMenu();
}

void ZNTButtonIconView::enterEvent(QEnterEvent*)
{
    // Roll-over replaces only the normal status, so a toggle that is on keeps its pressed look.
    // Without a roll-over picture the status stays normal, as an empty slot would draw nothing.
    if (mButtonStatus == kStatusNormal && !mIcons[2].isNull())
        pp_setStatus(kStatusRollOver);
    onMouseEnter();
}

void ZNTButtonIconView::leaveEvent(QEvent*)
{
    if (mButtonStatus == kStatusRollOver)
        pp_setStatus(kStatusNormal);
    onMouseExit();
}

void ZNTButtonIconView::p_displayMenu()
{
    if (!mMenu) {
        // Nothing to choose from: the press ends here rather than leaving
        // the button pressed.
        pp_setStatus(kStatusNormal);
        return;
    }
    const QPoint corner = ZNTGUIUtilities::offsetsLocalToGlobal(this).value_or(QPoint());
    // The arrow's size counts even while dontDisplayMenuArrow hides it.
    QPoint at;
    // For an 80 by 84 button at global (100, 200) with an 8 by 8 arrow, the menu opens at (172,
    // 284) when below and at (180, 268) when to the right.
    if (mButtonStyle == kStyleMenuBelow)
        at = QPoint(corner.x() + width() - mArrow->width(), corner.y() + height());
    else
        at = QPoint(corner.x() + width(), corner.y() + height() - mArrow->height() - 8);
    // The menu's loop runs the window's events: the window may go meanwhile
    // (a quit, or its close ending), and this button with it.
    const QPointer<ZNTButtonIconView> self(this);
    QAction* chosen = ZNTMenuPopup::popUp(mMenu, at);
    if (!self)
        return;
    // The pressed look ends whether or not something was chosen; a null choice raises no action.
    pp_setStatus(kStatusNormal);
    if (chosen)
        onAction(chosen);
}

// ---- geometry, opening, enabling ----

void ZNTButtonIconView::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    mArrow->move(width() - mArrowMargin.x() - mArrow->width(), height() - mArrowMargin.y() - mArrow->height());
}

void ZNTButtonIconView::changeEvent(QEvent* event)
{
    ZNTContainerControl::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// ---- events ----

void ZNTButtonIconView::onOpen()
{
    if (openHandler)
        openHandler();
}

void ZNTButtonIconView::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}

void ZNTButtonIconView::onAction(QAction* item)
{
    if (actionHandler)
        actionHandler(item);
}

void ZNTButtonIconView::onMouseEnter()
{
    if (mouseEnterHandler)
        mouseEnterHandler();
}

void ZNTButtonIconView::onMouseExit()
{
    if (mouseExitHandler)
        mouseExitHandler();
}
