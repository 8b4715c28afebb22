// One long session on one library: cycles of "import the same generated
// EPUB books (as the import pane runs it), then remove them all (as the
// window's Delete runs it: the rows in one transaction, then their files)".
// Prints the resident memory and the cycle's time after each cycle, then
// the growth per cycle from the second cycle to the last (the first two
// settle the caches and heaps that are meant to fill) and whether it stays
// under its goal. The heap in use (the main heap's blocks, as the allocator
// counts them) and the number of threads beside it tell a kept object from
// memory the allocator holds.
//
// Usage: session_memory_bench [cycles [books]]     40 cycles of 1,000 books
#include "GeneratedEpubs.h"
#include "ImportRun.h"
#include "core/PictureService.h"
#include "core/ProcessMemory.h"
#include "core/gui/QtPictureService.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryRemoval.h"
#include "model/book/AppBookReaders.h"
#include "services/AppBookFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <malloc.h>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Every book of the library removed, its files with it, as the window's
// Delete runs it (then the heap's free pages go back, as after the window's
// removal); the number removed.
qsizetype removeAll(const AppDatabaseRef& library)
{
    QList<qint64> ids;
    for (const AppBookRef& book : library->listOfBooks(BookDetail::Basic))
        ids.append(book->storedID());
    const bool removed = AppBookFiles().removeBooksFromLibrary(*library, ids);
    ZNTCoreLib::zntReturnFreeHeapToSystem();
    return removed ? ids.size() : 0;
}

// The heap in use, as the allocator counts it (not what it keeps free).
qint64 heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    ZNTCoreLib::zntReturnLargeBlocksToSystem();      // as the program starts
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QGuiApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());
    AppBookReaders::installStandardReaders();
    const QStringList arguments = app.arguments().mid(1);
    const int cycles = std::max(3, arguments.value(0, QStringLiteral("40")).toInt());
    const int books = std::max(1, arguments.value(1, QStringLiteral("1000")).toInt());

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/session_memory_bench-XXXXXX"));
    scratch.setAutoRemove(!qEnvironmentVariableIsSet("FV_KEEP"));
    std::printf("in %s\n", qPrintable(scratch.path()));
    const QString sources = scratch.filePath(QStringLiteral("sources"));
    if (!generateBooks(sources, books)) {
        std::printf("could not generate the books (python3 and bench/make_epubs.py)\n");
        return 1;
    }
    const AppDatabaseRef library = openLibrary(scratch.filePath(QStringLiteral("Library")));
    if (!library) {
        std::printf("could not make the library\n");
        return 1;
    }
    std::printf("session_memory_bench: %d cycles of %d books; start %lld KiB\n", cycles, books,
                qlonglong(residentKiB()));
    qint64 afterSecond = 0;
    qint64 last = 0;
    bool whole = true;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QElapsedTimer clock;
        clock.start();
        const RunFigures figures = runImport(library, sources, 0);
        const qsizetype removed = removeAll(library);
        last = residentKiB();
        if (cycle == 2)
            afterSecond = last;
        whole = whole && figures.stored == books && removed == books;
        const qint64 fileKiB =
            QFileInfo(scratch.filePath(QStringLiteral("Library/") + AppDatabase::kDatabaseFileName)).size() / 1024;
        std::printf("cycle %2d: %d stored, %lld removed, %.2f s, RSS %lld KiB, heap in use %lld KiB, library file %lld KiB, threads %lld\n",
                    cycle, figures.stored, qlonglong(removed), clock.elapsed() / 1000.0, qlonglong(last),
                    qlonglong(heapInUseKiB()), qlonglong(fileKiB),
                    qlonglong(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
        std::fflush(stdout);
    }
    const double perCycle = double(last - afterSecond) / double(cycles - 2);
    printGoal("resident memory growth per cycle after the second (goal < 1,024 KiB)",
              measuredGrowth(perCycle) ? std::optional(perCycle < 1024) : std::nullopt,
              QStringLiteral("%1 KiB (%2 -> %3 KiB)").arg(perCycle, 0, 'f', 0).arg(afterSecond).arg(last));
    printGoal("every cycle stored and removed every book", whole, whole ? QStringLiteral("yes") : QStringLiteral("no"));
    return whole ? 0 : 1;
}
