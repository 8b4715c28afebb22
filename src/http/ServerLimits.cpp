/*
 * Scales the connection limits down to a descriptor budget, in a copy that leaves this object
 * unchanged.
 */
#include "http/ServerLimits.h"

#include <algorithm>

namespace HTTP {

ServerLimits ServerLimits::fittedTo(qint64 descriptors) const
{
    ServerLimits fitted = *this;
    const qint64 wanted = 2 * qint64(maxConnections) + qint64(maxWaiting);
    const qint64 affordable = std::max<qint64>(3, descriptors - kReservedDescriptors);
    // A negative count changes nothing; past here wanted is at least 4, so the divisions are
    // defined.
    if (descriptors < 0 || wanted <= affordable)
        return fitted;
    // With the defaults and 640 descriptors, 384 of 768 wanted are affordable, so 256 becomes 128.
    fitted.maxConnections = int(std::max<qint64>(1, qint64(maxConnections) * affordable / wanted));
    fitted.maxWaiting = int(std::max<qint64>(0, qint64(maxWaiting) * affordable / wanted));
    fitted.maxConnectionsPerAddress = std::min(maxConnectionsPerAddress, fitted.maxConnections);
    fitted.maxWaitingPerAddress = std::min(maxWaitingPerAddress, fitted.maxWaiting);
    return fitted;
}

} // namespace HTTP
