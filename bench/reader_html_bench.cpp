// reader_html_bench [runs] [pictures folder]: the reader window's HTML pane,
// offscreen, on a generated EPUB: 300 chapters of about 30 KB with a
// picture each, one chapter of 1 MB, and an NCX of 300 points in 3 levels.
// Every figure is given over the runs (several: the machine is shared),
// as its median and spread, with the processor time beside the wall time
// (ours, and the engine's processes').
//
// Printed, with their goals:
//   engine start  the web engine's first start, made ahead of the first
//                 book as the application does once its first window shows
//                 (BookWebEngine::startSoon): the longest gap of a 5 ms
//                 timer on the interface thread (<= 50 ms) and its time to
//                 the end
//   Read          Read (the record made on a worker, then the window and
//                 the engine asked for, as the application does) to chapter
//                 1 loaded: the
//                 first of the process (cold) < 1 s, its longest event-loop
//                 gap (<= 50 ms), the later ones (warm) < 400 ms
//   1 MB chapter  turning to it, loaded < 300 ms, and within 1.2 x of the
//                 engine loading the same file by its file address in a
//                 plain view of its own, in the same run
//   next/previous each turn to its page loaded: median < 50 ms, none > 100 ms
//   contents      5,000 rows of an NCX made into the list < 100 ms
//   memory        all chapters paged: our RSS at most 50 MB above what it
//                 was before Read, the engine's processes < 400 MB PSS; a
//                 second open and close adds < 20 MB to our RSS
//   folder        gone < 1 s after the window closed
//   event loop    the longest gap of a 5 ms timer during a warm Read and
//                 the paging (< 50 ms)
#include "BenchReaderBook.h"

#include "model/book/AppBookKinds.h"
#include "core/WorkerCall.h"
#include "ebook/extraction/EpubWriter.h"
#include "ebook/metadata/ZNTNCXPackage.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "ui/controls/ScreenFit.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/BookWebView.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/HTMLContentsList.h"
#include "ui/reader/ReaderBook.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int kChapters = 300;
constexpr int kBigChapter = 150;

// A figure of /proc/<pid>/<file> in kB ("VmRSS:", "Pss:").
double procKb(qint64 pid, const char* file, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toDouble();
    return 0;
}

double ourRssMb()
{
    return procKb(::getpid(), "status", "VmRSS:") / 1024.0;
}

double enginePssMb()
{
    double total = 0;
    for (const qint64 pid : engineProcesses())
        total += procKb(pid, "smaps_rollup", "Pss:");
    return total / 1024.0;
}

QByteArray navMap()
{
    QByteArray map;
    int chapter = 1;
    for (int part = 0; part < 10; ++part) {
        QByteArray sections;
        const int partFirst = chapter;
        for (int section = 0; section < 10; ++section) {
            QByteArray leaves;
            const int sectionFirst = chapter;
            for (int leaf = 0; leaf < 3 && chapter <= kChapters; ++leaf, ++chapter)
                leaves += "<navPoint><navLabel><text>Chapter " + QByteArray::number(chapter)
                          + "</text></navLabel><content src=\"Text/c" + QByteArray::number(chapter) + ".xhtml\"/></navPoint>";
            sections += "<navPoint><navLabel><text>Section " + QByteArray::number(section + 1)
                        + "</text></navLabel><content src=\"Text/c" + QByteArray::number(sectionFirst) + ".xhtml#s\"/>"
                        + leaves + "</navPoint>";
        }
        map += "<navPoint><navLabel><text>Part " + QByteArray::number(part + 1) + "</text></navLabel><content src=\"Text/c"
               + QByteArray::number(partFirst) + ".xhtml\"/>" + sections + "</navPoint>";
    }
    return map;
}

QString writeBook(const QString& folder)
{
    return writeChapterBook(folder, "Long Book", kChapters, kBigChapter, 1'000'000, navMap());
}

struct Spread {
    QList<double> values;
    void add(double v) { values.append(v); }
    double median() const
    {
        QList<double> v = values;
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0 : v.at(v.size() / 2);
    }
    double least() const { return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double most() const { return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end()); }
    QString text(int decimals = 0) const
    {
        return QStringLiteral("median %1, %2..%3 ms over %4")
            .arg(median(), 0, 'f', decimals)
            .arg(least(), 0, 'f', decimals)
            .arg(most(), 0, 'f', decimals)
            .arg(values.size());
    }
};

QWebEngineView* viewOf(HTMLBasedBookViewer* pane)
{
    return qobject_cast<QWebEngineView*>(dynamic_cast<BookWebView*>(pane->PageViewer())->engineView());
}

// Waits for the view's next load to finish; its time from clock, or -1.
double waitForLoad(QWebEngineView* view, const std::function<void()>& start, int timeoutMs = 20000)
{
    bool finished = false;
    const QMetaObject::Connection done = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { finished = true; });
    QElapsedTimer clock;
    clock.start();
    start();
    const bool ok = runEventsUntil([&] { return finished; }, timeoutMs);
    QObject::disconnect(done);
    return ok ? msSince(clock) : -1;
}

struct ReadFigures {
    double readMs = -1;
    double cpuMs = 0;
    double engineCpuMs = 0;
    qint64 gapMs = 0;
    double gapOwnMs = 0;
    BookReaderWind* window = nullptr;
};

// Read as the application does, to chapter 1 loaded.
ReadFigures readBook(const QString& path)
{
    ReadFigures out;
    LoopGapMeter loop;
    QObject context;
    QElapsedTimer clock;
    bool loaded = false;
    const double cpu = processCpuMs();
    const double engine = engineCpuMs();
    loop.start();
    clock.start();
    HTMLBasedBookViewer* pane = nullptr;
    runOnWorker(
        &context, [path] { return ReaderBook::of(AppBookKinds::bookForFile(FolderItem(path), true)->book()); },
        [&](const ReaderBook& book) {
            out.window = BookReaderWind::open(book);
            pane = out.window ? qobject_cast<HTMLBasedBookViewer*>(out.window->pane()) : nullptr;
            // As the application's Read: the engine's start ahead once the window is open.
            BookWebEngine::startSoon();
        });
    // The engine's view comes with the engine (at once once it has started):
    // its loads are watched from then on.
    QWebEngineView* view = nullptr;
    const auto watchView = [&] {
        if (view || !pane || !(view = viewOf(pane)))
            return;
        QObject::connect(view, &QWebEngineView::loadFinished, &context, [&loaded, view](bool ok) {
            if (ok && view->url().path().endsWith(QLatin1String("/c1.xhtml")))
                loaded = true;
        });
    };
    if (runEventsUntil([&] { watchView(); return loaded; }, 60000))
        out.readMs = msSince(clock);
    out.cpuMs = processCpuMs() - cpu;
    out.engineCpuMs = engineCpuMs() - engine;
    out.gapMs = loop.stop();
    out.gapOwnMs = loop.longestOwn();
    return out;
}

void closeWindow(BookReaderWind* window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray loadText = loadAverageLine();       // the machine is shared
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    BookWebEngine::prepareProcess();
    QApplication app(argc, argv);
    AppBookReaders::installStandardReaders();
    ScreenFit::testOnlySetAvailableArea(QRect(0, 25, 1280, 800));
    const int runs = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const QString pictures = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir folder;
    const QString path = writeBook(folder.path());
    if (path.isEmpty()) {
        std::fprintf(stderr, "reader_html_bench: the book could not be written\n");
        return 1;
    }
    std::printf("reader_html_bench: %d chapters (one of 1 MB), %.1f MB EPUB, %d runs; load average %s", kChapters,
                QFileInfo(path).size() / 1e6, runs, loadText.constData());

    const double rssBefore = ourRssMb();
    // The engine started ahead of the first book, as after the first window shows.
    double engineStartMs = -1, engineStartOwn = 0;
    qint64 engineStartGap = 0;
    {
        LoopGapMeter loop;
        QElapsedTimer clock;
        loop.start();
        clock.start();
        BookWebEngine::startSoon();
        if (runEventsUntil([] { return BookWebEngine::isStarted(); }, 20000))
            engineStartMs = msSince(clock);
        engineStartGap = loop.stop();
        engineStartOwn = loop.longestOwn();
    }
    Spread warmRead, warmCpu, warmEngineCpu, bigOurs, bigFile, turns, turnCpu, turnEngineCpu, contents, gone;
    double mostTurnEngineCpu = 0, mostTurnEngineCpuPage = 0;
    // The turn after the one off the 1 MB chapter is when its page process
    // collects that chapter: the longest of the others is given apart.
    double longestOtherTurn = 0, longestOtherTurnPage = 0;
    double readRss = 0, coldRead = 0, coldCpu = 0, coldEngineCpu = 0, longestTurn = 0, longestTurnPage = 0, pagedRss = 0,
           pagedPss = 0, rssAfterFirst = 0, rssAfterLast = 0;
    qint64 warmGap = 0, coldGap = 0;
    double warmGapOwn = 0, coldGapOwn = 0;
    bool allRead = true;

    for (int run = 0; run < runs; ++run) {
        ReadFigures read = readBook(path);
        if (read.readMs < 0 || !read.window) {
            std::fprintf(stderr, "reader_html_bench: the book did not open\n");
            return 1;
        }
        auto* pane = qobject_cast<HTMLBasedBookViewer*>(read.window->pane());
        QWebEngineView* view = viewOf(pane);
        if (run == 0) {
            coldRead = read.readMs;
            coldCpu = read.cpuMs;
            coldEngineCpu = read.engineCpuMs;
            coldGap = read.gapMs;
            coldGapOwn = read.gapOwnMs;
            if (!pictures.isEmpty()) {
                runEventsUntil([] { return false; }, 1000);   // loaded is not yet painted
                read.window->grab().save(QDir(pictures).filePath(QStringLiteral("reader_html_bench.png")));
            }
        } else {
            warmRead.add(read.readMs);
            warmCpu.add(read.cpuMs);
            warmEngineCpu.add(read.engineCpuMs);
            warmGap = std::max(warmGap, read.gapMs);
            warmGapOwn = std::max(warmGapOwn, read.gapOwnMs);
        }

        LoopGapMeter loop;
        loop.start();
        // The 1 MB chapter: ours, then the engine alone by its file address.
        bigOurs.add(waitForLoad(view, [&] { pane->renderPage(kBigChapter); }));
        pane->renderPage(1);
        runEventsUntil([] { return false; }, 200);
        loop.pause();                                   // the engine alone is not ours
        {
            QWebEngineView plain;
            plain.resize(pane->size());
            plain.show();
            const QString file = QDir(pane->bookFolder().path()).filePath(QStringLiteral("OEBPS/Text/c%1.xhtml").arg(kBigChapter));
            waitForLoad(&plain, [&] { plain.load(QUrl(QStringLiteral("about:blank"))); });
            bigFile.add(waitForLoad(&plain, [&] { plain.load(QUrl::fromLocalFile(file)); }));
        }
        runEventsUntil([] { return false; }, 200);
        loop.resume();

        // Next through every chapter, then previous back over some.
        if (run == 1) {
            readRss = ourRssMb();
            for (int page = 2; page <= kChapters; ++page) {
                const double cpu = processCpuMs();
                const double engine = engineCpuMs();
                const double ms = waitForLoad(view, [&] { pane->renderPage(page); });
                if (page != kBigChapter && page != kBigChapter + 1) {
                    turns.add(ms);
                    turnCpu.add(processCpuMs() - cpu);
                    // The engine's processor time of a turn: a page process
                    // that collects much at once shows here, whatever the load.
                    const double engineTurn = engineCpuMs() - engine;
                    turnEngineCpu.add(engineTurn);
                    if (engineTurn > mostTurnEngineCpu) {
                        mostTurnEngineCpu = engineTurn;
                        mostTurnEngineCpuPage = page;
                    }
                    if (ms > longestTurn) {
                        longestTurn = ms;
                        longestTurnPage = page;
                    }
                    if (page != kBigChapter + 2 && ms > longestOtherTurn) {
                        longestOtherTurn = ms;
                        longestOtherTurnPage = page;
                    }
                }
                allRead = allRead && ms >= 0;
            }
            for (int page = kChapters - 1; page > kChapters - 50; --page) {
                const double ms = waitForLoad(view, [&] { pane->renderPage(page); });
                turns.add(ms);
                if (ms > longestTurn) {
                    longestTurn = ms;
                    longestTurnPage = page;
                }
                if (ms > longestOtherTurn) {
                    longestOtherTurn = ms;
                    longestOtherTurnPage = page;
                }
            }
            runEventsUntil([] { return false; }, 500);
            pagedRss = ourRssMb();
            pagedPss = enginePssMb();
        }
        warmGap = std::max(warmGap, run > 0 ? loop.stop() : 0);
        warmGapOwn = std::max(warmGapOwn, run > 0 ? loop.longestOwn() : 0.0);

        // 5,000 contents rows.
        {
            QByteArray map;
            for (int i = 0; i < 5000; ++i)
                map += "<navPoint><navLabel><text>Entry " + QByteArray::number(i) + "</text></navLabel><content src=\"Text/c"
                       + QByteArray::number(i % kChapters + 1) + ".xhtml\"/></navPoint>";
            const auto ncx = std::make_shared<ZNTNCXLib::ZNTNCXPackage>(QString::fromUtf8(
                "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>" + map + "</navMap></ncx>"));
            pane->showTOC(true);
            QElapsedTimer clock;
            clock.start();
            pane->pp_initTOC(ncx, QString());
            pane->ThumbsList()->viewport()->repaint();
            contents.add(msSince(clock));
        }

        const QString unpacked = pane->bookFolder().path();
        QElapsedTimer closing;
        closing.start();
        closeWindow(read.window);
        gone.add(runEventsUntil([&] { return !QFileInfo::exists(unpacked); }, 5000) ? msSince(closing) : 5000);
        runEventsUntil([] { return false; }, 300);
        if (run == 1)
            rssAfterFirst = ourRssMb();
        rssAfterLast = ourRssMb();
    }

    const double bigRatio = bigOurs.median() / std::max(1.0, bigFile.median());
    // A gap's own share: less the time the thread stood ready for a processor.
    printGoal("engine first start, ahead of the first book: longest gap <= 50 ms", engineStartGap <= 50,
              QStringLiteral("%1 ms, %3 ms its own; started in %2 ms")
                  .arg(engineStartGap)
                  .arg(engineStartMs, 0, 'f', 0)
                  .arg(engineStartOwn, 0, 'f', 0));
    printGoal("Read to chapter 1, cold < 1 s, longest gap <= 50 ms", coldRead < 1000 && coldGap <= 50,
              QStringLiteral("%1 ms wall, longest gap %4 ms (%5 ms its own); %2 ms processor ours, %3 ms the engine's")
                  .arg(coldRead, 0, 'f', 0)
                  .arg(coldCpu, 0, 'f', 0)
                  .arg(coldEngineCpu, 0, 'f', 0)
                  .arg(coldGap)
                  .arg(coldGapOwn, 0, 'f', 0));
    printGoal("Read to chapter 1, warm < 400 ms", warmRead.median() < 400,
              QStringLiteral("wall %1; processor ours median %2 ms, the engine's median %3 ms")
                  .arg(warmRead.text())
                  .arg(warmCpu.median(), 0, 'f', 0)
                  .arg(warmEngineCpu.median(), 0, 'f', 0));
    printGoal("the 1 MB chapter < 300 ms, within 1.2 x of the engine by file", bigOurs.median() < 300 && bigRatio <= 1.2,
              QStringLiteral("ours %1; by file %2; ratio of medians %3")
                  .arg(bigOurs.text())
                  .arg(bigFile.text())
                  .arg(bigRatio, 0, 'f', 2));
    printGoal("next/previous: median < 50 ms, none > 100 ms", turns.median() < 50 && longestTurn <= 100 && allRead,
              QStringLiteral("%1 turns: median %2 ms, longest %3 ms (to page %5); processor ours median %4 ms")
                  .arg(turns.values.size())
                  .arg(turns.median(), 0, 'f', 1)
                  .arg(longestTurn, 0, 'f', 1)
                  .arg(turnCpu.median(), 0, 'f', 1)
                  .arg(longestTurnPage));
    std::printf("%-66s (%.1f ms, to page %.0f)\n", "  the longest turn but the one after leaving the 1 MB chapter",
                longestOtherTurn, longestOtherTurnPage);
    std::printf("%-66s (median %.0f ms, most %.0f ms at page %.0f)\n", "  the engine's processor time of a turn",
                turnEngineCpu.median(), mostTurnEngineCpu, mostTurnEngineCpuPage);
    printGoal("5,000 contents rows < 100 ms", contents.median() < 100, contents.text(1));
    // Our process is the engine's browser process too: its start is counted
    // apart from what paging adds.
    // A reading of 0 was not taken (the step did not come, the engine's
    // process was not found); a growth below zero is no growth measured.
    const bool pagedMeasured = readRss > 0 && pagedRss > 0 && pagedPss > 0 && measuredGrowth(pagedRss - readRss);
    printGoal("all chapters paged: our RSS + 50 MB at most, engine < 400 MB PSS",
              pagedMeasured ? std::optional(pagedRss - readRss <= 50 && pagedPss < 400) : std::nullopt,
              QStringLiteral("ours %1 MB before the engine, %2 MB at chapter 1, %3 MB paged (+%4); engine %5 MB PSS")
                  .arg(rssBefore, 0, 'f', 0)
                  .arg(readRss, 0, 'f', 0)
                  .arg(pagedRss, 0, 'f', 0)
                  .arg(pagedRss - readRss, 0, 'f', 0)
                  .arg(pagedPss, 0, 'f', 0));
    const bool reopenMeasured = rssAfterFirst > 0 && rssAfterLast > 0 && measuredGrowth(rssAfterLast - rssAfterFirst);
    printGoal("a second open and close adds < 20 MB",
              reopenMeasured ? std::optional(rssAfterLast - rssAfterFirst < 20) : std::nullopt,
              QStringLiteral("after run 2 %1 MB, after run %2 %3 MB")
                  .arg(rssAfterFirst, 0, 'f', 0)
                  .arg(runs)
                  .arg(rssAfterLast, 0, 'f', 0));
    printGoal("folder gone < 1 s after close", gone.most() < 1000, gone.text(0));
    printGoal("event loop, warm Read and paging: longest 5 ms gap <= 50 ms", warmGap <= 50,
              QStringLiteral("%1 ms, %2 ms its own").arg(warmGap).arg(warmGapOwn, 0, 'f', 0));
    return 0;
}
