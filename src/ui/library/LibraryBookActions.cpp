// LibraryBookActions: the book contextual menu, the marks, the removal of
// books and the writes over the selection on the library's writer.
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookIDList.h"
#include "library/AppDatabase.h"
#include "library/LibraryBookLists.h"

#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/Pair.h"
#include "core/ProcessMemory.h"
#include "core/Variant.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryWriter.h"
#include "model/book/AppBook.h"
#include "services/AppBookFiles.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/ListBooks.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "websearch/AppRemoteMDSearch.h"

#include <QSet>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

ZNTApplicationLib::ZNTBundledApp& actionsApp()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString actionsLocalized(const char* key)
{
    return actionsApp().localizedString(QString::fromUtf8(key));
}

// How many books take their new status word in one turn of the event loop.
constexpr qsizetype kStatusesPerTurn = 50000;

bool isStatusBit(qint64 bit)
{
    return bit == AppBook::InUse || bit == AppBook::Scheduled || bit == AppBook::Finished
           || bit == AppBook::Removable || bit == AppBook::Favorite || bit == AppBook::Wished;
}

// A copy of a menu-bar entry with its submenu, for a contextual menu.
MenuItemRef menuBarEntryCopy(const char* name)
{
    const MenuItemRef source = MainMenuBar::shared().find(QString::fromLatin1(name));
    const std::function<MenuItemRef(const MenuItem&)> clone = [&clone](const MenuItem& from) {
        MenuItemRef copy = MenuItem::create(from.text, from.tag);
        copy->icon = from.icon;
        copy->shortcut = from.shortcut;
        copy->checked = from.checked;
        copy->visible = from.visible;
        for (const MenuItemRef& child : from.children())
            copy->append(clone(*child));
        copy->submenu = from.submenu || from.count() > 0;
        return copy;
    };
    return source ? clone(*source) : MenuItem::create(QString::fromLatin1(name));
}

} // namespace

LibraryBookActions::LibraryBookActions(QWidget* window, ZNTShelfView* shelf, ListBooks* list, Host& host,
                                       const Siblings& siblings)
    : QObject(window)
    , mWindow(window)
    , mShelf(shelf)
    , mList(list)
    , mHost(host)
    , mSiblings(siblings)
{
}

LibraryBookActions::~LibraryBookActions() = default;

void LibraryBookActions::setLibrary(const AppDatabaseRef& library)
{
    mLibrary = library;
}

void LibraryBookActions::release()
{
    mReleased = true;
}

void LibraryBookActions::closeWriter()
{
    mWriter.reset();
}

// ---- The writer

AppLibraryWriter* LibraryBookActions::pp_writer()
{
    const FolderItem folder = mLibrary ? mLibrary->rootFolder() : FolderItem();
    if (!mLibrary || folder.isNull())
        return nullptr;
    if (!mWriter || mWriter->libraryFolder() != folder)
        mWriter = std::make_unique<AppLibraryWriter>(folder);
    return mWriter.get();
}

bool LibraryBookActions::writeThen(std::function<bool(AppDatabase& db)> write,
                                   std::function<void(bool ok, AppLibraryStatus::Code code)> done)
{
    AppLibraryWriter* writer = pp_writer();
    if (!writer)
        return false;
    writer->start(this, std::move(write), [this, writer, done = std::move(done)](bool ok, AppLibraryStatus::Code code) {
        if (mWriter.get() == writer && !mReleased)
            done(ok, code);
    });
    return true;
}

bool LibraryBookActions::pp_writeBooks(qsizetype count, const QString& failure,
                                       std::function<bool(AppDatabase& db)> write, std::function<void(bool ok)> done)
{
    const bool overlay = count > kBooksWrittenWithoutOverlay;
    const bool started = writeThen(std::move(write), [this, overlay, failure, done = std::move(done)](bool ok,
                                                                                                  AppLibraryStatus::Code code) {
        --mWrites;
        if (overlay)
            mHost.closeBusyOverlay();
        if (!ok)
            reportError(AppLibraryStatus::report(code, failure, QStringLiteral("LibraryViewerWind")));
        runGuarded(failure, [&] { done(ok); });
        mHost.writeEnded();
        Q_EMIT writeShown();
    });
    if (!started) {
        reportError(AppLibraryStatus::report(AppLibraryStatus::NotOpen, failure, QStringLiteral("LibraryViewerWind")));
        return false;
    }
    ++mWrites;
    if (overlay)
        mHost.showBusyOverlay();
    return true;
}

// ---- The book contextual menu

void LibraryBookActions::contextualMenu(const MenuItemRef& menu, const QPoint& point, const AppBookRef& shown)
{
    const AppBookRef book = AppBook::bookExtendedInfo(shown);
    if (!book)
        return;
    ZNTViewableItemCollector* view = pp_inFront();
    const bool multiple = view && view->selectedCount() > 1;
    const QVariant bookTag = objectVariant(book);

    menu->append(AppMenuResources::menuShowSummary(Pair(point, bookTag).toVariant()));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuEditBook(multiple ? QVariant(QStringLiteral("editmulti")) : bookTag));
    menu->append(menuBarEntryCopy("FileExportMetadataAs"));
    menu->append(AppMenuResources::menuCitations(nullptr));
    menu->append(AppMenuResources::menuReviewEdit(QVariant()));
    menu->append(marksMenu(book));
    menu->append(MenuItem::separator());
    // The collections the window keeps for Add To Collection: no query here.
    menu->append(AppMenuResources::menuAddToCollection(mSiblings.sideBar->collectionsForMenu()));
    menu->append(AppMenuResources::menuNewCollectionForSelection(QStringLiteral("newcollectionForBooks")));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuExportPicture(actionsLocalized("Export Cover"), false));
    menu->append(MenuItem::separator());
    if (book->canBeRendered())
        menu->append(AppMenuResources::menuReadBook(bookTag));
    const bool buyable = AppRemoteMDSearch::canSearchForOffers(book); // as the menu bar's Buy
    const MenuItemRef buy = AppMenuResources::menuBuyBook(buyable ? bookTag : QVariant());
    buy->enabled = buyable;
    menu->append(buy);
    menu->append(MenuItem::separator());
    const FolderItem file = book->firstAvailableFile();
    const MenuItemRef convert = AppMenuResources::menuConvertSelection(multiple ? AppBookRef() : book);
    // One book with no file has nothing to convert from (several: the
    // conversion says so when none of them has one).
    if (!multiple && file.isNull())
        convert->enabled = false;
    menu->append(convert);
    menu->append(menuBarEntryCopy("FileAddFormatToBook"));
    menu->append(menuBarEntryCopy("FileAddFormatLocalizedToBook"));
    menu->append(MenuItem::separator());
    menu->append(menuBarEntryCopy("SharingSendMail"));
    menu->append(MenuItem::separator());
    if (!file.isNull()) {
        menu->append(AppMenuResources::menuShowOnDisk(QVariant::fromValue(file.parent())));
        menu->append(AppMenuResources::menuCopySelection(book));
        menu->append(MenuItem::separator());
    }
    menu->append(menuBarEntryCopy("EditClear"));

    // Every entry goes to the dispatcher, except those with a handler of
    // their own (the citation styles).
    for (const MenuItemRef& entry : menu->allEntries()) {
        if (!entry->actionHandler && !entry->isSeparator())
            entry->actionHandler = [this](MenuItem& chosen) { return mHost.runMenuEntry(chosen); };
    }
}

// ---- Marks

MenuItemRef LibraryBookActions::marksMenu(const AppBookRef& book)
{
    ZNTViewableItemCollector* view = pp_inFront();
    const bool multiple = view && view->selectedCount() > 1;
    MenuItemRef head =
        MenuItem::create(multiple ? actionsLocalized("Mark Selection As") : actionsLocalized("Mark As"));
    struct Mark {
        const char* text;
        qint64 bit;
    };
    static const Mark kMarks[] = {{"In Reading", AppBook::InUse}, {"Read", AppBook::Finished},
                                  {"Scheduled", AppBook::Scheduled}, {nullptr, 0},
                                  {"Favorite", AppBook::Favorite}, {"Wished", AppBook::Wished},
                                  {"Removable", AppBook::Removable}};
    for (const Mark& mark : kMarks) {
        if (!mark.text) {
            head->append(MenuItem::separator());
            continue;
        }
        MenuItemRef entry =
            MenuItem::create(actionsLocalized(mark.text), Pair(objectVariant(book), mark.bit).toVariant());
        entry->checked = book && (book->status() & mark.bit) != 0;
        head->append(entry);
    }
    head->submenu = true;
    return head;
}

void LibraryBookActions::markSelection(const Pair& tag)
{
    const AppBookRef clicked = variantObject<AppBook>(tag.left);
    const qint64 bit = tag.right.toLongLong();
    if (!clicked || !isStatusBit(bit) || mWrites > 0)
        return;
    // The bit takes, on every book, the state it now has on the clicked one;
    // the other bits of each book stay (the setters' rules apply).
    const bool on = (clicked->status() & bit) == 0;
    // Every book shown is selected after Select All: the list itself, taken
    // as it is, rather than the selection gathered item by item.
    ZNTViewableItemCollector* view = pp_inFront();
    if (auto* rows = view ? dynamic_cast<LibraryBookIDList*>(view->rows()) : nullptr) {
        // Rows of ids: written by id, no book made for them. After Select
        // All the rows shown are the list's ids as they are (a search's
        // rows, not the whole library).
        std::vector<qint64> ids;
        if (view->selectedCount() == view->count()) {
            ids = rows->ids();
        } else {
            for (const qint64 row : view->rowsSelected())
                if (const qint64 id = rows->idAt(row))
                    ids.push_back(id);
        }
        pp_writeStatusesOfIDs(clicked, rows, std::move(ids), bit, on);
        return;
    }
    QList<ZNTViewableItemRef> items;
    if (view)
        items = view->selectedCount() == view->count() ? view->items() : view->itemsSelected();
    pp_writeStatuses(clicked, items, bit, on);
}

void LibraryBookActions::pp_writeStatuses(const AppBookRef& clicked, const QList<ZNTViewableItemRef>& items,
                                          qint64 bit, bool on)
{
    // The books shown take their new words at once, a slice per turn (a
    // million books would hold the event loop), and only those whose word
    // changes are kept; then the changed rows are written in one
    // transaction on the writer (their ids read there). A failed write puts
    // the old words back.
    struct Change {
        AppBook* book;
        qint64 before;
        qint64 after;
    };
    auto changes = std::make_shared<std::vector<Change>>();
    const auto change = [changes, bit, on](AppBook* book) {
        const qint64 before = book->status();
        const qint64 after = AppBook::statusWithFlag(before, bit, on);
        if (after == before)
            return;
        book->setStatus(after);
        changes->push_back({book, before, after});
    };
    const auto write = [clicked, items, changes](AppDatabase& db) {
        QSet<qint64> written;
        QList<QPair<qint64, qint64>> statuses;
        statuses.reserve(qsizetype(changes->size()));
        for (const Change& c : *changes) {
            const qint64 id = c.book->storedID();
            const qsizetype before = written.size();
            if (id > 0)
                written.insert(id);
            if (written.size() > before)
                statuses.append({id, c.after});      // one row once, even when shown twice
        }
        return db.updateBooksStatus(statuses);
    };
    const auto done = [this, clicked, items, changes](bool ok) {
        if (!ok)
            for (const Change& c : *changes)
                c.book->setStatus(c.before);
        pp_redrawStatus();
    };
    const auto start = [this, items, write, done] {
        --mWrites;
        if (!pp_writeBooks(items.size() + 1, QStringLiteral("The marks could not be written to the library"), write,
                           done))
            done(false);
        pp_redrawStatus();
    };
    auto slice = std::make_shared<std::function<void(qsizetype)>>();
    *slice = [this, clicked, items, change, start, self = std::weak_ptr(slice)](qsizetype from) {
        const qsizetype to = std::min(items.size(), from + kStatusesPerTurn);
        for (qsizetype i = from; i < to; ++i)
            if (auto* book = dynamic_cast<AppBook*>(items.at(i).get()); book && book != clicked.get())
                change(book);
        if (to < items.size()) {
            QTimer::singleShot(0, this, [next = self.lock(), to] { (*next)(to); });
            return;
        }
        change(clicked.get());
        start();
    };
    ++mWrites;                                       // no other write over the books meanwhile
    (*slice)(0);
}

void LibraryBookActions::pp_writeStatusesOfIDs(const AppBookRef& clicked, LibraryBookIDList* rows,
                                               std::vector<qint64> ids, qint64 bit, bool on)
{
    // The books at hand of those ids (those of the rows shown) take their
    // new words at once; the rows' words are read and the changed ones
    // written on the writer, in one transaction. A failed write puts the
    // old words back on the books at hand.
    // The ids sorted on the writer: a million of them are not sorted here.
    const auto chosen = std::make_shared<std::vector<qint64>>(std::move(ids));
    const auto isChosen = [](const std::vector<qint64>& sorted, qint64 id) {
        return std::binary_search(sorted.cbegin(), sorted.cend(), id);
    };
    auto changed = std::make_shared<std::vector<std::pair<AppBookRef, qint64>>>();
    // The books at hand of the chosen rows: a set of their few ids.
    QSet<qint64> shownChosen;
    const QList<AppBookRef> atHand = rows->booksAtHand();
    {
        QSet<qint64> atHandIDs;
        for (const AppBookRef& book : atHand)
            atHandIDs.insert(book->storedID());
        for (const qint64 id : std::as_const(*chosen))
            if (atHandIDs.contains(id))
                shownChosen.insert(id);
    }
    QList<AppBookRef> marked;
    for (const AppBookRef& book : atHand)
        if (shownChosen.contains(book->storedID()))
            marked.append(book);
    if (!marked.contains(clicked))
        marked.append(clicked);
    for (const AppBookRef& book : std::as_const(marked)) {
        const qint64 before = book->status();
        const qint64 after = AppBook::statusWithFlag(before, bit, on);
        if (after == before)
            continue;
        book->setStatus(after);
        changed->emplace_back(book, before);
    }
    const qint64 clickedID = clicked->storedID();
    const auto write = [chosen, isChosen, clickedID, bit, on](AppDatabase& db) {
        std::sort(chosen->begin(), chosen->end());
        const std::optional<std::vector<std::pair<qint64, qint64>>> words = LibraryBookLists(db).statusOfEveryBook();
        if (!words)
            return false;
        QList<QPair<qint64, qint64>> statuses;
        for (const auto& [id, before] : *words) {
            if (id != clickedID && !isChosen(*chosen, id))
                continue;
            const qint64 after = AppBook::statusWithFlag(before, bit, on);
            if (after != before)
                statuses.append({id, after});
        }
        return db.updateBooksStatus(statuses);
    };
    const auto done = [this, changed](bool ok) {
        if (!ok)
            for (const auto& [book, before] : *changed)
                book->setStatus(before);
        pp_redrawStatus();
    };
    const qsizetype count = qsizetype(chosen->size());
    if (!pp_writeBooks(count + 1, QStringLiteral("The marks could not be written to the library"), write, done))
        done(false);
    pp_redrawStatus();
}

void LibraryBookActions::pp_redrawStatus()
{
    ZNTViewableItemCollector* view = pp_inFront();
    if (view && view == static_cast<ZNTViewableItemCollector*>(mShelf)) {
        // The visible cells only: their covers carry the status ribbon.
        for (int row = 0; row < mShelf->p_cellsRows(); ++row)
            for (int column = 0; column < mShelf->p_cellsColumns(); ++column)
                mShelf->invalidateCell(row, column);
    } else if (view && view == static_cast<ZNTViewableItemCollector*>(mList)) {
        if (mList->selectedCount() == 1)
            mList->refreshRow(mList->activeItemIndex());
        else
            mList->viewport()->update();
    }
}

// ---- Removing books

void LibraryBookActions::removeBooks(const QList<AppBookRef>& books)
{
    if (books.isEmpty() || !mLibrary || mWrites > 0)
        return;
    const QString question = books.size() > 1
                                 ? QStringLiteral("Are you sure you want to delete these books from your library?")
                                 : QStringLiteral("Are you sure you want to delete this book from your library?");
    if (!actionsApp().localizedDialogConfirm(question, QStringLiteral("Delete"), QStringLiteral("Cancel"), QString(),
                                             mWindow))
        return;
    QList<qint64> ids;
    ids.reserve(books.size());
    for (const AppBookRef& book : books)
        if (const qint64 id = book->storedID(); id > 0)
            ids.append(id);
    if (ids.isEmpty())
        return;

    pp_writeBooks(
        ids.size(), QStringLiteral("Some books could not be removed"),
        [ids](AppDatabase& db) { return AppBookFiles().removeBooksFromLibrary(db, ids); },
        [this](bool) {
            mHost.booksRemoved();
            // The removed books' records and the window's rows of them are
            // gone by now: their pages go back to the system.
            ZNTCoreLib::zntReturnFreeHeapToSystemInBackground();
        });
}
