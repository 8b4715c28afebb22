// LibraryViewerWind: what the window does with its books. The events of the
// cover shelf and of the book list, the book contextual menu and its marks,
// the filter requests of the advanced search and of the web forms, removing
// books, the book form, adding a file, and the start and end of imports.
//
// Writes over the selection (marks, removal) run in one transaction each on
// the library's writer, never on the interface thread; many books are
// written behind the busy overlay, and the views follow when the write
// ends. The book files of removed books are deleted on the writer too, only
// for the books whose rows went.
#include "ui/library/LibraryViewerWind.h"

#include "base/ZNTBundledApp.h"
#include "services/AppBookFiles.h"
#include "services/AppBookServices.h"
#include "services/AppImageExport.h"
#include "core/ErrorReport.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/WorkerCall.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryRemoval.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/shared/GuardedCall.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/BookReading.h"
#include "ui/shared/CloudStorage.h"
#include "ui/shared/MainMenuBar.h"

#include "core/gui/DialogService.h"

#include <QSet>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString localized(const char* key)
{
    return app().localizedString(QString::fromUtf8(key));
}

QList<AppBookRef> booksOf(const QList<ZNTViewableItemRef>& items)
{
    return BookListAccess::books(items);
}

QList<AppBookRef> booksOf(const QVariantList& values)
{
    QList<AppBookRef> books;
    for (const QVariant& value : values)
        if (auto book = variantObject<AppBook>(value))
            books.append(book);
    return books;
}

// How many books take their new status word in one turn of the event loop.
constexpr qsizetype kStatusesPerTurn = 50000;

bool isStatusBit(qint64 bit)
{
    return bit == AppBook::InUse || bit == AppBook::Scheduled || bit == AppBook::Finished
           || bit == AppBook::Removable || bit == AppBook::Favorite || bit == AppBook::Wished;
}

// The Backspace and Delete keys of the shelf; the shelf keeps its keys.
class ShelfKeys : public QObject {
public:
    ShelfKeys(QObject* parent, std::function<void(const QKeyEvent*)> handler)
        : QObject(parent), mHandler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            mHandler(static_cast<const QKeyEvent*>(event));
        return false;
    }

private:
    std::function<void(const QKeyEvent*)> mHandler;
};

// A copy of a menu-bar entry with its submenu, for a contextual menu.
MenuItemRef cloneEntry(const char* name)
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

// ---- The shelf's and the list's events

void LibraryViewerWind::pp_bindBookContainers()
{
    mLibraryTeque->doubleClickHandler = [this](const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("shelf double click"), [&] { LibraryTeque_DoubleClick(item); });
    };
    mLibraryTeque->constructContextualMenuHandler = [this](int x, int y, const ZNTViewableItemRef& item) {
        bool shown = false;
        runGuarded(QStringLiteral("shelf menu"), [&] {
            const MenuItemRef base = MenuItem::create(QString());
            if (!LibraryTeque_ConstructContextualMenu(base, x, y, item))
                return;
            QWidget* host = mLibraryTeque->parentWidget();
            mBooksMenu = base;
            base->rebuildMenu();
            if (QMenu* menu = base->menu())
                menu->popup(host ? host->mapToGlobal(QPoint(x, y)) : QCursor::pos());
            shown = true;
        });
        return shown;
    };
    mLibraryTeque->dragItemBeginHandler = [this](const QRect& rect, const QImage& picture,
                                                 const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("shelf drag"), [&] { pp_booksContainerDragItemHandle(rect, picture, item); });
    };
    mLibraryTeque->installEventFilter(new ShelfKeys(this, [this](const QKeyEvent* event) {
        runGuarded(QStringLiteral("shelf key"), [&] { LibraryTeque_KeyDown(event); });
    }));

    mListResources->keyActionDeleteHandler = [this] {
        runGuarded(QStringLiteral("list delete"), [&] { ListResources_KeyActionDelete(); });
    };
    mListResources->keyActionHandler = [](qint64) {};  // Return and Enter do nothing
    mListResources->headerPressedHandler = [this](int column) { return ListResources_HeaderPressed(column); };
    mListResources->doubleClickHandler = [this](const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("list double click"), [&] { ListResources_DoubleClick(item); });
    };
    mListResources->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mListResources, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        runGuarded(QStringLiteral("list menu"), [&] {
            const QPoint inList = mListResources->viewport()->mapTo(mListResources, position);
            const MenuItemRef base = MenuItem::create(QString());
            if (!ListResources_ConstructContextualMenu(base, inList.x(), inList.y()))
                return;
            mBooksMenu = base;
            base->rebuildMenu();
            if (QMenu* menu = base->menu())
                menu->popup(mListResources->viewport()->mapToGlobal(position));
        });
    });
}

void LibraryViewerWind::LibraryTeque_Open()
{
    // The wooden plank behind each row of covers.
    const QImage plank = p_imageResource(QStringLiteral("library_teque_wood_row_bck"));
    if (!plank.isNull())
        mLibraryTeque->setBackground(plank);
    mLibraryTeque->vOffsetInRow = 40;
    mLibraryTeque->drawBackgroundForEveryRow = true;
    mLibraryTeque->dragEnabled = true;
}

void LibraryViewerWind::LibraryTeque_Resized()
{
    mFloatingViews.cleanup();
}

void LibraryViewerWind::LibraryTeque_Change()
{
    p_handleActiveSelectionChanged(mLibraryTeque);
}

void LibraryViewerWind::ListResources_Change(const ZNTViewableItemRef&)
{
    p_handleActiveSelectionChanged(mListResources);
}

void LibraryViewerWind::ListResources_SelectionChange()
{
    // Change comes only when the first selected row moves: a row added to or
    // taken from the selection below it changes the title's count (and what
    // the menus offer for several books) alone.
    if (mLibraryDB && mCurBooksContainer == mListResources)
        p_guiHandleReportDisplay(false);
}

void LibraryViewerWind::LibraryTeque_DoubleClick(const ZNTViewableItemRef& item)
{
    p_handleDoubleClickOnItem(item);
}

void LibraryViewerWind::ListResources_DoubleClick(const ZNTViewableItemRef& item)
{
    p_handleDoubleClickOnItem(item);
}

bool LibraryViewerWind::LibraryTeque_KeyDown(const QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && mLibraryTeque->selectedCount() > 0)
        p_removeBook(booksOf(mLibraryTeque->itemsSelected()));
    return false;
}

void LibraryViewerWind::ListResources_KeyActionDelete()
{
    if (mListResources->selectedCount() > 0)
        p_removeBook(booksOf(mListResources->itemsSelected()));
}

bool LibraryViewerWind::ListResources_HeaderPressed(int column)
{
    return column == ListBooks::status;                 // never sorted by status
}

bool LibraryViewerWind::LibraryTeque_ConstructContextualMenu(const MenuItemRef& base, int x, int y,
                                                            const ZNTViewableItemRef& item)
{
    const auto book = std::dynamic_pointer_cast<AppBook>(item);
    if (!book)
        return false;
    pp_booksContainerGetContextualMenu(base, QPoint(x - mLibraryTeque->x(), y - mLibraryTeque->y()), book);
    return true;
}

bool LibraryViewerWind::ListResources_ConstructContextualMenu(const MenuItemRef& base, int x, int y)
{
    const auto book = std::dynamic_pointer_cast<AppBook>(mListResources->activeItem());
    if (!book)
        return false;
    pp_booksContainerGetContextualMenu(base, QPoint(x, y), book);
    return true;
}

void LibraryViewerWind::p_handleActiveSelectionChanged(ZNTViewableItemCollector* container)
{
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
        pp_menusFollow();                            // else the status line's rewrite ran it
}

void LibraryViewerWind::p_handleDoubleClickOnItem(const ZNTViewableItemRef& item)
{
    const auto shown = std::dynamic_pointer_cast<AppBook>(item);
    if (!shown)
        return;
    const AppBookRef book = AppBook::bookExtendedInfo(shown);
    if (!book)
        return;
    // Whether it has a file to read is a question to the disk: a worker's.
    // A file of a format the reader does not show goes to the reader too,
    // which says so; a book without one opens in the form.
    runOnWorker(
        this,
        [book] {
            return book->canBeRendered()
                || !AppBook::fileForFormat(book->resourceFormat(), book->ownerDBRootFolder()).isNull();
        },
        [this, book](bool readable) {
            if (mClosed)
                return;
            if (readable)
                p_bookRead(book);
            else
                mForms->showBookForm({book});
        });
}

// ---- The book contextual menu

void LibraryViewerWind::pp_booksContainerGetContextualMenu(const MenuItemRef& menu, const QPoint& point,
                                                           const AppBookRef& shown)
{
    const AppBookRef book = AppBook::bookExtendedInfo(shown);
    if (!book)
        return;
    const bool multiple = mCurBooksContainer && mCurBooksContainer->selectedCount() > 1;
    const QVariant bookTag = objectVariant(book);

    menu->append(AppMenuResources::menuShowSummary(Pair(point, bookTag).toVariant()));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuEditBook(multiple ? QVariant(QStringLiteral("editmulti")) : bookTag));
    menu->append(cloneEntry("FileExportMetadataAs"));
    menu->append(AppMenuResources::menuCitations(nullptr));
    menu->append(AppMenuResources::menuReviewEdit(QVariant()));
    menu->append(p_menuMarkSelectionAs(book));
    menu->append(MenuItem::separator());
    // The collections the window keeps for Add To Collection: no query here.
    menu->append(AppMenuResources::menuAddToCollection(mSideBar->collectionsForMenu()));
    menu->append(AppMenuResources::menuNewCollectionForSelection(QStringLiteral("newcollectionForBooks")));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuExportPicture(localized("Export Cover"), false));
    menu->append(MenuItem::separator());
    if (book->canBeRendered())
        menu->append(AppMenuResources::menuReadBook(bookTag));
    menu->append(AppMenuResources::menuBuyBook(bookTag));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuConvertSelection(multiple ? AppBookRef() : book));
    menu->append(cloneEntry("FileAddFormatToBook"));
    menu->append(cloneEntry("FileAddFormatLocalizedToBook"));
    menu->append(MenuItem::separator());
    menu->append(cloneEntry("SharingSendMail"));
    menu->append(MenuItem::separator());
    if (const FolderItem file = book->firstAvailableFile(); !file.isNull()) {
        menu->append(AppMenuResources::menuShowOnDisk(QVariant::fromValue(file.parent())));
        menu->append(AppMenuResources::menuCopySelection(book));
        menu->append(MenuItem::separator());
    }
    menu->append(cloneEntry("EditClear"));

    // Every entry goes to the dispatcher, except those with a handler of
    // their own (the citation styles).
    for (const MenuItemRef& entry : menu->allEntries()) {
        if (!entry->actionHandler && !entry->isSeparator())
            entry->actionHandler = [this](MenuItem& chosen) { return p_handleMenuAction(chosen); };
    }
}

// ---- Marks

MenuItemRef LibraryViewerWind::p_menuMarkSelectionAs(const AppBookRef& book)
{
    const bool multiple = mCurBooksContainer && mCurBooksContainer->selectedCount() > 1;
    MenuItemRef head = MenuItem::create(multiple ? localized("Mark Selection As") : localized("Mark As"));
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
        MenuItemRef entry = MenuItem::create(localized(mark.text), Pair(objectVariant(book), mark.bit).toVariant());
        entry->checked = book && (book->status() & mark.bit) != 0;
        head->append(entry);
    }
    head->submenu = true;
    return head;
}

void LibraryViewerWind::p_handleMarkSelection(const Pair& tag)
{
    const AppBookRef clicked = variantObject<AppBook>(tag.left);
    const qint64 bit = tag.right.toLongLong();
    if (!clicked || !isStatusBit(bit) || mBooksWrites > 0)
        return;
    // The bit takes, on every book, the state it now has on the clicked one;
    // the other bits of each book stay (the setters' rules apply).
    const bool on = (clicked->status() & bit) == 0;
    // Every book shown is selected after Select All: the list itself, taken
    // as it is, rather than the selection gathered item by item.
    QList<ZNTViewableItemRef> items;
    if (mCurBooksContainer)
        items = mCurBooksContainer->selectedCount() == mCurBooksContainer->count() ? mCurBooksContainer->items()
                                                                                  : mCurBooksContainer->itemsSelected();
    pp_writeStatuses(clicked, items, bit, on);
}

void LibraryViewerWind::pp_writeStatuses(const AppBookRef& clicked, const QList<ZNTViewableItemRef>& items, qint64 bit,
                                         bool on)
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
        --mBooksWrites;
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
    ++mBooksWrites;                                  // no other write over the books meanwhile
    (*slice)(0);
}

bool LibraryViewerWind::pp_writeBooks(qsizetype count, const QString& failure,
                                      std::function<bool(AppDatabase& db)> write, std::function<void(bool ok)> done)
{
    const bool overlay = count > kBooksWrittenWithoutOverlay;
    const bool started = pp_writeThen(std::move(write), [this, overlay, failure, done = std::move(done)](bool ok,
                                                                                                    qint64 code) {
        --mBooksWrites;
        if (overlay)
            pp_closeProgressView();
        if (!ok)
            reportError(AppLibraryStatus::report(code, failure, QStringLiteral("LibraryViewerWind")));
        runGuarded(failure, [&] { done(ok); });
        pp_menusFollow();
        if (booksWriteEndedHandler)
            booksWriteEndedHandler();
    });
    if (!started) {
        reportError(AppLibraryStatus::report(AppDatabase::kStatusNotOpen, failure, QStringLiteral("LibraryViewerWind")));
        return false;
    }
    ++mBooksWrites;
    if (overlay)
        pp_showTaskOverlay(0);
    return true;
}

void LibraryViewerWind::pp_redrawStatus()
{
    if (mCurBooksContainer == mLibraryTeque) {
        // The visible cells only: their covers carry the status ribbon.
        for (int row = 0; row < mLibraryTeque->p_cellsRows(); ++row)
            for (int column = 0; column < mLibraryTeque->p_cellsColumns(); ++column)
                mLibraryTeque->invalidateCell(row, column);
    } else if (mCurBooksContainer == mListResources) {
        if (mListResources->selectedCount() == 1)
            mListResources->refreshRow(mListResources->activeItemIndex());
        else
            mListResources->viewport()->update();
    }
}

// ---- Removing books, the book form, an added file

void LibraryViewerWind::p_removeBook(const QList<AppBookRef>& books)
{
    if (books.isEmpty() || !mLibraryDB || mBooksWrites > 0)
        return;
    const QString question = books.size() > 1
                                 ? QStringLiteral("Are you sure you want to delete these books from your library?")
                                 : QStringLiteral("Are you sure you want to delete this book from your library?");
    if (!app().localizedDialogConfirm(question, QStringLiteral("Delete"), QStringLiteral("Cancel"), QString(), this))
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
        [ids](AppDatabase& db) {
            // The full books, so that their files are known after their rows go.
            const QList<AppBookRef> full = db.bookByIDs(ids);
            // Their library's folder is kept now: a removed record has no library.
            for (const AppBookRef& book : full)
                book->ownerDBRootFolder();
            QList<AppBookRef> removed;
            if (!AppLibraryWriter::inOneTransaction(db, [&] {
                    removed = LibraryRemoval(db).removeBooks(full);
                    return true;
                }))
                removed.clear();                     // the commit failed: every row stays
            const AppBookFiles files;
            for (const AppBookRef& book : removed)
                files.bookRemoveFromLibrary(book);
            return removed.size() == full.size();
        },
        [this](bool) {
            pp_countBooks();
            mSideBar->showRowBooks();
        });
}

void LibraryViewerWind::p_bookRead(const AppBookRef& book)
{
    if (!book)
        return;
    if (BookReading* reading = BookReading::instance())
        reading->bookRead(objectVariant(book), this);
}

void LibraryViewerWind::p_bookImageExport(const AppBookRef& book, const QString& format)
{
    if (book)
        AppImageExport::bookImageExport(objectVariant(book), format, this);
}

void LibraryViewerWind::p_addFileToBook(const AppBookRef& book)
{
    if (!book)
        return;
    p_bookDialogAddFile(book->isBasic() ? AppBook::bookExtendedInfo(book) : book);
}

void LibraryViewerWind::p_bookDialogAddFile(const AppBookRef& book)
{
    if (!book)
        return;
    AppShell* shell = AppShell::instance();
    // The application's preferences and lists outlive every dialog.
    const std::shared_ptr<const AppPreference> preferences(shell ? shell->preferences() : nullptr,
                                                           [](const AppPreference*) {});
    const std::shared_ptr<const AppLocalizedLists> lists(shell ? shell->localizedLists() : nullptr,
                                                         [](const AppLocalizedLists*) {});
    AppBookServices(preferences, lists).bookDialogAddFile(book, this);
}

// ---- Imports

void LibraryViewerWind::p_beginImport(const QVariant& source, qint64 kind)
{
    pp_clearFocus();
    // A list query stops; a backup or an optimisation goes on.
    if (mTask && mTask->activeTask() != 0)
        mTask->kill();
    const QSize window = bounds().size();
    if (kind == 2 || kind == 3) {
        pp_cloudBrowserDisplay(kind, QSize(window.width() - 20, window.height() - 8));
        return;
    }
    const AppDatabaseRef library = mLibraryDB ? mLibraryDB : (mTask ? mTask->activeDB() : nullptr);
    pp_importPaneDisplay(library, kind, source,
                         QSize(int(double(window.width()) * 0.9), int(double(window.height()) * 0.75)));
}

void LibraryViewerWind::pp_importPaneDisplay(const AppDatabaseRef& library, qint64 kind, const QVariant& source,
                                             const QSize& size)
{
    if (AppShell* shell = AppShell::instance())
        shell->booksImportDisplay(library, importSourceOf(kind), source, this, size);
}

void LibraryViewerWind::pp_cloudBrowserDisplay(qint64 kind, const QSize& size)
{
    CloudStorage* storage = CloudStorage::instance();
    const AppDatabaseRef library = mLibraryDB ? mLibraryDB : (mTask ? mTask->activeDB() : nullptr);
    if (storage)
        storage->displayImportBrowser(library, kind, this, size);
}

void LibraryViewerWind::pp_handleImportedBooks(const QVariantList& values)
{
    const QList<AppBookRef> books = booksOf(values);
    if (books.isEmpty())
        return;
    if (QWidget* placard = mFloatingViews.active(startPlacard))
        mFloatingViews.handle(placard, true);
    pp_countBooks();                                 // the search field and the slider follow
    mSideBar->showImported(books);
}

void LibraryViewerWind::p_handleChangedBooks(const QVariantList& values)
{
    QSet<qint64> ids;
    for (const AppBookRef& book : booksOf(values))
        if (book->existsInDB())
            ids.insert(book->storedID());
    if (ids.isEmpty() || !mCurBooksContainer)
        return;
    const QList<ZNTViewableItemRef> items = mCurBooksContainer->items();
    for (qint64 i = 0; i < items.size(); ++i) {
        const auto* book = dynamic_cast<const AppBook*>(items.at(i).get());
        if (!book || !book->existsInDB() || !ids.contains(book->storedID()))
            continue;
        if (mCurBooksContainer == mListResources)
            mListResources->refreshRow(i);
        else if (mCurBooksContainer == mLibraryTeque)
            mLibraryTeque->invalidateItem(i);
    }
}

void LibraryViewerWind::p_handleAddedBooks(const QVariantList& values)
{
    const QList<AppBookRef> books = booksOf(values);
    if (books.isEmpty())
        return;
    const bool lastImportShown = mSideBar->refillOnLastImport();
    pp_countBooks();
    if (!lastImportShown && mCurBooksContainer) {
        QList<ZNTViewableItemRef> items;
        for (const AppBookRef& book : books)
            items.append(book);
        mCurBooksContainer->addItem(items);
    }
}
