#include "ui/library/LibraryViewReads.h"

#include "core/ProcessMemory.h"
#include "core/ThreadHandOver.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/NextPaint.h"
#include "ui/shared/StartupProbe.h"

#include <QTimer>
#include <QWidget>

LibraryViewReads::LibraryViewReads(const Widgets& widgets, Host& host, const Siblings& siblings, QObject* window)
    : QObject(window)
    , mWidgets(widgets)
    , mHost(host)
    , mSiblings(siblings)
{
}

LibraryViewReads::~LibraryViewReads() = default;

void LibraryViewReads::readersChanged(AppLibraryReaders* readers)
{
    mReaders = readers;
    pp_holdReadsUntilPainted();
    mAuthorsReadAhead = false;
    mBooksDrawn = false;
}

void LibraryViewReads::bind(const AppDatabaseRef& database)
{
    forgetRows();
    mBookRows = std::make_unique<LibraryBookIDList>(mReaders, database);
    mBookRows->rowsArrivedHandler = [this] { pp_rowsArrived(); };
}

void LibraryViewReads::release()
{
    forgetRows();
    mBookRows.reset();
    mReaders = nullptr;
}

void LibraryViewReads::pp_holdReadsUntilPainted()
{
    // The first reads of a large library (its ids in order, its count, the
    // side bar's lists) take the processors for a while: they wait for the
    // window's first frame, which would otherwise share them, and a window
    // that paints nothing (hidden meanwhile) lets them go a moment after.
    AppLibraryReaders* readers = mReaders;
    readers->hold();
    const auto resume = [this, readers] {
        if (mReaders == readers)
            readers->resume();
    };
    NextPaint::afterNextPaint(mWidgets.window, resume);
    QTimer::singleShot(kReadsHeldAtMostMs, this, resume);
}

void LibraryViewReads::countBooks()
{
    // Counted on a reader's worker; the placard follows when the count is in.
    AppLibraryReaders* readers = mReaders;
    if (!readers)
        return;
    readers->start([this, readers](AppDatabase* db) {
        const quint64 count = db ? db->countBooks() : 0;
        // The window waits for running reads before it goes, so it is alive here;
        // Qt drops the call when the window is deleted before it runs.
        ThreadHandOver::invoke(
            this,
            [this, readers, count] {
                if (mReaders != readers || mHost.isClosed())
                    return;
                mBooksCount = count;
                runGuarded(QStringLiteral("library placard"), [&] { mSiblings.cards->placardFollows(mBooksCount); });
                pp_readAuthorsAhead();
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewReads::pp_readAuthorsAhead()
{
    // In a large library the side bar's author list takes a second to read:
    // it is read once ahead and kept, so that organising by authors shows it
    // at once while the library is unchanged. Only once the first books are
    // drawn and the count is in: the list never waits behind it.
    constexpr quint64 kBooksWorthReadingAhead = 20000;
    if (!mReaders || !mBooksDrawn || mBooksCount < kBooksWorthReadingAhead || mAuthorsReadAhead)
        return;
    mAuthorsReadAhead = true;                        // once for each library opened
    mReaders->start(
        [](AppDatabase* db) {
            if (!db)
                return;
            AppLibraryReaders::contributorEntries(*db, QString(AppBookContributor::kRoleAuthor), QString());
            // What the read and its sort freed (tens of MB at a million
            // books) goes back now, not bit by bit below each heap's threshold.
            ZNTCoreLib::zntReturnFreeHeapToSystem();
        },
        -1);
}

// ---- A long list's rows, held as ids

void LibraryViewReads::showRows(std::span<const qint64> ids)
{
    ZNTViewableItemCollector* view = mHost.booksInFront();
    if (!mBookRows || !view)
        return;
    // One view shows the rows: the other one lets go of them.
    forgetRows();
    mBookRows->copyIDs(ids);
    view->setRows(mBookRows.get());
    if (mBookRows->count() > 0)
        view->firstItem();
}

void LibraryViewReads::pp_rowsArrived()
{
    ZNTViewableItemCollector* view = mHost.booksInFront();
    if (!view || !mBookRows || view->rows() != mBookRows.get())
        return;
    view->rowsArrived();
    StartupProbe::booksShown(dynamic_cast<QWidget*>(view));
    booksDrawn();
    // The active row's book may be the one that came: what follows the
    // selection (the drawer, the menus) looks again.
    const qint64 active = view->activeItemIndex();
    ReportView* drawer = mHost.bookDetails();
    if (active >= 0 && drawer && mBookRows->bookAt(active))
        mSiblings.cards->showInDrawer(drawer, mBookRows->bookAt(active));
}

void LibraryViewReads::booksDrawn()
{
    if (mBooksDrawn)
        return;
    mBooksDrawn = true;
    pp_readAuthorsAhead();
}

void LibraryViewReads::forgetRows()
{
    if (!mBookRows)
        return;
    for (ZNTViewableItemCollector* view : {static_cast<ZNTViewableItemCollector*>(mWidgets.shelf),
                                           static_cast<ZNTViewableItemCollector*>(mWidgets.list)})
        if (view && view->rows() == mBookRows.get())
            view->removeAll();
}
