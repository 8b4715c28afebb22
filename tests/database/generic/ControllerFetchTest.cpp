/*
 * Checks how a controller reads a SQLite database: as entities, as plain rows, as a record set, as
 * counts, as lists of values and as keys. Three known rows are stored before a test runs, and the
 * expected values lean on how they differ. Much of it concerns the cache that p_find fills and
 * that fetch and fetchRows answer from: the same text and values give the same set rewound, while
 * a write, a rollback or another connection's change leads to a new read. Failures give empty
 * results, told apart by error() and the connection.
 */
#include "DbTestFixture.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBQuery.h"

using namespace ZNTDatabaseLib;

// GoogleTest makes a new object of this class for each test, so SetUp runs again and a test starts
// with a newly opened controller.
class ControllerFetchTest : public LibraryDbTest {
protected:
    // The rows differ where the tests need it: code is '007', '7' and NULL, notes is three bytes,
    // an empty blob and NULL. Changing a value or adding a row shifts the expected counts and
    // orders in many tests.
    void SetUp() override
    {
        db = open();
        exec(db, QStringLiteral("INSERT INTO resource (id, title, sort, code, rating, pages, notes, pictureID) "
                                "VALUES (1, 'Moby Dick', 'moby dick', '007', 4.5, 635, x'000102', NULL)"));
        exec(db, QStringLiteral("INSERT INTO resource (id, title, sort, code, notes) "
                                "VALUES (2, 'Emma', 'emma', '7', x'')"));
        exec(db, QStringLiteral("INSERT INTO resource (id, title, sort) VALUES (3, 'abc', 'abc')"));
        // The cast stores the text as bytes, so the column holds a blob. With the fake codec in
        // place the same bytes decode to the pixels "cover".
        exec(db, QStringLiteral("INSERT INTO pictures (id, picture) VALUES (1, CAST('FAKE:PNG:cover' AS BLOB))"));
    }
    // Keeps the order of the entities, so comparing its result with a list checks the row order as
    // well as the rows.
    static QStringList titles(const ZNTDBStorableList& entities)
    {
        QStringList out;
        for (const ZNTDBStorableRef& e : entities)
            out.append(e->data().value(QStringLiteral("title")).toString());
        return out;
    }
    TestDbRef db;
};

TEST_F(ControllerFetchTest, TurnsRowsIntoOwnedEntities)
{
    const ZNTDBStorableList entities = db->fetch(QStringLiteral("SELECT * FROM resource ORDER BY id"));
    ASSERT_EQ(entities.size(), 3);
    const Dictionary first = entities.first()->data();
    // A NULL column keeps its key and holds an invalid variant, which is why pictureID below is
    // present and yet not valid.
    EXPECT_EQ(first.count(), 16);                       // every column, NULLs included
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QStringLiteral("Moby Dick"));
    // The leading zeros must survive: read as a number, this code would be 7 and could not be told
    // from Emma's.
    EXPECT_EQ(first.value(QStringLiteral("code")).toString(), QStringLiteral("007"));
    EXPECT_EQ(first.value(QStringLiteral("rating")).toDouble(), 4.5);
    EXPECT_EQ(first.value(QStringLiteral("pages")).toLongLong(), 635);
    // The length is given because the first byte is zero; without it QByteArray would stop there
    // and be empty.
    EXPECT_EQ(first.value(QStringLiteral("notes")).toByteArray(), QByteArray("\x00\x01\x02", 3));
    EXPECT_TRUE(first.hasKey(QStringLiteral("pictureID")));
    EXPECT_FALSE(first.value(QStringLiteral("pictureID")).isValid());
    // An empty blob reads as none.
    EXPECT_FALSE(entities.at(1)->data().value(QStringLiteral("notes")).isValid());
    // Each row has its own values.
    EXPECT_EQ(titles(entities), (QStringList{"Moby Dick", "Emma", "abc"}));
    for (const ZNTDBStorableRef& e : entities) {
        EXPECT_EQ(e->owner(), db);
        EXPECT_TRUE(e->nameOfAssociatedDBTable().isEmpty());  // a fetched row names no table
    }
}

TEST_F(ControllerFetchTest, ColumnsOfTheSameNameShareOneKey)
{
    // The one row of pictures joins resource 2, so the statement yields one row with the columns
    // id = 2, title = 'Emma' and id = 1.
    const ZNTDBStorableList entities =
        db->fetch(QStringLiteral("SELECT r.id, r.title, p.id FROM resource r, pictures p WHERE r.id = 2"));
    ASSERT_EQ(entities.size(), 1);
    const Dictionary data = entities.first()->data();
    // Three columns make two keys, as the second id overwrites the first. A caller who needs both
    // has to give one an alias.
    EXPECT_EQ(data.count(), 2);
    EXPECT_EQ(data.value(QStringLiteral("id")).toInt(), 1);    // the later column's value
    EXPECT_EQ(data.value(QStringLiteral("title")).toString(), QStringLiteral("Emma"));
}

TEST_F(ControllerFetchTest, DecodesPictureColumns)
{
    EXPECT_EQ(db->fetch(QStringLiteral("SELECT picture FROM pictures")).first()->data().value(
                  QStringLiteral("picture")).toByteArray(),
              QByteArray("FAKE:PNG:cover"));                 // no codec: the bytes
    // From here the picture is decoded. The statement is the same as above with no write in
    // between, so an answer kept from before must still follow the codec now present.
    ScopedFakePictureCodec codec;
    const QVariant picture =
        db->fetch(QStringLiteral("SELECT picture FROM pictures")).first()->data().value(QStringLiteral("picture"));
    EXPECT_EQ(fakePixels(picture), QByteArray("cover"));
}

TEST_F(ControllerFetchTest, AnswersTheSameQueryFromItsCacheRewound)
{
    const QString sql = QStringLiteral("SELECT title FROM resource ORDER BY id");
    const SQLiteRecordSetRef first = db->p_find(sql);
    ASSERT_NE(first, nullptr);
    // Leaves the first row on purpose; otherwise the rewind checked below could not be seen.
    first->moveNext();
    EXPECT_EQ(first->value(0).toString(), QStringLiteral("Emma"));
    const SQLiteRecordSetRef second = db->p_find(sql);
    // Both names refer to one record set with one cursor, so a second p_find of the same query
    // also moves the set its first caller still holds.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->atFirstRow());
    EXPECT_EQ(second->value(0).toString(), QStringLiteral("Moby Dick"));
    // Given no record set, it still yields the three rows of the query just found.
    EXPECT_EQ(titles(db->p_fetchEntities(nullptr)).size(), 3);
}

TEST_F(ControllerFetchTest, MatchesCachedQueriesExactly)
{
    // SQLite compares texts case for case: the second query has no row, and
    // must not be answered with the first one's.
    const auto lower = db->fetch(QStringLiteral("SELECT * FROM resource WHERE title = 'abc'"));
    // A cache that matched texts without regard to case would hand back the row of 'abc' here,
    // giving 1 instead of 0.
    const auto upper = db->fetch(QStringLiteral("SELECT * FROM resource WHERE title = 'ABC'"));
    EXPECT_EQ(lower.size(), 1);
    EXPECT_EQ(upper.size(), 0);
    // The same text with other values is another query.
    const QString sql = QStringLiteral("SELECT * FROM resource WHERE sort = ?");
    // The bound values belong to what the cache compares: "emma" then "abc" with one text must
    // give Emma and then abc, not Emma twice.
    EXPECT_EQ(titles(db->fetch(sql, {QStringLiteral("emma")})), QStringList{QStringLiteral("Emma")});
    EXPECT_EQ(titles(db->fetch(sql, {QStringLiteral("abc")})), QStringList{QStringLiteral("abc")});
}

TEST_F(ControllerFetchTest, EveryWriteClearsTheCache)
{
    const QString sql = QStringLiteral("SELECT * FROM resource");
    // Holding the old set keeps its object alive, so the new one cannot land at the same address
    // and pass for it in the comparison below.
    const SQLiteRecordSetRef before = db->p_find(sql);
    ASSERT_TRUE(db->insert(row("resource", {{"title", QStringLiteral("New")}})));
    EXPECT_NE(db->p_find(sql), before);
    EXPECT_EQ(db->fetch(sql).size(), 4);
    // Also a write made straight on the connection, as subclasses do.
    db->p_find(sql);
    // This write does not go through the controller's insert, so the cache has to learn of it from
    // the connection. Four rows become three again.
    exec(db, QStringLiteral("DELETE FROM resource WHERE title = 'New'"));
    EXPECT_EQ(db->fetch(sql).size(), 3);
}

TEST_F(ControllerFetchTest, ACachedAnswerDoesNotOutliveARollbackOrAnotherConnectionsCommit)
{
    // The highest id comes first, so value(0) alone shows which rows were seen: 9 gives Undone, 8
    // gives Elsewhere, and 3 gives abc when neither is there.
    const QString sql = QStringLiteral("SELECT title FROM resource ORDER BY id DESC");
    // A row written inside a frame that is then undone.
    {
        // The frame is not released, so leaving the block undoes the insert.
        ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*db->connection());
        exec(db, QStringLiteral("INSERT INTO resource (id, title, sort) VALUES (9, 'Undone', 'undone')"));
        // This read is what makes the test work: it places an answer with the undone row in the
        // cache just before the rollback.
        ASSERT_EQ(db->p_find(sql)->value(0).toString(), QStringLiteral("Undone"));
    }
    // Besides checking the rollback, this caches the answer "abc" that the other connection's
    // commit has to make stale.
    EXPECT_EQ(db->p_find(sql)->value(0).toString(), QStringLiteral("abc"));

    // A row committed by another connection to the same file.
    const TestDbRef other = open();
    // Nothing is written through db here, so its own writes cannot be what clears the cache. Id 8
    // sorts ahead of 3 and becomes the first row.
    exec(other, QStringLiteral("INSERT INTO resource (id, title, sort) VALUES (8, 'Elsewhere', 'elsewhere')"));
    EXPECT_EQ(db->p_find(sql)->value(0).toString(), QStringLiteral("Elsewhere"));
}

TEST_F(ControllerFetchTest, ACachedAnswerFollowsAnotherConnectionsChangeOfTheTable)
{
    const QString sql = QStringLiteral("SELECT * FROM resource ORDER BY id");
    // Fills the cache with rows of the old width, so that the later fetch has something stale to
    // avoid.
    ASSERT_EQ(db->fetch(sql).size(), 3);
    ASSERT_NE(db->p_find(sql), nullptr);

    // A column added elsewhere: the rows read again carry it.
    const TestDbRef other = open();
    // SQLite gives existing rows the default of an added column, so Moby Dick reads 'B7' without
    // an update.
    exec(other, QStringLiteral("ALTER TABLE resource ADD COLUMN shelfMark TEXT DEFAULT 'B7'"));
    // The star has to be expanded anew: rows read with the earlier list of columns would have no
    // shelfMark key.
    const ZNTDBStorableList widened = db->fetch(sql);
    ASSERT_EQ(widened.size(), 3);
    EXPECT_EQ(widened.first()->data().value(QStringLiteral("shelfMark")).toString(), QStringLiteral("B7"));
    EXPECT_EQ(widened.first()->data().value(QStringLiteral("title")).toString(), QStringLiteral("Moby Dick"));

    // The table gone elsewhere: the statement is rejected as a fresh one is,
    // never answered from the rows read before.
    exec(other, QStringLiteral("CREATE TABLE spare AS SELECT 1"));
    const QString spareSql = QStringLiteral("SELECT * FROM spare");
    // One row is read and kept before the table goes, so an answer from the cache would show as a
    // set that is not null.
    ASSERT_EQ(db->fetch(spareSql).size(), 1);
    ASSERT_NE(db->p_find(spareSql), nullptr);
    exec(other, QStringLiteral("DROP TABLE spare"));
    EXPECT_EQ(db->p_find(spareSql), nullptr);
    EXPECT_TRUE(db->connection()->hasError());
    // fetch turns the missing record set into an empty list; its result alone does not tell a
    // rejected statement from one without rows.
    EXPECT_TRUE(db->fetch(spareSql).isEmpty());
}

TEST_F(ControllerFetchTest, SetsItsStatusForEmptyTextsAndNoConnection)
{
    // Kept to the end of the test: first to show that the cache still holds this set, then to show
    // that it was closed.
    const SQLiteRecordSetRef cached = db->p_find(QStringLiteral("SELECT * FROM resource"));
    // fetch of nothing runs nothing and leaves status and cache alone.
    EXPECT_TRUE(db->fetch(QString()).isEmpty());
    EXPECT_EQ(db->error(), 0);
    EXPECT_EQ(db->p_find(QStringLiteral("SELECT * FROM resource")), cached);

    // Unlike fetch, p_find treats an empty text as an error: it sets -50 and drops the cached
    // query.
    EXPECT_EQ(db->p_find(QString()), nullptr);
    EXPECT_EQ(db->error(), -50);
    // A set that a caller still holds is closed with the cache, so it must not be read after such
    // a call.
    EXPECT_TRUE(cached->isClosed());

    // A rejected statement: none, status 0, its error left on the connection.
    EXPECT_EQ(db->p_find(QStringLiteral("SELECT * FROM nowhere")), nullptr);
    // The 0 replaces the -50 from before. After a null result error() is therefore not enough, and
    // the connection has to be asked as well.
    EXPECT_EQ(db->error(), 0);
    EXPECT_TRUE(db->connection()->hasError());

    // Made without open(), so it has no connection. That has its own status, 1000, even though the
    // statement itself would run.
    auto unconnected = std::make_shared<TestDb>();
    EXPECT_EQ(unconnected->p_find(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_EQ(unconnected->error(), 1000);
}

TEST_F(ControllerFetchTest, ALostConnectionAnswersNoStaleRows)
{
    ScopedErrorRecorder recorder;
    EXPECT_EQ(db->fetch(QStringLiteral("SELECT * FROM resource")).size(), 3);
    // The folder "missing" is not created here and SQLite makes no folders, so opening the file
    // fails.
    auto broken = libraryConnector(dir.filePath(QStringLiteral("missing/x.db")));
    // A connector that fails to open costs the controller its old connection, whereas a null or
    // invalid one leaves it in place, as ControllerSchemaTest shows.
    EXPECT_FALSE(db->connect(broken));
    // pictures holds one row, so an empty list shows that the old connection is no longer read.
    EXPECT_TRUE(db->fetch(QStringLiteral("SELECT * FROM pictures")).isEmpty());
    EXPECT_EQ(db->error(), 1000);
}

TEST_F(ControllerFetchTest, ComparesATextThatLooksLikeANumberAsText)
{
    ZNTDBQuery query;
    query.addTable(QStringLiteral("resource"));
    // The value is a string and has to reach SQLite as text, so that it is compared with '007'
    // character by character.
    query.addCriteria(QStringLiteral("code"), QStringLiteral("="), QStringLiteral("007"), true);
    // Run as plain text, the criterion loses the quotes: 007 is the integer 7, which is compared
    // with the text column as '7' and so finds Emma. The text from query() is for reading, and the
    // query object is what should be fetched.
    EXPECT_EQ(titles(db->fetch(query)), QStringList{QStringLiteral("Moby Dick")});
    // The readable text would find the other row: SQLite reads 007 as 7.
    EXPECT_EQ(titles(db->fetch(query.query())), QStringList{QStringLiteral("Emma")});
}

TEST_F(ControllerFetchTest, FetchesAllRowsOfATableInOrder)
{
    // The table name is looked up in the schema first, so an unknown one yields an empty list
    // without leaving an error on the connection.
    EXPECT_TRUE(db->fetchAll(QStringLiteral("nowhere"), {}, true).isEmpty());
    EXPECT_FALSE(db->connection()->hasError());          // nothing ran
    // Table and column names match without regard to case. The sort column is in lower case and
    // gives abc, emma, moby dick; ordering by title would put the capitals first and abc last.
    EXPECT_EQ(titles(db->fetchAll(QStringLiteral("RESOURCE"), {QStringLiteral("SORT")}, true)),
              (QStringList{"abc", "Emma", "Moby Dick"}));
    EXPECT_EQ(titles(db->fetchAll(QStringLiteral("resource"), {QStringLiteral("sort")}, false)),
              (QStringList{"Moby Dick", "Emma", "abc"}));
    // Names that are no columns are passed over, as is a statement in their place.
    EXPECT_EQ(db->fetchAll(QStringLiteral("resource"), {QStringLiteral("sort; DROP TABLE resource")}, true).size(), 3);
    EXPECT_TRUE(db->tableExists(QStringLiteral("resource")));
    // Names with spaces have to be quoted in the statement. The empty list proves nothing by
    // itself, since a failed statement gives one too, so the error is checked next.
    EXPECT_EQ(db->fetchAll(QStringLiteral("book list"), {QStringLiteral("first name")}, true).size(), 0);
    EXPECT_FALSE(db->connection()->hasError());
}

TEST_F(ControllerFetchTest, ListsTheDistinctValuesOfAColumn)
{
    // Three rows hold three distinct codes, NULL among them. SQLite sorts NULL before texts when
    // ascending, and '007' before '7' because '0' is less than '7'.
    const QVariantList codes = db->automaticList(QStringLiteral("resource"), QStringLiteral("code"), QStringLiteral("ASC"));
    ASSERT_EQ(codes.size(), 3);
    EXPECT_FALSE(codes.at(0).isValid());                  // NULL first
    EXPECT_EQ(codes.at(1).toString(), QStringLiteral("007"));
    // The direction is accepted in lower case too, and reversing it brings '7' to the front.
    EXPECT_EQ(db->automaticList(QStringLiteral("resource"), QStringLiteral("code"), QStringLiteral("desc"))
                  .first().toString(),
              QStringLiteral("7"));
    EXPECT_TRUE(db->automaticList(QStringLiteral("resource"), QStringLiteral("absent"), QStringLiteral("ASC")).isEmpty());
    // Only ASC or DESC: anything else is refused before it reaches SQL.
    EXPECT_TRUE(db->automaticList(QStringLiteral("resource"), QStringLiteral("code"),
                                  QStringLiteral("ASC LIMIT 1")).isEmpty());
    EXPECT_TRUE(db->automaticList(QStringLiteral("resource"), QStringLiteral("code"),
                                  QStringLiteral("ASC; DROP TABLE resource")).isEmpty());
    // The lists above would be empty even if the DROP had run, so the table and its three rows are
    // checked separately.
    EXPECT_TRUE(db->tableExists(QStringLiteral("resource")));
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 3);
}

TEST_F(ControllerFetchTest, CountsOnlyWithCountQueries)
{
    // The ids are 1 to 3, so a first value taken as a count could not be 0: the statement is
    // turned down for not being a count.
    EXPECT_EQ(db->p_countForQuery(QStringLiteral("SELECT id FROM resource")), 0u);
    EXPECT_EQ(db->p_countForQuery(QStringLiteral("select count(*) from resource")), 3u);
    EXPECT_EQ(db->p_countForQuery(QStringLiteral("SELECT COUNT(*) FROM resource WHERE code = ?"),
                                  {QStringLiteral("007")}), 1u);
    // A failed count is 0 as well, so 0 does not prove that a table is empty.
    EXPECT_EQ(db->p_countForQuery(QStringLiteral("SELECT COUNT(*) FROM nowhere")), 0u);
}

TEST_F(ControllerFetchTest, FindsTheKeyOfARowByItsValues)
{
    EXPECT_EQ(db->p_recordPrimaryKey(QStringLiteral("resource"), Pair(QStringLiteral("sort"), QStringLiteral("emma")),
                                     Pair(QStringLiteral("code"), QStringLiteral("7"))).toLongLong(), 2);
    EXPECT_EQ(db->p_recordPrimaryKey(QStringLiteral("resource"), Pair(QStringLiteral("code"), QStringLiteral("007")))
                  .toLongLong(), 1);
    // The key of person is its name, a text with a quote in it; it has to come back whole and not
    // as a number.
    exec(db, QStringLiteral("INSERT INTO person (name, age) VALUES ('O''Brien', 40)"));
    EXPECT_EQ(db->p_recordPrimaryKey(QStringLiteral("person"), Pair(QStringLiteral("age"), 40)).toString(),
              QStringLiteral("O'Brien"));
    // No pair with both sides: the first row; an unknown column: none.
    EXPECT_TRUE(db->p_recordPrimaryKey(QStringLiteral("resource"), QList<Pair>{Pair(QStringLiteral("code"), QVariant())})
                    .isValid());
    // A pair with an unknown column is not skipped as one without a value is; skipping it would
    // return the key of an unrelated first row.
    EXPECT_FALSE(db->p_recordPrimaryKey(QStringLiteral("resource"), Pair(QStringLiteral("nope"), 1)).isValid());
    // The table plain has no primary key, so there is nothing to return even though the column x
    // exists.
    EXPECT_FALSE(db->p_recordPrimaryKey(QStringLiteral("plain"), Pair(QStringLiteral("x"), 1)).isValid());
}

// Plain rows carry the values the entity path gives, by column index, and
// make the very dictionary an entity would hold.
TEST_F(ControllerFetchTest, PlainRowsHoldWhatEntitiesHold)
{
    ScopedFakePictureCodec codec;
    // Gives one row a pictureID that is not NULL, so the first query compares both kinds.
    exec(db, QStringLiteral("UPDATE resource SET pictureID=1 WHERE id=1"));
    const struct {
        const char* why;
        const char* sql;
    } queries[] = {
        {"every column: texts, reals, integers, bytes, an empty blob, NULL", "SELECT * FROM resource ORDER BY id"},
        {"columns of the same name share one key", "SELECT r.id, r.title, p.id FROM resource r, pictures p ORDER BY r.id"},
        {"a picture column is decoded", "SELECT p.picture, r.title FROM pictures p, resource r ORDER BY r.id"},
        {"no rows", "SELECT * FROM resource WHERE id = 99"},
    };
    for (const auto& query : queries) {
        SCOPED_TRACE(query.why);
        const QString sql = QString::fromUtf8(query.sql);
        const ZNTDBStorableList entities = db->fetch(sql);
        const ZNTDBRowList rows = db->fetchRows(sql);
        EXPECT_EQ(db->error(), 0);
        ASSERT_EQ(rows.size(), entities.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Dictionary expected = entities.at(i)->data();
            const Dictionary actual = rows.at(i).toDictionary();
            // Equal counts, with each expected key found in the loop below, mean that the two
            // dictionaries have the same keys and no extra ones.
            ASSERT_EQ(actual.count(), expected.count());
            for (const auto& [key, value] : expected) {
                SCOPED_TRACE(key.toString().toStdString());
                EXPECT_TRUE(actual.hasKey(key));
                // Values without fake pixels are compared as variants. Pictures are compared by
                // their pixels, as the two paths decode them separately.
                if (fakePixels(value).isEmpty())
                    EXPECT_TRUE(variantEquals(actual.value(key), value));
                else
                    EXPECT_EQ(fakePixels(actual.value(key)), fakePixels(value));
            }
        }
    }
    const ZNTDBRowList rows = db->fetchRows(QStringLiteral("SELECT id, title, rating, notes FROM resource ORDER BY id"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).integer(0), 1);
    EXPECT_EQ(rows.at(0).text(1), QStringLiteral("Moby Dick"));
    EXPECT_EQ(rows.at(0).real(2), 4.5);
    // A typed read turns NULL into zero. Where the difference matters, value(column).isValid()
    // tells it.
    EXPECT_EQ(rows.at(1).real(2), 0.0);                  // NULL
    // The shape finds columns without regard to case and gives the index in the statement's order,
    // here 1 for title.
    EXPECT_EQ(rows.at(0).shape()->indexOf(QStringLiteral("TITLE")), 1);
    EXPECT_FALSE(rows.at(0).value(9).isValid());        // no such column
}

// Rows are kept in blocks of a few hundred: every row, across the blocks'
// edges, reads its own values, and one row kept alone outlives the list.
TEST_F(ControllerFetchTest, PlainRowsKeepTheirValuesAcrossBlocks)
{
    // Adds ids 4 to 700, which makes 700 rows with the fixture's three. Titles go by id % 3: 6 has
    // an empty one, 7 has 'Tōkyō 7' and 8 has 'Book 8'. The ō takes two bytes in UTF-8, so mixing
    // up byte and character lengths would shift later texts.
    exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                            "INSERT INTO resource (id, title, rating, pages) SELECT i, CASE i % 3 WHEN 0 THEN '' "
                            "WHEN 1 THEN 'Tōkyō ' || i ELSE 'Book ' || i END, i / 2.0, i FROM n"));
    const QString sql = QStringLiteral("SELECT id, title, rating, pages, notes FROM resource ORDER BY id");
    const ZNTDBStorableList entities = db->fetch(sql);
    ZNTDBRowList rows = db->fetchRows(sql);
    ASSERT_EQ(rows.size(), 700);
    ASSERT_EQ(entities.size(), 700);
    // The first three rows are the fixture's and do not follow the formula; index 3 is id 4.
    for (qsizetype i = 3; i < rows.size(); ++i) {
        const ZNTDBRow& row = rows.at(i);
        SCOPED_TRACE(i);
        const qint64 id = i + 1;
        EXPECT_EQ(row.integer(0), id);
        // arg belongs to the inner choice, so the empty title is left without a number. An empty
        // text from the database equals a null QString here.
        const QString title = id % 3 == 0 ? QString() : (id % 3 == 1 ? QStringLiteral("Tōkyō %1") : QStringLiteral("Book %1")).arg(id);
        EXPECT_EQ(row.text(1), title);
        EXPECT_EQ(row.real(2), double(id) / 2.0);
        EXPECT_EQ(row.integer(3), id);
        EXPECT_FALSE(row.value(4).isValid());
        EXPECT_FALSE(row.value(5).isValid());            // no such column
        const Dictionary expected = entities.at(i)->data();
        const Dictionary actual = row.toDictionary();
        for (const auto& [key, value] : expected)
            EXPECT_TRUE(variantEquals(actual.value(key), value)) << key.toString().toStdString();
    }
    // A copy, not a reference, which would dangle after clear(). Index 601 is id 602, and 602 % 3
    // is 2, hence "Book 602".
    const ZNTDBRow kept = rows.at(601);
    rows.clear();
    EXPECT_EQ(kept.text(1), QStringLiteral("Book 602"));
}

// The rows go through the query cache as entities do: the same statement
// answers again, a write in between is seen.
TEST_F(ControllerFetchTest, PlainRowsFollowTheQueryCache)
{
    const QString sql = QStringLiteral("SELECT title FROM resource ORDER BY id");
    ASSERT_EQ(db->fetchRows(sql).size(), 3);
    ASSERT_EQ(db->fetchRows(sql).size(), 3);             // the cached set, rewound
    // Written on the connection after the set was cached twice over; the next fetchRows has to
    // return four rows, with id 4 last.
    exec(db, QStringLiteral("INSERT INTO resource (id, title) VALUES (4, 'Dune')"));
    const ZNTDBRowList rows = db->fetchRows(sql);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.last().text(0), QStringLiteral("Dune"));
    // Another connection's commit is seen as well.
    const TestDbRef other = open();
    exec(other, QStringLiteral("DELETE FROM resource WHERE id = 4"));
    EXPECT_EQ(db->fetchRows(sql).size(), 3);
}

// The rows of the ids a statement selects: each row once, in id order, with
// the values fetchRows gives, whether the ids are many in their range (one
// walk of the range) or few (looked up, a slice of ids at a time).
TEST_F(ControllerFetchTest, RowsWithTheIDsAStatementSelects)
{
    // With the fixture's rows the ids run from 1 to 3000 without a gap, so the density of a case
    // follows from its condition.
    exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO resource (id, title, rating) SELECT i, 'Book ' || i, i / 4.0 FROM n"));
    // The cases cover both ways of reading. The dense one selects 1000 multiples of 3, then 2999
    // and 3005, and expects 1001 rows because 3005 has none. The sparse one selects 150 ids from 1
    // to 2981, and 41 a second time, which must not give a second row.
    const struct {
        const char* why;
        const char* ids;                                  // a SELECT of ids
        const char* expected;                             // a SELECT of the rows expected, in order
    } cases[] = {
        {"every id, some twice, unordered",
         "SELECT id FROM resource UNION ALL SELECT id FROM resource WHERE id % 7 = 0 ORDER BY id DESC",
         "SELECT * FROM resource ORDER BY id"},
        {"dense in their range, one without a row", "SELECT id FROM resource WHERE id % 3 = 0 OR id = 2999 UNION ALL SELECT 3005",
         "SELECT * FROM resource WHERE id % 3 = 0 OR id = 2999 ORDER BY id"},
        {"sparse: more than one slice of look-ups", "SELECT id FROM resource WHERE id % 20 = 1 UNION ALL SELECT 41",
         "SELECT * FROM resource WHERE id % 20 = 1 ORDER BY id"},
        {"sparse: a few", "SELECT 2900 UNION ALL SELECT 1 UNION ALL SELECT 2900",
         "SELECT * FROM resource WHERE id IN (1, 2900) ORDER BY id"},
        {"one", "SELECT 3", "SELECT * FROM resource WHERE id = 3"},
        {"ids without rows, NULL and a text are passed over",
         "SELECT 5000 UNION ALL SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT 2",
         "SELECT * FROM resource WHERE id = 2"},
        {"none", "SELECT id FROM resource WHERE id < 0", "SELECT * FROM resource WHERE id < 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ZNTDBRowList expected = db->fetchRows(QString::fromUtf8(c.expected));
        // The table is named in capitals on purpose, as the name is matched without regard to
        // case.
        const ZNTDBRowList rows = db->fetchRowsWithIDs(QStringLiteral("RESOURCE"), QString::fromUtf8(c.ids), {});
        // Needed for the case that expects no rows, where an empty list could also mean a failure.
        EXPECT_EQ(db->error(), 0);
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Values are compared by index, so the columns must also come in the order that SELECT
            // * gives.
            ASSERT_EQ(rows.at(i).count(), expected.at(i).count());
            for (int column = 0; column < rows.at(i).count(); ++column)
                EXPECT_TRUE(variantEquals(rows.at(i).value(column), expected.at(i).value(column))) << i << ":" << column;
        }
    }
    // Bound values reach the statement of ids.
    EXPECT_EQ(db->fetchRowsWithIDs(QStringLiteral("resource"), QStringLiteral("SELECT id FROM resource WHERE title = ?"),
                                   {QStringLiteral("Emma")}).size(), 1);
}

TEST_F(ControllerFetchTest, RowsWithIDsSetTheirStatus)
{
    // A walk of the ids cut short (a run-time error on the third row) is no answer.
    const QString failing = QStringLiteral("SELECT CASE WHEN id < 3 THEN id ELSE abs(-9223372036854775807 - 1) END "
                                           "FROM resource ORDER BY id");
    // Ids 1 and 2 are delivered, then abs of the smallest 64-bit integer overflows and SQLite
    // stops with an error. The two rows already known must not be returned as if they were the
    // whole answer.
    EXPECT_TRUE(db->fetchRowsWithIDs(QStringLiteral("resource"), failing, {}).isEmpty());
    EXPECT_NE(db->error(), 0);
    // An unknown table and an empty statement of ids share the status -50, unlike fetchAll above,
    // which is not checked for one.
    EXPECT_TRUE(db->fetchRowsWithIDs(QStringLiteral("nowhere"), QStringLiteral("SELECT 1"), {}).isEmpty());
    EXPECT_EQ(db->error(), -50);
    EXPECT_TRUE(db->fetchRowsWithIDs(QStringLiteral("resource"), QString(), {}).isEmpty());
    EXPECT_EQ(db->error(), -50);
    // No transaction stays open after the read.
    ASSERT_EQ(db->fetchRowsWithIDs(QStringLiteral("resource"), QStringLiteral("SELECT 1"), {}).size(), 1);
    EXPECT_FALSE(db->connection()->inTransaction());
    auto unconnected = std::make_shared<TestDb>();
    EXPECT_TRUE(unconnected->fetchRowsWithIDs(QStringLiteral("resource"), QStringLiteral("SELECT 1"), {}).isEmpty());
    EXPECT_EQ(unconnected->error(), 1000);
}
