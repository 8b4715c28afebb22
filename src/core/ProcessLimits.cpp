/*
 * Lifts the soft descriptor limit to the hard one and returns the limit in force, or -1 when it
 * cannot be read.
 */
#include "core/ProcessLimits.h"

#include <sys/resource.h>

namespace ZNTCoreLib {

qint64 zntRaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // No limit is reported as 1,073,741,824.
    return limit.rlim_cur == RLIM_INFINITY ? qint64(1) << 30 : qint64(limit.rlim_cur);
}

} // namespace ZNTCoreLib
