// Makes a library of generated books for the start-up benchmark:
//   startup_library <library folder> [books]   (100,000 by default)
// The folder gets "Folvane.fvl" and "info.plist" as the program makes them.
// The books have the standard library's mix (authors, series, publishers
// and reviews in the same proportions as the window benchmarks' library),
// and the sort keys are made here, so that no start measured makes them.
#include "LibraryGenerator.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibrarySortKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("FOLVANE_RESOURCES", FV_SOURCE_RESOURCES);
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_library <library folder> [books]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int total = argc > 2 ? std::atoi(argv[2]) : 100000;
    QDir().mkpath(folder);
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder)))) {
        std::fprintf(stderr, "startup_library: cannot make a library in %s\n", argv[1]);
        return 1;
    }
    const LibraryGenerator generator(standardLibraryOptions(total));
    for (int done = 0; done < total; done += 1000) {
        QList<AppBookRef> batch = generator.books(done, qMin(1000, total - done));
        for (int i = 0; i < batch.size(); ++i)
            standardReviews(done + i, batch[i]);
        library->updateBooks(batch);
    }
    LibrarySortKeys keys(*library->connection().sqlite());
    if (!keys.areCurrent() && !keys.rebuild())
        std::fprintf(stderr, "startup_library: the sort keys could not be made\n");
    std::printf("%d books in %s\n", library->countBooks(), argv[1]);
    return 0;
}
