/*
 * Draws a button from pictures and turns clicks, keys and menu choices into calls of onAction. The
 * pictures given are kept in mSources; pp_build derives from them the scaled ones paintEvent
 * chooses between, and does so again when the paint ratio changes. mStatus drives the look: 0 at
 * rest, 1 pressed or switched on, 2 under the pointer. A press takes one of three paths: a toggle
 * flips through setValue, a button with a menu opens it through pp_openMenu, and a plain one acts
 * on a release inside its bounds, or at once for a key.
 */
#include "ui/controls/ZNTButtonIcon.h"

#include "core/FirstPolish.h"
#include "core/gui/PictureUtilities.h"
#include "ui/controls/ZNTButtonPictures.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlKeys.h"
#include "ui/controls/ZNTMenuPopup.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPressedFactor = 135;  // black at 120/255 over the colours
constexpr int kDisabledFactor = 250; // white at 5/255 into the mask
constexpr int kDisabledGrey = 135;   // that black veil over a new white picture
} // namespace

ZNTButtonIcon::ZNTButtonIcon(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);                    // the keyboard reaches it; a click leaves the focus where it is
    openOnFirstShow(this, [this] { onOpen(); });
}

// ---- pictures ----

void ZNTButtonIcon::initWithIcons(const QImage& normal, const QImage& pressed, const QImage& disabled)
{
    if (normal.isNull())
        return;
    // Must come before the new sources are stored, because it empties them. The roll-over picture
    // is not touched, so it outlives a change of icons.
    iconsReset();
    mSources.normal = normal;
    mSources.pressed = pressed;
    mSources.disabled = disabled;
    mSources.mask = QImage();
    mSources.fromMask = false;
    // The widget's size at this moment is what every later pp_build scales to. After a resize the
    // pictures keep the old size until they are given again.
    mSources.size = size();
    pp_build(mRatio);
    p_drawButton();
}

void ZNTButtonIcon::initWithIconAndMask(const QImage& icon, const QImage& mask)
{
    if (icon.isNull())
        return;
    iconsReset();
    mSources.normal = icon;
    mSources.pressed = mSources.disabled = QImage();
    mSources.mask = mask;
    mSources.fromMask = true;
    mSources.size = size();
    pp_build(mRatio);
    p_drawButton();
}

void ZNTButtonIcon::iconsReset()
{
    mIconNormal = mIconPressed = mIconDisabled = QImage();
    mSources.normal = mSources.pressed = mSources.disabled = mSources.mask = QImage();
    // Paints at once rather than queueing, and that paint may itself call pp_build when the ratio
    // differs. With the sources already empty it builds no icons, but it leaves mRatio up to date
    // for the build that follows.
    repaint();
}

QImage ZNTButtonIcon::pp_fitted(const QImage& picture) const
{
    if (picture.isNull())
        return QImage();
    // Sizes are kept in widget units and turned into device pixels here: 30 x 20 at a ratio of 1.5
    // gives 45 x 30 pixels. Setting the ratio on the result makes it draw at 30 x 20 again.
    const QSize pixels = (QSizeF(mSources.size) * mRatio).toSize();
    QImage fitted = ZNTCoreLib::zntPictureScaled(picture, pixels.width(), pixels.height());
    if (!fitted.isNull()) {
        fitted = fitted.copy(); // the source may be shared: keep its ratio untouched
        fitted.setDevicePixelRatio(mRatio);
    }
    return fitted;
}

void ZNTButtonIcon::pp_build(qreal ratio)
{
    mRatio = ratio;
    // iconsCreate fills only the icons that are null, so without this a rebuild for a new ratio
    // would keep the old pictures.
    mIconNormal = mIconPressed = mIconDisabled = QImage();
    if (!mSources.rollOver.isNull())
        mIconRollOver = pp_fitted(mSources.rollOver);
    if (mSources.normal.isNull())
        return;
    if (mSources.fromMask) {
        iconsCreate(mSources.normal, mSources.mask);
        return;
    }
    mIconNormal = pp_fitted(mSources.normal);
    mIconPressed = pp_fitted(mSources.pressed);
    mIconDisabled = pp_fitted(mSources.disabled);
    // One missing picture is enough to come here. Those already fitted stay as they are, and
    // iconsCreate derives the rest from the normal picture.
    if (mIconPressed.isNull() || mIconDisabled.isNull()) {
        // The mask asked for with creation: a picture without one is opaque.
        QImage alpha = mSources.normal.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Alpha8);
        QImage mask(alpha.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < alpha.height(); ++y) {
            const uchar* a = alpha.constScanLine(y);
            uchar* m = mask.scanLine(y);
            // The mask runs opposite to alpha: an opaque pixel (255) becomes 0 and a fully
            // transparent one (0) becomes 255.
            for (int x = 0; x < alpha.width(); ++x)
                m[x] = uchar(255 - a[x]);
        }
        iconsCreate(mSources.normal, mask);
    }
}

void ZNTButtonIcon::iconsCreate(const QImage& icon, const QImage& mask)
{
    if (icon.isNull() || mask.isNull())
        return;
    const QSize pixels = (QSizeF(mSources.size) * mRatio).toSize();
    if (pixels.isEmpty())
        return;
    QImage stretched = icon.size() == pixels
                           ? icon
                           : icon.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    stretched.setDevicePixelRatio(mRatio);
    const QImage working = ZNTButtonPictures::withMask(ZNTButtonPictures::overWhite(stretched), mask);
    if (mIconNormal.isNull())
        mIconNormal = working;
    // Records that the pressed picture was derived here, which decides how the disabled one is
    // made. With neither supplied, disabled is the flat grey version; with only pressed supplied,
    // it is the normal picture faded.
    bool veiled = false;
    if (mIconPressed.isNull()) {
        mIconPressed = ZNTButtonPictures::darkened(working, kPressedFactor);
        veiled = true;
    }
    if (mIconDisabled.isNull()) {
        mIconDisabled = veiled ? ZNTButtonPictures::flatGrey(working, kDisabledGrey, kDisabledFactor)
                               : ZNTButtonPictures::faded(working, kDisabledFactor);
    }
}

void ZNTButtonIcon::setRollOver(const QImage& picture)
{
    mSources.rollOver = picture;
    // A roll-over picture may be set before any icon, when no size has been taken yet. Once there
    // is one, it is kept, so that all the pictures match.
    if (mSources.size.isEmpty())
        mSources.size = size();
    mIconRollOver = pp_fitted(picture);
}

// ---- properties ----

void ZNTButtonIcon::setCaption(const QString& caption)
{
    if (caption != mCaption)
        p_captionInit(caption);
}

void ZNTButtonIcon::p_captionInit(const QString&) {}

void ZNTButtonIcon::setAttachedMenu(QMenu* menu)
{
    mMenu = menu;
    mMenuValue = nullptr;
    if (menu)
        mMenuValue = p_scanMenuForDefaultValue(menu);
}

QAction* ZNTButtonIcon::p_scanMenuForDefaultValue(QMenu* menu) const
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isChecked())
            return action;
        if (QMenu* sub = action->menu(); sub && !sub->actions().isEmpty())
            return p_scanMenuForDefaultValue(sub);
    }
    return nullptr;
}

void ZNTButtonIcon::setButtonStyle(qint64 style)
{
    mButtonStyle = style == kStyleToggle ? kStyleToggle : kStylePush;
}

// Does nothing on a disabled button or one that is not a toggle. Otherwise onAction runs even if
// the value stays the same and even when code makes the call, so a handler that calls setValue
// unconditionally would recurse without end.
void ZNTButtonIcon::setValue(bool on)
{
    if (!isEnabled() || mButtonStyle != kStyleToggle)
        return;
    mStatus = on ? 1 : 0;
    p_drawButton();
    onAction();
}

void ZNTButtonIcon::setAutoMenuArrow(bool on)
{
    mAutoMenuArrow = on;
    update();
}

void ZNTButtonIcon::p_drawButton()
{
    update();
}

// ---- painting ----

void ZNTButtonIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = ZNTControlDrawing::paintRatio(painter);
    // The ratio is known for certain only while painting, for instance after the window moves to a
    // screen with another scale, so the pictures are rebuilt here before one is chosen.
    if (!qFuzzyCompare(ratio, mRatio))
        pp_build(ratio);
    QImage picture;
    // Disabled goes before any status, so a toggle that is on shows the disabled picture too.
    // Without a roll-over picture, status 2 falls through to the normal one.
    if (!isEnabled())
        picture = mIconDisabled;
    else if (mStatus == 1)
        picture = mIconPressed;
    else if (mStatus == 2 && !mIconRollOver.isNull())
        picture = mIconRollOver;
    else
        picture = mIconNormal;
    if (!picture.isNull())
        painter.drawImage(QPoint(0, 0), picture);
    if (mMenu && mAutoMenuArrow)
        pp_drawMenuArrow(painter);
    if (hasFocus())
        ZNTControlDrawing::drawFocusRing(painter, rect());
}

void ZNTButtonIcon::pp_drawMenuArrow(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(width() - 6, height() - 6, 6, 6);
    ZNTControlDrawing::drawArrowTriangle(painter, box, ZNTControlDrawing::Facing::down,
                                         ZNTControlDrawing::menuArrowColor(isEnabled()));
}

// ---- pointer ----

bool ZNTButtonIcon::p_isMouseOut(qint64 x, qint64 y) const
{
    // The far edges count as inside: on a button 20 wide, x = 20 is still in and x = 21 is out.
    return x < 0 || x > width() || y < 0 || y > height();
}

void ZNTButtonIcon::mousePressEvent(QMouseEvent* event)
{
    // Set again only for a left press on a push button without a menu. For toggles and menus the
    // action is already done at the press, so the move and release that follow are ignored.
    mCaptured = false;
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    // Gives the button's top left corner on the screen, which pp_openMenu needs: a press at global
    // x 512 and local x 12 puts the left edge at 500.
    mGlobalLeft = global.x() - local.x();
    mGlobalTop = global.y() - local.y();
    if (mButtonStyle == kStyleToggle) {
        setValue(!value());
        return;
    }
    mStatus = 1;
    if (!mMenu) {
        mCaptured = true;
        update();
        return;
    }
    // The menu opens from the press, once: it takes the release itself, so
    // the press also ends here.
    pp_openMenu();
}

void ZNTButtonIcon::pp_openMenu()
{
    mStatus = 1;
    // The pressed look has to be on screen before the menu opens; a queued update might not be
    // painted in time.
    repaint();
    // The menu's point lies 8 in from the bottom right corner: with a left edge at 500 and a width
    // of 30, x is 522. A null result means nothing was chosen, and then onAction is not called.
    mMenuValue = ZNTMenuPopup::popUp(mMenu, QPoint(int(width() + mGlobalLeft - 8), int(height() + mGlobalTop - 8)));
    mStatus = 0;
    update();
    if (mMenuValue)
        onAction();
}

void ZNTButtonIcon::keyPressEvent(QKeyEvent* event)
{
    if (!ZNTControlKeys::isPressKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (mButtonStyle == kStyleToggle) {
        setValue(!value());
        return;
    }
    if (mMenu) {
        // A key brings no pointer position, so the corner is worked out from the widget; values
        // left from an earlier press would be stale if the window had moved.
        const QPoint corner = mapToGlobal(QPoint(0, 0));
        mGlobalLeft = corner.x();
        mGlobalTop = corner.y();
        pp_openMenu();
        return;
    }
    onAction();
}

void ZNTButtonIcon::mouseMoveEvent(QMouseEvent* event)
{
    if (!mCaptured || mMenu)
        return;
    const QPoint p = event->position().toPoint();
    // While the button is held, the pressed look follows the pointer: dragging out shows it at
    // rest and coming back presses it again, so the person sees whether a release will count.
    const qint64 status = p_isMouseOut(p.x(), p.y()) ? 0 : 1;
    if (status != mStatus) {
        mStatus = status;
        update();
    }
}

void ZNTButtonIcon::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mCaptured)
        return;
    // The state is cleared before onAction, so a handler finds the button at rest. The status goes
    // to 0 even with the pointer still over it; the roll-over look returns at the next enterEvent.
    mCaptured = false;
    mStatus = 0;
    update();
    const QPoint p = event->position().toPoint();
    if (!p_isMouseOut(p.x(), p.y()) || mMenuValue)
        onAction();
}

void ZNTButtonIcon::enterEvent(QEnterEvent*)
{
    // Only a button at rest takes the roll-over look. A toggle that is on keeps status 1, which
    // also holds its value, and leaveEvent likewise resets nothing but 2.
    if (mStatus == 0 && !mIconRollOver.isNull()) {
        mStatus = 2;
        update();
    }
    onMouseEnter();
}

void ZNTButtonIcon::leaveEvent(QEvent*)
{
    if (mStatus == 2) {
        mStatus = 0;
        update();
    }
    onMouseExit();
}

void ZNTButtonIcon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// ---- events ----

void ZNTButtonIcon::onAction()
{
    if (actionHandler)
        actionHandler();
}

void ZNTButtonIcon::onMouseEnter()
{
    if (mouseEnterHandler)
        mouseEnterHandler();
}

void ZNTButtonIcon::onMouseExit()
{
    if (mouseExitHandler)
        mouseExitHandler();
}

void ZNTButtonIcon::onOpen()
{
    if (openHandler)
        openHandler();
}
