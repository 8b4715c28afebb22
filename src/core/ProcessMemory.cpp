#include "core/ProcessMemory.h"

#include <QThreadPool>

#include <cstdlib>                                     // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ZNTCoreLib {

void zntReturnLargeBlocksToSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from moving it up on its own.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TOP_PAD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_ARENA_MAX, kHeapArenas);
#endif
}

void zntReturnFreeHeapToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void zntReturnFreeHeapToSystemInBackground()
{
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { zntReturnFreeHeapToSystem(); });
#endif
}

} // namespace ZNTCoreLib
