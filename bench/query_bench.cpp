// The window's reads on a library of generated books (LibraryGenerator),
// stored through AppDatabase::updateBooks; prints the median of several runs:
//   open         connecting to the library file (a new AppDatabase)
//   screenful    the first 60 books of the whole list (basic, no covers)
//   rows only    the rows of the whole list as generic records, no books
//   sqlite3      plain prepared sqlite3 stepping the whole list's SELECT,
//                each row read into a struct of Qt values (same run)
//   whole list   what the window holds of the whole list: every book's id
//                in the list's order, and the basic books of its first
//                screenful (what the window shows first); and the memory
//                they hold (growth of the resident set)
//   books list   every book (basic, no covers), as the whole list was
//                read before the window held ids, with its ratio to the
//                plain stepping and the memory it holds
//   title word   the ids a quick search for a word of the titles finds
//                (what the window holds of its answer)
//   title books  the same search's books, as they were read before
//   one connection  the books with every row read on the library's own
//                connection (no row-id ranges read at once), same run
//   author       the ids of a quick search for an author's name (and its books)
//   year         the ids of a quick search for a year (and its books)
// Usage: query_bench [--books N] [--runs R] [--folder F] [--rows-per-range M]
// [--only searches] (M: the fewest rows of a range read at once, 0 for none;
// default the program's; "--only searches": the quick searches alone, on a heap that no whole list
// warmed first, so their figures run higher); default 100,000 books and 7 runs; the standard library of that size without covers, made
// once in the benchmarks' cache folder and reused; a folder that holds a
// library is measured as it is, one that holds none is filled first;
// FOLVANE_RESOURCES may name the resource folder, else the source tree's
// is used)
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "PlainSqlite.h"

#include "database/generic/ZNTDBRangeReader.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryBookLists.h"
#include "library/QuickSearchQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <span>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kScreenful = 60;

double cpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs work runs times; prints the median wall-clock time in milliseconds,
// the median processor time of this thread (what an idle machine's wall
// clock would show when others share the processors) and that of all the
// process's threads (what the work takes from a busy machine).
double median(const char* what, int runs, double goal, const std::function<qsizetype()>& work)
{
    QList<double> times;
    QList<double> cpu;
    QList<double> allCpu;
    qsizetype found = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        const double cpuStart = cpuMs();
        const double allStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        clock.start();
        found = work();
        times.append(double(clock.nsecsElapsed()) / 1e6);
        cpu.append(cpuMs() - cpuStart);
        allCpu.append(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - allStart);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::sort(allCpu.begin(), allCpu.end());
    const double middle = times.at(times.size() / 2);
    std::printf("%-12s %9.2f ms median (processor %.2f ms, all threads %.2f ms; min %.2f, max %.2f) %7lld books",
                what, middle, cpu.at(cpu.size() / 2), allCpu.at(allCpu.size() / 2), times.first(), times.last(),
                static_cast<long long>(found));
    if (goal > 0)
        std::printf("   goal < %.0f ms: %s", goal, middle < goal ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
    return middle;
}

// Resident memory of this process in bytes, after giving freed memory back.
double residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// Plain prepared sqlite3: the whole list's SELECT, every row into Qt values.
qsizetype plainWholeList(sqlite3* db)
{
    return qsizetype(std::max<qint64>(0, plainResourceRows(db, "SELECT * from resource ORDER BY sort ASC")));
}

std::shared_ptr<AppDatabase> open(const QString& folder)
{
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder))))
        return nullptr;
    return library;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_SOURCE_RESOURCES);
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, benchOption(argc, argv, "--runs", QStringLiteral("7")).toInt());
    QString folder = benchOption(argc, argv, "--folder");
    const QString rowsPerRange = benchOption(argc, argv, "--rows-per-range");
    if (!rowsPerRange.isEmpty())
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(rowsPerRange.toLongLong());
    const qint64 rangeRows = ZNTDatabaseLib::ZNTDBRangeReader::rowsPerRange();
    std::shared_ptr<AppDatabase> library;
    if (folder.isEmpty()) {
        library = openStandardLibrary("query_bench", booksOption(argc, argv), false, &folder);
    } else {
        QDir().mkpath(folder);
        const bool existing = QFileInfo::exists(folder + QLatin1Char('/') + AppDatabase::kDatabaseFileName);
        library = open(folder);
        const int books = existing && library ? int(library->countBooks()) : booksOption(argc, argv);
        if (library)
            library = openGeneratedLibrary("query_bench", folder, books, LibraryGenerator(standardLibraryOptions(books)), 0);
    }
    if (!library) {
        std::fprintf(stderr, "query_bench: no library in %s\n", qPrintable(folder));
        return 1;
    }
    const int total = int(library->countBooks());
    const LibraryGenerator generator(standardLibraryOptions(total));
    std::printf("library of %d books in %s; load %s", total, qPrintable(folder), loadAverageLine().constData());
    library.reset();

    const bool million = total >= 1000000;
    const bool searchesOnly = benchOption(argc, argv, "--only") == QLatin1String("searches");
    if (searchesOnly)
        library = open(folder);
    if (!searchesOnly) {
        const double openMs = median("open", runs, 0, [&] {
            library = open(folder);
            return library ? qsizetype(1) : qsizetype(0);
        });
        const double screenfulMs = median("screenful", runs, million ? 20 : 5, [&] { return LibraryBookLists(*library).listOfBooks(BookDetail::Basic, 0, kScreenful).size(); });
        // Where the whole list's time goes: the rows alone, then rows and books.
        median("rows only", runs, 0, [&] {
            return library->fetchAll(QStringLiteral("resource"), {QStringLiteral("sort")}, true).size();
        });
        sqlite3* plain = nullptr;
        const QByteArray file = (folder + QLatin1Char('/') + AppDatabase::kDatabaseFileName).toUtf8();
        if (sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "query_bench: sqlite3 cannot open %s\n", file.constData());
            return 1;
        }
        // Read as the library's own connections read: the file mapped, sorting in memory.
        sqlite3_exec(plain, "PRAGMA mmap_size = 268435456; PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
        // The two take turns, so that both see the same load of the machine.
        const double plainMs = median("sqlite3", runs, 0, [&] { return plainWholeList(plain); });
        std::printf("open to the first screenful %.2f ms", openMs + screenfulMs);
        std::printf(million ? "   goal < 500 ms: %s\n" : "%s\n", million ? (openMs + screenfulMs < 500 ? "met" : "MISSED") : "");
        printFigure("open_to_screenful_ms", openMs + screenfulMs);
        // The window's whole list: the ids in order, the first screenful's books.
        const auto wholeList = [&](QList<AppBookRef>* shown) {
            LibraryBookLists lists(*library);
            const std::vector<qint64> ids = lists.listOfBookIDs();
            const QList<AppBookRef> first =
                lists.basicBooksWithIDs(std::span<const qint64>(ids).first(std::min<size_t>(ids.size(), kScreenful)));
            if (shown)
                *shown = first;
            return ids;
        };
        const double idsMs = median("whole list", runs, million ? 500 : 250, [&] { return qsizetype(wholeList(nullptr).size()); });
        printFigure("whole_list_ms", idsMs);
        {
            const double before = residentBytes();
            QList<AppBookRef> shown;
            const std::vector<qint64> ids = wholeList(&shown);
            const double after = residentBytes();
            const double megabytes = (after - before) / (1024.0 * 1024.0);
            const double memoryGoal = million ? 200 : 120;
            std::printf("memory held by the ids of %lld books and %lld books shown: %.1f MB   goal < %.0f MB: %s\n",
                        static_cast<long long>(ids.size()), static_cast<long long>(shown.size()), megabytes, memoryGoal,
                        !measuredGrowth(megabytes) ? "NOT MEASURED (a negative growth)" : megabytes < memoryGoal ? "met" : "MISSED");
            printFigure("whole_list_memory_mb", megabytes);
        }
        const double wholeMs = median("books list", runs, million ? 1500 : 250, [&] { return library->listOfBooks(BookDetail::Basic).size(); });
        const double plainAgain = median("sqlite3", runs, 0, [&] { return plainWholeList(plain); });
        sqlite3_close(plain);
        const double plainBest = std::min(plainMs, plainAgain);
        printFigure("books_list_ms", wholeMs);
        printFigure("sqlite3_list_ms", plainBest);
        std::printf("books list / sqlite3 %.2f   goal <= 3: %s\n", wholeMs / plainBest, wholeMs <= 3 * plainBest ? "met" : "MISSED");
        {
            const double before = residentBytes();
            const QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
            const double after = residentBytes();
            const double megabytes = (after - before) / (1024.0 * 1024.0);
            const double memoryGoal = million ? 600 : 120;
            std::printf("memory held by the list of %lld books: %.1f MB   goal < %.0f MB: %s\n",
                        static_cast<long long>(books.size()), megabytes, memoryGoal,
                        !measuredGrowth(megabytes) ? "NOT MEASURED (a negative growth)" : megabytes < memoryGoal ? "met" : "MISSED");
            printFigure("books_list_memory_mb", megabytes);
        }
    }
    const QString word = LibraryGenerator::titleWord(14);
    const QString author = LibraryGenerator::authorName(123);
    const QString year = QString::number(generator.yearOf(42));
    const auto idsOf = [&](const QString& key) { return qsizetype(QuickSearchQuery(key, false).bookIDs(*library).size()); };
    printFigure("title_word_ms", median("title word", runs, million ? 100 : 30, [&] { return idsOf(word); }));
    printFigure("title_books_ms", median("title books", runs, million ? 0 : 30, [&] { return library->booksForKey(word, false).size(); }));
    ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(0);
    median("one connection", runs, 0, [&] { return library->booksForKey(word, false).size(); });
    ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(rangeRows);
    printFigure("author_ms", median("author", runs, million ? 20 : 30, [&] { return idsOf(author); }));
    median("author books", runs, 30, [&] { return library->booksForKey(author, false).size(); });
    printFigure("year_ms", median("year", runs, million ? 20 : 30, [&] { return idsOf(year); }));
    median("year books", runs, 30, [&] { return library->booksForKey(year, false).size(); });
    std::printf("(title word \"%s\", author \"%s\", year %s)\n", qPrintable(word), qPrintable(author),
                qPrintable(year));
    return 0;
}
