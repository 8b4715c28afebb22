/*
 * Shows details of a library's items in one shared popover, in panels floating over the content
 * area, and in the drawer, and covers an empty library with a start placard. Items that must be
 * read first go to a worker of the window's readers, and the answer is queued back to this
 * object's thread. There it is dropped if the window was released, the readers were exchanged, or
 * a newer request raised the matching generation counter. Views are registered with the shared
 * floating views, whose cleanup clears the way for the next one.
 */
#include "ui/library/LibraryCards.h"

#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "platform/cocoa/ZNTNSViewController.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopoverable.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryPopoverPlacement.h"
#include "ui/library/LibraryReportView.h"
#include "ui/library/ListBooks.h"
#include "ui/library/NewLibraryStartView.h"
#include "ui/shared/FieldEditing.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/ReportView.h"

#include <QSlider>

namespace Placement = LibraryPopoverPlacement;
using ZNTMacWindows::ZNTNSPopover;

namespace {

// A panel names its item through these properties (frozen: the panel classes declare them).
constexpr const char* kSummaryItem = "data";
constexpr const char* kReviewsSource = "source";

} // namespace

LibraryCards::LibraryCards(const Parts& parts, FloatingViews& views, Host& host, const Siblings& siblings,
                           QObject* parent)
    : QObject(parent), mParts(parts), mViews(views), mHost(host), mSiblings(siblings)
{
}

LibraryCards::~LibraryCards() = default;

void LibraryCards::setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers)
{
    // Reads already under way on other readers are not stopped here; pp_readersStill() turns their
    // answers away when they arrive.
    mLibrary = library;
    mReaders = readers;
}

void LibraryCards::release()
{
    // Nothing sets this back. Answers still queued are dropped, and showCard() stops after its
    // sweep of the floating views.
    mReleased = true;
}

ZNTViewableItemCollector* LibraryCards::pp_front() const
{
    return mHost.booksInFront();
}

bool LibraryCards::pp_readersStill(AppLibraryReaders* readers) const
{
    return !mReleased && mReaders == readers;
}

// ---- The information cards

void LibraryCards::showRowCard(const RowRecord& record, const QPoint& point)
{
    // The record holds one of several kinds of item; whichever it is gets wrapped as a variant,
    // and showCard() finds the kind again from that.
    showCard(std::visit([](const auto& whole) { return objectVariant(whole); }, record), point);
}

void LibraryCards::showCard(const QVariant& item, const std::optional<QPoint>& point)
{
    // The sweep comes before the check for none, so a request without an item still clears the
    // floating views.
    mViews.cleanup();
    if (variantIsNone(item))
        return;
    // -1 stands for no shelf cell. Only a card on the shelf sets another value, further down.
    mCardCell = -1;
    if (mReleased)
        return;
    closePopover();
    if (const AppBookRef book = variantObject<AppBook>(item)) {
        // A book's card points at its cell; with no cell under the point there is nothing to point at.
        ZNTViewableItemCollector* front = pp_front();
        if (!front || !point)
            return;
        const QRect cell = front->cellBoxForXY(*point);
        if (cell.isNull())
            return;
        // Both sides are compared as collector pointers, since that base may lie at a different
        // address than the start of the widget object.
        const bool onShelf = front == static_cast<ZNTViewableItemCollector*>(mParts.shelf);
        if (!onShelf && front != static_cast<ZNTViewableItemCollector*>(mParts.list))
            return;
        auto* card = new ReportView;
        // The size must be set before pp_showPopover(), which takes the popover's content size
        // from the card.
        card->resize(kBookCardSize);
        card->display(item, true, false);
        if (onShelf) {
            // Kept so that popoverWillClose() knows which cell to redraw.
            mCardCell = front->activeItemIndex();
            // The popover is anchored to the content area here, not to the shelf, so the placement
            // also needs the shelf's origin in content coordinates.
            const QPoint shelf = mParts.shelf->mapTo(mParts.content, QPoint(0, 0));
            pp_showPopover(card, mParts.content, Placement::forShelfCell(cell, shelf),
                           ZNTNSPopover::NSPopoverBehaviorApplicationDefined, std::nullopt);
        } else {
            pp_showPopover(card, mParts.list, Placement::forListCell(cell), ZNTNSPopover::NSPopoverBehaviorSemitransient,
                           ZNTNSPopover::NSPopoverAppearanceHUD);
        }
        return;
    }
    if (variantObject<AppDatabase>(item)) {
        // The library card always shows this window's library.
        auto* card = new LibraryReportView;
        // The item passed in serves to choose this branch; its own library is not looked at.
        card->setSource(mLibrary);
        card->resize(kLibraryCardSize);
        pp_showPopover(card, mParts.libraryButton, std::nullopt, ZNTNSPopover::NSPopoverBehaviorApplicationDefined,
                       ZNTNSPopover::NSPopoverAppearanceHUD);
        return;
    }
    // A collection, a contributor or any other value: the side-bar row at the point.
    auto* card = new ReportView;
    card->resize(kBookCardSize);
    card->display(item, true, true);
    ZNTSideBarList* rows = mParts.sideBar;
    // The point is in content coordinates: with the side bar's top at 50, a point at y 200 becomes
    // 150. Without a point the placement gets 0, the top of the side bar.
    const int y = point ? rows->mapFrom(mParts.content, *point).y() : 0;
    pp_showPopover(card, rows, Placement::forSideBarRow(y, rows->width(), rows->defaultRowHeight()),
                   ZNTNSPopover::NSPopoverBehaviorSemitransient, ZNTNSPopover::NSPopoverAppearanceHUD);
}

void LibraryCards::pp_showPopover(QWidget* card, QWidget* anchor, const std::optional<Placement::Anchor>& place,
                                  qint64 behavior, std::optional<qint64> appearance)
{
    ZNTNSPopover* popover = mParts.popover;
    // A card that can work with its popover gets a guarded pointer, which turns null if the
    // popover is destroyed first.
    if (auto* popoverable = dynamic_cast<ZNTPopoverable*>(card))
        popoverable->setNsPopoverRef(QPointer<QObject>(popover));
    mViews.handle(card, false);
    // Parked out of sight at its own size; the popover takes it from here.
    const QSize size = card->size();
    card->setParent(mParts.content);
    card->hide();
    // A card of 300 x 200 goes to (-300, -200), so its last pixel is at (-1, -1), just outside the
    // content area.
    card->setGeometry(QRect(QPoint(-size.width(), -size.height()), size));
    ZNTCocoaGUICoreLib::ZNTNSViewController controller;
    controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(card));
    popover->setContentViewController(controller);
    popover->setContentSize(ZNTMacOSCoreLib::OSSize(size));
    popover->setBehavior(behavior);
    // Without a given appearance the popover keeps the one it has.
    if (appearance)
        popover->setAppearance(*appearance);
    // A given place is a rectangle on the anchor with an edge; without one the popover is shown
    // against the whole anchor, as for the library button.
    if (place)
        popover->showRelativeToRect(QRectF(place->rect), ZNTCocoaGUICoreLib::ZNTNSView::of(anchor), place->edge);
    else
        popover->show(anchor, Placement::libraryButtonEdge());
}

void LibraryCards::closePopover()
{
    // mPopoverClosing is set while popoverWillClose() sweeps the views, so a call that comes back
    // here during the sweep does nothing.
    if (!mPopoverClosing && mParts.popover && mParts.popover->isShown())
        mParts.popover->Close();
}

void LibraryCards::popoverWillClose()
{
    // The sweep must not close the popover again: it is closing already.
    mPopoverClosing = true;
    mViews.cleanup();
    mPopoverClosing = false;
    // The remembered index counts cells of the shelf, so it is of no use once another view is in
    // front.
    if (pp_front() == static_cast<ZNTViewableItemCollector*>(mParts.shelf) && mCardCell != -1) {
        mParts.shelf->update();
        mParts.shelf->invalidateItem(mCardCell);
    }
    mCardCell = -1;
}

// ---- The floating panels

void LibraryCards::pp_placePanel(QWidget* panel)
{
    QWidget* content = mParts.content;
    panel->setParent(content);
    // The size has to be settled before the origin is worked out from it, and show() is needed
    // because setParent() hides a widget.
    panel->adjustSize();
    panel->move(Placement::centredPanelOrigin(content->size(), panel->size()));
    panel->show();
    panel->raise();
}

void LibraryCards::showSummary(const QVariant& data)
{
    // Each request takes a new number, even one that ends up reading nothing. If A takes 1 and B
    // takes 2, A's late answer finds 2 and is dropped, so it cannot replace B's.
    const quint64 generation = ++mPanelGeneration;
    if (const auto record = variantObject<DBResource>(data)) {
        mViews.cleanup();
        pp_readOnReader(generation, [id = record->id()](AppDatabase& db) { return objectVariant(db.bookByID(id)); },
                        [this](const QVariant& item) {
                            // A book that is no longer stored opens no form.
                            if (const AppBookRef book = variantObject<AppBook>(item); book)
                                mSiblings.forms->showBookForm({book});
                        });
        return;
    }
    // An open summary panel is spared from the sweep, because pp_showSummary() gives it the new
    // item instead of building another.
    if (!mViews.active(FloatingViews::detachedSummary))
        mViews.cleanup();
    std::function<QVariant(AppDatabase&)> read;
    if (const auto collection = variantObject<DBCollection>(data)) {
        // The reads capture plain ids, and for a contributor the role, so the worker does not
        // touch the window's objects.
        read = [id = collection->id()](AppDatabase& db) { return objectVariant(db.collectionByID(id)); };
    } else if (const auto contributor = variantObject<AppBookContributor>(data); contributor && contributor->contributor()) {
        read = [id = contributor->contributor()->id(), role = contributor->role](AppDatabase& db) {
            return objectVariant(db.contributorByID(id, role));
        };
    }
    if (!read) {
        // The item names nothing that can be read, so a panel showing an earlier one is given up.
        mViews.handle(mViews.active(FloatingViews::detachedSummary), true);
        return;
    }
    // Whether the item has anything to summarise is asked on the reader too (a picture may be read).
    pp_readOnReader(
        generation,
        [read](AppDatabase& db) {
            QVariant item = read(db);
            bool empty = false;
            // One of the two is enough for a panel: a collection with a picture and no description
            // is not empty. The picture is asked for only when the description is empty.
            if (const auto collection = variantObject<AppBookCollection>(item))
                empty = collection->description().isEmpty() && collection->image().isNull();
            else if (const auto contributor = variantObject<AppBookContributor>(item))
                empty = contributor->description.isEmpty() && contributor->image().isNull();
            else
                return QVariant();
            // The item and its flag travel as one list. The plain none returned above gives an
            // empty list instead, so the answer reads a none item and false, and pp_showSummary()
            // treats the item as gone.
            return QVariant(QVariantList{item, empty});
        },
        [this](const QVariant& answer) { pp_showSummary(answer.toList().value(0), answer.toList().value(1).toBool()); });
}

void LibraryCards::pp_showSummary(const QVariant& item, bool nothingToSummarise)
{
    // Looked up when the answer arrives, since the panel may have been opened or closed while the
    // read ran.
    QWidget* open = mViews.active(FloatingViews::detachedSummary);
    if (variantIsNone(item)) {
        // Gone from the library meanwhile: as for a request that names nothing.
        mViews.handle(open, true);
        return;
    }
    // Read on a reader: from now on the item belongs to the window's library,
    // which its panel names as the sender of its requests.
    if (mLibrary) {
        if (const auto collection = variantObject<AppBookCollection>(item))
            mLibrary->adoptCollection(collection);
        else if (const auto contributor = variantObject<AppBookContributor>(item))
            mLibrary->adoptContributor(contributor);
    }
    // An item with neither description nor picture goes straight to its editing form, and the
    // sweep clears an open summary panel first.
    if (nothingToSummarise) {
        mViews.cleanup();
        if (const auto collection = variantObject<AppBookCollection>(item))
            mSiblings.forms->showCollectionForm({collection}, {});
        else if (const auto contributor = variantObject<AppBookContributor>(item))
            mSiblings.forms->showContributorForm(contributor);
        return;
    }
    if (open) {
        // The open panel stays where it is and takes the new item through its property.
        open->setProperty(kSummaryItem, item);
        return;
    }
    FieldEditing* editing = FieldEditing::instance();
    // Without an installed service, or when it makes no panel, the request ends with nothing
    // shown.
    QWidget* panel = editing ? editing->newSummaryPanel(item) : nullptr;
    if (!panel)
        return;
    mViews.handle(panel, false);
    pp_placePanel(panel);
}

void LibraryCards::showReviewsEditor(const QVariant& data)
{
    QWidget* editor = mViews.active(FloatingViews::reviewsEditor);
    if (!editor)
        mViews.cleanup();
    QVariant source = data;
    // A request without data falls back to the active item of the view in front. If that is not a
    // book, the source stays none.
    if (ZNTViewableItemCollector* front = pp_front(); variantIsNone(source) && front) {
        const AppBookRef book = std::dynamic_pointer_cast<AppBook>(front->activeItem());
        source = book ? objectVariant(book) : QVariant();
    }
    if (!editor) {
        FieldEditing* editing = FieldEditing::instance();
        editor = editing ? editing->newReviewsPanel() : nullptr;
        if (!editor)
            return;
        mViews.handle(editor, false);
        pp_placePanel(editor);
    }
    ZNTGUIUtilities::colorForLabelsInView(editor, QColor(255, 255, 255));
    // The editor reads the book in full itself, on its own worker.
    editor->setProperty(kReviewsSource, source);
}

void LibraryCards::pp_readOnReader(quint64 generation, std::function<QVariant(AppDatabase&)> read,
                                   std::function<void(const QVariant&)> answer)
{
    // The pointer is kept in the request as well, to be compared with the current readers when the
    // answer arrives.
    AppLibraryReaders* readers = mReaders;
    if (!readers || !mLibrary)
        return;
    readers->start([this, readers, generation, read = std::move(read), answer = std::move(answer)](AppDatabase* db) {
        // Runs on the worker. Without a connection the value is none, and the answer is still
        // delivered.
        const QVariant value = db ? read(*db) : QVariant();
        ThreadHandOver::invoke(
            this,
            [this, readers, generation, value, answer] {
                // Checked at delivery and not on the worker, because these members belong to this
                // object's thread and can change while the answer waits in the queue.
                if (!pp_readersStill(readers) || generation != mPanelGeneration)
                    return;
                answer(value);
            },
            Qt::QueuedConnection);
    });
}

// ---- The start placard

void LibraryCards::placardFollows(quint64 booksCount)
{
    ZNTViewableItemCollector* front = pp_front();
    auto* container = dynamic_cast<QWidget*>(front);
    // With no view in front, or one that is no widget, the search field and the slider keep their
    // state too.
    if (!container)
        return;
    const bool books = booksCount > 0;
    QWidget* placard = mViews.active(FloatingViews::startPlacard);
    // With no books and the placard already on the view in front, neither branch runs and it stays
    // as it is.
    if (!books && (!placard || placard->parentWidget() != container)) {
        // A new placard, or the one of the view that was in front before.
        if (placard) {
            // Locks are kept per container, so the old one must let go of the placard before it
            // moves; afterwards parentWidget() would name the new container.
            ZNTControlLocks::of(placard->parentWidget())->remove(placard);
            placard->setParent(container);
        } else {
            placard = new NewLibraryStartView(container);
            placard->setAcceptDrops(false);
            mViews.handle(placard, false);
        }
        placard->setGeometry(0, 0, front->frame().width(), front->frame().height());
        ZNTControlLocks::of(container)->setLocks(placard, ZNTControlLocks::left | ZNTControlLocks::top
                                                              | ZNTControlLocks::right | ZNTControlLocks::bottom);
        // Needed for a moved placard too, as setParent() has hidden it.
        placard->show();
        placard->raise();
    } else if (books && placard) {
        mViews.handle(placard, true);
    }
    // Searching and resizing are offered only while there are books, whatever happened to the
    // placard.
    mParts.librarySearch->setEnabled(books);
    mParts.sizeSlider->setEnabled(books);
}

// ---- The drawer's book

void LibraryCards::showInDrawer(ReportView* drawer, const AppBookRef& book)
{
    // Raised before the checks, so a call without a book also cancels a read still under way. The
    // counter is separate from the panels' one, so a summary request does not cancel the drawer's
    // read.
    const quint64 generation = ++mDrawerGeneration;
    if (!drawer || !book)
        return;
    AppLibraryReaders* readers = mReaders;
    // A book read in full, or one not stored, is shown as it is.
    if (!book->isBasic() || !book->existsInDB() || !readers || !mLibrary) {
        drawer->display(objectVariant(book), false, true);
        return;
    }
    // Taken here and not on the worker, because a book may make its record when first asked for
    // it, which two threads must not do at once.
    const qint64 id = book->resource()->id();
    // Captured with the request, so a later setLibrary() does not change which library adopts the
    // book.
    const AppDatabaseRef library = mLibrary;
    const QPointer<ReportView> shown(drawer);
    readers->start([this, readers, library, id, generation, shown](AppDatabase* db) {
        AppBookRef full = db ? db->bookByID(id) : nullptr;
        if (full)
            library->adoptBooks({full});
        ThreadHandOver::invoke(
            this,
            [this, readers, full, generation, shown] {
                if (!pp_readersStill(readers) || generation != mDrawerGeneration)
                    return;
                // The drawer may have been destroyed meanwhile, which the guarded pointer shows.
                // If the book is gone from the library, the drawer keeps what it had.
                if (shown && full)
                    shown->display(objectVariant(full), false, true);
            },
            Qt::QueuedConnection);
    });
}
