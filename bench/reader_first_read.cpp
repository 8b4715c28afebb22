// reader_first_read: one first Read of a process, offscreen: an EPUB of 30
// chapters of about 30 KB (a picture each) read as the application reads it
// (the record made on a worker, then the reader window, whose pane asks for
// the engine), timed to its first page painted: the engine's view showing the
// chapter's text (dark pixels where the page was blank, looked for every
// 10 ms). Nothing of the engine is started ahead (a Read at once after the
// start). Prints
//   first page <ms> ms, processor <ms> ms (ours), <ms> ms (the engine's
//   processes); the window at <ms> ms, the page's address at <ms> ms, the
//   event loop held at most <ms> ms (<ms> ms its own)
// the last the longest gap between two turns of a 5 ms timer from Read to
// the first page, and that gap less the time the thread stood ready for a
// processor (goal: the engine's start holds it < 50 ms at a time).
// One Read a process (the first is the one measured): reader_first_read_bench.sh
// runs it several times and gives the median and best. Goal: < 1 s.
//
// With --warm-up the engine is first started ahead as the application starts
// it once its first window has painted (BookWebEngine::startAfterPaint, a
// second later), and the Read comes once that start is done. Printed first:
//   warm-up <ms> ms, the event loop held at most <ms> ms (<ms> ms its own)
// from the window's paint to the start's end (goal: held < 50 ms).
// After each summary, every hold over 50 ms of its part:
//   <warm-up|first Read> hold <ms> ms (<ms> ms its own) at <ms> ms
// and last the memory: ours (resident) before the engine and at the first
// page, and the engine's processes' share of what they map:
//   memory: ours <MB> MB before the engine, <MB> MB at the first page; the
//   engine's processes <MB> MB (their share of what they map)
// (engine_holds_bench.sh gathers them, quiet and beside busy loops).
#include "BenchReaderBook.h"

#include "model/book/AppBookKinds.h"
#include "core/WorkerCall.h"
#include "ebook/extraction/EpubWriter.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "ui/controls/ScreenFit.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/ReaderBook.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kChapters = 30;
// Holds of the event loop longer than this are printed one by one.
constexpr qint64 kHoldGoalMs = 50;
// The application's wait after its first window's paint before the engine's
// start ahead (App::kEarlyWebEngineDelayMs).
constexpr int kWarmUpDelayMs = 1000;

QString writeShortBook(const QString& folder)
{
    QByteArray points;
    for (int i = 1; i <= kChapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        points += "<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>Chapter " + n
                  + "</text></navLabel><content src=\"Text/c" + n + ".xhtml\"/></navPoint>";
    }
    return writeChapterBook(folder, "Short Book", kChapters, 0, 0, points);
}

// The engine's view in window: found by its class's name, so that this
// program does not link the engine (the engine's libraries load when the
// program loads them).
QWidget* engineViewIn(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->inherits("QWebEngineView"))
            return child;
    return nullptr;
}

// Whether the view shows text: dark pixels on the page. The pixels are
// read as grabbed: a conversion to grey goes through a colour transform,
// whose cost on the interface thread was most of this program's processor
// time, and on a busy machine kept the engine from a processor.
bool showsText(QWidget* view)
{
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); y += 2) {
        const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        if (std::any_of(row, row + shown.width(), [](QRgb pixel) { return qGray(pixel) < 80; }))
            return true;
    }
    return false;
}

// Each hold of the event loop over the goal: "<what> hold <ms> ms (<ms> ms
// its own) at <ms> ms"; on the error stream, also the monotonic clock's
// reading at its start (to find it in a profile).
void printHolds(const char* what, const LoopGapMeter& held)
{
    for (const LoopGapMeter::Hold& hold : held.holds()) {
        std::printf("%s hold %lld ms (%.1f ms its own) at %lld ms\n", what, static_cast<long long>(hold.ms), hold.ownMs,
                    static_cast<long long>(hold.startMs));
        std::fprintf(stderr, "%s hold %lld ms from clock %.3f s\n", what, static_cast<long long>(hold.ms),
                     (held.clockStart() + hold.startMs) / 1e3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    BookWebEngine::prepareProcess();
    QApplication app(argc, argv);
    AppBookReaders::installStandardReaders();
    ScreenFit::testOnlySetAvailableArea(QRect(0, 25, 1280, 800));
    QTemporaryDir folder;
    const QString path = writeShortBook(folder.path());
    if (path.isEmpty()) {
        std::fprintf(stderr, "reader_first_read: the book could not be written\n");
        return 1;
    }
    const bool warmUp = app.arguments().contains(QStringLiteral("--warm-up"));
    // A window on the screen first, as the library window is when Read is
    // chosen: rows of text, so that the fonts are found before the engine
    // starts, as they are in the application by then.
    QListWidget first;
    for (int i = 1; i <= 40; ++i)
        first.addItem(QStringLiteral("Book %1 \u2014 A Title of Some Length, by An Author").arg(i));
    first.resize(800, 600);
    first.show();
    runEventsUntil([] { return false; }, 300);
    const double residentBefore = procMB(::getpid(), "status", "VmRSS:");
    if (warmUp) {
        LoopGapMeter held;
        held.noteHoldsOver(kHoldGoalMs);
        QElapsedTimer clock;
        bool painted = false;
        BookWebEngine::afterNextPaint(&first, [&] {
            painted = true;
            clock.start();
            held.start();
        });
        BookWebEngine::startAfterPaint(&first, kWarmUpDelayMs);
        if (!runEventsUntil([&] { return painted && BookWebEngine::isStarted(); }, 60'000)) {
            std::fprintf(stderr, "reader_first_read: the engine's start ahead did not end\n");
            return 1;
        }
        const double ms = msSince(clock);
        const qint64 longestHold = held.stop();
        std::printf("warm-up %.1f ms, the event loop held at most %lld ms (%.1f ms its own)\n", ms,
                    static_cast<long long>(longestHold), held.longestOwn());
        printHolds("warm-up", held);
    }

    QObject context;
    QElapsedTimer clock;
    LoopGapMeter held;                               // the longest the event loop went without a turn
    held.noteHoldsOver(kHoldGoalMs);
    QPointer<BookReaderWind> window;
    const double cpu = processCpuMs();
    clock.start();
    held.start();
    // As the application's Read: the record read on a worker, then the window
    // (whose pane asks for the engine) and the engine's start ahead.
    runOnWorker(
        &context, [path] { return ReaderBook::of(AppBookKinds::bookForFile(FolderItem(path), true)->book()); },
        [&window](const ReaderBook& book) {
            window = BookReaderWind::open(book);
            if (window)
                BookWebEngine::afterNextPaint(window, [] { BookWebEngine::startSoon(); });
        });
    QWidget* view = nullptr;
    double windowMs = -1, addressMs = -1;
    // The view's pixels are looked at every kLookMs, not at every turn of the
    // loop: a grab draws the whole view on the interface thread, and one a
    // turn would hold it from the engine's own work.
    constexpr qint64 kLookMs = 10;
    QElapsedTimer lastLook;
    const bool painted = runEventsUntil(
        [&] {
            if (!window)
                return false;
            if (windowMs < 0)
                windowMs = msSince(clock);
            if (!view)
                view = engineViewIn(window);
            if (!view || !view->property("url").toUrl().path().endsWith(QLatin1String("/c1.xhtml")))
                return false;
            if (addressMs < 0)
                addressMs = msSince(clock);
            if (lastLook.isValid() && lastLook.elapsed() < kLookMs)
                return false;
            lastLook.start();
            return showsText(view);
        },
        60'000);
    const double ms = msSince(clock);
    const qint64 longestHold = held.stop();
    const double ours = processCpuMs() - cpu;
    if (!painted) {
        std::fprintf(stderr, "reader_first_read: the first page was not painted\n");
        return 1;
    }
    std::printf("first page %.1f ms, processor %.1f ms (ours), %.1f ms (the engine's processes); the window at %.1f ms, "
                "the page's address at %.1f ms, the event loop held at most %lld ms (%.1f ms its own)\n",
                ms, ours, engineCpuMs(), windowMs, addressMs, static_cast<long long>(longestHold), held.longestOwn());
    printHolds("first Read", held);
    std::printf("memory: ours %.1f MB before the engine, %.1f MB at the first page; the engine's processes %.1f MB "
                "(their share of what they map)\n",
                residentBefore, procMB(::getpid(), "status", "VmRSS:"), engineProcessesMB());
    // The window goes as the application's event loop would let it go: its
    // unpacked book is removed (on the pool the application waits for).
    if (window)
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
