/*
 * Reads the reported count and the result records from one answer; count() is the store's own
 * figure and need not equal the number of items().
 */
#include "webservices/itunes/ZNTiTunesQueryResults.h"

#include "webservices/catalogue/CatalogueService.h"

namespace ZNTiTunesLib {

qint64 ZNTiTunesQueryResults::count() const
{
    return integerForKey(QStringLiteral("resultCount"));
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> ZNTiTunesQueryResults::items() const
{
    return WebCatalogue::recordsOf<ZNTiTunesItem, ZNTWebServicesCoreLib::ZNTWSObject>(valueForKey(QStringLiteral("results")), p_stopCheck());
}

} // namespace ZNTiTunesLib
