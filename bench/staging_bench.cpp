// Staging found books on the event-loop thread: a hundred EPUBs, handed over
// as the finders hand them (items made beforehand), into a fresh session;
// the best of the rounds against its goal.
#include "BenchSupport.h"
#include "GeneratedEpubs.h"

#include "model/book/AppBookKinds.h"
#include "model/book/AppBookReaders.h"
#include "staging/AppImportStaging.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

// Generates the EPUB files once, lists them, then runs five rounds that each build new items and a
// new import database and time only stageItems(). A missed goal is printed but still exits with 0;
// 1 means the books could not be made.
int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QGuiApplication app(argc, argv);
    AppBookReaders::installStandardReaders();
    const int books = booksOption(argc, argv, 100);
    QTemporaryDir root;
    const QString sources = root.filePath(QStringLiteral("books"));
    // The folder is tested first, so nothing is generated when it could not be created.
    if (!root.isValid() || !generateBooks(sources, books)) {
        std::printf("the books could not be made\n");
        return 1;
    }
    QStringList files;
    QDirIterator walk(sources, {QStringLiteral("*.epub")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(walk.next());
    std::printf("%s", loadAverageLine().constData());
    double best = std::numeric_limits<double>::infinity();
    bool whole = true;
    for (int round = 0; round < 5; ++round) {
        // Items are made anew each round and before the clock starts, so no round stages items an
        // earlier one has used.
        QList<DBResourceForImportRef> found;
        for (const QString& file : files)
            found.append(AppImportStaging::itemForBook(AppBookKinds::bookForFile(FolderItem(file), true)));
        const AppImportDatabaseRef db = AppImportDatabase::create();
        AppImportStaging staging{db, root.filePath(QStringLiteral("library"))};
        QElapsedTimer clock;
        clock.start();
        const QList<DBResourceForImportRef> stored = staging.stageItems(found);
        best = std::min(best, msSince(clock));
        // One round with a wrong count fails the goal, however fast the best round was.
        whole = whole && stored.size() == files.size();
    }
    printFigure("stage_ms", best);
    // The limit grows with the count: 100 books allow 10 ms, 25 allow 2.5 ms.
    printGoal(qPrintable(QStringLiteral("staging %1 found books on the event loop (goal <= %2 ms)").arg(books).arg(books / 10.0)),
              whole && files.size() == books && best <= books / 10.0,
              QStringLiteral("%1 ms for %2 books, best of 5").arg(best, 0, 'f', 1).arg(files.size()));
    return 0;
}
