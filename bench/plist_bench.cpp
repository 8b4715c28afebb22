// Reads and writes a 10 MB property list with our reader and writer, and with
// Python's plistlib on the same file in the same run, and prints MB/s for
// each with the ratio.
#include "core/ToolRunner.h"
#include "core/ZNTXmlPlistParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace ZNTCoreLib;

namespace {

QString gFile;
// Size of the file on disk, set by main before the benchmarks run; both rates are based on it.
qint64 gBytes = 0;

// A library-like list of books: texts, numbers, dates, small data blocks.
QVariant makeBooks(qint64 targetBytes)
{
    QVariantList books;
    ZNTXmlPlistParser probe;
    qint64 size = 0;
    // Stops on the estimated size, not the real one: for 10,000,000 bytes at 1,040 a book it makes
    // 9,616 books. main measures the finished file.
    for (int i = 0; size < targetBytes; ++i) {
        Dictionary b = Dictionary::create();
        // The ampersand has to be escaped in XML, so each title takes the writer and the reader
        // through that path.
        b.setValue(QStringLiteral("title"), QStringLiteral("The Book of Things, volume %1 & more").arg(i));
        b.setValue(QStringLiteral("creator"), QStringLiteral("Author %1; Second Author").arg(i % 977));
        b.setValue(QStringLiteral("description"), QStringLiteral("A long description of the book, ").repeated(4));
        b.setValue(QStringLiteral("rating"), (i % 50) / 10.0);
        b.setValue(QStringLiteral("pages"), qint64(100 + i % 900));
        // Days stay within 1 to 28, so the date is valid in every month: book 40 gets 13 May,
        // 16:40.
        b.setValue(QStringLiteral("added"), QDateTime(QDate(2020, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, 0)));
        b.setValue(QStringLiteral("favourite"), i % 3 == 0);
        b.setValue(QStringLiteral("thumb"), QByteArray(64, char(i)));
        b.setValue(QStringLiteral("keywords"), QVariantList{QStringLiteral("fiction"), QStringLiteral("sea"), qint64(i)});
        books.append(b.toVariant());
        size += 1040; // about what one book takes in the file
    }
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("books"), books);
    return root.toVariant();
}

void BM_Read(benchmark::State& state)
{
    for (auto _ : state) {
        ZNTXmlPlistParser reader{FolderItem(gFile)};
        benchmark::DoNotOptimize(reader.data());
        if (!reader.isValid())
            state.SkipWithError("read failed");
    }
    // Setting the bytes is what creates the bytes_per_second counter that Collector looks up.
    state.SetBytesProcessed(state.iterations() * gBytes);
}

void BM_Write(benchmark::State& state)
{
    // Loaded before the loop, so that reading the file is not part of the write time.
    ZNTXmlPlistParser reader{FolderItem(gFile)};
    const QString out = gFile + QStringLiteral(".out.plist");
    for (auto _ : state) {
        if (!reader.write(FolderItem(out)))
            state.SkipWithError("write failed");
    }
    // Counts the size of the file that was read, not of the one written.
    state.SetBytesProcessed(state.iterations() * gBytes);
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the usual console table and also keeps each benchmark's rate, so that main can set it
// beside Python's.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytesPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("bytes_per_second");
            // Keyed by the bare function name, because the full name also carries the minimum time
            // ("BM_Read/min_time:2.000") and main looks up "BM_Read". If a name is reported more
            // than once, the last value stands.
            if (it != r.counters.end())
                bytesPerSecond[r.run_name.function_name] = it->second.value;
        }
    }
};

// Prints two figures, read then write, in units of 1e6 bytes per second, each from the best of 5
// runs. The file is loaded into memory first, so the read figure is parsing alone; the write
// figure includes writing the file. Both divide by the input's size, as the benchmarks above do.
const char* kPython = R"PY(
import plistlib, sys, time
path = sys.argv[1]
data = open(path, "rb").read()
def best(f, n=5):
    times = []
    for _ in range(n):
        t = time.perf_counter(); f(); times.append(time.perf_counter() - t)
    return min(times)
value = plistlib.loads(data)
r = best(lambda: plistlib.loads(data))
w = best(lambda: open(path + ".py.plist", "wb").write(plistlib.dumps(value, sort_keys=False)))
print(len(data) / r / 1e6, len(data) / w / 1e6)
)PY";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    gFile = dir.filePath(QStringLiteral("books.plist"));
    ZNTXmlPlistParser writer;
    writer.setData(makeBooks(10LL * 1000 * 1000));
    if (!writer.write(FolderItem(gFile))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(gFile));
        return 1;
    }
    gBytes = QFile(gFile).size();
    std::printf("Property list: %.1f MB\n", gBytes / 1e6);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // A benchmark left out by a command-line filter has no entry; operator[] then gives 0 and the
    // table shows 0.0.
    const double ourRead = collector.bytesPerSecond["BM_Read"] / 1e6;
    const double ourWrite = collector.bytesPerSecond["BM_Write"] / 1e6;

    // Stay 0 if python3 cannot be run or fails; the table is still printed, with a ratio of 0.
    double pyRead = 0, pyWrite = 0;
    ToolRequest request;
    request.tool = QStringLiteral("python3");
    request.arguments = {QStringLiteral("-c"), QString::fromUtf8(kPython), gFile};
    request.timeoutMs = 600000;
    ToolRunner runner;
    const ToolResult peer = runner.run(request);
    if (peer.succeeded()) {
        const QStringList figures = QString::fromUtf8(peer.standardOutput).split(QLatin1Char(' '));
        pyRead = figures.value(0).toDouble();
        pyWrite = figures.value(1).toDouble();
    }
    std::printf("\n%-8s %12s %14s %8s\n", "", "Folvane MB/s", "plistlib MB/s", "ratio");
    // A ratio above 1 means our reader is faster: 240 against 80 MB/s prints 3.00.
    std::printf("%-8s %12.1f %14.1f %8.2f\n", "read", ourRead, pyRead, pyRead > 0 ? ourRead / pyRead : 0.0);
    std::printf("%-8s %12.1f %14.1f %8.2f\n", "write", ourWrite, pyWrite, pyWrite > 0 ? ourWrite / pyWrite : 0.0);
    return 0;
}
