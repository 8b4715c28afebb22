/*
 * Shows a flat list of titled rows, with folders and separators told apart by row content alone,
 * and lets the user widen the list by its right edge. The widget's methods read and change rows
 * through the model, which tells the view of insertions, removals and redraws. The delegate asks
 * the widget back for each row's look, and that can fetch a missing picture from the owner and
 * store it in the row. Selection signals pass through one filter on the last index seen before the
 * owner's change handler runs. Row numbers are range-checked before they are narrowed to int or
 * reach the vector.
 */
#include "ui/controls/ZNTSideBarList.h"
#include "core/FirstPolish.h"

#include "core/TextUtilities.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTGUIUtilities.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <memory>
#include <utility>

const QColor ZNTSideBarList::kBackgroundColor(0xE5, 0xEA, 0xEE);
const QColor ZNTSideBarList::kSeparatorColor(0xA5, 0xA5, 0xA5);

namespace {

// Keys of the Dictionary that rowTag() builds; the model itself keeps plain fields.
const QString kTitle = QStringLiteral("title");
const QString kUid = QStringLiteral("uid");
const QString kIcon = QStringLiteral("icon");
const QString kRemovable = QStringLiteral("removable");
const QString kUserData = QStringLiteral("userdata");
// The title is the only mark of a separator: a row added or renamed with exactly this text, by
// whatever method, becomes one, and a rename away from it makes the row selectable again.
const QString kSeparatorTitle = QStringLiteral("-");

} // namespace

// The side bar's rows, one flat vector; the view reads the rows it shows.
class ZNTSideBarModel : public QAbstractListModel {
public:
    // The defaults are what pp_addRow() relies on: it fills title and uid only, so folders, plain
    // rows and separators start out removable and without user data.
    struct Row {
        QString title;
        QString uid;                                 // folder rows only
        QImage icon;
        QVariant userData;
        // Tells a row never given a value from one given an invalid QVariant, which userData alone
        // could not.
        bool hasUserData = false;                    // none reads as true
        bool removable = true;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(mRows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index has row -1, for which at() gives null, so it needs no test of its own
        // here or in flags().
        const Row* row = at(index.row());
        if (!row || index.column() != 0)
            return {};
        if (role == Qt::DisplayRole)
            return row->title;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Row* row = at(index.row());
        if (!row || row->title == kSeparatorTitle)
            return Qt::NoItemFlags;                  // never selected, skipped by the keys
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Removes count rows from first, or returns false and changes nothing when the range does not
    // fit. The change to mRows stays between beginRemoveRows() and endRemoveRows(), which keep the
    // view and the selection in step. Small removals free their rows at once; large ones hand them
    // to freeLater().
    bool removeRows(int first, int count, const QModelIndex& parent = QModelIndex()) override
    {
        // The sum is taken in qsizetype because first + count could overflow an int.
        if (parent.isValid() || first < 0 || count <= 0 || qsizetype(first) + count > qsizetype(mRows.size()))
            return false;
        // Qt wants the last row itself, not one past it: first 5 and count 3 give 5 to 7.
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        if (count < kRowsFreedLater) {
            mRows.erase(mRows.begin() + first, mRows.begin() + first + count);
        } else if (size_t(first) + size_t(count) == mRows.size()) {
            // The last rows (an organised section): the rows before them move
            // to a vector of their own, and the whole old one is freed later.
            std::vector<Row> kept(std::make_move_iterator(mRows.begin()),
                                  std::make_move_iterator(mRows.begin() + first));
            // The old vector leaves with its storage: with 10005 rows and first 5, five rows are
            // moved to kept and the 10000 removed ones are not touched. Capacity from reserve()
            // leaves with it, so room for a refill has to be reserved after the removal.
            auto removed = std::make_shared<std::vector<Row>>(std::exchange(mRows, std::move(kept)));
            freeLater(std::move(removed));
        } else {
            // Rows remain behind the removed ones, so here the removed rows are moved out first;
            // the erase then closes the gap over emptied rows, with little left to free.
            auto removed = std::make_shared<std::vector<Row>>(std::make_move_iterator(mRows.begin() + first),
                                                              std::make_move_iterator(mRows.begin() + first + count));
            mRows.erase(mRows.begin() + first, mRows.begin() + first + count);
            freeLater(std::move(removed));
        }
        endRemoveRows();
        return true;
    }

    // A row's index without asking the model's counts: the view asks for
    // each row's (twice) whenever it lays the rows out.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override
    {
        const bool inside = !parent.isValid() && column == 0 && row >= 0 && size_t(row) < mRows.size();
        // Must agree with rowCount(): one column, no children, and an invalid index for everything
        // else.
        return inside ? createIndex(row, column) : QModelIndex();
    }

    // The one range check for row access: null outside the list. The pointer is into the vector,
    // so it must not be kept across an insertion, a removal or a clear.
    const Row* at(qint64 row) const { return row >= 0 && row < qint64(mRows.size()) ? &mRows[size_t(row)] : nullptr; }
    Row* at(qint64 row) { return row >= 0 && row < qint64(mRows.size()) ? &mRows[size_t(row)] : nullptr; }

    // Inserts rows at position at, in one insertion.
    void insert(qint64 at, std::vector<Row>&& rows)
    {
        if (rows.empty())
            return;
        // A position outside the list is clamped, not refused: -1 inserts at the top, and anything
        // past the end appends.
        const int first = int(std::clamp<qint64>(at, 0, qint64(mRows.size())));
        beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
        mRows.insert(mRows.begin() + first, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        endInsertRows();
    }

    // Appends count rows, each made in place by make(i, row), in one insertion.
    template <class Make>
    void append(size_t count, Make&& make)
    {
        if (count == 0)
            return;
        const int first = int(mRows.size());
        beginInsertRows(QModelIndex(), first, first + int(count) - 1);
        mRows.resize(mRows.size() + count);
        for (size_t i = 0; i < count; ++i)
            make(i, mRows[size_t(first) + i]);
        endInsertRows();
    }

    void reserve(qint64 more)
    {
        if (more > 0)
            mRows.reserve(mRows.size() + size_t(more));
    }

    // A reset drops all rows whatever their removable flag. They are freed here in one go, and the
    // vector keeps its capacity for the next fill.
    void clear()
    {
        beginResetModel();
        mRows.clear();
        endResetModel();
    }

    // A change of a row that its drawing or its flags show.
    void changed(qint64 row)
    {
        const QModelIndex cell = index(int(row));
        Q_EMIT dataChanged(cell, cell);
    }

private:
    // From this many rows a removal frees them a part per turn of the event
    // loop: freeing a few hundred thousand titles and values at once would
    // hold it (and freeing them on another thread makes this one wait for
    // the allocator while it makes the next rows).
    static constexpr int kRowsFreedLater = 10000;
    static constexpr size_t kRowsFreedPerTurn = 20000;

    // Frees rows, the last first, a part per turn; the objects some hold
    // (rows that were used) go at once.
    void freeLater(std::shared_ptr<std::vector<Row>> rows)
    {
        // This pass looks at every row but frees only values of this one type, so their references
        // are not held until a later turn.
        for (Row& row : *rows)
            if (row.userData.metaType() == QMetaType::fromType<ZNTObjectRef>())
                row.userData = QVariant();
        freePart(std::move(rows));
    }
    void freePart(std::shared_ptr<std::vector<Row>> rows)
    {
        // The timer is bound to the model: if the model is destroyed first, the call is dropped
        // and the rows go with its captured pointer. The pointer is shared because each turn
        // passes it on to the next timer.
        QTimer::singleShot(0, this, [this, rows = std::move(rows)] {
            // Erasing from the end moves no other row. 45000 rows go as 20000, 20000 and 5000, the
            // min() covering the short last part.
            rows->erase(rows->end() - qsizetype(std::min(kRowsFreedPerTurn, rows->size())), rows->end());
            if (!rows->empty())
                freePart(rows);
        });
    }

    std::vector<Row> mRows;
};

// Paints a row from its dictionary: background (or the selected look), the
// separator band, the splitter column, then the picture and the title.
class ZNTSideBarDelegate : public QStyledItemDelegate {
public:
    explicit ZNTSideBarDelegate(ZNTSideBarList* list)
        : QStyledItemDelegate(list), mList(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Q_UNUSED(index);
        // The height before the list opens may be -1, hence the floor of 1. With uniform item
        // sizes the view applies one hint to all rows.
        return QSize(option.rect.width(), std::max(1, mList->defaultRowHeight()));
    }

    // Painting is not purely reading: pp_pictureForPaint() may call the owner and store a picture
    // in the row. The painter is shifted to the row's corner, so all that follows is in row
    // coordinates, and it is restored at the end for the next row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const qint64 row = index.row();
        const QRect rect = option.rect;
        painter->save();
        painter->translate(rect.topLeft());
        ZNTGUIUtilities::GraphicsContext g{*painter, rect.size()};
        const bool separator = mList->isSeparator(row);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected && !separator)
            ZNTGUIUtilities::fillSideBarRowSelected(g, !mList->isActiveWindow());
        else
            painter->fillRect(QRect(QPoint(0, 0), rect.size()), ZNTSideBarList::kBackgroundColor);
        // Five pixels high about the middle: in a row of 24 the band starts at 10 and covers 10 to
        // 14.
        if (separator)
            painter->fillRect(QRect(0, int(rect.height() / 2.0 - 2), rect.width(), 5), ZNTSideBarList::kSeparatorColor);
        ZNTGUIUtilities::drawSplitterLine(g, std::nullopt, ZNTGUIUtilities::orientationMode::vertical);

        if (!separator && row < mList->rowCount()) {
            const QImage picture = mList->pp_pictureForPaint(row);
            int textLeft = 0;
            if (!picture.isNull()) {
                painter->drawImage(QPoint(0, 0), picture);
                textLeft = picture.width() + 4;
            }
            painter->setFont(mList->font());
            painter->setPen(selected ? Qt::white : Qt::black);
            const QFontMetrics metrics(mList->font());
            // The room is measured from the list's width less a margin of 4: at width 200 with a
            // picture 20 wide, the text starts at 24 and gets 172 pixels. The max() keeps a very
            // narrow list from asking for a negative width.
            const QString title = metrics.elidedText(mList->rowText(row), Qt::ElideRight,
                                                     std::max(0, mList->width() - 4 - textLeft));
            painter->drawText(QRect(textLeft, 0, rect.width() - textLeft, rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        }
        painter->restore();
    }

private:
    ZNTSideBarList* mList;
};

ZNTSideBarList::ZNTSideBarList(QWidget* parent)
    : QListView(parent), mRows(new ZNTSideBarModel(this))
{
    openOnFirstPolish(this, [this] { pp_open(); });
    // setModel() creates the selection model, so the two connections below have to come after it.
    setModel(mRows);
    setItemDelegate(new ZNTSideBarDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setMouseTracking(true);
    // Hover moves without a button go to the viewport; without tracking there, the resize cursor
    // would not appear until a button was pressed.
    viewport()->setMouseTracking(true);
    // One click can raise both signals; pp_selectionChanged() lets only the first one that shows a
    // new index through.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { pp_selectionChanged(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { pp_selectionChanged(); });
}

qint64 ZNTSideBarList::rowCount() const
{
    return mRows->rowCount();
}

void ZNTSideBarList::pp_open()
{
    // A height the owner set before the first polish is kept. The owner's handler runs last, when
    // height and resizing are settled.
    if (mDefaultRowHeight == -1)
        setDefaultRowHeight(24);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    resizable = true;
    if (openHandler)
        openHandler();
}

// Lays the rows out anew but does not rescale pictures already stored, which were sized for the
// height at the time they were set.
void ZNTSideBarList::setDefaultRowHeight(int height)
{
    mDefaultRowHeight = height;
    doItemsLayout();
}

void ZNTSideBarList::setListIndex(qint64 row)
{
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->setCurrentIndex(mRows->index(int(row)), QItemSelectionModel::ClearAndSelect);
    }
}

// The range test must match the one in setListIndex(): both turn an outside row into "none", so
// the index recorded here equals the one the signals report and changeHandler stays silent.
void ZNTSideBarList::setListIndexQuietly(qint64 row)
{
    // The selection's change finds its index seen already.
    mmLastSelIndex = row < 0 || row >= rowCount() ? -1 : row;
    setListIndex(row);
}

// Reads the selection, not the current index, since a row can be current without being selected.
qint64 ZNTSideBarList::listIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ZNTSideBarList::pp_selectionChanged()
{
    const qint64 index = listIndex();
    if (index == mmLastSelIndex)
        return;
    // Recorded before the handler runs, so a handler that changes the selection itself is compared
    // with the new index and not the old one.
    mmLastSelIndex = index;
    if (changeHandler)
        changeHandler();
}

// Where rows are added singly. An empty uid, the default, makes an ordinary row; a non-empty one
// makes a folder.
void ZNTSideBarList::pp_addRow(qint64 at, const QString& title, const QString& uid)
{
    std::vector<ZNTSideBarModel::Row> rows(1);
    rows.front().title = title;
    rows.front().uid = uid;
    mRows->insert(at, std::move(rows));
}

void ZNTSideBarList::AddFolder(const QString& text)
{
    pp_addRow(rowCount(), text, ZNTCoreLib::zntCreateUID());
}

void ZNTSideBarList::AddRow(const QStringList& texts)
{
    // Only the last text becomes the title: a list of "a" and "b" adds a row "b", and an empty
    // list adds an untitled row.
    pp_addRow(rowCount(), texts.isEmpty() ? QString() : texts.last());
}

// Leaves the caller's pairs in place but with their contents moved out, so they should not be read
// afterwards.
void ZNTSideBarList::AddRowsMoved(std::span<std::pair<QString, QVariant>> rows, bool removable)
{
    mRows->append(rows.size(), [&](size_t i, ZNTSideBarModel::Row& row) {
        row.title = std::move(rows[i].first);
        row.userData = std::move(rows[i].second);
        row.hasUserData = true;
        row.removable = removable;
    });
}

void ZNTSideBarList::AddRows(const QList<std::pair<QString, QVariant>>& rows, bool removable)
{
    std::vector<ZNTSideBarModel::Row> added(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ZNTSideBarModel::Row& row = added[size_t(i)];
        row.title = rows.at(i).first;
        row.userData = rows.at(i).second;
        row.hasUserData = true;
        row.removable = removable;
    }
    mRows->insert(rowCount(), std::move(added));     // one insertion for the model and the view
}

void ZNTSideBarList::ReserveRows(qint64 count)
{
    mRows->reserve(count);
}

void ZNTSideBarList::InsertRow(qint64 row, const QString& text, int indentation)
{
    Q_UNUSED(indentation);                           // one level: folders do not open
    pp_addRow(row, text);
}

void ZNTSideBarList::AddSeparator()
{
    pp_addRow(rowCount(), kSeparatorTitle);
}

void ZNTSideBarList::pp_beep()
{
    if (beepHandler)
        beepHandler();
    else
        QApplication::beep();
}

// A row outside the list is ignored silently; the beep is only for an existing row that may not
// go.
void ZNTSideBarList::RemoveRow(qint64 row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (!rowRemovable(row)) {
        pp_beep();
        return;
    }
    mRows->removeRows(int(row), 1);
}

void ZNTSideBarList::DeleteAllRows(bool removableOnly)
{
    if (!removableOnly) {
        mRows->clear();
        return;
    }
    DeleteRemovableRows(rowCount());
}

// Walks from the end, so a removal never shifts the rows still to be looked at. Take rows keep, r,
// r, r, keep with atMost 2: the last is skipped, rows 2 and 3 go in one removal, then row 1 is
// found with nothing left to spend and the result is false. With atMost 3 all three go and the
// result is true.
bool ZNTSideBarList::DeleteRemovableRows(qint64 atMost)
{
    // Each run of removable rows goes in one removal (a long organised
    // section would otherwise be taken out row by row).
    qint64 left = std::max<qint64>(0, atMost);
    qint64 end = rowCount() - 1;
    while (end >= 0) {
        if (!rowRemovable(end)) {
            --end;
            continue;
        }
        // Tested only once a further removable row is found, so using up the limit on the very
        // last one still returns true.
        if (left == 0)
            return false;
        qint64 start = end;
        // The run stops at the first row, at the limit, or at a row that must stay.
        while (start > 0 && end - start + 1 < left && rowRemovable(start - 1))
            --start;
        mRows->removeRows(int(start), int(end - start + 1));
        left -= end - start + 1;
        end = start - 1;
    }
    return true;
}

// Builds a new Dictionary on each call, so setting a key in it does not change the row. The uid,
// icon and user data keys are left out when the row has none, whereas rowUserData() answers true
// for missing data.
Dictionary ZNTSideBarList::rowTag(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    if (!at)
        return Dictionary();
    Dictionary tag = Dictionary::create();
    tag.setValue(kTitle, at->title);
    if (!at->uid.isEmpty())
        tag.setValue(kUid, at->uid);
    if (!at->icon.isNull())
        tag.setValue(kIcon, QVariant::fromValue(at->icon));
    tag.setValue(kRemovable, at->removable);
    if (at->hasUserData)
        tag.setValue(kUserData, at->userData);
    return tag;
}

// A null image means either no such row or no picture stored yet; pp_pictureForPaint() takes it as
// the cue to ask the owner.
QImage ZNTSideBarList::RowPicture(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    return at ? at->icon : QImage();
}

void ZNTSideBarList::setRowPicture(qint64 row, const QImage& picture)
{
    ZNTSideBarModel::Row* at = mRows->at(row);
    if (!at)
        return;
    // Leaves 4 pixels of the row height free: 20 by 20 in a row of 24.
    const int side = std::max(1, mDefaultRowHeight) - 4;
    at->icon = ZNTCoreLib::zntPictureScaled(picture, side, side);
    mRows->changed(row);
}

bool ZNTSideBarList::rowRemovable(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    // Outside the list the answer is true, so a caller that goes on to remove the row needs its
    // own range check, as RemoveRow() has.
    return at ? at->removable : true;
}

// Sends no change signal, because neither the drawing nor the flags depend on it; the same holds
// for user data.
void ZNTSideBarList::setRowRemovable(qint64 row, bool removable)
{
    if (ZNTSideBarModel::Row* at = mRows->at(row))
        at->removable = removable;
}

bool ZNTSideBarList::isFolder(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    return at && !at->uid.isEmpty();
}

QVariant ZNTSideBarList::rowUserData(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    return at && at->hasUserData ? at->userData : QVariant(true);
}

void ZNTSideBarList::setRowUserData(qint64 row, const QVariant& value)
{
    if (ZNTSideBarModel::Row* at = mRows->at(row)) {
        at->userData = value;
        // Set even for an invalid value, which rowUserData() then returns as it is instead of
        // true.
        at->hasUserData = true;
    }
}

QString ZNTSideBarList::rowText(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    return at ? at->title : QString();
}

void ZNTSideBarList::setRowText(qint64 row, const QString& text)
{
    if (ZNTSideBarModel::Row* at = mRows->at(row)) {
        at->title = text;
        mRows->changed(row);                         // a separator's flags go with its title
    }
}

bool ZNTSideBarList::isSeparator(qint64 row) const
{
    const ZNTSideBarModel::Row* at = mRows->at(row);
    return at && at->title == kSeparatorTitle;
}

void ZNTSideBarList::setDefaultImage(const QImage& picture)
{
    const int side = std::max(1, mDefaultRowHeight) - 4;
    mImageDefault = ZNTCoreLib::zntPictureScaled(picture, side, side);
}

// Storing the owner's picture signals a change of the row and so may bring one more paint; that
// one finds the stored picture and returns early, which ends the cycle.
QImage ZNTSideBarList::pp_pictureForPaint(qint64 row)
{
    QImage picture = RowPicture(row);
    if (!picture.isNull())
        return picture;
    const QImage given = pictureRequiredHandler ? pictureRequiredHandler(row) : QImage();
    if (given.isNull())
        return mImageDefault;                        // not stored: the owner is asked again next time
    setRowPicture(row, given);
    // Read back rather than returning given, so that the first paint already uses the scaled
    // picture.
    return RowPicture(row);
}

// ---- Painting the empty part and the splitter

void ZNTSideBarList::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class opens its own on the viewport,
        // as a widget can have only one active painter at a time. The splitter is drawn after the
        // rows so that it also runs through the empty part below them.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), kBackgroundColor);
    }
    QListView::paintEvent(event);
    QPainter painter(viewport());
    ZNTGUIUtilities::GraphicsContext g{painter, viewport()->size()};
    ZNTGUIUtilities::drawSplitterLine(g, std::nullopt, ZNTGUIUtilities::orientationMode::vertical);
}

// ---- Resizing by the right edge, clicks

bool ZNTSideBarList::p_isInResizeArea(int x, int y) const
{
    // At width 200 this accepts x 198 and 199. The coordinates are the list's own, not the
    // viewport's.
    return resizable && width() - 3 < x && x < width() && 0 <= y && y <= height();
}

// The anchor moves only when the width does. At width 30 with the anchor at 29 and a minimum of
// 20, x 15 would give 16 and is refused; x 25 then gives 26, so the edge picks up again under the
// pointer.
void ZNTSideBarList::p_trackingResizing(int x)
{
    const int newWidth = width() + (x - mLastDraggedX);
    if (newWidth == width() || newWidth <= minWidth)
        return;
    resize(newWidth, height());
    mLastDraggedX = x;
    if (resizedHandler)
        resizedHandler();
}

void ZNTSideBarList::mousePressEvent(QMouseEvent* event)
{
    // Mouse events arrive in viewport coordinates, which indexAt() wants, while the resize test
    // needs the list's own.
    const QPoint at = viewport()->mapTo(this, event->position().toPoint());
    // Tested before the rows, since they extend under the right edge and would otherwise be
    // selected when a drag starts.
    if (event->button() == Qt::LeftButton && p_isInResizeArea(at.x(), at.y())) {
        mLastDraggedX = at.x();
        mResizing = true;
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (isSeparator(index.row())) {
            event->accept();                         // separators are never selected
            return;
        }
        // A handler that returns true keeps the press from the base class, so that press does not
        // select the row.
        if (cellClickHandler
            && cellClickHandler(index.row(), index.column(), int(event->position().x()), int(event->position().y()))) {
            event->accept();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void ZNTSideBarList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Swallowed here, so the base class raises no double-click signal for a separator or during a
    // drag.
    if (mResizing || (index.isValid() && isSeparator(index.row()))) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void ZNTSideBarList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = viewport()->mapTo(this, event->position().toPoint());
    if (mResizing) {
        // The base class does not see moves during a drag and so cannot change the selection with
        // them.
        p_trackingResizing(at.x());
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (p_isInResizeArea(at.x(), at.y()))
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
    }
    QListView::mouseMoveEvent(event);
}

void ZNTSideBarList::mouseReleaseEvent(QMouseEvent* event)
{
    if (mResizing) {
        // Follows the pointer to its release point before the drag ends, in case no move event
        // came for it.
        p_trackingResizing(viewport()->mapTo(this, event->position().toPoint()).x());
        unsetCursor();
        mResizing = false;
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void ZNTSideBarList::leaveEvent(QEvent* event)
{
    // During a drag the pointer can leave the list, and the cursor must keep its resize shape
    // until the release.
    if (!mResizing)
        unsetCursor();
    QListView::leaveEvent(event);
    if (mouseExitHandler)
        mouseExitHandler();
}
