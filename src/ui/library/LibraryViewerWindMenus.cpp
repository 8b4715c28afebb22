// LibraryViewerWind: the commands its menu entries run and the facts the
// enabling pass reads (LibraryMenuState holds the table and the pass).
//
// Every window shows the one shared menu model, so only the window in front
// writes the entries; it does so before a menu shows and after each change
// that a shortcut could act on (a shortcut fires with no menu shown).
#include "ui/library/LibraryViewerWind.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/LibraryToolbar.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/MainMenuBar.h"

void LibraryViewerWind::pp_bindMenuCommands()
{
    LibraryMenuState::bind(mMenuHandlers, *this, LibraryMenuState::Siblings{mSideBar, mRequests});
}

// ---- The commands the entries run

void LibraryViewerWind::backUp()
{
    // Application-modal; a cancelled dialog starts nothing.
    const FolderItem folder = bundledApp().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the destination folder for the backup"), QString(), nullptr);
    if (!folder.isNull())
        mRequests->ask(AppDatabaseTask::BackupLibrary{folder}, QString());
}

void LibraryViewerWind::selectAll()
{
    ZNTViewableItemCollector* view = mCurBooksContainer;
    if (!view)
        return;
    view->selectAll();
    // The list reports its new selection; the shelf selects silently.
    if (view == mControls.LibraryTeque)
        selectionChanged(mControls.LibraryTeque);
}

void LibraryViewerWind::toggleWebServer()
{
    mToolbar->toggleWebServer();
}

void LibraryViewerWind::showView(BooksView view)
{
    p_guiHandleViewChange(view);
}

void LibraryViewerWind::toggleDrawer()
{
    pp_BookDrawerToggle();
}

void LibraryViewerWind::pp_menusFollow()
{
    if (!mClosed && MenuCommands::frontWindow() == this)
        enableMenuItems();
}

void LibraryViewerWind::enableMenuItems()
{
    LibraryMenuState::Facts facts;
    ZNTViewableItemCollector* view = mCurBooksContainer;
    facts.books = view;
    facts.shelfInFront = view && view == mControls.LibraryTeque;
    facts.listInFront = view && view == mControls.ListResources;
    // The first selected book: on the shelf the first one chosen.
    if (facts.shelfInFront && !mControls.LibraryTeque->itemsIndexesSelected().isEmpty())
        facts.firstSelected = mControls.LibraryTeque->itemAtIndex(mControls.LibraryTeque->itemsIndexesSelected().first());
    else if (view)
        facts.firstSelected = view->activeItem();
    facts.hasLibrary = mLibraryDB != nullptr;
    facts.collectionsListed = mSideBar->hasCollectionsForMenu();
    facts.organizeType = mSideBar->type();
    LibraryMenuState::enable(facts);
}
