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
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"

#include <QApplication>
#include <QPointer>
#include <utility>

// ---- The books' pieces

void LibraryViewerWind::pp_bindBookPieces()
{
    // The siblings are handed over as the window's own members, so a piece put in place later
    // through a testOnlySet method is the one the book actions and events reach.
    mActions = std::make_unique<LibraryBookActions>(this, mControls.LibraryTeque, mControls.ListResources, *this,
                                                    LibraryBookActions::Siblings{mSideBar});
    mEvents = std::make_unique<LibraryBookEvents>(this, mControls.LibraryTeque, mControls.ListResources, mFloatingViews,
                                                  *this,
                                                  LibraryBookEvents::Siblings{mActions, mOpenings, mForms, mSideBar});
    pp_acceptDrops();
}

// Runs when the pieces are wired and again whenever the drop import is replaced, because the views
// have to be handed to the new object.
void LibraryViewerWind::pp_acceptDrops()
{
    // What is dropped on the shelf or the list is imported (LibraryDropImport).
    for (QWidget* view : {static_cast<QWidget*>(mControls.LibraryTeque), static_cast<QWidget*>(mControls.ListResources)})
        mDropImport->acceptDropsOn(view);
    // Qt delivers the drag events of a scrolling view to its viewport, so the list's rows are
    // registered besides the list itself.
    if (QWidget* rows = mControls.ListResources->viewport())
        mDropImport->acceptDropsOn(rows);
}

bool LibraryViewerWind::runMenuEntry(MenuItem& entry)
{
    return p_handleMenuAction(entry);
}

void LibraryViewerWind::showBusyOverlay()
{
    // Takes the same path as a run of the database task, with 0 in place of a task number.
    runBegins(0);
}

void LibraryViewerWind::booksRemoved()
{
    // A removal leaves both the total and the books listed for the side bar's current row out of
    // date, so both are read again.
    countBooks();
    mSideBar->showRowBooks();
}

void LibraryViewerWind::writeEnded()
{
    pp_menusFollow();
}

// view may be null: the metadata button is then disabled and the drawer keeps its book.
void LibraryViewerWind::selectionChanged(ZNTViewableItemCollector* view)
{
    // An open popover is closed and its content let go before anything else follows the new
    // selection; the shelf is repainted only when it is the view in front.
    if (mControls.PopoverMac && mControls.PopoverMac->isShown()) {
        mControls.PopoverMac->Close();
        mControls.PopoverMac->setContentViewController(std::nullopt);
        if (mCurBooksContainer == mControls.LibraryTeque)
            mControls.LibraryTeque->repaint();
    }
    // The menus follow once on either path: through the status line with a library, by the direct
    // call at the end without one.
    if (mLibraryDB)
        p_guiHandleReportDisplay(false);
    mControls.BtnBookEditMetadata->setEnabled(view && view->selectedCount() > 0);
    // An active item that is no AppBook makes the cast yield null, and the drawer is asked to show
    // that null book.
    if (mmBookDetails && view)
        mCards->showInDrawer(mmBookDetails, std::dynamic_pointer_cast<AppBook>(view->activeItem()));
    if (!mLibraryDB)
        pp_menusFollow();                          // else the status line's rewrite ran it
}

void LibraryViewerWind::statusFollows()
{
    p_guiHandleReportDisplay(false);
}

void LibraryViewerWind::testOnlySetBookEvents(LibraryBookEvents* events)
{
    // Null leaves the window's own events in place.
    if (!events)
        return;
    events->setParent(this);
    // A library bound earlier was given to the old events only, so the new ones receive it here;
    // it is null when none is bound yet.
    events->setLibrary(mLibraryDB);
    mEvents.reset(events);
}

// ---- What the openings and the drops ask

AppDatabaseRef LibraryViewerWind::libraryForImport()
{
    // Before the library is bound, the database the task has active is used; with neither, the
    // result is null.
    return mLibraryDB ? mLibraryDB : (mTask ? mTask->activeDB() : nullptr);
}

void LibraryViewerWind::importStarting()
{
    clearKeyboardFocus();
    // A list query stops; a backup or an optimisation goes on.
    if (mTask && mTask->activeTask() != 0)
        mTask->kill();
}

QSize LibraryViewerWind::windowSize()
{
    // The content area's size, without the menu bar or the window's frame.
    return bounds().size();
}

bool LibraryViewerWind::databaseBusy()
{
    // Any run counts, a backup or optimisation as much as a list query; without a task the answer
    // is false.
    return mTask && mTask->activeTask() != AppDatabaseTask::none;
}

void LibraryViewerWind::beep()
{
    QApplication::beep();
}

void LibraryViewerWind::importFurther(const QList<FolderItem>& items)
{
    // Without a shell, or when it declines, the items are not imported and only the warning tells
    // of it.
    AppShell* shell = AppShell::instance();
    if (!shell || !shell->booksImportDrop(this, items))
        qWarning("The import pane took no further dropped items");
}

void LibraryViewerWind::testOnlySetBookOpenings(LibraryBookOpenings* openings)
{
    if (!openings)
        return;
    openings->setParent(this);
    mOpenings.reset(openings);
}

void LibraryViewerWind::testOnlySetDropImport(LibraryDropImport* drops)
{
    if (!drops)
        return;
    drops->setParent(this);
    drops->setLibrary(mLibraryDB);
    // Deletes the previous drop import, so the views are registered again right after, with the
    // new one.
    mDropImport.reset(drops);
    pp_acceptDrops();
}

