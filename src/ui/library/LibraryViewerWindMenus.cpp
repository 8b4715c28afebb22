// LibraryViewerWind: the facts the enabling pass reads (LibraryMenuState
// holds the table and the pass; LibraryCommands runs the commands and binds
// the table).
//
// Every window shows the one shared menu model, so only the window in front
// writes the entries; it does so before a menu shows and after each change
// that a shortcut could act on (a shortcut fires with no menu shown).
#include "ui/library/LibraryViewerWind.h"

#include "base/LocalizedText.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/MainMenuBar.h"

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
