/*
 * Gives a thumbnail's size as Qt integers and its picture as a fresh download, with nothing kept
 * between calls.
 */
#include "webservices/mediawiki/ZNTWikiThumbnail.h"

#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QStringList>
#include <limits>

namespace ZNTWikiMediaLib {

namespace {

int sideOf(const QVariant& value)
{
    // Clamped while still 64 bits wide, as a bare cast could turn a large number into another one:
    // 3000000000 becomes 2147483647, and -5 becomes 0.
    return int(std::clamp<qint64>(ZNTWebServicesCoreLib::ZNTWSObject::integerOf(value), 0, std::numeric_limits<int>::max()));
}

} // namespace

QSize ZNTWikiThumbnail::imageSize() const
{
    return QSize(sideOf(p_valueForDict(QStringLiteral("thumbnail"), QStringLiteral("width"))),
                 sideOf(p_valueForDict(QStringLiteral("thumbnail"), QStringLiteral("height"))));
}

QImage ZNTWikiThumbnail::image(const std::function<bool()>& stopCheck) const
{
    // Read once, so the address tested is the one downloaded.
    const QString address = url();
    return address.isEmpty() ? QImage() : ZNTWebServiceUtilities::imageFromUrl(address, kPictureTimeout, stopCheck);
}

QString ZNTWikiThumbnail::objectDescription() const
{
    // The size line shows the answer's own texts instead of imageSize(), so an absent side is
    // blank and not 0.
    return QStringList{
        ZNTAWSItem::objectDescription(),
        QStringLiteral("URL: ") + url(),
        QStringLiteral("Size:") + textOf(p_valueForDict(QStringLiteral("thumbnail"), QStringLiteral("width"))) + QStringLiteral(" x ")
            + textOf(p_valueForDict(QStringLiteral("thumbnail"), QStringLiteral("height"))),
        QStringLiteral("Page:") + pageImage(),
    }.join(QLatin1Char('\n'));
}

} // namespace ZNTWikiMediaLib
