// AppDatabase: counts and statistics of the whole library.
#include "library/AppDatabase.h"

#include "core/TextCollation.h"
#include "core/ZNTDataReference.h"
#include "database/records/DBLocation.h"

using namespace ZNTDatabaseLib;

QString AppDatabase::pp_escapedForLike(const QString& text)
{
    // Pairs with kLikeEscape: "\" marks the next character as itself.
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

quint32 AppDatabase::countBooks()
{
    return p_countForQuery(QStringLiteral("SELECT COUNT(*) from resource"));
}

quint32 AppDatabase::countCollections()
{
    return p_countForQuery(QStringLiteral("SELECT COUNT(*) from collection"));
}

quint32 AppDatabase::countCategories()
{
    return p_countForQuery(QStringLiteral("SELECT COUNT(DISTINCT genre) from resource"));
}

quint32 AppDatabase::countEBooks()
{
    return p_countForQuery(QStringLiteral("SELECT COUNT(*) from EBookResources"));
}

quint32 AppDatabase::countPDFs()
{
    return p_countForQuery(QStringLiteral("SELECT COUNT(*) from PDFResources"));
}

quint32 AppDatabase::countComics()
{
    return p_countForQuery(QStringLiteral("SELECT COUNT(*) from ComicsResources"));
}

qint64 AppDatabase::p_countContributors(const QString& role)
{
    if (role.isEmpty())
        return 0;
    return p_countForQuery(
        QStringLiteral("SELECT COUNT(DISTINCT contributorID) from resource_contributor_link WHERE role=?"), {role});
}

qint64 AppDatabase::countAuthors()
{
    return p_countContributors(QStringLiteral("aut"));
}

qint64 AppDatabase::countPublishers()
{
    return p_countContributors(QStringLiteral("pbl"));
}

qint64 AppDatabase::countBooksForStatus(qint64 flags)
{
    // "&" binds before "=": status & flags = flags.
    return p_countForQuery(QStringLiteral("SELECT COUNT(*) from resource WHERE status & ?1=?1"), {flags});
}

namespace {

// Sizes are stored in kilobytes of 1024 bytes; the sum is turned into bytes
// before the fraction is dropped, so fractional sizes are not lost.
quint64 kilobytesToBytes(const QVariant& sum)
{
    if (!sum.isValid() || sum.isNull())
        return 0;
    const double bytes = sum.toDouble() * 1024.0;
    return bytes > 0 ? quint64(bytes) : 0;
}

const QString kSizeOfFormats = QStringLiteral(
    "SELECT SUM(c.length) from resourceFormat C,location L WHERE c.lengthUnit='Kb' AND c.locationID=l.id AND ");

} // namespace

quint64 AppDatabase::bytesSizeOfDataType(const QString& kind)
{
    if (!isValid())
        return 0;
    const SQLiteRecordSetRef rows = db->select(kSizeOfFormats + QStringLiteral("l.type LIKE ? ") + kLikeEscape,
                                               {QString(QLatin1Char('%') + pp_escapedForLike(kind) + QLatin1Char('%'))});
    return rows && !rows->atEnd() ? kilobytesToBytes(rows->value(0)) : 0;
}

quint64 AppDatabase::bytesSizeOutsideLibrary()
{
    if (!isValid())
        return 0;
    using ZNTCoreLib::ZNTDataReference;
    const QString sql = kSizeOfFormats
        + QStringLiteral("l.type NOT LIKE ? ") + kLikeEscape
        + QStringLiteral(" AND (l.type IN (?,?,?) OR (l.type=? AND CAST(l.data AS TEXT) LIKE 'file:%'))");
    const SQLiteRecordSetRef rows = db->select(
        sql, {QString(QLatin1Char('%') + pp_escapedForLike(DBLocation::kLibraryPathTag) + QLatin1Char('%')),
              QString(ZNTDataReference::kPathType), QString(ZNTDataReference::kSavedLinkType),
              QString(ZNTDataReference::kMacBookmarkType), QString(ZNTDataReference::kUrlType)});
    return rows && !rows->atEnd() ? kilobytesToBytes(rows->value(0)) : 0;
}

QList<Pair> AppDatabase::languagesStatistics()
{
    QList<Pair> statistics;
    const quint32 total = countBooks();
    if (total == 0)
        return statistics;
    const QVariantList languages =
        automaticList(QStringLiteral("resource"), QStringLiteral("language"), QStringLiteral("ASC"));
    for (const QVariant& value : languages) {
        const QString language = value.toString();
        const quint32 count =
            p_countForQuery(QStringLiteral("SELECT COUNT(*) from resource WHERE language=?"), {language});
        statistics.append(Pair(language, double(count) / double(total) * 100.0));
    }
    return statistics;
}

QStringList AppDatabase::listOfGenres(const QString& filter)
{
    QStringList genres;
    if (filter.isEmpty()) {
        const QVariantList values = p_distinctValues(QStringLiteral("resource"), QStringLiteral("genre"));
        for (const QVariant& value : values) {
            // NULL and "" both read as "": one empty entry.
            const QString genre = value.toString();
            if (genre.isEmpty() && !genres.isEmpty() && genres.first().isEmpty())
                continue;
            genres.append(genre);
        }
        return genres;
    }
    // The side bar's filter keeps "%" and "_" as wildcards; the text is bound.
    const ZNTDBStorableList rows = fetch(
        QStringLiteral("SELECT DISTINCT genre from resource WHERE genre LIKE ? ORDER BY ")
            + TextCollation::sqlOrder(QStringLiteral("genre")),
        {QString(QLatin1Char('%') + filter + QLatin1Char('%'))});
    for (const ZNTDBStorableRef& row : rows) {
        const QString genre = row->data().value(QStringLiteral("genre")).toString();
        if (!genre.isEmpty())
            genres.append(genre);
    }
    return genres;
}

QStringList AppDatabase::listOfBookTypes()
{
    QStringList types;
    const QVariantList values = automaticList(QStringLiteral("resource"), QStringLiteral("type"), QStringLiteral("ASC"));
    for (const QVariant& value : values)
        types.append(value.toString());
    return types;
}
