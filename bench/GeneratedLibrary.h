#pragma once
// The generated library that the window benchmarks browse: opened from a
// folder a previous run filled, or filled now with LibraryGenerator's books,
// the first of them with small JPEG covers of their own. The covers are
// stored only where the picture service is installed (installPictureService):
// the count printed is read back from the library. Header-only; needs the
// library (fv_library) and the picture helpers.
//
//   const AppDatabaseRef library = openGeneratedLibrary("browse_bench", folder, 100000, generator, 100000);

#include "LibraryGenerator.h"

#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/QtPictureService.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QTemporaryDir>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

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
    const auto rows = library.connection()->select(QStringLiteral(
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

// The library in folder, holding total books; an empty folder is filled
// first (not measured). None, with a message, when the folder holds another
// library or none can be opened.
// A new, empty library in folder (its "Books" folder made); none when it
// cannot be made.
inline AppDatabaseRef openEmptyLibrary(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Books"));
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder))))
        return nullptr;
    return library;
}

// dress, when given, adds what a benchmark needs beyond the generator's
// books (reviews, say) to book n before it is stored.
inline AppDatabaseRef openGeneratedLibrary(const char* bench, const QString& folder, int total,
                                           const LibraryGenerator& generator, int coveredBooks,
                                           const std::function<void(int n, const AppBookRef& book)>& dress = {})
{
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder)))) {
        std::fprintf(stderr, "%s: no library in %s\n", bench, qPrintable(folder));
        return nullptr;
    }
    if (library->countBooks() == quint32(total))
        return library;
    if (library->countBooks() != 0) {
        std::fprintf(stderr, "%s: %s holds another library\n", bench, qPrintable(folder));
        return nullptr;
    }
    QElapsedTimer made;
    made.start();
    for (int first = 0; first < total; first += 1000) {
        QList<AppBookRef> batch = generator.books(first, std::min(1000, total - first));
        for (int i = 0; i < batch.size() && first + i < coveredBooks; ++i)
            batch[i]->book()->setCover(generatedCover(first + i));
        for (int i = 0; dress && i < batch.size(); ++i)
            dress(first + i, batch[i]);
        library->updateBooks(batch);
    }
    std::printf("library of %u books, %lld with a stored cover, made in %.1f s (not measured)\n",
                library->countBooks(), static_cast<long long>(storedCovers(*library)), made.elapsed() / 1000.0);
    return library;
}
