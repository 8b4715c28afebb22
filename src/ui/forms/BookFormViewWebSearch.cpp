// BookFormView: the searches on the web of the book shown: the web-search
// plugin, the encyclopedia look-up and the cover and metadata searches of
// the form's search timer, with the results pane they embed.
#include "ui/forms/BookFormView.h"
#include "ui/forms/BookFormViewSupport.h"

#include "core/Pair.h"
#include "core/gui/OptionKey.h"
#include "ebook/record/ZNTEBook.h"
#include "services/AppSearchTerms.h"
#include "services/AppWebSearch.h"
#include "services/AppWikipediaLookup.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppShell.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace {

using bookform::lists;
using Targets = AppLocalization::cloudMDSearchTargetTypes;

ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCentre()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->notificationCenter() : nullptr;
}

// The field's text, else the stored value.
QString shownOrStored(const QString& shown, const QString& stored)
{
    return shown.isEmpty() ? stored : shown;
}

} // namespace

void BookFormView::pp_makeSearchTimer(std::unique_ptr<AppRemoteMDSearch> search)
{
    delete mTimerMDWebSearch;                        // stops a running search without telling
    mTimerMDWebSearch = new AppRemoteMDSearchTimer(std::move(search), this);
    mTimerMDWebSearch->setObjectName(QStringLiteral("TimerMDWebSearch"));
    mTimerMDWebSearch->actionHandler = [this] { TimerMDWebSearch_Action(); };
    mTimerMDWebSearch->completedHandler = [this](qint64 found) { TimerMDWebSearch_Completed(found); };
}

void BookFormView::testOnlyUseSearch(std::unique_ptr<AppRemoteMDSearch> search)
{
    pp_makeSearchTimer(std::move(search));
}

// ---- Search On Web, Search On Wikipedia

void BookFormView::p_searchOnWeb(const QVariant& tag)
{
    pp_cleanupOptionalViews();
    if (!currentBook() || !currentBook()->book())
        return;                                      // no stored values to fall back on
    pp_cancelLookup();                               // another search replaces a look-up under way
    if (tag.toString() == QLatin1String("searchwikipedia"))
        pp_searchWikipedia();
    else
        pp_searchTheWeb();
}

void BookFormView::pp_searchTheWeb()
{
    const ZNTEBookLib::ZNTEBookRef stored = currentBook()->book();
    AppSearchTerms::WebSearchBook book;
    book.typeKey = lists().bookTypeForLabel(shownOrStored(mComboType->currentText(), stored->type()));
    book.collection = shownOrStored(mComboCollection->currentText(), stored->ownerCollection());
    book.number = mCollectionIndex->value();
    book.title = shownOrStored(mTextTitle->text(), stored->title());
    book.publisher = shownOrStored(mComboPublisher->currentText(), stored->publisher());
    // The names as saving reads the field ("Lee, Ann;Chen, Bo" is two).
    const QString authors = mComboAuthors->currentText();
    book.authors = authors.isEmpty() ? stored->authors() : BookFormEdits::authorsFromText(authors);
    const QString language = lists().abbreviatedLanguageName(mComboLanguage->currentText());
    if (auto* centre = notificationCentre())
        AppWebSearch::doScriptSearchOnWeb(centre, AppSearchTerms::webSearchTerms(book), language);
}

void BookFormView::pp_searchWikipedia()
{
    mProgressSearch->show();
    const QString title = mTextTitle->text();
    const quint64 ticket = ++mLookupTicket;
    if (!hasLibrary()) {
        pp_lookUpPage(title, AppSearchTerms::bookDefaultLanguage(nullptr));
        return;
    }
    // The library's language statistics are read on a reader.
    pp_read([this, ticket, title](AppDatabase* db) -> std::function<void()> {
        const QString language = AppSearchTerms::bookDefaultLanguage(db);
        return [this, ticket, title, language] {
            if (ticket == mLookupTicket)             // else cancelled meanwhile
                pp_lookUpPage(title, language);
        };
    });
}

void BookFormView::pp_lookUpPage(const QString& title, const QString& language)
{
    AppWikipediaLookup* lookup = AppWikipediaLookup::pageAddress({title}, language, true, {}, this);
    mLookup = lookup;
    connect(lookup, &AppWikipediaLookup::addressFound, this, [this](const QString& address) {
        if (address.isEmpty())
            return;                                  // nothing found opens nothing
        if (auto* centre = notificationCentre())
            centre->notify(QStringLiteral("showURLRequired"), QVariant::fromValue<QObject*>(this),
                           Pair(address, ZNTPlatform::optionKeyDown()).toVariant());
    });
    connect(lookup, &AppWikipediaLookup::finished, this, [this, lookup] {
        if (mLookup == lookup) {
            mLookup = nullptr;
            ++mLookupTicket;
        }
        if (!mTimerMDWebSearch->isRunning())
            mProgressSearch->hide();
        lookup->deleteLater();
    });
}

void BookFormView::pp_cancelLookup()
{
    ++mLookupTicket;                                 // a language still being read starts nothing
    if (AppWikipediaLookup* lookup = mLookup)
        lookup->cancel();                            // finished() comes before it returns
    if (!mTimerMDWebSearch->isRunning())
        mProgressSearch->hide();
}

void BookFormView::pp_stopSearches()
{
    pp_cancelLookup();
    if (mTimerMDWebSearch->isRunning())
        mTimerMDWebSearch->abort();
}

// ---- Cover and metadata searches

void BookFormView::p_webSearch(qint64 target, bool option)
{
    if (mTimerMDWebSearch->isRunning() || isComboMode())
        return;                                      // one search at a time
    const AppBookRef book = currentBook();
    if (!book || (target != qint64(Targets::BookCover) && target != qint64(Targets::BookMetadata)))
        return;
    pp_cancelLookup();
    if (target == qint64(Targets::BookMetadata))
        pp_writeEditsIntoBook();
    mTimerMDWebSearch->search(target, book, option);
}

void BookFormView::pp_writeEditsIntoBook()
{
    const AppBookRef book = currentBook();
    if (!book || !book->book())
        return;
    BookFormEdits::between(mShown, currentValues(), false, lists()).applyTo(*book);
}

void BookFormView::TimerMDWebSearch_Action()
{
    if (mProgressSearch->isHidden())
        mProgressSearch->show();
    mProgressSearch->update();
}

void BookFormView::TimerMDWebSearch_Completed(qint64 found)
{
    if (!mLookup)
        mProgressSearch->hide();
    p_webSearchCompleted(found);
    // Nothing found because no service could be asked: said, as everywhere.
    if (found <= 0 && isOpen())
        alertNoServiceReached(*mTimerMDWebSearch, window());
}

void BookFormView::p_webSearchCompleted(qint64 found)
{
    pp_cleanupOptionalViews();
    if (found <= 0 || !isOpen())
        return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    mTimerMDWebSearch->embedResultsView(static_cast<QWidget*>(this));
}

void BookFormView::pp_refillWithFoundData()
{
    const BookFormValues stored = mShown;
    const bool coverChanged = mCoverChanged;
    const QImage cover = mBookCover->image();
    p_bookChanged();
    if (isComboMode() || !currentBook())
        return;
    mShown = stored;                                 // what the library holds: saving writes the rest
    if (coverChanged) {
        ++mFilling;
        mBookCover->setImage(cover);
        --mFilling;
        mCoverChanged = true;
    }
}
