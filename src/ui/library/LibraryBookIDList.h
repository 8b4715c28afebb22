#pragma once
// LibraryBookIDList: the rows of the library window's book list held as the
// ids of their books, in the order shown (a whole list of a million books is
// a few megabytes). Books are made only for the rows in view (showRows) and
// for the rows a command asks for (booksOfRows): basic books, read on the
// readers' workers (AppLibraryReaders), handed to the window's library
// (adoptBooks) there, and kept in a small cache by id (kCachedBooks, the
// least recently asked going first).
//
//   LibraryBookIDList rows(&readers, library);
//   rows.setIDs(LibraryBookLists(*db).listOfBookIDs());   // ids read on a worker
//   rows.showRows(0, 59);                                  // the rows in view
//   rows.booksOfRows(selected, [](const QList<AppBookRef>& books) { ... });
//
// Rules this class keeps:
//  1. bookAt(row) is none until the row's book has arrived; rowsArrivedHandler
//     then runs. A row whose id no stored book has stays none, read once.
//  2. A change of the rows (setIDs, removeIDs, a sort put in place) moves the
//     generation on: a sort asked before it is dropped when it arrives. Books
//     that arrive are kept by id, whatever the rows became meanwhile.
//  3. bookChanged(id) forgets that book; when its row is in view it is read
//     again (a read of it under way is not kept).
//  4. booksOfRows answers exactly the books of the rows asked, in their
//     order, once; at once when every one is at hand.
//
// Event-loop thread only; the readers and the library outlive the object.
// Without readers nothing is read: rows show none, commands get none.

#include "library/AppDatabaseRef.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTViewableItemCollector.h"

#include <QCache>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class LibraryBookIDList : public QObject, public ZNTViewableRows {
public:
    LibraryBookIDList(AppLibraryReaders* readers, std::weak_ptr<AppDatabase> library, QObject* parent = nullptr);
    ~LibraryBookIDList() override;

    // The rows, replaced (rule 2); the books cached stay.
    void setIDs(std::vector<qint64> ids);
    // The same, copied into the storage the rows held: a list no longer
    // than one held before takes no new memory (a million ids are 8 MB,
    // which a fresh copy would have the interface thread fault in).
    void copyIDs(std::span<const qint64> ids);
    const std::vector<qint64>& ids() const { return mIDs; }
    qint64 count() const { return qint64(mIDs.size()); }
    qint64 idAt(qint64 row) const; // 0 outside the rows
    // The row of the first row of that id at or after from; -1 for none.
    qint64 rowOf(qint64 id, qint64 from = 0) const;

    // The book of a row, or none (rule 1).
    AppBookRef bookAt(qint64 row) const;
    // The rows from first to last (inclusive, clipped to the rows) are in
    // view: those whose books are not at hand are read.
    void showRows(qint64 first, qint64 last) override;
    // The same rows as a view reads them.
    qint64 rowCount() const override { return count(); }
    ZNTViewableItemRef itemAtRow(qint64 row) const override { return bookAt(row); }

    // The books of rows (rule 4); rows outside the list and ids no stored
    // book has give none.
    void booksOfRows(const QList<qint64>& rows, std::function<void(const QList<AppBookRef>& books)> done);

    // The books of a view's selected rows (selected) or of all its rows, in
    // the order of its selection (itemsSelected), handed to done: at once
    // when the view shows books, once they are read when it shows a list of
    // ids (rule 4). No view: done with none, at once.
    static void booksOfView(const ZNTViewableItemCollector* view, bool selected,
                            std::function<void(const QList<AppBookRef>& books)> done);

    // A book was written (its status, its record): rule 3.
    void bookChanged(qint64 id);
    // The same for many at once (a selection saved): the rows in view read once.
    void booksChanged(const QSet<qint64>& ids);
    // Books were removed from the library: their rows go (rule 2).
    void removeIDs(const QList<qint64>& ids);

    // Puts the rows in the order of a column of the book list
    // (ListBooks::Column), the values read on a worker as the list sorts
    // them; done(true) when the new order is in place, done(false) when the
    // rows changed meanwhile or nothing could be read.
    void sortByColumn(int column, Qt::SortOrder order, std::function<void(bool sorted)> done);

    std::function<void()> rowsArrivedHandler;        // books of rows in view came in

    // The books at hand (those of rows shown lately), in no set order.
    QList<AppBookRef> booksAtHand() const;

    static constexpr int kCachedBooks = 2048;
    int testOnlyCachedBooks() const { return int(mCache.count()); }

private:
    // Reads the books of ids on a worker; arrived(books) on this thread, one
    // per id (none for an id no stored book has).
    void pp_read(const std::vector<qint64>& ids, int priority,
                 std::function<void(const QList<AppBookRef>& books)> arrived);
    void pp_keep(qint64 id, const AppBookRef& book) const;
    void pp_rowsReplaced();                          // rule 2

    AppLibraryReaders* mReaders = nullptr;
    std::weak_ptr<AppDatabase> mLibrary;
    std::vector<qint64> mIDs;
    quint64 mGeneration = 1;
    quint64 mChanges = 0;                            // moved on by bookChanged: older reads are not kept
    qint64 mFirstShown = 0;
    qint64 mLastShown = -1;
    mutable QCache<qint64, AppBookRef> mCache;       // an entry holding none: no stored book has the id
    QSet<qint64> mPending;                           // ids of the rows in view being read
    std::shared_ptr<bool> mAlive;
};
