// LibrarySideBar: the changes made elsewhere that its rows follow, and the
// Add To Collection submenu.
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibrarySideBarRows.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/TextCollation.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/gui/PictureFile.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/BookDetail.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "services/AppBookFiles.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/FormFileExport.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace LibrarySideBarRows;

namespace {

// Records read on a reader belong to the window's library from now on.
void adoptSideBarRecord(const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner,
                        const std::shared_ptr<ZNTDatabaseLib::ZNTDBStorable>& record)
{
    // A record without an owner stays without one, and one that already belongs to this library is
    // not set again.
    if (record && record->owner() && record->owner() != owner)
        record->setOwner(owner);
}

// Called inside a read, before its result is queued for the side bar, so the rows and the submenu
// receive records that already name the window's library. A new kind of record hanging on a
// collection needs its own pass here.
void adoptSideBarCollections(const AppDatabaseRef& library, const QList<AppBookCollectionRef>& collections)
{
    // Converted once to the base pointer, so that every record is compared with, and given, the
    // same type of owner.
    const std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner = library;
    for (const AppBookCollectionRef& c : collections) {
        if (!c)
            continue;
        adoptSideBarRecord(owner, c->collection());
        adoptSideBarRecord(owner, c->location());
        for (const auto& note : c->annotations())
            adoptSideBarRecord(owner, note);
        for (const auto& review : c->availableReviews())
            adoptSideBarRecord(owner, review);
    }
}

// A contributor has two records to hand over, its own and its location; either may be null.
void adoptSideBarContributors(const AppDatabaseRef& library, const QList<AppBookContributorRef>& contributors)
{
    const std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner = library;
    for (const AppBookContributorRef& c : contributors) {
        if (!c)
            continue;
        adoptSideBarRecord(owner, c->contributor());
        adoptSideBarRecord(owner, c->location());
    }
}

// The submenu's entry for a collection (the one saved or removed elsewhere).
CollectionListEntry collectionEntryOf(const AppBookCollection& collection)
{
    // The record is dereferenced untested: the caller must have checked that the collection has
    // one, as pp_collectionMenuChanged does.
    const DBCollection& record = *collection.collection();
    const QString sort = record.sort();
    // A sort text that only repeats the title is left empty in the entry. Title "Poems" with sort
    // "Poems" gives an empty text, while "The Sea" with sort "Sea, The" keeps "Sea, The".
    return {record.id(), record.title(), sort == record.title() ? QString() : sort, record.uid(), record.pictureID()};
}

} // namespace

// ---- Changes made elsewhere

void LibrarySideBar::showCollection(const QString& title)
{
    // Looks only at removable rows that hold a collection, so a heading or a contributor with the
    // same text does not count. Case is ignored: "poetry" finds the row "Poetry".
    const auto shown = [this](const QString& title) {
        for (qint64 row = 0; row < mW.list->rowCount(); ++row) {
            if (mW.list->rowRemovable(row) && isCollectionData(mW.list->rowUserData(row))
                && mW.list->rowText(row).compare(title, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // The cheap tests come first: no read is started for an empty title or for a row already
    // there.
    if (title.isEmpty() || shown(title) || !mReaders || !mLibrary)
        return;
    // The library is captured by value, so the read has its own reference and does not touch
    // mLibrary from the reader.
    pp_readThenShow([this, library = mLibrary, title, shown](AppDatabase* db) -> std::function<void()> {
        // Without a database the result is null, the read returns an empty function and no row is
        // added.
        AppBookCollectionRef found = db ? db->collection(title, BookDetail::Cover) : nullptr;
        if (!found || !found->collection())
            return {};
        adoptSideBarCollections(library, {found});
        return [this, found, shown, title] {
            // Asked twice, or added meanwhile: one row.
            if (shown(title))
                return;
            pp_insertCollectionInOrder(found);
            pp_collectionMenuChanged(found, false);
        };
    });
}

void LibrarySideBar::collectionsChanged(const QVariant& data)
{
    // Only a list is accepted; any other data leaves the rows and the submenu as they are. Items
    // in it that hold no collection are skipped one by one.
    if (data.metaType() != QMetaType::fromType<QVariantList>())
        return;
    for (const QVariant& item : data.toList()) {
        const auto collection = variantObject<AppBookCollection>(item);
        if (!collection || !collection->collection())
            continue;
        // The cover file is written off the interface thread.
        QThreadPool::globalInstance()->start(
            ThreadHandOver::task([collection] { AppBookFiles().bookCoverSave(collection); }));
        // The row is looked up by record id, not by title, so a collection that was just renamed
        // is still found under its old text.
        const qint64 row = sideBarRowStandingFor<AppBookCollection>(mW.list, collection->collection()->id());
        if (row >= 0) {
            // Must be worked out before setRowText below, after which the two texts would be equal
            // and the submenu would keep the old name.
            const bool renamed = mW.list->rowText(row) != collection->collection()->title();
            // The row holds the saved collection from now on (its entry as
            // read would give the old sort text).
            if (isCollectionEntry(mW.list->rowUserData(row)))
                mW.list->setRowUserData(row, objectVariant(collection));
            mW.list->setRowText(row, collection->collection()->title());
            // A collection that comes without a picture leaves the row's present one alone.
            if (!collection->image().isNull())
                mW.list->setRowPicture(row, collection->image());
            // The submenu shows titles only, so a save that kept the title does not rebuild it.
            if (renamed)
                pp_collectionMenuChanged(collection, false);
            continue;
        }
        // A new row only among collections, in its place as in the submenu.
        if (sideBarSameText(mType, "collection"))
            pp_insertCollectionInOrder(collection);
        // Reached for a collection without a row. The submenu follows it whatever type of rows the
        // side bar is showing.
        pp_collectionMenuChanged(collection, false);
    }
}

void LibrarySideBar::contributorChanged(const QVariant& data)
{
    const auto contributor = variantObject<AppBookContributor>(data);
    if (!contributor || !contributor->contributor())
        return;
    // A contributor without a row is ignored: this method updates rows and adds none.
    const qint64 row = sideBarRowStandingFor<AppBookContributor>(mW.list, contributor->contributor()->id());
    if (row < 0)
        return;
    // The form's contributor holds its picture (or none, when it was removed).
    mW.list->setRowPicture(row, contributor->image());
    mW.list->setRowText(row, contributor->contributor()->name());
}

// Calls then at most once. With no stored record to read, or nothing to read it with, then runs at
// once with the object given; otherwise it runs later, after the read. A null contributor, or a
// record gone by the time of the read, means no call, so callers must not count on one.
void LibrarySideBar::pp_readWholeContributor(const AppBookContributorRef& contributor,
                                             std::function<void(const AppBookContributorRef&)> then)
{
    if (!contributor || !contributor->existsInDB() || !mReaders || !mLibrary) {
        if (contributor)
            then(contributor);
        return;
    }
    // Id and role are copied out here, so the reader works on plain values and not on the object
    // the row holds.
    const qint64 id = contributor->contributor()->id();
    const QString role = contributor->role;
    pp_readThenShow([library = mLibrary, id, role, then = std::move(then)](AppDatabase* db) -> std::function<void()> {
        const AppBookContributorRef whole = db ? db->contributorByID(id, role) : nullptr;
        if (!whole)
            return {};                               // removed meanwhile: nothing to show
        adoptSideBarContributors(library, {whole});
        return [whole, then] { then(whole); };
    });
}

// Follows the same contract as pp_readWholeContributor, but the id alone identifies the record,
// and a result without its record counts as gone.
void LibrarySideBar::pp_readWholeCollection(const AppBookCollectionRef& collection,
                                            std::function<void(const AppBookCollectionRef&)> then)
{
    if (!collection || !collection->existsInDB() || !mReaders || !mLibrary) {
        if (collection)
            then(collection);
        return;
    }
    const qint64 id = collection->collection()->id();
    pp_readThenShow([library = mLibrary, id, then = std::move(then)](AppDatabase* db) -> std::function<void()> {
        const AppBookCollectionRef whole = db ? db->collectionByID(id) : nullptr;
        if (!whole || !whole->collection())
            return {};                               // removed meanwhile: nothing to show
        adoptSideBarCollections(library, {whole});
        return [whole, then] { then(whole); };
    });
}

// Splits a job in two: read runs on a reader with its database and returns the step that shows the
// result, which is queued back to this object. An empty function means there is nothing to show.
// Widgets and members belong in the returned step, not in read.
void LibrarySideBar::pp_readThenShow(std::function<std::function<void()>(AppDatabase*)> read)
{
    // Copied so that the queued step can name the readers it came from; mReaders may have changed
    // by then.
    AppLibraryReaders* readers = mReaders;
    readers->start([this, readers, read = std::move(read)](AppDatabase* db) {
        std::function<void()> show = read(db);
        if (!show)
            return;
        ThreadHandOver::invoke(
            this,
            [this, readers, show = std::move(show)] {
                // Asked on arrival, before show touches anything, because the side bar may have
                // moved on while the read was running.
                if (!pp_alive(readers))
                    return;
                runGuarded(QStringLiteral("side bar command"), show);
            },
            Qt::QueuedConnection);
    });
}

// ---- The Add To Collection submenu

void LibrarySideBar::pp_rebuildCollectionsMenu()
{
    // The submenu is the front window's: another window's library never shows in it.
    if (!mWindow || MenuCommands::frontWindow() != mWindow)
        return;
    // The menu bar is shared between windows, so the item is looked up each time and not kept.
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    if (!head)
        return;
    head->removeAll();
    // The mark for the old first entry goes with the old entries; the loop sets it again on the
    // first one it appends. An empty list leaves it unset.
    mMenuFirstEntry.reset();
    for (const CollectionListEntry& c : std::as_const(mMenuEntries)) {
        // The entry's collection is made when it is chosen.
        MenuItemRef entry = MenuItem::create(MenuItem::literal(c.title), c.id);
        // The handler takes its own copy of the entry: c refers into mMenuEntries, which a later
        // read or change replaces while the menu item still exists.
        entry->actionHandler = [this, c](MenuItem&) {
            linkSelectedBooks(pp_collectionOf(c, c.title));
            return true;
        };
        head->append(entry);
        if (mMenuFirstEntry.expired())
            mMenuFirstEntry = entry;
    }
    head->submenu = true;
    head->enabled = head->count() > 0;
    head->sync();
}

void LibrarySideBar::forgetCollectionsMenu()
{
    ++mMenuGeneration;                               // a read still running is dropped
    mMenuEntries.clear();
    // Takes the mark and clears it in one step. The lock gives null when the entry is already
    // gone, which counts as nothing of ours to remove.
    const MenuItemRef first = std::exchange(mMenuFirstEntry, {}).lock();
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    // The submenu is recognised as this side bar's own by its first entry, compared by identity
    // and not by title, since two libraries can hold collections of the same name.
    if (!first || !head || head->count() == 0 || head->child(0) != first)
        return;                                      // another window has filled it since
    head->removeAll();
    head->enabled = false;
    head->sync();
}

void LibrarySideBar::fillCollectionsMenu()
{
    // The entries already known are shown at once; the read below replaces them when it is done.
    pp_rebuildCollectionsMenu();
    AppLibraryReaders* readers = mReaders;
    if (!readers || !mLibrary)
        return;
    // Each fill takes a new number. If this one takes 5 and another change raises the counter to 6
    // before the read is back, the result marked 5 is dropped.
    const quint64 generation = ++mMenuGeneration;
    readers->start([this, readers, generation](AppDatabase* db) {
        if (!db)
            return;
        const QList<CollectionListEntry> collections = AppLibraryReaders::collectionEntries(*db, QString());
        ThreadHandOver::invoke(
            this,
            [this, readers, generation, collections] {
                if (!pp_alive(readers) || generation != mMenuGeneration)
                    return;
                mMenuEntries = collections;
                pp_rebuildCollectionsMenu();
            },
            Qt::QueuedConnection);
    });
}

void LibrarySideBar::pp_collectionMenuChanged(const AppBookCollectionRef& collection, bool removed)
{
    if (!collection || !collection->collection())
        return;
    const qint64 id = collection->collection()->id();
    QList<CollectionListEntry>& list = mMenuEntries;
    // The old entry goes first, so that a renamed collection is listed once and moves to the place
    // of its new sort text.
    list.removeIf([id](const CollectionListEntry& c) { return c.id == id; });
    if (!removed && id != 0) {
        const QString key = collectionSortKey(collection);
        // Finds the first entry that sorts after the new one; this relies on the list being in
        // sort order already. With "Art", "Poetry" and "Travel", "History" goes before "Poetry"
        // and "Zoology" to the end. An equal key goes after those already there.
        const auto at = std::find_if(list.begin(), list.end(), [&key](const CollectionListEntry& c) {
            return TextCollation::compare(c.sortKey(), key) > 0;
        });
        list.insert(at, collectionEntryOf(*collection));
    }
    // A read of the whole list still going would bring the old names back.
    ++mMenuGeneration;
    // While another window is in front this returns early, but mMenuEntries is already up to date
    // for the next rebuild.
    pp_rebuildCollectionsMenu();
}
