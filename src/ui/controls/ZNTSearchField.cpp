/*
 * Wraps a line edit in painted decoration and turns its events into overridable hooks; the on...
 * hooks call the matching std::function if one is set. Keys and focus changes of the line edit
 * come in through eventFilter, text changes through a connected signal, and presses on the reset
 * disc through the field's own mouse handlers. The first show sets the reset box; until then the
 * disc is neither painted nor clickable and activation changes are ignored. Painting reads mFocus,
 * mActive, mPressed and the current text, so the event handlers that change one of these also call
 * update().
 */
#include "ui/controls/ZNTSearchField.h"

#include "core/FirstPolish.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHeight = 22;
constexpr int kMinimumWidth = 80;
constexpr int kMagnifyWidth = 12;
constexpr int kMagnifyHeight = 18;
// The rotated magnifier's picture: room for the 12 x 18 one turned by 45 degrees.
constexpr int kMagnifySide = 22;

const QColor kOuterFocused(0x53, 0x84, 0xBD);
const QColor kOuter(0x61, 0x61, 0x61);
const QColor kInnerFocused(0x8A, 0xAE, 0xD5);
const QColor kInner(0xDC, 0xDC, 0xDC);
const QColor kMagnifyActive(0x61, 0x61, 0x61);
const QColor kMagnifyInactive(0x8A, 0x8A, 0x8A);
const QColor kDiscPressed(0x88, 0x88, 0x88);
const QColor kDisc(0xAC, 0xAC, 0xAC);

} // namespace

ZNTSearchField::ZNTSearchField(QWidget* parent) : ZNTContainerControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(kMinimumWidth);
    setFixedHeight(kHeight);
    resize(322, kHeight);
    mTextPart = new QLineEdit(this);
    mTextPart->setObjectName(QStringLiteral("TextPart"));
    mTextPart->setFrame(false);
    mTextPart->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Fixed colours, whatever the system theme: the text part has to blend into the white that
    // paintEvent fills around it.
    QPalette palette = mTextPart->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    mTextPart->setPalette(palette);
    mTextPart->setGeometry(20, 2, 270, 18);
    // The filter sees each key before the line edit does, which is what lets TextPart_KeyDown
    // consume it.
    mTextPart->installEventFilter(this);
    // QLineEdit emits textChanged for setText as well as for typing, so in live mode a setText
    // that changes the text to something non-empty raises Search too.
    connect(mTextPart, &QLineEdit::textChanged, this, [this] { TextPart_TextChange(); });
    // Deferred because the reset box is placed from the width at the first show. mOpened also
    // keeps changeEvent from raising onActivate or onDeactivate before onOpen.
    openOnFirstShow(this, [this] {
        mOpened = true;
        mActive = true;
        mResetBox = QRect(width() - 18, 3, 16, 16);
        onOpen();
    });
}

// ---- the text part ----

QString ZNTSearchField::text() const
{
    return mTextPart->text();
}

void ZNTSearchField::setText(const QString& text)
{
    mTextPart->setText(text);
}

qint64 ZNTSearchField::textSize() const
{
    // pointSizeF() is -1 for a font sized in pixels, which is reported as 0. Fractions are cut:
    // 12.5 gives 12.
    return qint64(mTextPart->font().pointSizeF() > 0 ? mTextPart->font().pointSizeF() : 0);
}

void ZNTSearchField::setTextSize(qint64 points)
{
    QFont f = mTextPart->font();
    if (points > 0)
        f.setPointSizeF(points);
    else
        f.setPointSizeF(QFont().pointSizeF()); // 0: the system size
    mTextPart->setFont(f);
}

QString ZNTSearchField::textFont() const
{
    return mTextPart->font().family();
}

void ZNTSearchField::setTextFont(const QString& family)
{
    QFont f = mTextPart->font();
    // An empty family goes back to the application's default font.
    f.setFamily(family.isEmpty() ? QFont().family() : family);
    mTextPart->setFont(f);
}

QColor ZNTSearchField::textColor() const
{
    return mTextPart->palette().color(QPalette::Text);
}

void ZNTSearchField::setTextColor(const QColor& colour)
{
    QPalette palette = mTextPart->palette();
    palette.setColor(QPalette::Text, colour);
    mTextPart->setPalette(palette);
}

bool ZNTSearchField::eventFilter(QObject* watched, QEvent* event)
{
    // Focus events are only observed and still reach the line edit, which needs them for its
    // cursor. Only a key that TextPart_KeyDown consumes stops here.
    if (watched == mTextPart) {
        switch (event->type()) {
        case QEvent::FocusIn:
            TextPart_GotFocus();
            break;
        case QEvent::FocusOut:
            TextPart_LostFocus();
            break;
        case QEvent::KeyPress:
            if (TextPart_KeyDown(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return ZNTContainerControl::eventFilter(watched, event);
}

void ZNTSearchField::TextPart_GotFocus()
{
    mFocus = true;
    update();
}

void ZNTSearchField::TextPart_LostFocus()
{
    mFocus = false;
    update();
}

bool ZNTSearchField::TextPart_KeyDown(QKeyEvent* event)
{
    // Tested before the modifiers, so Ctrl+Return searches instead of going to
    // onKeyDownWithModifiers. As the key is consumed, the line edit never emits returnPressed for
    // it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        mTextPart->selectAll();
        onSearch();
        return true;
    }
    if (ZNTControlKeys::isModifierKey(event->key()))
        return false; // the modifier itself is no key to hand on
    // A false answer leaves the key to the line edit, so Ctrl+C still copies when the handler does
    // not want it.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return onKeyDownWithModifiers(ZNTControlKeys::keyName(event));
    return false;
}

void ZNTSearchField::TextPart_TextChange()
{
    // Emptying the text raises no Search, so a click on the reset button raises Reset alone. The
    // repaint is needed either way, because the disc comes and goes with the text.
    if (live && !mTextPart->text().isEmpty())
        onSearch();
    update();
}

void ZNTSearchField::clearFocus()
{
    // setFocus can run focusInEvent before it returns; without the flag that handler would hand
    // the focus straight back to the text part.
    mHoldFocus = true;
    setFocus(Qt::OtherFocusReason);
    mHoldFocus = false;
    mTextPart->update();
}

void ZNTSearchField::focusInEvent(QFocusEvent* event)
{
    ZNTContainerControl::focusInEvent(event);
    if (mHoldFocus)
        return;
    if (event->reason() == Qt::BacktabFocusReason) {
        // Shift-Tab out of the text part lands here first: go on backwards,
        // or the text part would take the focus straight back.
        focusPreviousChild();
        return;
    }
    // The reason is passed on because QLineEdit selects its whole text when the focus comes by
    // Tab.
    mTextPart->setFocus(event->reason());
}

// ---- opening, activation, size ----

void ZNTSearchField::changeEvent(QEvent* event)
{
    ZNTContainerControl::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !mOpened)
        return;
    mActive = isActiveWindow();
    update();
    if (mActive)
        onActivate();
    else
        onDeactivate();
}

void ZNTSearchField::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    // Locked to every edge: the text part keeps 20 free at the left, 32 at the right.
    mTextPart->setGeometry(20, 2, width() - 52, height() - 4);
    if (mResetBox)
        mResetBox->moveLeft(width() - mResetBox->width() - 6);
    onResized();
}

// ---- painting ----

void ZNTSearchField::p_drawMagnify(qreal ratio)
{
    const std::array<QColor, 2> colours{kMagnifyActive, kMagnifyInactive};
    for (size_t i = 0; i < colours.size(); ++i) {
        // Sized in device pixels: 44 x 44 at a ratio of 2. setDevicePixelRatio below lets the
        // drawing code keep using the 22 x 22 logical coordinates.
        QImage picture(QSize(kMagnifySide, kMagnifySide) * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The 12 x 18 magnifier turned about its centre by -45 degrees, which
        // leaves the handle pointing down to the right, away from the ring.
        p.translate(kMagnifySide / 2.0, kMagnifySide / 2.0);
        p.rotate(-45);
        p.translate(-kMagnifyWidth / 2.0, -kMagnifyHeight / 2.0);
        p.setPen(QPen(colours[i], 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(6, 6), 4, 4);
        p.drawLine(QPointF(6, 10), QPointF(6, 16));
        // The painter lets go of the picture before it is copied into the cache.
        p.end();
        mMagnify[i] = picture;
    }
    mMagnifyRatio = ratio;
}

void ZNTSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = ZNTControlDrawing::paintRatio(painter);
    // mMagnifyRatio starts at 0, so the first paint always prepares both pictures.
    if (!qFuzzyCompare(ratio, mMagnifyRatio))
        p_drawMagnify(ratio);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), height());
    // Arcs as given (30 x 40, 28 x 38, 26 x 36) are taller than the field:
    // each is limited to its rectangle's half height, which keeps the three
    // outlines concentric. Outlines sit on half pixels to stay one pixel wide.
    const auto roundRect = [](const QRectF& r, qreal arcWidth, qreal arcHeight) {
        // For a field of 322 x 22 the outer outline is 321 x 21: its radii are min(15, 160.5) = 15
        // and min(20, 10.5) = 10.5.
        QPainterPath path;
        path.addRoundedRect(r, qMin(arcWidth / 2, r.width() / 2), qMin(arcHeight / 2, r.height() / 2));
        return path;
    };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mFocus ? kOuterFocused : kOuter, 1));
    painter.drawPath(roundRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 30, 40));
    painter.setPen(QPen(mFocus ? kInnerFocused : kInner, 1));
    painter.drawPath(roundRect(area.adjusted(1.5, 1.5, -1.5, -1.5), 28, 38));
    painter.fillPath(roundRect(area.adjusted(2, 2, -2, -2), 26, 36), Qt::white);

    const QImage& magnify = mMagnify[mActive ? 0 : 1];
    // At a height of 22 the centre is (14, 11), which puts the picture's top left corner at (3,
    // 0).
    const QPointF centre(8 + kMagnifyWidth / 2, height() / 2);
    painter.drawImage(centre - QPointF(kMagnifySide / 2.0, kMagnifySide / 2.0), magnify);

    if (!mTextPart->text().isEmpty())
        p_drawResetButton(painter);
}

void ZNTSearchField::p_drawResetButton(QPainter& painter)
{
    if (!mResetBox)
        return;
    const QRect& box = *mResetBox;
    // Not QRect::center(), which rounds down: for a 16 pixel box starting at 300 it gives 307,
    // while this gives 308, the true middle of the disc.
    const QPoint centre(box.left() + box.width() / 2, box.top() + box.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mPressed ? kDiscPressed : kDisc);
    painter.drawEllipse(QRectF(box));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(centre + QPoint(-3, -3), centre + QPoint(3, 3));
    painter.drawLine(centre + QPoint(3, -3), centre + QPoint(-3, 3));
}

// ---- the reset button ----

bool ZNTSearchField::pp_inResetBox(const QPoint& p) const
{
    return mResetBox && mResetBox->contains(p); // left <= x < left + width, likewise y
}

void ZNTSearchField::mousePressEvent(QMouseEvent* event)
{
    // A press outside the disc, or with no text to clear, stays unclaimed, and the move and
    // release handlers then ignore the rest of the gesture.
    mClaimed = false;
    if (mTextPart->text().isEmpty() || !pp_inResetBox(event->position().toPoint())) {
        ZNTContainerControl::mousePressEvent(event);
        return;
    }
    mClaimed = true;
    mPressed = true;
    update();
}

void ZNTSearchField::mouseMoveEvent(QMouseEvent* event)
{
    if (!mClaimed)
        return;
    // Dragging off the disc shows it released, and dragging back shows it pressed again. Only a
    // release inside the box resets.
    mPressed = pp_inResetBox(event->position().toPoint());
    update();
}

void ZNTSearchField::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mClaimed)
        return;
    // Both flags are cleared before the text changes and onReset runs, so handlers already find
    // the button released.
    mClaimed = false;
    mPressed = false;
    update();
    if (!pp_inResetBox(event->position().toPoint()))
        return;
    mTextPart->setText(QString());
    onReset();
}

// ---- events ----

void ZNTSearchField::onSearch()
{
    // The defaults only forward, so an override that does not call the base leaves the matching
    // handler silent.
    if (searchHandler)
        searchHandler();
}

void ZNTSearchField::onOpen()
{
    if (openHandler)
        openHandler();
}

void ZNTSearchField::onActivate()
{
    if (activateHandler)
        activateHandler();
}

void ZNTSearchField::onDeactivate()
{
    if (deactivateHandler)
        deactivateHandler();
}

void ZNTSearchField::onResized()
{
    if (resizedHandler)
        resizedHandler();
}

void ZNTSearchField::onReset()
{
    if (resetHandler)
        resetHandler();
}

bool ZNTSearchField::onKeyDownWithModifiers(const QString& key)
{
    // With no handler set the answer is false and the line edit gets the key.
    return keyDownWithModifiersHandler ? keyDownWithModifiersHandler(key) : false;
}
