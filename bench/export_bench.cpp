// export_bench [books] [library folder] [runs] [memory|command|html]: the metadata export over a
// library of generated books (LibraryGenerator: a third in series, no stored
// cover, so every cover is the generated one). A library folder given is
// filled on the first run and reused after.
//
// Printed, each run's figure and the goals:
//   in memory   the CSV and TSV text (UTF-8, the file's bytes; Python makes
//               its text) of every book from its fields read
//               beforehand straight from the library's rows (BookTableRows,
//               one connection), against Python's csv.writer writing the
//               same rows (the same fields, as text) into memory in the same
//               run: ours at least as fast (1.0x). Printed beside it: the
//               reading of those rows, and the old road (toString of the
//               books read in full) for comparison;
//   command     the export command from the ids to the committed file, on a
//               worker, the interface's event loop turning meanwhile: CSV
//               and TSV < 10 s, HTML with covers < 30 s; peak resident size
//               < 300 MB above the start; the longest gap between the ticks
//               of a 5 ms timer on the interface thread < 50 ms.
// The machine may be shared: every run is printed, and the goals are judged
// on the best run (time) and the worst (gap, memory). The last argument
// runs one part alone (for a profiler): html is the HTML command alone.
#include "BenchSupport.h"
#include "ExportCommand.h"
#include "GeneratedLibrary.h"
#include "LibraryGenerator.h"

#include "core/gui/DialogService.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataTabSepExporter.h"
#include "export/BookTableRows.h"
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

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const ExportBenchArguments arguments(argc, argv);
    const int total = arguments.total;
    const QString folder = arguments.folder;
    const int runs = arguments.runs;
    const QString only = argc > 4 ? QString::fromLatin1(argv[4]) : QString();
    const QList<qint64> ids = generatedBookIDs("export_bench", folder, total);
    if (ids.isEmpty())
        return 1;
    std::printf("%d runs each\n", runs);

    // ---- The command: ids to the committed file.
    auto dialogs = std::make_shared<SaveAs>();
    DialogService::install(dialogs);
    QWidget window;
    showSettled(window);
    struct Kind {
        const char* name;
        MetadataExporterLib::bookMetadataExportTypes type;
        double goal;                                 // seconds
    };
    const Kind kinds[] = {{"CSV", MetadataExporterLib::commaSeparated, 10},
                          {"TSV", MetadataExporterLib::tabSeparated, 10},
                          {"HTML", MetadataExporterLib::html, 30}};
    resetPeakRss();
    const double startMB = peakRssMB();
    double worstPeakMB = startMB;
    qint64 worstGap = 0;
    bool commandsMet = true;
    const auto library = AppLibraryReaders::openReader(FolderItem(folder));
    for (const Kind& kind : kinds) {
        if (only == QLatin1String("memory"))
            break;
        if (only == QLatin1String("html") && kind.type != MetadataExporterLib::html)
            continue;
        QList<double> seconds;
        qint64 bytes = 0;
        for (int run = 0; run < runs; ++run) {
            const QString file = arguments.scratch + QStringLiteral("/export.") + QString::fromLatin1(kind.name).toLower();
            const CommandRun done = runExportCommand(ids, kind.type, library, &window, *dialogs, file, kind.name, run + 1);
            if (!done.ended)
                return 1;
            seconds << done.seconds;
            worstGap = std::max(worstGap, done.longestGapMs);
            worstPeakMB = std::max(worstPeakMB, peakRssMB());
            bytes = done.bytes;
        }
        const QList<double> times = sortedFigures(seconds);
        const bool met = times.first() < kind.goal;
        commandsMet = commandsMet && met;
        printGoal(qPrintable(QStringLiteral("command, %1, ids to committed file (< %2 s)").arg(QLatin1String(kind.name)).arg(kind.goal)),
                  met, QStringLiteral("runs %1 s; %2 MB written").arg(spread(seconds, 2)).arg(bytes / 1e6, 0, 'f', 1));
    }
    printGoal("command, peak resident size above the start (< 300 MB)", worstPeakMB - startMB < 300,
              QStringLiteral("%1 MB above %2 MB").arg(worstPeakMB - startMB, 0, 'f', 0).arg(startMB, 0, 'f', 0));
    printGoal("command, longest 5 ms timer gap on the interface thread (< 50 ms)", worstGap < 50,
              QStringLiteral("%1 ms").arg(worstGap));

    if (only == QLatin1String("command") || only == QLatin1String("html"))
        return 0;
    // ---- In memory: the same books' fields read beforehand, rendered.
    MetadataExporterLib::AppBookMetadataCommaSepExporter csv;
    MetadataExporterLib::AppBookMetadataTabSepExporter tsv;
    MetadataExporterLib::AppBookMetadataTable::TableRows rows;
    QList<double> readSeconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        rows.clear();
        MetadataExporterLib::BookTableRows reader(*library, csv);
        for (qsizetype first = 0; first < ids.size(); first += AppDatabase::kBooksPerRead) {
            if (!reader.read(ids.mid(first, AppDatabase::kBooksPerRead), rows)) {
                std::fprintf(stderr, "export_bench: the rows of the book %lld could not be read\n", qlonglong(reader.missingID()));
                return 1;
            }
        }
        readSeconds << clock.nsecsElapsed() / 1e9;
    }
    const auto render = [&](const MetadataExporterLib::AppBookMetadataTable& table) {
        QByteArray text;
        table.appendHeader(text);
        table.appendRows(text, rows);
        return text;
    };
    // The rows Python writes: the same fields, as text: our tab-separated
    // table (none of the generated values holds a tab or a line break).
    writeBenchFile(arguments.scratch, QStringLiteral("rows.tsv"), render(tsv));
    const auto python = pythonFigures(kPythonWriter, {arguments.scratch + QStringLiteral("/rows.tsv"), QString::number(runs)});
    const double pythonSeconds = python && !python->isEmpty() ? python->first() : 0;
    struct Times {
        QList<double> wall;
        QList<double> processor;
    };
    const auto measure = [&](const MetadataExporterLib::AppBookMetadataTable& table) {
        Times times;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const std::clock_t processor = std::clock();
            const QByteArray text = render(table);
            times.processor << double(std::clock() - processor) / CLOCKS_PER_SEC;
            times.wall << clock.nsecsElapsed() / 1e9;
            if (text.isEmpty())
                std::fprintf(stderr, "export_bench: %s rendered nothing\n", qPrintable(table.classname()));
        }
        return times;
    };
    const Times csvTimes = measure(csv);
    const Times tsvTimes = measure(tsv);
    // The old road, for comparison: toString of the books read in full.
    QList<AppBookRef> books;
    books.reserve(ids.size());
    for (qsizetype first = 0; first < ids.size(); first += AppDatabase::kBooksPerRead)
        books << library->fullBooksByIDs(ids.mid(first, AppDatabase::kBooksPerRead));
    QElapsedTimer booksClock;
    booksClock.start();
    const QString booksText = csv.toString(books);
    const double booksSeconds = booksClock.nsecsElapsed() / 1e9;
    const bool sameText = booksText.toUtf8() == render(csv);
    std::printf("Python csv.writer, the same %lld rows into memory: best %.3f s\n", qlonglong(rows.size()), pythonSeconds);
    std::printf("reading the rows of %lld books: runs %s s; the old road, toString of the books read in full, "
                "CSV: %.3f s; %s\n",
                qlonglong(ids.size()), qPrintable(spread(readSeconds, 3)), booksSeconds,
                sameText ? "the same text" : "A DIFFERENT TEXT");
    const auto figures = [&](const Times& times) {
        const double best = sortedFigures(times.wall).first();
        return QStringLiteral("runs %1 s, processor %2 s; %3x Python's")
            .arg(spread(times.wall, 3), spread(times.processor, 3))
            .arg(best > 0 ? pythonSeconds / best : 0, 0, 'f', 2);
    };
    printGoal("in memory, CSV from the rows at least as fast as Python's csv.writer (1.0x)",
              sameText && sortedFigures(csvTimes.wall).first() <= pythonSeconds, figures(csvTimes));
    printGoal("in memory, TSV from the rows at least as fast as Python's csv.writer (1.0x)",
              sortedFigures(tsvTimes.wall).first() <= pythonSeconds, figures(tsvTimes));
    DialogService::install(nullptr);
    return 0;
}
