#pragma once
// ListBooks: the book list. One row per book, seven columns (Title with the
// format icon, Author(s), Genre, Published, Collection, Added Date, Status
// with up to two status icons), over a model of the books (no widget item
// per row). Rows are painted in F9F9F9 and white. Title takes the width the
// other columns, each of its own width, leave, but never less than
// kTitleMinimumWidth while they can give way: in a narrow list they share
// the shortfall, each in proportion to what it has above its own minimum,
// and Title goes below its minimum only once they are all at theirs.
//
// What a row shows is read when it is painted and only for rows in view:
// the books a library's list queries deliver hold their basic row, so their
// fields (title, authors, series, dates, formats) come from the library in
// one batch per paint, read on the readers' workers (AppLibraryReaders) and
// kept in a bounded cache by book id; a row waiting for its batch shows its
// status only. When a batch, or the books of rows of ids, come in, only the
// rows in view that they change are painted again, a few rows a paint.
// Other books (full or new ones) answer from their records.
// The status always comes from the row's own book, so a mark shows at once.
//
// A header click sorts every row by that column's value (not by painted
// texts), texts in the order every list uses (TextCollation: letter case
// ignored, numbers as numbers): titles, genres and series by name (series
// then by their index), authors by the first author's sort form (a book not
// in the library: its name), then the next one's, dates as dates, status by
// its bits; equal values keep their order. For library books the values are read on a worker, only the
// column's (the authors without the books' rows); the interface thread only
// applies the new order. Which rows are library books, and their ids, is
// known when the rows come (addItem with the ids read where the books were
// made), so a sort starts its worker at once; rows that came without them
// are looked at once, in short slices, when a sort first needs them. The
// owner may refuse a sort (headerPressedHandler).
//
// Event-loop thread only; Qt owns the list through its parent.

#include "library/AppLibraryReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/DrawnRowItems.h"
#include "ui/controls/ZNTViewableItemCollector.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class AppBook;
class ListBooksModel;

class ListBooks : public ZNTCoreList, public ZNTViewableItemCollector {
    Q_OBJECT
public:
    enum Column { title = 0, authors, genre, published, collection, addedDate, status, columnCount };

    explicit ListBooks(QWidget* parent = nullptr);
    ~ListBooks() override;

    // The library the rows' basic books come from; none: every book answers
    // from its own records. Not owned.
    void setLibraryReaders(AppLibraryReaders* readers);
    QSize defaultIconSize() const { return mDefaultIconSize; }

    // --- Collector
    void removeAll() override;
    void selectAll() override { ZNTCoreList::selectAll(); }
    qint64 selectedCount() const override { return ZNTCoreList::selectedCount(); }
    QList<ZNTViewableItemRef> items() const override;
    QList<ZNTViewableItemRef> itemsSelected() const override;
    ZNTViewableItemRef itemAtXY(const QPoint& point) const override;
    QRect cellBoxForXY(const QPoint& point) const override;
    QRect frame() const override { return ZNTCoreList::frame(); }
    using ZNTViewableItemCollector::addItem;
    void addItem(const QList<ZNTViewableItemRef>& items) override;
    // The same, with each item's BookListIDs::of read where the books were
    // made (one per item, else ignored): no row is looked at here, nor when
    // the rows are sorted.
    void addItem(const QList<ZNTViewableItemRef>& items, std::vector<qint64> libraryIDs);
    qint64 activeItemIndex() const override { return ZNTCoreList::activeItemIndex(); }
    qint64 count() const override { return ZNTCoreList::count(); }
    ZNTViewableItemRef activeItem() const override;
    void setFrame(const QRect& frame) override { ZNTCoreList::setFrame(frame); }
    ZNTViewableItemRef previousItem() override { return p_goToIndexedItem(activeItemIndex() - 1); }
    ZNTViewableItemRef nextItem() override { return p_goToIndexedItem(activeItemIndex() + 1); }
    bool canGoNextItem() const override { return activeItemIndex() + 1 < count(); }
    bool canGoPreviousItem() const override { return activeItemIndex() - 1 >= 0; }
    ZNTViewableItemRef lastItem() override { return p_goToIndexedItem(count() - 1); }
    ZNTViewableItemRef firstItem() override { return p_goToIndexedItem(0); }
    // Rows of a LibraryBookIDList (any other kind: no rows). A row is drawn
    // empty until its book is made; sorting by a column reorders the ids.
    void setRows(ZNTViewableRows* rows) override;
    ZNTViewableRows* rows() const override;
    QList<qint64> rowsSelected() const override;
    void rowsArrived() override;
    void rowsReplaced() override;

    // The text a cell shows now (empty while its batch is being read).
    QString cellText(qint64 row, int column) const;
    // Repaints a row after its book changed (its status, or its record):
    // cached fields of that book are read again.
    void refreshRow(qint64 row);
    // Sorts every row by the column (what a header click does after the
    // owner agreed); done when the new order is in place, and the arrow
    // then shows it. Rows added or replaced later are sorted the same way
    // in turn; until they are, no arrow shows.
    void sortByColumnValue(int column, Qt::SortOrder order);
    bool isSorting() const { return mSortGeneration != 0; }
    // The order of rows of library books (ids, by row) by a column, as a
    // sort of the list puts them: the old row of each new row. Any thread;
    // db is a connection of that thread (none: every value empty).
    static QList<qint64> sortedLibraryRows(std::span<const qint64> ids, AppDatabase* db, int column,
                                           Qt::SortOrder order)
    {
        return pp_sortedRows(ids, {}, db, column, order);
    }

    // Events raised to the owner.
    std::function<void(const ZNTViewableItemRef& item)> changeItemHandler;
    std::function<void(const ZNTViewableItemRef& item)> doubleClickHandler;
    std::function<bool(int column)> headerPressedHandler; // true refuses the sort
    std::function<void()> sortFinishedHandler;
    std::function<void()> fieldsArrivedHandler;      // a batch of row fields came in (tests, benchmarks)
    // A drag of the selected rows begins: the pressed row's rectangle (list
    // coordinates), no picture, and its book. The owner starts the drag (or
    // none); the list then starts none of its own. Without a handler the
    // list's own drag runs.
    std::function<void(const QRect& rect, const QImage& picture, const ZNTViewableItemRef& item)> dragRowHandler;

    int testOnlyCachedFields() const { return int(mFieldCache.count()); }
    int testOnlyPendingFields() const { return int(mPendingFields.size()); }

    static constexpr int kFieldCacheSize = 4096;     // books whose fields are kept
    // Widths as they open (a person may drag them) and the least each keeps
    // in a narrow list; Title's are what the others leave, and its minimum.
    static constexpr int kColumnWidths[columnCount] = {0, 180, 110, 90, 150, 90, 70};
    static constexpr int kColumnMinimumWidths[columnCount] = {0, 70, 45, 45, 60, 45, 45};
    static constexpr int kTitleMinimumWidth = 240;

protected:
    void onOpen() override;
    void onChange() override;
    bool onCellBackgroundPaint(ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    ZNTViewableItemRef p_goToIndexedItem(qint64 index);

private:
    friend class ListBooksModel;
    friend class ListBooksDelegate;

    // The fields of a row's book: from the cache, from the book itself, or
    // none while its batch is read (the row is then queued for one).
    const BookListFields* pp_fields(qint64 row) const;
    void pp_requestFields();
    void pp_fieldsArrived(quint64 generation, const QHash<qint64, BookListFields>& fields);
    void pp_headerClicked(int column);
    void pp_rowsReplaced();
    void pp_sortStep();
    // The order asked is in place: the header shows it, the owner is told.
    void pp_sortDone();
    // Rows of ids: the list of ids sorts itself on a worker.
    void pp_sortIDs();
    void pp_idsSorted(bool all, const QSet<qint64>& selected, qint64 current);
    // Rows of ids: a row painted in this turn; the rows then in view are
    // shown (their books made).
    void pp_rowAsked(qint64 row) const;
    void pp_showAskedRows();
    // The first and last rows in view ({0, -1}: none); a row to paint
    // again, and the rows to paint painted soon (a few rows a paint).
    std::pair<qint64, qint64> pp_rowsInView() const;
    void pp_updateRow(qint64 row);
    void pp_paintRowsSoon();
    void pp_paintSomeRows();
    // The rows in their new order, made on a worker: the rows, their ids
    // and the new row of each old row.
    struct Arranged {
        QList<ZNTViewableItemRef> rows;
        std::vector<qint64> ids;
        std::vector<int> newRowOf;
    };
    // order: the old row of each new row; rows and ids: by old row.
    static std::shared_ptr<Arranged> pp_arranged(const QList<qint64>& order, const QList<ZNTViewableItemRef>& rows,
                                                 const std::vector<qint64>& ids);
    void pp_applyOrder(quint64 generation, std::shared_ptr<Arranged> arranged);
    // The old row of each new row. ids: each row's library book (0: none,
    // its values in ownFields by row); db: the library, none when closed.
    // Any thread: reads no row of the list.
    static QList<qint64> pp_sortedRows(std::span<const qint64> ids, const QHash<qint64, BookListFields>& ownFields,
                                       AppDatabase* db, int column, Qt::SortOrder order);
    // The columns after Title at the widths wanted, shrunk as the width
    // left for Title asks (see above).
    void pp_fitColumns();
    QPixmap pp_formatIcon(const BookListFields& fields) const;
    QImage pp_statusPicture(qint64 status, int height) const;
    static QString pp_text(const BookListFields& fields, int column);

    ListBooksModel* mModel = nullptr;
    AppLibraryReaders* mReaders = nullptr;
    QSize mDefaultIconSize;
    int mWantedWidths[columnCount];                  // as opened, or as the person last dragged them
    bool mFittingColumns = false;

    // Row fields of library books, by id; the rows asked for in this paint.
    mutable QCache<qint64, BookListFields> mFieldCache;
    mutable QHash<const AppBook*, BookListFields> mOwnFields; // books not read from a library, while shown
    mutable QSet<qint64> mPendingFields;
    mutable QList<qint64> mWantedFields;
    mutable QTimer mFieldTimer;
    mutable QTimer mShowTimer;                       // rows of ids were painted in this turn
    DrawnRowItems mDrawnBooks;                       // rows of ids: what each row in view was drawn with
    // Rows to paint again for what came, in order, kRowsPaintedPerTurn a
    // paint; mRowsAwaitPaint while the last few asked wait for their paint.
    static constexpr int kRowsPaintedPerTurn = 8;
    QList<qint64> mRowsToPaint;                      // each once: rows that were in view when asked
    QTimer mPaintTimer;
    bool mRowsAwaitPaint = false;
    quint64 mListGeneration = 1;                     // changes with the rows: late batches are dropped
    std::shared_ptr<bool> mAlive;

    // A sort in progress: the ids not yet known looked up in slices, then
    // values read on a worker.
    quint64 mSortGeneration = 0;
    int mSortColumn = 0;
    Qt::SortOrder mSortOrder = Qt::AscendingOrder;
    qint64 mSortNext = 0;                            // the first row whose id may not be known yet
    int mSortedColumn = -1;                          // the order last applied: the user's choice, kept
    Qt::SortOrder mSortedOrder = Qt::AscendingOrder; // for new rows (the arrow shows only while it holds)
    QTimer mResortTimer;
    mutable QHash<QString, QImage> mIcons;           // status icons at the icon size
    mutable QHash<QString, QPixmap> mFormatIcons;    // by format, at the icon size
};
