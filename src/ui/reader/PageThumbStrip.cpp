/*
 * Shows page thumbnails in a list whose model holds just a row count, while the strip keeps the
 * pictures and a state per row. Painting drives the work: the delegate reports each row it paints
 * without a picture, paintEvent gathers those reports into the wanted list, and a posted call
 * tells the owner. The owner answers with setThumbnail or setThumbnailFailed, which repaints that
 * one row. Selection and the context menu reach the owner through handlers, which may be unset.
 * Picture and state lists must keep the length of the model's row count.
 */
#include "ui/reader/PageThumbStrip.h"

#include "core/Pair.h"
#include "ui/controls/ZNTMenuPopup.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

// Supplies no data for any role; the delegate draws each row from the strip's own lists.
class PageThumbStrip::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // A valid parent has no children, which keeps the list flat.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : mRows; }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    void setRows(int rows)
    {
        // The reset makes the view drop its layout, current row and selection, so nothing refers
        // to rows that are gone.
        beginResetModel();
        mRows = rows;
        endResetModel();
    }

private:
    int mRows = 0;
};

class PageThumbStrip::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(PageThumbStrip* strip) : QStyledItemDelegate(strip), mStrip(strip) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(mStrip->columnWidth(), mStrip->mRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(cell, kCellColour);
        // The Active colours are taken whatever the window's state, so the selected row looks the
        // same in an inactive window.
        if (selected)
            painter->fillRect(cell, option.palette.color(QPalette::Active, QPalette::Highlight));
        const int row = index.row();
        const Thumb state = mStrip->mStates.value(row, Thumb::None);
        // Leaving before pp_painted matters as much as the missing number: a failed row is not
        // reported as wanted again.
        if (state == Thumb::Failed)
            return;
        const int x = cell.left() + cell.width() / 2;
        if (state == Thumb::Made) {
            const QImage& thumb = mStrip->mThumbs.at(row);
            // In a cell at left 0 and 184 wide, x is 92; a thumbnail 150 wide is drawn from 92 -
            // 75 = 17.
            painter->drawImage(QPoint(x - thumb.width() / 2, cell.top()), thumb);
        } else {
            // A row without a picture still gets its number below, so pages can be told apart
            // while thumbnails are being made.
            mStrip->pp_painted(row, mStrip->thumbnailBox());
        }
        const QString label = QString::number(row + 1);
        const QFontMetrics metrics(mStrip->font());
        painter->setFont(mStrip->font());
        painter->setPen(option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QPoint(x - metrics.horizontalAdvance(label) / 2, cell.top() + mStrip->labelBaseline()), label);
    }

private:
    PageThumbStrip* mStrip;
};

PageThumbStrip::PageThumbStrip(Traits traits, QWidget* parent) : QListView(parent), mTraits(traits)
{
    setObjectName(QStringLiteral("ThumbsList"));
    mModel = new Model(this);
    setModel(mModel);
    setItemDelegate(new Delegate(this));
    // Lets the view measure one row for all, which holds because sizeHint does not depend on the
    // row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::Box);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) { pp_showContextMenu(point); });
    // Connected after setModel, since that call gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (changeHandler && current.isValid())
            changeHandler(current.row());
    });
}

PageThumbStrip::~PageThumbStrip() = default;

void PageThumbStrip::setDefaultRowHeight(int height)
{
    if (height < 1 || height == mRowHeight)
        return;
    mRowHeight = height;
    // The new height takes effect in a later layout; pictures already made stay as they are.
    scheduleDelayedItemsLayout();
}

int PageThumbStrip::rowCount() const
{
    return mModel->rowCount();
}

void PageThumbStrip::setRowCount(int rows)
{
    rows = qMax(0, rows);
    // The lists are replaced before the model announces its rows, so a paint that follows the
    // reset finds a state and a picture slot for each row.
    mThumbs = QList<QImage>(rows);
    mStates = QList<Thumb>(rows, Thumb::None);
    mWanted.clear();
    mPainting.clear();
    mModel->setRows(rows);
}

PageThumbStrip::ExportChoice PageThumbStrip::exportChoice(const MenuItem& chosen) const
{
    if (!Pair::isPair(chosen.tag))
        return {};
    const Pair tag = chosen.tag.value<Pair>();
    // The pair's left part is the command, compared without regard to case, and its right part the
    // format.
    if (tag.left.toString().compare(QLatin1String("export"), Qt::CaseInsensitive) != 0)
        return {true, -1, QString()};
    return {true, selectedRow(), tag.right.toString()};
}

int PageThumbStrip::selectedRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    // A row can be current without being selected, so both are required.
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void PageThumbStrip::selectRow(int row)
{
    const QModelIndex index = mModel->index(row, 0);
    if (!index.isValid())
        return;
    // The change handler runs inside this call, before the scrolling, and just when the current
    // row really changes; selecting the current row again stays silent, which ends the round trip
    // with the owner.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int PageThumbStrip::columnWidth() const
{
    return viewport()->width();
}

int PageThumbStrip::textHeight() const
{
    return QFontMetrics(font()).height();
}

QSize PageThumbStrip::thumbnailBox() const
{
    // With a row height of 256 and a font height of 16, the box is 220 high when the label has its
    // own room and 236 when it has not.
    const int height = mRowHeight - 20 - (mTraits.labelHasOwnRoom ? textHeight() : 0);
    return QSize(columnWidth(), height);
}

bool PageThumbStrip::hasThumbnail(int row) const
{
    return mStates.value(row, Thumb::None) == Thumb::Made;
}

QImage PageThumbStrip::thumbnail(int row) const
{
    return hasThumbnail(row) ? mThumbs.at(row) : QImage();
}

bool PageThumbStrip::thumbnailFailed(int row) const
{
    return mStates.value(row, Thumb::None) == Thumb::Failed;
}

void PageThumbStrip::setThumbnail(int row, const QImage& picture)
{
    // A picture may arrive after the rows were replaced by fewer; it is then ignored.
    if (row < 0 || row >= mStates.size())
        return;
    // Keeps the rule that a Made row has a picture that is not null.
    if (picture.isNull()) {
        setThumbnailFailed(row);
        return;
    }
    mThumbs[row] = picture;
    mStates[row] = Thumb::Made;
    update(mModel->index(row, 0));
}

void PageThumbStrip::setThumbnailFailed(int row)
{
    if (row < 0 || row >= mStates.size())
        return;
    mThumbs[row] = QImage();
    mStates[row] = Thumb::Failed;
    update(mModel->index(row, 0));
}

void PageThumbStrip::pp_painted(int row, const QSize& box)
{
    // The box is part of the comparison, so the same row at another column width is a different
    // want.
    const Wanted wanted{row, box};
    if (!mPainting.contains(wanted))
        mPainting.append(wanted);
}

void PageThumbStrip::paintEvent(QPaintEvent* event)
{
    mPainting.clear();
    QListView::paintEvent(event);
    // A partial paint (one row made) leaves the other rows as they were wanted.
    if (event->rect() != viewport()->rect()) {
        // Rows 3, 4 and 5 are wanted and 3 is made: the repaint of row 3 reports nothing, and this
        // loop carries 4 and 5 over. Rows touching the painted area are left out, as the delegate
        // has just had its chance to report them.
        for (const Wanted& w : std::as_const(mWanted)) {
            if (!mPainting.contains(w) && mStates.value(w.row, Thumb::None) == Thumb::None
                && !event->rect().intersects(visualRect(mModel->index(w.row, 0))))
                mPainting.append(w);
        }
    }
    // An unchanged list, order included, raises no new call, so repaints alone do not keep asking
    // the owner.
    if (mPainting == mWanted)
        return;
    mWanted = mPainting;
    if (mWanted.isEmpty() || mWantedPosted || !thumbnailsWantedHandler)
        return;
    // Several paints before the event loop runs share one call, which reads the latest list.
    mWantedPosted = true;
    // Posted rather than called here because the owner may mark rows as failed at once, which
    // requests updates that do not belong inside a paint.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the handler, so a paint it causes can post the next call.
        mWantedPosted = false;
        // Tested again, since setRowCount may have emptied the list in the meantime.
        if (thumbnailsWantedHandler && !mWanted.isEmpty())
            thumbnailsWantedHandler();
    });
}

void PageThumbStrip::keyPressEvent(QKeyEvent* event)
{
    // The list view would take such keys as a search for a row's text; ignoring the event passes
    // it on to the parent.
    if (!event->text().isEmpty() && event->text().at(0).isLetterOrNumber()) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags PageThumbStrip::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // A selection is required: a click beside the rows or with Ctrl never empties it.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags asked = QListView::selectionCommand(index, event);
    if (asked == QItemSelectionModel::NoUpdate)
        return asked;
    // A Ctrl click on the selected row would ask for deselection; replacing each real request by
    // this one keeps that row selected.
    return QItemSelectionModel::ClearAndSelect;
}

void PageThumbStrip::pp_showContextMenu(const QPoint& inViewport)
{
    const MenuItemRef base = MenuItem::create(QString());
    if (!constructMenuHandler || !constructMenuHandler(base))
        return;
    mContextItems = base;                            // its entries live while it is shown
    // Nothing chosen ends the matter here, without a call to the owner.
    QAction* chosen = ZNTMenuPopup::popUp(base->menu(), viewport()->mapToGlobal(inViewport));
    if (!chosen || !menuActionHandler)
        return;
    // The popup answers with a QAction, so the entry is found again by comparing pointers, and the
    // first match is handed over.
    for (const MenuItemRef& entry : base->allEntries()) {
        if (!entry->isSeparator() && entry->action() == chosen) {
            menuActionHandler(*entry);
            return;
        }
    }
}
