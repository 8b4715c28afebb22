// ImportWebLookups: the import pane's web look-ups (the metadata search and
// its results view, the web-search plugin), its popover editors (a new
// review, the citation data), the floating reviews panel, the edits that
// those post back, and the article metadata of a PDF page (read and looked up
// on a worker by ImportArticleLookup; applied to the item it was asked for,
// unless the run was cancelled meanwhile).
#include "ui/import/ImportWebLookups.h"

#include "model/book/AppBookKinds.h"
#include "base/AppLocalization.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureUtilities.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "database/records/DBReviews.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/cocoa/ZNTNSViewController.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "services/AppSearchTerms.h"
#include "services/AppWebSearch.h"
#include "staging/ImportItemBooks.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopoverable.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/import/BookFormShortView.h"
#include "ui/import/ImportArticleLookup.h"
#include "ui/import/ImportRows.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/FieldEditing.h"
#include "ui/shared/FoundRecordRule.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QApplication>
#include <QImage>
#include <QSlider>
#include <QThreadPool>

using ZNTCocoaCoreLib::NSRectEdge;
using Targets = AppLocalization::cloudMDSearchTargetTypes;

namespace {

// Only a variant that holds exactly a QObject* counts as a sender. An invalid variant, or one
// stored under a derived pointer type, has another metatype and gives null, so the callers need a
// single null test.
QObject* senderObject(const QVariant& sender)
{
    return sender.metaType() == QMetaType::fromType<QObject*>() ? sender.value<QObject*>() : nullptr;
}

// Matched by class name through the meta-object, which also accepts classes derived from the view
// and spares this code its header. A null object is no results view.
bool isResultsView(const QObject* object)
{
    return object && object->inherits("WebServiceMetadataView");
}

// Asks for the exact type: a number or a byte array, which toString() would convert, is refused,
// while an empty string passes.
bool isText(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QString>();
}

} // namespace

// The pane is the QObject parent, so Qt deletes the look-ups with it. The search timer and the
// popover are made later, on first use.
ImportWebLookups::ImportWebLookups(const Widgets& widgets, Host& host, ImportRowsCalls& rows)
    : QObject(widgets.pane), mWidgets(widgets), mHost(host), mRows(rows)
{
}

ImportWebLookups::~ImportWebLookups() = default;

void ImportWebLookups::abortSearch()
{
    // Goes to the member and not through TimerMDWebSearch(), which would make a timer just to
    // abort it. A running article analysis goes on; pp_cancelArticleAnalysis ends that one.
    if (mTimerMDWebSearch)
        mTimerMDWebSearch->abort();
}

// ---- The search timer

AppRemoteMDSearchTimer* ImportWebLookups::TimerMDWebSearch()
{
    // Made on first use and kept, so every search of this pane shares one timer, and the handlers
    // below need setting only here.
    if (!mTimerMDWebSearch) {
        // The application's searching makes the timer (tests give stand-ins);
        // without it the pane asks the services itself.
        if (WebMetadataSearching* searching = WebMetadataSearching::instance()) {
            std::unique_ptr<RemoteMDSearchTimer> made = searching->newSearchTimer();
            // Only an AppRemoteMDSearchTimer will do, as the member holds that type. Ownership is
            // released after the cast has succeeded: a timer of another type stays with made and
            // is deleted at the end of this block, and the default one below takes its place.
            if (auto* timer = dynamic_cast<AppRemoteMDSearchTimer*>(made.get())) {
                made.release();
                mTimerMDWebSearch.reset(timer);
            }
        }
        if (!mTimerMDWebSearch)
            mTimerMDWebSearch = std::make_unique<AppRemoteMDSearchTimer>();
        mTimerMDWebSearch->actionHandler = [this] { pp_webSearchTimerAction(); };
        mTimerMDWebSearch->completedHandler = [this](qint64 count) { pp_webSearchTimerCompleted(count); };
    }
    return mTimerMDWebSearch.get();
}

void ImportWebLookups::pp_webSearchTimerAction()
{
    if (mHost.isClosed())
        return;
    // p_webSearch does not show the wheel itself; the first tick of a running search does, and
    // later ticks only repaint it.
    if (!mWidgets.wheel->isVisible())
        mWidgets.wheel->show();
    mWidgets.wheel->update();
}

void ImportWebLookups::pp_webSearchTimerCompleted(qint64 count)
{
    if (mHost.isClosed())
        return;
    // The wheel is shared with the article analysis. A search that ends while an analysis runs
    // leaves it visible, and the analysis hides it at its own end unless another search is running
    // by then.
    if (!mArticleRun)
        mWidgets.wheel->hide();
    p_webSearchCompleted(count);
}

// ---- Web searches

void ImportWebLookups::p_webSearch(qint64 target, bool useIdentifiers)
{
    if (mHost.isClosed())
        return;
    AppRemoteMDSearchTimer* timer = TimerMDWebSearch();
    // Tested before the clean-up, which resets the timer: a request made during a search, or while
    // the form is in combo mode, must leave that search and the views on show untouched.
    if (timer->isRunning() || (mHost.bookForm() && mHost.bookForm()->isComboMode()))
        return;
    // Comes before the check of the target, so even a target that is neither cover nor metadata
    // clears away the earlier results.
    pp_cleanupResultsView();
    if (target != qint64(Targets::BookCover) && target != qint64(Targets::BookMetadata))
        return;
    const DBResourceForImportRef item = mHost.bookForm() ? mHost.bookForm()->book() : nullptr;
    if (!item)
        return;
    // The search gets a book made from the item, not the item itself. What the user picks
    // therefore comes back as a posted edit, and pp_applyEdit finds the item again by its uid.
    timer->search(target, ImportItemBooks::toAppBook(*item), useIdentifiers);
}

void ImportWebLookups::p_webSearchCompleted(qint64 count)
{
    if (mHost.isClosed() || !mTimerMDWebSearch)
        return;
    // Zero or a negative count ends in the alert over the pane's window; from 1 on the results
    // view is embedded in the pane.
    if (count <= 0) {
        alertNoServiceReached(*mTimerMDWebSearch, mWidgets.pane->window());
        return;
    }
    mWidgets.pane->setFocus(Qt::OtherFocusReason);
    mTimerMDWebSearch->embedResultsView(mWidgets.pane);
}

void ImportWebLookups::pp_cleanupResultsView()
{
    // The popover closes first, because closing gives its content back to the pane; the loop below
    // can then close that content like the other floating views.
    if (mPopoverMac && mPopoverMac->isShown())
        mPopoverMac->Close();
    if (mTimerMDWebSearch)
        mTimerMDWebSearch->reset();
    // Each view leaves the list before it is closed, so nothing that runs during the close finds
    // it there. The QPointer is null for a view already destroyed, the cast then gives null and
    // the entry is just dropped. Closing deletes the views, as they were given WA_DeleteOnClose.
    while (!mmFloatingViewsRefs.isEmpty()) {
        const QPointer<QWidget> view = mmFloatingViewsRefs.takeLast();
        if (auto* container = qobject_cast<ZNTContainerControl*>(view.data()))
            container->close();
    }
}

void ImportWebLookups::p_searchOnWeb()
{
    if (!mHost.bookForm() || mHost.bookForm()->isComboMode())
        return;
    const DBResourceForImportRef item = mHost.bookForm()->book();
    if (!item)
        return;
    const QStringList words = pp_webSearchTermsOf(*item);
    // A runner set from outside takes the place of the plugin search and gets the same words and
    // language. Without one, and without a shell or its notification centre, the request ends with
    // no search.
    if (webSearchRunner) {
        webSearchRunner(words, item->language());
        return;
    }
    AppShell* shell = AppShell::instance();
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        AppWebSearch::doScriptSearchOnWeb(centre, words, item->language());
}

QStringList ImportWebLookups::pp_webSearchTermsOf(const DBResourceForImport& item)
{
    // The item holds its type as a localised label, whereas the search terms want the type's key,
    // so the label is looked up in the localised lists. Without a model environment typeKey keeps
    // its default.
    AppSearchTerms::WebSearchBook book;
    if (const auto environment = AppModelEnvironment::shared())
        book.typeKey = environment->localizedLists().bookTypeForLabel(item.type());
    book.collection = item.ownerCollection();
    book.number = double(item.indexInCollection());
    book.title = item.title();
    book.publisher = item.publisher();
    book.authors = item.authors();
    book.keepEmptyTitle = false;                     // an item without a title searches without one
    return AppSearchTerms::webSearchTerms(book);
}

// ---- The popover

void ImportWebLookups::pp_parkInPopover(ZNTContainerControl* content)
{
    // One popover, a child of the pane, serves every editor in turn; if it still shows an earlier
    // one it is closed before its content is exchanged.
    if (!mPopoverMac)
        mPopoverMac = new ZNTMacWindows::ZNTNSPopover(mWidgets.pane);
    if (mPopoverMac->isShown())
        mPopoverMac->Close();
    // This back reference is what pp_isOwnPopoverEditor compares later. An editor without it could
    // be shown, but the edits it posts would be passed over.
    if (auto* popoverable = dynamic_cast<ZNTPopoverable*>(content))
        popoverable->setNsPopoverRef(QPointer<QObject>(mPopoverMac));
    // Parked out of sight at its own size; the popover takes it from here
    // and gives it back when it closes.
    const QSize size = content->size();
    content->setParent(mWidgets.pane);
    content->setAttribute(Qt::WA_DeleteOnClose);   // the clean-up's close ends it
    content->hide();
    // Content of 300 x 200 goes to (-300, -200): its lower right corner just meets the pane's
    // upper left one, so none of it lies within the pane.
    content->setGeometry(QRect(QPoint(-size.width(), -size.height()), size));
    mmFloatingViewsRefs.append(content);
    ZNTCocoaGUICoreLib::ZNTNSViewController controller;
    controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(content));
    mPopoverMac->setContentViewController(controller);
}

void ImportWebLookups::pp_showPopver(ZNTContainerControl* content, QWidget* anchor)
{
    if (!content || !anchor || mHost.isClosed())
        return;
    pp_parkInPopover(content);
    // The popover is 10 pixels higher than its content here: content of 300 x 200 gives a popover
    // of 300 x 210. The overload for a control as anchor uses the content's size unchanged.
    const QSize size(content->width(), content->height() + 10);
    mPopoverMac->setContentSize(ZNTMacOSCoreLib::OSSize(size));
    // Anchored to the list the popover takes the maxY edge, to any other widget the minX edge.
    const NSRectEdge edge = anchor == mWidgets.list ? NSRectEdge::maxY : NSRectEdge::minX;
    mLastPopover = {anchor, anchor->rect(), qint64(edge), size, true};
    mPopoverMac->show(anchor, edge);
}

void ImportWebLookups::pp_showPopver(ZNTContainerControl* content, ZNTContainerControl* anchor)
{
    if (!content || mHost.isClosed())
        return;
    pp_parkInPopover(content);
    auto* button = qobject_cast<ZNTButtonIconView*>(anchor);
    // Without a button as anchor (null included) nothing is shown: the popover lets go of the
    // content, and mLastPopover records edge -1 and false. The content stays hidden in the pane
    // and listed among the floating views, so the next clean-up closes and deletes it.
    if (!button) {
        mPopoverMac->setContentViewController(std::nullopt);
        mLastPopover = {anchor, QRect(), -1, QSize(), false};
        return;
    }
    // The button's rectangle in the pane, in the pane's own coordinates
    // (y grows downwards here: nothing to flip).
    const QRect rect(button->mapTo(mWidgets.pane, QPoint(0, 0)), button->size());
    mPopoverMac->setContentSize(ZNTMacOSCoreLib::OSSize(content->size()));
    // Recorded before the popover is shown. The rectangle belongs to the pane and not to the
    // button, so the pane is noted as the anchor; mapTo needs the pane to be an ancestor of the
    // button.
    mLastPopover = {mWidgets.pane, rect, qint64(NSRectEdge::minY), content->size(), true};
    mPopoverMac->showRelativeToRect(QRectF(rect), ZNTCocoaGUICoreLib::ZNTNSView::of(mWidgets.pane), NSRectEdge::minY);
}

// ---- Reviews and citation data

void ImportWebLookups::p_reviewEdit(bool add)
{
    if (mHost.isClosed() || (mHost.bookForm() && mHost.bookForm()->isComboMode()))
        return;
    FieldEditing* editing = FieldEditing::instance();
    if (!editing)
        return;
    pp_cleanupResultsView();
    // The editor starts from a blank review that belongs to no item yet. It joins the form's item
    // only when the editor posts "reviewchanged" and pp_applyEdit accepts it.
    if (add) {
        if (ZNTContainerControl* editor = editing->newReviewEditor(std::make_shared<DBReviews>()))
            pp_showPopver(editor, mWidgets.optionsButton);
        return;
    }
    ZNTContainerControl* panel = editing->newReviewsPanel();
    if (!panel)
        return;
    // Centred, each half truncated toward zero (a panel wider than the
    // pane starts left of it).
    const int left = int(double(mWidgets.pane->width()) / 2.0 - double(panel->width()) / 2.0);
    // In a pane 600 high a panel of 251 gives 300 - 125.5 = 174.5, so top is 174; a panel of 701
    // gives 300 - 350.5 = -50.5, so top is -50.
    const int top = int(double(mWidgets.pane->height()) / 2.0 - double(panel->height()) / 2.0);
    panel->setParent(mWidgets.pane);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->move(left, top);
    ZNTGUIUtilities::colorForLabelsInView(panel, QColor(0xFF, 0xFF, 0xFF));
    // The panel learns through this property whose reviews it is to show: the form's item, or a
    // null object when there is no form. It is set before the panel is shown.
    panel->setProperty("source", objectVariant(mHost.bookForm() ? mHost.bookForm()->book() : nullptr));
    panel->show();
    panel->raise();
    mmFloatingViewsRefs.append(panel);
}

void ImportWebLookups::pp_editCitation()
{
    if (mHost.isClosed() || !mHost.bookForm() || mHost.bookForm()->isComboMode())
        return;
    const DBResourceForImportRef item = mHost.bookForm()->book();
    if (!item)
        return;
    pp_cleanupResultsView();
    QString code;
    if (const auto environment = AppModelEnvironment::shared())
        code = environment->localizedLists().bookTypeForLabel(item->type());
    // Compares the type's key and not its label, so the test holds in every interface language.
    // Without a model environment the key is empty and the form opens as for a non-conference
    // item.
    const bool conference = code == QLatin1String("confproceeds") || code == QLatin1String("confpaper");
    if (ZNTContainerControl* form = pp_newCitationForm(item->citationData(), conference))
        pp_showPopver(form, mWidgets.optionsButton);
}

ZNTContainerControl* ImportWebLookups::pp_newCitationForm(const QString& text, bool conference)
{
    FieldEditing* editing = FieldEditing::instance();
    // Null without a FieldEditing; pp_editCitation then shows no popover.
    return editing ? editing->newCitationDataForm(text, conference) : nullptr;
}

// ---- Posted edits

bool ImportWebLookups::applyPostedEdit(const QString& name, const QVariant& sender, const QVariant& data)
{
    if (mHost.isClosed())
        return false;
    return pp_applyEdit(name, sender, data);
}

bool ImportWebLookups::pp_isOwnPopoverEditor(const QVariant& sender) const
{
    const auto* popoverable = dynamic_cast<const ZNTPopoverable*>(senderObject(sender));
    // Tells this pane's editor from one in another pane's popover. The test of mPopoverMac is
    // needed: before the first popover is made it is null, and an editor without a back reference
    // would otherwise compare equal to it.
    return mPopoverMac && popoverable && popoverable->nsPopoverRef().data() == mPopoverMac;
}

bool ImportWebLookups::pp_applyEdit(const QString& name, const QVariant& sender, const QVariant& data)
{
    // The result does not say whether something changed. Review and citation edits return false
    // even when they were stored; true means that one of the three results-view edits came from a
    // results view, even if it was another pane's or fitted no item.
    if (name == QLatin1String("reviewchanged")) {
        const DBResourceForImportRef item = mHost.bookForm() ? mHost.bookForm()->book() : nullptr;
        const auto review = variantObject<DBReviews>(data);
        // Takes only a review that is not yet in a database, and only once: a second post of the
        // same review finds it in the list and adds nothing.
        if (item && review && !review->exists() && pp_isOwnPopoverEditor(sender) && !item->reviews().contains(review)) {
            item->reviews().append(review);
            pp_storeChangedItem(item);
        }
        return false;
    }
    if (name == QLatin1String("bookcitationchanged")) {
        const DBResourceForImportRef item = mHost.bookForm() ? mHost.bookForm()->book() : nullptr;
        // An empty text is accepted too, which is how the citation data is cleared.
        if (item && isText(data) && pp_isOwnPopoverEditor(sender)) {
            item->setCitationData(data.toString());
            pp_storeChangedItem(item);
        }
        return false;
    }
    const bool cover = name == QLatin1String("changedcover");
    const bool books = name == QLatin1String("changedBooks");
    const bool identifiers = name == QLatin1String("bookidchanged");
    if (!cover && !books && !identifiers)
        return false;
    QObject* view = senderObject(sender);
    if (!isResultsView(view))
        return false;
    // Several panes may have a results view of the same class, so the view must be the very one
    // this pane's timer has embedded.
    if (!mTimerMDWebSearch || view != mTimerMDWebSearch->embeddedView())
        return true;                                 // another pane's view
    if (!Pair::isPair(data))
        return true;
    // Left is the book the search was made for, right the value chosen: a picture, a list of
    // identifiers, or nothing that is read here when the whole record is taken over.
    const Pair pair = data.value<Pair>();
    const AppBookRef book = variantObject<AppBook>(pair.left);
    const DBResourceRef resource = book ? book->resource() : nullptr;
    const QString uid = resource ? resource->uid() : QString();
    // An empty uid must not go on to the search below, where it would match any item that has none
    // either.
    if (uid.isEmpty())
        return true;
    DBResourceForImportRef item;
    // The view knows only the book made from the item, hence the match by uid. The active row is
    // tried first, then the items being edited, since the selection may have moved while the
    // results were open. A negative index means no active row.
    if (const qint64 row = mWidgets.list->activeItemIndex(); row >= 0) {
        const DBResourceForImportRef selected = mRows.itemAt(int(row));
        if (selected && selected->uid() == uid)
            item = selected;
    }
    for (qsizetype i = 0; !item && i < mRows.editing().size(); ++i) {
        if (mRows.editing().at(i) && mRows.editing().at(i)->uid() == uid)
            item = mRows.editing().at(i);
    }
    if (!item)
        return true;
    bool changed = false;
    // A value that is no picture, or a picture that cannot be encoded, leaves the item's cover as
    // it was and stores nothing.
    if (cover) {
        const QByteArray bytes = pair.right.metaType() == QMetaType::fromType<QImage>()
                                     ? ZNTCoreLib::zntPictureEncoded(pair.right.value<QImage>(), "PNG")
                                     : QByteArray();
        if (!bytes.isEmpty()) {
            item->setImage(bytes);
            changed = true;
        }
    } else if (identifiers) {
        // An empty list is a valid choice and removes all identifiers; entries that are not pairs
        // are skipped. A value of another type changes nothing.
        if (pair.right.metaType() == QMetaType::fromType<QVariantList>()) {
            QList<Pair> found;
            for (const QVariant& entry : pair.right.toList()) {
                if (Pair::isPair(entry))
                    found.append(entry.value<Pair>());
            }
            item->setIdentifiers(found);             // the chosen ones replace the item's
            changed = true;
        }
    } else if (const ZNTEBookLib::ZNTEBookRef record = book->book()) {
        applyFoundRecord(*item, *record);
        changed = true;
    }
    if (changed)
        pp_storeChangedItem(item);
    // Done even when nothing changed, so the form ends up showing the item the results belong to;
    // after a change the item has been stored by then.
    if (mHost.bookForm())
        mHost.bookForm()->setBook(item);
    return true;
}

void ImportWebLookups::applyFoundRecord(DBResourceForImport& item, const ZNTEBookLib::ZNTEBook& record)
{
    // Each optional value that the rule leaves unset keeps what the item has, so a sparse record
    // does not empty fields filled earlier.
    const FoundRecordRule::Changes changes = FoundRecordRule::changesFrom(record);
    // The language has to be set before the title, because the sort title below is worked out with
    // item.language().
    if (changes.language)
        item.setLanguage(*changes.language);
    if (changes.title) {
        item.setTitle(*changes.title);
        item.setSort(AppBook::adjustTitleForSort(*changes.title, item.language()));
    }
    // The reverse of the look-up made for the search terms: the record brings a type key, the item
    // keeps the localised label. Without an environment the type stays as it is.
    if (changes.typeCode) {
        if (const auto environment = AppModelEnvironment::shared())
            item.setType(environment->localizedLists().bookLabelForType(*changes.typeCode));
    }
    if (changes.genre)
        item.setGenre(*changes.genre);
    if (changes.authors)
        item.setAuthors(*changes.authors);
    if (changes.publisher)
        item.setPublisher(*changes.publisher);
    if (changes.date)
        item.setPubblicationDate(changes.date);
    if (changes.synopsis)
        item.setSynopsis(*changes.synopsis);
    // A rating of 0 counts as none given and does not overwrite the item's; the image count below
    // is treated alike.
    if (record.rating() > 0)
        item.setRating(record.rating());
    // Merged with the item's own identifiers, unlike the "bookidchanged" edit, which replaces
    // them.
    item.setIdentifiers(FoundRecordRule::mergedIdentifiers(item.identifiers(), changes.identifiers));
    // The index is taken only together with a collection: a record with an index alone must not
    // renumber the item within the collection it already has.
    if (changes.collection) {
        item.setOwnerCollection(*changes.collection);
        if (changes.indexInCollection)
            item.setIndexInCollection(*changes.indexInCollection);
    }
    // The record is the target book's: its source is what the view took over.
    if (!record.source().isEmpty())
        item.setSource(record.source());
    if (record.numberOfImages() > 0)
        item.setImagesCount(record.numberOfImages());
    if (changes.pages)
        item.setPagesCount(*changes.pages);
    if (changes.keywords)
        item.setKeywords(*changes.keywords);
    if (changes.notes)
        item.setNotes(*changes.notes);
    if (changes.citationData)
        item.setCitationData(*changes.citationData);
    if (changes.audience)
        item.setAudience(*changes.audience);
}

// Stored at once (a filter rebuilds the rows from the session) and repainted.
void ImportWebLookups::pp_storeChangedItem(const DBResourceForImportRef& item)
{
    if (!item)
        return;
    mRows.storeChanged(item);
    // The list is a scroll area whose rows are drawn on its viewport, so the update goes there and
    // not to the list widget.
    mWidgets.list->viewport()->update();
}

// ---- Article metadata from a PDF page

struct ImportWebLookups::ArticleRun {
    // A run is shared by the event loop and its worker, and holds the item's id and uid rather
    // than the item, which may leave the list meanwhile.
    qint64 id = 0;                                   // the item's row in the session
    QString uid;
    ImportArticleLookup::Cancel cancel;
    ImportArticleLookup::Page page;                  // written by the worker before it reports
};

void ImportWebLookups::p_analyzePDFMetadata()
{
    if (mHost.isClosed() || mArticleRun)
        return;                                      // one at a time: a request meanwhile is ignored
    // With no active row the index is out of range, itemAt gives no item and the request ends
    // here, as it does for a file that is no PDF.
    const DBResourceForImportRef item = mRows.itemAt(int(mWidgets.list->activeItemIndex()));
    if (!item || !AppBookKinds::isPDFBook(item->file()))
        return;
    // The slider is read here because widgets belong to the event loop's thread; the worker gets
    // the plain number. Without a form page 1 is read.
    const qint64 position = mHost.bookForm() ? mHost.bookForm()->SliderPages()->value() : 1;
    auto run = std::make_shared<ArticleRun>();
    run->id = item->id();
    run->uid = item->uid();
    // Set before the task starts: it refuses a second request, keeps the wheel visible when a
    // search ends, and is what the finished run is compared with.
    mArticleRun = run;
    mWidgets.wheel->show();
    // The worker gets the file by value, so it does not touch the item, which the form may be
    // changing at the same time.
    const FolderItem file = item->file();
    QPointer<ImportWebLookups> self(this);
    QThreadPool::globalInstance()->start(ThreadHandOver::task([self, run, file, position] {
        run->page = ImportArticleLookup::read(file, position, run->cancel);
        // Posted to the application object, which outlives this one in normal running; self is
        // tested there, on the event loop's thread, where the look-ups would also be destroyed.
        // The captured run keeps the page alive until then.
        ThreadHandOver::invoke(qApp, [self, run] {
            if (self)
                self->pp_articleAnalysisEnded(run);
        }, Qt::QueuedConnection);
    }));
}

void ImportWebLookups::pp_cancelArticleAnalysis()
{
    if (!mArticleRun)
        return;
    // The worker is told to stop but not waited for. Forgetting the run at once lets a new one
    // start: if run A is cancelled and B begun, A's late report differs from mArticleRun and is
    // dropped.
    mArticleRun->cancel.cancel();
    mArticleRun.reset();
    if (!mTimerMDWebSearch || !mTimerMDWebSearch->isRunning())
        mWidgets.wheel->hide();
    Q_EMIT articleAnalysisEnded(false);
}

void ImportWebLookups::pp_articleAnalysisEnded(const std::shared_ptr<ArticleRun>& run)
{
    if (run != mArticleRun || run->cancel.cancelled() || mHost.isClosed())
        return;                                      // cancelled: it said so then
    // Cleared before the signal goes out, so that whoever hears it can ask for the next analysis
    // straight away.
    mArticleRun.reset();
    if (!mTimerMDWebSearch || !mTimerMDWebSearch->isRunning())
        mWidgets.wheel->hide();
    // The item of that uid, if it is still listed (its row found by its id:
    // the other rows are not read).
    DBResourceForImportRef item = mRows.itemAt(mRows.rowOfId(run->id));
    // The id finds the row and the uid confirms that it is still the same item. If the row is
    // gone, rowOfId gives -1 and itemAt no item, and the page that was read is discarded.
    if (item && item->uid() != run->uid)
        item = nullptr;
    const bool applied = item && ImportArticleLookup::apply(*item, run->page);
    if (applied) {
        pp_storeChangedItem(item);
        // The form is refreshed only if it is editing this very item; when the user has moved on
        // to others, their form is left alone.
        if (mHost.bookForm() && mHost.bookForm()->editedItems().contains(item))
            mHost.p_editSelection(false);
    }
    // Sent with false as well, when the item is gone or the page gave nothing to apply, so that a
    // listener learns of the end in either case.
    Q_EMIT articleAnalysisEnded(applied);
}
