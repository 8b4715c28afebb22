// window_bench [--books N] [--folder F] [--pictures P]: a library window,
// offscreen, over the standard library of N generated books (100,000
// unless given; authors 30 % of the books) with covers, the one
// browse_bench uses too, made once in the benchmarks' cache folder (or in
// F) and reused. With a pictures folder, the window is saved there
// as PNGs at the end: organised by authors, with the side bar's filter
// field, and under the Loading overlay.
//
// Printed, with their goals:
//   screenful    from the task's Finished with every book (a long list:
//                their ids) to the first screenful painted with its books,
//                in the shelf and in the list (< 100 ms)
//   scroll       the list of every book scrolled: page downs and jumps of
//                its scroll bar, each to its repaint: worst frame < 16 ms
//   typing       keys typed into the toolbar's search field while the
//                whole-library query runs: key to text shown, median < 5 ms
//                and max < 50 ms; Return handled in < 5 ms
//   search       Return to the first screenful of a search by an author
//   organise     the side bar organised by authors: rows shown < 200 ms,
//                with no event-loop stall above 50 ms
//   mark         Select All on the shelf showing the whole library, then
//                Mark as Favorite: every row written in one transaction
//                in < 2 s (< 10 s at a million books), with no event-loop
//                stall above 100 ms
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "LibraryGenerator.h"

#include "core/Pair.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryStatistics.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/ListBooks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// What a finished list query of a window costs until it is painted.
struct ListTimings {
    double lastScreenfulMs = -1;
    qint64 lastBooks = 0;
    int finished = 0;
    QElapsedTimer sinceFinished;
    bool rowsPending = false;                        // a list of ids shown: its books are being made

    // The window's list-request host, in front of its own, with each list's
    // showing timed until it is painted (a child of the window).
    class TimedHost final : public QObject, public LibraryListRequests::Host {
    public:
        TimedHost(ListTimings& timings, LibraryViewerWind* window)
            : QObject(window), mTimings(timings), mWindow(window), mShown(window->listRequests()->host())
        {
            window->testOnlySetListRequests(*this);
        }
        void runBegins(qint64 task) override { mShown.runBegins(task); }
        void runEnded(qint64 task, bool killed) override { mShown.runEnded(task, killed); }
        void taskIdle() override { mShown.taskIdle(); }
        void libraryLoaded(const AppDatabaseTask::Outcome& outcome) override { mShown.libraryLoaded(outcome); }
        void loadRecovering(qint64 done, qint64 total) override { mShown.loadRecovering(done, total); }
        void showListBooks(const AppDatabaseTask::Outcome& outcome) override
        {
            mTimings.sinceFinished.start();
            mShown.showListBooks(outcome);
            if (auto* view = dynamic_cast<QWidget*>(mWindow->currentBooksContainer()))
                view->repaint();
            mTimings.lastScreenfulMs = mTimings.sinceFinished.nsecsElapsed() / 1e6;
            mTimings.rowsPending = outcome.answeredAsIDs && !outcome.ids.empty();
        }

    private:
        ListTimings& mTimings;
        LibraryViewerWind* const mWindow;
        LibraryListRequests::Host& mShown;
    };

    // Times window's list requests from now on.
    void watch(LibraryViewerWind* window)
    {
        LibraryListRequests* requests = window->listRequests();
        new TimedHost(*this, window);
        requests->reportedHandler = [this](const AppDatabaseTask::Outcome& outcome) {
            lastBooks = outcome.answeredAsIDs ? qint64(outcome.ids.size()) : outcome.books.size();
            ++finished;
        };
    }
    // The first screenful of a list of ids is painted once the books of its
    // rows in view are made.
    void settle(LibraryViewerWind* window)
    {
        if (!rowsPending)
            return;
        ZNTViewableItemCollector* view = window->currentBooksContainer();
        LibraryBookIDList* rows = window->bookRows();
        const qint64 last = std::min<qint64>(rows->count() - 1, firstScreenful(window) - 1);
        runEventsUntil([&] { return rows->bookAt(0) && rows->bookAt(last); }, 60000);
        if (auto* widget = dynamic_cast<QWidget*>(view))
            widget->repaint();
        lastScreenfulMs = sinceFinished.nsecsElapsed() / 1e6;
        rowsPending = false;
    }
    static qint64 firstScreenful(LibraryViewerWind* window)
    {
        if (window->currentBooksContainer() == window->controls().LibraryTeque)
            return qint64(window->controls().LibraryTeque->p_cellsRows()) * window->controls().LibraryTeque->p_cellsColumns();
        ListBooks* list = window->controls().ListResources;
        const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 2));
        return bottom.isValid() ? bottom.row() + 1 : list->count();
    }
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);          // figures show as they come
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());
    const int total = booksOption(argc, argv);
    QString folder = benchOption(argc, argv, "--folder");
    std::printf("load %s", loadAverageLine().constData());
    {
        AppDatabaseRef library;
        if (folder.isEmpty()) {
            library = openStandardLibrary("window_bench", total, true, &folder);
        } else {
            QDir().mkpath(folder);
            library = openGeneratedLibrary("window_bench", folder, total, LibraryGenerator(standardLibraryOptions(total)), total);
        }
        if (!library)
            return 1;
    }

    // The window opens as the library was left (a reused library may have
    // been left organised by authors, with no row selected).
    auto* window = new LibraryViewerWind(FolderItem(folder), QString());
    ListTimings timed;
    timed.watch(window);
    if (!runEventsUntil([&] { return window->currentLibrary() && !window->sideBar()->filling()
                                && window->databaseTask()->activeTask() == 0; },
                   600000)) {
        std::fprintf(stderr, "window_bench: the library did not open\n");
        return 1;
    }
    ZNTSideBarList* side = window->controls().ListOrganizer;
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), 0);
    runEventsUntil([&] { return !window->sideBar()->filling() && window->databaseTask()->activeTask() == 0; }, 600000);
    std::printf("window opened on %llu books\n", static_cast<unsigned long long>(window->totalBooksCount()));

    // The first screenful after Finished, in the shelf and in the list.
    double shelfMs = 0;
    double listMs = 0;
    for (int view = 0; view < 2; ++view) {
        window->showView(booksViewOf(view));
        side->setListIndex(-1);
        const int before = timed.finished;
        side->setListIndex(0);
        runEventsUntil([&] { return timed.finished > before && window->databaseTask()->activeTask() == 0; }, 600000);
        timed.settle(window);
        (view == 0 ? shelfMs : listMs) = timed.lastScreenfulMs;
    }
    // The list of every book scrolled, each step to its repaint (rows whose
    // books are not made yet are drawn empty, as a person sees them).
    QList<double> frames;
    {
        ListBooks* list = window->controls().ListResources;
        QScrollBar* bar = list->verticalScrollBar();
        list->setCurrentIndex(list->model()->index(0, 0));
        const auto frame = [&](const std::function<void()>& step) {
            QElapsedTimer clock;
            clock.start();
            step();
            list->viewport()->repaint();
            frames << clock.nsecsElapsed() / 1e6;
            QApplication::processEvents();
        };
        for (int page = 0; page < 20; ++page)
            frame([&] {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(list, &down);
            });
        for (int jump = 1; jump <= 20; ++jump)
            frame([&] { bar->setValue(int(qint64(bar->maximum()) * jump / 21)); });
        frame([&] { bar->setValue(bar->maximum()); });
    }
    window->showView(BooksView::Shelf);
    printFigure("finished_to_screenful_ms", std::max(shelfMs, listMs));
    printGoal("Finished with every book to the first screenful, shelf (< 100 ms)", shelfMs < 100,
              QStringLiteral("%1 ms for %2 books").arg(shelfMs, 0, 'f', 1).arg(timed.lastBooks));
    printGoal("Finished with every book to the first screenful, list (< 100 ms)", listMs < 100,
              QStringLiteral("%1 ms").arg(listMs, 0, 'f', 1));
    const double worstFrame = frames.isEmpty() ? 0 : *std::max_element(frames.cbegin(), frames.cend());
    printGoal("the list of every book scrolled, worst frame (< 16 ms)", worstFrame < 16,
              QStringLiteral("%1 ms over %2 frames, median %3 ms").arg(worstFrame, 0, 'f', 1).arg(frames.size())
                  .arg(median(frames), 0, 'f', 1));

    // Typing while the whole-library query runs.
    ZNTSearchField* field = window->controls().ZNTSearchLibrary;
    QLineEdit* text = qobject_cast<QLineEdit*>(field->textPart());
    side->setListIndex(-1);
    side->setListIndex(0);                           // the whole library is being read
    QList<double> keys;
    const QString typed = LibraryGenerator::authorName(7).section(u' ', -1);
    for (const QChar c : typed) {
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field->textPart(), &press);
        field->repaint();
        keys << clock.nsecsElapsed() / 1e6;
        QApplication::processEvents();
    }
    const double keyMax = keys.isEmpty() ? 0 : *std::max_element(keys.cbegin(), keys.cend());
    printGoal("key to text shown while the library is read, median (< 5 ms)", median(keys) < 5,
              QStringLiteral("%1 ms over %2 keys, text \"%3\"").arg(median(keys), 0, 'f', 2).arg(keys.size())
                  .arg(text ? text->text() : field->text()));
    printGoal("key to text shown while the library is read, max (< 50 ms)", keyMax < 50,
              QStringLiteral("%1 ms").arg(keyMax, 0, 'f', 2));
    const int beforeSearch = timed.finished;
    QElapsedTimer searchClock;
    searchClock.start();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field->textPart(), &enter);
    const double returnMs = searchClock.nsecsElapsed() / 1e6;
    printGoal("Return handled (< 5 ms)", returnMs < 5, QStringLiteral("%1 ms").arg(returnMs, 0, 'f', 2));
    runEventsUntil([&] { return timed.finished > beforeSearch && window->databaseTask()->activeTask() == 0; }, 600000);
    timed.settle(window);
    std::printf("Return to the first screenful of a search by author \"%s\": %.1f ms (%lld books)\n",
                qPrintable(typed), searchClock.nsecsElapsed() / 1e6, static_cast<long long>(timed.lastBooks));

    // Organised by authors from collections (a few rows), then refilled
    // (Refresh: 30,000 rows go first): the first rows painted, every row
    // appended, the longest stall.
    QList<double> firstRows;
    QList<double> allRows;
    qint64 stall = 0;
    qint64 rows = 0;
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    runEventsUntil([&] { return !window->sideBar()->filling(); }, 600000);
    QApplication::processEvents();
    for (int round = 0; round < 3; ++round) {
        LoopGapMeter gaps;
        gaps.start();
        QElapsedTimer organise;
        organise.start();
        double shownMs = -1;
        double firstMs = -1;
        const QMetaObject::Connection filled = QObject::connect(
            window->sideBar(), &LibrarySideBar::filled, [&] { shownMs = organise.nsecsElapsed() / 1e6; });
        window->sideBar()->organizeBy(QStringLiteral("author"), QString(), -1);
        // The rows shown before go first (a slice per turn): the new ones
        // come once the section is empty.
        bool cleared = false;
        runEventsUntil([&] {
            cleared = cleared || side->rowCount() <= 12;
            if (firstMs < 0 && cleared && side->rowCount() > 12) {
                side->viewport()->repaint();
                firstMs = organise.nsecsElapsed() / 1e6;
            }
            return shownMs >= 0;
        }, 600000);
        side->viewport()->repaint();
        QApplication::processEvents();
        const qint64 roundStall = gaps.stop();
        std::printf("organise round %d: longest stall %lld ms (%.1f ms of it not waiting for a processor), ended"
                    " %lld ms after the start\n",
                    round + 1, roundStall, gaps.longestOwn(), gaps.longestEndedAt());
        stall = std::max(stall, roundStall);
        firstRows << firstMs;
        allRows << shownMs;
        rows = side->rowCount() - 12;
        QObject::disconnect(filled);
    }
    std::printf("organised by authors, each round (the first from collections): first rows %.1f / %.1f / %.1f ms,"
                " every row %.1f / %.1f / %.1f ms\n",
                firstRows.value(0), firstRows.value(1), firstRows.value(2), allRows.value(0), allRows.value(1),
                allRows.value(2));
    printFigure("organise_first_rows_ms", median(firstRows));
    printGoal("organised by authors: first rows painted (< 200 ms), median of 3", median(firstRows) < 200,
              QStringLiteral("%1 ms").arg(median(firstRows), 0, 'f', 1));
    printGoal("organised by authors: every row in the list (< 200 ms), median of 3", median(allRows) < 200,
              QStringLiteral("%1 ms for %2 rows").arg(median(allRows), 0, 'f', 1).arg(rows));
    printGoal("organised by authors: longest event-loop stall (< 50 ms)", stall <= 50,
              QStringLiteral("%1 ms").arg(stall));
    const QString pictures = benchOption(argc, argv, "--pictures");
    if (!pictures.isEmpty()) {
        QDir().mkpath(pictures);
        const auto save = [&](const char* name) {
            QApplication::processEvents();
            const QString file = pictures + u'/' + QString::fromLatin1(name);
            std::printf("%s %s\n", qPrintable(file), window->grab().save(file) ? "saved" : "NOT saved");
        };
        side->setListIndex(14);
        runEventsUntil([&] { return window->databaseTask()->activeTask() == 0; }, 600000);
        save("window-authors.png");
        window->sideBar()->toggleFilterField();
        save("window-filter-field.png");
        window->sideBar()->toggleFilterField();
        side->setListIndex(0);
        runEventsUntil([&] { return window->floatingViews().active(LibraryViewerWind::progressView) != nullptr; },
                       600000);
        save("window-loading.png");
        runEventsUntil([&] { return window->databaseTask()->activeTask() == 0; }, 600000);
    }

    // Select All on the whole library, then Mark as Favorite.
    window->showView(BooksView::Shelf);
    side->setListIndex(-1);
    const int beforeAll = timed.finished;
    side->setListIndex(0);
    runEventsUntil([&] { return timed.finished > beforeAll && window->databaseTask()->activeTask() == 0; }, 600000);
    window->menuHandlers().run(QStringLiteral("EditSelectAll"));
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    const qint64 selected = shelf->selectedCount();
    // The book clicked for the menu: the first one in view (its book is made).
    runEventsUntil([&] { return shelf->itemAtIndex(shelf->firstVisibleIndex()) != nullptr; }, 60000);
    const auto clicked = std::dynamic_pointer_cast<AppBook>(shelf->itemAtIndex(shelf->firstVisibleIndex()));
    MenuItemRef favourite;
    const MenuItemRef marks = clicked ? window->bookActions().marksMenu(clicked) : MenuItemRef();
    if (marks) {
        for (const MenuItemRef& entry : marks->children())
            if (!entry->isSeparator() && entry->tag.value<Pair>().right.toLongLong() == AppBook::Favorite)
                favourite = entry;
    }
    const bool on = clicked && !clicked->favorite();
    LoopGapMeter markGaps;
    markGaps.start();
    QElapsedTimer markClock;
    markClock.start();
    if (favourite)
        window->commands().p_handleMenuAction(*favourite);
    const double handlerMs = markClock.nsecsElapsed() / 1e6;
    runEventsUntil([&] { return !window->bookActions().writeRunning(); }, 600000);
    const double markMs = markClock.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    const qint64 markStall = markGaps.stop();
    AppDatabase check;
    qint64 favourites = -1;
    if (check.connect(AppDatabase::libraryConnector(FolderItem(folder))))
        favourites = LibraryStatistics(check.connection()).countBooksForStatus(AppBook::Favorite);
    const bool allWritten = favourites == (on ? selected : 0) && selected == timed.lastBooks;
    const bool million = total >= 1000000;
    printFigure("mark_all_ms", markMs);
    printGoal(million ? "Select All, Mark as Favorite: every row written in one transaction (< 10 s)"
                      : "Select All, Mark as Favorite: every row written in one transaction (< 2 s)",
              allWritten && markMs < (million ? 10000 : 2000),
              QStringLiteral("%1 ms for %2 books (%3 favourite in the library; %4 ms on the interface thread)")
                  .arg(markMs, 0, 'f', 1).arg(selected).arg(favourites).arg(handlerMs, 0, 'f', 1));
    printGoal("Select All, Mark as Favorite: longest event-loop stall (< 100 ms)", markStall <= 100,
              QStringLiteral("%1 ms").arg(markStall));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
