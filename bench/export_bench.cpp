// export_bench [books] [library folder] [runs] [memory|command]: the metadata export over a
// library of generated books (LibraryGenerator: a third in series, no stored
// cover, so every cover is the generated one). A library folder given is
// filled on the first run and reused after.
//
// Printed, each run's figure and the goals:
//   in memory   toString of every book (read beforehand, one connection)
//               as CSV and TSV, against Python's csv.writer writing the same
//               rows (the same fields, as text) into memory in the same run:
//               ours at least as fast;
//   command     the export command from the ids to the committed file, on a
//               worker, the interface's event loop turning meanwhile: CSV
//               and TSV < 10 s, HTML with covers < 45 s; peak resident size
//               < 300 MB above the start; the longest gap between the ticks
//               of a 5 ms timer on the interface thread < 50 ms.
// The machine may be shared: every run is printed, and the goals are judged
// on the best run (time) and the worst (gap, memory). The last argument
// runs one part alone (for a profiler).
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "LibraryGenerator.h"

#include "core/gui/DialogService.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataTabSepExporter.h"
#include "export/MetadataExporterLib.h"
#include "library/AppLibraryReaders.h"
#include "ui/shared/MetadataExport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The save dialog answered with one file.
class SaveAs final : public DialogService {
public:
    void showAlert(const Alert& alert) override
    {
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(alert.message), qPrintable(alert.explanation));
        ++alerts;
    }
    QStringList chooseFiles(const FileRequest&) override { return {file}; }
    QString file;
    int alerts = 0;
};

const char* kPythonWriter = R"PY(
import csv, io, sys, time
rows = [line.split('\t') for line in open(sys.argv[1], encoding='utf-8').read().split('\n')]
best = 1e9
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    out = io.StringIO()
    writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator='\r\n')
    writer.writerows(rows)
    text = out.getvalue()
    best = min(best, time.perf_counter() - start)
print(best, len(text))
)PY";

// Turns the event loop, sleeping between events as the application's loop
// does, until object is gone; false after timeoutMs. (A loop that polls
// would take a core from the export it waits for.)
bool untilDestroyed(QObject* object, int timeoutMs)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool ended = false;
    QObject::connect(object, &QObject::destroyed, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    return ended;
}

QList<double> sorted(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

QString spread(const QList<double>& values, int decimals)
{
    QStringList texts;
    for (double v : values)
        texts << QString::number(v, 'f', decimals);
    return texts.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path() + QStringLiteral("/library");
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString only = argc > 4 ? QString::fromLatin1(argv[4]) : QString();
    QDir().mkpath(folder + QStringLiteral("/Books"));
    QList<qint64> ids;
    {
        const AppDatabaseRef library = openGeneratedLibrary("export_bench", folder, total, LibraryGenerator(), 0);
        if (!library)
            return 1;
        const auto rows = library->connection()->select(QStringLiteral("SELECT id FROM resource ORDER BY id"));
        for (; rows && !rows->atEnd(); rows->moveNext())
            ids << rows->value(0).toLongLong();
    }
    std::printf("%lld books, %d runs each\n", qlonglong(ids.size()), runs);

    // ---- The command: ids to the committed file.
    auto dialogs = std::make_shared<SaveAs>();
    DialogService::install(dialogs);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    struct Kind {
        const char* name;
        qint64 type;
        double goal;                                 // seconds
    };
    const Kind kinds[] = {{"CSV", MetadataExporterLib::commaSeparated, 10},
                          {"TSV", MetadataExporterLib::tabSeparated, 10},
                          {"HTML", MetadataExporterLib::html, 45}};
    QElapsedTimer settle;
    settle.start();
    runEventsUntil([&] { return settle.elapsed() > 200; }, 1000);
    resetPeakRss();
    const double startMB = peakRssMB();
    double worstPeakMB = startMB;
    qint64 worstGap = 0;
    bool commandsMet = true;
    const auto library = AppLibraryReaders::openReader(FolderItem(folder));
    for (const Kind& kind : kinds) {
        if (only == QLatin1String("memory"))
            break;
        QList<double> seconds;
        qint64 bytes = 0;
        for (int run = 0; run < runs; ++run) {
            dialogs->file = temporary.path() + QStringLiteral("/export.") + QString::fromLatin1(kind.name).toLower();
            QFile::remove(dialogs->file);
            LoopGapMeter gaps;
            gaps.start();
            const double busyBefore = threadCpuMs();
            QElapsedTimer clock;
            clock.start();
            QPointer<MetadataExport> running = MetadataExport::begin(ids, kind.type, library, &window);
            if (!running || !untilDestroyed(running, 600000)) {
                std::fprintf(stderr, "export_bench: the %s export did not end\n", kind.name);
                return 1;
            }
            seconds << clock.nsecsElapsed() / 1e9;
            const double busy = threadCpuMs() - busyBefore;
            const qint64 gap = gaps.stop();
            double load = 0;
            getloadavg(&load, 1);
            std::printf("  %s run %d: %.2f s, longest gap %lld ms, ending %.2f s into the run; interface thread busy "
                        "%.0f ms in all (timer included); load average %.1f\n",
                        kind.name, run + 1, seconds.last(), qlonglong(gap), gaps.longestEndedAt() / 1000.0, busy, load);
            worstGap = std::max(worstGap, gap);
            worstPeakMB = std::max(worstPeakMB, peakRssMB());
            bytes = QFileInfo(dialogs->file).size();
            if (bytes == 0 || dialogs->alerts > 0) {
                std::fprintf(stderr, "export_bench: the %s export wrote nothing\n", kind.name);
                return 1;
            }
        }
        const QList<double> times = sorted(seconds);
        const bool met = times.first() < kind.goal;
        commandsMet = commandsMet && met;
        printGoal(qPrintable(QStringLiteral("command, %1, ids to committed file (< %2 s)").arg(QLatin1String(kind.name)).arg(kind.goal)),
                  met, QStringLiteral("runs %1 s; %2 MB written").arg(spread(seconds, 2)).arg(bytes / 1e6, 0, 'f', 1));
    }
    printGoal("command, peak resident size above the start (< 300 MB)", worstPeakMB - startMB < 300,
              QStringLiteral("%1 MB above %2 MB").arg(worstPeakMB - startMB, 0, 'f', 0).arg(startMB, 0, 'f', 0));
    printGoal("command, longest 5 ms timer gap on the interface thread (< 50 ms)", worstGap < 50,
              QStringLiteral("%1 ms").arg(worstGap));

    if (only == QLatin1String("command"))
        return 0;
    // ---- In memory: the same books read beforehand, rendered.
    QList<AppBookRef> books;
    books.reserve(ids.size());
    for (qsizetype first = 0; first < ids.size(); first += AppDatabase::kBooksPerRead)
        books << library->fullBooksByIDs(ids.mid(first, AppDatabase::kBooksPerRead));
    MetadataExporterLib::AppBookMetadataCommaSepExporter csv;
    MetadataExporterLib::AppBookMetadataTabSepExporter tsv;
    // The rows Python writes: the same fields, as text: our tab-separated
    // table (none of the generated values holds a tab or a line break).
    writeBenchFile(temporary.path(), QStringLiteral("rows.tsv"), tsv.toString(books).toUtf8());
    const auto python = pythonFigures(kPythonWriter, {temporary.path() + QStringLiteral("/rows.tsv"), QString::number(runs)});
    const double pythonSeconds = python && !python->isEmpty() ? python->first() : 0;
    const auto measure = [&](MetadataExporterLib::AppBookMetadataExporter& exporter) {
        QList<double> seconds;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const QString text = exporter.toString(books);
            seconds << clock.nsecsElapsed() / 1e9;
            if (text.isEmpty())
                std::fprintf(stderr, "export_bench: %s rendered nothing\n", qPrintable(exporter.classname()));
        }
        return seconds;
    };
    const QList<double> csvSeconds = measure(csv);
    const QList<double> tsvSeconds = measure(tsv);
    std::printf("Python csv.writer, the same %lld rows into memory: best %.3f s\n", qlonglong(books.size()), pythonSeconds);
    printGoal("in memory, CSV toString at least as fast as Python's csv.writer", sorted(csvSeconds).first() <= pythonSeconds,
              QStringLiteral("runs %1 s").arg(spread(csvSeconds, 3)));
    printGoal("in memory, TSV toString at least as fast as Python's csv.writer", sorted(tsvSeconds).first() <= pythonSeconds,
              QStringLiteral("runs %1 s").arg(spread(tsvSeconds, 3)));
    DialogService::install(nullptr);
    return 0;
}
