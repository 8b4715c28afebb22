// scale_bench [--sizes 10000,100000,1000000]: how the library's figures grow
// with its size. Runs query_bench, browse_bench and window_bench (beside
// this program) with --books for each size, on the standard libraries of
// the benchmarks' cache folder (made there on first use, which takes long
// at a million books), collects the figures they print ("= name value")
// and prints one table: each figure at each size with its ratio to the
// figure at the first size, beside the growth it should have: a list read
// grows with the books (linear), a search by an indexed key, a frame and a
// screenful do not (flat). A figure a benchmark prints beyond those known
// here is listed after them, its growth unstated. The benchmarks' own goal
// lines are printed as they run.
//
// window_bench marks every book as a favourite, a write: it runs on a copy
// of the standard library with covers, made in the temporary folder for
// the run and removed after it, so that the cached library stays as made.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

struct Figure {
    const char* name;       // as the benchmark prints it
    const char* what;
    const char* growth;     // what it should do as the library grows
};

constexpr Figure kFigures[] = {
    {"open_to_screenful_ms", "open to the first screenful (ms)", "flat"},
    {"whole_list_ms", "whole list read (ms)", "linear"},
    {"sqlite3_list_ms", "plain sqlite3 stepping of the list (ms)", "linear"},
    {"whole_list_memory_mb", "memory held by the whole list (MB)", "linear"},
    {"title_word_ms", "quick search, a title word (ms)", "linear"},
    {"author_ms", "quick search, an author (ms)", "flat"},
    {"year_ms", "quick search, a year (ms)", "linear"},
    {"stored_frame_max_ms", "worst frame, shelf and list, covers (ms)", "flat"},
    {"default_frame_max_ms", "worst frame, shelf and list, drawn covers (ms)", "flat"},
    {"stored_frame_own_max_ms", "a frame's own processor time at most, covers (ms)", "flat"},
    {"default_frame_own_max_ms", "a frame's own processor time at most, drawn covers (ms)", "flat"},
    {"stored_timer_gap_ms", "longest 5 ms timer gap while scrolling (ms)", "flat"},
    {"default_timer_gap_ms", "longest 5 ms timer gap, drawn covers (ms)", "flat"},
    {"stored_covers_ms", "covers of a screenful after a scroll (ms)", "flat"},
    {"default_covers_ms", "drawn covers of a screenful after a scroll (ms)", "flat"},
    {"default_sort_by_author_ms", "sort by author on a worker (ms)", "n log n"},
    {"default_sort_by_title_ms", "sort by title on a worker (ms)", "n log n"},
    {"finished_to_screenful_ms", "window: Finished to the first screenful (ms)", "flat"},
    {"organise_first_rows_ms", "window: organised by authors, first rows (ms)", "flat"},
    {"mark_all_ms", "window: Select All, Mark as Favorite (ms)", "linear"},
};

// Runs a benchmark of this build with --books; its figures by name (the
// ones it printed before failing, if it failed).
QMap<QString, double> runBench(const QString& bench, int books, QStringList* order,
                               const QStringList& more = {})
{
    QMap<QString, double> figures;
    ToolRequest request;
    request.tool = QCoreApplication::applicationDirPath() + u'/' + bench;
    request.arguments = QStringList{QStringLiteral("--books"), QString::number(books)} + more;
    request.timeoutMs = 6 * 3600 * 1000;             // the first run at a million books makes the library
    request.outputCap = 0;
    QByteArray pending;
    request.outputPiece = [&](const QByteArray& piece) {
        std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout);
        std::fflush(stdout);
        pending += piece;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.size() == 3 && words.at(0) == "=") {
                const QString name = QString::fromUtf8(words.at(1));
                figures.insert(name, words.at(2).toDouble());
                if (!order->contains(name))
                    order->append(name);
            }
        }
    };
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded())
        std::fprintf(stderr, "scale_bench: %s --books %d failed: %s\n", qPrintable(bench), books,
                     result.standardError.right(2000).constData());
    return figures;
}

// A copy of the standard library of books with covers (made first when
// missing) in a new folder under parent; the copy's folder, empty when
// the library could not be made or copied.
QString copyOfCoveredLibrary(int books, const QString& parent)
{
    QString standard;
    if (!openStandardLibrary("scale_bench", books, true, &standard))
        return QString();
    const QString copy = parent + QStringLiteral("/library-%1-covers").arg(books);
    QDir().mkpath(copy);
    // The database with its write-ahead log, if it holds one; never the
    // shared-memory index, which each connection makes anew.
    for (const QFileInfo& file : QDir(standard).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.fileName().endsWith(QStringLiteral("-shm")))
            continue;
        if (!QFile::copy(file.filePath(), copy + u'/' + file.fileName())) {
            std::fprintf(stderr, "scale_bench: cannot copy %s\n", qPrintable(file.filePath()));
            return QString();
        }
    }
    return copy;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());   // covers are stored when a library is made
    QList<int> sizes;
    for (const QString& size : benchOption(argc, argv, "--sizes", QStringLiteral("10000,100000,1000000")).split(u','))
        if (size.toInt() > 0)
            sizes.append(size.toInt());
    if (sizes.isEmpty())
        return 1;

    QList<QMap<QString, double>> atSize;
    QList<QByteArray> loads;
    QStringList printed;                             // every figure's name, in the order first printed
    for (const int books : sizes) {
        QMap<QString, double> figures;
        for (const char* bench : {"query_bench", "browse_bench"}) {
            std::printf("\n==== %s --books %d, load %s", bench, books, loadAverageLine().constData());
            figures.insert(runBench(QString::fromLatin1(bench), books, &printed));
        }
        {
            const QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/scale_bench-XXXXXX"));
            std::printf("\n==== copying the library of %d books with covers for window_bench\n", books);
            const QString copy = copies.isValid() ? copyOfCoveredLibrary(books, copies.path()) : QString();
            if (copy.isEmpty()) {
                std::fprintf(stderr, "scale_bench: window_bench not run at %d books: no copy of its library\n", books);
            } else {
                std::printf("==== window_bench --books %d --folder %s, load %s", books, qPrintable(copy),
                            loadAverageLine().constData());
                figures.insert(runBench(QStringLiteral("window_bench"), books, &printed,
                                        {QStringLiteral("--folder"), copy}));
            }
        }
        atSize.append(figures);
        loads.append(loadAverageLine().trimmed());
    }

    std::printf("\n%-48s %-8s", "figure", "growth");
    for (const int books : sizes)
        std::printf(" %18d", books);
    std::printf("\n");
    // The known figures, then any other in the order printed.
    QList<Figure> rows(std::cbegin(kFigures), std::cend(kFigures));
    QList<QByteArray> otherNames;
    for (const QString& name : std::as_const(printed)) {
        const bool known = std::any_of(std::cbegin(kFigures), std::cend(kFigures),
                                       [&](const Figure& f) { return name == QLatin1String(f.name); });
        if (!known)
            otherNames.append(name.toUtf8());
    }
    for (const QByteArray& name : std::as_const(otherNames))
        rows.append({name.constData(), name.constData(), "?"});
    for (const Figure& figure : std::as_const(rows)) {
        std::printf("%-48s %-8s", figure.what, figure.growth);
        const QString name = QString::fromLatin1(figure.name);
        const double first = atSize.first().value(name, -1);
        for (const QMap<QString, double>& figures : atSize) {
            if (!figures.contains(name)) {
                std::printf(" %18s", "-");
                continue;
            }
            const double value = figures.value(name);
            if (first > 0)
                std::printf(" %10.1f (x%5.1f)", value, value / first);
            else
                std::printf(" %18.1f", value);
        }
        std::printf("\n");
    }
    for (qsizetype i = 0; i < sizes.size(); ++i)
        std::printf("load after %d books: %s\n", sizes.at(i), loads.at(i).constData());
    return 0;
}
