/*
 * Keeps the ids of a list of books in row order and reads the books themselves on workers when
 * rows come into view or a command asks for them. Books from shown rows go into a cache keyed by
 * id, so a reordered list still finds them. Answers come back as queued calls and are dropped once
 * the list is gone. Two counters tell stale work: mGeneration moves when the ids or their order
 * are replaced and voids a sort, mChanges moves when books change and voids a read for the shown
 * rows.
 */
#include "ui/library/LibraryBookIDList.h"

#include "core/ThreadHandOver.h"
#include "library/AppDatabase.h"
#include "library/LibraryBookLists.h"
#include "ui/library/ListBooks.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <numeric>

LibraryBookIDList::LibraryBookIDList(AppLibraryReaders* readers, std::weak_ptr<AppDatabase> library, QObject* parent)
    : QObject(parent), mReaders(readers), mLibrary(std::move(library)), mCache(kCachedBooks),
      mAlive(std::make_shared<bool>(true))
{
}

LibraryBookIDList::~LibraryBookIDList()
{
    *mAlive = false;                                 // reads still under way deliver nothing
}

void LibraryBookIDList::setIDs(std::vector<qint64> ids)
{
    mIDs = std::move(ids);
    pp_rowsReplaced();
}

void LibraryBookIDList::copyIDs(std::span<const qint64> ids)
{
    mIDs.assign(ids.begin(), ids.end());
    pp_rowsReplaced();
}

// An answer to a sort begun before this no longer fits. The shown range becomes the empty 0 to -1,
// so booksChanged() asks for nothing until showRows() names rows again.
void LibraryBookIDList::pp_rowsReplaced()
{
    ++mGeneration;
    mFirstShown = 0;
    mLastShown = -1;
}

// 0 stands for "no such row", which bookAt() and booksOfRows() rely on.
qint64 LibraryBookIDList::idAt(qint64 row) const
{
    return row >= 0 && row < count() ? mIDs[size_t(row)] : 0;
}

qint64 LibraryBookIDList::rowOf(qint64 id, qint64 from) const
{
    if (from < 0 || from >= count())
        return -1;
    // The result counts from the top of the list, not from the starting row: with ids 7, 9, 7,
    // looking for 7 from row 1 gives 2.
    const auto found = std::find(mIDs.cbegin() + from, mIDs.cend(), id);
    return found == mIDs.cend() ? -1 : qint64(found - mIDs.cbegin());
}

// Null has three causes: no such row, a book not read yet, or a read that gave no book.
AppBookRef LibraryBookIDList::bookAt(qint64 row) const
{
    const qint64 id = idAt(row);
    if (id == 0)
        return nullptr;
    const AppBookRef* cached = mCache.object(id);
    return cached ? *cached : nullptr;
}

QList<AppBookRef> LibraryBookIDList::booksAtHand() const
{
    QList<AppBookRef> books;
    for (const qint64 id : mCache.keys())
        if (const AppBookRef* book = mCache.object(id); book && *book)
            books.append(*book);
    return books;
}

// A null book is kept too: its id then counts as read, and showRows() does not ask for it again at
// every scroll.
void LibraryBookIDList::pp_keep(qint64 id, const AppBookRef& book) const
{
    mCache.insert(id, new AppBookRef(book));
}

void LibraryBookIDList::showRows(qint64 first, qint64 last)
{
    // With 10 rows, -3 to 20 becomes 0 to 9; with no rows the last is -1 and the loop does not
    // run.
    mFirstShown = std::max<qint64>(0, first);
    mLastShown = std::min(last, count() - 1);
    std::vector<qint64> wanted;
    for (qint64 row = mFirstShown; row <= mLastShown; ++row) {
        const qint64 id = mIDs[size_t(row)];
        // Asked of the cache: the rows in view are the last to go.
        if (!mCache.object(id) && !mPending.contains(id)) {
            // Marked before the read starts, so scrolling back, or the same id in a second row,
            // does not ask twice.
            mPending.insert(id);
            wanted.push_back(id);
        }
    }
    if (wanted.empty())
        return;
    const quint64 changes = mChanges;
    pp_read(wanted, 1, [this, wanted, changes](const QList<AppBookRef>& books) {
        // The id leaves mPending even when the answer is stale; left there, it would be skipped by
        // the showRows() below. An id already taken out by booksChanged() or removeIDs() is not
        // stored.
        for (size_t i = 0; i < wanted.size(); ++i) {
            // A book changed meanwhile was read before its change: read again.
            if (!mPending.remove(wanted[i]) || changes != mChanges)
                continue;
            pp_keep(wanted[i], books.value(qsizetype(i)));
        }
        // Asks for the rows shown now, which may differ from those this read was for.
        if (changes != mChanges)
            showRows(mFirstShown, mLastShown);
        if (rowsArrivedHandler)
            rowsArrivedHandler();
    });
}

// With everything cached, done runs before this returns; otherwise later. Say A is cached, B and D
// are not, and C is cached as null: books holds A and two empty places, missing holds B and D. If
// D cannot be read, the answer is A, B.
void LibraryBookIDList::booksOfRows(const QList<qint64>& rows, std::function<void(const QList<AppBookRef>& books)> done)
{
    QList<AppBookRef> books;
    std::vector<qint64> missing;
    books.reserve(rows.size());
    for (const qint64 row : rows) {
        const qint64 id = idAt(row);
        if (id == 0)
            continue;
        if (const AppBookRef* cached = mCache.object(id)) {
            if (*cached)
                books.append(*cached);
            continue;
        }
        missing.push_back(id);
        books.append(nullptr);                       // its place, filled when read
    }
    if (missing.empty()) {
        done(books);
        return;
    }
    // A command's books come before those of rows scrolled past.
    pp_read(missing, 2, [books, done = std::move(done)](const QList<AppBookRef>& read) mutable {
        // One read book per place left empty, in the same order.
        QList<AppBookRef> answer;
        answer.reserve(books.size());
        qsizetype next = 0;
        for (const AppBookRef& book : books) {
            if (book)
                answer.append(book);
            else if (const AppBookRef made = read.value(next++))
                answer.append(made);
        }
        done(answer);
    });
}

void LibraryBookIDList::booksOfView(const ZNTViewableItemCollector* view, bool selected,
                                    std::function<void(const QList<AppBookRef>& books)> done)
{
    if (!view) {
        done({});
        return;
    }
    // A view whose rows are such a list may lack most of its books, so they are asked for by row;
    // other views hold their items and answer at once.
    if (auto* rows = dynamic_cast<LibraryBookIDList*>(view->rows())) {
        QList<qint64> asked;
        if (selected) {
            asked = view->rowsSelected();
        } else {
            asked.resize(rows->count());
            std::iota(asked.begin(), asked.end(), qint64(0));
        }
        rows->booksOfRows(asked, std::move(done));
        return;
    }
    QList<AppBookRef> books;
    for (const ZNTViewableItemRef& item : selected ? view->itemsSelected() : view->items())
        if (auto book = std::dynamic_pointer_cast<AppBook>(item))
            books.append(std::move(book));
    done(books);
}

void LibraryBookIDList::bookChanged(qint64 id)
{
    booksChanged({id});
}

void LibraryBookIDList::booksChanged(const QSet<qint64>& ids)
{
    if (ids.isEmpty())
        return;
    // Counted and forgotten before showRows(), which passes over ids still cached or pending.
    ++mChanges;
    for (const qint64 id : ids) {
        mCache.remove(id);
        mPending.remove(id);
    }
    for (qint64 row = mFirstShown; row <= mLastShown && row < count(); ++row) {
        if (ids.contains(mIDs[size_t(row)])) {
            // One call covers all changed rows in view; changed books elsewhere are read when
            // shown.
            showRows(mFirstShown, mLastShown);
            return;
        }
    }
}

void LibraryBookIDList::removeIDs(const QList<qint64>& ids)
{
    const QSet<qint64> gone(ids.cbegin(), ids.cend());
    for (const qint64 id : gone) {
        mCache.remove(id);
        mPending.remove(id);
    }
    mIDs.erase(std::remove_if(mIDs.begin(), mIDs.end(), [&gone](qint64 id) { return gone.contains(id); }), mIDs.end());
    // A sort under way holds the old ids and would bring the removed ones back.
    ++mGeneration;
    // Showing rows 5 to 9 of 10, with three removed, leaves 5 to 6.
    mLastShown = std::min(mLastShown, count() - 1);
}

void LibraryBookIDList::sortByColumn(int column, Qt::SortOrder order, std::function<void(bool sorted)> done)
{
    if (!mReaders) {
        done(false);
        return;
    }
    const quint64 generation = mGeneration;
    // The worker sorts this copy, while mIDs may change on its own thread.
    auto ids = std::make_shared<const std::vector<qint64>>(mIDs);
    const std::weak_ptr<bool> alive = mAlive;
    mReaders->start([this, alive, generation, ids, column, order, done = std::move(done)](AppDatabase* db) mutable {
        auto sorted = std::make_shared<std::vector<qint64>>();
        if (db) {
            // The answer is row numbers into the copy: ids 30, 10, 20 with rows 1, 2, 0 become 10,
            // 20, 30.
            const QList<qint64> rows = ListBooks::sortedLibraryRows(*ids, db, column, order);
            sorted->reserve(size_t(rows.size()));
            for (const qint64 row : rows)
                sorted->push_back((*ids)[size_t(row)]);
        }
        const bool read = db != nullptr;
        // Posted to the application object because the list may be gone by then; its members are
        // touched only after the check of alive.
        ThreadHandOver::invoke(qApp, [this, alive, generation, sorted, read, done = std::move(done)] {
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living)
                return;
            if (!read || generation != mGeneration) {
                done(false);
                return;
            }
            setIDs(std::move(*sorted));
            done(true);
        }, Qt::QueuedConnection);
    });
}

void LibraryBookIDList::pp_read(const std::vector<qint64>& ids, int priority,
                                std::function<void(const QList<AppBookRef>& books)> arrived)
{
    if (!mReaders) {
        // Nothing can be read: every id answers none, after the caller's turn.
        ThreadHandOver::invoke(this, [count = qsizetype(ids.size()), arrived = std::move(arrived)] {
            QList<AppBookRef> none;
            none.resize(count);
            arrived(none);
        }, Qt::QueuedConnection);
        return;
    }
    const std::weak_ptr<bool> alive = mAlive;
    const std::weak_ptr<AppDatabase> library = mLibrary;
    mReaders->start([alive, library, ids, arrived = std::move(arrived)](AppDatabase* db) mutable {
        {
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living)
                return;                              // no longer wanted
        }
        // Callers match books to ids by position, so nulls stay in this list and are left out only
        // of what is adopted.
        QList<AppBookRef> books = db ? LibraryBookLists(*db).basicBooksWithIDs(ids) : QList<AppBookRef>();
        // The window's library reads what the books read later.
        if (const std::shared_ptr<AppDatabase> owner = library.lock()) {
            QList<AppBookRef> made;
            for (const AppBookRef& book : books)
                if (book)
                    made.append(book);
            owner->adoptBooks(made);
        }
        ThreadHandOver::invoke(qApp, [alive, books = std::move(books), arrived = std::move(arrived)] {
            const std::shared_ptr<bool> living = alive.lock();
            if (living && *living)
                arrived(books);
        }, Qt::QueuedConnection);
    }, priority);
}
