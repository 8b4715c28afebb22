// The library window's side of its side bar and list requests: the hooks
// through which LibrarySideBar and LibraryListRequests reach the window (the
// books shown, the busy overlay, the forms, the writer), the side bar's
// width, and the book drawer's reads.
//
// Nothing here reads the library on the event-loop thread: the drawer's book
// is read on the library's readers and handed to the window's library
// before it comes back; a newer request wins.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryLookups.h"

#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MetadataForms.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/ReportView.h"

#include <QTimer>

namespace {

QString localized(const char* key)
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QString::fromUtf8(key));
}

} // namespace

// ---- The side bar's hooks

void LibraryViewerWind::pp_bindSideBar()
{
    mSideBar = new LibrarySideBar({mListOrganizer, mZNTSearchLists, mZNTButtonToggleSearch, mZNTButtonOptions,
                                   mBottomList},
                                  mRequests.get(), this);
    mSideBar->clearBooksHandler = [this](bool rowSelected) {
        if (!mCurBooksContainer)
            return false;
        mCurBooksContainer->removeAll();
        if (rowSelected)
            mZNTSearchLibrary->setText(QString());
        return true;
    };
    mSideBar->showBooksHandler = [this](const QList<AppBookRef>& books) {
        mRequests->supersede();                      // a list request under way reports stale
        QList<ZNTViewableItemRef> items;
        items.reserve(books.size());
        for (const AppBookRef& book : books)
            items.append(book);
        mCurBooksContainer->addItem(items);
        mCurBooksContainer->firstItem();
        p_guiHandleReportDisplay(false);
    };
    mSideBar->selectedBooksHandler = [this] {
        QList<AppBookRef> books;
        if (!mCurBooksContainer)
            return books;
        for (const ZNTViewableItemRef& item : mCurBooksContainer->itemsSelected())
            if (auto book = std::dynamic_pointer_cast<AppBook>(item))
                books.append(book);
        return books;
    };
    mSideBar->typeChangedHandler = [this](const QString&) { pp_menusFollow(); };
    mSideBar->collectionFormHandler = [this](const QList<AppBookCollectionRef>& collections,
                                             const QList<AppBookRef>& books) {
        p_displayCollectionForm(collections, books);
    };
    mSideBar->contributorFormHandler = [this](const AppBookContributorRef& contributor) {
        p_displayContributorForm(contributor);
    };
    mSideBar->cardHandler = [this](const QVariant& item, const QPoint& point) { p_displayPopInfoForItem(item, point); };
    mSideBar->writeHandler = [this](std::function<bool(AppDatabase& db)> write,
                                    std::function<void(bool ok, qint64 code)> done) {
        return mActions->writeThen(std::move(write), std::move(done));
    };
}

void LibraryViewerWind::ListOrganizer_Resized()
{
    const int w = mListOrganizer->width();
    mBottomList->resize(w, mBottomList->height());
    if (!mZNTSearchLists->isHidden())
        mZNTSearchLists->resize(w - 4, mZNTSearchLists->height());
    const int contentWidth = mContent->width();
    mLibraryToolbarView->setGeometry(w, mLibraryToolbarView->y(), contentWidth - w, mLibraryToolbarView->height());
    const int right = mmBookDetails ? mmBookDetails->x() : contentWidth;
    QWidget* books = nullptr;
    if (!mLibraryTeque->isHidden())
        books = mLibraryTeque;
    else if (!mListResources->isHidden())
        books = mListResources;
    if (books)
        books->setGeometry(w, books->y(), right - w, books->height());
}

void LibraryViewerWind::pp_bindListRequests()
{
    mRequests = std::make_unique<LibraryListRequests>(mTask);
    mRequests->beginHandler = [this](qint64 task) { pp_showTaskOverlay(task); };
    mRequests->endHandler = [this](qint64, bool) { pp_closeProgressView(); };
    mRequests->idleHandler = [this] {
        if (mDropImport->hasQueued())
            QTimer::singleShot(0, this, [this] { mDropImport->handOnQueued(); });
    };
    mRequests->loadedHandler = [this](const AppDatabaseTask::Outcome& outcome) { p_loadFinished(outcome); };
    mRequests->listHandler = [this](const AppDatabaseTask::Outcome& outcome) { pp_showListBooks(outcome); };
}

void LibraryViewerWind::pp_showTaskOverlay(qint64 task)
{
    mFloatingViews.showBusyOverlay(this, task == AppDatabaseTask::optimizeLibrary ? localized("Optimizing Database\u2026")
                                                                 : localized("Loading\u2026"));
}

void LibraryViewerWind::pp_closeProgressView()
{
    mFloatingViews.handle(mFloatingViews.active(progressView), true);
}

void LibraryViewerWind::pp_showListBooks(const AppDatabaseTask::Outcome& outcome)
{
    if (!mCurBooksContainer)
        return;
    if (!outcome.books.isEmpty()) {
        QList<ZNTViewableItemRef> items;
        items.reserve(outcome.books.size());
        for (const AppBookRef& book : outcome.books)
            items.append(book);
        // The list learns which rows it reads from the library from the
        // worker that made them.
        if (mCurBooksContainer == static_cast<ZNTViewableItemCollector*>(mListResources))
            mListResources->addItem(items, outcome.libraryIDs);
        else
            mCurBooksContainer->addItem(items);
        mCurBooksContainer->firstItem();
    }
    p_guiHandleReportDisplay(mListOrganizer->listIndex() == -1 && !mZNTSearchLibrary->text().isEmpty());
}

void LibraryViewerWind::p_drawerShowBook(const AppBookRef& book)
{
    const quint64 generation = ++mDrawerGeneration;
    if (!mmBookDetails || !book)
        return;
    AppLibraryReaders* readers = mReaders.get();
    // A book read in full, or one not stored, is shown as it is.
    if (!book->isBasic() || !book->existsInDB() || !readers || !mLibraryDB) {
        mmBookDetails->display(objectVariant(book), false, true);
        return;
    }
    const qint64 id = book->resource()->id();
    const AppDatabaseRef library = mLibraryDB;
    readers->start([this, readers, library, id, generation](AppDatabase* db) {
        AppBookRef full = db ? db->bookByID(id) : nullptr;
        if (full)
            library->adoptBooks({full});
        QMetaObject::invokeMethod(
            this,
            [this, readers, full, generation] {
                if (mReaders.get() != readers || mClosed || generation != mDrawerGeneration)
                    return;
                if (mmBookDetails && full)
                    mmBookDetails->display(objectVariant(full), false, true);
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewerWind::p_displayCollectionForm(const QList<AppBookCollectionRef>& collections,
                                                const QList<AppBookRef>& books)
{
    MetadataForms* forms = MetadataForms::instance();
    if (!forms || !mLibraryDB || mClosed)
        return;
    mFloatingViews.cleanup();
    // The sheet's title: the one collection's, else what several or none are.
    const AppBookCollectionRef first = collections.value(0);
    const QString title = collections.size() == 1 && first && first->collection()
                              ? first->collection()->title()
                              : localized(collections.size() > 1 ? "Edit Metadata for Selection" : "Untitled");
    pp_showFormSheet(forms->newCollectionForm(mLibraryDB, collections, books), title);
}

void LibraryViewerWind::p_displayContributorForm(const AppBookContributorRef& contributor)
{
    MetadataForms* forms = MetadataForms::instance();
    if (!forms || !contributor || !mLibraryDB || mClosed)
        return;
    mFloatingViews.cleanup();
    const DBContributorRef record = contributor->contributor();
    pp_showFormSheet(forms->newContributorForm(mLibraryDB, contributor), record ? record->name() : QString());
}

void LibraryViewerWind::pp_showFormSheet(QWidget* form, const QString& title)
{
    AppShell* shell = AppShell::instance();
    QDialog* sheet = shell && form ? shell->windowFormCreate(title, form, QColor(Qt::white), this) : nullptr;
    if (!sheet) {
        delete form;
        return;
    }
    LibraryLookups::openSheet(sheet);
}
