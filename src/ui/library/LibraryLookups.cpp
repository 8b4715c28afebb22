/*
 * Runs the web searches of a library window and opens its identifiers and mail sheets. Searches
 * for identifiers and for offers to buy share one search timer, made at first use, so they exclude
 * each other and end in the same completion method, which tells them apart by their target. That
 * method shows an alert, the results window or starts an import through the sibling openings. Mail
 * goes another way: the books are chosen, read in full on a reader, then put in a sheet. After
 * release() neither path reaches the window.
 */
#include "ui/library/LibraryLookups.h"
#include "base/LocalizedText.h"
#include "ui/library/LibraryBookIDList.h"

#include "base/AppLocalization.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/LibraryBookReads.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MailSheets.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QColor>
#include <QDialog>
#include <QWidget>

namespace {

// Case doesn't matter: "Send_Mail" matches "send_mail".
bool lookupKeyIs(const QString& text, const char* key)
{
    return text.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// Given to the search as its target and compared with the timer's last target when it ends, so
// both places must use this one value.
constexpr qint64 kBuyableBook = qint64(AppLocalization::cloudMDSearchTargetTypes::BuyableBook);

} // namespace

LibraryLookups::LibraryLookups(QWidget* window, FloatingViews& views, const Siblings& siblings)
    : QObject(window), mWindow(window), mViews(views), mSiblings(siblings)
{
}

LibraryLookups::~LibraryLookups()
{
    // May follow an earlier release(): the timer is gone by then and nothing more happens.
    release();
}

void LibraryLookups::setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers)
{
    mLibrary = library;
    mReaders = readers;
}

void LibraryLookups::release()
{
    mReleased = true;
    // Silenced first, so that nothing of it reaches the window, then
    // stopped (its run is cancelled).
    if (mTimer) {
        mTimer->actionHandler = nullptr;
        mTimer->completedHandler = nullptr;
        mTimer.reset();
    }
}

// Shared with the other forms of the window; sheet must not be null. open() returns at once and
// the sheet deletes itself when it closes, so a caller must not delete it or keep a plain pointer
// to it.
void LibraryLookups::openSheet(QDialog* sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// ---- Books by identifier, offers to buy

void LibraryLookups::showIdentifiersSheet(IdentifierKind kind)
{
    mViews.cleanup();
    WebMetadataSearching* searching = WebMetadataSearching::instance();
    // The view is made before the sheet, so that without a search service no empty sheet appears.
    QWidget* view = searching ? searching->newIdentifiersView(kind, mLibrary) : nullptr;
    if (!view)
        return;
    auto* sheet = new PanelUtilsSheetWind(mWindow, PanelUtilsSheetWind::kSheetFrame);
    // Sized before the view is embedded: from then on the view takes its size from the sheet.
    sheet->resize(view->size());
    sheet->embedView(view);                          // follows the sheet on every side
    // Kept so that pp_searchCompleted can close the sheet once books were found.
    mIdentifiersSheet = sheet;
    openSheet(sheet);
}

RemoteMDSearchTimer* LibraryLookups::pp_searchTimer()
{
    // The released test matters as much as the timer: release() drops the timer, and without the
    // flag the next search would make a new one.
    if (mTimer || mReleased)
        return mTimer.get();
    WebMetadataSearching* searching = WebMetadataSearching::instance();
    if (!searching || !(mTimer = searching->newSearchTimer()))
        return nullptr;
    // Set once for the timer's whole life, as the same timer serves each later search.
    mTimer->completedHandler = [this](qint64 found) {
        runGuarded(QStringLiteral("web search"), [&] { pp_searchCompleted(found); });
    };
    return mTimer.get();
}

// One web search at a time, with the busy overlay while it runs.
void LibraryLookups::pp_startWebSearch(const std::function<void(RemoteMDSearchTimer&)>& start)
{
    RemoteMDSearchTimer* timer = pp_searchTimer();
    if (!timer || timer->isRunning())
        return;
    // start runs before this method returns, which is why the callers' lambdas may capture their
    // locals by reference.
    start(*timer);
    // Asked again after the start: a search that didn't get going, or has already ended, would
    // leave an overlay that no completion takes away.
    if (timer->isRunning())
        mOverlay = mViews.showBusyOverlay(mWindow, bundledApp().localizedString(QStringLiteral("Loading\u2026")));
}

void LibraryLookups::searchByIdentifiers(const QVariantList& identifiers)
{
    // Values that aren't pairs are skipped: of three values with two pairs among them, two are
    // searched for, and with none no search starts.
    QList<Pair> pairs;
    for (const QVariant& value : identifiers)
        if (Pair::isPair(value))
            pairs.append(value.value<Pair>());
    if (pairs.isEmpty())
        return;
    pp_startWebSearch([&pairs](RemoteMDSearchTimer& timer) { timer.search(pairs); });
}

void LibraryLookups::searchOffersToBuy(const AppBookRef& book)
{
    mViews.cleanup();
    if (!book)
        return;
    pp_startWebSearch([&book](RemoteMDSearchTimer& timer) { timer.search(kBuyableBook, book, true); });
}

// The search has ended: its own busy overlay goes, then the result. None
// found: an alert; offers to buy: the results window; books found: the
// import with their records.
void LibraryLookups::pp_searchCompleted(qint64 found)
{
    if (mReleased || !mTimer)
        return;
    // Only the overlay this search put up is closed; other floating views stay.
    if (mOverlay)
        mViews.handle(mOverlay, true);
    mOverlay = nullptr;
    mWindow->update();
    if (found <= 0) {
        // The general message appears only when this call answers false, so the user gets one
        // alert and not two.
        if (!alertNoServiceReached(*mTimer, nullptr))
            bundledApp().localizedDialogAlert(
                QStringLiteral("Sorry, no item with the specified characteristics has been found!"), QString(), QString(),
                nullptr);
        return;
    }
    // Tells which of the two searches has ended. Offers are only shown; they are never imported.
    if (mTimer->lastSearchTarget() == kBuyableBook) {
        mTimer->displayModalResultsView();
        return;
    }
    // Found: the identifiers have served (a failure above leaves the sheet
    // open with them, to try again).
    if (QDialog* sheet = mIdentifiersSheet.data())
        sheet->close();
    // Null records are left out, so the import gets only real ones.
    ImportRequest::Records records;
    for (const ZNTEBookLib::ZNTEBookRef& record : mTimer->booksFound())
        if (record)
            records.append(record);
    mSiblings.openings->beginImport(ImportRequest{ImportSource::WebSearch, records});
}

// ---- Mail

void LibraryLookups::sendMail(const QString& key, ZNTViewableItemCollector* books)
{
    // Two keys are known: "send_mail" sends the active book, "sendmetadata_mail" the books of the
    // view. Any other key does nothing.
    const bool one = lookupKeyIs(key, "send_mail");
    if ((!one && !lookupKeyIs(key, "sendmetadata_mail")) || !books || !mLibrary || mReleased)
        return;
    if (!MailSheets::instance())
        return;
    // The sheet is shown only after the books were read, when the window may be gone; the guarded
    // pointer is then null and show returns.
    const QPointer<QWidget> window(mWindow);
    const auto show = [window, one](const QList<AppBookRef>& full) {
        MailSheets* sheets = MailSheets::instance();
        if (!window || !sheets)
            return;
        // value(0) gives a null book for an empty list instead of failing, which is how the single
        // form opens without a book.
        QWidget* view = one ? sheets->newSendMailView(full.value(0)) : sheets->newSendMailView(full);
        if (!view)
            return;
        AppShell* shell = AppShell::instance();
        QDialog* sheet = shell ? shell->windowFormCreate(QString(), view, QColor(0, 0, 0), window) : nullptr;
        if (!sheet) {
            // Without a sheet nothing else has taken the view, so it is deleted here.
            delete view;
            return;
        }
        openSheet(sheet);
    };
    const auto withBooks = [this, show](const QList<AppBookRef>& chosen) {
        // Tested again because the books may be handed over after sendMail has returned.
        if (mReleased)
            return;
        if (chosen.isEmpty()) {
            show({});                                // the sheet without a book
            return;
        }
        // Captured as they are now; if the window gets other readers during the read, the
        // condition below fails and no sheet opens.
        AppLibraryReaders* readers = mReaders;
        LibraryBookReads::readInFull(readers, this, chosen,
                                     [this, readers] { return !mReleased && mReaders == readers; }, show);
    };
    if (one) {
        QList<AppBookRef> chosen;
        // No active item, or one that isn't a book, leaves the list empty, and the sheet opens
        // without a book.
        if (const AppBookRef book = std::dynamic_pointer_cast<AppBook>(books->activeItem()))
            chosen.append(book);
        withBooks(chosen);
    } else {
        LibraryBookIDList::booksOfView(books, true, withBooks);
    }
}
