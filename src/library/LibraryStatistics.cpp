// LibraryStatistics: counts and sizes of the whole library.
#include "library/LibraryStatistics.h"

#include "core/ZNTDataReference.h"
#include "database/generic/ZNTDB.h"
#include "database/records/DBLocation.h"
#include "library/LikePattern.h"

using namespace ZNTDatabaseLib;

namespace {

// Sizes are stored in kilobytes of 1024 bytes; the sum is turned into bytes
// before the fraction is dropped, so fractional sizes are not lost.
quint64 statisticsKilobytesToBytes(const QVariant& sum)
{
    // SQLite's SUM over no rows is NULL, so a library without matching formats ends here with 0.
    if (!sum.isValid() || sum.isNull())
        return 0;
    // A sum of 1.5 gives 1536 bytes; cut to a whole number first it would give 1024.
    const double bytes = sum.toDouble() * 1024.0;
    // The sign is tested before the cast, because converting a negative double to an unsigned
    // integer is undefined.
    return bytes > 0 ? quint64(bytes) : 0;
}

} // namespace

quint32 LibraryStatistics::pp_count(const QString& sql, const QVariantList& values)
{
    const SQLiteConnectionRef connection = mConnection.connection();
    // Only looks for the word anywhere in the text, in any letter case; that the count is the
    // first column is up to the caller.
    if (!connection || !sql.contains(QLatin1String("COUNT"), Qt::CaseInsensitive))
        return 0;
    const SQLiteRecordSetRef rows = connection->select(sql, values);
    if (!rows || rows->atEnd())
        return 0;
    const qint64 count = rows->value(0).toLongLong();
    // Clamped, not cast alone: 5000000000 becomes 4294967295, where a plain cast would wrap to
    // 705032704.
    return quint32(qBound<qint64>(0, count, qint64(UINT32_MAX)));
}

quint32 LibraryStatistics::countBooks()
{
    return pp_count(QStringLiteral("SELECT COUNT(*) from resource"));
}

quint32 LibraryStatistics::countCollections()
{
    return pp_count(QStringLiteral("SELECT COUNT(*) from collection"));
}

quint32 LibraryStatistics::countCategories()
{
    return pp_count(QStringLiteral("SELECT COUNT(DISTINCT genre) from resource"));
}

quint32 LibraryStatistics::countEBooks()
{
    return pp_count(QStringLiteral("SELECT COUNT(*) from EBookResources"));
}

quint32 LibraryStatistics::countPDFs()
{
    return pp_count(QStringLiteral("SELECT COUNT(*) from PDFResources"));
}

quint32 LibraryStatistics::countComics()
{
    return pp_count(QStringLiteral("SELECT COUNT(*) from ComicsResources"));
}

quint32 LibraryStatistics::countTexts()
{
    return pp_count(QStringLiteral("SELECT COUNT(*) from TextResources"));
}

qint64 LibraryStatistics::pp_countContributors(const QString& role)
{
    if (role.isEmpty())
        return 0;
    // DISTINCT counts a contributor linked to three books in this role once; one linked in two
    // roles counts under each. The result passes through pp_count, so it keeps the quint32 ceiling
    // despite the wider return type.
    return pp_count(QStringLiteral("SELECT COUNT(DISTINCT contributorID) from resource_contributor_link WHERE role=?"),
                    {role});
}

qint64 LibraryStatistics::countAuthors()
{
    return pp_countContributors(QStringLiteral("aut"));
}

qint64 LibraryStatistics::countPublishers()
{
    return pp_countContributors(QStringLiteral("pbl"));
}

// With flags 6, a status of 7 matches (7 & 6 = 6) and a status of 4 does not (4 & 6 = 4). The
// numbered parameter ?1 lets one bound value serve both places.
qint64 LibraryStatistics::countBooksForStatus(qint64 flags)
{
    // "&" binds before "=": status & flags = flags.
    return pp_count(QStringLiteral("SELECT COUNT(*) from resource WHERE status & ?1=?1"), {flags});
}

// The condition is pasted after the last AND, so an OR in it needs its own parentheses, or it
// would escape the unit test and the join. Its placeholders are the statement's only ones, so
// values follow their order.
quint64 LibraryStatistics::pp_kilobytesOfFormats(const QString& condition, const QVariantList& values)
{
    const SQLiteConnectionRef connection = mConnection.connection();
    if (!connection)
        return 0;
    const SQLiteRecordSetRef rows = connection->select(
        QStringLiteral("SELECT SUM(c.length) from resourceFormat C,location L WHERE c.lengthUnit='Kb' "
                       "AND c.locationID=l.id AND ") + condition,
        values);
    return rows && !rows->atEnd() ? statisticsKilobytesToBytes(rows->value(0)) : 0;
}

quint64 LibraryStatistics::bytesSizeOfDataType(const QString& kind)
{
    // An empty kind gives the pattern "%%", which matches every type that is not NULL.
    return pp_kilobytesOfFormats(QStringLiteral("l.type LIKE ? ") + LikePattern::kEscape,
                                 {LikePattern::containing(kind)});
}

quint64 LibraryStatistics::bytesSizeOutsideLibrary()
{
    using ZNTCoreLib::ZNTDataReference;
    // The values bind by position: the excluded tag, the three kinds of the IN list, then the URL
    // kind, which counts only when its data starts with "file:".
    return pp_kilobytesOfFormats(
        QStringLiteral("l.type NOT LIKE ? ") + LikePattern::kEscape
            + QStringLiteral(" AND (l.type IN (?,?,?) OR (l.type=? AND CAST(l.data AS TEXT) LIKE 'file:%'))"),
        {LikePattern::containing(DBLocation::kLibraryPathTag), QString(ZNTDataReference::kPathType),
         QString(ZNTDataReference::kSavedLinkType), QString(ZNTDataReference::kMacBookmarkType),
         QString(ZNTDataReference::kUrlType)});
}

QList<Pair> LibraryStatistics::languagesStatistics()
{
    QList<Pair> statistics;
    const quint32 total = countBooks();
    // Leaves before the division below could have a zero total.
    if (total == 0)
        return statistics;
    const QVariantList languages =
        mConnection.automaticList(QStringLiteral("resource"), QStringLiteral("language"), QStringLiteral("ASC"));
    for (const QVariant& value : languages) {
        const QString language = value.toString();
        const quint32 count = pp_count(QStringLiteral("SELECT COUNT(*) from resource WHERE language=?"), {language});
        // Both counts are made double first: 50 of 200 books give 25.0, where integer division
        // would give 0.
        statistics.append(Pair(language, double(count) / double(total) * 100.0));
    }
    return statistics;
}
