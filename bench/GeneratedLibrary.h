#pragma once
// The generated library that the window benchmarks browse: opened from a
// folder a previous run filled, or filled now with LibraryGenerator's books,
// the first of them with plain coloured covers. Header-only; needs the
// library (fv_library) and the picture helpers.
//
//   const AppDatabaseRef library = openGeneratedLibrary("browse_bench", folder, 100000, generator, 100000);

#include "LibraryGenerator.h"

#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>

// Book n's cover: a JPEG of one colour of its own.
inline QByteArray generatedCover(int n)
{
    QImage picture(180, 270, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((n * 37) % 360, 120 + n % 100, 140 + n % 100));
    return ZNTCoreLib::zntPictureEncoded(picture, "jpeg", 70);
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

inline AppDatabaseRef openGeneratedLibrary(const char* bench, const QString& folder, int total,
                                           const LibraryGenerator& generator, int coveredBooks)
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
        library->updateBooks(batch);
    }
    std::printf("library of %u books, %d with covers, made in %.1f s (not measured)\n", library->countBooks(),
                std::min(total, coveredBooks), made.elapsed() / 1000.0);
    return library;
}
