// LibraryViewerWind: books added by their identifiers looked up on the web,
// offers to buy a book, and books sent by mail.
//
// One web search runs at a time per window, on the search timer's own
// thread; while it runs a busy overlay of its own covers the window, and
// its end closes that overlay only (another job's overlay stays). A second
// request while one runs is dropped without a message.
//
// The books a mail sheet gets are read in full on a reader of the library,
// never on the event-loop thread.
#include "ui/library/LibraryViewerWind.h"

#include "base/AppLocalization.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "database/records/DBResource.h"
#include "library/AppLibraryReaders.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MailSheets.h"
#include "ui/shared/MetadataForms.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QColor>
#include <QDialog>

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

// Case is ignored, so "Send_Mail" matches "send_mail". The key is read as Latin-1.
bool same(const QString& text, const char* key)
{
    return text.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

constexpr qint64 kBuyableBook = qint64(AppLocalization::cloudMDSearchTargetTypes::BuyableBook);
constexpr qint64 kWebSearchImport = qint64(AppLocalization::wellKnownImportLocations::WebSearch);

} // namespace

// A window-modal sheet that leaves the event loop to the window.
void LibraryViewerWind::pp_openSheet(QDialog* sheet)
{
    // The sheet deletes itself on closing, together with the view in it, and open() returns at
    // once. Callers therefore keep no pointer to it and do nothing afterwards that depends on the
    // user's answer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// ---- Books by identifier, offers to buy

void LibraryViewerWind::p_displayIdentifiersInitView(qint64 kind)
{
    pp_floatingViewsCleanup();
    WebMetadataSearching* searching = WebMetadataSearching::instance();
    // A missing search service and a service that offers no such view end alike, in the message
    // below.
    QWidget* view = searching ? searching->newIdentifiersView(kind, mLibraryDB) : nullptr;
    if (!view) {
        pp_notAvailableYet("Adding books by identifier is not available yet.");
        return;
    }
    auto* sheet = new PanelUtilsSheetWind(this, PanelUtilsSheetWind::kSheetFrame);
    // The sheet takes the view's size before embedding. The other way round, the view would be
    // stretched to the sheet's initial size.
    sheet->resize(view->size());
    sheet->embedView(view);                          // follows the sheet on every side
    pp_openSheet(sheet);
}

RemoteMDSearchTimer* LibraryViewerWind::pp_searchTimer()
{
    // Made on first use and then reused, handlers included. Once the window is closed none is
    // created, so the result may be null.
    if (mMDSearch || mClosed)
        return mMDSearch.get();
    WebMetadataSearching* searching = WebMetadataSearching::instance();
    // When the service gives no timer, mMDSearch stays null and the next call tries again.
    if (!searching || !(mMDSearch = searching->newSearchTimer()))
        return nullptr;
    mMDSearch->actionHandler = [this] { runGuarded(QStringLiteral("web search"), [&] { TimerMDWebSearch_Action(); }); };
    mMDSearch->completedHandler = [this](qint64 found) {
        runGuarded(QStringLiteral("web search"), [&] { TimerMDWebSearch_Completed(found); });
    };
    return mMDSearch.get();
}

// One web search at a time, with the busy overlay while it runs.
void LibraryViewerWind::pp_startWebSearch(const char* unavailable,
                                          const std::function<void(RemoteMDSearchTimer&)>& start)
{
    RemoteMDSearchTimer* timer = pp_searchTimer();
    if (!timer) {
        pp_notAvailableYet(unavailable);
        return;
    }
    if (timer->isRunning())
        return;
    // start is called before this function returns, which is why the callers' lambdas may capture
    // their arguments by reference.
    start(*timer);
    // Asked again because start may not have begun a search, or it may have ended already. An
    // overlay shown then would have no completion left to close it.
    if (timer->isRunning())
        mMDSearchOverlay = pp_showBusyOverlay(app().localizedString(QStringLiteral("Loading\u2026")));
}

void LibraryViewerWind::p_searchWebForMetadata(const QVariantList& identifiers)
{
    QList<Pair> pairs;
    // Values that are not pairs are dropped silently: two pairs and a string give a search for
    // two. With no pair at all, no timer is made and no message appears.
    for (const QVariant& value : identifiers)
        if (Pair::isPair(value))
            pairs.append(value.value<Pair>());
    if (pairs.isEmpty())
        return;
    pp_startWebSearch("Searching the web for books is not available yet.",
                      [&pairs](RemoteMDSearchTimer& timer) { timer.search(pairs); });
}

void LibraryViewerWind::pp_buybookAsync(const AppBookRef& book)
{
    pp_floatingViewsCleanup();
    if (!book)
        return;
    // The target given here comes back as lastSearchTarget when the search ends, and makes
    // pp_searchWebCompleted show offers instead of importing books.
    pp_startWebSearch("Searching the web for offers to buy is not available yet.",
                      [&book](RemoteMDSearchTimer& timer) { timer.search(kBuyableBook, book, true); });
}

void LibraryViewerWind::TimerMDWebSearch_Completed(qint64 found)
{
    // A completion that arrives after the window has closed is ignored.
    if (mClosed || !mMDSearch)
        return;
    if (mMDSearchOverlay)
        pp_floatingViewHandle(mMDSearchOverlay, true);
    // Cleared before the result is handled, so a later completion cannot close an overlay that is
    // already gone. The overlay itself goes first, so that it does not cover the alert or the
    // results.
    mMDSearchOverlay = nullptr;
    update();
    pp_searchWebCompleted(found, mMDSearch->lastSearchTarget());
}

void LibraryViewerWind::pp_searchWebCompleted(qint64 found, qint64 target)
{
    if (found <= 0) {
        // One alert at most: the general text appears only if alertNoServiceReached returns false
        // or there is no timer to ask.
        if (!mMDSearch || !alertNoServiceReached(*mMDSearch, nullptr))
            app().localizedDialogAlert(QStringLiteral("Sorry, no item with the specified characteristics has been found!"),
                                       QString(), QString(), nullptr);
        return;
    }
    if (!mMDSearch)
        return;
    if (target == kBuyableBook) {
        mMDSearch->displayModalResultsView();
        return;
    }
    // Null records are left out, so the import can get fewer books than found says.
    QVariantList records;
    for (const ZNTEBookLib::ZNTEBookRef& record : mMDSearch->booksFound())
        if (record)
            records.append(objectVariant(record));
    p_beginImport(records, kWebSearchImport);
}

// ---- The book form

void LibraryViewerWind::p_bookFormDisplay(const QList<AppBookRef>& books)
{
    if (!MetadataForms::instance()) {
        pp_notAvailableYet("The book form is not available yet.");
        return;
    }
    if (books.isEmpty() || !mLibraryDB)
        return;
    const QPointer<LibraryViewerWind> self(this);
    // Remembered to notice a change of view during the reading. It is only compared until it
    // proves to be the current container, so an outdated pointer is never followed.
    ZNTViewableItemCollector* collector = mCurBooksContainer;
    const auto show = [self, collector](const QList<AppBookRef>& full) {
        // Everything is checked again because this runs later, from the event loop: the window or
        // the form service may be gone. If the view has changed or no book could be read, no form
        // opens.
        MetadataForms* forms = MetadataForms::instance();
        if (!self || !forms || full.isEmpty() || self->mCurBooksContainer != collector)
            return;
        // Books another connection read belong to this window's library from here on.
        self->mLibraryDB->adoptBooks(full);
        QWidget* form = forms->newBookForm(self->mLibraryDB, collector, full);
        AppShell* shell = AppShell::instance();
        QDialog* sheet = shell && form ? shell->windowFormCreate(ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QStringLiteral("Edit Metadata for Selection")), form,
                                                                 QColor(Qt::white), self)
                                       : nullptr;
        if (!sheet) {
            // Without a sheet nobody has taken the form over, so it is deleted here. It may be
            // null, which delete accepts.
            delete form;
            return;
        }
        pp_openSheet(sheet);
    };
    pp_readBooksInFull(books, show);
}

// ---- Mail

void LibraryViewerWind::pp_handleSendMail(const QString& key)
{
    // Two keys are known: "send_mail" takes the active book alone, "sendmetadata_mail" all
    // selected books. Any other key is ignored.
    const bool one = same(key, "send_mail");
    if ((!one && !same(key, "sendmetadata_mail")) || !mCurBooksContainer || !mLibraryDB)
        return;
    if (!MailSheets::instance()) {
        pp_notAvailableYet("Sending books by mail is not available yet.");
        return;
    }
    QList<AppBookRef> books;
    if (one) {
        // The cast gives null for no active item and for an item that is not a book; the list then
        // stays empty and the sheet opens without a book.
        if (const AppBookRef book = std::dynamic_pointer_cast<AppBook>(mCurBooksContainer->activeItem()))
            books.append(book);
    } else {
        for (const ZNTViewableItemRef& item : mCurBooksContainer->itemsSelected())
            if (const AppBookRef book = std::dynamic_pointer_cast<AppBook>(item))
                books.append(book);
    }
    const QPointer<LibraryViewerWind> self(this);
    const auto show = [self, one](const QList<AppBookRef>& full) {
        MailSheets* sheets = MailSheets::instance();
        if (!self || !sheets)
            return;
        // value(0) gives a null book for an empty list where indexing would be invalid. Unlike the
        // book form, the mail sheet opens even if nothing was read.
        QWidget* view = one ? sheets->newSendMailView(full.value(0)) : sheets->newSendMailView(full);
        if (!view)
            return;
        AppShell* shell = AppShell::instance();
        QDialog* sheet = shell ? shell->windowFormCreate(QString(), view, QColor(0, 0, 0), self) : nullptr;
        if (!sheet) {
            delete view;
            return;
        }
        pp_openSheet(sheet);
    };
    if (books.isEmpty())
        show({});                                    // the sheet without a book
    else
        pp_readBooksInFull(books, show);
}

// Reads on a reader's thread, then calls then on the event-loop thread. The entries of books must
// not be null. If there are no readers, or the library changes or the window closes meanwhile,
// then is not called.
void LibraryViewerWind::pp_readBooksInFull(const QList<AppBookRef>& books,
                                           std::function<void(const QList<AppBookRef>&)> then)
{
    AppLibraryReaders* readers = mReaders.get();
    if (!readers)
        return;
    readers->start([this, readers, books, then = std::move(then)](AppDatabase* db) {
        QList<qint64> ids;
        for (const AppBookRef& book : books)
            if (book->existsInDB())
                ids.append(book->resource()->id());
        QHash<qint64, AppBookRef> read;
        if (db)
            for (const AppBookRef& full : booksInOrder(*db, ids))
                read.insert(full->resource()->id(), full);
        // Rebuilt in the order asked for. Books not in the database pass through as they are, and
        // stored ones that were not found drop out: with ids 7 and 9 around an unsaved book, and 9
        // missing, the result is book 7 and the unsaved one. Without a database only unsaved books
        // remain.
        QList<AppBookRef> full;
        for (const AppBookRef& book : books) {
            if (!book->existsInDB())
                full.append(book);
            else if (const AppBookRef found = read.value(book->resource()->id()))
                full.append(found);
        }
        QMetaObject::invokeMethod(
            this,
            [this, readers, full, then] {
                // Different readers mean that another library took this one's place while the
                // books were read, so the result no longer belongs to the window.
                if (mReaders.get() != readers || mClosed)
                    return;
                runGuarded(QStringLiteral("reading books"), [&] { then(full); });
            },
            Qt::QueuedConnection);
    });
}
