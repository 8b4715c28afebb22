// Stores generated books in a new library folder from several threads
// (each book: its folder, cover.jpg re-encoded from a 600x900 cover,
// metadata.opf, the copy of a 200 KB file written under a temporary name,
// flushed and renamed, and its format stored in the library), then removes
// them with bookRemoveFromLibrary; prints books/s for both.
// Usage: library_files_bench [books [threads [batch [folder]]]]: 1,000 books,
// 8 threads, batches of 25 (booksCopyToLibrary; a batch of 1 stores every
// book with bookCopyToLibrary) and a new folder in the system's temporary
// folder by default. The books' records are stored first and not counted.
#include "BenchCovers.h"
#include "services/AppBookFiles.h"
#include "BenchSupport.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kFileSize = 200 * 1024;

// Runs work(i) for every i below count on threads threads; answers the nanoseconds.
template <class Work>
qint64 onThreads(int count, int threads, Work work)
{
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
    return timer.nsecsElapsed();
}

void report(const char* what, int books, int threads, qint64 nanoseconds, int failures)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%-7s %5d books on %d threads in %6.2f s: %8.0f books/s (%d failed)\n", what, books, threads, seconds,
                double(books) / seconds, failures);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QGuiApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    const int batch = std::max(1, argc > 3 ? std::atoi(argv[3]) : 25);

    QTemporaryDir dir(argc > 4 ? QString::fromLocal8Bit(argv[4]) + QStringLiteral("/library_files_bench-XXXXXX")
                               : QString());
    const QString libraryFolder = dir.path() + QStringLiteral("/Library");
    QDir().mkpath(libraryFolder + QStringLiteral("/Books"));
    auto library = std::make_shared<AppDatabase>();
    if (!dir.isValid() || !library->connect(AppDatabase::libraryConnector(FolderItem(libraryFolder)))) {
        std::fprintf(stderr, "library_files_bench: no library in %s\n", qPrintable(libraryFolder));
        return 1;
    }

    QElapsedTimer making;
    making.start();
    const QByteArray cover = gradientCoverJpeg(QString(), 90);
    QByteArray content(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < kFileSize; ++i)
        content[i] = char(i * 31 % 251);
    QList<AppBookRef> books;
    QDir().mkpath(dir.path() + QStringLiteral("/sources"));
    for (int n = 0; n < total; ++n) {
        const QString path = dir.path() + QStringLiteral("/sources/book-%1.epub").arg(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != kFileSize)
            return 1;
        file.close();
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("Generated Book %1").arg(n));
        record->setAuthors({QStringLiteral("Author %1").arg(n % 97)});
        record->setType(QStringLiteral("monogrph"));
        if (n % 3 == 0) {
            record->setOwnerCollection(QStringLiteral("Series %1").arg(n % 41));
            record->setIndexInOwnerCollection(n / 41);
        }
        record->setCover(cover);
        auto book = std::make_shared<AppBook>(record);
        book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(path), QString()));
        books.append(book);
    }
    QList<AppBookRef> toStore = books;
    if (library->updateBooks(toStore).size() != books.size()) {
        std::fprintf(stderr, "library_files_bench: the books could not be stored\n");
        return 1;
    }
    std::printf("making %d books and their records: %.2f s (not counted)\n", total, double(making.nsecsElapsed()) / 1e9);

    const AppBookFiles files;
    std::atomic<int> failed{0};
    const int batches = (total + batch - 1) / batch;
    const qint64 storing = onThreads(batches, threads, [&](int b) {
        if (batch == 1) {
            failed += files.bookCopyToLibrary(books.at(b), true) ? 0 : 1;
            return;
        }
        const QList<bool> stored = files.booksCopyToLibrary(books.mid(qsizetype(b) * batch, batch), true);
        failed += int(std::count(stored.cbegin(), stored.cend(), false));
    });
    std::printf("(batches of %d books, in %s)\n", batch, qPrintable(dir.path()));
    report("stored", total, threads, storing, failed.load());

    std::atomic<int> left{0};
    const qint64 removing = onThreads(total, threads, [&](int i) {
        files.bookRemoveFromLibrary(books.at(i));
        if (!files.bookRootInLibrary(books.at(i), false).isNull())
            ++left;
    });
    report("removed", total, threads, removing, left.load());
    const double storedPerSecond = double(total) / (double(storing) / 1e9);
    // Books that failed to be stored are no rate of storing.
    printGoal("books stored per second, at least 1,200", failed.load() == 0 && storedPerSecond >= 1200,
              QStringLiteral("%1 books/s, %2 failed").arg(storedPerSecond, 0, 'f', 0).arg(failed.load()));
    return failed.load() == 0 && left.load() == 0 ? 0 : 1;
}
