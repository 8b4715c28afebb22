#pragma once
// ZNTShelfView: the cover shelf. Items shown as a grid of covers, row under
// row, each row on a plank (or a band of the background picture), one scale
// for every cover, scrolled by whole rows with a child scroll bar (15 pixels
// wide along the right edge) whose value is the first visible row.
//
// Model: the items in display order; the selection as indexes in the order
// they were selected (the last one is the active item); the scale (0 to 1:
// covers from 43 x 64 to 174 x 256); the visible-cell table (one rectangle per
// cell of the visible area, rows by columns), computed only on a display
// change (resize, scale, items, plank), never while drawing or hit-testing.
// Cell (i, j) shows item first + i * columns + j, first being the scroll
// bar's value * columns while the bar shows.
//
// Drawing: the background (tiled once, or stretched into every row band),
// the plank strip, then per cell the cover from the per-cell cache, fed by
// the item source (ZNTShelfItemSource), only for cells in the region being
// painted; a cell whose picture is not ready,
// and every cell while the user drags the scroll bar, shows a translucent
// tile with the item's label; selected cells get a 3-pixel border. Only the
// visible cells are drawn; nothing here reads a file or a database. When the
// items of rows arrive, only the cells they change are drawn again. The
// shelf paints every pixel of itself (Qt paints nothing of its parent
// beneath it, frame after frame): where no opaque background lies, it
// fills the window colour its parent would have shown.
//
// Input: a press selects (Ctrl toggles, Shift extends from the active item),
// a second press within the double-click time and 5 pixels is a double-click
// (a third one too), a move of more than 10 pixels from a press on an item
// starts a drag, the wheel scrolls one row per notch (120 units, accumulated),
// a press on the scroll bar puts its value at the pointer's place, a context
// click selects the item under it first; a press also gives the shelf the
// keyboard. Keys: the arrows move the selection (Left and Right to the item
// before and after the active one, Up and Down a row; with no selection,
// the first item in view), scrolling it into view; Page Up and Page Down
// scroll by the rows in view, Home and End to the first and last row. Any
// other key is the host's (it sees these first, through an event filter).
//
// The shelf "opens" when it is first polished (before it is first shown or
// grabbed): sizes, scale 0.8 and the selection colour are set then.
// Event-loop thread only; Qt owns the shelf through its parent.

#include "core/gui/ZNTViewableItem.h"
#include "ui/controls/DrawnRowItems.h"
#include "ui/controls/ZNTShelfItemSource.h"
#include "ui/controls/ZNTViewableItemCollector.h"

#include <QCache>
#include <QColor>
#include <QImage>
#include <QList>
#include <QScrollBar>
#include <QSet>
#include <QStaticText>
#include <QWidget>
#include <functional>
#include <optional>

class ZNTShelfView : public QWidget, public ZNTViewableItemCollector {
    Q_OBJECT
public:
    enum class DisplayChangeReason { resized = 1, scale = 2, items = 3, plank = 4 };

    explicit ZNTShelfView(QWidget* parent = nullptr);
    ~ZNTShelfView() override;

    static constexpr int kScrollBarWidth = 15;

    // Public settings (plain values: the next display change uses them).
    int hSpaceBetweenItems = 20;
    int vSpaceBetweenItems = 15;
    bool drawEmptyPlaceHolder = false;
    QColor selectionColor = QColor(0, 0, 0);          // 2B70D7 once the shelf opens
    bool drawBackgroundForEveryRow = false;
    int vOffsetInRow = 0;
    bool dragEnabled = false;
    bool accelerateForScrolling = true;

    QScrollBar* scrollView() const { return mScrollView; }
    // The source of captions and pictures; none: the default one (items
    // that implement ZNTShelvable, drawn at once). Not owned; the shelf does
    // not touch a source once another one is set or the shelf is gone.
    void setItemSource(ZNTShelfItemSource* source);

    // --- Collector
    void removeAll() override;
    void selectAll() override;
    qint64 selectedCount() const override { return mItemsSelected.size(); }
    QList<ZNTViewableItemRef> items() const override;
    QList<ZNTViewableItemRef> itemsSelected() const override;
    ZNTViewableItemRef itemAtXY(const QPoint& point) const override;
    QRect cellBoxForXY(const QPoint& point) const override;
    QRect frame() const override { return geometry(); }
    using ZNTViewableItemCollector::addItem;
    void addItem(const QList<ZNTViewableItemRef>& items) override;
    qint64 activeItemIndex() const override { return mItemsSelected.isEmpty() ? -1 : mItemsSelected.last(); }
    qint64 count() const override { return pp_count(); }
    ZNTViewableItemRef activeItem() const override;
    void setFrame(const QRect& frame) override { setGeometry(frame); }
    ZNTViewableItemRef previousItem() override { return p_goToIndexedItem(activeItemIndex() - 1); }
    ZNTViewableItemRef nextItem() override { return p_goToIndexedItem(activeItemIndex() + 1); }
    bool canGoNextItem() const override { return activeItemIndex() + 1 < count(); }
    bool canGoPreviousItem() const override { return activeItemIndex() - 1 >= 0; }
    ZNTViewableItemRef lastItem() override { return p_goToIndexedItem(count() - 1); }
    ZNTViewableItemRef firstItem() override { return p_goToIndexedItem(0); }
    void setRows(ZNTViewableRows* rows) override;
    ZNTViewableRows* rows() const override { return mRows; }
    QList<qint64> rowsSelected() const override { return mItemsSelected; }
    void rowsArrived() override;
    void rowsReplaced() override;

    // --- Scale, pictures, repaint
    double scale() const { return mCurScale; }
    void setScale(double value);                     // 0 to 1 and not the current one; else ignored
    QImage background() const { return mBackground; }
    void setBackground(const QImage& picture);
    QImage plank() const { return mPlank; }
    void setPlank(bool perspective, const QImage& picture);
    // Renders the cell's cover again and repaints the cell's rectangle.
    void invalidateCell(int row, int column);
    void invalidateItem(qint64 index);               // the visible cell of that item; nothing otherwise
    const QList<qint64>& itemsIndexesSelected() const { return mItemsSelected; }
    // The item at a display index; none outside them or while its row's item is not made.
    ZNTViewableItemRef itemAtIndex(qint64 index) const
    {
        return index >= 0 && index < pp_count() ? pp_itemAt(index) : nullptr;
    }
    // The selection becomes these indexes; the grid is laid out again, the
    // shelf repainted and Change raised.
    void redraw(const std::optional<QList<qint64>>& indexes);
    // Scrolls so that the item's row is visible (nothing when it is).
    void scrollToItem(qint64 index);

    // --- Geometry (read-only views for hosts and tests)
    QSize itemSize() const { return mCurItemSize; }
    int rowHeight() const { return mRowHeight; }
    int p_cellsRows() const { return int(mItemCellBounds.size()); }
    int p_cellsColumns() const { return mItemCellBounds.isEmpty() ? 0 : int(mItemCellBounds.first().size()); }
    QRect cellRect(int row, int column) const { return mItemCellBounds.at(row).at(column); }
    int p_drawableWidth() const;
    qint64 firstVisibleIndex() const;

    // --- Events raised to the host
    std::function<void()> openHandler;
    std::function<void()> resizedHandler;
    std::function<void()> resizingHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;
    std::function<void(const ZNTViewableItemRef&)> doubleClickHandler;
    // x and y in the parent's coordinates; true when a menu was shown.
    std::function<bool(int x, int y, const ZNTViewableItemRef& item)> constructContextualMenuHandler;
    std::function<void()> changeHandler;
    // The dragged cell's rectangle, its picture (null while not loaded) and item.
    std::function<void(const QRect& rect, const QImage& picture, const ZNTViewableItemRef& item)> dragItemBeginHandler;
    std::function<void(int x, int y)> mouseDragHandler;

    // Ticks (sixtieths of a second) for the double-click test; tests set a clock.
    void testOnlySetTicks(std::function<qint64()> ticks) { mTicks = std::move(ticks); }
    bool testOnlyIsScrolling() const { return mIsScrolling; }
    int testOnlyCachedCells() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void p_updateScale(double value);
    void p_handleDisplayChanges(DisplayChangeReason reason);
    void p_computeVisibleCells();
    qint64 p_indexOfItem(const QPoint& point) const;
    ZNTViewableItemRef p_goToIndexedItem(qint64 index);
    bool p_handleMouseDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
    bool p_isDoubleClick(const QPoint& point);
    void pp_scrollView();

private:
    void pp_open();
    // The part of area that the background covers with opaque pixels.
    QRegion pp_opaqueBackground(const QSize& area) const;
    void pp_drawShelf(QPainter& painter, const QSize& area, const QRegion& region);
    // part: the rectangle being painted (a band of the region), the painter clipped to it.
    void pp_drawCover(QPainter& painter, int row, int column, const ZNTViewableItemRef& item, const QRect& part);
    void pp_drawSubstitute(QPainter& painter, const QRect& cell, const ZNTViewableItemRef& item, const QRect& part);
    void pp_drawSelectionBorder(QPainter& painter, const QRect& cell);
    void pp_resetCachedImages();
    void pp_rebuildPlankStrip();
    void pp_setSelection(QList<qint64> selection);
    void pp_raiseChange();
    void pp_scrollBarTrack(int y);
    int pp_wholeRowsInView() const;
    // The arrow key's move from the active item; true when key is an arrow.
    bool pp_moveSelection(int key);
    void pp_reportItemsInView();
    void pp_pictureArrived(const ZNTViewableItemRef& item);
    ZNTShelfItemSource& pp_source() const;
    qint64 pp_count() const;
    ZNTViewableItemRef pp_itemAt(qint64 index) const; // none: a row whose item is not made yet
    qint64 pp_ticks() const;

    QScrollBar* mScrollView = nullptr;
    ZNTShelfItemSource mDefaultSource;
    ZNTShelfItemSource* mSource = nullptr;

    QList<ZNTViewableItemRef> mItems;
    ZNTViewableRows* mRows = nullptr;                // shown in place of mItems when set
    QImage mPlank;
    bool mPlankPropsective = false;
    QImage mBackground;
    QImage mPlankScaled;
    double mCurScale = 0;
    QSize mCurPlankSize;
    QSize mCurItemSize;
    QSize mMaxItemsSize;
    QSize mMaxPlankSize;
    QSize mMinItemsSize;
    QSize mMinPlankSize;
    QList<QList<QRect>> mItemCellBounds;
    QList<QList<QImage>> mItemsImages;
    DrawnRowItems mDrawnItems;                       // rows: what each cell in view was drawn with
    QList<qint64> mItemsSelected;
    QSet<qint64> mSelectedSet;                       // the same indexes, for drawing
    std::optional<std::pair<QPoint, qint64>> mLastClickedInfo;
    int mRowHeight = 0;
    std::optional<QPoint> mDragStartPt;
    bool mIsScrolling = false;
    bool mTrackingPress = false;                     // the press asked for its moves
    bool mOpened = false;
    int mWheelRemainder = 0;                         // angle delta short of a notch
    std::function<qint64()> mTicks;
    QImage mBackgroundBand;                          // the background stretched to one row band
    qint64 mBackgroundBandKey = 0;
    bool mBackgroundOpaque = false;                  // no pixel of mBackground lets the window through
    bool mBackgroundBandOpaque = false;              // nor of mBackgroundBand
    QImage mSubstituteTile;                          // the tile at the current size
    // The tiles' labels laid out for the current tile size, by text: each
    // line shaped once, since a label shows frame after frame while its
    // cover loads or the bar is dragged. Positions are from the label box.
    struct LabelLine {
        QPointF topLeft;
        QStaticText text;
    };
    static constexpr int kLabelCacheSize = 512;      // labels: more than a screenful at the smallest scale
    QCache<QString, QList<LabelLine>> mLabelLines{kLabelCacheSize};
};
