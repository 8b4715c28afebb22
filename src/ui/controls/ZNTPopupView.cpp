/*
 * Places, paints and closes a popover that lives as a child widget in its anchor's window.
 * showRelativeToRect() has pp_checkAndPositionBounds() compute the rectangle and both shapes, then
 * shows the view, embeds the content and takes the focus. Painting and the content's margins read
 * those shapes, so a placement has to come first. Mouse, focus, Escape and timer closings meet in
 * pp_closeByItself(); closeEvent() then sets mClosed, which makes isShown() false from then on.
 */
#include "ui/controls/ZNTPopupView.h"

#include "core/FirstPolish.h"
#include "ui/controls/ZNTFocusChain.h"
#include "ui/controls/ZNTPopoverable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>
#include <limits>
#include <numbers>

using ZNTGUIUtilities::rectEdge;

namespace {

// Positions computed in floating point are cut toward zero.
int cut(double v)
{
    return int(std::trunc(v));
}

QColor withOpacity(const QColor& colour, double percent)
{
    QColor c = colour;
    c.setAlphaF(float(qBound(0.0, percent, 100.0) / 100.0));
    return c;
}

} // namespace

ZNTPopupView::ZNTPopupView(const QSize& size, QWidget* parent)
    : ZNTContainerControl(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    const QColor fill = systemFillColor();
    mmRoundedBox.fillColor = fill;
    mmArrow.fillColor = fill;
    setContentSize(size);
    connect(qApp, &QApplication::focusChanged, this, &ZNTPopupView::pp_focusChanged);
    openOnFirstShow(this, [this] { onOpen(); });
}

ZNTPopupView::~ZNTPopupView()
{
    // The focus moves while QWidget's part goes: that must not reach this one.
    disconnect(qApp, nullptr, this, nullptr);
}

QColor ZNTPopupView::systemFillColor()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

// ---- content ----

void ZNTPopupView::setAttachedView(ZNTContainerControl* view)
{
    // Setting the same view again must stop here, or the code below would close and delete the
    // very view it is about to keep.
    if (view == mAttachedView)
        return;
    if (ZNTContainerControl* former = mAttachedView) {
        // Cleared before close(), so that code run by the closing already finds no attached view.
        mAttachedView = nullptr;
        former->close();
        former->deleteLater();
    }
    mAttachedView = view;
    if (!view)
        return;
    // Ours from now on; placed in the box when the popover shows.
    view->hide();
    view->setParent(this);
    if (auto* popoverable = dynamic_cast<ZNTPopoverable*>(view))
        popoverable->setNsPopoverRef(QPointer<QObject>(this));
}

void ZNTPopupView::pp_embedAuxView()
{
    ZNTContainerControl* content = mAttachedView;
    if (!isShown() || !content)
        return;
    const RoundRectShape& box = mmRoundedBox;
    // Half a corner stays free on each side. The default 298 x 162 view with its arrow on top has
    // a 298 x 154 box centred at (149, 85): left 5, top 15 (15.5 cut), width 288, height 139,
    // hence margins of 5, 15, 5 and 8.
    const int left = cut(box.x - box.width / 2 + box.cornerWidth / 2);
    const int top = cut(box.y - box.height / 2 + box.cornerHeight / 2);
    const int w = cut(box.width - box.cornerWidth);
    const int h = cut(box.height - box.cornerHeight);
    // Locked to all four edges: these margins hold whatever the view's size.
    mContentMargins = QMargins(left, top, width() - left - w, height() - top - h);
    if (content->parentWidget() != this)
        content->setParent(this);
    content->setGeometry(left, top, w, h);
    content->show();
}

void ZNTPopupView::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    if (mAttachedView && !mAttachedView->isHidden())
        mAttachedView->setGeometry(rect().marginsRemoved(mContentMargins));
}

// ---- showing ----

bool ZNTPopupView::isShown() const
{
    // isHidden() tells the view's own state, so a popover still counts as shown while its window
    // is hidden or minimised.
    return !mClosed && parentWidget() && !isHidden();
}

void ZNTPopupView::showRelativeToRect(const std::optional<QRect>& rect, QWidget* anchor, rectEdge edge)
{
    if (mClosed || !anchor || width() < 1 || height() < 1)
        return;
    // Stored first because pp_checkAndPositionBounds() reads the edge and the reference rectangle.
    // A showing that delegateWillShow cancels has therefore already replaced the stored placement.
    mmPreferredEdge = edge;
    QWidget* window = anchor->window();
    mmRefBounds = rect ? *rect : QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
    mAnchor = anchor;
    const QRect bounds = pp_checkAndPositionBounds(anchor);
    if (delegateWillShow && delegateWillShow(*this))
        return;
    // Reparenting comes before setGeometry() because the bounds are in the window's coordinates,
    // and before show() because setParent() hides the widget.
    if (parentWidget() != window)
        setParent(window);
    setGeometry(bounds);
    show();
    raise();
    pp_embedAuxView();
    update();
    // The popover has the keyboard while it is open.
    if (QWidget* first = ZNTFocusChain::firstIn(this))
        first->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    if (delegateDidShow)
        delegateDidShow(*this);
}

QRect ZNTPopupView::pp_enclosingBounds(QWidget* anchor) const
{
    const QWidget* window = anchor->window();
    return QRect(0, 0, window->width(), window->height());
}

QPoint ZNTPopupView::pp_expectedCorner(rectEdge side) const
{
    // For R at (100, 50) sized 81 x 21 the centre is (140, 60), and a 298 x 162 view below it gets
    // the corner (-9, 72). A corner outside the window is normal here: the caller moves the
    // rectangle afterwards.
    const QRect& r = mmRefBounds;
    const double w = width();
    const double h = height();
    // The platform's centre: halves of odd sizes cut.
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    switch (side) {
    case rectEdge::right: return {r.left() + r.width() + 1, cut(cy - h / 2)};
    case rectEdge::left: return {cut(r.left() - w - 1), cut(cy - h / 2)};
    case rectEdge::top: return {cut(cx - w / 2), cut(r.top() - h - 1)};
    case rectEdge::bottom: return {cut(cx - w / 2), r.top() + r.height() + 1};
    }
    return {0, 0};
}

QRect ZNTPopupView::pp_checkAndPositionBounds(QWidget* anchor)
{
    rectEdge side = mmPreferredEdge;
    const QRect e = pp_enclosingBounds(anchor);
    const int w = width();
    const int h = height();
    QRect p(pp_expectedCorner(side), QSize(w, h));
    // Right and bottom as left + width and top + height.
    const int pl = p.left(), pt = p.top(), pr = p.left() + w, pb = p.top() + h;
    // QRect::right() and bottom() give left + width - 1 and top + height - 1, one pixel off for
    // these comparisons.
    const int el = e.left(), et = e.top(), er = e.left() + e.width(), eb = e.top() + e.height();
    if (!(pl >= el && pt >= et && pr <= er && pb <= eb)) {
        int dx = 0;
        int dy = 0;
        // The tests use the edges from before any move. When the view sticks out on both sides,
        // the second dx replaces the first, and a popover placed left or right ends as left; one
        // sticking out above and below ends as top in the same way.
        if (pl < el) {
            dx = el - pl;
            if (side == rectEdge::left)
                side = rectEdge::right;
        }
        if (er < pr) {
            dx = er - pr;
            if (side == rectEdge::right)
                side = rectEdge::left;
        }
        if (pt < et) {
            dy = et - pt;
            if (side == rectEdge::top)
                side = rectEdge::bottom;
        }
        if (eb < pb) {
            dy = eb - pb;
            if (side == rectEdge::bottom)
                side = rectEdge::top;
        }
        p.translate(dx, dy);
    }

    const qint64 sideValue = qint64(side);
    if (sideValue < 0 || sideValue > 3)
        return p; // no side: no anchor point, the shapes stay
    mmFinalEdge = side;
    // The arrow is placed by the reference, not by the moved rectangle. In an 800 x 600 window,
    // take R at (700, 300) sized 60 x 20 and a 298 x 162 view preferred right: the corner (761,
    // 229) overflows by 259, so the view moves to (502, 229) and the side becomes left. The anchor
    // point is then (550, 310), and the arrow sits at y 81 on the view's right edge.
    const QPoint corner = pp_expectedCorner(side);
    const QPoint a(cut(corner.x() + w / 2.0), cut(corner.y() + h / 2.0));
    mmAnchorPoint = a;
    RoundRectShape& box = mmRoundedBox;
    FigureShape& arrow = mmArrow;
    const double pi = std::numbers::pi;
    // The unturned figure points up, so each case turns it outward. For left, the quarter turn
    // takes the tip from (10, 0) to (0, 10) and the base to x = -8, where the box ends.
    switch (side) {
    case rectEdge::right:
        box.width = w - kStrip;
        box.height = h;
        box.x = kStrip + box.width / 2;
        box.y = h / 2.0;
        arrow.x = 0;
        arrow.y = a.y() - p.top();
        arrow.rotation = -pi / 2;
        break;
    case rectEdge::left:
        box.width = w - kStrip;
        box.height = h;
        box.x = box.width / 2;
        box.y = h / 2.0;
        arrow.x = w;
        arrow.y = a.y() - p.top();
        arrow.rotation = pi / 2;
        break;
    case rectEdge::top:
        box.width = w;
        box.height = h - kStrip;
        box.x = w / 2.0;
        box.y = box.height / 2;
        arrow.x = a.x() - p.left();
        arrow.y = h;
        arrow.rotation = pi;
        break;
    case rectEdge::bottom:
        box.width = w;
        box.height = h - kStrip;
        box.x = w / 2.0;
        box.y = kStrip + box.height / 2;
        arrow.x = a.x() - p.left();
        arrow.y = 0;
        arrow.rotation = 0;
        break;
    }
    return p;
}

// ---- look ----

void ZNTPopupView::setFillcolor(const QColor& colour)
{
    mmRoundedBox.fillColor = colour;
    mmArrow.fillColor = colour;
    update();
}

void ZNTPopupView::setPreferredAppearance(qint64 appearance)
{
    // The early return keeps a colour given to setFillcolor(); a real change of appearance
    // replaces it.
    if (appearance == mmAppearance)
        return;
    mmAppearance = appearance;
    setFillcolor(appearance == light ? systemFillColor() : QColor(0x22, 0x22, 0x22));
}

void ZNTPopupView::setContentSize(const QSize& size)
{
    if (!size.isValid())
        return;
    resize(size);
}

void ZNTPopupView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (isShown()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const RoundRectShape& box = mmRoundedBox;
        QPainterPath boxPath;
        // Corner width and height are the corner ellipse's: radii are halves.
        boxPath.addRoundedRect(QRectF(box.x - box.width / 2, box.y - box.height / 2, box.width, box.height),
                               box.cornerWidth / 2, box.cornerHeight / 2);
        painter.fillPath(boxPath, withOpacity(box.fillColor, box.fill));

        const FigureShape& arrow = mmArrow;
        const double c = std::cos(arrow.rotation);
        const double s = std::sin(arrow.rotation);
        QPolygonF figure;
        // Turned by hand about the figure's own origin. The base meets the box edge without
        // overlapping it, so the two translucent fills do not add up to a darker seam.
        for (const QPointF& q : {QPointF(0, 8), QPointF(10, 0), QPointF(20, 8)})
            figure << QPointF(arrow.x + q.x() * c - q.y() * s, arrow.y + q.x() * s + q.y() * c);
        QPainterPath arrowPath;
        arrowPath.addPolygon(figure);
        arrowPath.closeSubpath();
        painter.fillPath(arrowPath, withOpacity(arrow.fillColor, arrow.fill));
        painter.restore();
    }
    onPaint(painter, event->region());
}

// ---- time to live ----

void ZNTPopupView::setTtl(qint64 seconds)
{
    if (seconds == mTimeToLive)
        return;
    mTimeToLive = seconds;
    if (seconds > 0) {
        if (mClosed)
            return; // a closed view never closes again
        // Capped before the multiplication, since the timer takes an int of milliseconds: at most
        // 2147483 seconds.
        const int period = int(qMin<qint64>(seconds, std::numeric_limits<int>::max() / 1000) * 1000);
        if (!mTimer) {
            mTimer = new QTimer(this);
            mTimer->setSingleShot(true);
            connect(mTimer, &QTimer::timeout, this, &ZNTPopupView::pp_closeByItself);
            mTimer->start(period);
        } else {
            mTimer->setInterval(period); // a running timer starts again with it
        }
    } else if (mTimer) {
        mTimer->stop();
        delete mTimer;
        mTimer = nullptr;
    }
}

// ---- closing ----

bool ZNTPopupView::pp_holds(const QWidget* widget) const
{
    // A null widget is not held, so focus moving to nothing counts as leaving. isAncestorOf()
    // stays within one window, so a dialog opened from the content counts as outside too.
    return widget && (widget == this || isAncestorOf(widget));
}

void ZNTPopupView::pp_closeByItself()
{
    // A plain close() skips delegateWillClose; it is called from here alone. If the delegate
    // closes the view itself, the second close() ends at the mClosed test in closeEvent().
    if (mClosed)
        return;
    if (delegateWillClose)
        delegateWillClose(*this);
    close();
}

void ZNTPopupView::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (mClosed)
        return;
    // Set before the steps below, because moving the focus and hiding can re-enter
    // pp_focusChanged() and leaveEvent(), which stop once isShown() is false.
    mClosed = true;
    if (mTimer) {
        mTimer->stop();
        delete mTimer;
        mTimer = nullptr;
    }
    // Must come before hide(), which would itself move the focus out of the view and make this
    // test fail. mAnchor is a QPointer, so an anchor already deleted is skipped.
    if (pp_holds(QApplication::focusWidget()) && mAnchor)
        mAnchor->setFocus(Qt::PopupFocusReason);
    hide();
    if (delegateDidClose)
        delegateDidClose();
}

void ZNTPopupView::leaveEvent(QEvent* event)
{
    ZNTContainerControl::leaveEvent(event);
    if (!isShown())
        return;
    if (closeOnExit)
        pp_closeByItself();
    else
        onMouseExit();
}

void ZNTPopupView::pp_focusChanged(QWidget* old, QWidget* now)
{
    if (!isShown() || !pp_holds(old) || pp_holds(now))
        return;
    if (closeOnExit)
        pp_closeByItself();
    else
        onLostFocus();
}

void ZNTPopupView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && closeOnExit && isShown()) {
        event->accept();
        pp_closeByItself();
        return;
    }
    ZNTContainerControl::keyPressEvent(event);
}

bool ZNTPopupView::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    // Qt passes a child's Tab up through its parents, so it arrives here before the window can
    // move the focus outside. Returning true tells Qt that the move was handled.
    if (isShown() && pp_holds(focus)) {
        if (QWidget* target = ZNTFocusChain::nextIn(this, focus, next)) {
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return true; // nothing else inside: the focus stays
    }
    return ZNTContainerControl::focusNextPrevChild(next);
}

// ---- events ----

void ZNTPopupView::onOpen()
{
    setFocusPolicy(Qt::StrongFocus);
    if (openHandler)
        openHandler();
}

void ZNTPopupView::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}

void ZNTPopupView::onMouseExit()
{
    if (mouseExitHandler)
        mouseExitHandler();
}

void ZNTPopupView::onLostFocus()
{
    if (lostFocusHandler)
        lostFocusHandler();
}
