// reader_pages_bench [pictures folder]: the reader window, offscreen, on
// books of page pictures and on a long PDF, each generated here:
//   comic  500 pages of 2000 x 3000 JPEG: Read to the first page painted
//          (< 150 ms), the next or previous page (< 50 ms), a jump through
//          the strip (< 150 ms), the strip's frames while it scrolls
//          (< 16 ms);
//   2 GB   a comic of about 2 GB paged from the first page to the last, the
//          process's peak resident memory meanwhile (< 400 MB);
//   DjVu   100 pages: a page first shown within 1.2 x the time `ddjvu
//          -format=ppm -page=N` takes for it in the same run; the next page
//          (< 50 ms);
//   PDF    1,000 pages of text and a picture: Read to the first page drawn
//          (< 200 ms, and no slower than `pdftoppm -f 1 -l 1` at that
//          resolution: the first Read of the process and the median of
//          later ones, against the peer's median, in alternating rounds), wheel-scrolling 100 pages (every frame < 16 ms, each
//          page drawn within 100 ms of coming into view).
// For each: the longest gap of a 5 ms timer (< 50 ms). Wall times are
// printed beside the process's processor time: the machine is shared.
#include "BenchSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/ProcessMemory.h"
#include "core/WorkerCall.h"
#include "ebook/pdf/view/ZNTPDFView.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "support/StoredZipWriter.h"
#include "ui/controls/ScreenFit.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/ImageBasedBookViewer.h"
#include "ui/reader/PDFBookViewer.h"
#include "ui/reader/PageThumbStrip.h"
#include "ui/reader/ReaderBook.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// A 2000 x 3000 page: a gradient, boxes and the page's number; noise makes
// the JPEG as large as scanned pages are.
QByteArray jpegPage(int seed, int noise, int quality)
{
    // Four bytes a pixel, so that the noise loop below can walk each scan line as QRgb; the
    // picture takes 2000 x 3000 x 4 = 24 MB while it is made.
    QImage page(2000, 3000, QImage::Format_RGB32);
    QPainter painter(&page);
    QLinearGradient gradient(0, 0, 2000, 3000);
    // The hue moves 47 degrees a seed, so neighbouring seeds are easy to tell apart: seed 7 runs
    // from 329 at the top left to (329 + 90) % 360 = 59 at the bottom right.
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 90) % 360, 200, 120));
    painter.fillRect(page.rect(), gradient);
    // Three columns by four rows: the last box, i = 11, starts at 1300, 2300 and ends at 1800,
    // 2900, still inside the page.
    for (int i = 0; i < 12; ++i)
        painter.fillRect(QRect(100 + (i % 3) * 600, 200 + (i / 3) * 700, 500, 600), QColor::fromHsv((seed + i * 30) % 360, 180, 200));
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(400);
    painter.setFont(font);
    painter.drawText(page.rect(), Qt::AlignCenter, QString::number(seed));
    // The painter must be done with the image before its pixels are written directly below.
    painter.end();
    // Seeded from the page's seed, so that every run makes the same bytes and its figures can be
    // compared with those of another run.
    QRandomGenerator random(quint32(seed) + 1);
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // bounded(2 * noise + 1) gives 0 to 2 * noise, moved down to -noise to noise: a noise
            // of 6 gives -6 to 6. One n serves all three channels, so it changes the lightness.
            // The bounds matter because qRgb keeps the low eight bits only: 250 + 10 would turn
            // into 4, a dark speck.
            const int n = noise ? int(random.bounded(noise * 2 + 1)) - noise : 0;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", quality);
    return bytes;
}

// A comic of pages from a few distinct pictures, until it holds `pages`
// pages or `bytes` bytes.
QString writeComic(const QString& path, const QList<QByteArray>& pictures, int pages, qint64 bytes = 0)
{
    StoredZipWriter zip(path);
    qint64 written = 0;
    // When bytes is given it alone decides and pages is not looked at. The size is tested before a
    // page is added, so the archive ends with the page that crosses the limit and may exceed it by
    // up to one picture.
    for (int page = 1; bytes ? written < bytes : page <= pages; ++page) {
        // Page 1 takes picture 1 and, with six pictures, page 6 takes picture 0. With two or more
        // pictures a page never repeats the one before it.
        const QByteArray& picture = pictures.at(page % pictures.size());
        // Numbers are padded to four digits, so that the order by name is the order by page up to
        // page 9999.
        if (!zip.add(QStringLiteral("page%1.jpg").arg(page, 4, 10, QLatin1Char('0')).toLatin1(), picture))
            return QString();
        written += picture.size();
    }
    return zip.finish() ? path : QString();
}

// One measured stretch of work: the longest gap of the event loop, with the wall and processor
// time of the same stretch. start() may be called again after stop(), as benchPdf does to keep
// reading and scrolling apart. Callers also read cpuStart directly, for the processor time up to a
// moment inside the stretch.
struct Loop {
    LoopGapMeter meter;
    double wallStart = 0;
    double cpuStart = 0;
    QElapsedTimer clock;
    void start()
    {
        meter.start();
        clock.start();
        cpuStart = processCpuMs();
    }
    // The text must begin with the gap as a bare number and a space, because callers take it back
    // out with section(' ', 0, 0) to judge their goal: "37 ms (wall 2.1 s, ..." gives 37.
    QString stop()
    {
        const qint64 gap = meter.stop();
        return QStringLiteral("%1 ms (wall %2 s, processor %3 s)")
            .arg(gap)
            .arg(msSince(clock) / 1000, 0, 'f', 1)
            .arg((processCpuMs() - cpuStart) / 1000, 0, 'f', 1);
    }
};

// Opens path as Read does: the record on a worker, then the window; the
// pane once it is there.
template <class Pane>
Pane* readBook(const QString& path, BookReaderWind*& window, const std::function<void(Pane*)>& onPane)
{
    // The callback holds references to window and onPane, so this frame has to stay alive while
    // the callback can still come; the wait below sees to that.
    QObject context;
    // The wait below ends when window is set, so a pointer left from an earlier book would end it
    // at once.
    window = nullptr;
    runOnWorker(
        &context, [path] { return ReaderBook::of(AppBookKinds::bookForFile(FolderItem(path), true, true)->book()); },
        [&](const ReaderBook& book) {
            // onPane runs in the same callback that opens the window, before control goes back to
            // the event loop, so that the caller's handlers are in place for pages drawn from then
            // on.
            window = BookReaderWind::open(book);
            if (window)
                onPane(qobject_cast<Pane*>(window->pane()));
        });
    // A book that does not open leaves window null, and the wait then lasts its full minute. The
    // result is null in that case, and also when the window holds a pane of another type than the
    // one asked for.
    runEventsUntil([&] { return window != nullptr; }, 60000);
    return window ? qobject_cast<Pane*>(window->pane()) : nullptr;
}

// Null is accepted: benchPdf closes the window of each later Read, whether it opened or not.
void closeWindow(BookReaderWind* window)
{
    if (!window)
        return;
    window->close();
    // Objects that the close handed to deleteLater would otherwise stay until an event loop gets
    // to them; here they go at once, within the measured stretch.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns to page and waits until it is painted; the ms it took.
double turnAndWait(ImageBasedBookViewer* pane, qint64 page, int timeoutMs = 30000)
{
    // The clock starts before the page is asked for, so work done inside renderPage itself is
    // counted.
    QElapsedTimer clock;
    clock.start();
    bool drawn = false;
    // Set before renderPage, so that a page painted during that very call is noticed too. Once
    // true, drawn stays true, even if another page is painted afterwards.
    pane->pageDrawnHandler = [&](qint64 shown) { drawn = drawn || shown == page; };
    if (!pane->renderPage(page))
        return -1;
    // A page that fails ends the wait as well, instead of holding it until the timeout.
    if (!runEventsUntil([&] { return drawn || pane->isPageFailed(page); }, timeoutMs))
        return -1;
    pane->pageDrawnHandler = nullptr;
    return msSince(clock);
}

void benchComic(const QString& folder, const QString& pictures)
{
    std::printf("comic: 500 pages of 2000 x 3000 JPEG\n");
    QList<QByteArray> pages;
    for (int i = 0; i < 6; ++i)
        pages.append(jpegPage(i, 6, 85));
    const QString path = writeComic(folder + QStringLiteral("/Pages.cbz"), pages, 500);
    std::printf("  %.0f MB, a page about %.0f kB\n", QFileInfo(path).size() / 1e6, pages.first().size() / 1e3);

    // Started only now, so that making the pictures and the archive counts neither as processor
    // time nor as a gap.
    Loop loop;
    loop.start();
    QElapsedTimer clock;
    clock.start();
    double firstMs = -1;
    BookReaderWind* window = nullptr;
    // The handler may run many times; the test of firstMs keeps the time of the first painting
    // only. It can already have run when readBook returns, and the wait below then ends at once.
    ImageBasedBookViewer* pane = readBook<ImageBasedBookViewer>(path, window, [&](ImageBasedBookViewer* shown) {
        shown->pageDrawnHandler = [&](qint64) {
            if (firstMs < 0)
                firstMs = msSince(clock);
        };
    });
    if (!pane || !runEventsUntil([&] { return firstMs >= 0; }, 60000)) {
        std::printf("  the comic did not open\n");
        return;
    }
    // Taken before anything else is done, because processor time keeps adding up. It covers the
    // whole process, workers included, and can therefore be more than the wall time.
    const double firstCpu = processCpuMs() - loop.cpuStart;   // up to the page painted
    printGoal("  Read to the first page painted < 150 ms", firstMs < 150,
              QStringLiteral("%1 ms (%2 ms of processor, all threads)").arg(firstMs, 0, 'f', 0).arg(firstCpu, 0, 'f', 0));

    // Thirty turns forward, to pages 2 to 31, then ten back, to pages 30 to 21. Before each one
    // the pane has to fall idle, so that work left from one turn does not add to the time of the
    // next.
    QList<double> turns;
    for (qint64 page = 2; page <= 31; ++page) {
        runEventsUntil([&] { return !pane->isWorking(); }, 10000); // the reader looks at the page
        turns.append(turnAndWait(pane, page));
    }
    for (qint64 page = 30; page >= 21; --page) {
        runEventsUntil([&] { return !pane->isWorking(); }, 10000);
        turns.append(turnAndWait(pane, page));
    }
    // Sorting brings a turn that gave -1 to the front, where first() >= 0 makes the goal fail;
    // otherwise a failed turn would pass as a very fast one.
    std::sort(turns.begin(), turns.end());
    printGoal("  the next or previous page < 50 ms", turns.first() >= 0 && turns.last() < 50,
              QStringLiteral("median %1 ms, longest %2 ms of %3 turns")
                  .arg(turns.at(turns.size() / 2), 0, 'f', 1)
                  .arg(turns.last(), 0, 'f', 1)
                  .arg(turns.size()));

    pane->showTOC(true);
    runEventsUntil([&] { return !pane->isWorking(); }, 10000);
    QList<double> jumps;
    // Rows count from 0 and pages from 1, so row 250 shows page 251 and row 499 the last page,
    // 500. Each row lies at least 170 away from the one before, which makes every step a real
    // jump.
    for (const int row : {250, 420, 90, 499, 0}) {
        QElapsedTimer jump;
        jump.start();
        bool drawn = false;
        pane->pageDrawnHandler = [&](qint64 shown) { drawn = drawn || shown == row + 1; };
        pane->ThumbsList()->selectRow(row);
        // The outcome needs no test: a jump whose page is never painted is recorded as about
        // 30,000 ms and fails the goal through the longest value.
        runEventsUntil([&] { return drawn; }, 30000);
        jumps.append(msSince(jump));
        runEventsUntil([&] { return !pane->isWorking(); }, 10000);
    }
    // The handler refers to variables of the loop above, so it has to go before events run again.
    pane->pageDrawnHandler = nullptr;
    std::sort(jumps.begin(), jumps.end());
    printGoal("  a jump through the strip < 150 ms", jumps.last() < 150,
              QStringLiteral("median %1 ms, longest %2 ms").arg(jumps.at(jumps.size() / 2), 0, 'f', 0).arg(jumps.last(), 0, 'f', 0));

    // The strip scrolled a cell's third per frame over 60 rows.
    PageThumbStrip* strip = pane->ThumbsList();
    strip->scrollToTop();
    QList<double> frames;
    double frameCpu = 0;
    // 180 steps of 85 make 15,300, which is 60 rows of 255.
    for (int step = 0; step < 180; ++step) {
        QElapsedTimer frame;
        frame.start();
        // The processor time of this thread alone, unlike processCpuMs. The figure kept is the
        // most of any frame, which need not be the frame with the longest wall time.
        const double cpu = threadCpuMs();
        strip->verticalScrollBar()->setValue(strip->verticalScrollBar()->value() + 85);
        // repaint() paints before it returns, so the painting falls inside the frame's time;
        // update() would only ask for it later.
        strip->viewport()->repaint();
        frames.append(msSince(frame));
        frameCpu = std::max(frameCpu, threadCpuMs() - cpu);
        // Events run after the frame has been timed, so what they do counts for the event loop's
        // gap but not for the frame.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::sort(frames.begin(), frames.end());
    printGoal("  strip scrolling: every frame < 16 ms", frames.last() < 16,
              QStringLiteral("median %1 ms, longest %2 ms (%3 ms of processor)")
                  .arg(frames.at(frames.size() / 2), 0, 'f', 2)
                  .arg(frames.last(), 0, 'f', 2)
                  .arg(frameCpu, 0, 'f', 2));
    if (!pictures.isEmpty())
        window->grab().save(QDir(pictures).filePath(QStringLiteral("reader_pages_bench-comic.png")));
    closeWindow(window);
    // Stopped after the close, so a stall while the window goes away counts too.
    const QString gap = loop.stop();
    printGoal("  the event loop: longest 5 ms gap < 50 ms", gap.section(QLatin1Char(' '), 0, 0).toLongLong() < 50, gap);
    // Removed now and not with the temporary folder at the end of main, so that the benches that
    // follow have the disk space.
    QFile::remove(path);
}

void benchLargeComic(const QString& folder)
{
    // Strong noise and a quality of 97 compress badly, which makes each page far larger than those
    // of benchComic, where the noise is 6 and the quality 85.
    QList<QByteArray> pages;
    for (int i = 0; i < 4; ++i)
        pages.append(jpegPage(100 + i, 40, 97));
    const QString path = writeComic(folder + QStringLiteral("/Large.cbz"), pages, 0, 2'000'000'000LL);
    if (path.isEmpty()) {
        std::printf("2 GB comic: could not be written\n");
        return;
    }
    Loop loop;
    loop.start();
    // Making the pictures and the archive has raised the peak already, so it is reset here, before
    // the book is opened.
    resetPeakRss();
    BookReaderWind* window = nullptr;
    ImageBasedBookViewer* pane = readBook<ImageBasedBookViewer>(path, window, [](ImageBasedBookViewer*) {});
    // Without a pane the count is 0 and no page is turned.
    const qint64 count = pane && pane->book() ? pane->book()->numberOfPages() : 0;
    std::printf("2 GB comic: %.2f GB, %lld pages of about %.1f MB\n", QFileInfo(path).size() / 1e9,
                static_cast<long long>(count), pages.first().size() / 1e6);
    double longest = 0;
    // The turns follow each other with no wait for the pane to fall idle, so work may pile up,
    // which is the harder case for memory. The longest turn is printed only; no goal rests on it.
    for (qint64 page = 2; page <= count; ++page)
        longest = std::max(longest, turnAndWait(pane, page));
    const double peak = peakRssMB();
    // A peak of 0 is no reading and must not pass as a low one.
    printGoal("  paged first to last: peak resident memory < 400 MB", peak > 0 && peak < 400,
              QStringLiteral("%1 MB; the longest turn %2 ms").arg(peak, 0, 'f', 0).arg(longest, 0, 'f', 0));
    closeWindow(window);
    const QString gap = loop.stop();
    printGoal("  the event loop: longest 5 ms gap < 50 ms", gap.section(QLatin1Char(' '), 0, 0).toLongLong() < 50, gap);
    QFile::remove(path);
}

void benchDjvu(const QString& folder)
{
    // One page made by c44, the book of 100 made by djvm.
    QImage picture = QImage::fromData(jpegPage(7, 4, 90));
    const QString ppm = folder + QStringLiteral("/page.ppm");
    picture.save(ppm, "PPM");
    QStringList parts;
    const QString first = folder + QStringLiteral("/p0.djvu");
    if (!runPeerTool(QStringLiteral("c44"), {QStringLiteral("-dpi"), QStringLiteral("300"), ppm, first}, 120000)) {
        std::printf("DjVu: c44 did not run\n");
        return;
    }
    // p0 is the page c44 made, and the other 99 files are copies of it. All pages therefore hold
    // the same picture, and times differ by the page's place in the book and not by its content.
    for (int i = 0; i < 100; ++i) {
        const QString part = folder + QStringLiteral("/p%1.djvu").arg(i);
        if (i > 0)
            QFile::copy(first, part);
        parts.append(part);
    }
    const QString path = folder + QStringLiteral("/Scans.djvu");
    if (!runPeerTool(QStringLiteral("djvm"), QStringList{QStringLiteral("-c"), path} + parts, 120000)) {
        std::printf("DjVu: djvm did not run\n");
        return;
    }
    std::printf("DjVu: 100 pages of 2000 x 3000, %.1f MB\n", QFileInfo(path).size() / 1e6);
    // The peer first, best of three a page, while nothing else of ours runs.
    const QList<qint64> probes{40, 70, 10};
    QHash<qint64, double> peer;
    for (const qint64 page : probes) {
        // The start value lies above any real run, so the first run replaces it. The least of
        // three is the one least disturbed by other work on the machine.
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer run;
            run.start();
            runPeerTool(QStringLiteral("ddjvu"), {QStringLiteral("-format=ppm"), QStringLiteral("-page=%1").arg(page), path,
                                                  folder + QStringLiteral("/peer.ppm")},
                        120000);
            best = std::min(best, msSince(run));
        }
        peer.insert(page, best);
    }
    // Started after the peer's runs, so that waiting for those processes is not taken for a gap of
    // the reader.
    Loop loop;
    loop.start();
    BookReaderWind* window = nullptr;
    ImageBasedBookViewer* pane = readBook<ImageBasedBookViewer>(path, window, [](ImageBasedBookViewer*) {});
    if (!pane) {
        std::printf("  the DjVu book did not open\n");
        return;
    }
    // The first page is finished and the pane idle before any probe, so that opening the book is
    // not part of the first probe's time.
    runEventsUntil([&] { return pane->isPageReady() && !pane->isWorking(); }, 60000);
    QStringList rows;
    double worst = 0;
    for (const qint64 page : probes) {
        const double ours = turnAndWait(pane, page);
        // The goal is judged by the worst probe: 120 ms against ddjvu's 100 ms is 1.2 and just
        // passes.
        worst = std::max(worst, ours / peer.value(page));
        rows << QStringLiteral("page %1: %2 ms, ddjvu %3 ms").arg(page).arg(ours, 0, 'f', 0).arg(peer.value(page), 0, 'f', 0);
        runEventsUntil([&] { return !pane->isWorking(); }, 60000);
    }
    printGoal("  a page first shown within 1.2 x ddjvu's time for it", worst <= 1.2,
              QStringLiteral("worst %1 x; %2").arg(worst, 0, 'f', 2).arg(rows.join(QStringLiteral("; "))));
    runEventsUntil([&] { return !pane->isWorking(); }, 60000);
    // The last probe was page 10, so page 11 is the next page, asked for after the pane has had
    // time to fall idle.
    const double next = turnAndWait(pane, 11);
    printGoal("  the next page < 50 ms", next >= 0 && next < 50, QStringLiteral("%1 ms").arg(next, 0, 'f', 1));
    closeWindow(window);
    const QString gap = loop.stop();
    printGoal("  the event loop: longest 5 ms gap < 50 ms", gap.section(QLatin1Char(' '), 0, 0).toLongLong() < 50, gap);
}

QString writeLongPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    // At 72 dots an inch one unit is one point, so the coordinates below are points on an A4 page
    // of about 595 x 842. The last text line, row 44, sits at 250 + 44 * 12 = 778, still on the
    // page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(11);
    painter.setFont(font);
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog while the river runs by the mill, page ");
    for (int page = 1; page <= pages; ++page) {
        // The writer begins with a page of its own, so newPage() is called only between pages;
        // calling it for page 1 too would leave an empty page in front.
        if (page > 1)
            writer.newPage();
        // The hue repeats after 360 pages and the ellipse's place after 100, so the two together
        // repeat only after 1,800: each of the 1,000 pages has a picture of its own.
        QImage picture(240, 160, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((page * 13) % 360, 150, 220));
        QPainter into(&picture);
        into.drawEllipse(QRect(20 + page % 100, 20, 120, 100));
        into.end();
        painter.drawImage(QRect(60, 60, 240, 160), picture);
        for (int row = 0; row < 45; ++row)
            painter.drawText(QPointF(60, 250 + row * 12), line + QString::number(page));
    }
    return painter.end() ? path : QString();
}

// Read of the PDF at path to its first page drawn (and painted): its ms, or
// -1 when it did not open; the window stays open.
double readPdfToFirstPage(const QString& path, BookReaderWind*& window, PDFBookViewer*& pane)
{
    QElapsedTimer clock;
    clock.start();
    double firstMs = -1;
    pane = readBook<PDFBookViewer>(path, window, [&](PDFBookViewer* shown) {
        // shown is captured by value because it is a parameter of the enclosing callback, which
        // has returned by the time the signal comes.
        QObject::connect(shown->PDFDisplay(), &ZNTPDFLib::ZNTPDFView::pageDrawn, shown, [&, shown](quint32 page) {
            if (page == 1 && firstMs < 0) {
                // The signal says that the page is drawn; the repaint puts it on the viewport
                // before the clock is read, so the time includes the painting.
                shown->PDFDisplay()->viewport()->repaint();
                firstMs = msSince(clock);
            }
        });
    });
    if (!pane || !runEventsUntil([&] { return firstMs >= 0; }, 60000))
        return -1;
    return firstMs;
}

void benchPdf(const QString& folder, const QString& pictures)
{
    const QString path = writeLongPdf(folder + QStringLiteral("/Long.pdf"), 1000);
    std::printf("PDF: 1000 pages of text and a picture, %.1f MB\n", QFileInfo(path).size() / 1e6);
    Loop loop;
    loop.start();
    BookReaderWind* window = nullptr;
    PDFBookViewer* pane = nullptr;
    // The first Read of the process: the PDF libraries are loaded then.
    const double firstMs = readPdfToFirstPage(path, window, pane);
    if (firstMs < 0) {
        std::printf("  the PDF did not open\n");
        return;
    }
    const double firstCpu = processCpuMs() - loop.cpuStart;   // up to the page drawn
    ZNTPDFLib::ZNTPDFView* view = pane->PDFDisplay();
    // A PDF point is 1/72 inch, so a scale of 1.5 stands for 108 dots an inch. pdftoppm is given
    // this resolution later, so that both sides draw the page at the same size.
    const double dpi = 72.0 * view->scaleFactor();
    // Stopped here so that the gap while reading is judged apart from the gap while scrolling.
    const QString readGap = loop.stop();

    // Wheel-scrolling 100 pages, a notch a frame.
    loop.start();
    // Wheel-scrolling 100 pages, a notch a frame.
    runEventsUntil([&] { return false; }, 300);
    // Both tables hold times of the one clock below: seen when a page was first found in view and
    // not yet drawn, drawnAt when it was first drawn. Their difference is the wait a reader would
    // notice.
    QHash<quint32, double> seen;
    QHash<quint32, double> drawnAt;
    QElapsedTimer since;
    since.start();
    QObject::connect(view, &ZNTPDFLib::ZNTPDFView::pageDrawn, pane, [&](quint32 page) {
        // Only the first drawing counts; a page drawn again later would otherwise look late.
        if (!drawnAt.contains(page))
            drawnAt.insert(page, msSince(since));
    });
    QList<double> frames;
    double frameCpu = 0;
    double frameWait = 0;                            // of the longest frame: ms waited for a processor
    double longestFrame = 0;
    const QPoint middle = view->viewport()->rect().center();
    while (view->pageIndex() < 101) {
        QElapsedTimer frame;
        frame.start();
        // Wall time alone cannot tell a slow frame from one that stood waiting on a busy machine,
        // so processor time and time waiting for a processor are taken beside it.
        const double cpu = threadCpuMs();
        const double waited = runQueueWaitMs();
        // An angle of 120 is one notch of a common wheel, and the minus sign scrolls towards the
        // end of the document.
        QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers the event before it returns, so the scrolling is part of the
        // frame's time.
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        view->viewport()->repaint();
        frames.append(msSince(frame));
        frameCpu = std::max(frameCpu, threadCpuMs() - cpu);
        // The wait is kept for the longest frame only, while frameCpu is the most of all frames;
        // the two may belong to different frames.
        if (frames.last() > longestFrame) {
            longestFrame = frames.last();
            frameWait = runQueueWaitMs() - waited;
        }
        // Looked at after the repaint. A page already drawn when it comes into view is left out of
        // seen: it made nobody wait, so it is not among the pages counted below.
        for (quint32 page : view->pagesInView())
            if (!seen.contains(page) && !view->isPageDrawn(page))
                seen.insert(page, msSince(since));
        // The rest of a 16 ms frame goes to the event loop.
        const double spare = 16 - frame.nsecsElapsed() / 1e6;
        // A frame of 6 ms leaves 10 ms for events. One of 20 ms would leave -4, and still gets 1
        // ms, so that finished pages can be delivered.
        runEventsUntil([&] { return false; }, int(std::max(1.0, spare)));
        // A view that stopped moving would never reach the page that ends the loop; this bound
        // ends it after 5,001 frames.
        if (frames.size() > 5000)
            break;
    }
    // Gives the pages that came into view last time to be drawn before the waits are worked out.
    runEventsUntil([&] { return false; }, 500);
    double longestWait = 0;
    int late = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        // A page that was never drawn gets 1e9 as its time, so it counts as late and fails the
        // goal instead of dropping out.
        const double wait = drawnAt.value(it.key(), 1e9) - it.value();
        longestWait = std::max(longestWait, wait);
        late += wait > 100;
    }
    std::sort(frames.begin(), frames.end());
    printGoal("  wheel-scrolling 100 pages: every frame < 16 ms", frames.last() < 16,
              QStringLiteral("%1 frames, median %2 ms, longest %3 ms, of which %4 ms waiting for a processor (the longest "
                             "frame's processor time %5 ms)")
                  .arg(frames.size())
                  .arg(frames.at(frames.size() / 2), 0, 'f', 2)
                  .arg(frames.last(), 0, 'f', 2)
                  .arg(frameWait, 0, 'f', 1)
                  .arg(frameCpu, 0, 'f', 2));
    printGoal("  each page drawn within 100 ms of coming into view", longestWait < 100,
              QStringLiteral("longest %1 ms; %2 of %3 pages later than 100 ms")
                  .arg(longestWait, 0, 'f', 0)
                  .arg(late)
                  .arg(seen.size()));
    if (!pictures.isEmpty())
        window->grab().save(QDir(pictures).filePath(QStringLiteral("reader_pages_bench-pdf.png")));
    closeWindow(window);
    const QString gap = loop.stop();
    printGoal("  the event loop while reading: longest 5 ms gap < 50 ms", readGap.section(QLatin1Char(' '), 0, 0).toLongLong() < 50, readGap);
    printGoal("  the event loop while scrolling: longest 5 ms gap < 50 ms", gap.section(QLatin1Char(' '), 0, 0).toLongLong() < 50, gap);

    // The peer in rounds alternating with later Reads of ours (a new window
    // each): pdftoppm at the view's resolution, a process of its own that
    // loads its libraries as our first Read does.
    constexpr int kRounds = 5;
    // Taking turns spreads a change in the machine's load over both sides, where two separate
    // blocks could favour one.
    QList<double> peer, again;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer run;
        run.start();
        const bool ran = runPeerTool(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-r"), QString::number(dpi, 'f', 3), QStringLiteral("-f"),
                                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                      QStringLiteral("-png"), path, folder + QStringLiteral("/peer")},
                                     120000);
        // A run of the tool that failed is left out, since its short time would pull the peer's
        // median down. A later Read that did not open is left out below in the same way.
        if (ran)
            peer.append(msSince(run));
        BookReaderWind* next = nullptr;
        PDFBookViewer* nextPane = nullptr;
        const double ms = readPdfToFirstPage(path, next, nextPane);
        if (ms >= 0)
            again.append(ms);
        closeWindow(next);
    }
    const double peerMs = medianOf(peer);
    const double againMs = medianOf(again);
    // A median that is not above zero means that one side has no figure; the goal is then given no
    // verdict, neither passed nor failed.
    const bool measured = peerMs > 0 && againMs > 0;
    // The first Read has to meet both limits: 195 ms against a peer of 190 ms fails, though it is
    // under 200. The later Reads are held to the peer's median only.
    printGoal("  Read to the first page drawn < 200 ms, no slower than pdftoppm",
              measured ? std::optional(firstMs < 200 && firstMs <= peerMs && againMs <= peerMs) : std::nullopt,
              QStringLiteral("the first Read %1 ms (%2 ms of processor), later Reads median %3 ms; "
                             "pdftoppm -f 1 -l 1 -r %4 -png median %5 ms; %6 alternating rounds")
                  .arg(firstMs, 0, 'f', 0)
                  .arg(firstCpu, 0, 'f', 0)
                  .arg(againMs, 0, 'f', 0)
                  .arg(dpi, 0, 'f', 1)
                  .arg(peerMs, 0, 'f', 0)
                  .arg(kRounds));
}

} // namespace

int main(int argc, char** argv)
{
    // As the application does, so that the memory measured is the application's.
    ZNTCoreLib::zntReturnLargeBlocksToSystem();
    // Read before any book is made, so that the bench's own work does not show in the figure.
    const QByteArray loadText = loadAverageLine();
    // Buffered by line, so that each result appears when it is ready, even when the output goes to
    // a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Has to come before the QApplication, which picks its platform when it is constructed.
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    AppBookReaders::installStandardReaders();
    ScreenFit::testOnlySetAvailableArea(QRect(0, 25, 1280, 800));
    const QString pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A list separated by commas: "comic,pdf" runs those two benches, and an unset or empty
    // variable runs all four.
    const QStringList only = qEnvironmentVariable("READER_PAGES_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto wanted = [&](const char* part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    // Every book is written here; the folder outlives the benches and is deleted with what is left
    // in it when main returns.
    QTemporaryDir folder;
    std::printf("load average at the start: %s", loadText.constData());
    if (wanted("comic"))
        benchComic(folder.path(), pictures);
    if (wanted("djvu"))
        benchDjvu(folder.path());
    if (wanted("pdf"))
        benchPdf(folder.path(), pictures);
    if (wanted("large"))
        benchLargeComic(folder.path());
    return 0;
}
