// LibraryViewerWind: the commands its menu entries run and the facts the
// enabling pass reads (LibraryMenuState holds the table and the pass).
//
// Every window shows the one shared menu model, so only the window in front
// writes the entries; it does so before a menu shows and after each change
// that a shortcut could act on (a shortcut fires with no menu shown).
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryViewerWindHosts.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/MainMenuBar.h"

void LibraryViewerWind::pp_bindMenuCommands()
{
    LibraryMenuState::bind(mMenuHandlers, *mHosts);
}

// ---- The commands the entries run

void LibraryViewerWind::Hosts::organizeBy(const QString& type)
{
    w.mSideBar->chooseOrganizeBy(type);
}

void LibraryViewerWind::Hosts::newCollectionFromSelection()
{
    w.mSideBar->linkSelectedBooks(nullptr);
}

void LibraryViewerWind::Hosts::backUp()
{
    // Application-modal; a cancelled dialog starts nothing.
    const FolderItem folder = bundledApp().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the destination folder for the backup"), QString(), nullptr);
    if (!folder.isNull())
        w.mRequests->ask(AppDatabaseTask::BackupLibrary{folder}, QString());
}

void LibraryViewerWind::Hosts::optimize()
{
    w.mRequests->ask(AppDatabaseTask::OptimizeLibrary{}, QString());
}

void LibraryViewerWind::Hosts::selectAll()
{
    ZNTViewableItemCollector* view = w.mCurBooksContainer;
    if (!view)
        return;
    view->selectAll();
    // The list reports its new selection; the shelf selects silently.
    if (view == w.mControls.LibraryTeque)
        selectionChanged(w.mControls.LibraryTeque);
}

void LibraryViewerWind::Hosts::toggleWebServer()
{
    w.p_toggleWebServer();
}

void LibraryViewerWind::Hosts::showView(BooksView view)
{
    w.p_guiHandleViewChange(view);
}

void LibraryViewerWind::Hosts::toggleDrawer()
{
    w.pp_BookDrawerToggle();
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
