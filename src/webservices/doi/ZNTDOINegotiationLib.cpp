/*
 * Finds the DOI in free text and percent-encodes it for a request path.
 */
#include "webservices/doi/ZNTDOINegotiationLib.h"

#include "ebook/metadata/DoiCheck.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QStringList>

namespace ZNTDOINegotiationLib {

QString requestDoi(const QString& text)
{
    return ZNTMetadataLib::doiCheck(text);
}

QString encodedDoi(const QString& doi)
{
    // Empty pieces survive the split, so "10.1/a//b" comes back with both slashes.
    QStringList pieces = doi.split(QLatin1Char('/'));
    for (QString& piece : pieces)
        piece = ZNTWebServiceUtilities::pathSegment(piece);
    return pieces.join(QLatin1Char('/'));
}

} // namespace ZNTDOINegotiationLib
