/*
 * Derives a page's position and neighbouring addresses from currentPage(), pageCount() and
 * p_getPageUrl(), which a service's page overrides.
 */
#include "webservices/core/ZNTWSQueryResults.h"

namespace ZNTWebServicesCoreLib {

bool ZNTWSQueryResults::bof() const
{
    return currentPage() == 1;
}

bool ZNTWSQueryResults::eof() const
{
    // With the neutral zeros here, 0 == 0 makes this true while bof() is false.
    return currentPage() == pageCount();
}

qint64 ZNTWSQueryResults::count() const
{
    return 0;
}

qint64 ZNTWSQueryResults::currentPage() const
{
    return 0;
}

qint64 ZNTWSQueryResults::pageCount() const
{
    return 0;
}

QList<ZNTWSObjectRef> ZNTWSQueryResults::items() const
{
    return {};
}

QString ZNTWSQueryResults::nextPageUrl() const
{
    return p_getPageUrl(currentPage() + 1);
}

QString ZNTWSQueryResults::pageUrl(qint64 page) const
{
    return p_getPageUrl(page);
}

QString ZNTWSQueryResults::p_getPageUrl(qint64) const
{
    return QString();
}

} // namespace ZNTWebServicesCoreLib
