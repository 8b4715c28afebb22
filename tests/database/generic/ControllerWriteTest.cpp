/*
 * Drives a controller's inserts, updates and removals against a real SQLite file and reads the
 * outcome back with plain SQL, so the checks do not rest on the controller's own reading.
 * GoogleTest builds a new fixture per test, and with it a new temporary folder, so no rows carry
 * over between tests. Entities come from row() or book(); the removal tests use a subclass that
 * first seeds linked rows. The assertions look at stored rows, at the status left in error() and
 * at the owner an entity ends up with, since a failed call may change one and not the others.
 */
#include "DbTestFixture.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBQuery.h"

#include <QDate>
#include <QDateTime>

using namespace ZNTDatabaseLib;

class ControllerWriteTest : public LibraryDbTest {
protected:
    // A subclass that overrides SetUp() must call this one first; until then db is null.
    void SetUp() override { db = open(); }
    // Takes the SELECT part only and binds id. An invalid result stands for a NULL column as well
    // as for a missing row, so pair an isValid() check with one that shows the row exists.
    QVariant column(const QString& sql, qint64 id)
    {
        return scalar(db, sql + QLatin1String(" FROM resource WHERE id = ?"), {id});
    }
    TestDbRef db;
};

TEST_F(ControllerWriteTest, InsertsEachValueInItsColumnsForm)
{
    // Makes fakePicture() values count as pictures while the test runs, so it has to be in place
    // before the insert.
    ScopedFakePictureCodec codec;
    auto entity = row("resource", {
        {"title", QStringLiteral("Moby Dick")},
        {"code", QDate(2024, 3, 9)},                      // a date under a text column
        {"rating", 3.1},
        {"score", 3.1},                                   // FLOAT: still a double
        {"price", 2.34567},
        {"pages", QStringLiteral("12")},                  // text under an integer column
        {"size", qint64(5000000000)},
        {"finished", true},
        {"pubDate", QDateTime(QDate(2024, 3, 9), QTime(14, 5))},
        {"added", QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7))},
        {"readAt", QTime(8, 30)},
        {"notes", QByteArray("\x00\x01", 2)},
        {"sort", fakePicture("pixels")},                  // a picture under a text column: left out
        {"pictureID", QVariant()},                        // none: left out
        {"unknown", QStringLiteral("ignored")},
    });
    ASSERT_TRUE(db->insert(entity));
    const qint64 id = db->lastInsertRowID();
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(QStringLiteral("SELECT title"), id).toString(), QStringLiteral("Moby Dick"));
    EXPECT_EQ(column(QStringLiteral("SELECT code"), id).toString(), QStringLiteral("2024-03-09"));
    EXPECT_EQ(column(QStringLiteral("SELECT rating"), id).toDouble(), 3.1);
    EXPECT_EQ(column(QStringLiteral("SELECT score"), id).toDouble(), 3.1);
    // The price column keeps four decimals, so 2.34567 is stored as 2.3457. The comparisons are
    // exact, which also shows that 3.1 went into rating and score as a full double.
    EXPECT_EQ(column(QStringLiteral("SELECT price"), id).toDouble(), 2.3457);
    // Reading pages alone would give "12" for a text and for an integer; typeof() tells the two
    // apart.
    EXPECT_EQ(column(QStringLiteral("SELECT typeof(pages) || ':' || pages"), id).toString(), QStringLiteral("integer:12"));
    // Too large for 32 bits, so a narrowing anywhere on the way would change it.
    EXPECT_EQ(column(QStringLiteral("SELECT size"), id).toLongLong(), 5000000000LL);
    EXPECT_EQ(column(QStringLiteral("SELECT finished"), id).toLongLong(), 1);
    // The column decides the form: pubDate drops the 14:05 it was given, while added keeps the
    // time down to the second.
    EXPECT_EQ(column(QStringLiteral("SELECT pubDate"), id).toString(), QStringLiteral("2024-03-09"));
    EXPECT_EQ(column(QStringLiteral("SELECT added"), id).toString(), QStringLiteral("2024-03-09 14:05:07"));
    EXPECT_EQ(column(QStringLiteral("SELECT readAt"), id).toString(), QStringLiteral("08:30:00"));
    // The explicit length matters: without it QByteArray would stop at the leading zero byte and
    // be empty.
    EXPECT_EQ(column(QStringLiteral("SELECT notes"), id).toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_FALSE(column(QStringLiteral("SELECT sort"), id).isValid());
    EXPECT_FALSE(column(QStringLiteral("SELECT pictureID"), id).isValid());
    EXPECT_EQ(entity->owner(), db);
    // No format was asked for, so the picture under sort was skipped before encoding, not encoded
    // and then thrown away.
    EXPECT_TRUE(ScopedFakePictureCodec::encodedFormats().isEmpty());
}

TEST_F(ControllerWriteTest, WritesPicturesAsJpegUnlessAskedOtherwise)
{
    ScopedFakePictureCodec codec;
    // The format is empty on a new controller; writing the first picture settles it on
    // public.jpeg.
    EXPECT_EQ(db->preferredImageFormat(), QString());
    ASSERT_TRUE(db->insert(row("pictures", {{"picture", fakePicture("cover")}})));
    EXPECT_EQ(db->preferredImageFormat(), QStringLiteral("public.jpeg"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT picture FROM pictures")).toByteArray(), QByteArray("FAKE:JPEG:cover"));

    // A format that is not accepted leaves the previous one in force; it does not reset it to
    // empty.
    db->setPreferredImageFormat(QStringLiteral("com.compuserve.gif"));
    EXPECT_EQ(db->preferredImageFormat(), QStringLiteral("public.jpeg"));
    // Accepted whatever its case, and handed back in the spelling given.
    db->setPreferredImageFormat(QStringLiteral("PUBLIC.PNG"));
    EXPECT_EQ(db->preferredImageFormat(), QStringLiteral("PUBLIC.PNG"));
    ASSERT_TRUE(db->insert(row("pictures", {{"picture", fakePicture("back")}})));
    // One entry per encoded picture, in order: "cover" as JPEG, "back" as PNG. The refused GIF
    // never reached the codec.
    EXPECT_EQ(ScopedFakePictureCodec::encodedFormats(), (QStringList{"JPEG", "PNG"}));
}

TEST_F(ControllerWriteTest, LeavesTheKeyToSQLite)
{
    auto entity = row("resource", {{"id", 42}, {"title", QStringLiteral("A")}});
    ASSERT_TRUE(db->insert(entity));
    const qint64 first = db->lastInsertRowID();
    // The 42 in the entity is ignored and SQLite picks the key. The entity keeps its 42 too, so a
    // caller who needs the real key must take it from lastInsertRowID() before the next insert.
    EXPECT_NE(first, 42);
    EXPECT_EQ(entity->data().value(QStringLiteral("id")).toInt(), 42);
    // The same entity again: another row with another key.
    ASSERT_TRUE(db->insert(entity));
    EXPECT_NE(db->lastInsertRowID(), first);
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 2);
}

TEST_F(ControllerWriteTest, TakesTheNewRowIdFromItsOwnInsert)
{
    // Another connection (another thread's) inserts right after ours: the
    // highest row id is then theirs, the id of our row is still ours.
    TestDbRef other = open();
    ASSERT_TRUE(db->insert(row("tag", {{"name", QStringLiteral("mine")}})));
    ASSERT_TRUE(other->insert(row("tag", {{"name", QStringLiteral("theirs")}})));
    // lastInsertRowID() belongs to the connection, maxRowID() to the table. In the empty table our
    // row gets id 1 and the other connection's gets 2: the first call gives 1, the second 2.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT name FROM tag WHERE id = ?"), {db->lastInsertRowID()}).toString(),
              QStringLiteral("mine"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT name FROM tag WHERE id = ?"), {db->maxRowID(QStringLiteral("tag"))})
                  .toString(),
              QStringLiteral("theirs"));
}

TEST_F(ControllerWriteTest, ReportsAFailedInsertAndStoresNothing)
{
    ASSERT_TRUE(db->insert(row("tag", {{"name", QStringLiteral("sea")}})));
    // tag names are unique, so a second "sea" breaks a constraint inside SQLite.
    auto duplicate = row("tag", {{"name", QStringLiteral("sea")}});
    EXPECT_FALSE(db->insert(duplicate));
    EXPECT_EQ(db->error(), 19);                           // SQLITE_CONSTRAINT
    EXPECT_EQ(duplicate->owner(), db);                    // owned all the same
    EXPECT_EQ(rows(db, QStringLiteral("tag")), 1);

    // Not storable, or a table the schema lacks: false, nothing written, status kept.
    EXPECT_FALSE(db->insert(row("", {{"name", QStringLiteral("x")}})));
    EXPECT_FALSE(db->insert(row("nowhere", {{"name", QStringLiteral("x")}})));
    // The 19 is still that of the duplicate above. After a false from insert(), error() therefore
    // need not describe that very call.
    EXPECT_EQ(db->error(), 19);
    // A controller that was never connected refuses as well.
    EXPECT_FALSE(std::make_shared<ZNTDB>()->insert(row("tag", {{"name", QStringLiteral("x")}})));
}

TEST_F(ControllerWriteTest, InsertsAnArrayInOneTransaction)
{
    auto a = row("tag", {{"name", QStringLiteral("a")}});
    auto b = row("tag", {});                               // NOT NULL refuses it
    auto c = row("tag", {{"name", QStringLiteral("c")}});
    ZNTDBStorableList entities{a, b, c};
    const ZNTDBStorableList stored = db->insert(entities);
    // The stored entities come back last first, c before a. The refused b is missing, yet it does
    // not undo the other two.
    EXPECT_EQ(stored, (ZNTDBStorableList{c, a}));
    // The list passed in is emptied, refused entities included; a caller who wants to know what
    // became of b needs a handle of its own.
    EXPECT_TRUE(entities.isEmpty());
    EXPECT_EQ(rows(db, QStringLiteral("tag")), 2);

    ZNTDBStorableList none;
    EXPECT_TRUE(db->insert(none).isEmpty());
    ZNTDBStorableList failing{row("tag", {})};
    EXPECT_TRUE(db->insert(failing).isEmpty());
    // A batch that stores nothing must still close its transaction, or the next begin() on this
    // connection would fail.
    EXPECT_FALSE(db->connection()->inTransaction());
}

TEST_F(ControllerWriteTest, NestsInATransactionTheCallerHolds)
{
    // SQLite refuses a BEGIN inside a transaction, so insert() and update() have to nest in this
    // one instead of opening their own.
    ASSERT_TRUE(db->connection()->begin());
    EXPECT_TRUE(db->insert(row("tag", {{"name", QStringLiteral("a")}})));
    EXPECT_TRUE(db->update(row("tag", {{"id", db->lastInsertRowID()}, {"name", QStringLiteral("b")}})));
    // The frames committed nothing of the caller's transaction.
    EXPECT_TRUE(db->connection()->inTransaction());
    // Takes back the insert and the update together; a commit by either would leave a row in the
    // count below.
    ASSERT_TRUE(db->connection()->rollback());
    EXPECT_EQ(rows(db, QStringLiteral("tag")), 0);
}

TEST_F(ControllerWriteTest, UpdatesOnlyTheColumnsGiven)
{
    ScopedFakePictureCodec codec;
    exec(db, QStringLiteral("INSERT INTO resource (id, title, sort, code) VALUES (5, 'Old', 'old', 'x')"));
    // Three cases in one entity: sort is absent and keeps "old", code is present without a value
    // and becomes NULL, unknown has no column and is passed over.
    auto entity = row("resource", {{"id", 5}, {"title", QStringLiteral("New")}, {"code", QVariant()},
                                   {"notes", fakePicture("p")}, {"unknown", 1}});
    ASSERT_TRUE(db->update(entity));
    EXPECT_EQ(column(QStringLiteral("SELECT title"), 5).toString(), QStringLiteral("New"));
    EXPECT_EQ(column(QStringLiteral("SELECT sort"), 5).toString(), QStringLiteral("old"));
    EXPECT_FALSE(column(QStringLiteral("SELECT code"), 5).isValid());      // none clears it
    // notes takes bytes, so the picture is encoded and stored; under the text column sort, the
    // insert test saw one left out.
    EXPECT_EQ(column(QStringLiteral("SELECT notes"), 5).toByteArray(), QByteArray("FAKE:JPEG:p"));
    EXPECT_EQ(entity->owner(), db);

    // Twice in a row: written again.
    entity->data().setValue(QStringLiteral("title"), QStringLiteral("Newer"));
    ASSERT_TRUE(db->update(entity));
    EXPECT_EQ(column(QStringLiteral("SELECT title"), 5).toString(), QStringLiteral("Newer"));
}

TEST_F(ControllerWriteTest, NeverInsertsWhenUpdating)
{
    // Three ways to have no row to update: a key that matches nothing, an entity without its key,
    // and a table without a key column. None of them falls back to an insert.
    EXPECT_FALSE(db->update(row("resource", {{"id", 99}, {"title", QStringLiteral("x")}})));
    EXPECT_FALSE(db->update(row("resource", {{"title", QStringLiteral("no key")}})));
    EXPECT_FALSE(db->update(row("plain", {{"x", QStringLiteral("no key column")}})));
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 0);
    ZNTDBStorableList none;
    EXPECT_TRUE(db->update(none).isEmpty());
}

TEST_F(ControllerWriteTest, FindsTextKeysWithQuotes)
{
    // person is keyed by its text column name, not by an integer id.
    exec(db, QStringLiteral("INSERT INTO person (name, age) VALUES ('O''Brien', 40), ('007', 7)"));
    ASSERT_TRUE(db->update(row("person", {{"name", QStringLiteral("O'Brien")}, {"age", 41}})));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT age FROM person WHERE name = 'O''Brien'")).toInt(), 41);
    // The key has to be compared as text: taken as a number, "007" would become 7 and match no
    // row.
    ASSERT_TRUE(db->update(row("person", {{"name", QStringLiteral("007")}, {"age", 8}})));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT age FROM person WHERE name = '007'")).toInt(), 8);

    EXPECT_TRUE(db->remove(row("person", {{"name", QStringLiteral("O'Brien")}})));
    EXPECT_EQ(rows(db, QStringLiteral("person")), 1);
}

// Adds three books to the empty library: book 1 points at picture 7 and location 3, book 2 at
// picture 8 only, book 3 at nothing. The row counts in the tests below start from these: three
// books, two pictures, one location.
class RemoveTest : public ControllerWriteTest {
protected:
    void SetUp() override
    {
        ControllerWriteTest::SetUp();
        // Written in plain SQL with fixed ids, so that the removal tests do not depend on
        // insert().
        exec(db, QStringLiteral("INSERT INTO pictures (id, picture) VALUES (7, x'01'), (8, x'02')"));
        exec(db, QStringLiteral("INSERT INTO location (id, label) VALUES (3, 'shelf')"));
        exec(db, QStringLiteral("INSERT INTO resource (id, title, pictureID, locationID) VALUES "
                                "(1, 'a', 7, 3), (2, 'b', 8, NULL), (3, 'c', NULL, NULL)"));
    }
};

TEST_F(RemoveTest, TakesTheRowsItsLinksPointAt)
{
    auto a = book({{"id", 1}, {"pictureID", 7}, {"locationID", 3}});
    a->setOwner(db);
    ASSERT_TRUE(db->remove(a));
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 2);
    EXPECT_FALSE(scalar(db, QStringLiteral("SELECT id FROM pictures WHERE id = 7")).isValid());
    EXPECT_FALSE(scalar(db, QStringLiteral("SELECT id FROM location WHERE id = 3")).isValid());
    EXPECT_EQ(rows(db, QStringLiteral("pictures")), 1);
    // A removed entity loses its owner but keeps its data, the old id included.
    EXPECT_EQ(a->owner(), nullptr);
    EXPECT_EQ(a->data().value(QStringLiteral("id")).toInt(), 1);

    // A link without a value deletes nothing; the row still goes.
    ASSERT_TRUE(db->remove(book({{"id", 2}, {"pictureID", 8}})));
    EXPECT_EQ(rows(db, QStringLiteral("pictures")), 0);
    ASSERT_TRUE(db->remove(book({{"id", 3}})));
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 0);
}

TEST_F(RemoveTest, DeletesNothingWhenItsOwnRowIsMissing)
{
    // The links name rows that exist and belong to book 1. Deleting them before finding that row
    // 99 is missing would damage another book unless it were undone.
    auto ghost = book({{"id", 99}, {"pictureID", 7}, {"locationID", 3}});
    ghost->setOwner(db);
    EXPECT_FALSE(db->remove(ghost));
    // Its linked rows are kept: a removal is whole or nothing.
    EXPECT_EQ(rows(db, QStringLiteral("pictures")), 2);
    EXPECT_EQ(rows(db, QStringLiteral("location")), 1);
    // A failed removal leaves the owner as it was.
    EXPECT_EQ(ghost->owner(), db);
    EXPECT_FALSE(db->remove(book({{"title", QStringLiteral("no key")}})));
    EXPECT_FALSE(db->remove(row("plain", {{"x", 1}})));
}

TEST_F(RemoveTest, RollsBackTheLinkedRowsWhenTheRowCannotGo)
{
    // Refuses the delete of book 1 alone, so the failure comes from SQLite while the removal is
    // under way, not from a check beforehand.
    exec(db, QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON resource WHEN old.id = 1 "
                            "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_FALSE(db->remove(book({{"id", 1}, {"pictureID", 7}, {"locationID", 3}})));
    // SQLite reports RAISE(ABORT) as SQLITE_CONSTRAINT, which is 19.
    EXPECT_EQ(db->error(), 19);
    EXPECT_EQ(rows(db, QStringLiteral("pictures")), 2);
    EXPECT_EQ(rows(db, QStringLiteral("location")), 1);
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 3);
}

TEST_F(RemoveTest, RemovesAnArrayEntityByEntity)
{
    auto a = book({{"id", 1}, {"pictureID", 7}});
    auto ghost = book({{"id", 99}, {"pictureID", 8}});
    auto c = book({{"id", 3}});
    ZNTDBStorableList entities{a, ghost, c};
    // Last first, as with the array insert, and without the ghost. Its failure neither stops the
    // batch nor undoes the others: books 1 and 3 go, book 2 stays.
    EXPECT_EQ(db->remove(entities), (ZNTDBStorableList{c, a}));
    EXPECT_TRUE(entities.isEmpty());
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 1);
    // The missing one took nothing with it.
    EXPECT_TRUE(scalar(db, QStringLiteral("SELECT id FROM pictures WHERE id = 8")).isValid());
    EXPECT_FALSE(db->connection()->inTransaction());
}

TEST_F(RemoveTest, RemovesTheRowsAFinderSelects)
{
    ZNTDBQuery none;
    none.addTable(QStringLiteral("resource"));
    none.addCriteria(QStringLiteral("title"), QStringLiteral("="), QStringLiteral("zzz"), true);
    EXPECT_EQ(db->remove(none), 0);

    // A value cannot widen the selection.
    ZNTDBQuery hostile;
    hostile.addTable(QStringLiteral("resource"));
    // Written into the SQL as it stands, this would select all three books; compared with id as
    // one value, it matches none.
    hostile.addCriteria(QStringLiteral("id"), QStringLiteral("="), QStringLiteral("1 OR 1=1"), true);
    EXPECT_EQ(db->remove(hostile), 0);

    ZNTDBQuery rejected;
    rejected.addTable(QStringLiteral("nowhere"));
    // Also 0 for a table the schema lacks, so the count alone does not tell a refused finder from
    // one that matched nothing.
    EXPECT_EQ(db->remove(rejected), 0);

    ZNTDBQuery all;
    all.addTable(QStringLiteral("resource"));
    // A finder without criteria empties its table.
    EXPECT_EQ(db->remove(all), 3);
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 0);
    EXPECT_EQ(rows(db, QStringLiteral("pictures")), 2);   // a finder follows no links
}

TEST_F(RemoveTest, AFinderRemovesAllItsRowsOrNone)
{
    // Books 1 and 2 could be deleted, book 3 cannot. The removal must then report 0 and keep all
    // three, not stop halfway with two gone.
    exec(db, QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON resource WHEN old.id = 3 "
                            "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    ZNTDBQuery all;
    all.addTable(QStringLiteral("resource"));
    // The finder names title and not the key; the 19 below shows that the delete still reached the
    // rows.
    all.addField(QStringLiteral("title"), true);
    EXPECT_EQ(db->remove(all), 0);
    EXPECT_EQ(db->error(), 19);
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 3);
}

TEST_F(RemoveTest, NestsInATransactionTheCallerHolds)
{
    ASSERT_TRUE(db->connection()->begin());
    ASSERT_TRUE(db->remove(book({{"id", 1}, {"pictureID", 7}, {"locationID", 3}})));
    // The removal had succeeded, but only within the caller's transaction, so this brings back the
    // book and its picture.
    ASSERT_TRUE(db->connection()->rollback());
    EXPECT_EQ(rows(db, QStringLiteral("resource")), 3);
    EXPECT_EQ(rows(db, QStringLiteral("pictures")), 2);
}
