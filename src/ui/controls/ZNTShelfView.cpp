/*
 * Lays items out in a grid of equal cells and scrolls by whole rows, the scroll bar's value being
 * the first row shown. Opening, resizing, scaling and item changes go through
 * p_handleDisplayChanges, which lays out the cells, redraws the plank strip if needed and reports
 * the items in view. Painting fills mItemsImages from the source on demand and draws a labelled
 * tile while a picture is missing; pp_pictureArrived clears that cell for the next paint. Items
 * come from mItems or, while mRows is set, from rows that may not be made yet, so pp_itemAt can
 * return null.
 */
#include "ui/controls/ZNTShelfView.h"
#include "core/FirstPolish.h"

#include "core/gui/DoubleClick.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "platform/gui/ZNTBandedPainting.h"
#include "platform/gui/ZNTBandedScrollBarStyle.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDragThreshold = 10;                   // pixels from the press, in X or in Y
constexpr int kWheelNotch = 120;                     // angle delta of one notch: one row
const QColor kSelectionColor(0x2B, 0x70, 0xD7);
const QColor kPlaceholderColor(255, 0, 0, 35);       // red, alpha 220 on a scale where 255 is transparent
const QColor kSubstituteColor(0x11, 0x11, 0x11);

} // namespace

ZNTShelfView::ZNTShelfView(QWidget* parent)
    : QWidget(parent),
      mScrollView(new QScrollBar(Qt::Vertical, this))
{
    // Until pp_open has run, p_computeVisibleCells returns at once, as there are no cell sizes to
    // lay out with.
    openOnFirstPolish(this, [this] { pp_open(); });
    mScrollView->setRange(0, 100);
    mScrollView->setSingleStep(1);
    mScrollView->setPageStep(10);
    mScrollView->setFocusPolicy(Qt::StrongFocus);
    ZNTBandedScrollBarStyle::install(mScrollView);
    mScrollView->hide();
    // The filter takes over left presses and drags on the bar, see eventFilter.
    mScrollView->installEventFilter(this);
    connect(mScrollView, &QScrollBar::valueChanged, this, [this] { pp_scrollView(); });
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before a paint, so paintEvent has to cover every exposed
    // pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Null selects the built-in source and hooks up its pictureArrived, so mSource is set from
    // here on.
    setItemSource(nullptr);
}

ZNTShelfView::~ZNTShelfView() = default;

void ZNTShelfView::setItemSource(ZNTShelfItemSource* source)
{
    // The shelf never reaches back into a source it no longer uses (which
    // may be gone); a late report from one only finds the shelf gone too.
    mSource = source ? source : &mDefaultSource;
    mSource->pictureArrived = [self = QPointer<ZNTShelfView>(this)](const ZNTViewableItemRef& item) {
        if (self)
            self->pp_pictureArrived(item);
    };
    // The cached pictures came from the previous source; the new one is told what is in view and
    // asked again at the next paint.
    pp_resetCachedImages();
    pp_reportItemsInView();
    update();
}

ZNTShelfItemSource& ZNTShelfView::pp_source() const
{
    return *mSource;
}

// ---- Opening, scale, display changes

bool ZNTShelfView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        update();
    return QWidget::event(event);
}

void ZNTShelfView::pp_open()
{
    mOpened = true;
    mMinItemsSize = QSize(43, 64);
    mMaxItemsSize = QSize(174, 256);
    mMinPlankSize = mMaxPlankSize = mCurPlankSize = QSize(0, 0);
    mCurItemSize = QSize(0, 0);
    if (!mPlank.isNull()) {
        // A plank given before opening keeps its sizes.
        mMinPlankSize = QSize(64, int(64.0 / (double(mPlank.width()) / mPlank.height())));
        // A plank of 640 x 80 ranges from 64 x 8 up to its own size; at the opening scale of 0.8
        // its height is int(72 * 0.8 + 8) = 65.
        mMaxPlankSize = mPlank.size();
    }
    // Called directly because setScale returns without computing any size when the value equals
    // mCurScale. mOpened has to be set by now, or the layout this starts would do nothing.
    p_updateScale(0.8);
    selectionColor = kSelectionColor;
    if (openHandler)
        openHandler();
}

void ZNTShelfView::setScale(double value)
{
    // Values outside 0 to 1 are dropped, not clamped to the nearest end.
    if (value == mCurScale || value < 0 || value > 1)
        return;
    p_updateScale(value);
    update();
}

void ZNTShelfView::p_updateScale(double value)
{
    mCurScale = value;
    // Interpolates between the two limits and cuts the fraction: at 0.8 the item width is int(131
    // * 0.8 + 43) = 147 and the height int(192 * 0.8 + 64) = 217.
    const auto between = [value](int low, int high) { return int((high - low) * value + low); };
    mCurItemSize = QSize(between(mMinItemsSize.width(), mMaxItemsSize.width()),
                         between(mMinItemsSize.height(), mMaxItemsSize.height()));
    mCurPlankSize = QSize(between(mMinPlankSize.width(), mMaxPlankSize.width()),
                          between(mMinPlankSize.height(), mMaxPlankSize.height()));
    p_handleDisplayChanges(DisplayChangeReason::scale);
}

void ZNTShelfView::p_handleDisplayChanges(DisplayChangeReason reason)
{
    // isHidden() is the bar's own state. isVisible() would also be false while the shelf's window
    // is not shown, and the width would then be computed as if there were no bar.
    const bool wasVisible = !mScrollView->isHidden();
    // Has to come first: it decides whether the bar shows, which sets the width of the plank
    // strip, and it makes the grid that pp_reportItemsInView counts.
    p_computeVisibleCells();
    const bool barChanged = wasVisible != !mScrollView->isHidden();
    if ((barChanged || reason == DisplayChangeReason::resized || reason == DisplayChangeReason::scale)
        && mCurPlankSize.height() >= 1)
        pp_rebuildPlankStrip();
    pp_reportItemsInView();
}

int ZNTShelfView::p_drawableWidth() const
{
    return width() - (mScrollView->isHidden() ? 0 : mScrollView->width());
}

qint64 ZNTShelfView::firstVisibleIndex() const
{
    // A hidden bar means that everything fits, so the first cell is item 0. With the bar at 3 and
    // 4 columns the first cell is item 12.
    return mScrollView->isHidden() ? 0 : qint64(mScrollView->value()) * p_cellsColumns();
}

void ZNTShelfView::p_computeVisibleCells()
{
    if (!mOpened || mCurItemSize.isEmpty())
        return;
    const int W = width();
    const int H = height();
    const qint64 n = pp_count();
    int plankPart = mCurPlankSize.height();
    // A plank in perspective reaches up behind the covers by half its height, so only the other
    // half adds to the row: 65 counts as 32.
    if (mPlankPropsective)
        plankPart /= 2;
    mRowHeight = mCurItemSize.height() + plankPart + vSpaceBetweenItems + vOffsetInRow;
    const int cellWidth = mCurItemSize.width() + hSpaceBetweenItems;
    // A shelf narrower than one cell still shows one column.
    int columns = cellWidth > 0 ? std::max(1, W / cellWidth) : 1;
    int rows = mRowHeight > 0 ? H / mRowHeight : 0;

    // Decided with the columns that fit without a bar and with whole rows only. Once the bar is
    // needed, the columns are counted again in the narrower width.
    const bool barVisible = qint64(columns) * rows < n;
    mScrollView->setGeometry(W - kScrollBarWidth, 0, kScrollBarWidth, H);
    mScrollView->setVisible(barVisible);
    if (barVisible) {
        columns = cellWidth > 0 ? std::max(1, (W - kScrollBarWidth) / cellWidth) : 1;
        // Rows left over after one screenful. With 51 items, 5 columns and 3 rows this is 36 / 5 =
        // 7.2, rounded up to 8; at 8 the view starts at item 40 and the last row holds item 50.
        const double spare = double(n - qint64(columns) * rows) / columns;
        // A lower maximum can pull the value down, which runs pp_scrollView at once on the
        // previous grid. p_handleDisplayChanges reports the items again when the new grid is in
        // place.
        mScrollView->setMaximum(int(std::max(0.0, std::ceil(spare))));
    } else {
        mScrollView->setMaximum(0);
    }

    // A partly visible last row is laid out when more than 20 pixels of it show.
    const int verticalRest = mRowHeight > 0 ? H % mRowHeight : H;
    // Added after the scroll maximum was set from whole rows, so the last row of items can still
    // be scrolled fully into view.
    if (verticalRest > 20)
        ++rows;
    const int drawable = p_drawableWidth();
    const int horizontalRest = cellWidth > 0 && drawable >= cellWidth ? drawable % cellWidth : 0;
    // Shares out the unused width in part: with 4 columns and 60 pixels to spare, the first cell
    // moves 15 to the right in addition to the usual gap.
    const int firstLeft = horizontalRest / columns + hSpaceBetweenItems;

    rows = std::max(rows, 0);
    mItemCellBounds = QList<QList<QRect>>(rows, QList<QRect>(columns));
    // Every layout drops the cached pictures, since both the cell size and the item behind each
    // cell may have changed.
    mItemsImages = QList<QList<QImage>>(rows, QList<QImage>(columns));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            mItemCellBounds[i][j] = QRect(firstLeft + j * cellWidth, vSpaceBetweenItems + i * mRowHeight,
                                          mCurItemSize.width(), mCurItemSize.height());
    }
}

void ZNTShelfView::pp_rebuildPlankStrip()
{
    // Stretched once to the drawable width, so that painting only copies the strip into each row.
    // It has to be made again whenever the bar appears or goes.
    QImage strip = ZNTCoreLib::zntPictureCreate(QSize(p_drawableWidth(), mCurPlankSize.height()));
    if (strip.isNull())
        return;                                      // no room: the previous strip stays
    QPainter painter(&strip);
    ZNTGUIUtilities::GraphicsContext g{painter, strip.size()};
    ZNTGUIUtilities::fillBackground(g, mPlank, ZNTGUIUtilities::fillingMode::stretch);
    painter.end();
    mPlankScaled = strip;
}

void ZNTShelfView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is done before either handler runs, so both see the new grid.
    p_handleDisplayChanges(DisplayChangeReason::resized);
    if (resizingHandler)
        resizingHandler();
    if (resizedHandler)
        resizedHandler();
}

// ---- Items and selection

void ZNTShelfView::addItem(const QList<ZNTViewableItemRef>& items)
{
    // Adding single items ends the use of rows. The selection goes too, as its indexes meant rows;
    // without rows it stays, because appending moves no index.
    if (mRows) {
        mRows = nullptr;
        pp_setSelection({});
    }
    mItems.reserve(mItems.size() + items.size());
    const ZNTShelfItemSource& source = pp_source();
    for (const ZNTViewableItemRef& item : items) {
        // Null and unsuitable items are skipped, so an item's index can differ from its position
        // in the list passed in.
        if (item && source.isShelvable(*item))
            mItems.append(item);
    }
    p_handleDisplayChanges(DisplayChangeReason::items);
    update();
}

void ZNTShelfView::removeAll()
{
    mItems.clear();
    mRows = nullptr;
    pp_setSelection({});
    p_handleDisplayChanges(DisplayChangeReason::items);
}

void ZNTShelfView::selectAll()
{
    QList<qint64> all;
    all.reserve(pp_count());
    for (qint64 i = 0; i < pp_count(); ++i)
        all.append(i);
    pp_setSelection(std::move(all));
    update();
}

void ZNTShelfView::setRows(ZNTViewableRows* rows)
{
    mItems.clear();
    // Only the pointer is kept, and painting reads through it: the rows have to live until
    // setRows, addItem or removeAll replaces them.
    mRows = rows;
    pp_setSelection({});
    // Comes after mRows has changed, because the value change reports the items in view, which
    // have to be the new ones.
    if (mScrollView->value() != 0)
        mScrollView->setValue(0);
    p_handleDisplayChanges(DisplayChangeReason::items);
    update();
}

QList<ZNTViewableItemRef> ZNTShelfView::items() const
{
    if (!mRows)
        return mItems;
    // Only the items made: the rows' owner makes the others.
    QList<ZNTViewableItemRef> made;
    for (qint64 row = 0; row < mRows->rowCount(); ++row)
        if (ZNTViewableItemRef item = mRows->itemAtRow(row))
            made.append(std::move(item));
    return made;
}

void ZNTShelfView::rowsArrived()
{
    if (!mRows)
        return;
    // Reported first, so that the source learns of the new items before a repaint asks for their
    // pictures.
    pp_reportItemsInView();
    // Only the cells drawn with another item than theirs now are drawn
    // again, with their picture asked anew.
    const qint64 first = firstVisibleIndex();
    const int columns = p_cellsColumns();
    const qint64 last = first + qint64(p_cellsRows()) * columns - 1;
    for (const qint64 index : mDrawnItems.changed(first, last, [this](qint64 i) { return pp_itemAt(i); })) {
        // The inverse of the layout order: with first at 12 and 4 columns, index 18 is row 1,
        // column 2.
        const int row = int((index - first) / columns);
        const int column = int((index - first) % columns);
        mItemsImages[row][column] = QImage();
        update(mItemCellBounds.at(row).at(column));
    }
}

void ZNTShelfView::rowsReplaced()
{
    if (!mRows)
        return;
    // The old indexes may now stand for other items, or for none.
    pp_setSelection({});
    pp_resetCachedImages();
    p_handleDisplayChanges(DisplayChangeReason::items);
    update();
}

qint64 ZNTShelfView::pp_count() const
{
    return mRows ? mRows->rowCount() : mItems.size();
}

ZNTViewableItemRef ZNTShelfView::pp_itemAt(qint64 index) const
{
    // No range check here: callers must make sure that 0 <= index < pp_count(), which QList::at
    // requires.
    if (mRows)
        return mRows->itemAtRow(index);
    return mItems.at(index);
}

void ZNTShelfView::pp_setSelection(QList<qint64> selection)
{
    // The list keeps the order in which items were chosen, its last entry being the anchor for
    // Shift; the set answers the lookup for each painted cell. Change them only together, through
    // this method.
    mItemsSelected = std::move(selection);
    mSelectedSet = QSet<qint64>(mItemsSelected.cbegin(), mItemsSelected.cend());
}

void ZNTShelfView::pp_raiseChange()
{
    // pp_setSelection itself stays silent. Presses, context menus, p_goToIndexedItem and redraw
    // raise the change, while selectAll, setRows and removeAll do not.
    if (changeHandler)
        changeHandler();
}

QList<ZNTViewableItemRef> ZNTShelfView::itemsSelected() const
{
    QList<ZNTViewableItemRef> selected;
    selected.reserve(mItemsSelected.size());
    for (const qint64 index : mItemsSelected) {
        // Needed because redraw stores a caller's indexes unchecked and the number of rows can
        // shrink under a selection.
        if (index >= 0 && index < pp_count())
            if (ZNTViewableItemRef item = pp_itemAt(index))
                selected.append(std::move(item));
    }
    return selected;
}

ZNTViewableItemRef ZNTShelfView::activeItem() const
{
    const qint64 index = activeItemIndex();
    return index >= 0 && index < pp_count() ? pp_itemAt(index) : nullptr;
}

qint64 ZNTShelfView::p_indexOfItem(const QPoint& point) const
{
    // Counts through the cells in display order. The break leaves only the inner loop, but number
    // is then above last, so later rows end at once. A cell beyond the last item gives -1, while
    // cellBoxForXY still returns its box.
    qint64 number = firstVisibleIndex();
    const qint64 last = pp_count() - 1;
    for (const QList<QRect>& row : mItemCellBounds) {
        for (const QRect& cell : row) {
            if (number > last)
                break;
            if (cell.contains(point))
                return number;
            ++number;
        }
    }
    return -1;
}

ZNTViewableItemRef ZNTShelfView::itemAtXY(const QPoint& point) const
{
    const qint64 index = p_indexOfItem(point);
    return index < 0 ? nullptr : pp_itemAt(index);
}

QRect ZNTShelfView::cellBoxForXY(const QPoint& point) const
{
    for (const QList<QRect>& row : mItemCellBounds) {
        for (const QRect& cell : row) {
            if (cell.contains(point))
                return cell;
        }
    }
    return {};
}

ZNTViewableItemRef ZNTShelfView::p_goToIndexedItem(qint64 index)
{
    if (index < 0 || index >= pp_count())
        return nullptr;
    // Selected before scrolling and announced last, so that changeHandler sees both the new
    // selection and the new scroll position.
    pp_setSelection({index});
    scrollToItem(index);
    update();
    pp_raiseChange();
    return activeItem();
}

void ZNTShelfView::scrollToItem(qint64 index)
{
    const int columns = p_cellsColumns();
    if (mScrollView->isHidden() || columns == 0 || index < 0 || index >= pp_count())
        return;
    const int row = int(index / columns);
    // Whole rows only, so a row cut off at the bottom counts as out of view. With 3 whole rows
    // from row 2, going to row 7 sets the bar to 7 - 3 + 1 = 5, which shows rows 5 to 7.
    const int wholeRows = pp_wholeRowsInView();
    const int first = mScrollView->value();
    if (row < first)
        mScrollView->setValue(row);
    else if (row >= first + wholeRows)
        mScrollView->setValue(row - wholeRows + 1);
}

int ZNTShelfView::pp_wholeRowsInView() const
{
    // At least 1, so that paging still moves in a shelf lower than one row.
    return std::max(1, mRowHeight > 0 ? height() / mRowHeight : 1);
}

bool ZNTShelfView::pp_moveSelection(int key)
{
    const int columns = std::max(1, p_cellsColumns());
    const qint64 active = activeItemIndex();
    // False hands the key back to keyPressEvent. An arrow key is used up even when it moves
    // nothing, so it does not go on to the parent.
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    if (pp_count() == 0)
        return true;
    if (active < 0) {
        // With nothing selected, the first arrow key selects the first item in view instead of
        // moving from it.
        p_goToIndexedItem(std::min(firstVisibleIndex(), pp_count() - 1));
        return true;
    }
    qint64 target = active;
    switch (key) {
    case Qt::Key_Left: target = active - 1; break;
    case Qt::Key_Right: target = active + 1; break;
    case Qt::Key_Up: target = active - columns; break;
    default:
        // Down from a row above the last one, short of a full row below:
        // the last item.
        target = active + columns;
        // With 10 items in 4 columns, Down from item 6 aims at 10, which does not exist; 6 is in
        // row 1 and the last item in row 2, so 9 is taken. From item 8, already in the last row,
        // the target stays 12 and is refused.
        if (target >= pp_count() && active / columns < (pp_count() - 1) / columns)
            target = pp_count() - 1;
        break;
    }
    p_goToIndexedItem(target);                       // outside the items: nothing changes
    return true;
}

void ZNTShelfView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // With a modifier the key is the host's shortcut.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    if (pp_moveSelection(key)) {
        event->accept();
        return;
    }
    switch (key) {
    // QScrollBar clamps the value, so paging past either end simply stops there.
    case Qt::Key_PageUp: mScrollView->setValue(mScrollView->value() - pp_wholeRowsInView()); break;
    case Qt::Key_PageDown: mScrollView->setValue(mScrollView->value() + pp_wholeRowsInView()); break;
    case Qt::Key_Home: mScrollView->setValue(mScrollView->minimum()); break;
    case Qt::Key_End: mScrollView->setValue(mScrollView->maximum()); break;
    default: event->ignore(); return;
    }
    event->accept();
}

// ---- Drawing

void ZNTShelfView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // What no opaque background covers (the scroll bar's place too, which
    // its bar paints over) shows the window colour, as a parent would.
    const QRegion uncovered = event->region() - pp_opaqueBackground(size());
    for (const QRect& part : uncovered)
        painter.fillRect(part, palette().brush(backgroundRole()));
    QSize area = size();
    if (!mScrollView->isHidden()) {
        // The clip keeps planks, covers and paintHandler out of the strip that belongs to the bar.
        area.setWidth(width() - mScrollView->width());
        painter.setClipRect(QRect(QPoint(0, 0), area));
    }
    const QRegion region = event->region();
    ZNTBandedPainting::paintInBands(painter, region, [&](const QRect& part) {
        pp_drawShelf(painter, area, QRegion(part));
    });
    // Runs after all bands, so the host draws on top of the finished shelf.
    if (paintHandler)
        paintHandler(painter, event->region());
}

QRegion ZNTShelfView::pp_opaqueBackground(const QSize& size) const
{
    // An empty answer only costs an extra fill in paintEvent. A region claimed too large would
    // leave old pixels on screen, since Qt does not clear the widget.
    if (mBackground.isNull() || !mBackgroundOpaque)
        return {};
    const QSize area(mScrollView->isHidden() ? size.width() : size.width() - mScrollView->width(), size.height());
    if (!drawBackgroundForEveryRow)
        return QRegion(QRect(QPoint(0, 0), area));   // tiled over the whole area
    // A band for every row laid out, as pp_drawShelf draws them (once it
    // has made the band for this background and row height).
    if (!mBackgroundBandOpaque || mBackgroundBandKey != mBackground.cacheKey()
        || mBackgroundBand.size() != QSize(area.width(), mRowHeight))
        return {};
    QRegion bands;
    for (int r = 0; r < p_cellsRows(); ++r) {
        const QList<QRect>& row = mItemCellBounds.at(r);
        if (!row.isEmpty())
            bands += QRect(0, row.first().top() - vSpaceBetweenItems, area.width(), mRowHeight);
    }
    return bands & QRect(QPoint(0, 0), area);
}

void ZNTShelfView::pp_drawShelf(QPainter& painter, const QSize& area, const QRegion& region)
{
    const QRect part = region.boundingRect();
    ZNTGUIUtilities::GraphicsContext whole{painter, area};
    if (!drawBackgroundForEveryRow)
        ZNTGUIUtilities::fillBackground(whole, mBackground, ZNTGUIUtilities::fillingMode::tile);
    // An empty shelf shows neither planks nor cells unless placeholders or row backgrounds are
    // asked for.
    if ((pp_count() == 0) && !drawEmptyPlaceHolder && !drawBackgroundForEveryRow)
        return;

    qint64 index = firstVisibleIndex();
    const qint64 last = pp_count() - 1;
    // While the bar is dragged the tiles stand in for all covers, so no picture is asked for until
    // the release.
    const bool substitutes = mIsScrolling && accelerateForScrolling;
    for (int r = 0; r < p_cellsRows(); ++r) {
        const QList<QRect>& row = mItemCellBounds.at(r);
        if (row.isEmpty())
            continue;
        if (!mPlankScaled.isNull()) {
            // The first line below the cells. In perspective the plank is raised by half its
            // height, so the covers, drawn later, stand on it.
            int y = row.first().top() + row.first().height();
            if (mPlankPropsective)
                y = int(y - mCurPlankSize.height() / 2.0);
            painter.drawImage(QPoint(0, y), mPlankScaled);
        }
        if (drawBackgroundForEveryRow && !mBackground.isNull()) {
            // The background stretched into a row band once per size: each row is one copy.
            const QSize bandSize(area.width(), mRowHeight);
            // cacheKey() changes with the picture's contents, so a new background remakes the band
            // just as a new size does.
            if (mBackgroundBand.size() != bandSize || mBackgroundBandKey != mBackground.cacheKey()) {
                mBackgroundBand = QImage(bandSize, QImage::Format_ARGB32_Premultiplied);
                mBackgroundBand.fill(Qt::transparent);
                QPainter band(&mBackgroundBand);
                ZNTGUIUtilities::GraphicsContext g{band, bandSize};
                ZNTGUIUtilities::fillBackground(g, mBackground, ZNTGUIUtilities::fillingMode::stretch);
                band.end();
                // An opaque band is copied, not blended, into every row.
                mBackgroundBandOpaque = mBackgroundOpaque && ZNTCoreLib::zntPictureIsOpaque(mBackgroundBand);
                if (mBackgroundBandOpaque)
                    mBackgroundBand = mBackgroundBand.convertToFormat(QImage::Format_RGB32);
                mBackgroundBandKey = mBackground.cacheKey();
            }
            painter.drawImage(QPoint(0, row.first().top() - vSpaceBetweenItems), mBackgroundBand);
        }
        for (int c = 0; c < row.size(); ++c) {
            const QRect& cell = row.at(c);
            // A cell outside the region would be clipped away whole: a cover
            // that arrives repaints its own cell, not every label in view.
            if (!region.intersects(cell)) {
                // The index counts cells whether or not they are painted; without this step the
                // next cell would show the wrong item.
                ++index;
                continue;
            }
            // From here on the index stays above last, so the remaining cells are empty too and
            // need no further counting.
            if (index > last) {
                if (drawEmptyPlaceHolder)
                    painter.fillRect(cell, kPlaceholderColor);
                continue;
            }
            // A row whose item is not made yet stays empty until it arrives.
            const ZNTViewableItemRef item = pp_itemAt(index);
            if (item) {
                if (substitutes)
                    pp_drawSubstitute(painter, cell, item, part);
                else
                    pp_drawCover(painter, r, c, item, part);
            }
            // Recorded even when the item is null, so that rowsArrived can tell that this cell
            // changes once its item is made.
            if (mRows)
                mDrawnItems.drawn(index, item);
            // Drawn after the cover, which would otherwise hide the border.
            if (mSelectedSet.contains(index))
                pp_drawSelectionBorder(painter, cell);
            ++index;
        }
    }
}

void ZNTShelfView::pp_drawCover(QPainter& painter, int row, int column, const ZNTViewableItemRef& item,
                                const QRect& part)
{
    const QRect& cell = mItemCellBounds.at(row).at(column);
    QImage& cached = mItemsImages[row][column];
    // Null means either not asked yet or still loading, so each paint of such a cell asks the
    // source again. A picture once received is kept until a scroll, a layout or an invalidation
    // clears it.
    if (cached.isNull())
        cached = pp_source().picture(item, mCurItemSize);
    if (cached.isNull()) {
        // Not loaded yet: the tile stands in until the source reports the picture.
        pp_drawSubstitute(painter, cell, item, part);
        return;
    }
    painter.drawImage(cell.topLeft(), cached);
}

void ZNTShelfView::pp_drawSubstitute(QPainter& painter, const QRect& cell, const ZNTViewableItemRef& item,
                                     const QRect& part)
{
    // For a cell of 147 x 217 the tile is 117 x 173.
    const QSize tile(int(0.8 * cell.width()), int(0.8 * cell.height()));
    const QPointF centre = QRectF(cell).center();
    // The tile is drawn once per size and copied into every cell that needs it.
    if (mSubstituteTile.size() != tile) {
        mSubstituteTile = QImage(tile, QImage::Format_ARGB32_Premultiplied);
        mSubstituteTile.fill(Qt::transparent);
        QPainter shape(&mSubstituteTile);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setOpacity(0.7);
        shape.setBrush(kSubstituteColor);
        shape.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(tile)), 5, 10);
        // The lines were wrapped to the old tile's width.
        mLabelLines.clear();
    }
    painter.drawImage(QPointF(centre.x() - tile.width() / 2.0, centre.y() - tile.height() / 2.0), mSubstituteTile);

    ZNTGUIUtilities::StringShape label;
    label.text = pp_source().label(item);
    if (label.text.isEmpty())
        return;
    label.size = 11;
    label.fillColor = Qt::white;
    label.fillOpacity = 0.85;
    label.horizontalAlignment = ZNTGUIUtilities::StringShape::HAlign::center;
    label.verticalAlignment = ZNTGUIUtilities::StringShape::VAlign::center;
    const QFont font = label.font();
    // Lines are stored relative to the origin, so one entry serves every cell with the same text;
    // box moves them into place below.
    const QList<LabelLine>* lines = mLabelLines.object(label.text);
    if (!lines) {
        // Wrapped as drawMultiLineStringShape wraps, in a box at the origin.
        const QFontMetricsF metrics(font);
        auto* laid = new QList<LabelLine>;
        for (const ZNTGUIUtilities::StringShapeLine& line :
             ZNTGUIUtilities::multiLineStringShapeLines(label, QRect(QPoint(0, 0), tile), width())) {
            ZNTGUIUtilities::StringShape shape = label;
            shape.text = line.text;
            shape.anchor = line.anchor;
            // drawStaticText places text by its top left corner, not its baseline, hence the
            // ascent taken off.
            LabelLine drawn{shape.baselineOrigin(metrics) - QPointF(0, metrics.ascent()), QStaticText(line.text)};
            drawn.text.setTextFormat(Qt::PlainText);
            // Prepared with the same font that the painter is given below; with another one the
            // text would have to be laid out again.
            drawn.text.prepare(QTransform(), font);
            laid->append(std::move(drawn));
        }
        // The cache owns the list from here on, so it must not be deleted here.
        mLabelLines.insert(label.text, laid);
        lines = laid;
    }
    const QPoint box(int(centre.x() - tile.width() / 2.0), int(centre.y()) - 10);
    // A cell is painted in bands: each draws only the lines that reach into
    // it (with a line's height to spare for what a glyph draws past its
    // line), the clip would drop the others' every pixel.
    const auto reaches = [&](const LabelLine& line) {
        const QRectF drawn(QPointF(box) + line.topLeft, line.text.size());
        return drawn.adjusted(0, -drawn.height(), 0, drawn.height()).intersects(QRectF(part));
    };
    // Saves the painter changes for a band that holds no line of this label.
    if (std::none_of(lines->cbegin(), lines->cend(), reaches))
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(label.fillColor);
    // Multiplied so that an opacity already set on the painter still counts.
    painter.setOpacity(painter.opacity() * label.fillOpacity);
    for (const LabelLine& line : *lines)
        if (reaches(line))
            painter.drawStaticText(box + line.topLeft, line.text);
    painter.restore();
}

void ZNTShelfView::pp_drawSelectionBorder(QPainter& painter, const QRect& cell)
{
    // Three pixels just inside the cell, so that a neighbour never covers them.
    const int w = 3;
    painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), w), selectionColor);
    // QRect::bottom() is the last row inside: for a top of 10 and a height of 100 it is 109, so
    // the strip covers 107 to 109.
    painter.fillRect(QRect(cell.left(), cell.bottom() - w + 1, cell.width(), w), selectionColor);
    // The side strips leave out the corners already painted, which would show darker if
    // selectionColor were translucent.
    painter.fillRect(QRect(cell.left(), cell.top() + w, w, cell.height() - 2 * w), selectionColor);
    painter.fillRect(QRect(cell.right() - w + 1, cell.top() + w, w, cell.height() - 2 * w), selectionColor);
}

void ZNTShelfView::pp_resetCachedImages()
{
    // A null picture is the mark that makes pp_drawCover ask the source again.
    for (QList<QImage>& row : mItemsImages) {
        for (QImage& picture : row)
            picture = QImage();
    }
}

int ZNTShelfView::testOnlyCachedCells() const
{
    int cached = 0;
    for (const QList<QImage>& row : mItemsImages)
        cached += int(std::count_if(row.cbegin(), row.cend(), [](const QImage& p) { return !p.isNull(); }));
    return cached;
}

void ZNTShelfView::setBackground(const QImage& picture)
{
    mBackground = picture;
    // Tested once per picture, as going over its pixels on each paint would be wasteful.
    mBackgroundOpaque = !picture.isNull() && ZNTCoreLib::zntPictureIsOpaque(picture);
    update();
}

void ZNTShelfView::setPlank(bool perspective, const QImage& picture)
{
    if (picture.cacheKey() == mPlank.cacheKey() && !picture.isNull())
        return;                                      // the same picture: nothing, the flag included
    mPlank = picture;
    if (!picture.isNull()) {
        mPlankPropsective = perspective;
        mMinPlankSize = QSize(64, int(64.0 / (double(picture.width()) / picture.height())));
        mMaxPlankSize = picture.size();
        mCurPlankSize = QSize(int((mMaxPlankSize.width() - mMinPlankSize.width()) * mCurScale + mMinPlankSize.width()),
                              int((mMaxPlankSize.height() - mMinPlankSize.height()) * mCurScale
                                  + mMinPlankSize.height()));
        // Cleared first, because pp_rebuildPlankStrip can return without making a strip, and the
        // previous plank would then stay on the shelf.
        mPlankScaled = QImage();
        if (mCurPlankSize.height() >= 1)
            pp_rebuildPlankStrip();
    } else {
        mPlankPropsective = false;
        mMinPlankSize = mMaxPlankSize = mCurPlankSize = QSize(0, 0);
        mPlankScaled = QImage();
    }
    // The plank's height changes the row height. The strip made above still fits unless that shows
    // or hides the bar, in which case it is made again here.
    p_handleDisplayChanges(DisplayChangeReason::plank);
    update();
}

void ZNTShelfView::invalidateCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= p_cellsRows() || column >= p_cellsColumns())
        return;
    const qint64 index = firstVisibleIndex() + qint64(row) * p_cellsColumns() + column;
    const ZNTViewableItemRef item = index < pp_count() ? pp_itemAt(index) : nullptr;
    if (!item)
        return;
    // A source that loads later keeps the old picture on screen until the
    // new one arrives (pictureArrived then clears the cell).
    const QImage fresh = pp_source().picture(item, mCurItemSize);
    if (!fresh.isNull() || mItemsImages[row][column].isNull())
        mItemsImages[row][column] = fresh;
    update(mItemCellBounds.at(row).at(column));
}

void ZNTShelfView::invalidateItem(qint64 index)
{
    const qint64 first = firstVisibleIndex();
    const int columns = p_cellsColumns();
    // An item outside the view has no cached picture to refresh; it is asked for when it scrolls
    // in.
    if (index < first || columns == 0)
        return;
    const qint64 offset = index - first;
    const qint64 row = offset / columns;
    if (row >= p_cellsRows())
        return;
    invalidateCell(int(row), int(offset % columns));
}

void ZNTShelfView::redraw(const std::optional<QList<qint64>>& indexes)
{
    // Without indexes the selection is cleared. The layout that follows also drops the cached
    // pictures, so covers are asked for again, and the change is raised even if the selection is
    // the same.
    pp_setSelection(indexes.value_or(QList<qint64>()));
    p_handleDisplayChanges(DisplayChangeReason::items);
    update();
    pp_raiseChange();
}

void ZNTShelfView::pp_scrollView()
{
    // The cache is ordered by place in the grid, not by item, so after a scroll each entry would
    // belong to another item.
    pp_resetCachedImages();
    pp_reportItemsInView();
    update();
}

void ZNTShelfView::pp_reportItemsInView()
{
    const qint64 first = firstVisibleIndex();
    const qint64 cells = qint64(p_cellsRows()) * p_cellsColumns();
    // The range is that of the cells laid out and can run past the last row: with first at 12 and
    // 20 cells it is 12 to 31, whatever rowCount() says.
    if (mRows && cells > 0)
        mRows->showRows(first, first + cells - 1);
    if (!mSource)
        return;
    QList<ZNTViewableItemRef> inView;
    // Rows not made yet are left out, so a position in this list does not tell the cell.
    for (qint64 i = first; i < std::min<qint64>(first + cells, pp_count()); ++i)
        if (ZNTViewableItemRef item = pp_itemAt(i))
            inView.append(std::move(item));
    mSource->itemsInView(inView, mCurItemSize);
}

void ZNTShelfView::pp_pictureArrived(const ZNTViewableItemRef& item)
{
    const qint64 first = firstVisibleIndex();
    const int columns = p_cellsColumns();
    for (int r = 0; r < p_cellsRows(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const qint64 index = first + qint64(r) * columns + c;
            if (index >= pp_count())
                return;
            // The search goes on after a match, so an item present at several indexes is refreshed
            // in each of its cells.
            if (pp_itemAt(index) == item) {
                mItemsImages[r][c] = QImage();       // the next paint takes the new picture
                update(mItemCellBounds.at(r).at(c));
            }
        }
    }
}

// ---- Mouse and wheel

qint64 ZNTShelfView::pp_ticks() const
{
    // When mTicks is set it replaces the clock, so it has to count in the same unit, sixtieths of
    // a second.
    if (mTicks)
        return mTicks();
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Multiplied before dividing to keep the precision: 500 ms gives 30 ticks, where 500 / 1000
    // would first be cut to 0.
    return clock.elapsed() * 60 / 1000;
}

bool ZNTShelfView::p_isDoubleClick(const QPoint& point)
{
    const qint64 now = pp_ticks();
    if (!mLastClickedInfo) {
        mLastClickedInfo = std::make_pair(point, now);
        return false;
    }
    const bool isDouble = now - mLastClickedInfo->second <= ZNTCoreLib::OSDoubleClickTime()
                          && ZNTCoreLib::OSDoubleClickPointsAreCloseEnough(mLastClickedInfo->first, point);
    // A double-click keeps the first press: a third press near it in time is one again.
    if (!isDouble)
        mLastClickedInfo = std::make_pair(point, now);
    return isDouble;
}

// The result becomes mTrackingPress: true lets mouseMoveEvent follow the pointer. That is the case
// for a press on empty space and, with dragEnabled, for a single press on an item, but not for a
// double-click.
bool ZNTShelfView::p_handleMouseDown(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const qint64 o = p_indexOfItem(point);
    if (o < 0) {
        // A press on empty space raises a change only if there was a selection to clear.
        if (!mItemsSelected.isEmpty()) {
            pp_setSelection({});
            update();
            pp_raiseChange();
        }
        return true;
    }
    // Asked only for presses on an item, so a press on empty space never counts as the first half
    // of a double-click.
    if (p_isDoubleClick(point)) {
        pp_setSelection({o});
        if (doubleClickHandler)
            if (const ZNTViewableItemRef item = pp_itemAt(o))
                doubleClickHandler(item);
        update();
        pp_raiseChange();
        return false;
    }
    QList<qint64> selection = mItemsSelected;
    // Ctrl toggles one item, and an item added this way goes last and becomes the Shift anchor.
    if (modifiers & Qt::ControlModifier) {
        if (mSelectedSet.contains(o))
            selection.removeAll(o);
        else
            selection.append(o);
    } else if (modifiers & Qt::ShiftModifier) {
        if (selection.isEmpty()) {
            selection.append(o);
        } else {
            // With 2 and then 7 selected, Shift on 4 gives 4 to 7. The range is stored in
            // ascending order, so its higher end is the next anchor.
            const qint64 anchor = selection.last();
            selection.clear();
            for (qint64 i = std::min(o, anchor); i <= std::max(o, anchor); ++i)
                selection.append(i);
        }
    } else {
        selection = {o};
    }
    pp_setSelection(std::move(selection));
    update();
    pp_raiseChange();
    if (dragEnabled) {
        mDragStartPt = point;
        return true;
    }
    return false;
}

void ZNTShelfView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();                             // a contextual click: the menu follows
        return;
    }
    mTrackingPress = p_handleMouseDown(event->position().toPoint(), event->modifiers());
    event->accept();
}

void ZNTShelfView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press as a double-click: the shelf tells one by
    // its own time and distance, so it is a press like any other.
    mousePressEvent(event);
}

void ZNTShelfView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mTrackingPress || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    // The distance has to exceed 10: from x = 50, a move to 60 still goes to mouseDragHandler, and
    // 61 starts the drag.
    if (mDragStartPt && (std::abs(at.x() - mDragStartPt->x()) > kDragThreshold
                         || std::abs(at.y() - mDragStartPt->y()) > kDragThreshold)) {
        QRect rect = cellBoxForXY(*mDragStartPt);
        // The press was on an item's cell, so the box is null only if the layout changed since; a
        // box of cell size at the pointer then takes its place.
        if (rect.isNull() && p_cellsRows() > 0 && p_cellsColumns() > 0)
            rect = QRect(at, cellRect(0, 0).size());
        const qint64 index = p_indexOfItem(*mDragStartPt);
        // Reset before the handler runs, so that moves delivered during the drag cannot start a
        // second one.
        mDragStartPt.reset();
        if (dragItemBeginHandler && !rect.isNull()) {
            const ZNTViewableItemRef item = index >= 0 ? pp_itemAt(index) : nullptr;
            // The cell's picture as drawn: a drag never waits for a cover to load.
            QImage picture;
            if (item)
                picture = pp_source().picture(item, mCurItemSize);
            // Last: the drag's loop runs the window's events, and the window
            // (this view with it) may go in it.
            dragItemBeginHandler(rect, picture, item);
        }
        return;
    }
    if (mouseDragHandler)
        mouseDragHandler(at.x(), at.y());
}

void ZNTShelfView::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    mTrackingPress = false;
    mDragStartPt.reset();                            // a press that did not drag leaves no start behind
}

void ZNTShelfView::wheelEvent(QWheelEvent* event)
{
    if (mScrollView->isHidden()) {
        // Part of a notch collected earlier must not count once the bar is back.
        mWheelRemainder = 0;
        event->ignore();
        return;
    }
    // Fine-grained wheels send parts of a notch, which add up here: three deltas of 40 make one
    // row. The division cuts towards zero, so -150 gives -1 notch and leaves -30.
    mWheelRemainder += event->angleDelta().y();
    const int notches = mWheelRemainder / kWheelNotch;
    mWheelRemainder -= notches * kWheelNotch;
    // Qt's positive delta turns the wheel away from the user: towards the top.
    if (notches != 0)
        mScrollView->setValue(mScrollView->value() - notches);
    event->accept();
}

void ZNTShelfView::contextMenuEvent(QContextMenuEvent* event)
{
    const qint64 d = p_indexOfItem(event->pos());
    // A click on a selected item keeps a multiple selection for the menu, and so does one on empty
    // space; another item is selected alone first.
    if (d >= 0 && !mSelectedSet.contains(d)) {
        pp_setSelection({d});
        update();
    }
    const ZNTViewableItemRef item = d >= 0 ? pp_itemAt(d) : nullptr;
    pp_raiseChange();
    // The menu handler gets its position in the parent's coordinates, not the shelf's.
    const QPoint inParent = event->pos() + pos();
    if (constructContextualMenuHandler && constructContextualMenuHandler(inParent.x(), inParent.y(), item))
        event->accept();
    else
        event->ignore();
}

// ---- Scroll bar under the mouse

void ZNTShelfView::pp_scrollBarTrack(int y)
{
    const int height = std::max(1, mScrollView->height());
    // Maps the height within the bar straight to a row: y = 150 in a bar 600 high with a range of
    // 0 to 40 gives 10.
    const double value = double(y) * (mScrollView->maximum() - mScrollView->minimum()) / height;
    mScrollView->setValue(int(value));               // the bar keeps it within its range
}

bool ZNTShelfView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mScrollView)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons keep the scroll bar's normal behaviour.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Set before tracking, so that the repaint caused by the new value already draws tiles if
        // accelerateForScrolling is on.
        mIsScrolling = true;
        pp_scrollBarTrack(int(mouse->position().y()));
        return true;
    }
    case QEvent::MouseMove:
        // Moves without a drag go on to the bar, which needs them for its hover state.
        if (!mIsScrolling)
            return false;
        pp_scrollBarTrack(int(static_cast<QMouseEvent*>(event)->position().y()));
        return true;
    case QEvent::MouseButtonRelease:
        if (!mIsScrolling)
            return false;
        pp_scrollBarTrack(int(static_cast<QMouseEvent*>(event)->position().y()));
        // Cleared before the update, so that the next paint draws covers again. The reset, report
        // and repaint are done explicitly, because a release at an unchanged value emits no
        // signal.
        mIsScrolling = false;
        pp_resetCachedImages();
        pp_reportItemsInView();
        update();
        return true;
    default:
        return false;
    }
}
