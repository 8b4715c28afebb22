/*
 * Reads an issue's own values and ties it to its volume, which is stored as a nested record during
 * parsing. The volume's name is fetched through that record, so it needs no key of its own. The
 * header only declares the volume class; its full definition is included here because the record
 * is created and used here.
 */
#include "webservices/comicvine/ZNTComicVineIssue.h"

#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineLib.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTComicVineLib {

void ZNTComicVineIssue::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // entityName() gives "volume", the same text ownerCollection() uses as its key; the two must
    // stay equal for the record to be found again.
    if (p_isNamed(node, ZNTComicVineCollection::entityName()))
        p_storeRecordOf<ZNTComicVineCollection>(node);
    else
        ZNTComicVineQueryResultsItem::p_parseXmlNotTextNode(node);
}

std::optional<QDateTime> ZNTComicVineIssue::published() const
{
    return stringDateToDate(textForKey(QStringLiteral("cover_date")));
}

std::optional<QDateTime> ZNTComicVineIssue::sold() const
{
    return stringDateToDate(textForKey(QStringLiteral("store_date")));
}

qint64 ZNTComicVineIssue::indexInOwnerCollection() const
{
    // Numbers such as "12" and "12.5" both give 12, so this value does not identify an issue
    // within its volume.
    return integerForKey(QStringLiteral("issue_number"));
}

std::shared_ptr<ZNTComicVineCollection> ZNTComicVineIssue::ownerCollection() const
{
    return p_recordUnder<ZNTComicVineCollection>(QStringLiteral("volume"));
}

QString ZNTComicVineIssue::ownerCollectionName() const
{
    const auto volume = ownerCollection();
    return volume ? volume->name() : QString();
}

bool ZNTComicVineIssue::hasReview() const
{
    return booleanForKey(QStringLiteral("has_staff_review"));
}

QList<Pair> ZNTComicVineIssue::identifiers() const
{
    // An invalid record gives an empty list, so no identifier is handed out without a valid record
    // behind it.
    if (!isValid())
        return {};
    return {Pair(QStringLiteral("comicvine_id"), uid())};
}

QStringList ZNTComicVineIssue::p_descriptionLines() const
{
    QStringList lines = ZNTComicVineQueryResultsItem::p_descriptionLines();
    // The lines are added even without a date or a volume: the optional dates go to p_dayText()
    // unopened, and a missing volume gives an empty name.
    lines << QStringLiteral("Authors:") + authorsNames().join(QLatin1String(", "))
          << QStringLiteral("Number:") + QString::number(indexInOwnerCollection())
          << QStringLiteral("Collection:") + ownerCollectionName()
          << QStringLiteral("Published:") + p_dayText(published())
          << QStringLiteral("Sold:") + p_dayText(sold())
          << QStringLiteral("Reviewed:") + p_flagText(hasReview())
          << QStringLiteral("characters:") + charactersNames().join(QLatin1String(", "));
    return lines;
}

} // namespace ZNTComicVineLib
