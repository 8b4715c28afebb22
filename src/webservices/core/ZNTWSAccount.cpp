/*
 * Gives an account record's neutral answers and works out free space from the sizes a subclass
 * reports.
 */
#include "webservices/core/ZNTWSAccount.h"

namespace ZNTWebServicesCoreLib {

QString ZNTWSAccount::displayName() const
{
    return QString();
}

QString ZNTWSAccount::locale() const
{
    return QString();
}

quint64 ZNTWSAccount::freeBytes() const
{
    const quint64 total = totalBytes();
    const quint64 used = usedBytes();
    // Unsigned subtraction would wrap: 10 used of 8 gives 0.
    return used > total ? 0 : total - used;
}

quint64 ZNTWSAccount::totalBytes() const
{
    return 0;
}

quint64 ZNTWSAccount::usedBytes() const
{
    return 0;
}

} // namespace ZNTWebServicesCoreLib
