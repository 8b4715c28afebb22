// The book extractor on the containers readers open most: a 500-page CBZ
// and a stored CBR of ~1.5 MB pages (listing plus the bytes of page 1),
// against bsdtar -xOf and, for the CBZ, unzip -p for that entry in the same
// run (and, for the CBZ, the listing and page 1 asked of two extractors,
// which keep no index between them); and unpacking a generated 2 GB CBZ
// against bsdtar -xf, with the peak
// resident memory of this process (getrusage) above what it was before.
// After the benchmarks, one line per goal says whether it was met:
//   CBZ listing + page 1 no slower than bsdtar -xOf and unzip -p;
//   CBR listing + page 1 no slower than bsdtar -xOf;
//   extractAll of 2 GB at >= 0.8x bsdtar's MB/s, peak RSS < 64 MB above the start.
// The archives are written streaming, so making them raises no peak.

#include "ArchiveFixtures.h"
#include "BenchSupport.h"
#include "core/ToolRunner.h"
#include "ebook/extraction/AppBookExtractor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <initializer_list>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kPages = 500;
constexpr qint64 kPageBytes = 1'500'000;
constexpr int kCbrPages = 200;
constexpr qint64 kBigEntryBytes = 4 * 1024 * 1024;
constexpr int kBigEntries = 512; // 2 GiB

QString gCbz, gCbr, gBig, gScratch;
const QString kFirst = QStringLiteral("pages/page0001.jpg");
constexpr int kToolTimeoutMs = 20 * 60'000;
constexpr qint64 kToolOutputCap = 64 * 1024 * 1024; // unzip -p and bsdtar -xO print a whole page
double gCbzOurs = 1e9, gCbzBsdtar = 1e9, gCbzUnzip = 1e9, gCbrOurs = 1e9, gCbrBsdtar = 1e9;
double gBigOurs = 1e9, gBigBsdtar = 1e9; // best seconds of the repetitions
long gRssBefore = 0, gRssAfter = 0;  // KiB: the peak before a run; the most any run added to it

// Bytes that do not compress, different for every page.
QByteArray pageBytes(int page, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ull * quint64(page + 1);
    for (qint64 i = 0; i < size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(bytes.data() + i, &x, size_t(qMin<qint64>(8, size - i)));
    }
    return bytes;
}

QString pageName(int page)
{
    return QStringLiteral("pages/page%1.jpg").arg(page, 4, 10, QLatin1Char('0'));
}

void writeZip(const QString& path, int entries, qint64 entryBytes)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_store(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (int page = 1; page <= entries; ++page) {
        const QByteArray bytes = pageBytes(page, entryBytes);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, pageName(page).toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, bytes.size());
        archive_write_header(a, entry);
        archive_write_data(a, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// A stored RAR 4, written a page at a time: the fixture writer's blocks
// without its marker and archive header (20 bytes) and end block (7).
void writeRar(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray empty = ArchiveFixtures::rar4({});
    file.write(empty.left(20));
    for (int page = 1; page <= kCbrPages; ++page) {
        const QByteArray one = ArchiveFixtures::rar4({{pageName(page), pageBytes(page, kPageBytes)}});
        file.write(one.mid(20, one.size() - 27));
    }
    file.write(empty.right(7));
}

void listAndFirstPage(benchmark::State& state, const QString& book, double& best)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        AppBookExtractor extractor{FolderItem(book)};
        const QStringList names = extractor.list();
        const auto bytes = extractor.extract(names.value(0));
        if (!bytes || bytes->size() != kPageBytes) {
            state.SkipWithError("page 1 was not read");
            return;
        }
        keepBest(best, timer);
    }
}

// The same with the listing and page 1 asked of two extractors, so the
// second reads the zip's directory again (no index kept between them).
void BM_CbzListThenFirstPageApart(benchmark::State& state)
{
    for (auto _ : state) {
        const QStringList names = AppBookExtractor{FolderItem(gCbz)}.list();
        AppBookExtractor reader{FolderItem(gCbz)};
        const auto bytes = reader.extract(names.value(0));
        if (!bytes || bytes->size() != kPageBytes) {
            state.SkipWithError("page 1 was not read");
            return;
        }
    }
}

void toolFirstPage(benchmark::State& state, const QString& tool, const QStringList& arguments, double& best)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!runPeerTool(tool, arguments, kToolTimeoutMs, kToolOutputCap)) {
            state.SkipWithError("the tool failed");
            return;
        }
        keepBest(best, timer);
    }
}

void BM_CbzListAndFirstPage(benchmark::State& s) { listAndFirstPage(s, gCbz, gCbzOurs); }
void BM_CbzBsdtarFirstPage(benchmark::State& s) { toolFirstPage(s, "bsdtar", {"-xOf", gCbz, kFirst}, gCbzBsdtar); }
void BM_CbzUnzipFirstPage(benchmark::State& s) { toolFirstPage(s, "unzip", {"-p", gCbz, kFirst}, gCbzUnzip); }
void BM_CbrListAndFirstPage(benchmark::State& s) { listAndFirstPage(s, gCbr, gCbrOurs); }
void BM_CbrBsdtarFirstPage(benchmark::State& s) { toolFirstPage(s, "bsdtar", {"-xOf", gCbr, kFirst}, gCbrBsdtar); }

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ExtractAll2GB(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        const QString out = gScratch + QLatin1String("/ours");
        ::sync(); // both runs start with no earlier writes still being flushed
        gRssBefore = peakRssKiB();
        QElapsedTimer timer;
        timer.start();
        AppBookExtractor extractor{FolderItem(gBig)};
        if (extractor.extractAll(FolderItem(out)).isNull()) {
            state.SkipWithError("extractAll failed");
            return;
        }
        seconds = timer.nsecsElapsed() / 1e9;
        gBigOurs = std::min(gBigOurs, seconds);
        gRssAfter = std::max(gRssAfter, peakRssKiB() - gRssBefore);
        QDir(out).removeRecursively();
    }
    state.counters["MB/s"] = kBigEntries * double(kBigEntryBytes) / 1e6 / seconds;
}

void BM_Bsdtar2GB(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        const QString out = gScratch + QLatin1String("/bsdtar");
        QDir().mkpath(out);
        ::sync();
        QElapsedTimer timer;
        timer.start();
        if (!runPeerTool("bsdtar", {"-xf", gBig, "-C", out}, kToolTimeoutMs, kToolOutputCap)) {
            state.SkipWithError("bsdtar failed");
            return;
        }
        seconds = timer.nsecsElapsed() / 1e9;
        gBigBsdtar = std::min(gBigBsdtar, seconds);
        QDir(out).removeRecursively();
    }
    state.counters["MB/s"] = kBigEntries * double(kBigEntryBytes) / 1e6 / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    useOffscreenUnlessGiven();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    gScratch = folder.path();
    gCbz = folder.filePath(QStringLiteral("long.cbz"));
    gCbr = folder.filePath(QStringLiteral("long.cbr"));
    gBig = folder.filePath(QStringLiteral("big.cbz"));
    writeZip(gCbz, kPages, kPageBytes);
    writeRar(gCbr);
    writeZip(gBig, kBigEntries, kBigEntryBytes);

    benchmark::Initialize(&argc, argv);
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("CbzListAndFirstPage", BM_CbzListAndFirstPage)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("CbzListThenFirstPageApart", BM_CbzListThenFirstPageApart)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("CbzBsdtarFirstPage", BM_CbzBsdtarFirstPage)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("CbzUnzipFirstPage", BM_CbzUnzipFirstPage)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("CbrListAndFirstPage", BM_CbrListAndFirstPage)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("CbrBsdtarFirstPage", BM_CbrBsdtarFirstPage)->Unit(ms)->UseRealTime();
        // Two turns each, alternating, so neither pays alone for the other's writes still being flushed.
    for (int turn = 0; turn < 2; ++turn) {
        benchmark::RegisterBenchmark("ExtractAll2GB", BM_ExtractAll2GB)->Unit(ms)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark("Bsdtar2GB", BM_Bsdtar2GB)->Unit(ms)->UseRealTime()->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto msText = [](double s) -> QString { return QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms"); };
    // A best time still at its start value was never measured (a run that
    // failed, a tool that is missing): then there is nothing to compare.
    const auto compared = [](std::initializer_list<double> times, bool met) -> std::optional<bool> {
        return std::all_of(times.begin(), times.end(), [](double t) { return t < 1e9; }) ? std::optional(met) : std::nullopt;
    };
    printGoal("CBZ listing + page 1 no slower than bsdtar -xOf and unzip -p",
         compared({gCbzOurs, gCbzBsdtar, gCbzUnzip}, gCbzOurs <= gCbzBsdtar && gCbzOurs <= gCbzUnzip),
         msText(gCbzOurs) + QStringLiteral(" against ") + msText(gCbzBsdtar) + QStringLiteral(" and ")
             + msText(gCbzUnzip));
    printGoal("CBR listing + page 1 no slower than bsdtar -xOf", compared({gCbrOurs, gCbrBsdtar}, gCbrOurs <= gCbrBsdtar),
         msText(gCbrOurs) + QStringLiteral(" against ") + msText(gCbrBsdtar));
    const double mb = kBigEntries * double(kBigEntryBytes) / 1e6;
    printGoal("extractAll of 2 GB at >= 0.8x bsdtar's MB/s", gBigOurs > 0 && gBigBsdtar > 0 && mb / gBigOurs >= 0.8 * mb / gBigBsdtar,
         QString::number(mb / gBigOurs, 'f', 0) + QStringLiteral(" against ") + QString::number(mb / gBigBsdtar, 'f', 0)
             + QStringLiteral(" MB/s"));
    printGoal("peak RSS during extractAll < 64 MB above the start", gRssAfter < 64 * 1024,
         QString::number(gRssAfter / 1024.0, 'f', 1) + QStringLiteral(" MB above ")
             + QString::number(gRssBefore / 1024.0, 'f', 1) + QStringLiteral(" MB"));
    return 0;
}
