/*
 * Opens the metadata sheets and the advanced search over a library window and turns filter
 * requests into list requests. Work that needs the database runs on a reader, and its answer is
 * handed back to the event loop, where it is checked against the state the request started from:
 * the same readers, not released and, for forms of books, the same view in front. The gathering of
 * a selection is shared by the worker and this object through one Gathering, which carries the
 * stop flag one way and progress the other. Sheets all go through pp_showFormSheet, filters
 * through the sibling list requests.
 */
#include "ui/library/LibraryForms.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/AdvancedSearchWind.h"
#include "ui/library/LibraryBookReads.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MetadataForms.h"

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

LibraryForms::LibraryForms(QWidget* window, FloatingViews& views, Host& host, const Siblings& siblings)
    : QObject(window), mWindow(window), mViews(views), mHost(host), mSiblings(siblings)
{
}

LibraryForms::~LibraryForms()
{
    // The progress view is not ours: closed here, its Stop never reaches us.
    stopSelection();
}

// The old readers are compared before they are replaced: a gathering that runs on them is stopped,
// while setting the same readers again lets it go on.
void LibraryForms::setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers)
{
    if (readers != mReaders)
        stopSelection();
    mLibrary = library;
    mReaders = readers;
}

void LibraryForms::release()
{
    // From here on pp_readersStill answers false, so a read or lookup that is still under way ends
    // without touching the window.
    mReleased = true;
    stopSelection();
}

// Asked when a reader's answer arrives, with the readers the request started on. The pointer is
// only compared, never followed.
bool LibraryForms::pp_readersStill(AppLibraryReaders* readers) const
{
    return !mReleased && mReaders == readers;
}

// ---- The metadata forms

void LibraryForms::showBookForm(const QList<AppBookRef>& books)
{
    mViews.cleanup();
    if (!MetadataForms::instance() || books.isEmpty() || !mLibrary)
        return;
    // The view in front is remembered now and compared again in show: when the user switches from
    // the shelf to the list during the read, the form would belong to a view no longer in front,
    // so it is dropped.
    ZNTViewableItemCollector* collector = pp_front();
    const auto show = [this, collector](const QList<AppBookRef>& full) {
        // Everything is looked up again, since the form service, the library or the view may have
        // changed while the books were read.
        MetadataForms* forms = MetadataForms::instance();
        if (!forms || full.isEmpty() || !mLibrary || pp_front() != collector)
            return;
        // Books another connection read belong to this window's library from here on.
        mLibrary->adoptBooks(full);
        pp_showFormSheet(forms->newBookForm(mLibrary, collector, full),
                         localizedText("Edit Metadata for Selection"));
    };
    AppLibraryReaders* readers = mReaders;
    LibraryBookReads::readInFull(readers, this, books, [this, readers] { return pp_readersStill(readers); }, show);
}

// ---- The form of a selection

// One gathering of a selection's values: the worker reads stop between
// slices; the view shows its progress until it ends or is stopped.
struct LibraryForms::Gathering {
    // Written on the event loop and read by the worker, hence atomic. It is never set back to
    // false; a new request makes a new Gathering.
    std::atomic<bool> stop{false};
    // Becomes null by itself when the view is deleted, so each use tests for null as well as for a
    // closed view.
    QPointer<ZNTProgressOpView> view;
    // Only compared with the view in front at the end and handed to the form.
    ZNTViewableItemCollector* collector = nullptr;
    AppLibraryReaders* readers = nullptr;
    qint64 total = 0;
};

// The selection is passed as ids, so that a large one needs no book objects. At most one gathering
// is current: mGathering is set here before the worker starts and blocks a second request until
// the answer arrives or stopSelection() drops it.
void LibraryForms::showSelectionForm(const QList<qint64>& ids)
{
    mViews.cleanup();
    if (!MetadataForms::instance() || ids.isEmpty() || !mLibrary || !mReaders || mReleased || mGathering)
        return;
    auto gathering = std::make_shared<Gathering>();
    gathering->collector = pp_front();
    gathering->readers = mReaders;
    gathering->total = ids.size();
    auto* view = new ZNTProgressOpView(ids.size(), localizedText("Reading the metadata of the selection…"));
    view->setStopHandler([this] { stopSelection(); }, localizedText("Stop"));
    view->displayCenteredWithin(mWindow);
    gathering->view = view;
    mGathering = gathering;

    const QPointer<LibraryForms> self(this);
    // Held weakly, so that a long read doesn't keep a library alive that the window has let go; it
    // is locked only to adopt the first book.
    const std::weak_ptr<AppDatabase> library = mLibrary;
    mReaders->start([self, gathering, ids, library](AppDatabase* db) {
        // Progress a few times a second: every slice would flood the loop.
        QElapsedTimer since;
        since.start();
        // Posts at most one update per 40 ms. With slices done at 10, 30 and 45 ms the first two
        // return, the third posts and restarts the clock, and the next post comes at 85 ms or
        // later.
        const auto progress = [&](qint64 done) {
            if (since.elapsed() < 40)
                return;
            since.restart();
            // Runs later on the event loop, perhaps after a stop has closed the view; the captured
            // gathering keeps the Gathering itself alive until then.
            ThreadHandOver::invoke(self.data(), [gathering, done] {
                if (!gathering->view || gathering->view->isClosed())
                    return;
                gathering->view->updateProgress(done);
                // With 40 books done of a selection of 1200 the view says "Read 40 of 1200
                // books…".
                gathering->view->updateInfo(ZNTApplicationLib::ZNTBundledApp::shared().localizedFormat(
                    QStringLiteral("Read ^0 of ^1 books…"), {QString::number(done), QString::number(gathering->total)}));
            });
        };
        std::optional<BookSelectionSummary> summary;
        AppBookRef first;
        // Without a database the summary stays empty, which pp_selectionGathered treats like a
        // stop: no form opens.
        if (db)
            summary = LibrarySelectionSummary(*db).read(ids, &gathering->stop, progress);
        // The stop flag is tested once more, so that a stopped gathering doesn't load a book
        // nobody will see.
        if (summary && !summary->ids.isEmpty() && !gathering->stop.load()) {
            first = db->bookByID(summary->ids.first());
            // It belongs to the window's library from here on.
            if (const std::shared_ptr<AppDatabase> owner = library.lock(); owner && first)
                owner->adoptBooks({first});
        }
        // Handed over in every case, also when stopped or without a result: the receiver is what
        // closes the progress view and frees mGathering for the next request.
        ThreadHandOver::invoke(self.data(), [self, gathering, summary = std::move(summary), first] {
            if (self)
                runGuarded(QStringLiteral("selection form"), [&] { self->pp_selectionGathered(gathering, summary, first); });
        });
    });
}

void LibraryForms::pp_selectionGathered(const std::shared_ptr<Gathering>& gathering,
                                        const std::optional<BookSelectionSummary>& summary, const AppBookRef& first)
{
    // A stopped gathering can report after a newer one has begun. If A was stopped and B is
    // running, A's answer finds B here and must leave it in place.
    if (mGathering == gathering)
        mGathering.reset();
    if (gathering->view && !gathering->view->isClosed())
        gathering->view->close();
    MetadataForms* forms = MetadataForms::instance();
    // Stopped, or the window moved on meanwhile: nothing opens.
    if (gathering->stop.load() || !summary || !first || !forms || !mLibrary || !pp_readersStill(gathering->readers)
        || pp_front() != gathering->collector)
        return;
    // The count is of what the summary holds, not of the ids asked for: three selected ids of
    // which one is still stored open the plain form of that one book.
    QWidget* form = summary->count() > 1
        ? forms->newSelectionForm(mLibrary, gathering->collector, first,
                                  std::make_shared<const BookSelectionSummary>(*summary))
        : forms->newBookForm(mLibrary, gathering->collector, {first});
    pp_showFormSheet(form, localizedText("Edit Metadata for Selection"));
}

ZNTProgressOpView* LibraryForms::selectionProgress() const
{
    return mGathering ? mGathering->view.data() : nullptr;
}

// Drops mGathering at once instead of waiting for the worker, so a new selection can be gathered
// right away. The worker holds its own reference to the Gathering, which keeps the stop flag valid
// until it has finished. Without a gathering this does nothing, so it may be called at any time.
void LibraryForms::stopSelection()
{
    if (!mGathering)
        return;
    // The worker ends at its next slice; its answer opens nothing.
    mGathering->stop = true;
    if (mGathering->view && !mGathering->view->isClosed())
        mGathering->view->close();
    mGathering.reset();
}

void LibraryForms::showCollectionForm(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books)
{
    MetadataForms* forms = MetadataForms::instance();
    if (!forms || !mLibrary || mReleased)
        return;
    mViews.cleanup();
    // The sheet's title: the one collection's, else what several or none are.
    const AppBookCollectionRef first = collections.value(0);
    // One collection with a record gives its own title, three give "Edit Metadata for Selection";
    // an empty list, or a single collection without a record, gives "Untitled".
    const QString title = collections.size() == 1 && first && first->collection()
                              ? first->collection()->title()
                              : localizedText(collections.size() > 1 ? "Edit Metadata for Selection" : "Untitled");
    pp_showFormSheet(forms->newCollectionForm(mLibrary, collections, books), title);
}

void LibraryForms::showContributorForm(const AppBookContributorRef& contributor)
{
    MetadataForms* forms = MetadataForms::instance();
    if (!forms || !contributor || !mLibrary || mReleased)
        return;
    mViews.cleanup();
    const DBContributorRef record = contributor->contributor();
    pp_showFormSheet(forms->newContributorForm(mLibrary, contributor), record ? record->name() : QString());
}

// Takes over form in every case: it goes into the sheet, or is deleted here when there is no shell
// or no sheet. A null form ends in the same branch, where deleting it does nothing.
void LibraryForms::pp_showFormSheet(QWidget* form, const QString& title)
{
    AppShell* shell = AppShell::instance();
    QDialog* sheet = shell && form ? shell->windowFormCreate(title, form, QColor(Qt::white), mWindow) : nullptr;
    if (!sheet) {
        delete form;
        return;
    }
    LibraryLookups::openSheet(sheet);
}

void LibraryForms::showAdvancedSearch()
{
    if (!mLibrary)
        return;
    // A new window every time, modal over this one; it posts its query back
    // ("searchBookByQuery") and deletes itself when it closes.
    auto* search = new AdvancedSearchWind(mLibrary, mWindow);
    search->setWindowModality(Qt::WindowModal);
    search->open();
}

// ---- Filter requests

bool LibraryForms::filterByQuery(const QVariant& sender, const QVariant& data)
{
    // The null test comes first: a sender that holds no database must not count as equal to a
    // window without a library.
    if (!mLibrary || variantObject<AppDatabase>(sender) != mLibrary)
        return false;
    // The search field and the side bar's row are cleared before the new list is asked for.
    mHost.filterBegins();
    // The query travels as built (fields, operators, values), never as SQL
    // text; one without conditions finds nothing and runs no statement.
    if (data.metaType() == QMetaType::fromType<AppDatabase::AdvancedQuery>())
        mSiblings.requests->ask(AppDatabaseTask::AdvancedSearch{data.value<AppDatabase::AdvancedQuery>()},
                        localizedText("Advanced Search"));   // the results are named, as a quick search's are
    else
        mSiblings.requests->ask(AppDatabaseTask::NoTask{}, QString());
    return true;
}

bool LibraryForms::filterByRecord(const QVariant& sender, const QVariant& data)
{
    if (sender.value<QObject*>() != mWindow)
        return false;
    // Answers true because the request was this window's, though it names nothing to filter by;
    // the search and the side bar stay as they are.
    if (variantIsNone(data) || !mLibrary)
        return true;
    mHost.filterBegins();

    // The link's object is made afresh by the report: the library's own
    // record is looked up by id, on a reader.
    qint64 collectionID = 0;
    // Zero stands for "not asked for". At most one of the two ids is set below, and the reader
    // looks up only an id above zero.
    qint64 contributorID = 0;
    QString role;
    if (const auto record = variantObject<DBCollection>(data)) {
        collectionID = record->id();
    } else if (const auto collection = variantObject<AppBookCollection>(data); collection && collection->collection()) {
        collectionID = collection->collection()->id();
    } else if (const auto contributor = variantObject<AppBookContributor>(data);
               contributor && contributor->contributor()) {
        contributorID = contributor->contributor()->id();
        // The role goes along with the id, since the lookup of a contributor needs both.
        role = contributor->role;
    } else {
        return true;
    }
    AppLibraryReaders* readers = mReaders;
    if (!readers)
        return true;
    const QPointer<LibraryForms> self(this);
    readers->start([self, readers, collectionID, contributorID, role](AppDatabase* db) {
        AppBookCollectionRef collection;
        AppBookContributorRef contributor;
        if (db && collectionID > 0)
            collection = db->collectionByID(collectionID);
        else if (db && contributorID > 0)
            contributor = db->contributorByID(contributorID, role);
        // When the lookup found nothing both references are null, and the handed-over call asks
        // for no list.
        ThreadHandOver::invoke(
            self.data(),
            [self, readers, collection, contributor] {
                if (!self || !self->pp_readersStill(readers))
                    return;
                runGuarded(QStringLiteral("web form filter"), [&] {
                    if (collection && collection->collection()) {
                        const QString title = collection->collection()->title();
                        // A collection's books are asked for by its title, which also names the
                        // list; a contributor's by the record just read.
                        self->mSiblings.requests->ask(AppDatabaseTask::BooksInCollection{title}, title);
                    } else if (contributor && contributor->contributor()) {
                        self->mSiblings.requests->ask(AppDatabaseTask::BooksOfContributor{contributor},
                                       contributor->contributor()->name());
                    }
                });
            },
            Qt::QueuedConnection);
    });
    // True means the request was taken, not that a list was found: the lookup is still under way.
    return true;
}
