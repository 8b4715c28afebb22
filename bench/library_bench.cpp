// Stores generated books (LibraryGenerator) in a new library folder through
// AppDatabase::updateBooks and prints books/s:
//   array   100,000 new books in lists of 1,000 (the import's road)
//   single  2,000 new books one call each (a form's save: a commit per book)
//   resave  2,000 stored books saved again unchanged, one call each
// Usage: library_bench [books [array]]: 100000 books by default; "array"
// runs the first part only. FOLVANE_RESOURCES may name the resource folder,
// else the source tree's is used.
#include "LibraryGenerator.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kBatch = 1000;
constexpr int kSingles = 2000;

void report(const char* what, qint64 books, qint64 nanoseconds, qint64 generating)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%-7s %7lld books in %7.2f s: %9.0f books/s (making the books: %.2f s, not counted)\n", what,
                static_cast<long long>(books), seconds, double(books) / seconds, double(generating) / 1e9);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_SOURCE_RESOURCES);
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    auto library = std::make_shared<AppDatabase>();
    if (!dir.isValid() || !library->connect(AppDatabase::libraryConnector(FolderItem(dir.path())))) {
        std::fprintf(stderr, "library_bench: no library in %s (status %lld)\n", qPrintable(dir.path()),
                     static_cast<long long>(library->error()));
        return 1;
    }
    const LibraryGenerator generator;

    qint64 storing = 0;
    qint64 making = 0;
    qint64 stored = 0;
    QElapsedTimer clock;
    for (int first = 0; first < total; first += kBatch) {
        clock.start();
        QList<AppBookRef> batch = generator.books(first, std::min(kBatch, total - first));
        making += clock.nsecsElapsed();
        clock.start();
        const QList<AppBookRef> done = library->updateBooks(batch);
        storing += clock.nsecsElapsed();
        stored += done.size();
    }
    report("array", stored, storing, making);
    if (stored != total) {
        std::fprintf(stderr, "library_bench: %lld of %d books stored\n", static_cast<long long>(stored), total);
        return 1;
    }
    if (argc > 2 && QLatin1String(argv[2]) == QLatin1String("array"))
        return 0;

    clock.start();
    const QList<AppBookRef> singles = generator.books(total, kSingles);
    making = clock.nsecsElapsed();
    clock.start();
    stored = 0;
    for (const AppBookRef& book : singles)
        stored += library->updateBooks(book) ? 1 : 0;
    report("single", stored, clock.nsecsElapsed(), making);

    clock.start();
    stored = 0;
    for (const AppBookRef& book : singles)
        stored += library->updateBooks(book) ? 1 : 0;
    report("resave", stored, clock.nsecsElapsed(), 0);
    return 0;
}
