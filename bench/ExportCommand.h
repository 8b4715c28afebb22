#pragma once
// The export command as the library window runs it, for the export
// benchmarks: the save dialog answered with one file, the ids handed to
// MetadataExport, and the interface's event loop turning (sleeping between
// events, as the application's does) until the export is over, with the
// longest gap between the ticks of a 5 ms timer on the interface thread.
// Header-only; needs fv_ui_shared and a shown window.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include "core/gui/DialogService.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"
#include "ui/shared/MetadataExport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The export benches' arguments: [BOOKS [FOLDER [RUNS ...]]]: 100,000 books
// in a library in a temporary folder, 3 runs; scratch files go in scratch.
struct ExportBenchArguments {
    ExportBenchArguments(int argc, char** argv)
        : total(argc > 1 ? std::atoi(argv[1]) : 100000),
          folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path() + QStringLiteral("/library")),
          runs(argc > 3 ? std::max(1, std::atoi(argv[3])) : 3), scratch(temporary.path())
    {
    }

    QTemporaryDir temporary; // first: the others are made from it
    int total;
    QString folder;
    int runs;
    QString scratch;
};

// The ids of the books of the generated library in folder (filled now when
// it is empty; dress as openGeneratedLibrary's), in id order; printed. None
// when it cannot be opened.
inline QList<qint64> generatedBookIDs(const char* bench, const QString& folder, int total,
                                      const std::function<void(int n, const AppBookRef& book)>& dress = {})
{
    QList<qint64> ids;
    QDir().mkpath(folder + QStringLiteral("/Books"));
    const AppDatabaseRef library = openGeneratedLibrary(bench, folder, total, LibraryGenerator(), 0, dress);
    if (!library)
        return ids;
    const auto rows = library->connection().sqlite()->select(QStringLiteral("SELECT id FROM resource ORDER BY id"));
    for (; rows && !rows->atEnd(); rows->moveNext())
        ids << rows->value(0).toLongLong();
    std::printf("%lld books\n", qlonglong(ids.size()));
    return ids;
}

// Shows the window the exports run over and lets the event loop settle.
inline void showSettled(QWidget& window)
{
    window.resize(1000, 700);
    window.show();
    QElapsedTimer settle;
    settle.start();
    runEventsUntil([&] { return settle.elapsed() > 200; }, 1000);
}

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

// Turns the event loop, sleeping between events as the application's loop
// does, until object is gone; false after timeoutMs. (A loop that polls
// would take a core from the export it waits for.)
inline bool untilDestroyed(QObject* object, int timeoutMs)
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

inline QList<double> sortedFigures(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

inline QString spread(const QList<double>& values, int decimals)
{
    QStringList texts;
    for (double v : values)
        texts << QString::number(v, 'f', decimals);
    return texts.join(QStringLiteral(", "));
}

struct CommandRun {
    double seconds = 0;
    qint64 longestGapMs = 0;
    qint64 bytes = 0;                                // of the file written
    bool ended = false;                              // false: it did not end, or wrote nothing
};

// One export of ids as type into file, through dialogs (installed), over
// window; prints the run's line as "  <name> run <run>: ...".
inline CommandRun runExportCommand(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                                   const AppDatabaseRef& library,
                                   QWidget* window, SaveAs& dialogs, const QString& file, const char* name, int run)
{
    CommandRun out;
    dialogs.file = file;
    QFile::remove(file);
    const int alertsBefore = dialogs.alerts;
    LoopGapMeter gaps;
    gaps.start();
    const double busyBefore = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    QPointer<MetadataExport> running = MetadataExport::begin(ids, type, library, window);
    if (!running || !untilDestroyed(running, 600000)) {
        std::fprintf(stderr, "the %s export did not end\n", name);
        return out;
    }
    out.seconds = clock.nsecsElapsed() / 1e9;
    const double busy = threadCpuMs() - busyBefore;
    out.longestGapMs = gaps.stop();
    double load = 0;
    getloadavg(&load, 1);
    std::printf("  %s run %d: %.2f s, longest gap %lld ms, ending %.2f s into the run; interface thread busy "
                "%.0f ms in all (timer included); load average %.1f\n",
                name, run, out.seconds, qlonglong(out.longestGapMs), gaps.longestEndedAt() / 1000.0, busy, load);
    out.bytes = QFileInfo(file).size();
    out.ended = out.bytes > 0 && dialogs.alerts == alertsBefore;
    if (!out.ended)
        std::fprintf(stderr, "the %s export wrote nothing\n", name);
    return out;
}
