/*
 * Turns the contents of a library file into lists of text, so a test can compare two snapshots and
 * state exactly what a call changed. The snapshots read through the database that reopen()
 * returns, while the search for orphans and the stored pictures go through column(). Failures are
 * injected by a trigger kept in the database itself, so failOn and stopFailing belong together:
 * whatever installs the trigger must drop it before the next one is installed.
 */
#include "RecordFixtures.h"

#include "library/LibrarySortKeys.h"

#include "database/generic/SQLiteRecordSet.h"

#include <QCryptographicHash>

using namespace ZNTDatabaseLib;

QStringList RecordsTest::everyRow() const
{
    // No table is named, yet the sort keys' rules table is still left out, as rowsOutside drops it
    // whatever it is given.
    return rowsOutside({});
}

QStringList RecordsTest::rowsOutside(const QStringList& tables) const
{
    QStringList rows;
    const AppDatabaseRef other = reopen();
    // The tables of rows (the search index's own tables left out: they keep
    // bookkeeping rows in every library, and so does the sort keys' rules).
    QStringList names = other->connection().sqlite()->tableNames();
    names.removeAll(QLatin1String(LibrarySortKeys::kRulesTable));
    // A fixed table order keeps two snapshots of the same rows equal, whatever order the names
    // came in.
    names.sort();
    for (const QString& table : std::as_const(names)) {
        // SQLite compares table names without regard to letter case, so a caller's "Resource" also
        // leaves out "resource".
        if (tables.contains(table, Qt::CaseInsensitive))
            continue;
        // The books' sort keys change with their rows.
        if (table == QLatin1String(LibrarySortKeys::kTable) && tables.contains(QStringLiteral("resource"), Qt::CaseInsensitive))
            continue;
        // A table name cannot be bound as a parameter, so it is written into the statement in
        // quotes. SQLite promises no row order without ORDER BY, and each table read here needs an
        // id column for it.
        const auto set = other->connection().sqlite()->select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(table));
        for (bool more = set && !set->atEnd(); more; more = set->moveNext()) {
            QStringList cells;
            for (int i = 0; i < set->columnCount(); ++i) {
                const QVariant value = set->value(i);
                // A blob becomes its size and MD5, which keeps a failure message short while a
                // changed byte still shows. NULL is spelled out so that it differs from an empty
                // text: "sort=NULL" against "sort=".
                const QString text = value.metaType().id() == QMetaType::QByteArray
                    ? QStringLiteral("%1 bytes %2").arg(value.toByteArray().size()).arg(QString::fromLatin1(
                          QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Md5).toHex()))
                    : value.isNull() ? QStringLiteral("NULL") : value.toString();
                cells.append(set->columnName(i) + u'=' + text);
            }
            rows.append(table + QStringLiteral(": ") + cells.join(u' '));
        }
    }
    return rows;
}

QStringList RecordsTest::orphans() const
{
    // Each query returns the ids of offending rows only, so a new check needs just a label and a
    // statement that selects one id column.
    struct Check { const char* what; const char* sql; };
    // References of 0 or less count as none, hence the "> 0" tests. A membership row may have a
    // NULL resourceID, since a review can hang on a collection alone. NULL reviewIDs are filtered
    // out because in SQL "x NOT IN (...)" is never true once the list holds a NULL. History keys
    // are cut after the bar: "resource|" has 9 characters, so the id in "resource|42" starts at
    // position 10, and likewise at 12 and 13 for the longer names.
    static const Check checks[] = {
        {"annotation used by nothing",
         "SELECT id FROM annotations WHERE id NOT IN (SELECT annotationsID FROM resource_annotations_link) "
         "AND id NOT IN (SELECT annotationsID FROM collection_annotations_link) "
         "AND id NOT IN (SELECT descriptionID FROM contributor)"},
        {"review used by nothing",
         "SELECT id FROM reviews WHERE id NOT IN (SELECT reviewID FROM resource_reviews_link) "
         "AND id NOT IN (SELECT reviewID FROM resource_collection_link WHERE reviewID IS NOT NULL)"},
        {"picture used by nothing",
         "SELECT id FROM pictures WHERE id NOT IN (SELECT pictureID FROM resource UNION SELECT pictureID FROM collection "
         "UNION SELECT pictureID FROM contributor)"},
        {"sort key of no book", "SELECT id FROM resource_sort_key WHERE id NOT IN (SELECT id FROM resource)"},
        {"location used by nothing",
         "SELECT id FROM location WHERE id NOT IN (SELECT locationID FROM resourceFormat "
         "UNION SELECT locationID FROM collection UNION SELECT locationID FROM contributor)"},
        {"format of no book", "SELECT id FROM resourceFormat WHERE resourceID NOT IN (SELECT id FROM resource)"},
        {"contributor link of no book or contributor",
         "SELECT id FROM resource_contributor_link WHERE resourceID NOT IN (SELECT id FROM resource) "
         "OR contributorID NOT IN (SELECT id FROM contributor)"},
        {"membership of no book or collection",
         "SELECT id FROM resource_collection_link WHERE (resourceID IS NOT NULL AND resourceID NOT IN "
         "(SELECT id FROM resource)) OR collectionID NOT IN (SELECT id FROM collection)"},
        {"collection review link to no review",
         "SELECT id FROM resource_collection_link WHERE reviewID IS NOT NULL AND reviewID NOT IN (SELECT id FROM reviews)"},
        {"annotation link of no book or annotation",
         "SELECT id FROM resource_annotations_link WHERE resourceID NOT IN (SELECT id FROM resource) "
         "OR annotationsID NOT IN (SELECT id FROM annotations)"},
        {"annotation link of no collection or annotation",
         "SELECT id FROM collection_annotations_link WHERE collectionID NOT IN (SELECT id FROM collection) "
         "OR annotationsID NOT IN (SELECT id FROM annotations)"},
        {"review link of no book or review",
         "SELECT id FROM resource_reviews_link WHERE resourceID NOT IN (SELECT id FROM resource) "
         "OR reviewID NOT IN (SELECT id FROM reviews)"},
        {"reference to a missing row",
         "SELECT id FROM resource WHERE pictureID > 0 AND pictureID NOT IN (SELECT id FROM pictures) "
         "UNION SELECT id FROM collection WHERE (pictureID > 0 AND pictureID NOT IN (SELECT id FROM pictures)) "
         "OR (locationID > 0 AND locationID NOT IN (SELECT id FROM location)) "
         "UNION SELECT id FROM contributor WHERE (pictureID > 0 AND pictureID NOT IN (SELECT id FROM pictures)) "
         "OR (locationID > 0 AND locationID NOT IN (SELECT id FROM location)) "
         "OR (descriptionID > 0 AND descriptionID NOT IN (SELECT id FROM annotations)) "
         "UNION SELECT id FROM resourceFormat WHERE locationID > 0 AND locationID NOT IN (SELECT id FROM location)"},
        {"history of no record",
         "SELECT id FROM dbobject_history WHERE (objID LIKE 'resource|%' AND CAST(substr(objID, 10) AS INTEGER) NOT IN "
         "(SELECT id FROM resource)) OR (objID LIKE 'collection|%' AND CAST(substr(objID, 12) AS INTEGER) NOT IN "
         "(SELECT id FROM collection)) OR (objID LIKE 'contributor|%' AND CAST(substr(objID, 13) AS INTEGER) NOT IN "
         "(SELECT id FROM contributor))"},
    };
    QStringList found;
    for (const Check& check : checks) {
        for (const QVariant& id : column(QLatin1String(check.sql)))
            found.append(QStringLiteral("%1: %2").arg(QLatin1String(check.what), id.toString()));
    }
    return found;
}

QImage RecordsTest::picture(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it makes the picture the same on every run.
    image.fill(colour);
    return image;
}

QImage RecordsTest::storedPicture(qint64 id) const
{
    const QVariantList bytes = column(QStringLiteral("SELECT picture FROM pictures WHERE id=?"), {id});
    // Bytes that cannot be decoded also give a null image, just as a missing row does.
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes.first().toByteArray());
}

void RecordsTest::failOn(const QString& kind, const QString& table) const
{
    // SQLite triggers run once per row, so a statement that touches no row still succeeds. ABORT
    // undoes only the failing statement and leaves the transaction open, so rolling back the
    // earlier ones is up to the code under test. The name is fixed, so a second call before
    // stopFailing fails to create its trigger.
    exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, 'injected'); END")
             .arg(kind, table));
}

void RecordsTest::stopFailing() const
{
    // IF EXISTS lets this run when no trigger is installed.
    exec(QStringLiteral("DROP TRIGGER IF EXISTS injected_failure"));
}
