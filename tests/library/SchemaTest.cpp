// The schema that the creation script gives a new library file.
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"
#include "database/records/DBResource.h"

using namespace ZNTDatabaseLib;

namespace {

// table -> "column:declared type" in column order, as SQLite reports them.
QMap<QString, QStringList> tableColumns(const SQLiteConnectionRef& connection)
{
    QMap<QString, QStringList> tables;
    for (const QString& table : connection->tableNames()) {
        const auto rows = connection->select(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
            tables[table].append(rows->value(0).toString() + QLatin1Char(':') + rows->value(1).toString());
    }
    return tables;
}

} // namespace

TEST_F(LibraryFolderTest, NewLibraryHasEveryTableAndColumn)
{
    const QMap<QString, QStringList> expected = {
        {"resource", {"id:INTEGER", "uid:TEXT", "title:TEXT", "sort:TEXT", "type:TEXT", "genre:TEXT",
                      "language:TEXT", "pubblicationDate:DATE", "rating:REAL", "status:INTEGER",
                      "audience:TEXT", "rightsHolder:TEXT", "pictureID:INTEGER"}},
        {"resourceFormat", {"id:INTEGER", "resourceID:INTEGER", "format:TEXT", "length:REAL", "lengthUnit:TEXT",
                            "description:TEXT", "locationID:INTEGER"}},
        {"location", {"id:INTEGER", "type:TEXT", "label:TEXT", "data:BLOB"}},
        {"pictures", {"id:INTEGER", "picture:BLOB", "label:TEXT"}},
        {"annotations", {"id:INTEGER", "role:TEXT", "content:TEXT"}},
        {"reviews", {"id:INTEGER", "content:TEXT", "pubDate:DATE", "source:TEXT"}},
        {"collection", {"id:INTEGER", "uid:TEXT", "title:TEXT", "sort:TEXT", "rating:REAL", "accrualPolicy:TEXT",
                        "accrualPeriodicity:TEXT", "pictureID:INTEGER", "locationID:INTEGER"}},
        // sortOrigin: not the script's; the library adds it (how each sort form came).
        {"contributor", {"id:INTEGER", "name:TEXT", "sort:TEXT", "descriptionID:INTEGER", "locationID:INTEGER",
                         "pictureID:INTEGER", "sortOrigin:INTEGER"}},
        {"dbobject_history", {"id:INTEGER", "objID:TEXT", "creationDate:DATETIME", "modificationDate:DATETIME"}},
        {"resource_collection_link", {"id:INTEGER", "resourceID:INTEGER", "collectionID:INTEGER",
                                      "resourceIndexInCollection:INTEGER", "reviewID:INTEGER"}},
        {"resource_contributor_link", {"id:INTEGER", "resourceID:INTEGER", "contributorID:INTEGER", "role:TEXT",
                                       "contributorIndexInList:INTEGER"}},
        {"resource_annotations_link", {"id:INTEGER", "resourceID:INTEGER", "annotationsID:INTEGER"}},
        {"resource_reviews_link", {"id:INTEGER", "resourceID:INTEGER", "reviewID:INTEGER"}},
        {"collection_annotations_link", {"id:INTEGER", "collectionID:INTEGER", "annotationsID:INTEGER"}},
        // Not the script's: the library adds it with the quick search's index
        // (the ids of a list's books waiting for the index while it is written).
        {"resource_search_pending", {"id:INTEGER"}},
        // The books' sort keys, one row a book, and the rules they were
        // made under (one row, none until they are made).
        {"resource_sort_key", {"id:INTEGER", "sortKey:BLOB"}},
        {"resource_sort_key_rules", {"id:INTEGER", "rules:TEXT"}},
    };
    const QMap<QString, QStringList> actual = tableColumns(db->connection().sqlite());
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(actual.value(it.key()), it.value());
        // "id" is the row id, and no other column refuses an empty value:
        // writers insert partial rows.
        const QVariantList key = column(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk=1"), {it.key()});
        EXPECT_EQ(key, QVariantList{QStringLiteral("id")});
        EXPECT_TRUE(column(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE \"notnull\"=1"), {it.key()})
                        .isEmpty());
        const AppDatabaseRef other = reopen();
        ASSERT_TRUE(other->connection().sqlite()->execute(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(it.key())));
        EXPECT_EQ(other->maxRowID(it.key()), other->connection().sqlite()->lastInsertRowId());
    }
}

TEST_F(LibraryFolderTest, NewLibraryHasItsViewsAndIndexes)
{
    const QVariantList views = column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name"));
    EXPECT_EQ(views, (QVariantList{"ComicsResources", "EBookResources", "PDFResources", "TextResources"}));

    // table -> indexed columns; the joins and look-ups of the library need them.
    const QStringList indexed = {
        "resource(sort)", "resource(genre)", "resource(uid)", "resourceFormat(resourceID)",
        "annotations(role,content)", "collection(title)", "contributor(name)", "dbobject_history(objID)",
        "resource_collection_link(collectionID)", "resource_collection_link(resourceID)",
        "resource_contributor_link(contributorID,role,resourceID)", "resource_contributor_link(resourceID)",
        "resource_annotations_link(resourceID)", "resource_annotations_link(annotationsID)",
        "resource_reviews_link(resourceID)", "resource_reviews_link(reviewID)",
        "collection_annotations_link(collectionID)", "collection_annotations_link(annotationsID)",
        "resource()",                                // the publication dates as texts (an expression)
        "resource_sort_key(sortKey)",                // the sort texts' keys: the lists in display order
        "location(label)",                           // the labels to choose from, each once, in order
    };
    QStringList actual;
    const QVariantList indexes = column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
    for (const QVariant& index : indexes) {
        const QVariantList table =
            column(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE name=?"), {index});
        QStringList columns;
        for (const QVariant& c : column(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index}))
            columns.append(c.toString());
        actual.append(table.value(0).toString() + '(' + columns.join(',') + ')');
    }
    for (const QString& entry : indexed)
        EXPECT_TRUE(actual.contains(entry)) << entry.toStdString();
    EXPECT_EQ(actual.size(), indexed.size());
}

TEST_F(LibraryFolderTest, TheLabelsToChooseFromWalkTheirIndex)
{
    // The list of labels a location's field offers: each once, in order,
    // read from the index alone, however many locations there are.
    QStringList steps;                               // the plan's "detail" column
    const auto rows = db->connection().sqlite()->select(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT DISTINCT label from location ORDER BY label ASC"));
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        steps.append(rows->value(3).toString());
    const QString plan = steps.join(u'\n');
    EXPECT_TRUE(plan.contains(QLatin1String("COVERING INDEX location_label_idx"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
}

TEST_F(LibraryFolderTest, ViewsSelectEachKindOfBookOnce)
{
    // title, type, formats
    struct Row { const char* title; const char* type; QStringList formats; };
    const Row books[] = {
        {"Epub", "monogrph", {"epub"}},
        {"Both", "monogrph", {"EPUB", "pdf"}},   // format letter case does not matter
        {"Paper", "jrnalart", {"pdf"}},
        {"Strip", "comic", {}},                  // a comic by its type alone
        {"Archive", "", {"cbz"}},
        {"Notes", "docm", {"txt", "rtf"}},
        {"Nothing", "monogrph", {}},
    };
    qint64 id = 0;
    for (const Row& book : books) {
        exec(QStringLiteral("INSERT INTO resource (title, sort, type) VALUES (?, ?, ?)"),
             {book.title, book.title, book.type});
        ++id;
        for (const QString& format : book.formats)
            exec(QStringLiteral("INSERT INTO resourceFormat (resourceID, format) VALUES (?, ?)"), {id, format});
    }
    const auto titles = [this](const char* view) {
        return column(QStringLiteral("SELECT title FROM %1 ORDER BY sort").arg(view));
    };
    EXPECT_EQ(titles("EBookResources"), (QVariantList{"Both", "Epub"}));
    EXPECT_EQ(titles("PDFResources"), (QVariantList{"Both", "Paper"}));
    EXPECT_EQ(titles("ComicsResources"), (QVariantList{"Archive", "Strip"}));
    EXPECT_EQ(titles("TextResources"), (QVariantList{"Notes"}));
    // Whole resource rows, every column.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM pragma_table_info('EBookResources')")).value(0).toInt(), 13);
}

TEST_F(LibraryFolderTest, DeclaredLinksRemoveTheRowsTheyName)
{
    exec(QStringLiteral("INSERT INTO pictures (label) VALUES ('cover'), ('portrait')"));
    exec(QStringLiteral("INSERT INTO annotations (role, content) VALUES ('descrpt', 'about')"));
    exec(QStringLiteral("INSERT INTO location (type, label) VALUES ('urlType', 'home')"));

    auto book = std::make_shared<DBResource>(QStringLiteral("Dune"));
    book->setPictureID(1);
    ASSERT_TRUE(db->insert(book));
    book->setId(db->connection().lastInsertRowID());
    auto person = std::make_shared<DBContributor>(QStringLiteral("Herbert"));
    person->setPictureID(2);
    person->setDescriptionID(1);
    person->setLocationID(1);
    ASSERT_TRUE(db->insert(person));
    person->setId(db->connection().lastInsertRowID());

    ASSERT_TRUE(db->remove(book));
    EXPECT_EQ(column(QStringLiteral("SELECT label FROM pictures")), QVariantList{"portrait"});
    ASSERT_TRUE(db->remove(person));
    EXPECT_EQ(count(QStringLiteral("pictures")), 0);
    EXPECT_EQ(count(QStringLiteral("annotations")), 0);
    EXPECT_EQ(count(QStringLiteral("location")), 0);
    EXPECT_EQ(count(QStringLiteral("contributor")), 0);
}

TEST_F(LibraryFolderTest, DatesAreStoredAsSqlText)
{
    auto book = std::make_shared<DBResource>(QStringLiteral("Dune"));
    book->setPubblicationDate(QDate(2015, 3, 1));
    ASSERT_TRUE(db->insert(book));
    EXPECT_EQ(column(QStringLiteral("SELECT pubblicationDate FROM resource")), QVariantList{"2015-03-01"});
    exec(QStringLiteral("INSERT INTO dbobject_history (objID, creationDate) VALUES ('resource|1', ?)"),
         {QDateTime(QDate(2015, 3, 1), QTime(9, 5, 7))});
    EXPECT_EQ(column(QStringLiteral("SELECT creationDate FROM dbobject_history")), QVariantList{"2015-03-01 09:05:07"});
}

// The record tests build their tables from a fixture of their own; it must
// say what the creation script says.
