#pragma once
// LibraryViewReads: what a library window's books views read on the
// library's own readers (AppLibraryReaders, the window's): the rows of a
// long list answered as ids (LibraryBookIDList) shown by the view in
// front, the book count (the placard follows), the side bar's author list
// read ahead in a large library, and the holding of new readers' first
// reads until the window's first frame.
//
// The count and the read ahead run on a reader's worker and report through
// the event loop; a report for readers gone (another library bound, the
// window closing) is dropped. A child of its window.
//
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "ui/library/LibraryPieceRef.h"

#include <QObject>
#include <memory>
#include <span>

class AppLibraryReaders;
class LibraryBookIDList;
class LibraryCards;
class ListBooks;
class QWidget;
class ReportView;
class ZNTShelfView;
class ZNTViewableItemCollector;

// What the window's other pieces call on its views' reads.
class LibraryViewReadsCalls {
public:
    // The book count is read again (the placard, the search field and the slider follow).
    virtual void countBooks() = 0;

protected:
    ~LibraryViewReadsCalls() = default;
};

class LibraryViewReads : public QObject, public LibraryViewReadsCalls {
public:
    // What the reads ask of their window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front; none before a library is bound.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
        // The drawer's book view; none while the drawer is shut.
        virtual ReportView* bookDetails() const = 0;
        // Closed, perhaps not yet deleted.
        virtual bool isClosed() const = 0;
    };

    // The sibling pieces the reads call: the placard and the drawer are the cards'.
    struct Siblings {
        LibraryPieceRef<LibraryCards> cards;
    };

    // The window's members the reads use; they outlive this.
    struct Widgets {
        QWidget* window = nullptr;                  // whose first frame the reads wait for
        ZNTShelfView* shelf = nullptr;
        ListBooks* list = nullptr;
    };

    LibraryViewReads(const Widgets& widgets, Host& host, const Siblings& siblings, QObject* window);
    ~LibraryViewReads() override;

    // New readers (the window's, which outlive their use here): their first
    // reads wait for the window's next frame, at most kReadsHeldAtMostMs;
    // the author list and the first books drawn are theirs to come.
    void readersChanged(AppLibraryReaders* readers);
    static constexpr int kReadsHeldAtMostMs = 500;
    // A list of ids is read with the readers and database from now on.
    void bind(const AppDatabaseRef& database);
    // The views let go of the rows and the rows and readers go (the window closing).
    void release();

    // The rows of a long list answered as ids; none before a library is bound.
    LibraryBookIDList* rows() const { return mBookRows.get(); }
    // The view in front shows the ids as its rows (the other one lets go of them).
    void showRows(std::span<const qint64> ids);
    // The views show none of the rows.
    void forgetRows();
    // The first books of these readers are drawn: the author list may be read ahead.
    void booksDrawn();

    // The book count, read again on a reader's worker; the placard follows.
    void countBooks() override;
    quint64 booksCount() const { return mBooksCount; }

private:
    void pp_holdReadsUntilPainted();
    void pp_readAuthorsAhead();
    void pp_rowsArrived();

    const Widgets mWidgets;
    Host& mHost;
    const Siblings mSiblings;
    AppLibraryReaders* mReaders = nullptr;
    std::unique_ptr<LibraryBookIDList> mBookRows;
    quint64 mBooksCount = 0;
    bool mAuthorsReadAhead = false;                  // these readers have read the author list ahead
    bool mBooksDrawn = false;                        // the first books of these readers are drawn
};
