// LibraryViewerWind: the books' pieces wired to the window (the book
// actions, the shelf's and the list's events, the openings), the drops on
// the books views wired to their import, the filter requests of the
// advanced search and of the web forms, and the book form.
#include "ui/library/LibraryViewerWind.h"

#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/GuardedCall.h"

#include <QPointer>
#include <utility>

// ---- The books' pieces

void LibraryViewerWind::pp_bindBookPieces()
{
    if (!mActions) {
        mActions = new LibraryBookActions(this, mLibraryTeque, mListResources);
        mEvents = new LibraryBookEvents(this, mLibraryTeque, mListResources, mFloatingViews, mSideBar);
        mOpenings = new LibraryBookOpenings(this);
        // What is dropped on the shelf or the list is imported (LibraryDropImport).
        mDropImport->beginImport = [this](const QVariant& source, qint64 kind) {
            mOpenings->beginImport(source, kind);
        };
        mDropImport->busy = [this] { return mTask && mTask->activeTask() != AppDatabaseTask::none; };
        for (QWidget* view : {static_cast<QWidget*>(mLibraryTeque), static_cast<QWidget*>(mListResources)})
            mDropImport->acceptDropsOn(view);
        if (QWidget* rows = mListResources->viewport())
            mDropImport->acceptDropsOn(rows);
    }
    const auto inFront = [this] { return mCurBooksContainer; };

    mActions->booksInFront = inFront;
    mActions->dispatch = [this](MenuItem& entry) { return p_handleMenuAction(entry); };
    mActions->collectionsForMenu = [this] { return mSideBar->collectionsForMenu(); };
    mActions->showOverlay = [this] { pp_showTaskOverlay(0); };
    mActions->closeOverlay = [this] { pp_closeProgressView(); };
    mActions->booksRemoved = [this] {
        pp_countBooks();
        mSideBar->showRowBooks();
    };
    mActions->writeEnded = [this] { pp_menusFollow(); };

    mEvents->booksInFront = inFront;
    mEvents->selectionChanged = [this](ZNTViewableItemCollector* container) {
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
            p_drawerShowBook(std::dynamic_pointer_cast<AppBook>(container->activeItem()));
        if (!mLibraryDB)
            pp_menusFollow();                        // else the status line's rewrite ran it
    };
    mEvents->statusFollows = [this] { p_guiHandleReportDisplay(false); };
    mEvents->removeBooks = [this](const QList<AppBookRef>& books) { mActions->removeBooks(books); };
    mEvents->bookMenu = [this](const MenuItemRef& menu, const QPoint& point, const AppBookRef& book) {
        mActions->contextualMenu(menu, point, book);
    };
    mEvents->read = [this](const AppBookRef& book) { mOpenings->read(book); };
    mEvents->showForm = [this](const QList<AppBookRef>& books) { p_displayBookForm(books); };
    mEvents->startDrag = [this](QDrag* drag) { mOpenings->startDrag(drag); };
    mEvents->countBooks = [this] { pp_countBooks(); };

    mOpenings->library = [this] { return mLibraryDB ? mLibraryDB : (mTask ? mTask->activeDB() : nullptr); };
    mOpenings->importStarting = [this] {
        pp_clearFocus();
        // A list query stops; a backup or an optimisation goes on.
        if (mTask && mTask->activeTask() != 0)
            mTask->kill();
    };
    mOpenings->windowSize = [this] { return bounds().size(); };
}

void LibraryViewerWind::testOnlySetBookEvents(LibraryBookEvents* events)
{
    if (!events)
        return;
    events->setParent(this);
    events->setLibrary(mLibraryDB);
    delete std::exchange(mEvents, events);
    pp_bindBookPieces();
}

void LibraryViewerWind::testOnlySetBookOpenings(LibraryBookOpenings* openings)
{
    if (!openings)
        return;
    openings->setParent(this);
    delete std::exchange(mOpenings, openings);
    pp_bindBookPieces();
}

void LibraryViewerWind::pp_guiShelfViewRefresh()
{
    if (mCurBooksContainer == mLibraryTeque && mmLastSelIndex != -1) {
        mLibraryTeque->update();
        mLibraryTeque->invalidateItem(mmLastSelIndex);
    }
    mmLastSelIndex = -1;
}

void LibraryViewerWind::pp_popoverWillClose()
{
    // The cell is repainted; the selection, however large, stays.
    if (mCurBooksContainer == mLibraryTeque && mLibraryTeque->activeItemIndex() >= 0)
        mLibraryTeque->invalidateItem(mLibraryTeque->activeItemIndex());
}

// ---- Filter requests

bool LibraryViewerWind::pp_handleRequestAdvancedSearch(const QVariant& sender, const QVariant& data)
{
    if (!mLibraryDB || variantObject<AppDatabase>(sender) != mLibraryDB)
        return false;
    mZNTSearchLibrary->setText(QString());
    mSideBar->deselect();
    // The query travels as built (fields, operators, values), never as SQL
    // text; one without conditions finds nothing and runs no statement.
    if (data.metaType() == QMetaType::fromType<AppDatabase::AdvancedQuery>())
        mRequests->ask(AppDatabaseTask::AdvancedSearch{data.value<AppDatabase::AdvancedQuery>()}, QString());
    else
        mRequests->ask(AppDatabaseTask::NoTask{}, QString());
    return true;
}

bool LibraryViewerWind::pp_handleRequestFilterFromWebFormData(const QVariant& sender, const QVariant& data)
{
    if (sender.value<QObject*>() != this)
        return false;
    if (variantIsNone(data) || !mLibraryDB)
        return true;
    mZNTSearchLibrary->setText(QString());
    mSideBar->deselect();

    // The link's object is made afresh by the report: the library's own
    // record is looked up by id, on a reader.
    qint64 collectionID = 0;
    qint64 contributorID = 0;
    QString role;
    if (const auto record = variantObject<DBCollection>(data)) {
        collectionID = record->id();
    } else if (const auto collection = variantObject<AppBookCollection>(data); collection && collection->collection()) {
        collectionID = collection->collection()->id();
    } else if (const auto contributor = variantObject<AppBookContributor>(data);
               contributor && contributor->contributor()) {
        contributorID = contributor->contributor()->id();
        role = contributor->role;
    } else {
        return true;
    }
    AppLibraryReaders* readers = mReaders.get();
    if (!readers)
        return true;
    const QPointer<LibraryViewerWind> self(this);
    readers->start([self, readers, collectionID, contributorID, role](AppDatabase* db) {
        AppBookCollectionRef collection;
        AppBookContributorRef contributor;
        if (db && collectionID > 0)
            collection = db->collectionByID(collectionID);
        else if (db && contributorID > 0)
            contributor = db->contributorByID(contributorID, role);
        QMetaObject::invokeMethod(
            self.data(),
            [self, readers, collection, contributor] {
                if (!self || self->mReaders.get() != readers || self->mClosed)
                    return;
                runGuarded(QStringLiteral("web form filter"), [&] {
                    if (collection && collection->collection()) {
                        const QString title = collection->collection()->title();
                        self->mRequests->ask(AppDatabaseTask::BooksInCollection{title}, title);
                    } else if (contributor && contributor->contributor()) {
                        self->mRequests->ask(AppDatabaseTask::BooksOfContributor{contributor},
                                             contributor->contributor()->name());
                    }
                });
            },
            Qt::QueuedConnection);
    });
    return true;
}

// ---- The book form

void LibraryViewerWind::p_displayBookForm(const QList<AppBookRef>& books)
{
    mFloatingViews.cleanup();
    p_bookFormDisplay(books);
}
