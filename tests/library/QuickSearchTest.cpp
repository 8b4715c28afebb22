// The quick search: keys read as ratings, dates and free text, the
// statements they give and the books those select.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"
#include "support/SameResultTables.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTDBRangeReader.h"

#include <algorithm>
#include <functional>

using ZNTDatabaseLib::SQLiteConnection;

namespace {

class QuickSearch : public LibraryFolderTest {
protected:
    // The library is built through the writes the program uses; the books
    // get the ids 1 to 7 in this order.
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        const QList<AppBookRef> books = {
            BookBuilder("Dune").rating(5).date(QDate(1984, 6, 15)).genre("Science Fiction")
                .authors({"Frank Herbert"}).series("Dune Chronicles", 1).build(),
            BookBuilder("1984").rating(8).date(QDate(1949, 6, 8)).genre("Dystopia").authors({"George Orwell"}).build(),
            BookBuilder("100% Pure").rating(10).date(QDate(1984, 12, 31)).genre("Essay").build(),
            typed(BookBuilder("L'Avare").rating(2).date(QDate(1985, 1, 1)).genre("Theatre").build(), "comic"),
            BookBuilder("Snake_Case Tales").rating(7).date(QDate(1999, 12, 31)).genre("Fantasy")
                .series("Hidden Series", 1).description("a wizard's journey").keywords({"magic"}).build(),
            BookBuilder("Other").date(QDate(2010, 5, 3)).genre("Misc").notes({"percent 50% off"}).build(),
            // The record holds a type's label; the library stores its code.
            typed(BookBuilder("Another").rating(3).date(QDate(2010, 6, 1)).genre("Misc").build(), "Anthology"),
        };
        ASSERT_TRUE(storeBooks(*db, books));
        for (qsizetype i = 0; i < books.size(); ++i)
            ASSERT_EQ(books[i]->resource()->id(), i + 1);
        ASSERT_EQ(column(QStringLiteral("SELECT type FROM resource WHERE id=7")).value(0).toString(),
                  QStringLiteral("anthlgy"));
    }

    static AppBookRef typed(const AppBookRef& book, const char* type)
    {
        book->book()->setType(QString::fromUtf8(type));
        return book;
    }
    // check on every road a search of ids can take: through the text indexes
    // or scanning, in ranges or on one connection; the library's own road
    // after.
    void onEveryRoad(const std::function<void()>& check)
    {
        const bool indexed = db->hasSearchIndex();
        const qint64 rangeRows = ZNTDatabaseLib::ZNTDBRangeReader::rowsPerRange();
        for (const bool index : {true, false}) {
            for (const qint64 rowsPerRange : {qint64(0), qint64(100)}) {
                SCOPED_TRACE(std::string(index ? "through the text indexes" : "scanning")
                             + (rowsPerRange ? ", in ranges" : ", on one connection"));
                seam(db).testOnlyUseSearchIndex(index);
                ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(rowsPerRange);
                check();
            }
        }
        seam(db).testOnlyUseSearchIndex(indexed);
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(rangeRows);
    }
    // The ids of books, in their order.
    static QList<qint64> idsOf(const QList<AppBookRef>& books)
    {
        QList<qint64> ids;
        for (const AppBookRef& book : books)
            ids.append(book->resource()->id());
        return ids;
    }
    static QList<qint64> idsOf(const std::vector<qint64>& ids) { return QList<qint64>(ids.cbegin(), ids.cend()); }
    // The distinct ids a statement selects, in order.
    QList<qint64> distinctIDs(const QString& sql)
    {
        QList<qint64> ids;
        for (const QVariant& id : column(sql))
            ids.append(id.toLongLong());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }
    struct Removal {
        const char* why;
        const char* sql;                             // none: nothing removed
    };
    // After each removal in turn, the query finds on every road the books
    // stored selects (at least 1,500 of them), as ids and as books.
    void expectFoundAfterEachRemoval(const QuickSearchQuery& query, const QString& stored,
                                     std::initializer_list<Removal> removals)
    {
        for (const Removal& r : removals) {
            SCOPED_TRACE(r.why);
            if (r.sql)
                exec(QString::fromUtf8(r.sql));
            const QList<qint64> expected = distinctIDs(stored);
            ASSERT_GE(expected.size(), 1500);
            onEveryRoad([&] {
                EXPECT_EQ(idsOf(query.bookIDs(*db)), expected);
                EXPECT_EQ(idsOf(query.books(*db)), expected);
                EXPECT_EQ(db->error(), 0);
            });
        }
    }
};

TEST_F(QuickSearch, ConditionsAndTheirValues)
{
    struct Row { const char* why; const char* value; const char* op; const char* sql; QVariantList values; };
    const Row rows[] = {
        {"rating", "5", "", "rating=?", {5}},
        {"rating with operator", "7", ">=", "rating>=?", {7}},
        {"rating 10", "10", "=", "rating=?", {10}},
        {"year: the whole year", "1984", "", "(CAST(pubblicationDate AS TEXT)>=? AND CAST(pubblicationDate AS TEXT)<?)", {"1984", "1985"}},
        {"after a year starts with the next", "1984", ">", "CAST(pubblicationDate AS TEXT)>=?", {"1985"}},
        {"from a year", "1984", ">=", "CAST(pubblicationDate AS TEXT)>=?", {"1984"}},
        {"before a year", "2000", "<", "CAST(pubblicationDate AS TEXT)<?", {"2000"}},
        {"up to a year includes it", "1999", "<=", "CAST(pubblicationDate AS TEXT)<?", {"2000"}},
        {"year and month", "2010-05", "", "(CAST(pubblicationDate AS TEXT)>=? AND CAST(pubblicationDate AS TEXT)<?)", {"2010-05", "2010-06"}},
        {"month of one digit", "2010-5", "", "(CAST(pubblicationDate AS TEXT)>=? AND CAST(pubblicationDate AS TEXT)<?)", {"2010-05", "2010-06"}},
        {"after December", "2010-12", ">", "CAST(pubblicationDate AS TEXT)>=?", {"2011-01"}},
        {"up to a month", "2010-05", "<=", "CAST(pubblicationDate AS TEXT)<?", {"2010-06"}},
        {"whole date", "2010-05-03", "", "CAST(pubblicationDate AS TEXT)=?", {"2010-05-03"}},
        {"whole date with operator", "2010-05-03", "<=", "CAST(pubblicationDate AS TEXT)<=?", {"2010-05-03"}},
        {"a day the month lacks: text", "2010-02-30", "", "CAST(pubblicationDate AS TEXT) LIKE ? ESCAPE '\\'", {"2010-02-30%"}},
        {"dash without month: text", "2010-", "", "CAST(pubblicationDate AS TEXT) LIKE ? ESCAPE '\\'", {"2010-%"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto condition = QuickSearchQuery::numericOrDateCondition(QString::fromUtf8(r.value), QString::fromUtf8(r.op));
        EXPECT_EQ(condition.sql, QString::fromUtf8(r.sql));
        ASSERT_EQ(condition.values.size(), r.values.size());
        for (qsizetype i = 0; i < r.values.size(); ++i)
            EXPECT_TRUE(variantEquals(condition.values[i], r.values[i])) << condition.values[i].toString().toStdString();
    }
    for (const char* freeText : {"0", "11", "999", "12345", "1-2-3-4", "3a", "-5", "abc", ""}) {
        SCOPED_TRACE(freeText);
        EXPECT_TRUE(QuickSearchQuery::numericOrDateCondition(QString::fromUtf8(freeText), QString()).sql.isEmpty());
    }
}

TEST_F(QuickSearch, KeysSelectTheirBooks)
{
    for (const SameResults::KeyRow& r : SameResults::keyRows()) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(SameResults::statementIds(db, QString::fromUtf8(r.key), r.synopses), r.ids);
        EXPECT_EQ(db->error(), 0);
        // The search itself reads the ids and their rows apart: the same
        // books, each once, in id order.
        EXPECT_EQ(idsOf(db->booksForKey(QString::fromUtf8(r.key), r.synopses)), r.ids);
        EXPECT_EQ(db->error(), 0);
        // The ids alone, as a list of ids holds the answer: the same.
        EXPECT_EQ(idsOf(QuickSearchQuery(QString::fromUtf8(r.key), r.synopses).bookIDs(*db)), r.ids);
        EXPECT_EQ(db->error(), 0);
    }
}

// A link row left behind by a book no longer stored names an id that no
// row holds: the ids found are those of stored books only, as their books.
TEST_F(QuickSearch, IDsAreOnlyThoseOfStoredBooks)
{
    exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "SELECT 99, contributorID, role, 1 FROM resource_contributor_link WHERE resourceID=2"));
    exec(QStringLiteral("INSERT INTO resource_collection_link (resourceID,collectionID,resourceIndexInCollection) "
                        "SELECT 98, collectionID, 2 FROM resource_collection_link WHERE resourceID=1"));
    struct Row { const char* why; const char* key; QList<qint64> ids; };
    const Row rows[] = {
        {"an author also linked to a removed book", "Orwell", {2}},
        {"a series also linked to a removed book", "Chronicles", {1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QuickSearchQuery query(QString::fromUtf8(r.key), false);
        EXPECT_EQ(idsOf(query.bookIDs(*db)), r.ids);
        EXPECT_EQ(idsOf(query.books(*db)), r.ids);
    }
}

// What a free text finds, said in plain SQL: the books whose title, genre or
// type holds it, whose contributors' names or collections' titles hold it,
// or that carry an annotation holding it (a description only when asked).
// The text is one of the test's own words (no "%", "_" or quote).
QString plainFreeTextSql(const char* text, bool withDescriptions)
{
    const QString like = QStringLiteral(" LIKE '%") + QString::fromUtf8(text) + QStringLiteral("%'");
    return QStringLiteral("SELECT id FROM resource WHERE title") + like + QStringLiteral(" OR genre") + like
        + QStringLiteral(" OR type") + like
        + QStringLiteral(" UNION SELECT l.resourceID FROM resource_contributor_link AS l "
                         "JOIN contributor AS c ON c.id = l.contributorID WHERE c.name") + like
        + QStringLiteral(" UNION SELECT l.resourceID FROM resource_collection_link AS l "
                         "JOIN collection AS k ON k.id = l.collectionID WHERE k.title") + like
        + QStringLiteral(" UNION SELECT l.resourceID FROM resource_annotations_link AS l "
                         "JOIN annotations AS a ON a.id = l.annotationsID WHERE a.content") + like
        + (withDescriptions ? QString() : QStringLiteral(" AND a.role <> 'descrpt'"));
}

TEST_F(QuickSearch, SameBooksAsPlainSql)
{
    // least: how many books the row finds at least in this library, so
    // that a row tells something.
    struct Row { const char* why; const char* text; bool withDescriptions; QString sql; qsizetype least; };
    const QString year1984 =
        QStringLiteral("SELECT id FROM resource WHERE substr(CAST(pubblicationDate AS TEXT), 1, 4) = '1984'");
    const Row rows[] = {
        {"a title word", "Tales", false, plainFreeTextSql("Tales", false), 1},
        {"a title word, descriptions too", "Tales", true, plainFreeTextSql("Tales", true), 1},
        {"an author", "Orwell", false, plainFreeTextSql("Orwell", false), 1},
        {"part of an author's name", "rank Her", true, plainFreeTextSql("rank Her", true), 1},
        {"a word only a description holds", "journey", false, plainFreeTextSql("journey", false), 0},
        {"the same word, descriptions too", "journey", true, plainFreeTextSql("journey", true), 1},
        {"a keyword either way", "magic", true, plainFreeTextSql("magic", true), 1},
        {"a series", "Chronicles", false, plainFreeTextSql("Chronicles", false), 1},
        {"a year, not the title 1984", "1984", false, year1984, 2},
        {"a year, descriptions too", "1984", true, year1984, 2},
        {"after a year", ">1984", false,
         QStringLiteral("SELECT id FROM resource WHERE substr(CAST(pubblicationDate AS TEXT), 1, 4) > '1984'"), 4},
        {"a rating", "7", true, QStringLiteral("SELECT id FROM resource WHERE rating = 7"), 1},
    };
    const bool indexed = db->hasSearchIndex();
    ASSERT_TRUE(indexed);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QList<qint64> expected;
        for (const QVariant& id : column(r.sql))
            expected.append(id.toLongLong());
        std::sort(expected.begin(), expected.end());
        ASSERT_GE(expected.size(), r.least);
        const QuickSearchQuery query(QString::fromUtf8(r.text), r.withDescriptions);
        for (const bool index : {true, false}) {
            SCOPED_TRACE(index ? "through the text indexes" : "scanning");
            seam(db).testOnlyUseSearchIndex(index);
            EXPECT_EQ(idsOf(query.books(*db)), expected);
            EXPECT_EQ(idsOf(query.bookIDs(*db)), expected);
            EXPECT_EQ(SameResults::statementIds(db, query.text(), query.withDescriptions()), expected);
            EXPECT_EQ(db->error(), 0);
        }
        seam(db).testOnlyUseSearchIndex(indexed);
    }
    // Descriptions change what a word only a description holds finds.
    EXPECT_TRUE(QuickSearchQuery(QStringLiteral("journey"), false).books(*db).isEmpty());
    EXPECT_EQ(idsOf(QuickSearchQuery(QStringLiteral("journey"), true).books(*db)), QList<qint64>{5});
}

// Link ids are checked against the stored books in two ways: many are
// matched against the text index's rows in one walk, few looked up one by
// one. Either way, in row-id ranges or on one connection, with the text
// indexes or scanning, a search finds the books plain SQL finds: books the
// books' own texts found, books only links found, never a removed book's
// link left behind.
TEST_F(QuickSearch, LinkedBooksAreThoseStoredOnEveryRoad)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO resource (id,title,sort) SELECT i, CASE WHEN i % 7 = 0 THEN 'Zebulon ' || i "
                        "ELSE 'Row ' || i END, 'r' || i FROM n"));
    exec(QStringLiteral("INSERT INTO contributor (id,name) VALUES (901,'Zebulon Quill'),(902,'Rare Quartz')"));
    // Zebulon wrote every third book, some removed since, and books never stored.
    exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "SELECT id, 901, 'aut', 1 FROM resource WHERE id >= 10 AND id % 3 = 0"));
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL SELECT i + 1 FROM n WHERE i < 5200) "
                        "INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "SELECT i, 901, 'aut', 1 FROM n"));
    // Quartz wrote a few, one of them removed, and one never stored.
    exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "VALUES (20,902,'aut',1),(1500,902,'aut',1),(2999,902,'aut',1),(600,902,'aut',1),(9999,902,'aut',1)"));
    exec(QStringLiteral("DELETE FROM resource WHERE id >= 10 AND id % 300 = 0"));
    const auto stored = [](const QString& sql) -> QString {
        return QStringLiteral("SELECT id FROM (") + sql + QStringLiteral(") WHERE id IN (SELECT id FROM resource)");
    };
    struct Row { const char* why; const char* key; QString sql; qsizetype least; };
    const Row rows[] = {
        {"many linked, many found by title too", "Zebulon",
         stored(plainFreeTextSql("Zebulon", false)), 1000},
        {"few linked, none by title", "Quartz",
         stored(QStringLiteral("SELECT resourceID AS id FROM resource_contributor_link WHERE contributorID = 902")), 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QList<qint64> expected = distinctIDs(r.sql);
        ASSERT_GE(expected.size(), r.least);
        const QuickSearchQuery query(QString::fromUtf8(r.key), false);
        onEveryRoad([&] {
            EXPECT_EQ(idsOf(query.bookIDs(*db)), expected);
            EXPECT_EQ(idsOf(query.books(*db)), expected);
            EXPECT_EQ(db->error(), 0);
        });
    }
}

// Many link ids are all kept at once when the stored books' ids run
// without a gap from the least to the greatest; a book removed at either
// end keeps the run whole but shorter, one removed inside breaks it. The
// removals come in turn, each row after the ones above it.
TEST_F(QuickSearch, ManyLinksKeepOnlyStoredBooksWithOrWithoutGaps)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 8 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO resource (id,title,sort) SELECT i, CASE WHEN i % 7 = 0 THEN 'Zebulon ' || i "
                        "ELSE 'Row ' || i END, 'r' || i FROM n"));
    exec(QStringLiteral("INSERT INTO contributor (id,name) VALUES (901,'Zebulon Quill')"));
    // Linked: the first few books, every second one, and books never stored past the greatest.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                        "INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "SELECT i, 901, 'aut', 1 FROM n WHERE i <= 3 OR i % 2 = 0 OR i > 3000"));
    const QString stored = QStringLiteral("SELECT id FROM (") + plainFreeTextSql("Zebulon", false)
        + QStringLiteral(") WHERE id IN (SELECT id FROM resource)");
    expectFoundAfterEachRemoval(QuickSearchQuery(QStringLiteral("Zebulon"), false), stored,
                                {{"none removed", nullptr},
                                 {"the greatest removed", "DELETE FROM resource WHERE id = 3000"},
                                 {"the least removed", "DELETE FROM resource WHERE id = 1"},
                                 {"one inside removed", "DELETE FROM resource WHERE id = 1500"}});
}

// Each kind of link is read apart: a book that a title, a contributor, a
// series and a note all find comes once, and every kind's links left
// behind by removed books, or naming books never stored, are dropped, with
// the stored books' ids running without a gap or not.
TEST_F(QuickSearch, BooksFoundByEveryKindOfLinkComeOnce)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 8 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO resource (id,title,sort) SELECT i, CASE WHEN i % 7 = 0 THEN 'Zebulon ' || i "
                        "ELSE 'Row ' || i END, 'r' || i FROM n"));
    exec(QStringLiteral("INSERT INTO contributor (id,name) VALUES (901,'Zebulon Quill')"));
    exec(QStringLiteral("INSERT INTO collection (id,title) VALUES (901,'Zebulon Tales')"));
    exec(QStringLiteral("INSERT INTO annotations (id,role,content) VALUES (901,'note','on Zebulon')"));
    // Every kind links books the others link too, and ids no book holds.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3600) "
                        "INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "SELECT i, 901, 'aut', 1 FROM n WHERE i % 3 = 0 OR i > 3400"));
    // An id far beyond every other: the contributors' ids are too spread to mark, and sorted.
    exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "VALUES (1000000000000, 901, 'aut', 1)"));
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3500) "
                        "INSERT INTO resource_collection_link (resourceID,collectionID,resourceIndexInCollection) "
                        "SELECT i, 901, 1 FROM n WHERE i % 5 = 0 OR i > 3300"));
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3200) "
                        "INSERT INTO resource_annotations_link (resourceID,annotationsID) "
                        "SELECT i, 901 FROM n WHERE i % 11 = 0 OR i > 3100"));
    const QString stored = QStringLiteral("SELECT id FROM (") + plainFreeTextSql("Zebulon", false)
        + QStringLiteral(") WHERE id IN (SELECT id FROM resource)");
    expectFoundAfterEachRemoval(QuickSearchQuery(QStringLiteral("Zebulon"), false), stored,
                                {{"none removed", nullptr},
                                 {"books removed inside", "DELETE FROM resource WHERE id % 250 = 0"}});
}

// Inside a write of the library's own, books whose texts wait to be indexed
// at its end have no row in the text index yet, though their ids follow the
// indexed ones without a gap: books only their links find are still found.
TEST_F(QuickSearch, LinkedBooksWaitingForTheIndexAreFoundInsideAWrite)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 8 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO resource (id,title,sort) SELECT i, 'Row ' || i, 'r' || i FROM n"));
    exec(QStringLiteral("INSERT INTO contributor (id,name) VALUES (901,'Zebulon Quill')"));
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3600) "
                        "INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                        "SELECT i, 901, 'aut', 1 FROM n WHERE i % 2 = 0 OR i > 3000"));
    ASSERT_TRUE(db->hasSearchIndex());
    SQLiteConnection& own = *db->connection().sqlite();
    SQLiteConnection::Savepoint write(own);
    ASSERT_TRUE(write.isActive());
    // New books wait for the index, as while a list of books is written.
    ASSERT_TRUE(own.execute(QStringLiteral("INSERT INTO resource_search_pending(id) VALUES (0)")));
    ASSERT_TRUE(own.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3001 UNION ALL SELECT i + 1 FROM n WHERE i < 3300) "
                                           "INSERT INTO resource (id,title,sort) SELECT i, 'Row ' || i, 'r' || i FROM n")));
    QList<qint64> expected;
    const auto rows = own.select(QStringLiteral("SELECT DISTINCT l.resourceID FROM resource_contributor_link AS l "
                                                "JOIN resource AS r ON r.id = l.resourceID WHERE l.contributorID = 901 "
                                                "ORDER BY 1"));
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        expected.append(rows->value(0).toLongLong());
    ASSERT_EQ(expected.size(), 1500 + 300);
    EXPECT_EQ(idsOf(QuickSearchQuery(QStringLiteral("Zebulon"), false).bookIDs(*db)), expected);
    EXPECT_EQ(db->error(), 0);
    write.rollback();
}

TEST_F(QuickSearch, EmptyKeyRunsNothing)
{
    EXPECT_TRUE(QuickSearchQuery(QString(), false).statement(QuickSearchQuery::indexesOf(*db)).sql.isEmpty());
    EXPECT_TRUE(QuickSearchQuery(QString(), true).statement(QuickSearchQuery::indexesOf(*db)).sql.isEmpty());
    EXPECT_TRUE(QuickSearchQuery(QString(), true).books(*db).isEmpty());
    EXPECT_TRUE(QuickSearchQuery(QString(), true).bookIDs(*db).empty());
}

} // namespace
