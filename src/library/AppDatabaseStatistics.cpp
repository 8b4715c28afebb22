// AppDatabase: the genres and types of the whole library, and its count of books.
#include "library/AppDatabase.h"

#include "core/TextCollation.h"
#include "library/LibraryRows.h"
#include "library/LibraryStatistics.h"

using namespace ZNTDatabaseLib;

quint32 AppDatabase::countBooks()
{
    return LibraryStatistics(*mConnection).countBooks();
}

QStringList AppDatabase::listOfGenres(const QString& filter)
{
    QStringList genres;
    if (filter.isEmpty()) {
        const QVariantList values = LibraryRows(*this).distinctValues(QStringLiteral("resource"), QStringLiteral("genre"));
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
    const ZNTDBStorableList rows = mConnection->fetch(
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
