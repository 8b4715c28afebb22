#pragma once
// ZNTPopupView: a popover drawn here rather than by a window of its own: a
// transparent view embedded in the anchor's window that paints a rounded box
// with a small arrow on one side, and holds one content view inside the box.
//
// Placement (showRelativeToRect). Rectangles are in the anchor window's
// content coordinates; W x H is the view's size, R the reference rectangle
// (the anchor's own when none is given), C its centre (integer, halves cut).
//  1. The expected rectangle lies beside R on the preferred side, one pixel
//     away, centred on C along that side (rectEdge: 0 left, 1 above,
//     2 right, 3 below).
//  2. When it sticks out of the window's content area it is moved back
//     inside: left, then right (which wins), then top, then bottom (which
//     wins). Pushed back across the side it was placed on, it takes the
//     opposite side: the arrow moves, the rectangle is not placed anew.
//  3. The box fills the view but an 8-pixel strip on the arrow's side; the
//     arrow (20 wide, 8 deep) stands on that strip, its origin level with
//     where the popover's centre would be on the final side, its tip 10
//     pixels along from the origin.
//  4. The content lies inside the box: 5 pixels from its left and right
//     edges, 7 from its top and 8 from its bottom (the corners: 10 x 15),
//     and follows every resize of the view.
// Both shapes are filled with the fill colour at 90% opacity: the palette's
// window colour when the appearance is light (0), 0x222222 when it is dark
// (any other value).
//
// Closing. close() by anyone removes the view (it deletes itself later) with
// its content, calls delegateDidClose once and stops the time-to-live timer;
// closing a closed view does nothing. With closeOnExit the mouse leaving the
// view, the focus leaving it (to a widget outside it, or to none) and Escape
// call delegateWillClose and close it; without, MouseExit and LostFocus go
// to their handlers. A ttl of s > 0 seconds starts a single-shot timer of
// s x 1000 ms at once (shown or not) that does the same; 0 or less drops it.
// While the view is shown Tab and Shift-Tab stay within it; when it closes
// with the focus inside, the focus goes back to the anchor.
//
// The content: attachedView takes the view (it becomes a hidden child of
// this one) and, when it is ZNTPopoverable, gives it a reference to this
// popover; the previous content is closed and deleted. It is placed in the
// box when the popover is shown.
//
// Event-loop thread only. Qt owns the view through its parent (the anchor's
// window once shown); hold it in a QPointer.

#include "core/gui/ZNTGUIUtilities.h"
#include "platform/gui/ZNTContainerControl.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QTimer;

class ZNTPopupView : public ZNTContainerControl {
    Q_OBJECT
public:
    enum PopoverAppearance : qint64 { light = 0, dark = 1 };

    // The rounded box: centre, size and corner (ellipse width and height).
    struct RoundRectShape {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        double cornerWidth = 10;
        double cornerHeight = 15;
        QColor fillColor;
        double fill = 90; // opacity, percent
    };
    // The arrow: the figure (0, 8)-(10, 0)-(20, 8) drawn with its origin at
    // (x, y), turned by rotation radians about it.
    struct FigureShape {
        double x = 0;
        double y = 0;
        double rotation = 0;
        QColor fillColor;
        double fill = 90;
    };

    explicit ZNTPopupView(const QSize& size = QSize(298, 162), QWidget* parent = nullptr);
    ~ZNTPopupView() override;

    ZNTContainerControl* attachedView() const { return mAttachedView; }
    void setAttachedView(ZNTContainerControl* view);

    bool isShown() const;
    // Nothing without an anchor, on a view narrower or lower than 1 pixel,
    // or once the view is closed.
    void showRelativeToRect(const std::optional<QRect>& rect, QWidget* anchor, ZNTGUIUtilities::rectEdge edge);

    QColor fillcolor() const { return mmRoundedBox.fillColor; }
    void setFillcolor(const QColor& colour);
    bool closeOnExit = false;
    qint64 ttl() const { return mTimeToLive; }
    void setTtl(qint64 seconds);
    qint64 preferredAppearance() const { return mmAppearance; }
    void setPreferredAppearance(qint64 appearance);
    QSize contentSize() const { return size(); }
    void setContentSize(const QSize& size); // an invalid size changes nothing

    // Delegates: willShow answering true cancels the showing.
    std::function<bool(ZNTPopupView&)> delegateWillShow;
    std::function<void(ZNTPopupView&)> delegateDidShow;
    std::function<void(ZNTPopupView&)> delegateWillClose;
    std::function<void()> delegateDidClose;

    // Events for the user.
    std::function<void()> openHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;
    std::function<void()> mouseExitHandler;
    std::function<void()> lostFocusHandler;

    // The placement of the last showRelativeToRect (read-only views of it).
    const RoundRectShape& roundedBox() const { return mmRoundedBox; }
    const FigureShape& arrow() const { return mmArrow; }
    std::optional<QPoint> anchorPoint() const { return mmAnchorPoint; }
    ZNTGUIUtilities::rectEdge preferredEdge() const { return mmPreferredEdge; }
    // The side the arrow ended on.
    ZNTGUIUtilities::rectEdge finalEdge() const { return mmFinalEdge; }
    bool isClosed() const { return mClosed; }
    QTimer* testOnlyTimer() const { return mTimer; }

    static QColor systemFillColor();
    static constexpr int kStrip = 8; // between the box and the arrow's edge

protected:
    virtual void onOpen();
    virtual void onPaint(QPainter& painter, const QRegion& areas);
    virtual void onMouseExit();
    virtual void onLostFocus();

    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRect pp_enclosingBounds(QWidget* anchor) const;
    QPoint pp_expectedCorner(ZNTGUIUtilities::rectEdge side) const;
    QRect pp_checkAndPositionBounds(QWidget* anchor);
    void pp_embedAuxView();
    void pp_closeByItself();
    void pp_focusChanged(QWidget* old, QWidget* now);
    bool pp_holds(const QWidget* widget) const;

    RoundRectShape mmRoundedBox;
    FigureShape mmArrow;
    QPointer<ZNTContainerControl> mAttachedView;
    qint64 mTimeToLive = 0;
    QTimer* mTimer = nullptr;
    std::optional<QPoint> mmAnchorPoint;
    ZNTGUIUtilities::rectEdge mmPreferredEdge = ZNTGUIUtilities::rectEdge::bottom;
    ZNTGUIUtilities::rectEdge mmFinalEdge = ZNTGUIUtilities::rectEdge::bottom;
    qint64 mmAppearance = light;
    QRect mmRefBounds;
    QPointer<QWidget> mAnchor;
    QMargins mContentMargins; // of the content within the view, kept on resize
    bool mClosed = false;
};
