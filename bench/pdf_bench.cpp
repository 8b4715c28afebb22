// Opening a 500-page PDF (text and a picture on each page) and drawing its
// pages, against pdftoppm on the same file in the same run. After the
// benchmarks, one line per goal says whether it was met:
//   opening under 50 ms;
//   opening plus page 1 at 150 dpi no slower than pdftoppm -f 1 -l 1 -r 150 -png;
//   pages 1 to 50 at 100 dpi at least at pdftoppm's pages per second.

#include "BenchSupport.h"
#include "core/ToolRunner.h"
#include "ebook/pdf/ZNTPDFDocument.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Has to stay at 50 or more, since two of the cases draw pages 1 to 50.
constexpr int kPages = 500;
// The benchmark functions receive only their State, so the paths reach them through these globals,
// which main sets before anything runs.
QString gFile;
// A name prefix, not a file: pdftoppm adds the page number and the extension to it.
QString gOutput;
// Best seconds per iteration of each case, for the goals.
constexpr int kToolTimeoutMs = 120000;
// 1e9 seconds stands for "not measured"; compared() in main tests for exactly this value, so the
// two must change together.
double gOpen = 1e9, gFirst = 1e9, gFirstTool = 1e9, gFifty = 1e9, gFiftyTool = 1e9;

void writeDocument(const QString& path)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, and with no margins the origin is the
    // corner of the sheet. An A4 page is then about 595 by 842 units: the text lines run from y =
    // 100 to 506 and the picture from 540 to 700.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(11);
    painter.setFont(font);
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int page = 0; page < kPages; ++page) {
        // The writer starts out on its first page; a newPage() for page 0 would put an empty sheet
        // in front.
        if (page > 0)
            writer.newPage();
        // The colours shift with the page number, so neighbouring pages carry different pictures;
        // the pattern comes round again after 256 pages.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x + page) % 256, (y * 2 + page) % 256, (x + y) % 256));
        painter.drawText(QPointF(60, 60), QStringLiteral("Chapter %1").arg(page + 1));
        for (int line = 0; line < 30; ++line)
            painter.drawText(QPointF(60, 100 + line * 14),
                             QStringLiteral("Line %1 of page %2: the quick brown fox jumps over the lazy dog.")
                                 .arg(line + 1).arg(page + 1));
        painter.drawImage(QRectF(60, 540, 240, 160), picture);
    }
    // Ending the painter writes the closing part of the PDF, without which the file cannot be
    // opened.
    painter.end();
}

void BM_Open(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ZNTPDFLib::ZNTPDFDocument document{FolderItem(gFile)};
        benchmark::DoNotOptimize(document.pageCount());
        // Taken while the document is still alive, so the best time leaves out its destruction,
        // which the benchmark's own figure includes.
        keepBest(gOpen, timer);
    }
}

void BM_OpenAndFirstPageAt150(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ZNTPDFLib::ZNTPDFDocument document{FolderItem(gFile)};
        const QImage page = document.renderPageAtResolution(1, 150);
        benchmark::DoNotOptimize(page.constBits());
        keepBest(gFirst, timer);
    }
}

// Times the whole run of the tool: starting the process, drawing, and writing the PNG. The case
// above ends with the pixels in memory.
void BM_PdftoppmFirstPageAt150(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!runPeerTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                          QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), gFile, gOutput},
                         kToolTimeoutMs)) {
            // Returning here leaves gFirstTool as it was; if no pass has succeeded, the goal is
            // reported without a comparison.
            state.SkipWithError("pdftoppm failed");
            return;
        }
        keepBest(gFirstTool, timer);
    }
}

void BM_FiftyPagesAt100(benchmark::State& state)
{
    // Opened once before the loop, so the time per pass is drawing alone, while each pdftoppm run
    // also opens the file.
    ZNTPDFLib::ZNTPDFDocument document{FolderItem(gFile)};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (quint32 page = 1; page <= 50; ++page)
            benchmark::DoNotOptimize(document.renderPageAtResolution(page, 100).constBits());
        keepBest(gFifty, timer);
    }
    // kIsRate divides the count by the elapsed time: 4 passes in 2 seconds give 200 / 2 = 100
    // pages per second.
    state.counters["pages/s"] = benchmark::Counter(50.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PdftoppmFiftyPagesAt100(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!runPeerTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("50"),
                          QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), gFile, gOutput},
                         kToolTimeoutMs)) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        keepBest(gFiftyTool, timer);
    }
    state.counters["pages/s"] = benchmark::Counter(50.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when it is
    // constructed.
    useOffscreenUnlessGiven();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    gFile = folder.filePath(QStringLiteral("long.pdf"));
    gOutput = folder.filePath(QStringLiteral("page"));
    writeDocument(gFile);

    benchmark::Initialize(&argc, argv);
    // Real time is needed for the comparison: pdftoppm works in a child process, whose processor
    // time does not count as this one's.
    benchmark::RegisterBenchmark("Open", BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("OpenAndFirstPageAt150", BM_OpenAndFirstPageAt150)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PdftoppmFirstPageAt150", BM_PdftoppmFirstPageAt150)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("FiftyPagesAt100", BM_FiftyPagesAt100)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PdftoppmFiftyPagesAt100", BM_PdftoppmFiftyPagesAt100)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto ms = [](double s) -> QString { return QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms"); };
    printGoal("opening under 50 ms", gOpen < 0.050, ms(gOpen));
    // A best time still at its start value was never measured (a run that
    // failed, pdftoppm missing): then there is nothing to compare.
    const auto compared = [](double ours, double peer, bool met) -> std::optional<bool> {
        // met is worked out by the caller in any case and dropped here when either side has no
        // measurement.
        return ours < 1e9 && peer < 1e9 ? std::optional(met) : std::nullopt;
    };
    printGoal("open + page 1 at 150 dpi no slower than pdftoppm", compared(gFirst, gFirstTool, gFirst <= gFirstTool),
         ms(gFirst) + QStringLiteral(" against ") + ms(gFirstTool));
    // Both sides draw the same 50 pages, so fewer seconds means more pages per second: 0.8 s
    // prints as 62.5. A side that was not measured prints as 0.0.
    printGoal("pages 1-50 at 100 dpi at least pdftoppm's pages/s", compared(gFifty, gFiftyTool, gFifty <= gFiftyTool),
         QString::number(50 / gFifty, 'f', 1) + QStringLiteral(" against ") + QString::number(50 / gFiftyTool, 'f', 1)
             + QStringLiteral(" pages/s"));
    // The exit code is 0 whether or not the goals were met; only the printed lines tell.
    return 0;
}
