// The Kindle-to-EPUB converters on a 2 MB novel with 20 pictures, made at
// start (pandoc writes the EPUB, calibre's ebook-convert the MOBI and the
// AZW3), against mobitool -e (libmobi-tools) on the same files in the same
// run; then 20 conversions through the conversion thread while a 5 ms timer
// on the event loop measures the longest gap between its ticks.
// After the benchmarks, one line per goal says whether it was met:
//   MOBI -> EPUB and AZW3 -> EPUB each no slower than 1.5x mobitool -e;
//   20 conversions in the thread never stall the event loop more than 50 ms.

#include "BenchSupport.h"
#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppBookConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kPictures = 20;
constexpr qint64 kTextBytes = 2'000'000;
constexpr int kThreadConversions = 20;
constexpr int kToolTimeoutMs = 20 * 60'000;

QString gScratch, gMobi, gAzw3;
double gOursMobi = 1e9, gPeerMobi = 1e9, gOursAzw3 = 1e9, gPeerAzw3 = 1e9; // best seconds
qint64 gLongestGapMs = -1;
qint64 gBaselineGapMs = -1; // the same timer with nothing converting, for as long
qint64 gThreadMs = 0;
int gConverted = 0;

// Words that read like prose, the same on every run.
QByteArray novelText()
{
    static const char* words[] = {"orchard", "glass", "the", "wind", "rang", "and", "she", "walked", "under",
                                  "branches", "of", "light", "a", "river", "slow", "bright", "morning", "said"};
    QByteArray text;
    quint32 x = 2463534242u;
    int chapter = 0, picture = 0;
    while (text.size() < kTextBytes) {
        text += "\n\n# Chapter " + QByteArray::number(++chapter) + "\n\n";
        for (int paragraph = 0; paragraph < 40; ++paragraph) {
            for (int w = 0; w < 90; ++w) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                text += words[x % (sizeof words / sizeof *words)];
                text += ' ';
            }
            text += "\n\n";
        }
        if (picture < kPictures) {
            text += "![Plate](plate" + QByteArray::number(picture) + ".jpg)\n\n";
            ++picture;
        }
    }
    for (; picture < kPictures; ++picture)
        text += "![Plate](plate" + QByteArray::number(picture) + ".jpg)\n\n";
    return text;
}

bool makeBooks()
{
    const QDir dir(gScratch);
    for (int i = 0; i < kPictures; ++i) {
        QImage plate(800, 600, QImage::Format_RGB32);
        QPainter painter(&plate);
        for (int band = 0; band < 60; ++band)
            painter.fillRect(0, band * 10, 800, 10, QColor::fromHsv((band * 7 + i * 31) % 360, 160, 200));
        painter.end();
        plate.save(dir.filePath(QStringLiteral("plate%1.jpg").arg(i)), "JPEG", 85);
    }
    QFile markdown(dir.filePath(QStringLiteral("novel.md")));
    if (!markdown.open(QIODevice::WriteOnly))
        return false;
    markdown.write("---\ntitle: The Glass Orchard\nauthor: Ada Quill\n---\n" + novelText());
    markdown.close();
    const QString epub = dir.filePath(QStringLiteral("novel.epub"));
    gMobi = dir.filePath(QStringLiteral("novel.mobi"));
    gAzw3 = dir.filePath(QStringLiteral("novel.azw3"));
    ToolRequest pandoc;
    pandoc.tool = QStringLiteral("pandoc");
    pandoc.arguments = {markdown.fileName(), QStringLiteral("-o"), epub};
    pandoc.workingFolder = gScratch;
    pandoc.timeoutMs = kToolTimeoutMs;
    if (!ToolRunner().run(pandoc).succeeded())
        return false;
    return runPeerTool(QStringLiteral("ebook-convert"), {epub, gMobi}, kToolTimeoutMs)
           && runPeerTool(QStringLiteral("ebook-convert"), {epub, gAzw3}, kToolTimeoutMs);
}

AppBookRef bookOf(const QString& file)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QFileInfo(file).completeBaseName());
    auto book = std::make_shared<AppBook>(record);
    book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(file), QString()));
    return book;
}

void ours(benchmark::State& state, const QString& file, const QString& format, double& best)
{
    const AppBookRef book = bookOf(file);
    for (auto _ : state) {
        QTemporaryDir output(QDir(gScratch).filePath(QStringLiteral("ours-XXXXXX")));
        const AppBookConverterRef converter = AppBookConverter::bestSuitedConverter(format, QStringLiteral("epub"));
        QElapsedTimer timer;
        timer.start();
        const FolderItem made = converter->convert(book, QStringLiteral("epub"), FolderItem(output.path()));
        keepBest(best, timer);
        if (made.isNull())
            state.SkipWithError("the conversion failed");
    }
}

void peer(benchmark::State& state, const QString& file, double& best)
{
    for (auto _ : state) {
        QTemporaryDir output(QDir(gScratch).filePath(QStringLiteral("peer-XXXXXX")));
        QElapsedTimer timer;
        timer.start();
        const bool ok = runPeerTool(QStringLiteral("mobitool"), {QStringLiteral("-e"), QStringLiteral("-o"), output.path(), file},
                                    kToolTimeoutMs);
        keepBest(best, timer);
        if (!ok)
            state.SkipWithError("mobitool -e failed (is libmobi-tools installed?)");
    }
}

void BM_OursMobiToEpub(benchmark::State& state) { ours(state, gMobi, QStringLiteral("mobi"), gOursMobi); }
void BM_MobitoolMobiToEpub(benchmark::State& state) { peer(state, gMobi, gPeerMobi); }
void BM_OursAzw3ToEpub(benchmark::State& state) { ours(state, gAzw3, QStringLiteral("azw3"), gOursAzw3); }
void BM_MobitoolAzw3ToEpub(benchmark::State& state) { peer(state, gAzw3, gPeerAzw3); }

// 20 conversions (MOBI and AZW3 in turn) through the thread; the event
// loop's longest gap between 5 ms ticks while it runs.
void threadStall()
{
    AppBookConversionThread thread;
    QList<AppBookRef> books;
    for (int i = 0; i < kThreadConversions; ++i)
        books.append(bookOf(i % 2 ? gAzw3 : gMobi));
    thread.setConversionList(QStringLiteral("epub"), books);
    thread.runHandler = [&thread] { thread.runConversions(); };
    thread.resultHandler = [](const AppBookRef&, const FolderItem&) { ++gConverted; };
    QEventLoop loop;
    thread.finishedHandler = [&loop] { loop.quit(); };
    thread.killedHandler = [&loop] { loop.quit(); };
    LoopGapMeter meter;
    meter.start();
    thread.start();
    loop.exec();
    gThreadMs = meter.elapsed();
    gLongestGapMs = meter.stop();
}

// The longest gap of the same timer while nothing converts: what the
// machine itself does to the event loop (a loaded machine delays it too).
void baselineStall()
{
    QEventLoop loop;
    LoopGapMeter meter;
    QTimer::singleShot(int(std::max<qint64>(gThreadMs, 1000)), &loop, &QEventLoop::quit);
    meter.start();
    loop.exec();
    gBaselineGapMs = meter.stop();
}

} // namespace

int main(int argc, char** argv)
{
    useOffscreenUnlessGiven();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    gScratch = folder.path();
    if (!makeBooks()) {
        std::fprintf(stderr, "the test books could not be made (pandoc and calibre's ebook-convert are needed)\n");
        return 1;
    }
    std::printf("MOBI %lld bytes, AZW3 %lld bytes\n", QFileInfo(gMobi).size(), QFileInfo(gAzw3).size());

    benchmark::Initialize(&argc, argv);
    const auto ms = benchmark::kMillisecond;
    // Alternating turns, so that neither side alone pays for a cold cache.
    for (int turn = 0; turn < 2; ++turn) {
        benchmark::RegisterBenchmark("OursMobiToEpub", BM_OursMobiToEpub)->Unit(ms)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark("MobitoolMobiToEpub", BM_MobitoolMobiToEpub)->Unit(ms)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark("OursAzw3ToEpub", BM_OursAzw3ToEpub)->Unit(ms)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark("MobitoolAzw3ToEpub", BM_MobitoolAzw3ToEpub)->Unit(ms)->UseRealTime()->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    threadStall();
    baselineStall();

    const auto msText = [](double s) -> QString { return QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms"); };
    // A best time still at its start value was never measured (a run that
    // failed, a tool that is missing): then there is nothing to compare.
    const auto compared = [](double ours, double peer, bool met) -> std::optional<bool> {
        return ours < 1e9 && peer < 1e9 ? std::optional(met) : std::nullopt;
    };
    printGoal("MOBI -> EPUB no slower than 1.5x mobitool -e", compared(gOursMobi, gPeerMobi, gOursMobi <= 1.5 * gPeerMobi),
              msText(gOursMobi) + QStringLiteral(" against ") + msText(gPeerMobi));
    printGoal("AZW3 -> EPUB no slower than 1.5x mobitool -e", compared(gOursAzw3, gPeerAzw3, gOursAzw3 <= 1.5 * gPeerAzw3),
              msText(gOursAzw3) + QStringLiteral(" against ") + msText(gPeerAzw3));
    printGoal("20 conversions in the thread stall the event loop <= 50 ms",
              gConverted == kThreadConversions && gLongestGapMs >= 0 && gLongestGapMs <= 50,
              QStringLiteral("longest gap %1 ms over %2 ms, %3 of %4 converted; idle loop's longest gap %5 ms")
                  .arg(gLongestGapMs).arg(gThreadMs).arg(gConverted).arg(kThreadConversions).arg(gBaselineGapMs));
    return 0;
}
