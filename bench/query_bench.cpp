// The window's reads on a library of generated books (LibraryGenerator),
// stored through AppDatabase::updateBooks; prints the median of several runs:
//   open         connecting to the library file (a new AppDatabase)
//   screenful    the first 60 books of the whole list (basic, no covers)
//   rows only    the rows of the whole list as generic records, no books
//   sqlite3      plain prepared sqlite3 stepping the whole list's SELECT,
//                each row read into a struct of Qt values (same run)
//   whole list   every book (basic, no covers), as the task "all" asks,
//                with its ratio to the plain stepping and the memory the
//                list of 100,000 books holds (growth of the resident set)
//   title word   quick search for a word of the titles
//   author       quick search for an author's name
//   year         quick search for a year
// Usage: query_bench [books] [runs] [folder]   (default 100000 and 7, a
// temporary folder; a folder that already holds a library is measured as it
// is, without adding books; FOLVANE_RESOURCES may name the resource folder,
// else the source tree's is used)
#include "LibraryGenerator.h"
#include "PlainSqlite.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBatch = 1000;
constexpr qint64 kScreenful = 60;

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs work runs times; prints the median wall-clock time in milliseconds
// and the median processor time of this thread (what an idle machine's
// wall clock would show when others share the processors).
double median(const char* what, int runs, double goal, const std::function<qsizetype()>& work)
{
    QList<double> times;
    QList<double> cpu;
    qsizetype found = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        const double cpuStart = cpuMs();
        clock.start();
        found = work();
        times.append(double(clock.nsecsElapsed()) / 1e6);
        cpu.append(cpuMs() - cpuStart);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    const double middle = times.at(times.size() / 2);
    std::printf("%-12s %9.2f ms median (processor %.2f ms; min %.2f, max %.2f) %7lld books", what, middle,
                cpu.at(cpu.size() / 2), times.first(), times.last(), static_cast<long long>(found));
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
    int total = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    QTemporaryDir temporary;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path();
    const bool existing = QFileInfo::exists(folder + QLatin1Char('/') + AppDatabase::kDatabaseFileName);
    std::shared_ptr<AppDatabase> library = open(folder);
    if (!library) {
        std::fprintf(stderr, "query_bench: no library in %s\n", qPrintable(folder));
        return 1;
    }
    const LibraryGenerator generator;
    QElapsedTimer clock;
    clock.start();
    qint64 stored = 0;
    for (int first = 0; !existing && first < total; first += kBatch) {
        QList<AppBookRef> batch = generator.books(first, std::min(kBatch, total - first));
        stored += library->updateBooks(batch).size();
    }
    if (existing)
        stored = total = int(library->countBooks());
    std::printf("library of %lld books made in %.1f s (not measured)\n", static_cast<long long>(stored),
                double(clock.elapsed()) / 1000.0);
    if (stored != total) {
        std::fprintf(stderr, "query_bench: %lld of %d books stored\n", static_cast<long long>(stored), total);
        return 1;
    }
    library.reset();

    median("open", runs, 0, [&] {
        library = open(folder);
        return library ? qsizetype(1) : qsizetype(0);
    });
    median("screenful", runs, 20, [&] { return library->listOfBooks(BookDetail::Basic, 0, kScreenful).size(); });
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
    const double wholeMs = median("whole list", runs, 250, [&] { return library->listOfBooks(BookDetail::Basic).size(); });
    const double plainAgain = median("sqlite3", runs, 0, [&] { return plainWholeList(plain); });
    sqlite3_close(plain);
    const double plainBest = std::min(plainMs, plainAgain);
    std::printf("whole list / sqlite3 %.2f   goal <= 3: %s\n", wholeMs / plainBest, wholeMs <= 3 * plainBest ? "met" : "MISSED");
    {
        const double before = residentBytes();
        const QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
        const double after = residentBytes();
        const double megabytes = (after - before) / (1024.0 * 1024.0);
        std::printf("memory held by the list of %lld books: %.1f MB   goal < 120 MB: %s\n",
                    static_cast<long long>(books.size()), megabytes, megabytes < 120 ? "met" : "MISSED");
    }
    const QString word = LibraryGenerator::titleWord(14);
    const QString author = LibraryGenerator::authorName(123);
    const QString year = QString::number(generator.yearOf(42));
    median("title word", runs, 30, [&] { return library->booksForKey(word, false).size(); });
    median("author", runs, 30, [&] { return library->booksForKey(author, false).size(); });
    median("year", runs, 30, [&] { return library->booksForKey(year, false).size(); });
    std::printf("(title word \"%s\", author \"%s\", year %s)\n", qPrintable(word), qPrintable(author),
                qPrintable(year));
    return 0;
}
