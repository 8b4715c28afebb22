// book_form_bench [books] [folder]: the book form, offscreen, over a
// generated library (default 100,000 books; a folder a previous run filled
// is reused):
//   open     the command to the filled form: the book read in full on a
//            reader, the form made and filled (controls), then the choice
//            lists and the cover as the reader answers them;
//   step     stepping to the next book of a browsing view, 50 times;
//   citation the citation data form shown beside the options button, from
//            the command to its popover painted, 20 times;
//   save     every field edited, the save committed (books, files);
//   1,000    1,000 books at once: read, made and filled; a keyword added
//            and saved in one transaction;
// and the longest gap of a 5 ms timer over all of it. Then the web
// searches, each with a gap meter of its own:
//   results  a metadata search that found 200 books (recording adapters,
//            no service asked): from its completion to the first frame of
//            the results view embedded in the form (after a warm-up round);
//   wiki     the encyclopedia look-up, its stand-in answering after 3 s;
//   abort    closing the form while its search waits on every service:
//            from the close to the search's Completed.
// Goals: open < 100 ms, lists < 1 s, step < 50 ms, citation form shown
// < 50 ms, save < 100 ms, 1,000 open < 1 s and save < 1 s, no gap over
// 50 ms; results < 100 ms with no gap over 50 ms; no gap of 16 ms or more
// while the encyclopedia waits; abort < 100 ms.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "base/AppBaseTestSupport.h"
#include "support/StandInCollector.h"
#include "support/StandInServer.h"
#include "websearch/RemoteSearchTestSupport.h"

#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/web/WebServiceResultsViews.h"

#include "library/AppLibraryReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/forms/BookFormView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// The books of those ids read in full on the reader, handed to the event loop.
QList<AppBookRef> readInFull(AppLibraryReaders& readers, const AppDatabaseRef& library, const QList<qint64>& ids)
{
    QList<AppBookRef> read;
    bool done = false;
    readers.start([&](AppDatabase* db) {
        const QList<AppBookRef> books = db ? db->fullBooksByIDs(ids) : QList<AppBookRef>();
        QMetaObject::invokeMethod(qApp, [&, books] {
            read = books;
            done = true;
        }, Qt::QueuedConnection);
    });
    runEventsUntil([&] { return done; }, 60000);
    library->adoptBooks(read);
    return read;
}

// The form's searches find `books` Google Books volumes from now on
// (recording adapters, no service asked).
std::unique_ptr<RemoteSearchTest::Recorder> findBooks(BookFormView& form, int books)
{
    auto search = std::make_unique<AppRemoteMDSearch>();
    auto recorder = std::make_unique<RemoteSearchTest::Recorder>(RemoteSearchTest::foundVolumes(books));
    search->setAdapters(recorder->adaptersFor(*search));
    form.testOnlyUseSearch(std::move(search));
    return recorder;
}

struct Timed {
    double ms = -1;
    qint64 gap = 0;
    double own = 0;
};

// A metadata search of the form: from its completion to the embedded
// results view's first whole frame, and the loop's longest gap from the
// completion until 300 ms after that frame.
Timed embeddedResults(BookFormView& form)
{
    struct FirstFrame : QObject {
        QElapsedTimer clock;
        double ms = -1;
        bool armed = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (armed && event->type() == QEvent::Paint && watched->inherits("WebServiceMetadataView")) {
                armed = false;
                // After the whole frame (every child drawn), on the next turn of the loop.
                QMetaObject::invokeMethod(qApp, [this] { ms = clock.nsecsElapsed() / 1e6; }, Qt::QueuedConnection);
            }
            return false;
        }
    } watch;
    LoopGapMeter meter;
    AppRemoteMDSearchTimer* timer = form.controls().TimerMDWebSearch;
    const auto completed = timer->completedHandler;
    timer->completedHandler = [&](qint64 found) {
        meter.start();
        watch.clock.start();
        watch.armed = true;
        completed(found);
    };
    qApp->installEventFilter(&watch);
    form.p_webSearch(2, true);
    bool ok = runEventsUntil([&] { return watch.ms >= 0; }, 60000);
    QElapsedTimer after;
    after.start();
    runEventsUntil([&] { return after.elapsed() >= 300; }, 1000);
    qApp->removeEventFilter(&watch);
    timer->completedHandler = completed;
    Timed timed;
    timed.gap = meter.stop();
    timed.own = meter.longestOwn();
    timed.ms = ok ? watch.ms : -1;
    return timed;
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    FreshHome home;                                  // the encyclopedia's address goes in its settings
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const GeneratedLibraryRun run = startGeneratedLibraryRun(argc, argv, temporary.path() + QStringLiteral("/lib"));
    const AppDatabaseRef library =
        openGeneratedLibrary("book_form_bench", run.folder, run.total, LibraryGenerator(), 1000);
    if (!library)
        return 1;
    AppLibraryReaders readers(library->rootFolder(), 1);
    const qint64 first = run.total / 2;
    // The library window's readers and browsing view stand ready when the
    // person asks for the form: the readers' connection is open (the shelf
    // reads through it), and the view holds its books.
    readInFull(readers, library, {1});
    StandInCollector collector;
    for (int i = 0; i < 60; ++i)
        collector.books.append(library->bookByID(first + i));
    {
        // The library window is on show before any form: Qt's fonts and
        // styles are set up by then.
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Library"), &window);
        auto* field = new QLineEdit(QStringLiteral("Title"), &window);
        auto* box = new QComboBox(&window);
        box->setEditable(true);
        box->addItem(QStringLiteral("Author"));
        field->move(0, 30);
        box->move(0, 60);
        label->show();
        window.show();
        window.grab();
        QCoreApplication::processEvents();
    }
    bool ok = true;
    LoopGapMeter meter;
    meter.start();
    // Where each phase began, to tell in which one the longest gap fell.
    QList<std::pair<const char*, qint64>> phases;
    phases.append({"open", 0});

    // Open: the command to the filled form, then the lists and the cover.
    QElapsedTimer clock;
    clock.start();
    QList<AppBookRef> books = readInFull(readers, library, {first});
    auto* form = new BookFormView(library, &collector);
    form->editBooks(books);
    form->show();
    const double opened = msSince(clock);
    ok = runEventsUntil([&] { return !form->workPending(); }, 60000) && ok;
    const double lists = msSince(clock);
    std::printf("open: filled %.1f ms, choice lists and cover %.1f ms (%d authors offered)\n", opened, lists,
                form->controls().ComboAuthors->count());

    // Step to the next book 50 times.
    phases.append({"step", meter.elapsed()});
    QList<double> steps;
    for (int i = 0; i < 50; ++i) {
        clock.restart();
        form->stepTo(true);
        ok = runEventsUntil([&] { return !form->workPending(); }, 10000) && ok;
        steps.append(msSince(clock));
    }
    std::sort(steps.begin(), steps.end());
    std::printf("step: median %.1f ms, slowest %.1f ms\n", steps[steps.size() / 2], steps.last());

    // The citation data form, from the command to its popover painted.
    phases.append({"citation", meter.elapsed()});
    QList<double> citations;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        form->pp_editCitation();
        ok = runEventsUntil([&] { return form->PopoverMac()->isShown() && form->PopoverMac()->testOnlyHost(); }, 10000)
            && ok;
        form->PopoverMac()->testOnlyHost()->grab();
        citations.append(msSince(clock));
        form->pp_cleanupOptionalViews();
        runEventsUntil([&] { return !form->PopoverMac()->isShown(); }, 10000);
    }
    const double firstCitation = citations.first();
    std::sort(citations.begin(), citations.end());
    std::printf("citation form: first %.1f ms, median %.1f ms, slowest %.1f ms\n", firstCitation,
                citations[citations.size() / 2], citations.last());

    // Save with every field edited.
    phases.append({"save", meter.elapsed()});
    form->controls().TextTitle->setText(QStringLiteral("The Edited Book"));
    form->controls().TextTitleSort->clear();
    form->controls().TextSource->setText(QStringLiteral("bench"));
    form->controls().ComboAuthors->setEditText(QStringLiteral("Ann Lee;Bo Chen"));
    form->controls().ComboPublisher->setEditText(QStringLiteral("Quay Press"));
    form->controls().ComboGenre->setEditText(QStringLiteral("Poetry"));
    form->controls().ComboCollection->setEditText(QStringLiteral("Harbour Lights"));
    form->controls().CollectionIndex->setValue(3);
    form->controls().BookRating->setValue(4);
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("edited")});
    form->controls().ListNotes->rows()->addRow({QStringLiteral("a note")});
    form->controls().ListIdentifiers->rows()->addRow({QStringLiteral("isbn:9780441013593")});
    clock.restart();
    form->p_doUpdate(true);
    ok = runEventsUntil([&] { return !form->workPending(); }, 20000) && ok;
    const double saved = msSince(clock);
    std::printf("save of every field: committed and written in %.1f ms\n", saved);
    delete form;

    // 1,000 books at once.
    phases.append({"1,000 open", meter.elapsed()});
    QList<qint64> ids;
    for (qint64 id = 1; id <= 1000; ++id)
        ids.append(id);
    clock.restart();
    books = readInFull(readers, library, ids);
    auto* combined = new BookFormView(library, nullptr);
    combined->editBooks(books);
    combined->show();
    const double openedMany = msSince(clock);
    ok = runEventsUntil([&] { return !combined->workPending(); }, 60000) && ok;
    combined->controls().ListKeywords->rows()->addRow({QStringLiteral("every one")});
    phases.append({"1,000 save", meter.elapsed()});
    clock.restart();
    combined->p_doUpdate(true);
    ok = runEventsUntil([&] { return !combined->workPending(); }, 120000) && ok;
    const double savedMany = msSince(clock);
    std::printf("1,000 books: open %.1f ms, save %.1f ms (one transaction)\n", openedMany, savedMany);
    delete combined;
    const qint64 gap = meter.stop();
    const char* during = phases.first().first;
    for (const auto& [name, began] : std::as_const(phases))
        if (meter.longestEndedAt() >= began)
            during = name;
    std::printf("longest event-loop gap %lld ms (during %s; %.0f ms less the time the thread waited for a "
                "processor); %s\n",
                gap, during, meter.longestOwn(), loadAverageLine().constData());

    // The web searches, each watched on its own.
    auto* searching = new BookFormView(library, nullptr);
    searching->editBooks(readInFull(readers, library, {first}));
    searching->show();
    ok = runEventsUntil([&] { return !searching->workPending(); }, 60000) && ok;

    WebServiceResultsViews views;
    WebResultsViews::install(&views);
    const auto recorder = findBooks(*searching, 200);
    QList<double> frames;
    QList<double> resultGaps;
    for (int round = 0; round <= 3; ++round) {
        const Timed timed = embeddedResults(*searching);
        std::printf("results%s: 200 books, completion to the embedded view's first frame %.1f ms, longest gap %lld ms "
                    "(%.0f ms less the wait for a processor)\n",
                    round == 0 ? " (warm-up)" : "", timed.ms, static_cast<long long>(timed.gap), timed.own);
        if (round == 0)
            continue;                                // fonts and the panel's pictures decoded once per run
        frames.append(timed.ms < 0 ? 1e9 : timed.ms);
        resultGaps.append(double(timed.gap));
    }
    std::sort(frames.begin(), frames.end());
    std::sort(resultGaps.begin(), resultGaps.end());
    searching->pp_cleanupOptionalViews();
    WebResultsViews::install(nullptr);

    StandInServer wiki;
    StandInServer::Answer late = StandInServer::Answer::ok(
        readFile(QStringLiteral(FV_SOURCE_DIR "/tests/webservices/mediawiki/data/info_two_pages.json")), "application/json");
    late.delayMs = 3000;
    wiki.fallback(late);
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>mediawiki</key><dict><key>base</key><string>" + wiki.url(QStringLiteral("/^0")).toUtf8()
                    + "</string></dict></dict>"));
    LoopGapMeter wikiMeter;
    wikiMeter.start();
    clock.restart();
    searching->p_searchOnWeb(QStringLiteral("searchwikipedia"));
    const bool looked = runEventsUntil([&] { return !searching->testOnlyLookup() && !searching->workPending(); }, 30000);
    const double waited = msSince(clock);
    const qint64 wikiGap = wikiMeter.stop();
    std::printf("wiki: look-up answered after %.0f ms (%d request(s)), longest gap %lld ms ending at %lld ms (%.0f ms "
                "less the wait for a processor)\n",
                waited, int(wiki.requests().size()), static_cast<long long>(wikiGap),
                static_cast<long long>(wikiMeter.longestEndedAt()), wikiMeter.longestOwn());

    // Closing the form while its search waits on every service.
    std::atomic<bool> waiting{false};
    auto search = std::make_unique<AppRemoteMDSearch>();
    RemoteSearchTest::Recorder hanging([&waiting](RemoteSearchAdapter, RemoteSearchWork& work) {
        waiting = true;
        while (!work.stopRequested())
            QThread::msleep(1);
    });
    search->setAdapters(hanging.adaptersFor(*search));
    searching->testOnlyUseSearch(std::move(search));
    double abortMs = -1;
    QElapsedTimer abortClock;
    const auto completed = searching->controls().TimerMDWebSearch->completedHandler;
    searching->controls().TimerMDWebSearch->completedHandler = [&](qint64 found) {
        abortMs = msSince(abortClock);
        completed(found);
    };
    searching->p_webSearch(2, true);
    ok = runEventsUntil([&] { return waiting.load(); }, 10000) && ok;
    abortClock.start();
    searching->p_dismiss();
    std::printf("abort: closing the form to the search's Completed %.1f ms\n", abortMs);
    delete searching;

    printGoal("book form: open < 100 ms, lists < 1 s", ok && opened < 100 && lists < 1000,
              QStringLiteral("%1 ms, %2 ms").arg(opened, 0, 'f', 1).arg(lists, 0, 'f', 1));
    printGoal("book form: step < 50 ms", ok && steps.last() < 50, QStringLiteral("%1 ms").arg(steps.last(), 0, 'f', 1));
    printGoal("book form: citation form shown < 50 ms", ok && citations.last() < 50,
              QStringLiteral("%1 ms").arg(citations.last(), 0, 'f', 1));
    printGoal("book form: save < 100 ms", ok && saved < 100, QStringLiteral("%1 ms").arg(saved, 0, 'f', 1));
    printGoal("book form: 1,000 open < 1 s, save < 1 s", ok && openedMany < 1000 && savedMany < 1000,
              QStringLiteral("%1 ms, %2 ms").arg(openedMany, 0, 'f', 1).arg(savedMany, 0, 'f', 1));
    printGoal("book form: no gap over 50 ms", ok && gap <= 50, QStringLiteral("%1 ms").arg(gap));
    printGoal("book form: 200 found to the embedded view's first frame < 100 ms", ok && frames.last() < 100,
              QStringLiteral("median %1 ms, slowest %2 ms").arg(frames[frames.size() / 2], 0, 'f', 1).arg(frames.last(), 0, 'f', 1));
    printGoal("book form: no gap over 50 ms while the results embed", resultGaps.last() <= 50,
              QStringLiteral("%1 ms").arg(resultGaps.last()));
    printGoal("book form: closing during a search to Completed < 100 ms", abortMs >= 0 && abortMs < 100,
              QStringLiteral("%1 ms").arg(abortMs, 0, 'f', 1));
    printGoal("book form: no gap of 16 ms while the encyclopedia waits 3 s", looked && waited >= 2500 && wikiGap < 16,
              QStringLiteral("%1 ms over %2 ms").arg(wikiGap).arg(waited, 0, 'f', 0));
    return 0;
}
