/*
 * Paints and drives a row of segments held in one list, whose order and widths decide where each
 * segment lies. segmentRect and segmentAt both add up those widths from the left, so painting,
 * tool tips and mouse hits agree. A left press records a segment, moves only track whether the
 * pointer is still on it, and the release clears that state before pp_click changes the selection
 * and calls actionHandler. The keys reach the same pp_click through mFocusSegment, which is
 * separate from the selection.
 */
#include "ui/controls/SegmentedControl.h"
#include "core/FirstPolish.h"

#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlKeys.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

const QColor kFrame(0x9A, 0x9A, 0x9A);
const QColor kTop(0xFD, 0xFD, 0xFD);
const QColor kBottom(0xE6, 0xE6, 0xE6);
const QColor kSelectedTop(0x8C, 0x8C, 0x8C);
const QColor kSelectedBottom(0x6E, 0x6E, 0x6E);
constexpr qreal kRadius = 4.0;
constexpr int kTitlePixels = 11;                     // one fixed size: designed titles never clip

// One shared object answers for an index outside the row. It is reset on each call, so the caller
// reads defaults, with enabled true and the texts empty.
SegmentedControl::Segment& noSegment()
{
    static SegmentedControl::Segment none;
    none = SegmentedControl::Segment();
    return none;
}

} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent)
{
    // The lambda looks at openHandler when it runs, so an owner can still set the handler after
    // construction, up to the first polish.
    openOnFirstPolish(this, [this] {
        if (openHandler)
            openHandler();
    });
    setFocusPolicy(Qt::TabFocus);                    // the keyboard reaches it; a click leaves the focus where it is
    setMouseTracking(false);
    resize(0, 22);
}

void SegmentedControl::setSelectionType(qint64 type)
{
    mSelectionType = type;
    // A type that never selects must not leave an earlier selection on show. A change between
    // single and multiple keeps the flags as they are.
    if (type != selectSingle && type != selectMultiple)
        for (Segment& segment : mSegments)
            segment.selected = false;
    update();
}

void SegmentedControl::addSegment(const QString& title, int width)
{
    Segment segment;
    segment.title = title;
    // A negative width becomes 0, so left edges never step backwards along the row.
    segment.width = qMax(0, width);
    mSegments.append(segment);
    update();
}

const SegmentedControl::Segment& SegmentedControl::segment(qint64 index) const
{
    if (index < 0 || index >= mSegments.size())
        return noSegment();
    return mSegments.at(index);
}

void SegmentedControl::setSegmentTitle(qint64 index, const QString& title)
{
    if (index < 0 || index >= mSegments.size())
        return;
    mSegments[index].title = title;
    update();
}

void SegmentedControl::setSegmentIcon(qint64 index, const QImage& icon)
{
    if (index < 0 || index >= mSegments.size())
        return;
    mSegments[index].icon = icon;
    update();
}

void SegmentedControl::setSegmentHelpTag(qint64 index, const QString& help)
{
    if (index < 0 || index >= mSegments.size())
        return;
    mSegments[index].helpTag = help;
}

void SegmentedControl::setSegmentEnabled(qint64 index, bool enabled)
{
    if (index < 0 || index >= mSegments.size())
        return;
    mSegments[index].enabled = enabled;
    update();
}

void SegmentedControl::setSegmentSelected(qint64 index, bool selected)
{
    if (index < 0 || index >= mSegments.size())
        return;
    if (mSelectionType == selectSingle) {
        // Selecting clears the whole row first, so exactly one segment ends up selected.
        // Deselecting touches only this segment and may leave none.
        if (selected)
            for (Segment& other : mSegments)
                other.selected = false;
        mSegments[index].selected = selected;
    } else if (mSelectionType == selectMultiple) {
        mSegments[index].selected = selected;
    }
    update();
}

qint64 SegmentedControl::selectedIndex() const
{
    for (qint64 i = 0; i < mSegments.size(); ++i)
        if (mSegments.at(i).selected)
            return i;
    return -1;
}

void SegmentedControl::sizeToFit()
{
    int width = 0;
    for (const Segment& segment : mSegments)
        width += segment.width;
    resize(width, height());
}

QRect SegmentedControl::segmentRect(qint64 index) const
{
    if (index < 0 || index >= mSegments.size())
        return QRect();
    int left = 0;
    for (qint64 i = 0; i < index; ++i)
        left += mSegments.at(i).width;
    return QRect(left, 0, mSegments.at(index).width, height());
}

// A segment covers its left edge but not its right one: with widths 30 and 40, x 29 gives 0, x 30
// gives 1 and x 70 gives -1. Only x is tested, so the mouse handlers check rect() for the height.
qint64 SegmentedControl::segmentAt(int x) const
{
    int left = 0;
    for (qint64 i = 0; i < mSegments.size(); ++i) {
        const int right = left + mSegments.at(i).width;
        if (x >= left && x < right)
            return i;
        left = right;
    }
    return -1;
}

bool SegmentedControl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Past the last segment segmentAt gives -1, which segment turns into an empty tag, and
        // that hides the tip.
        const QString text = segment(segmentAt(help->pos().x())).helpTag;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, segmentRect(segmentAt(help->pos().x())));
        return true;
    }
    return QWidget::event(event);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // Half a pixel in on each side puts the one-pixel pen on whole pixels, which keeps the frame
    // sharp.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(outline, kRadius, kRadius);
    painter.save();
    // The segments are filled as plain rectangles and the clip rounds the outer corners. It is
    // lifted before the frame is drawn, or it would cut off the outer half of that line.
    painter.setClipPath(frame);
    for (qint64 i = 0; i < mSegments.size(); ++i)
        pp_drawSegment(painter, i, segmentRect(i));
    painter.restore();
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    // The dividers between segments.
    for (qint64 i = 1; i < mSegments.size(); ++i) {
        const qreal x = segmentRect(i).left() + 0.5;
        painter.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
    }
    if (hasFocus() && mFocusSegment >= 0 && mFocusSegment < mSegments.size())
        ZNTControlDrawing::drawFocusRing(painter, segmentRect(mFocusSegment), kRadius);
}

void SegmentedControl::pp_drawSegment(QPainter& painter, qint64 index, const QRect& box)
{
    const Segment& segment = mSegments.at(index);
    const bool dark = segment.selected || (index == mPressed && mPressedInside);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, dark ? kSelectedTop : kTop);
    fill.setColorAt(1, dark ? kSelectedBottom : kBottom);
    painter.fillRect(box, fill);
    const qreal opacity = painter.opacity();
    // Only the icon and the title fade, as the background is already filled. The factors multiply:
    // in a disabled control they are drawn at 0.45 * 0.35, about 0.16.
    if (!segment.enabled)
        painter.setOpacity(opacity * 0.35);
    if (!segment.icon.isNull()) {
        // Pictures larger than the segment are fitted in, keeping their shape.
        QSizeF size = QSizeF(segment.icon.size()) / segment.icon.devicePixelRatio();
        // A 40 by 40 icon in a 60 by 22 segment has room for 56 by 18, so it shrinks to 18 by 18
        // and lands at 21, 2 in the box.
        const QSizeF room(qMax(1, box.width() - 4), qMax(1, box.height() - 4));
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room, Qt::KeepAspectRatio);
        const QRectF target(box.left() + (box.width() - size.width()) / 2.0,
                            box.top() + (box.height() - size.height()) / 2.0, size.width(), size.height());
        painter.drawImage(target, segment.icon);
    }
    if (!segment.title.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(kTitlePixels);
        painter.setFont(font);
        painter.setPen(dark ? Qt::white : Qt::black);
        painter.drawText(box, Qt::AlignCenter, segment.title);
    }
    painter.setOpacity(opacity);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mPressed = segmentAt(event->position().toPoint().x());
    // Off the row mPressed is -1 and segment reports enabled, so it stays -1. A disabled segment
    // becomes -1 too, and the release then finds no press to act on.
    if (!segment(mPressed).enabled)
        mPressed = -1;
    mPressedInside = mPressed >= 0;
    update();
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event)
{
    if (mPressed < 0)
        return;
    const bool inside = rect().contains(event->position().toPoint())
                        && segmentAt(event->position().toPoint().x()) == mPressed;
    if (inside != mPressedInside) {
        mPressedInside = inside;
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || mPressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press is copied and cleared before pp_click, so actionHandler runs with the control
    // already at rest.
    const qint64 index = mPressed;
    const bool inside = rect().contains(event->position().toPoint())
                        && segmentAt(event->position().toPoint().x()) == index;
    mPressed = -1;
    mPressedInside = false;
    update();
    if (inside)
        pp_click(index);
}

// Callers pass an index inside the row and test the enabled flag beforehand, at the press. Setting
// a selection calls no handler, so Action comes from here alone.
void SegmentedControl::pp_click(qint64 index)
{
    if (mSelectionType == selectSingle)
        setSegmentSelected(index, true);
    else if (mSelectionType == selectMultiple)
        setSegmentSelected(index, !mSegments.at(index).selected);
    update();
    if (actionHandler)
        actionHandler(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    const qint64 count = mSegments.size();
    if (count > 0 && ZNTControlKeys::isPressKey(event)) {
        const qint64 index = qBound<qint64>(0, mFocusSegment, count - 1);
        if (mSegments.at(index).enabled)
            pp_click(index);
        return;
    }
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (count > 0 && step != 0 && event->modifiers() == Qt::NoModifier) {
        // Stops at both ends: with three segments, Right on 2 stays on 2. Disabled segments are
        // not skipped, and the selection does not move.
        mFocusSegment = qBound<qint64>(0, mFocusSegment + step, count - 1);
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

