/*
 * Borrows a pane from its home, shows it in a window placed beside an anchor, and gives it back on
 * closing. showPane() records the home in mPlace, picks the edge and position, and leaves mEdge
 * and mArrowOffset for painting and arrowTip(). While a transient host shows, an application-wide
 * event filter watches for clicks and Escape and closes through pp_requestClose(). A non-null
 * mPane is what marks the host as showing, and pp_takePane() and pp_returnPane() must stay paired
 * around it.
 */
#include "platform/gui/PopoverHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

using ZNTGUIUtilities::rectEdge;

namespace {

// Corner radius of the body; it also bounds how near a corner the arrow may come.
constexpr int kRadius = 6;

bool pp_vertical(rectEdge edge)
{
    return edge == rectEdge::top || edge == rectEdge::bottom;
}

rectEdge pp_opposite(rectEdge edge)
{
    switch (edge) {
    case rectEdge::left: return rectEdge::right;
    case rectEdge::top: return rectEdge::bottom;
    case rectEdge::right: return rectEdge::left;
    case rectEdge::bottom: return rectEdge::top;
    }
    return edge;
}

// The host's top-left corner beside the anchor on that edge, centred on it.
QPoint pp_beside(const QRect& anchor, rectEdge edge, const QSize& size)
{
    switch (edge) {
    case rectEdge::left: return {anchor.left() - size.width(), anchor.center().y() - size.height() / 2};
    case rectEdge::top: return {anchor.center().x() - size.width() / 2, anchor.top() - size.height()};
    // QRect::right() is the last column inside: an anchor at x 100, 50 wide, ends at 149, so the
    // host starts at 150. The bottom edge needs the same + 1.
    case rectEdge::right: return {anchor.right() + 1, anchor.center().y() - size.height() / 2};
    case rectEdge::bottom: return {anchor.center().x() - size.width() / 2, anchor.bottom() + 1};
    }
    return {};
}

// How far a rectangle sticks out of the screen across the edge's axis.
int pp_overflow(const QRect& rect, const QRect& screen, rectEdge edge)
{
    if (pp_vertical(edge))
        return qMax(0, screen.top() - rect.top()) + qMax(0, rect.bottom() - screen.bottom());
    return qMax(0, screen.left() - rect.left()) + qMax(0, rect.right() - screen.right());
}

// Whether object is root or lies below it, across window boundaries.
bool pp_within(const QObject* object, const QObject* root)
{
    for (; object; object = object->parent()) {
        if (object == root)
            return true;
    }
    return false;
}

} // namespace

PopoverHost::PopoverHost(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Lets what lies behind show through beside the arrow and outside the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
}

PopoverHost::~PopoverHost()
{
    qApp->removeEventFilter(this);
    // While a parent deletes its children it has already let go of this one.
    // The pane's home may be dying with that parent then: the pane goes with
    // the host rather than into a widget that is being destroyed.
    QWidget* parent = parentWidget();
    if (parent && !parent->children().contains(this) && mPlace.parent
        && (pp_within(mPlace.parent, parent) || pp_within(parent, mPlace.parent))) {
        // The pane is still a child of the host, so the QWidget destructor deletes it along with
        // the host.
        mPane = nullptr;
        return;
    }
    pp_returnPane();
}

void PopoverHost::setTransient(bool transient)
{
    mTransient = transient;
    if (!isShowingPane())
        return;
    if (transient)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Needs mPane set. A 200 x 100 pane gives a body of 212 x 112, so the host is 212 x 122 at the top
// or bottom edge and 222 x 112 at the left or right.
QSize PopoverHost::pp_hostSize(rectEdge edge) const
{
    const QSize body = mPane->size() + QSize(2 * kMargin, 2 * kMargin);
    return pp_vertical(edge) ? body + QSize(0, kArrow) : body + QSize(kArrow, 0);
}

// Where the pane goes inside the host: 6, 16 for the bottom edge, 16, 6 for the right, and 6, 6
// for the other two.
QPoint PopoverHost::pp_contentOrigin() const
{
    // The arrow sits on the side that faces the anchor.
    return QPoint(kMargin + (mEdge == rectEdge::right ? kArrow : 0), kMargin + (mEdge == rectEdge::bottom ? kArrow : 0));
}

void PopoverHost::showPane(QWidget* pane, QWidget* anchor, const QRect& anchorRect, rectEdge preferredEdge)
{
    if (!pane || !anchor)
        return;
    // Closing first also matters when the same pane is shown again: it is back home before its
    // place is recorded, so the host is never taken for its home.
    if (isShowingPane())
        closePane();
    // Passing the flags on keeps the host a window of its own; setParent() without them would
    // embed it in the anchor's window.
    if (!parentWidget())
        setParent(anchor->window(), windowFlags());

    // Sent before the pane is measured, so a size that a listener gives it still counts.
    Q_EMIT willShow();
    pp_takePane(pane);

    const QRect anchorOnScreen(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
    const QScreen* screen = anchor->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchorOnScreen.center(), QSize(1, 1));

    // The preferred edge, unless the host sticks out there and less so on the other side.
    mEdge = preferredEdge;
    QSize size = pp_hostSize(mEdge);
    QRect placed(pp_beside(anchorOnScreen, mEdge, size), size);
    const rectEdge other = pp_opposite(preferredEdge);
    const QRect flipped(pp_beside(anchorOnScreen, other, pp_hostSize(other)), pp_hostSize(other));
    // With the screen's rows 0 to 999 and an anchor on rows 900 to 929, a host 122 high ends at
    // row 1051 below it, 52 too far, but fits above from row 778, so it flips. Equal overflow
    // keeps the preferred edge.
    if (pp_overflow(placed, available, mEdge) > 0 && pp_overflow(flipped, available, other) < pp_overflow(placed, available, mEdge)) {
        mEdge = other;
        placed = flipped;
        size = flipped.size();
    }

    // Slide along the edge to stay on the screen; the arrow keeps to the anchor.
    QPoint corner = placed.topLeft();
    // On columns 0 to 999 a host 212 wide starts at 788 at the latest. For a host wider than the
    // screen the inner qMax keeps the upper bound from falling below the lower, and the host
    // starts at the screen's left.
    if (pp_vertical(mEdge))
        corner.setX(qBound(available.left(), corner.x(), qMax(available.left(), available.right() - size.width() + 1)));
    else
        corner.setY(qBound(available.top(), corner.y(), qMax(available.top(), available.bottom() - size.height() + 1)));
    const int along = pp_vertical(mEdge) ? anchorOnScreen.center().x() - corner.x() : anchorOnScreen.center().y() - corner.y();
    const int length = pp_vertical(mEdge) ? size.width() : size.height();
    // Keeps the arrow's base off the rounded corners: on a side of 212 the offset stays within 16
    // to 196. An anchor centred on column 990 with the host at 788 asks for 202 and gets 196.
    mArrowOffset = qBound(kRadius + kArrow, along, qMax(kRadius + kArrow, length - kRadius - kArrow));

    mPane->move(pp_contentOrigin());
    mPane->show();
    setGeometry(QRect(corner, size));
    show();
    raise();
    if (mTransient)
        qApp->installEventFilter(this);
    update();
    Q_EMIT didShow();
}

// Listeners to willClose still find the pane in the host; by didClose pane() is null. A second
// call finds no pane and sends nothing.
void PopoverHost::closePane()
{
    if (!isShowingPane())
        return;
    Q_EMIT willClose();
    qApp->removeEventFilter(this);
    pp_returnPane();
    hide();
    Q_EMIT didClose();
}

void PopoverHost::pp_takePane(QWidget* pane)
{
    mPane = pane;
    mPlace = Place{};
    // Kept apart from the weak pointer, which is null both for a pane that never had a parent and
    // for one whose parent was destroyed since.
    mPlace.hadParent = pane->parentWidget() != nullptr;
    mPlace.parent = pane->parentWidget();
    mPlace.geometry = pane->geometry();
    mPlace.visible = !pane->isHidden();
    if (mPlace.parent && mPlace.parent->layout()) {
        // Keep the pane's slot in its layout with a stand-in until it comes back.
        auto* placeholder = new QWidget;
        placeholder->hide();
        // replaceWidget() hands the old layout item to the caller to delete. It gives null when
        // the pane is a child of the parent but not in its layout; geometry alone then restores
        // it.
        if (QLayoutItem* item = mPlace.parent->layout()->replaceWidget(pane, placeholder)) {
            delete item;
            mPlace.layout = mPlace.parent->layout();
            mPlace.placeholder = placeholder;
        } else {
            delete placeholder;
        }
    }
    pane->setParent(this);
}

void PopoverHost::pp_returnPane()
{
    QWidget* pane = mPane;
    // Cleared before anything moves, so the host already counts as not showing while the pane
    // changes parent.
    mPane = nullptr;
    if (!pane)
        return;
    if (mPlace.hadParent && !mPlace.parent) {
        // Its place is gone: the pane stays here, hidden, and goes with the host.
        pane->hide();
        return;
    }
    pane->setParent(mPlace.parent);
    if (mPlace.layout && mPlace.placeholder) {
        if (QLayoutItem* item = mPlace.layout->replaceWidget(mPlace.placeholder, pane))
            delete item;
    }
    delete mPlace.placeholder.data();
    pane->setGeometry(mPlace.geometry);
    // Needed because setParent() hides the pane.
    pane->setVisible(mPlace.visible);
    mPlace = Place{};
}

void PopoverHost::pp_requestClose()
{
    if (shouldCloseHandler && !shouldCloseHandler())
        return;
    closePane();
}

bool PopoverHost::eventFilter(QObject* watched, QEvent* event)
{
    if (!mTransient || !isShowingPane())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false; // windows see the event before their widgets do
    const bool inside = widget == this || isAncestorOf(widget);
    if (event->type() == QEvent::MouseButtonPress && !inside) {
        // The press may go to another widget although its point lies within the host's rectangle;
        // such a press does not close it.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!geometry().contains(global))
            pp_requestClose(); // the click still reaches what it was meant for
        return false;
    }
    if (event->type() == QEvent::KeyPress && inside && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        pp_requestClose();
        // Escape is swallowed even when shouldCloseHandler refuses, so the pane's widgets do not
        // act on it.
        return true;
    }
    return false;
}

void PopoverHost::closeEvent(QCloseEvent* event)
{
    // Closing the window itself does not ask shouldCloseHandler, but still returns the pane and
    // sends the closing signals.
    closePane();
    QWidget::closeEvent(event);
}

QPoint PopoverHost::arrowTip() const
{
    QPoint tip;
    // The arrow is on the side facing the anchor: a host below its anchor has the tip on its top
    // row.
    switch (mEdge) {
    case rectEdge::bottom: tip = QPoint(mArrowOffset, 0); break;
    case rectEdge::top: tip = QPoint(mArrowOffset, height() - 1); break;
    case rectEdge::right: tip = QPoint(0, mArrowOffset); break;
    case rectEdge::left: tip = QPoint(width() - 1, mArrowOffset); break;
    }
    return mapToGlobal(tip);
}

void PopoverHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1-pixel border covers whole pixels instead of straddling two.
    QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPolygonF arrow;
    const qreal a = mArrowOffset;
    switch (mEdge) {
    case rectEdge::bottom:
        // Leaves a strip for the arrow: the body starts at 10.5, the arrow's base lies there from
        // a - 10 to a + 10, and its tip reaches 0.5.
        body.setTop(body.top() + kArrow);
        arrow << QPointF(a - kArrow, body.top()) << QPointF(a, 0.5) << QPointF(a + kArrow, body.top());
        break;
    case rectEdge::top:
        body.setBottom(body.bottom() - kArrow);
        arrow << QPointF(a - kArrow, body.bottom()) << QPointF(a, height() - 0.5) << QPointF(a + kArrow, body.bottom());
        break;
    case rectEdge::right:
        body.setLeft(body.left() + kArrow);
        arrow << QPointF(body.left(), a - kArrow) << QPointF(0.5, a) << QPointF(body.left(), a + kArrow);
        break;
    case rectEdge::left:
        body.setRight(body.right() - kArrow);
        arrow << QPointF(body.right(), a - kArrow) << QPointF(width() - 0.5, a) << QPointF(body.right(), a + kArrow);
        break;
    }
    QPainterPath outline;
    outline.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    // One merged outline, so no border line is drawn across the arrow's base.
    outline = outline.united(tip);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawPath(outline);
}
