// FolvaneCitationEngine, the console program that lists citation styles and
// formats references for the desktop application (see citation/App.h).
#include "citation/App.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#endif

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // One short run that builds every reference at once: memory freed
    // midway is needed again at once, so it stays with the process instead
    // of going back to the system. The heap is reserved up front in huge
    // pages where the system offers them, so that filling it takes a few
    // hundred page faults instead of tens of thousands.
    constexpr size_t kHeap = 128u * 1024 * 1024;
    constexpr size_t kHugePage = 2u * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, int(kHeap));
    mallopt(M_TRIM_THRESHOLD, int(2 * kHeap));
    mallopt(M_TOP_PAD, int(kHugePage));
    if (void* heap = std::malloc(kHeap - kHugePage)) {
        const auto from = (reinterpret_cast<uintptr_t>(heap) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        madvise(reinterpret_cast<void*>(from), kHeap - 3 * kHugePage, MADV_HUGEPAGE);
        std::free(heap);
    }
#endif
    // Taken before Qt sees them: no option of ours may be read as one of Qt's.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    App engine(QStringLiteral("FolvaneCitationEngine version " FOLVANE_VERSION));
    return engine.exec(args);
}
