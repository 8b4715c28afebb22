#pragma once
// SegmentedControl: a row of segments drawn side by side in one rounded
// frame, each with a title or an icon, a width and a help tag (shown as the
// tool tip of the segment under the mouse). How a press works depends on the
// selection type:
//   0 single    the pressed segment becomes the only selected one
//   1 multiple  the pressed segment toggles between selected and not
//   2 none      the segment shows pressed while the mouse is held on it and
//               is never selected (a push button)
// Action(index) is raised when the mouse is released over the segment it was
// pressed on, after the selection changed; a release elsewhere changes
// nothing. Setting a selection or adding segments in code raises nothing.
//
// The keyboard: the control takes the focus by Tab (not by a click) and
// shows it with a ring around its focused segment; Left and Right move that
// segment, Space or Return presses it as a click on it does.
//
// The control "opens" once, when it is first polished (before it is first
// shown or grabbed), and raises Open then.
// Event-loop thread only; Qt owns it through its parent. Nothing here fails:
// an index outside the segments is ignored.

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum SelectionType : qint64 { selectSingle = 0, selectMultiple = 1, selectNone = 2 };

    struct Segment {
        QString title;
        int width = 0;
        QImage icon;
        QString helpTag;
        bool selected = false;
        bool enabled = true;                         // a disabled segment is drawn faint and never pressed
    };

    explicit SegmentedControl(QWidget* parent = nullptr);

    qint64 selectionType() const { return mSelectionType; }
    void setSelectionType(qint64 type);              // other values are stored and act as 2
    qint64 controlStyle() const { return mControlStyle; }
    void setControlStyle(qint64 style) { mControlStyle = style; }

    void addSegment(const QString& title, int width);
    qint64 segmentCount() const { return mSegments.size(); }
    const Segment& segment(qint64 index) const;      // an empty segment outside the row
    void setSegmentTitle(qint64 index, const QString& title);
    void setSegmentIcon(qint64 index, const QImage& icon);
    void setSegmentHelpTag(qint64 index, const QString& help);
    void setSegmentEnabled(qint64 index, bool enabled);
    // Type 0 clears the other segments when one is selected; type 2 never selects.
    void setSegmentSelected(qint64 index, bool selected);
    qint64 selectedIndex() const;                    // the first selected segment, -1 for none
    // Resizes the control to the sum of the segments' widths (height kept).
    void sizeToFit();
    // The segment at x in the control's coordinates, -1 for none.
    qint64 segmentAt(int x) const;
    QRect segmentRect(qint64 index) const;
    qint64 focusedSegment() const { return mFocusSegment; } // the one the keys press

    std::function<void()> openHandler;
    std::function<void(qint64 index)> actionHandler;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pp_drawSegment(QPainter& painter, qint64 index, const QRect& box);
    // What a click on the segment does: its selection by type, then Action.
    void pp_click(qint64 index);

    QList<Segment> mSegments;
    qint64 mSelectionType = selectSingle;
    qint64 mControlStyle = 0;
    qint64 mPressed = -1;                            // the segment the mouse went down on
    bool mPressedInside = false;                     // the mouse is over that segment now
    qint64 mFocusSegment = 0;                        // the segment the keys press
};
