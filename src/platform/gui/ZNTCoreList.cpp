#include "platform/gui/ZNTCoreList.h"
#include "core/FirstPolish.h"

#include "platform/gui/ZNTBandedScrollBarStyle.h"

#include <QCache>
#include <QCommonStyle>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QGlyphRun>
#include <QTextLayout>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace {

const QColor kOpaqueBlack(0, 0, 0);
const QColor kDefaultOdd(0xFF, 0xFF, 0xFF);
const QColor kDefaultEven(0xF0, 0xF4, 0xF9);

// A cell's text laid out for one box: elided to its width and placed by
// its alignment, as the style lays out a one-line item text.
struct CellTextKey {
    QString text;
    QFont font;
    QSize box;
    int alignment;
    int elide;
    bool operator==(const CellTextKey& other) const
    {
        return box == other.box && alignment == other.alignment && elide == other.elide && text == other.text
               && font == other.font;
    }
};

size_t qHash(const CellTextKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.box.width(), key.box.height(), key.alignment, key.elide);
}

struct CellText {
    QPointF topLeft;                                 // from the box's top-left corner
    QList<QGlyphRun> glyphs;                         // shaped once, placed from topLeft
};

// What the style's layout of a cell depends on besides its text, with the
// cell's size rather than its place: the boxes of its text (what decoration
// and check box leave, SE_ItemViewItemText) and of its decoration are the
// same for every cell that shares these, moved to the cell's place.
struct CellBoxKey {
    int element;                                     // QStyle::SubElement
    QSize size;
    int features;
    QSize decorationSize;
    int decorationPosition;
    int decorationAlignment;
    int displayAlignment;
    int direction;
    bool iconNull;
    QFont font;
    bool operator==(const CellBoxKey& other) const = default;
};

size_t qHash(const CellBoxKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.element, key.size.width(), key.size.height(), key.features,
                      key.decorationSize.width(), key.decorationPosition, key.displayAlignment);
}

} // namespace

// Paints the row colour and the list's background hook under Qt's own cell
// painting, and leaves check boxes and the end of edits to the list.
class ZNTCoreListDelegate : public QStyledItemDelegate {
public:
    explicit ZNTCoreListDelegate(ZNTCoreList* list) : QStyledItemDelegate(list), mList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        painter->translate(option.rect.topLeft());
        // The row colour spans the list's width at the default row height;
        // the clip keeps it to this cell. Selection does not change it.
        const QColor colour = index.row() % 2 == 0 ? mList->mRowEvenColor : mList->mRowOddColor;
        painter->fillRect(QRect(0, 0, mList->width(), pp_rowHeight(option)), colour);
        ZNTGUIUtilities::GraphicsContext g{*painter, option.rect.size()};
        mList->onCellBackgroundPaint(g, index.row(), index.column());
        painter->restore();

        // Neither the selection nor the focus colours the row: a list that
        // shows them paints them in its background hook.
        QStyleOptionViewItem cell(option);
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        initStyleOption(&cell, index);
        QStyle* style = mList->style();
        if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty()
            || cell.features.testFlag(QStyleOptionViewItem::WrapText) || cell.text.contains(QChar::LineSeparator)
            || cell.text.contains(u'\n')) {
            pp_drawItem(style, cell, painter);
            return;
        }
        // The style draws the cell without its text, then the text comes from
        // its layout kept for that box: laying a text out again for every
        // paint is most of what a scrolled list costs.
        const QString text = cell.text;
        const QRect textRect = pp_cellBox(style, cell, QStyle::SE_ItemViewItemText);
        cell.text.clear();
        cell.features &= ~QStyleOptionViewItem::HasDisplay;
        pp_drawItem(style, cell, painter);

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, mList) + 1;
        const QRect box = textRect.adjusted(margin, 0, -margin, 0);
        if (box.width() <= 0 || box.height() <= 0)
            return;
        const CellText& laid = pp_cellText(CellTextKey{text, cell.font, box.size(),
                                                       int(QStyle::visualAlignment(cell.direction, cell.displayAlignment)),
                                                       int(cell.textElideMode)});
        QPalette::ColorGroup group = cell.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !cell.state.testFlag(QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(group, QPalette::Text));
        painter->setClipRect(textRect, Qt::IntersectClip);
        for (const QGlyphRun& run : laid.glyphs)
            painter->drawGlyphRun(box.topLeft() + laid.topLeft, run);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (mList->mDefaultRowHeight > 0)
            size.setHeight(mList->mDefaultRowHeight);
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (mList->cellEditorMaker) {
            if (QWidget* editor = mList->cellEditorMaker(parent, index.row(), index.column()))
                return editor;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QStyledItemDelegate::setModelData(editor, model, index);
        mList->pp_cellAction(index.row(), index.column(), Qt::NoModifier);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return false; // the list toggles clicked check boxes itself
        case QEvent::KeyPress: {
            // Space toggles the current cell's check box: a cell action too.
            const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
            if (!QStyledItemDelegate::editorEvent(event, model, option, index))
                return false;
            mList->pp_cellAction(index.row(), index.column(), modifiers);
            return true;
        }
        default:
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
    }

    QRect checkBoxRect(const QModelIndex& index) const
    {
        if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable))
            return {};
        QStyleOptionViewItem option;
        option.initFrom(mList->viewport());
        option.rect = mList->visualRect(index);
        option.state |= QStyle::State_Enabled;
        initStyleOption(&option, index);
        return mList->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, mList);
    }

private:
    // The style's drawing of a cell without its text (cleared above, with
    // selection and focus). For a cell with nothing else than a decoration,
    // on no background of its own, Qt's styles draw only that decoration,
    // clipped to the cell, yet lay the cell out three times to place it,
    // which is a third of a page of rows: the decoration is drawn here,
    // where the style would draw it, and a cell without one draws nothing.
    void pp_drawItem(QStyle* style, const QStyleOptionViewItem& cell, QPainter* painter) const
    {
        const bool plain = !cell.features.testFlag(QStyleOptionViewItem::HasCheckIndicator) && cell.text.isEmpty()
                           && cell.backgroundBrush.style() == Qt::NoBrush
                           && !(cell.state & (QStyle::State_Selected | QStyle::State_HasFocus))
                           && qobject_cast<QCommonStyle*>(style) && !style->inherits("QStyleSheetStyle");
        if (!plain) {
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, mList);
            return;
        }
        if (!cell.features.testFlag(QStyleOptionViewItem::HasDecoration))
            return;
        const QRect iconRect = pp_cellBox(style, cell, QStyle::SE_ItemViewItemDecoration);
        const QIcon::Mode mode = cell.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        const QIcon::State state = cell.state.testFlag(QStyle::State_Open) ? QIcon::On : QIcon::Off;
        painter->save();
        painter->setClipRect(cell.rect);
        cell.icon.paint(painter, iconRect, cell.decorationAlignment, mode, state);
        painter->restore();
    }

    // A box of the cell's layout (SE_ItemViewItemText or
    // SE_ItemViewItemDecoration), asked of the style once per kind of cell
    // (CellBoxKey) where the view shows the decoration as selected: the
    // boxes then do not depend on the text, so the text's is asked with a
    // one-letter stand-in (the style would lay the whole text out just to
    // measure it).
    QRect pp_cellBox(QStyle* style, const QStyleOptionViewItem& cell, QStyle::SubElement element) const
    {
        const CellBoxKey key{int(element), cell.rect.size(), int(cell.features), cell.decorationSize,
                             int(cell.decorationPosition), int(cell.decorationAlignment), int(cell.displayAlignment),
                             int(cell.direction), cell.icon.isNull(), cell.font};
        if (cell.showDecorationSelected && style == mBoxesStyle) {
            if (const auto found = mBoxes.constFind(key); found != mBoxes.cend())
                return found.value().translated(cell.rect.topLeft());
        }
        QStyleOptionViewItem measured(cell);
        if (element == QStyle::SE_ItemViewItemText)
            measured.text = QStringLiteral("x");
        const QRect box = style->subElementRect(element, &measured, mList);
        if (cell.showDecorationSelected) {
            if (style != mBoxesStyle || mBoxes.size() >= kKeptBoxes) {
                mBoxes.clear();
                mBoxesStyle = style;
            }
            mBoxes.insert(key, box.translated(-cell.rect.topLeft()));
        }
        return box;
    }

    const CellText& pp_cellText(const CellTextKey& key) const
    {
        if (const CellText* kept = mTexts.object(key))
            return *kept;
        const QFontMetricsF metrics(key.font);
        // A text is shaped once, measured and kept from the same layout: a
        // text that fits is its own elided text (elidedText measures it
        // whole first, as here). A text of several length variants (Qt's
        // separator U+009C between them) is always elidedText's to choose
        // from, and a text too wide is shaped again once elided.
        constexpr QChar kLengthVariants(0x9c);
        const auto laidOut = [&key](const QString& text, qreal* width) {
            QTextLayout layout(text, key.font);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid())
                line.setPosition(QPointF(0, 0));
            layout.endLayout();
            *width = line.isValid() ? line.horizontalAdvance() : 0;
            return layout.glyphRuns();
        };
        qreal width = 0;
        QList<QGlyphRun> glyphs;
        if (!key.text.contains(kLengthVariants))
            glyphs = laidOut(key.text, &width);
        if (key.text.contains(kLengthVariants) || width > key.box.width())
            glyphs = laidOut(metrics.elidedText(key.text, Qt::TextElideMode(key.elide), key.box.width()), &width);
        const qreal height = metrics.height();
        auto* laid = new CellText;
        const Qt::Alignment alignment = Qt::Alignment(key.alignment);
        qreal x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (key.box.width() - width) / 2;
        else if (alignment & Qt::AlignRight)
            x = key.box.width() - width;
        qreal y = 0;
        if (alignment & Qt::AlignVCenter)
            y = int((key.box.height() - int(height)) / 2);
        else if (alignment & Qt::AlignBottom)
            y = key.box.height() - int(height);
        laid->topLeft = QPointF(std::max<qreal>(0, x), y);
        laid->glyphs = std::move(glyphs);
        mTexts.insert(key, laid);
        return *laid;
    }

    int pp_rowHeight(const QStyleOptionViewItem& option) const
    {
        return mList->mDefaultRowHeight > 0 ? mList->mDefaultRowHeight : option.rect.height();
    }

    ZNTCoreList* mList;
    static constexpr int kKeptTexts = 4096;          // cells: many screenfuls of a wide list
    mutable QCache<CellTextKey, CellText> mTexts{kKeptTexts};
    static constexpr qsizetype kKeptBoxes = 64;      // kinds of cell: a few per column
    mutable QHash<CellBoxKey, QRect> mBoxes;         // from the cell's top-left corner, for mBoxesStyle
    mutable const QStyle* mBoxesStyle = nullptr;
};

ZNTCoreList::ZNTCoreList(QWidget* parent) : QTableView(parent)
{
    openOnFirstPolish(this, [this] { pp_open(); });
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    // Rows of one fixed height: the row header keeps one small record per
    // row and nothing else, so a million rows come at once.
    QHeaderView* rowHeader = verticalHeader();
    rowHeader->hide();
    rowHeader->setMinimumSectionSize(1);
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    pp_applyRowHeight();
    // The column header of a list: left-aligned titles, columns moved by
    // their titles past the first one, the last one taking the room left,
    // no title lit by the selection, clicks only where a list sorts.
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionsMovable(true);
    columns->setFirstSectionMovable(false);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new ZNTCoreListDelegate(this));
    ZNTBandedScrollBarStyle::install(verticalScrollBar());
    ZNTBandedScrollBarStyle::install(horizontalScrollBar());
    mDefaultModel = new ZNTCoreListModel(this);
    setModel(mDefaultModel);
}

ZNTCoreListModel* ZNTCoreList::rows() const
{
    return qobject_cast<ZNTCoreListModel*>(model());
}

void ZNTCoreList::setRowModel(QAbstractItemModel* model)
{
    if (model && !model->parent())
        model->setParent(this);
    setModel(model);
}

void ZNTCoreList::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    pp_connectModel();
    pp_selectionMayHaveChanged();
}

void ZNTCoreList::pp_connectModel()
{
    if (!model() || !selectionModel())
        return;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ZNTCoreList::pp_selectionChanged,
            Qt::UniqueConnection);
    // Removing rows or resetting the model drops selected rows without a
    // selection signal.
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &ZNTCoreList::pp_selectionMayHaveChanged,
            Qt::UniqueConnection);
    connect(model(), &QAbstractItemModel::modelReset, this, &ZNTCoreList::pp_selectionMayHaveChanged,
            Qt::UniqueConnection);
    connect(model(), &QAbstractItemModel::layoutChanged, this, &ZNTCoreList::pp_selectionMayHaveChanged,
            Qt::UniqueConnection);
}

void ZNTCoreList::setRowOddColor(const QColor& colour)
{
    mRowOddColor = colour;
    viewport()->update();
}

void ZNTCoreList::setRowEvenColor(const QColor& colour)
{
    mRowEvenColor = colour;
    viewport()->update();
}

void ZNTCoreList::setDefaultRowHeight(int height)
{
    mDefaultRowHeight = height;
    pp_applyRowHeight();
}

void ZNTCoreList::setCellsPaintEveryPixel(bool every)
{
    mCellsPaintEveryPixel = every;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, every);
    viewport()->update();
}

void ZNTCoreList::paintEvent(QPaintEvent* event)
{
    if (mCellsPaintEveryPixel) {
        // Every row laid out, from the first column to the last: what lies
        // beyond gets the background Qt would have filled.
        const QRect cells(-horizontalOffset(), -verticalOffset(), horizontalHeader()->length(),
                          verticalHeader()->length());
        const QRegion beyond = event->region() - cells;
        if (!beyond.isEmpty()) {
            QPainter painter(viewport());
            const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
            for (const QRect& part : beyond)
                painter.fillRect(part, background);
        }
    }
    QTableView::paintEvent(event);
}

void ZNTCoreList::pp_applyRowHeight()
{
    int height = mDefaultRowHeight;
    if (height <= 0) {
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("x");
        height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    }
    verticalHeader()->setDefaultSectionSize(qMax(1, height));
}

void ZNTCoreList::setHeaderHidden(bool hidden)
{
    horizontalHeader()->setHidden(hidden);
}

bool ZNTCoreList::isHeaderHidden() const
{
    return horizontalHeader()->isHidden();
}

ZNTCoreList::SelectionType ZNTCoreList::selectionType() const
{
    return selectionMode() == QAbstractItemView::SingleSelection ? SelectionType::single : SelectionType::multiple;
}

void ZNTCoreList::setSelectionType(SelectionType type)
{
    setSelectionMode(type == SelectionType::single ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
}

qint64 ZNTCoreList::count() const
{
    return model() ? model()->rowCount() : 0;
}

qint64 ZNTCoreList::activeItemIndex() const
{
    if (!selectionModel())
        return -1;
    qint64 lowest = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (lowest < 0 || range.top() < lowest)
            lowest = range.top();
    }
    return lowest;
}

qint64 ZNTCoreList::selectedCount() const
{
    const qint64 rows = count();
    if (selectionType() == SelectionType::single) {
        if (mRequiresSelection && rows > 0)
            return 1;
        return activeItemIndex() != -1 ? 1 : 0;
    }
    if (rows == 0 || activeItemIndex() == -1)
        return 0;
    // Ranges may overlap (one per column or per select call): merge them by row.
    QList<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        spans.append({range.top(), range.bottom()});
    std::sort(spans.begin(), spans.end());
    qint64 selected = 0;
    int end = -1;
    for (const auto& [top, bottom] : spans) {
        const int from = qMax(top, end + 1);
        if (bottom >= from)
            selected += bottom - from + 1;
        end = qMax(end, bottom);
    }
    return selected;
}

bool ZNTCoreList::isSelected(qint64 row) const
{
    return selectionModel() && selectionModel()->isRowSelected(int(row), QModelIndex());
}

void ZNTCoreList::setSelected(qint64 row, bool selected)
{
    if (!model() || row < 0 || row >= count())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Rows;
    if (!selected)
        flags |= QItemSelectionModel::Deselect;
    else if (selectionType() == SelectionType::single)
        flags |= QItemSelectionModel::ClearAndSelect;
    else
        flags |= QItemSelectionModel::Select;
    selectionModel()->select(model()->index(int(row), 0), flags);
}

void ZNTCoreList::removeAll()
{
    if (ZNTCoreListModel* store = rows())
        store->clear();
    else if (model() && count() > 0)
        model()->removeRows(0, int(count()));
}

void ZNTCoreList::selectAll()
{
    if (selectionType() != SelectionType::multiple || count() == 0)
        return;
    const QItemSelection all(model()->index(0, 0), model()->index(int(count()) - 1, model()->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ZNTCoreList::p_reorderRows(std::span<const int> newRowOf, const std::function<void()>& reorderModel)
{
    QItemSelectionModel* selection = selectionModel();
    const qint64 rows = count();
    if (!model() || !selection || qint64(newRowOf.size()) != rows)
        return;
    // The selected rows in their new places, as runs of rows (first, last);
    // a selection of every row stays one. Kept as numbers: an index made
    // now would move with the rows.
    std::vector<std::pair<int, int>> runs;
    {
        const QItemSelection was = selection->selection();
        const bool all = std::any_of(was.cbegin(), was.cend(), [rows](const QItemSelectionRange& range) {
            return range.top() == 0 && range.bottom() == rows - 1;
        });
        if (all) {
            runs.emplace_back(0, int(rows) - 1);
        } else if (!was.isEmpty()) {
            std::vector<bool> selectedAt(size_t(rows), false);
            for (const QItemSelectionRange& range : was) {
                for (int row = std::max(0, range.top()); row <= range.bottom() && row < rows; ++row)
                    selectedAt[size_t(newRowOf[size_t(row)])] = true;
            }
            for (int row = 0; row < rows;) {
                if (!selectedAt[size_t(row)]) {
                    ++row;
                    continue;
                }
                const int first = row;
                while (row < rows && selectedAt[size_t(row)])
                    ++row;
                runs.emplace_back(first, row - 1);
            }
        }
    }
    {
        // The ranges go while the rows move (a range's corners would move
        // apart), and come back in their new places: the same rows, so
        // nobody is told.
        const QSignalBlocker quiet(selection);
        selection->select(QItemSelection(), QItemSelectionModel::Clear);
        reorderModel();
        const int lastColumn = model()->columnCount() - 1;
        QItemSelection now;
        now.reserve(qsizetype(runs.size()));
        for (const auto& [first, last] : runs)
            now.append(QItemSelectionRange(model()->index(first, 0), model()->index(last, lastColumn)));
        if (!now.isEmpty())
            selection->select(now, QItemSelectionModel::Select);
    }
    viewport()->update();
    pp_selectionMayHaveChanged();
}

QRect ZNTCoreList::frame() const
{
    return geometry();
}

void ZNTCoreList::setFrame(const QRect& frame)
{
    setGeometry(frame);
}

QModelIndex ZNTCoreList::pp_cellAt(const QPoint& listPos) const
{
    const QPoint inViewport = viewport()->mapFrom(this, listPos);
    if (!viewport()->rect().contains(inViewport))
        return {};
    return indexAt(inViewport);
}

QRect ZNTCoreList::cellBoxForXY(const QPoint& point) const
{
    const QModelIndex cell = pp_cellAt(point);
    if (!cell.isValid())
        return QRect(0, 0, 0, 0);
    const int rowHeight = mDefaultRowHeight > 0 ? mDefaultRowHeight : visualRect(cell).height();
    const int firstVisible = qMax(0, indexAt(QPoint(0, 0)).row());
    return QRect(header()->sectionPosition(cell.column()) - horizontalOffset(),
                 (cell.row() - firstVisible) * rowHeight, columnWidth(cell.column()), rowHeight);
}

QVariant ZNTCoreList::itemAtXY(const QPoint& point) const
{
    const QModelIndex cell = pp_cellAt(point);
    if (!cell.isValid())
        return {};
    const QVariant cellTag = cell.data(ZNTCoreListModel::CellTagRole);
    if (cellTag.isValid())
        return cellTag;
    const QVariant rowTag = cell.data(ZNTCoreListModel::RowTagRole);
    if (rowTag.isValid())
        return rowTag;
    return QVariant(cell.data(Qt::DisplayRole).toString());
}

QRect ZNTCoreList::testOnlyCheckBoxRect(int row, int column) const
{
    if (!model())
        return {};
    return static_cast<const ZNTCoreListDelegate*>(itemDelegate())->checkBoxRect(model()->index(row, column));
}

// ---- events ----

void ZNTCoreList::onOpen()
{
    if (openHandler)
        openHandler();
}

bool ZNTCoreList::onCellBackgroundPaint(ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column)
{
    return cellBackgroundPaintHandler ? cellBackgroundPaintHandler(g, row, column) : false;
}

bool ZNTCoreList::onKeyDown(const QString& key)
{
    return keyDownHandler ? keyDownHandler(key) : false;
}

void ZNTCoreList::onKeyAction(qint64 keyCode)
{
    if (keyActionHandler)
        keyActionHandler(keyCode);
}

void ZNTCoreList::onCellAction(qint64 row, qint64 column)
{
    if (cellActionHandler)
        cellActionHandler(row, column);
}

void ZNTCoreList::onCellCheckGlobalStatusChange(qint64 column, bool state)
{
    if (cellCheckGlobalStatusChangeHandler)
        cellCheckGlobalStatusChangeHandler(column, state);
}

void ZNTCoreList::onKeyActionDelete()
{
    if (keyActionDeleteHandler)
        keyActionDeleteHandler();
}

void ZNTCoreList::onCellCheckChangedStatusInRange(qint64 first, qint64 last, qint64 column, bool state)
{
    if (cellCheckChangedStatusInRangeHandler)
        cellCheckChangedStatusInRangeHandler(first, last, column, state);
}

void ZNTCoreList::onChange()
{
    if (changeHandler)
        changeHandler();
}

void ZNTCoreList::p_handleCheckStatus(qint64 first, qint64 last, qint64 column, bool state)
{
    const qint64 rows = count();
    first = qMax<qint64>(first, 0);
    last = qMin(last, rows - 1);
    for (qint64 row = first; row <= last; ++row)
        model()->setData(model()->index(int(row), int(column)), state ? Qt::Checked : Qt::Unchecked,
                         Qt::CheckStateRole);
    if (first == 0 && last == rows - 1)
        onCellCheckGlobalStatusChange(column, state);
    else
        onCellCheckChangedStatusInRange(first, last, column, state);
}

bool ZNTCoreList::p_selectionCanBeDeleted() const
{
    return activeItemIndex() != -1;
}

bool ZNTCoreList::p_selectionTriggerAction() const
{
    return activeItemIndex() != -1;
}

void ZNTCoreList::pp_open()
{
    if (mDefaultRowHeight == -1)
        mDefaultRowHeight = 16;
    if (mRowOddColor == kOpaqueBlack)
        mRowOddColor = kDefaultOdd;
    if (mRowEvenColor == kOpaqueBlack)
        mRowEvenColor = kDefaultEven;
    pp_applyRowHeight();
    onOpen();
}

void ZNTCoreList::onSelectionChange()
{
    if (selectionChangeHandler)
        selectionChangeHandler();
}

qint64 ZNTCoreList::anchorIndex() const
{
    if (mAnchor.isValid() && isSelected(mAnchor.row()))
        return mAnchor.row();
    // A click makes its row current before it selects it.
    const QModelIndex current = currentIndex();
    if (current.isValid() && isSelected(current.row()))
        return current.row();
    return activeItemIndex();
}

void ZNTCoreList::pp_selectionChanged()
{
    const qint64 anchor = anchorIndex();
    mAnchor = anchor >= 0 ? QPersistentModelIndex(model()->index(int(anchor), 0)) : QPersistentModelIndex();
    pp_selectionMayHaveChanged();
    onSelectionChange();
}

void ZNTCoreList::pp_selectionMayHaveChanged()
{
    const qint64 index = activeItemIndex();
    if (index == mmLastSelIndex)
        return;
    mmLastSelIndex = index;
    onChange();
}

void ZNTCoreList::pp_cellAction(qint64 row, qint64 column, Qt::KeyboardModifiers modifiers)
{
    // Ctrl stands for Command; Alt for Option, and Meta too, because window
    // managers keep Alt-clicks for themselves.
    const bool on = modifiers & Qt::ControlModifier;
    const bool off = !on && (modifiers & (Qt::AltModifier | Qt::MetaModifier));
    if (!on && !off) {
        onCellAction(row, column);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        // From the selected row to the clicked one, whichever comes first.
        const qint64 selected = activeItemIndex();
        p_handleCheckStatus(qMin(selected, row), qMax(selected, row), column, on);
    } else {
        p_handleCheckStatus(-1, count() - 1, column, on);
    }
}

void ZNTCoreList::keyPressEvent(QKeyEvent* event)
{
    qint64 code = 0;
    switch (event->key()) {
    case Qt::Key_Return:
        code = (event->modifiers() & Qt::KeypadModifier) ? kKeyEnter : kKeyReturn;
        break;
    case Qt::Key_Enter: code = kKeyEnter; break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: code = -1; break;
    default: break;
    }
    if (code == -1) {
        if (p_selectionCanBeDeleted())
            onKeyActionDelete();
        event->accept();
        return;
    }
    if (code != 0) {
        // Return in a cell's editor reaches the list after the editor: it
        // ends the edit (the delegate commits it once the key is handled),
        // and is no command; a command would reopen the row and lose the edit.
        if (p_selectionTriggerAction() && state() != QAbstractItemView::EditingState)
            onKeyAction(code);
        event->accept();
        return;
    }
    if (onKeyDown(event->text())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex ZNTCoreList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A list moves by rows only: Home and End (with Ctrl or without) go to
    // its first and last row, in the current column.
    const QModelIndex current = currentIndex();
    switch (cursorAction) {
    case MoveHome:
    case MoveEnd: {
        if (!model() || count() == 0)
            return current;
        const int column = current.isValid() ? current.column() : 0;
        return model()->index(cursorAction == MoveHome ? 0 : int(count()) - 1, column);
    }
    case MoveLeft:
    case MoveRight: {
        // Sideways keys scroll the columns, as the selection is whole rows.
        QScrollBar* bar = horizontalScrollBar();
        const int step = isRightToLeft() == (cursorAction == MoveLeft) ? bar->singleStep() : -bar->singleStep();
        bar->setValue(bar->value() + step);
        return current;
    }
    default: return QTableView::moveCursor(cursorAction, modifiers);
    }
}

QModelIndex ZNTCoreList::pp_checkBoxAt(const QPoint& viewportPos) const
{
    const QModelIndex cell = indexAt(viewportPos);
    if (!cell.isValid())
        return {};
    const QRect box = static_cast<const ZNTCoreListDelegate*>(itemDelegate())->checkBoxRect(cell);
    return box.contains(viewportPos) ? cell : QModelIndex();
}

bool ZNTCoreList::pp_pressCheckBox(QMouseEvent* event)
{
    const QModelIndex box = event->button() == Qt::LeftButton ? pp_checkBoxAt(event->position().toPoint())
                                                               : QModelIndex();
    if (!box.isValid())
        return false;
    mPressedCheckBox = box;
    event->accept();
    return true;
}

void ZNTCoreList::mousePressEvent(QMouseEvent* event)
{
    // A click on a check box toggles it without changing the selection: a
    // Shift-click then ranges from the selected row, not from itself.
    if (!pp_pressCheckBox(event))
        QTableView::mousePressEvent(event);
}

void ZNTCoreList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click on a check box toggles it again.
    if (!pp_pressCheckBox(event))
        QTableView::mouseDoubleClickEvent(event);
}

void ZNTCoreList::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mPressedCheckBox.isValid()) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    const QModelIndex pressed = mPressedCheckBox;
    mPressedCheckBox = QPersistentModelIndex();
    event->accept();
    if (pp_checkBoxAt(event->position().toPoint()) != pressed)
        return;
    const bool checked = pressed.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model()->setData(pressed, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    pp_cellAction(pressed.row(), pressed.column(), event->modifiers());
}
