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
    LibraryMenuState::Commands commands;
    commands.dispatch = [this](MenuItem& entry) { return p_handleMenuAction(entry); };
    commands.organizeBy = [this](const QString& type) { mSideBar->chooseOrganizeBy(type); };
    commands.newCollectionFromSelection = [this] { mSideBar->linkSelectedBooks(nullptr); };
    commands.backup = [this] {
        // Application-modal; a cancelled dialog starts nothing.
        const FolderItem folder = bundledApp().localizedDialogChooseFolder(
            QStringLiteral("Please, choose the destination folder for the backup"), QString(), nullptr);
        if (!folder.isNull())
            mRequests->ask(AppDatabaseTask::BackupLibrary{folder}, QString());
    };
    commands.optimize = [this] { mRequests->ask(AppDatabaseTask::OptimizeLibrary{}, QString()); };
    commands.selectAll = [this] {
        if (!mCurBooksContainer)
            return;
        mCurBooksContainer->selectAll();
        // The list reports its new selection; the shelf selects silently.
        if (mCurBooksContainer == mLibraryTeque)
            mHosts->selectionChanged(mLibraryTeque);
    };
    commands.toggleWebServer = [this] { p_toggleWebServer(); };
    commands.showView = [this](qint64 view) { p_guiHandleViewChange(view); };
    commands.toggleDrawer = [this] { pp_BookDrawerToggle(); };
    LibraryMenuState::bind(mMenuHandlers, commands);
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
    facts.shelfInFront = view && view == mLibraryTeque;
    facts.listInFront = view && view == mListResources;
    // The first selected book: on the shelf the first one chosen.
    if (facts.shelfInFront && !mLibraryTeque->itemsIndexesSelected().isEmpty())
        facts.firstSelected = mLibraryTeque->itemAtIndex(mLibraryTeque->itemsIndexesSelected().first());
    else if (view)
        facts.firstSelected = view->activeItem();
    facts.hasLibrary = mLibraryDB != nullptr;
    facts.collectionsListed = mSideBar->hasCollectionsForMenu();
    facts.organizeType = mSideBar->type();
    LibraryMenuState::enable(facts);
}
