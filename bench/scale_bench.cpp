// scale_bench [--sizes 10000,100000,1000000]: how the library's figures grow
// with its size. Runs query_bench, browse_bench and window_bench (beside
// this program) with --books for each size, on the standard libraries of
// the benchmarks' cache folder (made there on first use, which takes long
// at a million books), collects the figures they print ("= name value")
// and prints one table: each figure at each size with its ratio to the
// figure at the first size, beside the growth it should have: a list read
// grows with the books (linear), a search by an indexed key, a frame and a
// screenful do not (flat). The benchmarks' own goal lines are printed as
// they run.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QMap>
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
    {"stored_timer_gap_ms", "longest 5 ms timer gap while scrolling (ms)", "flat"},
    {"stored_covers_ms", "covers of a screenful after a scroll (ms)", "flat"},
    {"default_sort_by_author_ms", "sort by author on a worker (ms)", "n log n"},
    {"finished_to_screenful_ms", "window: Finished to the first screenful (ms)", "flat"},
    {"organise_first_rows_ms", "window: organised by authors, first rows (ms)", "flat"},
    {"mark_all_ms", "window: Select All, Mark as Favorite (ms)", "linear"},
};

// Runs a benchmark of this build with --books; its figures by name (the
// ones it printed before failing, if it failed).
QMap<QString, double> runBench(const QString& bench, int books)
{
    QMap<QString, double> figures;
    ToolRequest request;
    request.tool = QCoreApplication::applicationDirPath() + u'/' + bench;
    request.arguments = {QStringLiteral("--books"), QString::number(books)};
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
            if (words.size() == 3 && words.at(0) == "=")
                figures.insert(QString::fromUtf8(words.at(1)), words.at(2).toDouble());
        }
    };
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded())
        std::fprintf(stderr, "scale_bench: %s --books %d failed: %s\n", qPrintable(bench), books,
                     result.standardError.right(2000).constData());
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& size : benchOption(argc, argv, "--sizes", QStringLiteral("10000,100000,1000000")).split(u','))
        if (size.toInt() > 0)
            sizes.append(size.toInt());
    if (sizes.isEmpty())
        return 1;

    QList<QMap<QString, double>> atSize;
    QList<QByteArray> loads;
    for (const int books : sizes) {
        QMap<QString, double> figures;
        for (const char* bench : {"query_bench", "browse_bench", "window_bench"}) {
            std::printf("\n==== %s --books %d, load %s", bench, books, loadAverageLine().constData());
            figures.insert(runBench(QString::fromLatin1(bench), books));
        }
        atSize.append(figures);
        loads.append(loadAverageLine().trimmed());
    }

    std::printf("\n%-48s %-8s", "figure", "growth");
    for (const int books : sizes)
        std::printf(" %18d", books);
    std::printf("\n");
    for (const Figure& figure : kFigures) {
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
