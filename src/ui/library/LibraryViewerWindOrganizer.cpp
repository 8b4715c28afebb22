// The library window's side of its side bar and list requests: what
// LibrarySideBar and LibraryListRequests ask of the window (the books shown,
// the busy overlay, the forms and cards, the writer) and the side bar's width.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryBookIDList.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/shared/StartupProbe.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MetadataForms.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/ReportView.h"

#include <QTimer>

// ---- The side bar's host

void LibraryViewerWind::pp_bindSideBar()
{
    // The window is its own side bar's host; testOnlySetSideBar goes through the same construction
    // with another host.
    pp_makeSideBar(*this);
}

void LibraryViewerWind::pp_makeSideBar(LibrarySideBar::Host& host)
{
    mSideBar = std::make_unique<LibrarySideBar>(
        LibrarySideBar::Widgets{mControls.ListOrganizer, mControls.ZNTSearchLists, mControls.ZNTButtonToggleSearch,
                                mControls.ZNTButtonOptions, mControls.BottomList},
        host, LibrarySideBar::Siblings{mRequests, mForms, mCards, mActions}, this);
}

void LibraryViewerWind::testOnlySetSideBar(LibrarySideBar::Host& host)
{
    // The old side bar must be gone before the next is built on the same widgets; a plain
    // assignment would build the new one first and have both alive for a moment.
    mSideBar.reset();
    pp_makeSideBar(host);
    // A newly made side bar has not been given a library, so it is bound again to the one the
    // window holds. The readers stay the window's own: only the raw pointer is passed.
    mSideBar->bind(mLibraryDB, mReaders.get());
}

// Returns false when no books view is in front, which showImportedBooks takes as the sign to stop.
// With rowSelected the library search text is emptied too, since a selected row replaces the
// search.
bool LibraryViewerWind::clearBooks(bool rowSelected)
{
    if (!mCurBooksContainer)
        return false;
    mCurBooksContainer->removeAll();
    if (rowSelected)
        mControls.ZNTSearchLibrary->setText(QString());
    return true;
}

void LibraryViewerWind::selectedBooks(std::function<void(const QList<AppBookRef>& books)> done)
{
    LibraryBookIDList::booksOfView(mCurBooksContainer, true, std::move(done));
}

// The type passed in is not used: enableMenuItems reads the current one from the side bar itself.
void LibraryViewerWind::organizeTypeChanged(const QString&)
{
    mCommands->menusFollow();
}

void LibraryViewerWind::showImportedBooks(const QList<qint64>& ids)
{
    // The order matters: if the last import's row cannot be selected, the books on show are left
    // in place.
    if (!mSideBar->selectLastImport() || !clearBooks(true))
        return;
    mRequests->supersede();                        // a list request under way reports stale
    // The span looks into the caller's list without copying it, so it holds only as long as that
    // list does.
    mReads->showRows(std::span<const qint64>(ids.constData(), size_t(ids.size())));
    p_guiHandleReportDisplay(false);
}

// Fits everything beside the side bar to its new width. With a side bar of 200, a content width of
// 1000 and book details at x 700, the toolbar gets 800 and the books view 500; without details the
// books view gets 800 as well.
void LibraryViewerWind::ListOrganizer_Resized()
{
    const int w = mControls.ListOrganizer->width();
    mControls.BottomList->resize(w, mControls.BottomList->height());
    if (!mControls.ZNTSearchLists->isHidden())
        mControls.ZNTSearchLists->resize(w - 4, mControls.ZNTSearchLists->height());
    const int contentWidth = mContent->width();
    mControls.LibraryToolbarView->setGeometry(w, mControls.LibraryToolbarView->y(), contentWidth - w, mControls.LibraryToolbarView->height());
    const int right = mmBookDetails ? mmBookDetails->x() : contentWidth;
    QWidget* books = nullptr;
    // isHidden() tells an explicitly hidden view from one whose window is merely not on screen
    // yet, so the layout also works before the window is shown.
    if (!mControls.LibraryTeque->isHidden())
        books = mControls.LibraryTeque;
    else if (!mControls.ListResources->isHidden())
        books = mControls.ListResources;
    if (books)
        books->setGeometry(w, books->y(), right - w, books->height());
}

void LibraryViewerWind::pp_bindListRequests()
{
    mRequests = std::make_unique<LibraryListRequests>(mTask, *this);
}

void LibraryViewerWind::testOnlySetListRequests(LibraryListRequests::Host& host)
{
    // The window's own goes first (it hands the task's report hooks back);
    // its observers stay.
    auto asked = std::move(mRequests->askedHandler);
    auto reported = std::move(mRequests->reportedHandler);
    // Destroyed before its successor is made, or its destructor would hand back the report hooks
    // after the new object had taken them. The two handlers were moved out above because they
    // would go with it.
    mRequests.reset();
    mRequests = std::make_unique<LibraryListRequests>(mTask, host);
    mRequests->setLibrary(mLibraryDB);
    mRequests->askedHandler = std::move(asked);
    mRequests->reportedHandler = std::move(reported);
}

void LibraryViewerWind::runEnded(qint64, bool)
{
    // The overlay closes whichever task ended and however it ended.
    closeBusyOverlay();
}

void LibraryViewerWind::taskIdle()
{
    // The zero timer lets the task's current report return to the event loop before new work is
    // handed on. With the window as context, the call is dropped if the window is destroyed first.
    if (mDropImport->hasQueued())
        QTimer::singleShot(0, this, [window = this] { window->mDropImport->handOnQueued(); });
}

void LibraryViewerWind::libraryLoaded(const AppDatabaseTask::Outcome& outcome)
{
    p_loadFinished(outcome);
}

void LibraryViewerWind::runBegins(qint64 task)
{
    mFloatingViews.showBusyOverlay(this, task == AppDatabaseTask::optimizeLibrary ? localizedText("Optimizing Database\u2026")
                                                                 : localizedText("Loading\u2026"));
}

void LibraryViewerWind::loadRecovering(qint64 done, qint64 total)
{
    // Shown before the library is bound: a long recovery never keeps the
    // window away; its books come once the load ends.
    if (!isVisible() && !mClosed)
        show();
    // The overlay already up is reused, so repeated reports update one view; if none of this kind
    // is active a new one is made.
    auto* view = qobject_cast<ZNTProgressOpView*>(mFloatingViews.active(progressView));
    if (!view)
        view = mFloatingViews.showBusyOverlay(this, QString());
    // The wheel flag doubles as the mark of a first report: the maximum is set once, and later
    // reports skip this block.
    if (view->wheelEnabled()) {
        view->setWheelEnabled(false);
        view->updateMaximum(total);
    }
    view->updateProgress(done);
    // The markers take the two numbers in order: done 3 and total 12 read "3 of 12".
    view->updateInfo(ZNTApplicationLib::ZNTBundledApp::shared().localizedFormat(
        QStringLiteral("Finishing the work under way when Folvane last ended: ^0 of ^1…"),
        {QString::number(done), QString::number(total)}));
}

void LibraryViewerWind::closeBusyOverlay()
{
    // Passing true takes the view down, where false registers a new one.
    mFloatingViews.handle(mFloatingViews.active(progressView), true);
}

// Fills the view in front from an answer that comes either as record ids, whose rows are left to
// mReads, or as whole books added here.
void LibraryViewerWind::showListBooks(const AppDatabaseTask::Outcome& outcome)
{
    if (!mCurBooksContainer)
        return;
    if (outcome.answeredAsIDs) {
        mReads->showRows(outcome.ids);
    } else if (!outcome.books.isEmpty()) {
        QList<ZNTViewableItemRef> items;
        items.reserve(outcome.books.size());
        for (const AppBookRef& book : outcome.books)
            items.append(book);
        // The list learns which rows it reads from the library from the
        // worker that made them.
        if (mCurBooksContainer == static_cast<ZNTViewableItemCollector*>(mControls.ListResources))
            mControls.ListResources->addItem(items, outcome.libraryIDs);
        else
            mCurBooksContainer->addItem(items);
        mCurBooksContainer->firstItem();
    }
    // Books handed over whole are drawn as they are; none found, the window
    // is drawn without them (a placard may cover the view).
    if (!outcome.answeredAsIDs && !outcome.books.isEmpty()) {
        // The collector interface is not itself a widget, so the view's widget side is reached by
        // a dynamic cast.
        StartupProbe::booksShown(dynamic_cast<QWidget*>(mCurBooksContainer));
        mReads->booksDrawn();
    } else if (outcome.answeredAsIDs ? outcome.ids.empty() : outcome.books.isEmpty()) {
        // Forty whole books are reported on the view and an empty answer on the window. Forty ids
        // match neither branch, so nothing is reported as drawn here.
        StartupProbe::booksShown(this);
        mReads->booksDrawn();
    }
    // True only for a search with no side-bar row selected: index -1 with text in the field gives
    // true, while a selected row or an empty field gives false.
    p_guiHandleReportDisplay(mControls.ListOrganizer->listIndex() == -1 && !mControls.ZNTSearchLibrary->text().isEmpty());
}

