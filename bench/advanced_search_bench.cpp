// advanced_search_bench [books] [library folder] [pictures folder]: the
// advanced search window over a library window, offscreen, on a library of
// generated books (LibraryGenerator, 30,000 authors; the library
// window_bench and browse_bench make can be passed to reuse it). With a
// pictures folder, the window is saved there as PNGs: as it opens, and
// with a row of each kind of key.
//
// Printed, with their goals:
//   open         the advanced-search button to the window's first frame,
//                its row open: median < 50 ms
//   all of       an "all of" search of a title word, an author's name and a
//                year ("is after"): Search pressed to the first frame of
//                the library window's list, median < 100 ms
//   every book   a condition every book meets, Search to the list's first
//                frame: median < 400 ms, and at most 3 x plain sqlite3
//                stepping the equivalent SELECT (each row into Qt values)
//                in the same run, the two taking turns (also compared
//                in processor time, steadier on a loaded machine)
//   gap          the longest gap of a 5 ms timer through all of the above
//                (plain sqlite3's own stepping aside): <= 50 ms
#include "BenchPeers.h"
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "LibraryGenerator.h"
#include "PlainSqlite.h"

#include "support/QuietShell.h"

#include "base/AppLocalizedLists.h"
#include "library/AppDatabase.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTListOfViews.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/AdvancedSearchWind.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/ZNTAdvancedQueryItemView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRuns = 7;

// Times Search to the first frame of a library window's list.
struct SearchFrames {
    explicit SearchFrames(LibraryViewerWind* window)
    {
        window->listRequests()->reportedHandler = [this, window](const AppDatabaseTask::Outcome& outcome) {
            if (auto* view = dynamic_cast<QWidget*>(window->currentBooksContainer()))
                view->repaint();
            lastFrameMs = searchClock.nsecsElapsed() / 1e6;
            lastBooks = outcome.books.size();
            ++finished;
        };
    }

    QElapsedTimer searchClock;
    double lastFrameMs = -1;
    qint64 lastBooks = 0;
    int finished = 0;
};

bool idle(const LibraryViewerWind* window)
{
    return window->databaseTask()->activeTask() == 0 && !window->sideBar()->filling();
}

// The advanced search window the button opened, its first row open.
AdvancedSearchWind* openSearch(LibraryViewerWind* window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->controls().BtnAdvancedSearch->actionHandler(0);
    AdvancedSearchWind* search = window->findChild<AdvancedSearchWind*>();
    if (!search)
        return nullptr;
    runEventsUntil([&] { return !search->rows().isEmpty() && search->rows().first()->isOpen(); }, 10000);
    search->repaint();
    return search;
}

// Row i of search, added when missing, its key at keyPlace and its
// condition the one shown as word, with text typed.
void setRow(AdvancedSearchWind* search, int i, int keyPlace, const char* word, const QString& text)
{
    while (search->rows().size() <= i) {
        search->rows().last()->BtnAdd()->click();
        search->ZNTListOfQueries()->layoutNow();
    }
    ZNTAdvancedQueryItemView* row = search->rows().at(i);
    row->PopupKey()->setCurrentIndex(keyPlace);
    row->PopupCondition()->setCurrentIndex(row->PopupCondition()->findText(QString::fromUtf8(word)));
    row->DataToSearch()->setFocus();
    row->DataToSearch()->home(false);
    row->DataToSearch()->insert(text);
}

// Presses Search and waits for the list's first frame; its time in ms, -1
// when the window refused the search (it stays open, nothing is posted).
double searchToFrame(LibraryViewerWind* window, SearchFrames& frames, AdvancedSearchWind* search)
{
    const int before = frames.finished;
    frames.searchClock.start();
    const QPointer<AdvancedSearchWind> open = search;
    search->BtnSearch()->click();
    if (open && open->isVisible()) {
        std::fprintf(stderr, "advanced_search_bench: the search was refused\n");
        return -1;
    }
    runEventsUntil([&] { return frames.finished > before && idle(window); }, 600000);
    return frames.lastFrameMs;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    // The window's conditions come from the application's lists, and its
    // search reaches the library window through the application's centre.
    const AppLocalizedLists lists(QStringLiteral("en"));
    QuietShell shell(QStringLiteral("(none: the library window answers the searches)"));
    shell.givenLocalizedLists = &lists;
    QTemporaryDir temporary;
    const auto [total, folder] = generatedLibraryArguments(argc, argv, temporary);
    LibraryGenerator::Options options;
    options.authors = 30000;
    const LibraryGenerator generator(options);
    if (!openGeneratedLibrary("advanced_search_bench", folder, total, generator, 0))
        return 1;

    auto* window = new LibraryViewerWind(FolderItem(folder), QString());
    SearchFrames frames(window);
    if (!runEventsUntil([&] { return window->currentLibrary() && idle(window); }, 600000)) {
        std::fprintf(stderr, "advanced_search_bench: the library did not open\n");
        return 1;
    }
    std::printf("window opened on %llu books\n", static_cast<unsigned long long>(window->totalBooksCount()));

    // What the searches look for: a word of book 42's title, its first
    // author, the year before its own.
    const AppBookRef sample = generator.book(42);
    const QString word = sample->book()->title().section(u' ', 0, 0);
    const QString author = sample->book()->authors().first();
    const QString year = QString::number(generator.yearOf(42) - 1);
    std::printf("all of: title contains \"%s\", author contains \"%s\", date is after %s\n", qPrintable(word),
                qPrintable(author), qPrintable(year));

    // A first window, not measured: fonts and styles loaded.
    if (AdvancedSearchWind* warm = openSearch(window))
        warm->reject();

    LoopGapMeter gaps;
    gaps.start();
    QList<double> opens;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        AdvancedSearchWind* search = openSearch(window);
        opens << clock.nsecsElapsed() / 1e6;
        if (!search)
            return 1;
        search->reject();
    }

    QList<double> allOf;
    for (int run = 0; run < kRuns; ++run) {
        AdvancedSearchWind* search = openSearch(window);
        search->PopupOperator()->setCurrentIndex(1);
        setRow(search, 0, 0, "contains", word);
        setRow(search, 1, 1, "contains", author);
        setRow(search, 2, 3, "is after", year);
        allOf << searchToFrame(window, frames, search);
        if (allOf.last() < 0)
            return 1;
    }
    const qint64 allOfBooks = frames.lastBooks;

    // Every generated title holds " of the ".
    sqlite3* plain = nullptr;
    const QByteArray file = (folder + QLatin1Char('/') + AppDatabase::kDatabaseFileName).toUtf8();
    if (sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "advanced_search_bench: sqlite3 cannot open %s\n", file.constData());
        return 1;
    }
    sqlite3_exec(plain, "PRAGMA mmap_size = 268435456; PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    QList<double> everyBook;
    QList<double> plainTimes;
    // On a loaded machine wall times wander; the processor time of the
    // whole process (the search's worker and this thread) wanders less.
    QList<double> everyBookCpu;
    QList<double> plainCpu;
    qint64 plainRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        AdvancedSearchWind* search = openSearch(window);
        setRow(search, 0, 0, "contains", QStringLiteral("of the"));
        const double cpuBefore = processCpuMs();
        everyBook << searchToFrame(window, frames, search);
        everyBookCpu << processCpuMs() - cpuBefore;
        if (everyBook.last() < 0)
            return 1;
        // The peer steps on this thread: not a wait of the program's.
        gaps.pause();
        QElapsedTimer clock;
        clock.start();
        const double plainCpuBefore = processCpuMs();
        plainRows = plainResourceRows(plain, "SELECT * FROM resource WHERE title LIKE ? ESCAPE '\\'", {"%of the%"});
        plainCpu << processCpuMs() - plainCpuBefore;
        plainTimes << clock.nsecsElapsed() / 1e6;
        gaps.resume();
    }
    const qint64 everyBooks = frames.lastBooks;
    sqlite3_close(plain);
    const qint64 longestGap = gaps.stop();

    printGoal("advanced-search button to the window's first frame, median (< 50 ms)", median(opens) < 50,
              QStringLiteral("%1 ms, max %2 ms").arg(median(opens), 0, 'f', 1)
                  .arg(*std::max_element(opens.cbegin(), opens.cend()), 0, 'f', 1));
    printGoal("all of title word, author, year: Search to the list's first frame (< 100 ms)", median(allOf) < 100,
              QStringLiteral("median %1 ms, %2 books").arg(median(allOf), 0, 'f', 1).arg(allOfBooks));
    printGoal("a condition every book meets: Search to the list's first frame (< 400 ms)", median(everyBook) < 400,
              QStringLiteral("median %1 ms, %2 books").arg(median(everyBook), 0, 'f', 1).arg(everyBooks));
    const double ratio = median(plainTimes) > 0 ? median(everyBook) / median(plainTimes) : 0;
    printGoal("  ... against plain sqlite3 stepping the same SELECT (<= 3x)", measuredTime(ratio) ? std::optional(ratio <= 3) : std::nullopt,
              QStringLiteral("%1x; sqlite3 median %2 ms for %3 rows").arg(ratio, 0, 'f', 2)
                  .arg(median(plainTimes), 0, 'f', 1).arg(plainRows));
    const double cpuRatio = median(plainCpu) > 0 ? median(everyBookCpu) / median(plainCpu) : 0;
    printGoal("  ... the same in processor time (<= 3x)", measuredTime(cpuRatio) ? std::optional(cpuRatio <= 3) : std::nullopt,
              QStringLiteral("%1x; search %2 ms, sqlite3 %3 ms").arg(cpuRatio, 0, 'f', 2)
                  .arg(median(everyBookCpu), 0, 'f', 1).arg(median(plainCpu), 0, 'f', 1));
    printGoal("longest 5 ms timer gap throughout (<= 50 ms)", longestGap <= 50,
              QStringLiteral("%1 ms").arg(longestGap));

    if (argc > 3) {
        const QString pictures = QString::fromLocal8Bit(argv[3]);
        QDir().mkpath(pictures);
        AdvancedSearchWind* search = openSearch(window);
        const auto save = [&](const char* name) {
            search->ZNTListOfQueries()->layoutNow();
            QApplication::processEvents();
            const QString path = pictures + u'/' + QString::fromLatin1(name);
            std::printf("%s %s\n", qPrintable(path), search->grab().save(path) ? "saved" : "NOT saved");
        };
        save("advanced-search-open.png");
        search->PopupOperator()->setCurrentIndex(1);
        setRow(search, 0, 0, "contains", word);
        setRow(search, 1, 1, "is", author);
        setRow(search, 2, 3, "is after", year);
        setRow(search, 3, 6, "is at least", QStringLiteral("3.5"));
        setRow(search, 4, 9, "contains", QStringLiteral("topic 1"));
        setRow(search, 5, 11, "is", QStringLiteral("epub"));
        save("advanced-search-rows.png");
        search->resize(1000, 420);
        save("advanced-search-resized.png");
        search->reject();
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
