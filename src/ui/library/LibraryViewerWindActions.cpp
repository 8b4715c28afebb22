// LibraryViewerWind: the books' pieces wired to the window (the book
// actions, the shelf's and the list's events, the openings) and the drops on
// the books views wired to their import.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryViewerWindHosts.h"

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
    mActions = new LibraryBookActions(this, mControls.LibraryTeque, mControls.ListResources);
    mActions->setHost(mHosts.get());
    mEvents = new LibraryBookEvents(this, mControls.LibraryTeque, mControls.ListResources, mFloatingViews);
    mEvents->setHost(mHosts.get());
    mOpenings = new LibraryBookOpenings(this);
    mOpenings->setHost(mHosts.get());
    // What is dropped on the shelf or the list is imported (LibraryDropImport).
    for (QWidget* view : {static_cast<QWidget*>(mControls.LibraryTeque), static_cast<QWidget*>(mControls.ListResources)})
        mDropImport->acceptDropsOn(view);
    if (QWidget* rows = mControls.ListResources->viewport())
        mDropImport->acceptDropsOn(rows);
}

bool LibraryViewerWind::Hosts::runMenuEntry(MenuItem& entry)
{
    return w.p_handleMenuAction(entry);
}

QList<AppBookCollectionRef> LibraryViewerWind::Hosts::collectionsForMenu()
{
    return w.mSideBar->collectionsForMenu();
}

void LibraryViewerWind::Hosts::showBusyOverlay()
{
    w.pp_showTaskOverlay(0);
}

void LibraryViewerWind::Hosts::closeBusyOverlay()
{
    w.pp_closeProgressView();
}

void LibraryViewerWind::Hosts::booksRemoved()
{
    w.pp_countBooks();
    w.mSideBar->showRowBooks();
}

void LibraryViewerWind::Hosts::writeEnded()
{
    w.pp_menusFollow();
}

void LibraryViewerWind::Hosts::selectionChanged(ZNTViewableItemCollector* view)
{
    if (w.mControls.PopoverMac && w.mControls.PopoverMac->isShown()) {
        w.mControls.PopoverMac->Close();
        w.mControls.PopoverMac->setContentViewController(std::nullopt);
        if (w.mCurBooksContainer == w.mControls.LibraryTeque)
            w.mControls.LibraryTeque->repaint();
    }
    if (w.mLibraryDB)
        w.p_guiHandleReportDisplay(false);
    w.mControls.BtnBookEditMetadata->setEnabled(view && view->selectedCount() > 0);
    if (w.mmBookDetails && view)
        w.mCards->showInDrawer(w.mmBookDetails, std::dynamic_pointer_cast<AppBook>(view->activeItem()));
    if (!w.mLibraryDB)
        w.pp_menusFollow();                          // else the status line's rewrite ran it
}

void LibraryViewerWind::Hosts::statusFollows()
{
    w.p_guiHandleReportDisplay(false);
}

void LibraryViewerWind::Hosts::removeBooks(const QList<AppBookRef>& books)
{
    w.mActions->removeBooks(books);
}

void LibraryViewerWind::Hosts::buildBookMenu(const MenuItemRef& menu, const QPoint& point, const AppBookRef& book)
{
    w.mActions->contextualMenu(menu, point, book);
}

void LibraryViewerWind::Hosts::read(const AppBookRef& book)
{
    w.mOpenings->read(book);
}

void LibraryViewerWind::Hosts::showBookForm(const QList<AppBookRef>& books)
{
    w.mForms->showBookForm(books);
}

void LibraryViewerWind::Hosts::startDrag(QDrag* drag)
{
    w.mOpenings->startDrag(drag);
}

void LibraryViewerWind::Hosts::countBooks()
{
    w.pp_countBooks();
}

void LibraryViewerWind::testOnlySetBookEvents(LibraryBookEvents* events)
{
    if (!events)
        return;
    events->setParent(this);
    events->setLibrary(mLibraryDB);
    events->setHost(mHosts.get());
    delete std::exchange(mEvents, events);
}

// ---- What the openings and the drops ask

AppDatabaseRef LibraryViewerWind::Hosts::libraryForImport()
{
    return w.mLibraryDB ? w.mLibraryDB : (w.mTask ? w.mTask->activeDB() : nullptr);
}

void LibraryViewerWind::Hosts::importStarting()
{
    w.pp_clearFocus();
    // A list query stops; a backup or an optimisation goes on.
    if (w.mTask && w.mTask->activeTask() != 0)
        w.mTask->kill();
}

QSize LibraryViewerWind::Hosts::windowSize()
{
    return w.bounds().size();
}

void LibraryViewerWind::Hosts::beginImport(const ImportRequest& request)
{
    w.mOpenings->beginImport(request);
}

bool LibraryViewerWind::Hosts::databaseBusy()
{
    return w.mTask && w.mTask->activeTask() != AppDatabaseTask::none;
}

void LibraryViewerWind::Hosts::beep()
{
    QApplication::beep();
}

void LibraryViewerWind::Hosts::importFurther(const QList<FolderItem>& items)
{
    AppShell* shell = AppShell::instance();
    if (!shell || !shell->booksImportDrop(&w, items))
        qWarning("The import pane took no further dropped items");
}

void LibraryViewerWind::Hosts::importFound(const ImportRequest& request)
{
    w.mOpenings->beginImport(request);
}

void LibraryViewerWind::testOnlySetBookOpenings(LibraryBookOpenings* openings)
{
    if (!openings)
        return;
    openings->setParent(this);
    openings->setHost(mHosts.get());
    delete std::exchange(mOpenings, openings);
}

