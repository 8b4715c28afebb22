#include "ui/library/ListBooks.h"

#include "base/AppFileTypes.h"
#include "core/LargeArrayAllocator.h"
#include "core/TextCollation.h"
#include "core/ThreadHandOver.h"
#include "core/ValuesById.h"
#include "core/Variant.h"
#include "core/InParallel.h"
#include "core/gui/PictureUtilities.h"
#include "library/BookAuthorSortNames.h"
#include "library/BookSortTexts.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/ListBooksDelegate.h"
#include "ui/library/ListBooksModel.h"
#include "ui/library/RowSortKeys.h"

#include <QLocale>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

const QColor kEvenRowColor(0xF9, 0xF9, 0xF9);
const QColor kBaseEvenDefault(0xF0, 0xF4, 0xF9);
const QColor kSelectionColor(0x2B, 0x70, 0xD7);
constexpr qint64 kSortSliceMs = 8;                   // the interface thread's share of a sort, per turn

// The old row of each new row, for rows keyed by one number each: by key,
// equal keys in their rows' order in either direction.
QList<qint64> rowsByRank(const std::vector<quint32>& rank, Qt::SortOrder order)
{
    // Key and row in one word: a plain sort of integers.
    LargeArray<quint64> keyed(rank.size());
    const bool ascending = order == Qt::AscendingOrder;
    for (size_t row = 0; row < rank.size(); ++row)
        keyed[row] = (quint64(ascending ? rank[row] : ~rank[row]) << 32) | row;
    InParallel::sort(keyed.data(), qsizetype(keyed.size()), RowSortKeys::kRowsPerSortPart, std::less<quint64>());
    QList<qint64> rows;
    rows.reserve(qsizetype(keyed.size()));
    for (const quint64 key : keyed)
        rows.append(qint64(key & 0xFFFFFFFFu));
    return rows;
}

// Lets go of a large value on a thread of the pool: a million references
// released one by one would hold the interface thread.
template <class Value>
void releaseElsewhere(Value&& value)
{
    auto held = std::make_shared<std::decay_t<Value>>(std::move(value));
    QThreadPool::globalInstance()->start(ThreadHandOver::task([held = std::move(held)]() mutable { held.reset(); }));
}

// A series number as the list shows it: its whole part in four digits at
// least, then its fraction when it has one ("0002", "0002.5").
QString seriesNumberText(double number)
{
    const QString shortest = QString::number(number, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = shortest.indexOf(u'.');
    const QString whole = point < 0 ? shortest : shortest.left(point);
    return whole.rightJustified(4, QLatin1Char('0')) + (point < 0 ? QString() : shortest.mid(point));
}

// One row's key in a column other than the authors'.
void appendSortKey(RowSortKeys& keys, const BookListFields& f, int column)
{
    switch (column) {
    case ListBooks::title: keys.appendRow(f.title); break;
    case ListBooks::genre: keys.appendRow(f.genre); break;
    case ListBooks::published: keys.appendRow(f.published); break;   // "1999" < "1999-05" < "1999-05-17"
    // Scaled, so that 2.5 sorts between 2 and 3.
    case ListBooks::collection: keys.appendRow(f.series, qint64(f.seriesIndex * 1024)); break;
    case ListBooks::addedDate: keys.appendRow(f.added); break;
    default: keys.appendRow(std::span<const quint32>(), f.status); break;
    }
}

} // namespace

// ---- The list

ListBooks::ListBooks(QWidget* parent)
    : ZNTCoreList(parent),
      mFieldCache(kFieldCacheSize),
      mAlive(std::make_shared<bool>(true))
{
    mModel = new ListBooksModel(this);
    setRowModel(mModel);
    auto* cells = new ListBooksDelegate(this, itemDelegate());
    for (int column = 0; column < columnCount; ++column)
        setItemDelegateForColumn(column, cells);
    setCellsPaintEveryPixel(true);                   // every cell goes through the list's own painting first
    mFieldTimer.setSingleShot(true);
    mFieldTimer.setInterval(0);
    connect(&mFieldTimer, &QTimer::timeout, this, [this] { pp_requestFields(); });
    mResortTimer.setSingleShot(true);
    mResortTimer.setInterval(0);
    connect(&mResortTimer, &QTimer::timeout, this, [this] {
        if (mSortedColumn >= 0 && mSortGeneration == 0)
            sortByColumnValue(mSortedColumn, mSortedOrder);
    });
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { pp_headerClicked(column); });
    mShowTimer.setSingleShot(true);
    mShowTimer.setInterval(0);
    connect(&mShowTimer, &QTimer::timeout, this, [this] { pp_showAskedRows(); });
    mPaintTimer.setSingleShot(true);
    mPaintTimer.setInterval(0);
    connect(&mPaintTimer, &QTimer::timeout, this, [this] { pp_paintSomeRows(); });
    viewport()->installEventFilter(this);
    std::copy(std::begin(kColumnWidths), std::end(kColumnWidths), std::begin(mWantedWidths));
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (mFittingColumns || column <= title || column >= columnCount || !header()->isVisible())
            return;
        mWantedWidths[column] = width;               // the person's
        pp_fitColumns();
    });
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

ListBooks::~ListBooks()
{
    *mAlive = false;
}

void ListBooks::setLibraryReaders(AppLibraryReaders* readers)
{
    mReaders = readers;
    mFieldCache.clear();
    mPendingFields.clear();
    viewport()->update();
}

void ListBooks::onOpen()
{
    if (rowEvenColor() == kBaseEvenDefault)
        setRowEvenColor(kEvenRowColor);
    setDefaultRowHeight(24);
    setSelectionType(SelectionType::multiple);
    const auto text = [](const char* key) {
        return AppModelEnvironment::shared()->localizedString(QString::fromLatin1(key));
    };
    mModel->setHeadings({text("Title"), text("Author(s)"), text("Genre"), text("Published"), text("Collection"),
                         text("Added Date"), text("Status")});
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAcceptDrops(true);                            // e-book and comic files; the drop is the owner's
    mDefaultIconSize = QSize(defaultRowHeight() - 2, defaultRowHeight() - 2);
    setIconSize(mDefaultIconSize);
    // Title takes the width the others leave; they keep theirs (a person may
    // still drag their edges, which gives Title what they give up) unless
    // Title would be left too narrow to read.
    header()->setStretchLastSection(false);
    for (int column = authors; column < columnCount; ++column)
        header()->setSectionResizeMode(column, QHeaderView::Interactive);
    header()->setSectionResizeMode(title, QHeaderView::Stretch);
    pp_fitColumns();
    ZNTCoreList::onOpen();
}

void ListBooks::onChange()
{
    ZNTCoreList::onChange();
    if (changeItemHandler)
        changeItemHandler(activeItem());
}

bool ListBooks::onCellBackgroundPaint(ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column)
{
    if (isSelected(row))
        g.painter.fillRect(QRect(QPoint(0, 0), g.size), kSelectionColor);
    return ZNTCoreList::onCellBackgroundPaint(g, row, column);
}

void ListBooks::mouseDoubleClickEvent(QMouseEvent* event)
{
    ZNTCoreList::mouseDoubleClickEvent(event);
    if (doubleClickHandler)
        doubleClickHandler(activeItem());
}

void ListBooks::startDrag(Qt::DropActions supported)
{
    if (!dragRowHandler) {
        ZNTCoreList::startDrag(supported);
        return;
    }
    // The press made the pressed row current (and selected it unless it
    // was selected already).
    const QModelIndex pressed = currentIndex();
    QRect rect;
    ZNTViewableItemRef item;
    if (pressed.isValid()) {
        const QRect inRows = visualRect(pressed.siblingAtColumn(0))
                                 .united(visualRect(pressed.siblingAtColumn(columnCount - 1)));
        rect = QRect(viewport()->mapTo(this, inRows.topLeft()), inRows.size());
        item = mModel->item(pressed.row());
    }
    dragRowHandler(rect, QImage(), item);
}

// ---- Collector

void ListBooks::removeAll()
{
    ++mListGeneration;
    mSortGeneration = 0;
    mOwnFields.clear();
    mModel->clear();
    pp_rowsReplaced();
}

void ListBooks::addItem(const QList<ZNTViewableItemRef>& items)
{
    addItem(items, {});
}

void ListBooks::addItem(const QList<ZNTViewableItemRef>& items, std::vector<qint64> libraryIDs)
{
    mSortGeneration = 0;
    const bool withIDs = libraryIDs.size() == size_t(items.size());
    if (std::all_of(items.cbegin(), items.cend(), [](const ZNTViewableItemRef& item) { return bool(item); })) {
        mModel->append(items, withIDs ? std::move(libraryIDs) : std::vector<qint64>());
    } else {
        QList<ZNTViewableItemRef> rows;
        std::vector<qint64> ids;
        rows.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i))
                continue;
            rows.append(items.at(i));
            if (withIDs)
                ids.push_back(libraryIDs[size_t(i)]);
        }
        mModel->append(rows, std::move(ids));
    }
    pp_rowsReplaced();
}

void ListBooks::pp_rowsReplaced()
{
    // New rows come in their query's order: the arrow would name a column
    // they are not sorted on. It goes until the rows are sorted again by the
    // column the user chose (once the rows stop changing in this turn).
    header()->setSortIndicatorShown(false);
    if (mSortedColumn >= 0)
        mResortTimer.start();
}

QList<ZNTViewableItemRef> ListBooks::items() const
{
    if (!mModel->mIDRows)
        return mModel->mRows;
    // Only the books made: the rows' owner makes the others.
    QList<ZNTViewableItemRef> made;
    for (qint64 row = 0; row < mModel->total(); ++row)
        if (ZNTViewableItemRef item = mModel->item(row))
            made.append(std::move(item));
    return made;
}

QList<qint64> ListBooks::rowsSelected() const
{
    QList<qint64> rows;
    if (!selectionModel())
        return rows;
    // Ranges, not indexes: a million rows selected are one range.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ListBooks::setRows(ZNTViewableRows* rows)
{
    ++mListGeneration;
    mSortGeneration = 0;
    mOwnFields.clear();
    mModel->showIDs(dynamic_cast<LibraryBookIDList*>(rows));
    pp_rowsReplaced();
}

ZNTViewableRows* ListBooks::rows() const
{
    return mModel->mIDRows;
}

void ListBooks::rowsArrived()
{
    if (!mModel->mIDRows)
        return;
    // Only rows drawn with another book than theirs now are painted again:
    // a page of cells costs a frame.
    const auto [first, last] = pp_rowsInView();
    QList<qint64> changed = mDrawnBooks.changed(first, last, [this](qint64 row) { return mModel->item(row); });
    std::sort(changed.begin(), changed.end());
    for (const qint64 row : std::as_const(changed))
        pp_updateRow(row);
    pp_paintRowsSoon();
}

std::pair<qint64, qint64> ListBooks::pp_rowsInView() const
{
    const qint64 first = rowAt(0);
    if (first < 0)
        return {0, -1};
    const qint64 last = rowAt(viewport()->height() - 1);
    return {first, last < 0 ? count() - 1 : last};
}

void ListBooks::pp_updateRow(qint64 row)
{
    if (!mRowsToPaint.contains(row))
        mRowsToPaint.append(row);
}

void ListBooks::pp_paintRowsSoon()
{
    // The first few now, unless some wait for their paint.
    if (!mRowsAwaitPaint && !mPaintTimer.isActive())
        pp_paintSomeRows();
}

void ListBooks::pp_paintSomeRows()
{
    // A page of rows whose texts came at once, each laid out anew, is
    // painted a few rows a paint: at once it would hold the interface for a
    // frame or more. The next few go once these are painted (a paint asked
    // sooner would join theirs). A row is placed where it is when its turn
    // comes; rows out of view are left to the paint that brings them back.
    const QRect shown = viewport()->rect();
    int painted = 0;
    while (painted < kRowsPaintedPerTurn && !mRowsToPaint.isEmpty()) {
        const qint64 row = mRowsToPaint.takeFirst();
        const QRect rect(0, rowViewportPosition(int(row)), viewport()->width(), rowHeight(int(row)));
        if (!rect.intersects(shown))
            continue;
        viewport()->update(rect);
        ++painted;
    }
    mRowsAwaitPaint = painted > 0;
}

void ListBooks::pp_fitColumns()
{
    int wanted = 0;
    int least = 0;
    for (int column = authors; column < columnCount; ++column) {
        wanted += mWantedWidths[column];
        least += std::min(kColumnMinimumWidths[column], mWantedWidths[column]);
    }
    const int room = std::max(0, viewport()->width() - kTitleMinimumWidth);
    // What the columns have above their minima, shared out of what is left
    // above them (nothing once Title has to give way).
    const int above = wanted - least;
    const int roomAbove = std::clamp(room - least, 0, above);
    int given = 0;
    mFittingColumns = true;
    for (int column = authors; column < columnCount; ++column) {
        const int minimum = std::min(kColumnMinimumWidths[column], mWantedWidths[column]);
        int width = mWantedWidths[column];
        if (above > 0 && roomAbove < above) {
            const int share = column == columnCount - 1
                                  ? roomAbove - given
                                  : int(qint64(mWantedWidths[column] - minimum) * roomAbove / above);
            given += share;
            width = minimum + share;
        }
        if (header()->sectionSize(column) != width)
            header()->resizeSection(column, width);
    }
    mFittingColumns = false;
}

bool ListBooks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::Resize)
        pp_fitColumns();
    if (watched == viewport() && event->type() == QEvent::Paint) {
        mRowsAwaitPaint = false;
        if (!mRowsToPaint.isEmpty() && !mPaintTimer.isActive())
            mPaintTimer.start();                     // the next few, after this paint
    }
    return ZNTCoreList::eventFilter(watched, event);
}

void ListBooks::rowsReplaced()
{
    if (!mModel->mIDRows)
        return;
    ++mListGeneration;
    mSortGeneration = 0;
    mModel->idsReplaced();
}

void ListBooks::pp_rowAsked(qint64 row) const
{
    Q_UNUSED(row);
    if (!mShowTimer.isActive())
        mShowTimer.start();
}

void ListBooks::pp_showAskedRows()
{
    // A paint asked for rows: those in view now are shown (a scroll paints
    // the rows it left and the rows it came to in one turn).
    if (!mModel->mIDRows || mModel->total() == 0)
        return;
    const QModelIndex top = indexAt(QPoint(1, 1));
    const QModelIndex bottom = indexAt(QPoint(1, std::max(1, viewport()->height() - 1)));
    const qint64 first = top.isValid() ? top.row() : 0;
    const qint64 last = bottom.isValid() ? bottom.row() : mModel->total() - 1;
    mModel->mIDRows->showRows(first, last);
}

QList<ZNTViewableItemRef> ListBooks::itemsSelected() const
{
    QList<ZNTViewableItemRef> selected;
    if (!selectionModel())
        return selected;
    if (mModel->mIDRows) {
        for (const qint64 row : rowsSelected())
            if (ZNTViewableItemRef item = mModel->item(row))
                selected.append(std::move(item));
        return selected;
    }
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    selected.reserve(rows.size());
    for (const QModelIndex& index : rows)
        selected.append(mModel->mRows.value(index.row()));
    return selected;
}

ZNTViewableItemRef ListBooks::itemAtXY(const QPoint& point) const
{
    return variantObject<ZNTViewableItem>(ZNTCoreList::itemAtXY(point));
}

QRect ListBooks::cellBoxForXY(const QPoint& point) const
{
    return ZNTCoreList::cellBoxForXY(point);
}

ZNTViewableItemRef ListBooks::activeItem() const
{
    const qint64 index = activeItemIndex();
    return index < 0 ? nullptr : mModel->item(index);
}

ZNTViewableItemRef ListBooks::p_goToIndexedItem(qint64 index)
{
    if (index < 0 || index >= count())
        return nullptr;
    const QModelIndex cell = mModel->index(int(index), 0);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(cell);
    return activeItem();
}

// ---- Row fields

const BookListFields* ListBooks::pp_fields(qint64 row) const
{
    const ZNTViewableItemRef item = mModel->item(row);
    auto* book = dynamic_cast<AppBook*>(item.get());
    // A row of ids reads its fields by id while its book is being made too;
    // it shows them once the book is there.
    const bool ofIDs = mModel->mIDRows != nullptr;
    if (!book && !(ofIDs && mReaders))
        return nullptr;
    if (mReaders && (ofIDs || BookListAccess::readsFromLibrary(*book))) {
        const qint64 id = mModel->idOf(row);
        if (id == 0)
            return nullptr;
        if (const BookListFields* cached = mFieldCache.object(id))
            return book ? cached : nullptr;
        if (!mPendingFields.contains(id)) {
            mPendingFields.insert(id);
            mWantedFields.append(id);
            if (!mFieldTimer.isActive())
                mFieldTimer.start();         // one batch for every row of this paint
        }
        return nullptr;
    }
    if (!book)
        return nullptr;
    auto found = mOwnFields.find(book);
    if (found == mOwnFields.end()) {
        if (mOwnFields.size() >= kFieldCacheSize)
            mOwnFields.clear();
        found = mOwnFields.insert(book, BookListAccess::fields(*book));
    }
    return &found.value();
}

void ListBooks::pp_requestFields()
{
    if (!mReaders || mWantedFields.isEmpty())
        return;
    const QList<qint64> ids = std::exchange(mWantedFields, {});
    const std::weak_ptr<bool> alive = mAlive;
    const quint64 generation = mListGeneration;
    QPointer<ListBooks> self(this);
    mReaders->start([ids, alive, generation, self](AppDatabase* db) {
        if (alive.expired())
            return;
        QHash<qint64, BookListFields> fields = db ? AppLibraryReaders::listFields(*db, ids) : QHash<qint64, BookListFields>();
        for (const qint64 id : ids) {
            if (!fields.contains(id))
                fields.insert(id, BookListFields{id});   // gone from the library: asked no more
        }
        // A queued call to a list that is gone is dropped by Qt with its context.
        ThreadHandOver::invoke(qApp, [self, generation, fields] {
            if (self)
                self->pp_fieldsArrived(generation, fields);
        }, Qt::QueuedConnection);
    });
}

void ListBooks::pp_fieldsArrived(quint64 generation, const QHash<qint64, BookListFields>& fields)
{
    Q_UNUSED(generation);                            // fields are by book id: still good for new rows
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        mPendingFields.remove(it.key());
        mFieldCache.insert(it.key(), new BookListFields(it.value()));
    }
    // The rows in view that show these books.
    const auto [first, last] = pp_rowsInView();
    for (qint64 row = first; row <= last; ++row) {
        if (fields.contains(mModel->idOf(row)))
            pp_updateRow(row);
    }
    pp_paintRowsSoon();
    if (fieldsArrivedHandler)
        fieldsArrivedHandler();
}

QString ListBooks::pp_text(const BookListFields& f, int column)
{
    switch (column) {
    case title: return f.title;
    case authors: return f.authors;
    case genre: return f.genre;
    case published: return f.published;
    case collection:
        if (f.series.isEmpty())
            return QString();
        if (f.seriesIndex < 0)
            return f.series;
        return f.series + QStringLiteral(" ( ") + seriesNumberText(f.seriesIndex) + QStringLiteral(" )");
    case addedDate: return f.added;
    default: return QString();
    }
}

QString ListBooks::cellText(qint64 row, int column) const
{
    if (column == status) {
        const ZNTViewableItemRef item = mModel->item(row);
        const auto* book = dynamic_cast<const AppBook*>(item.get());
        return book && book->status() == 0 ? QStringLiteral("--") : QString();
    }
    const BookListFields* f = pp_fields(row);
    return f ? pp_text(*f, column) : QString();
}

void ListBooks::refreshRow(qint64 row)
{
    const ZNTViewableItemRef item = mModel->item(row);
    if (mModel->mIDRows && !item) {
        mFieldCache.remove(mModel->idOf(row));       // read again when its book comes
    } else if (auto* book = dynamic_cast<AppBook*>(item.get())) {
        mOwnFields.remove(book);
        if (mReaders && BookListAccess::readsFromLibrary(*book)) {
            const qint64 id = BookListAccess::identity(*book).id;
            // The cached fields stay on screen until the new ones arrive.
            if (!mPendingFields.contains(id)) {
                mPendingFields.insert(id);
                mWantedFields.append(id);
                mFieldTimer.start();
            }
        }
    }
    const QModelIndex first = mModel->index(int(row), 0);
    const QModelIndex last = mModel->index(int(row), columnCount - 1);
    if (first.isValid())
        Q_EMIT mModel->dataChanged(first, last);
}

QPixmap ListBooks::pp_formatIcon(const BookListFields& f) const
{
    if (f.formatCount <= 0 && f.mainFormat.isEmpty())
        return {};
    // Two formats or more: "???" names the multiformat picture.
    const QString format = f.formatCount >= 2 ? QStringLiteral("???") : f.mainFormat;
    if (format.isEmpty())
        return {};
    // A pixmap, made once: the cell would make one of a picture at every paint.
    const QString key = format.toLower();
    auto found = mFormatIcons.find(key);
    if (found == mFormatIcons.end())
        found = mFormatIcons.insert(key, QPixmap::fromImage(AppBook::iconForFormat(format, mDefaultIconSize)));
    return found.value();
}

QImage ListBooks::pp_statusPicture(qint64 statusBits, int height) const
{
    // At most two icons: the first of favourite, wished, removable; then the
    // first of finished, in use, scheduled.
    QList<qint64> flags;
    for (const qint64 flag : {AppBook::Favorite, AppBook::Wished, AppBook::Removable}) {
        if (statusBits & flag) {
            flags.append(flag);
            break;
        }
    }
    for (const qint64 flag : {AppBook::Finished, AppBook::InUse, AppBook::Scheduled}) {
        if (statusBits & flag) {
            flags.append(flag);
            break;
        }
    }
    if (flags.isEmpty() || height <= 0)
        return {};
    QImage picture = ZNTCoreLib::zntPictureCreate(QSize(height * int(flags.size()), height));
    if (picture.isNull())
        return {};
    QPainter painter(&picture);
    int x = 0;
    for (const qint64 flag : flags) {
        const QString key = QStringLiteral("status:%1:%2").arg(flag).arg(height);
        auto found = mIcons.find(key);
        if (found == mIcons.end())
            found = mIcons.insert(key, AppBook::iconForStatus(flag, QSize(height, height)));
        painter.drawImage(QPoint(x, 0), found.value());
        x += found.value().isNull() ? height : found.value().width();
    }
    return picture;
}

// ---- Sorting

void ListBooks::pp_headerClicked(int column)
{
    if (headerPressedHandler && headerPressedHandler(column))
        return;
    // The header flips its own indicator on a click: the order applied last decides.
    const Qt::SortOrder order = mSortedColumn == column && mSortedOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                           : Qt::AscendingOrder;
    sortByColumnValue(column, order);
}

void ListBooks::sortByColumnValue(int column, Qt::SortOrder order)
{
    mResortTimer.stop();
    static quint64 sorts = 0;
    mSortGeneration = ++sorts;
    mSortColumn = column;
    mSortOrder = order;
    mSortNext = 0;
    if (mModel->mIDRows)
        pp_sortIDs();
    else
        pp_sortStep();
}

void ListBooks::pp_sortIDs()
{
    LibraryBookIDList* rows = mModel->mIDRows;
    const quint64 generation = mSortGeneration;
    // The selection and the current row follow their books.
    const bool all = selectedCount() > 0 && selectedCount() == count();
    auto selected = std::make_shared<QSet<qint64>>();
    if (!all)
        for (const qint64 row : rowsSelected())
            selected->insert(rows->idAt(row));
    const qint64 current = rows->idAt(activeItemIndex());
    QPointer<ListBooks> self(this);
    rows->sortByColumn(mSortColumn, mSortOrder, [self, rows, generation, all, selected, current](bool sorted) {
        if (!self || self->mSortGeneration != generation || self->mModel->mIDRows != rows)
            return;
        self->mSortGeneration = 0;
        if (!sorted) {
            self->mModel->idsReplaced();             // the rows changed meanwhile: shown as they are
            return;
        }
        self->pp_idsSorted(all, *selected, current);
    });
}

void ListBooks::pp_idsSorted(bool all, const QSet<qint64>& selected, qint64 current)
{
    mModel->idsReplaced();
    LibraryBookIDList* rows = mModel->mIDRows;
    if (all) {
        selectAll();
    } else if (!selected.isEmpty()) {
        QItemSelection selection;
        for (qint64 row = 0; row < rows->count(); ++row) {
            if (!selected.contains(rows->idAt(row)))
                continue;
            qint64 end = row;
            while (end + 1 < rows->count() && selected.contains(rows->idAt(end + 1)))
                ++end;
            selection.select(mModel->index(int(row), 0), mModel->index(int(end), columnCount - 1));
            row = end;
        }
        selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    if (const qint64 row = current > 0 ? rows->rowOf(current) : -1; row >= 0) {
        // The current row moves with its book; the view stays where it was.
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(mModel->index(int(row), 0), QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
    }
    pp_sortDone();
}

void ListBooks::pp_sortDone()
{
    mSortedColumn = mSortColumn;
    mSortedOrder = mSortOrder;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(mSortColumn, mSortOrder);
    viewport()->update();
    if (sortFinishedHandler)
        sortFinishedHandler();
}

void ListBooks::pp_sortStep()
{
    const quint64 generation = mSortGeneration;
    if (generation == 0)
        return;
    // The ids of rows that came without them: each such row is looked at
    // once, in slices so that the interface never stalls, and kept.
    std::vector<qint64>& known = mModel->mIds;
    const qint64 rows = count();
    QElapsedTimer slice;
    slice.start();
    constexpr qint64 kAhead = 16;                    // books asked of memory before they are read
    qint64 lookedAt = 0;
    while (true) {
        mSortNext = std::find(known.cbegin() + mSortNext, known.cend(), ListBooksModel::kUnknownID) - known.cbegin();
        if (mSortNext >= rows)
            break;
        if (mSortNext + kAhead < rows && known[size_t(mSortNext + kAhead)] == ListBooksModel::kUnknownID)
            __builtin_prefetch(mModel->mRows.at(mSortNext + kAhead).get());
        mModel->idOf(mSortNext);
        ++mSortNext;
        if ((++lookedAt & 31) == 0 && slice.elapsed() >= kSortSliceMs) {
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == mSortGeneration)
                    pp_sortStep();
            });
            return;
        }
    }
    // Library rows are read on a worker; the others give their values now.
    const bool library = mReaders && std::any_of(known.cbegin(), known.cend(), [](qint64 id) { return id != 0; });
    QHash<qint64, BookListFields> ownFields;
    for (qint64 row = 0; row < rows; ++row) {
        if (library && known[size_t(row)] != 0)
            continue;
        auto* book = dynamic_cast<AppBook*>(mModel->mRows.at(row).get());
        ownFields.insert(row, book ? BookListAccess::fields(*book) : BookListFields{});
    }
    const int column = mSortColumn;
    const Qt::SortOrder order = mSortOrder;
    const QList<ZNTViewableItemRef> rowsNow = mModel->mRows;   // shared, not copied
    if (!library) {
        const std::vector<qint64> none(size_t(rows), 0);
        pp_applyOrder(generation, pp_arranged(pp_sortedRows(none, ownFields, nullptr, column, order), rowsNow, known));
        return;
    }
    // The rows are put in their new order on the worker too: a million
    // books' references copied there, not here.
    QPointer<ListBooks> self(this);
    const auto ids = std::make_shared<const std::vector<qint64>>(known);
    mReaders->start([self, generation, ids, ownFields, column, order, rowsNow](AppDatabase* db) {
        std::shared_ptr<Arranged> arranged = pp_arranged(pp_sortedRows(*ids, ownFields, db, column, order), rowsNow, *ids);
        ThreadHandOver::invoke(qApp, [self, generation, arranged = std::move(arranged)]() mutable {
            if (self)
                self->pp_applyOrder(generation, std::move(arranged));
            else
                releaseElsewhere(std::move(arranged));
        }, Qt::QueuedConnection);
    });
}

std::shared_ptr<ListBooks::Arranged> ListBooks::pp_arranged(const QList<qint64>& order,
                                                            const QList<ZNTViewableItemRef>& rows,
                                                            const std::vector<qint64>& ids)
{
    auto arranged = std::make_shared<Arranged>();
    if (order.size() != rows.size() || size_t(order.size()) != ids.size())
        return arranged;
    // Each reference copied touches its book: the parts wait on those
    // misses side by side.
    const qsizetype count = order.size();
    arranged->rows.resize(count);
    arranged->ids.resize(size_t(count));
    arranged->newRowOf.resize(size_t(count));
    ZNTViewableItemRef* const newRows = arranged->rows.data();
    const int parts = InParallel::parts(count, RowSortKeys::kRowsPerSortPart);
    InParallel::run(parts, [&](int part) {
        const auto [first, end] = InParallel::slice(count, parts, part);
        for (qsizetype row = first; row < end; ++row) {
            const qint64 old = order.at(row);
            newRows[row] = rows.at(old);
            arranged->ids[size_t(row)] = ids[size_t(old)];
            arranged->newRowOf[size_t(old)] = int(row);
        }
    });
    return arranged;
}

QList<qint64> ListBooks::pp_sortedRows(std::span<const qint64> ids, const QHash<qint64, BookListFields>& ownFields,
                                       AppDatabase* db, int column, Qt::SortOrder order)
{
    RowSortKeys keys(qsizetype(ids.size()));
    const BookListFields none;
    const auto own = [&](qint64 row) -> const BookListFields& {
        const auto found = ownFields.constFind(row);
        return found != ownFields.cend() ? found.value() : none;
    };
    if (column == authors) {
        // Only the authors are read: each contributor is ranked once by its
        // sort form, however many books it has, and only if a row needs it.
        const BookAuthorSortNames library = db ? BookAuthorSortNames::read(*db) : BookAuthorSortNames();
        // Each row's authors found on every processor (a look-up by id
        // each, wherever it lies), the contributors they name marked; those
        // then take their slots in the order of their places. A text's slot
        // does not change its rank.
        const qsizetype count = qsizetype(ids.size());
        LargeArray<std::span<const quint32>> authorsOfRow(static_cast<size_t>(count));
        std::vector<std::atomic<quint8>> named(size_t(library.contributorCount()));
        const int parts = InParallel::parts(count, RowSortKeys::kRowsPerSortPart);
        InParallel::run(parts, [&](int part) {
            const auto [first, end] = InParallel::slice(count, parts, part);
            for (qsizetype row = first; row < end; ++row) {
                if (const qint64 id = ids[size_t(row)]) {
                    authorsOfRow[size_t(row)] = library.authorsOf(id);
                    for (const quint32 place : authorsOfRow[size_t(row)])
                        named[place].store(1, std::memory_order_relaxed);
                }
            }
        });
        std::vector<quint32> slotOfPlace(named.size(), ValuesById::kNone);
        for (size_t place = 0; place < named.size(); ++place) {
            if (named[place].load(std::memory_order_relaxed))
                slotOfPlace[place] = keys.addText(library.sortName(quint32(place)));
        }
        std::vector<quint32> slots;
        constexpr qsizetype kAhead = 8;              // authors asked of memory before they are read
        for (qsizetype row = 0; row < count; ++row) {
            slots.clear();
            if (row + kAhead < count && !authorsOfRow[size_t(row + kAhead)].empty())
                __builtin_prefetch(authorsOfRow[size_t(row + kAhead)].data());
            if (ids[size_t(row)] != 0) {
                for (const quint32 place : authorsOfRow[size_t(row)])
                    slots.push_back(slotOfPlace[place]);
            } else {
                const QString& names = own(row).authors;
                if (!names.isEmpty()) {
                    for (const QString& name : names.split(QLatin1Char(';')))
                        slots.push_back(keys.addOwnText(name));
                }
            }
            keys.appendRow(slots, 0);
        }
        return keys.sorted(order);
    }
    if (column == title) {
        // Rows of library books only: their titles' ranks come from the
        // stored sort keys, no title read or keyed.
        const bool allLibrary = std::find(ids.begin(), ids.end(), qint64(0)) == ids.end();
        if (std::optional<ValuesById> ranked = db && allLibrary ? BookSortTexts::readTitleRanks(*db) : std::nullopt) {
            std::vector<quint32> rank(ids.size());
            for (size_t row = 0; row < ids.size(); ++row) {
                const quint32 found = ranked->value(ids[row]);
                rank[row] = found == ValuesById::kNone ? 0 : found;   // gone from the library: an empty title
            }
            return rowsByRank(rank, order);
        }
        // Otherwise only the titles are read, into plain arrays: a row's
        // key is its title's rank (an empty title ranks first).
        const BookSortTexts library = db ? BookSortTexts::readTitles(*db) : BookSortTexts();
        LargeArray<QStringView> texts(size_t(ids.size()));
        for (qsizetype row = 0; row < qsizetype(ids.size()); ++row) {
            if (const qint64 id = ids[size_t(row)]) {
                const qsizetype at = library.find(id);
                if (at >= 0)
                    texts[size_t(row)] = library.text(at);
            } else {
                texts[size_t(row)] = own(row).title;
            }
        }
        return rowsByRank(TextCollation::ranks(std::span<const QStringView>(texts)), order);
    }
    // Only what the column needs is read beside the book's own row.
    AppLibraryReaders::Parts parts;
    if (column == collection)
        parts = AppLibraryReaders::Part::Series;
    else if (column == addedDate)
        parts = AppLibraryReaders::Part::Added;
    const QHash<qint64, BookListFields> library =
        db ? AppLibraryReaders::listFields(*db, {}, parts) : QHash<qint64, BookListFields>();
    for (qsizetype row = 0; row < qsizetype(ids.size()); ++row) {
        const qint64 id = ids[size_t(row)];
        if (id == 0) {
            appendSortKey(keys, own(row), column);
            continue;
        }
        const auto found = library.constFind(id);
        appendSortKey(keys, found != library.cend() ? found.value() : none, column);
    }
    return keys.sorted(order);
}

void ListBooks::pp_applyOrder(quint64 generation, std::shared_ptr<Arranged> arranged)
{
    if (generation != mSortGeneration || !arranged || arranged->rows.size() != count()) {
        releaseElsewhere(std::move(arranged));       // the rows changed meanwhile
        return;
    }
    // The selection and the current row follow their books. The rows as
    // they were go elsewhere: letting go of a million references here
    // would hold the interface.
    QList<ZNTViewableItemRef> was;
    p_reorderRows(arranged->newRowOf, [this, &arranged, &was] {
        was = mModel->applyOrder(std::move(arranged->rows), std::move(arranged->ids), arranged->newRowOf);
    });
    releaseElsewhere(std::move(was));
    mSortGeneration = 0;
    pp_sortDone();
}
