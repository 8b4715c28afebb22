#pragma once
// ZNTListOfViews: a vertical list of container views, one per row, all of
// one row height, scrolled by whole pages with a scroll bar of its own
// (ScrollVertical, against the right edge over the whole height).
//
// Rules:
//  1. The list owns its rows: a row becomes a child of the list, hidden,
//     when it is added, is shown when a layout pass finds it in the visible
//     window and stays a child, shown or hidden, until removeRow or
//     removeAll closes and deletes it. Every row goes with the list.
//  2. The visible window: n = trunc(columnCount x height / rowHeight) whole
//     rows fit; the scroll bar's value v shows rows v x n to v x n + n,
//     both included (the last one cut at the bottom), laid out from top 0,
//     one row height apart, as wide as the list less the scroll bar when it
//     shows. So a page step moves n rows and the cut row of one page is the
//     top row of the next. Other rows are hidden, keeping their state.
//  3. After a change of the rows, the row height or the list's size (and
//     when it first shows), the scroll bar's maximum becomes
//     trunc(rowCount x rowHeight / height), it shows only when that is above
//     0, and the rows are laid out again; moving the scroll bar lays them
//     out only. The pass runs from the event loop, once for any number of
//     changes (layoutNow() runs it at once).
//  4. Bad indexes are ignored: removeRow outside 0..count-1, insertRow
//     outside 0..count; no change, no pass. A none view is not stored (and
//     still asks for a pass).
//  5. Open (first shown) hides the scroll bar, sets its range to 0..0 and
//     fixes the row height at 32 without a pass: a host that wants another
//     height sets defaultRowHeight in or after its Open handler.
//  6. itemAtXY answers the row under the point (in the list's
//     coordinates), none outside the rows.
// The scroll bar takes the keys Qt's scroll bar takes (arrows, page keys,
// Home, End) when it has the focus. The list draws nothing itself; Paint
// goes to its handler.
// Event-loop thread only; Qt owns the list through its parent.

#include "platform/gui/ZNTContainerControl.h"

#include <QList>
#include <functional>

class QScrollBar;

class ZNTListOfViews : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit ZNTListOfViews(QWidget* parent = nullptr);
    ~ZNTListOfViews() override;

    QScrollBar* ScrollVertical() const { return mScroll; }

    void addRow(ZNTContainerControl* view);
    void insertRow(qint64 index, ZNTContainerControl* view);
    void removeRow(qint64 index);
    void removeAll();
    const QList<ZNTContainerControl*>& items() const { return mCells; }
    qint64 count() const { return mCells.size(); }
    qint64 rowCount() const;
    qint64 columnCount() const { return mCols; }
    ZNTContainerControl* itemAtXY(const QPoint& point) const;

    qint64 defaultRowHeight() const { return mRowHeight; }
    void setDefaultRowHeight(qint64 height);

    // The first and last row of the visible window (rule 2).
    std::pair<qint64, qint64> visibleExtremes() const { return p_visibleExtremes(); }
    // Runs a pending pass now (rule 3).
    void layoutNow();

    std::function<void()> openHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;

    static constexpr int kScrollWidth = 15;

protected:
    virtual void onOpen();
    virtual void onPaint(QPainter& painter, const QRegion& areas);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ScrollVertical_ValueChanged();
    void p_invalidate();
    void p_refresh();
    void p_handleDraw();
    std::pair<qint64, qint64> p_visibleExtremes() const;
    void pp_adopt(ZNTContainerControl* view);       // becomes a hidden child, forgotten when deleted
    void pp_forget(QObject* row);
    int pp_rowWidth() const;

    QList<ZNTContainerControl*> mCells;
    qint64 mCols = 1;
    qint64 mRowHeight = 32;
    QScrollBar* mScroll = nullptr;
    bool mPending = false;
    bool mFullPass = true;   // rows or geometry changed since the last pass
    qint64 mLaidFirst = -1;  // the window of the last pass
    qint64 mLaidLast = -1;
};
