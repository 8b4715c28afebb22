// LibraryViewerWind: the books' pieces wired to the window (the book
// actions, the shelf's and the list's events, the openings) and the drops on
// the books views wired to their import.
#include "ui/library/LibraryViewerWind.h"

#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/GuardedCall.h"

#include <QPointer>
#include <utility>

// ---- The books' pieces

void LibraryViewerWind::pp_bindBookPieces()
{
    if (!mActions) {
        mActions = new LibraryBookActions(this, mLibraryTeque, mListResources);
        mEvents = new LibraryBookEvents(this, mLibraryTeque, mListResources, mFloatingViews, mSideBar);
        mOpenings = new LibraryBookOpenings(this);
        // What is dropped on the shelf or the list is imported (LibraryDropImport).
        mDropImport->beginImport = [this](const QVariant& source, qint64 kind) {
            mOpenings->beginImport(source, kind);
        };
        mDropImport->busy = [this] { return mTask && mTask->activeTask() != AppDatabaseTask::none; };
        for (QWidget* view : {static_cast<QWidget*>(mLibraryTeque), static_cast<QWidget*>(mListResources)})
            mDropImport->acceptDropsOn(view);
        if (QWidget* rows = mListResources->viewport())
            mDropImport->acceptDropsOn(rows);
    }
    const auto inFront = [this] { return mCurBooksContainer; };

    mActions->booksInFront = inFront;
    mActions->dispatch = [this](MenuItem& entry) { return p_handleMenuAction(entry); };
    mActions->collectionsForMenu = [this] { return mSideBar->collectionsForMenu(); };
    mActions->showOverlay = [this] { pp_showTaskOverlay(0); };
    mActions->closeOverlay = [this] { pp_closeProgressView(); };
    mActions->booksRemoved = [this] {
        pp_countBooks();
        mSideBar->showRowBooks();
    };
    mActions->writeEnded = [this] { pp_menusFollow(); };

    mEvents->booksInFront = inFront;
    mEvents->selectionChanged = [this](ZNTViewableItemCollector* container) {
        if (mPopoverMac && mPopoverMac->isShown()) {
            mPopoverMac->Close();
            mPopoverMac->setContentViewController(std::nullopt);
            if (mCurBooksContainer == mLibraryTeque)
                mLibraryTeque->repaint();
        }
        if (mLibraryDB)
            p_guiHandleReportDisplay(false);
        mBtnBookEditMetadata->setEnabled(container && container->selectedCount() > 0);
        if (mmBookDetails && container)
            mCards->showInDrawer(mmBookDetails, std::dynamic_pointer_cast<AppBook>(container->activeItem()));
        if (!mLibraryDB)
            pp_menusFollow();                        // else the status line's rewrite ran it
    };
    mEvents->statusFollows = [this] { p_guiHandleReportDisplay(false); };
    mEvents->removeBooks = [this](const QList<AppBookRef>& books) { mActions->removeBooks(books); };
    mEvents->bookMenu = [this](const MenuItemRef& menu, const QPoint& point, const AppBookRef& book) {
        mActions->contextualMenu(menu, point, book);
    };
    mEvents->read = [this](const AppBookRef& book) { mOpenings->read(book); };
    mEvents->showForm = [this](const QList<AppBookRef>& books) { mForms->showBookForm(books); };
    mEvents->startDrag = [this](QDrag* drag) { mOpenings->startDrag(drag); };
    mEvents->countBooks = [this] { pp_countBooks(); };

    mOpenings->library = [this] { return mLibraryDB ? mLibraryDB : (mTask ? mTask->activeDB() : nullptr); };
    mOpenings->importStarting = [this] {
        pp_clearFocus();
        // A list query stops; a backup or an optimisation goes on.
        if (mTask && mTask->activeTask() != 0)
            mTask->kill();
    };
    mOpenings->windowSize = [this] { return bounds().size(); };
}

void LibraryViewerWind::testOnlySetBookEvents(LibraryBookEvents* events)
{
    if (!events)
        return;
    events->setParent(this);
    events->setLibrary(mLibraryDB);
    delete std::exchange(mEvents, events);
    pp_bindBookPieces();
}

void LibraryViewerWind::testOnlySetBookOpenings(LibraryBookOpenings* openings)
{
    if (!openings)
        return;
    openings->setParent(this);
    delete std::exchange(mOpenings, openings);
    pp_bindBookPieces();
}

