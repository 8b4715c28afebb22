#pragma once
// The generated library that the window benchmarks browse: opened from a
// folder a previous run filled, or filled now with LibraryGenerator's books,
// the first of them with small JPEG covers of their own. The covers are
// stored only where the picture service is installed (installPictureService):
// the count printed is read back from the library. Header-only; needs the
// library (fv_library) and the picture helpers.
//
//   const AppDatabaseRef library = openGeneratedLibrary("browse_bench", folder, 100000, generator, 100000);

#include "BenchSupport.h"
#include "LibraryGenerator.h"

#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/QtPictureService.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryHold.h"
#include "library/LibrarySortKeys.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

// Book n's cover: a small JPEG of its own, between 120 x 180 and 200 x 300,
// a gradient between two colours of its own with a light band at a height
// of its own, so that no two books share their bytes.
inline QByteArray generatedCover(int n)
{
    const int width = 120 + (n * 7) % 81;
    QImage picture(width, width * 3 / 2, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 120 + n % 100, 140 + n % 100));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 150) % 360, 200, 60 + n % 120));
    painter.fillRect(picture.rect(), gradient);
    painter.fillRect(QRect(0, (n * 13) % (picture.height() - 24), width, 24), QColor(255, 255, 255, 150));
    painter.end();
    return ZNTCoreLib::zntPictureEncoded(picture, "jpeg", 70);
}

// The arguments "[books] [library folder]" of a benchmark on a generated
// library: the number of books (100,000 unless given) and the folder
// (made when missing; temporary's when none is given).
struct GeneratedLibraryArguments {
    int total = 100000;
    QString folder;
};

inline GeneratedLibraryArguments generatedLibraryArguments(int argc, char** argv, const QTemporaryDir& temporary)
{
    GeneratedLibraryArguments arguments;
    if (argc > 1)
        arguments.total = std::atoi(argv[1]);
    arguments.folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(arguments.folder);
    return arguments;
}

// How many books of library have a cover stored (a picture that is not
// NULL): a cover set without the picture service installed stores none.
inline qint64 storedCovers(AppDatabase& library)
{
    const auto rows = library.connection().sqlite()->select(QStringLiteral(
        "SELECT count(*) FROM resource JOIN pictures ON pictures.id = resource.pictureID "
        "WHERE pictures.picture IS NOT NULL"));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

// What a benchmark over a generated library reads as it starts: the number
// of books (its first argument, 100,000 by default) and the library's
// folder (its second, else fallbackFolder). Installs the picture service
// as the program does at start-up: without it no cover is stored. After
// the application object is made.
struct GeneratedLibraryRun {
    int total = 100000;
    QString folder;
};
inline GeneratedLibraryRun startGeneratedLibraryRun(int argc, char** argv, const QString& fallbackFolder)
{
    installPictureService(std::make_shared<QtPictureService>());
    GeneratedLibraryRun run;
    if (argc > 1)
        run.total = std::atoi(argv[1]);
    run.folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : fallbackFolder;
    return run;
}

// The library in folder (the folder made when missing, its "Books" folder
// too), or a new, empty one there; none when it cannot be opened or made.
inline AppDatabaseRef openEmptyLibrary(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Books"));
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder))))
        return nullptr;
    return library;
}

// openEmptyLibrary's library, held while it is open, as the library window
// holds the library it shows: the work done in it (an import) then shares
// that hold rather than taking the library anew, which waits for the lock
// file's name to settle. None when another program holds it.
inline AppDatabaseRef openHeldLibrary(const QString& folder)
{
    QDir().mkpath(folder);
    const LibraryHold::Ref hold = LibraryHold::take(FolderItem(folder));
    const AppDatabaseRef library = hold ? openEmptyLibrary(folder) : nullptr;
    if (library)
        library->keepHold(hold);
    return library;
}

// The library in folder, holding total books: a missing folder is made and
// an empty library filled first (not measured). None, with a message, when
// the folder holds another library or none can be opened or made there.
// dress, when given, adds what a benchmark needs beyond the generator's
// books (reviews, say) to book n before it is stored.
// A library whose stored sort keys were made under other rules (or one of
// an older version, which has none yet) gets them here, as the program's
// worker would make them after the library loads; the time is printed, not
// measured. The lists order by the collation until then.
inline void pp_makeSortKeys(const char* bench, AppDatabase& library)
{
    LibrarySortKeys keys(*library.connection().sqlite());
    if (keys.areCurrent())
        return;
    QElapsedTimer made;
    made.start();
    const bool current = keys.rebuild();
    std::printf("%s: the sort keys of %u books made in %.1f s%s (not measured)\n", bench, library.countBooks(),
                made.elapsed() / 1000.0, current ? "" : ", FAILED");
}

inline AppDatabaseRef openGeneratedLibrary(const char* bench, const QString& folder, int total,
                                           const LibraryGenerator& generator, int coveredBooks,
                                           const std::function<void(int n, const AppBookRef& book)>& dress = {})
{
    AppDatabaseRef library = openEmptyLibrary(folder);
    if (!library) {
        std::fprintf(stderr, "%s: no library can be opened or made in %s\n", bench, qPrintable(folder));
        return nullptr;
    }
    if (library->countBooks() == quint32(total)) {
        pp_makeSortKeys(bench, *library);
        return library;
    }
    if (library->countBooks() != 0) {
        std::fprintf(stderr, "%s: %s holds another library\n", bench, qPrintable(folder));
        return nullptr;
    }
    QElapsedTimer made;
    made.start();
    constexpr int kBatch = 1000;
    constexpr int kCoverSlices = 4;                  // covers of a batch encoded on as many threads
    for (int first = 0; first < total; first += kBatch) {
        QList<AppBookRef> batch = generator.books(first, std::min(kBatch, total - first));
        const int covered = std::clamp(coveredBooks - first, 0, int(batch.size()));
        std::vector<std::future<void>> slices;
        for (int slice = 0; slice < kCoverSlices && covered > 0; ++slice)
            slices.push_back(std::async(std::launch::async, [&batch, first, covered, slice] {
                for (int i = slice; i < covered; i += kCoverSlices)
                    batch[i]->book()->setCover(generatedCover(first + i));
            }));
        for (std::future<void>& slice : slices)
            slice.get();
        for (int i = 0; dress && i < batch.size(); ++i)
            dress(first + i, batch[i]);
        library->updateBooks(batch);
        if (total >= 100 * kBatch)
            std::fprintf(stderr, "\r%s: making a library of %d books: %d stored, %.0f s", bench, total,
                         first + int(batch.size()), made.elapsed() / 1000.0);
    }
    if (total >= 100 * kBatch)
        std::fprintf(stderr, "\n");
    std::printf("library of %u books, %lld with a stored cover, made in %.1f s (not measured)\n",
                library->countBooks(), static_cast<long long>(storedCovers(*library)), made.elapsed() / 1000.0);
    return library;
}

// The folder where benchmarks keep what they make once per machine (the
// generated libraries): FOLVANE_BENCH_CACHE when set, else "folvane-bench"
// in the user's cache folder.
inline QString benchCacheFolder()
{
    const QString named = qEnvironmentVariable("FOLVANE_BENCH_CACHE");
    return named.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/folvane-bench")
        : named;
}

// The standard library of books books (the mix above; with covers, a JPEG
// of its own for every book), made once in the benchmarks' cache folder
// and reused by every benchmark and run; none, with a message, when it
// cannot be made. A library is made in a folder of its own and takes its
// name only when whole, under a lock, so that an interrupted or concurrent
// making never leaves a half library to be measured. *folder, when given,
// is set to the library's folder.
inline AppDatabaseRef openStandardLibrary(const char* bench, int books, bool covers, QString* folder = nullptr)
{
    const QString cache = benchCacheFolder();
    const QString name = QStringLiteral("library-%1-%2").arg(books).arg(covers ? QStringLiteral("covers")
                                                                                : QStringLiteral("plain"));
    const QString finished = cache + u'/' + name;
    if (folder)
        *folder = finished;
    QDir().mkpath(cache);
    QLockFile lock(cache + u'/' + name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        std::fprintf(stderr, "%s: cannot lock %s\n", bench, qPrintable(finished));
        return nullptr;
    }
    if (!QFileInfo::exists(finished + u'/' + AppDatabase::kDatabaseFileName)) {
        const QString making = finished + QStringLiteral(".making");
        QDir(making).removeRecursively();
        QDir().mkpath(making);
        {
            const AppDatabaseRef made = openGeneratedLibrary(bench, making, books, LibraryGenerator(standardLibraryOptions(books)),
                                                             covers ? books : 0, standardReviews);
            if (!made)
                return nullptr;
        }
        QDir(finished).removeRecursively();
        if (!QDir().rename(making, finished)) {
            std::fprintf(stderr, "%s: cannot name %s\n", bench, qPrintable(finished));
            return nullptr;
        }
    }
    return openGeneratedLibrary(bench, finished, books, LibraryGenerator(standardLibraryOptions(books)), 0);
}
