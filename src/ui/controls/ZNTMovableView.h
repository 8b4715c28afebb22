#pragma once
// ZNTMovableView: the base of the floating panels that the person drags by
// their body across the window that holds them (summaries, the reviews
// editor, the language chooser, web metadata results).
//
// Two states: idle (no start point) and dragging. p_mouseDown at a point
// inside the view, edges included, starts a drag when the view is movable;
// p_mouseDrag moves the view by the point's offset from the start point, so
// the point under the mouse stays the one where the drag started; p_mouseUp
// makes the last move and ends the drag. Points are in the view's own
// coordinates at the time of the event.
//
// The view's mouse events go through mouseDown/mouseDrag/mouseUp, which a
// panel overrides to refuse a drag (answering false from mouseDown): a
// refused press is left to the widgets below, and the drag and release then
// never come here.
// Event-loop thread only; Qt owns the view through its parent.

#include "platform/gui/ZNTContainerControl.h"

#include <QPoint>
#include <optional>

class ZNTMovableView : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit ZNTMovableView(QWidget* parent = nullptr);

    bool movable() const { return mMovable; }
    bool isDragging() const { return mStartPoint.has_value(); }

protected:
    bool p_mouseDown(qint64 x, qint64 y); // true: a drag started
    bool p_mouseDrag(qint64 x, qint64 y); // true: the view moved
    bool p_mouseUp(qint64 x, qint64 y);   // true: a drag ended

    virtual bool mouseDown(int x, int y) { return p_mouseDown(x, y); }
    virtual void mouseDrag(int x, int y) { p_mouseDrag(x, y); }
    virtual void mouseUp(int x, int y) { p_mouseUp(x, y); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    std::optional<QPoint> mStartPoint;
    bool mMovable = true;
};
