/*
 * Reads one store result by looking up its JSON fields in the inherited dictionary at each call.
 * The choices between two fields are made here: price, thumbnail address and subject each have a
 * fallback rule. artwork() and thumbnail() pass the chosen address to the shared downloader, while
 * dcElements() gathers the text fields into a new record.
 */
#include "webservices/itunes/ZNTiTunesItem.h"

#include "core/TextUtilities.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QLocale>

namespace ZNTiTunesLib {

namespace {

const QLatin1String kLargeArtwork("artworkUrl100");
const QLatin1String kSmallArtwork("artworkUrl60");

} // namespace

double ZNTiTunesItem::price() const
{
    // A price of 0 and an absent one look alike here, so both fall through: 0 with a "trackPrice"
    // of 4.99 gives 4.99.
    const double price = doubleForKey(QStringLiteral("price"));
    return price != 0 ? price : doubleForKey(QStringLiteral("trackPrice"));
}

QString ZNTiTunesItem::artworkUrl(bool large) const
{
    return textForKey(large ? kLargeArtwork : kSmallArtwork);
}

QStringList ZNTiTunesItem::genres() const
{
    QStringList out;
    const QString primary = category();
    if (!primary.isEmpty())
        out.append(primary);
    const QVariant listed = valueForKey(QStringLiteral("genres"));
    // Only a real list is walked; a single text under this key is passed over, not taken as one
    // genre.
    if (listed.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& genre : listed.toList())
            out.append(textOf(genre));
    }
    return out;
}

QImage ZNTiTunesItem::artwork(bool large) const
{
    return ZNTWebServiceUtilities::imageFromUrl(artworkUrl(large), kPictureTimeout);
}

std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> ZNTiTunesItem::dcElements() const
{
    auto set = std::make_shared<ZNTDublinCoreLib::ZNTDublinCoreSet>();
    set->setTitle(title());
    set->setCreator(artistName());
    set->setDate(releaseDate());
    set->setLanguage(country());
    set->setDescription(synopsis());
    set->setType(kind());
    set->setIdentifier(QString(QString(kIdentifierPrefix) + uid()));
    // When category() is empty, genres() has nothing to put in front, so the joined text holds the
    // listed genres alone.
    const QString subject = category();
    set->setSubject(subject.isEmpty() ? genres().join(QLatin1Char(',')) : subject);
    return set;
}

bool ZNTiTunesItem::hasThumbnail() const
{
    return !textForKey(kLargeArtwork).isEmpty() || !textForKey(kSmallArtwork).isEmpty();
}

QImage ZNTiTunesItem::thumbnail(const std::function<bool()>& stopCheck) const
{
    // The large address decides even when its download fails.
    const QString large = textForKey(kLargeArtwork);
    const QString address = large.isEmpty() ? textForKey(kSmallArtwork) : large;
    return ZNTWebServiceUtilities::imageFromUrl(address, kPictureTimeout, stopCheck);
}

std::optional<QString> ZNTiTunesItem::p_identity() const
{
    return uid().toCaseFolded();
}

QString ZNTiTunesItem::p_priceString(const QString& key) const
{
    static const QString pattern = kPricePattern;
    // The C locale keeps the decimal point whatever the user's settings: 9.99 in USD reads "9.99
    // USD".
    static const QLocale c = QLocale::c();
    return ZNTCoreLib::zntFormatNumber(doubleOf(valueForKey(key)), pattern, c) + QLatin1Char(' ') + priceCurrency();
}

} // namespace ZNTiTunesLib
