#include "DbTestFixture.h"

#include "database/generic/ZNTDBRangeReader.h"

#include <QFileInfo>
#include <set>

using namespace ZNTDatabaseLib;

namespace {

// Sets the rows of a range for its scope.
class ScopedRowsPerRange {
public:
    explicit ScopedRowsPerRange(qint64 rows) : mBefore(ZNTDBRangeReader::rowsPerRange())
    {
        ZNTDBRangeReader::setRowsPerRange(rows);
    }
    ~ScopedRowsPerRange() { ZNTDBRangeReader::setRowsPerRange(mBefore); }

private:
    qint64 mBefore;
};

void expectSameRows(const ZNTDBRowList& rows, const ZNTDBRowList& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows.at(i).shape()->names(), expected.at(i).shape()->names());
        ASSERT_EQ(rows.at(i).count(), expected.at(i).count());
        for (int column = 0; column < rows.at(i).count(); ++column) {
            const QVariant value = rows.at(i).value(column);
            const QVariant other = expected.at(i).value(column);
            EXPECT_EQ(value.metaType(), other.metaType()) << i << ":" << column;
            EXPECT_TRUE(variantEquals(value, other)) << i << ":" << column;
        }
    }
}

// How many connections the rows came from: each range's rows share a shape of their own.
int shapesOf(const ZNTDBRowList& rows)
{
    QList<const ZNTDBRowShape*> shapes;
    for (const ZNTDBRow& row : rows) {
        if (!shapes.contains(row.shape().get()))
            shapes.append(row.shape().get());
    }
    return int(shapes.size());
}

} // namespace

// A table of plain columns (numbers, texts, none) that ranges can read.
class RangeReaderTest : public LibraryDbTest {
protected:
    void SetUp() override
    {
        db = open();
        exec(db, QStringLiteral("CREATE TABLE shelf (id INTEGER PRIMARY KEY, title TEXT, rating REAL, pages INTEGER)"));
        // Ids 10..3009 without those ending in 5, texts of every length, some none.
        exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3009) "
                                "INSERT INTO shelf (id, title, rating, pages) SELECT i, CASE WHEN i % 11 = 0 THEN NULL "
                                "WHEN i % 13 = 0 THEN '' ELSE substr('Book of the long title ', 1 + i % 20) || i END, "
                                "i / 7.0, CASE WHEN i % 5 = 1 THEN NULL ELSE i END FROM n WHERE i % 10 != 5"));
        db->p_dbSchemaUpdate();
    }
    TestDbRef db;
};

// Whether the ids are dense (one walk of their range) or sparse (looked up
// a slice at a time), the rows read in ranges at once are those, in the
// order and with the values, that one connection reads.
TEST_F(RangeReaderTest, RowsOfIDsReadInRangesAreThoseOfOneConnection)
{
    const struct {
        const char* why;
        const char* ids;
        int ranges;                                   // connections the rows come from
    } cases[] = {
        {"every id, some twice", "SELECT id FROM shelf UNION ALL SELECT id FROM shelf WHERE id % 7 = 0", 8},
        {"dense, ids without rows among them", "SELECT id FROM shelf WHERE id % 3 = 0 UNION ALL SELECT 3005 UNION ALL SELECT 9000", 8},
        {"sparse: many slices of look-ups", "SELECT id FROM shelf WHERE id % 20 = 1", 8},
        {"too few for more than one range", "SELECT id FROM shelf WHERE id < 40", 1},
        {"ids in a column of another name, some below and above the table's",
         "SELECT id - 5 AS n FROM shelf WHERE id % 4 = 0 UNION ALL SELECT 9999", 8},
        {"ids that are no integers, a limit over the whole statement",
         "SELECT CAST(id AS TEXT) FROM shelf WHERE id < 500 UNION ALL SELECT id * 1.0 FROM shelf "
         "UNION ALL SELECT NULL UNION ALL SELECT id FROM (SELECT id FROM shelf ORDER BY title LIMIT 700)", 8},
        {"two columns: read on one connection", "SELECT id, title FROM shelf WHERE id % 2 = 0", 1},
        {"none", "SELECT id FROM shelf WHERE id < 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString ids = QString::fromUtf8(c.ids);
        ZNTDBRowList expected;
        {
            const ScopedRowsPerRange oneConnection(0);
            expected = db->fetchRowsWithIDs(QStringLiteral("shelf"), ids, {});
        }
        const ScopedRowsPerRange ranges(100);
        const ZNTDBRowList rows = db->fetchRowsWithIDs(QStringLiteral("shelf"), ids, {});
        EXPECT_EQ(db->error(), 0);
        expectSameRows(rows, expected);
        EXPECT_EQ(shapesOf(rows), std::min(c.ranges, ZNTDBRangeReader::rangesFor(3000)));
        EXPECT_FALSE(db->connection()->inTransaction());
    }
}

// The ranges' connections are kept between reads: a read after another
// connection's commit sees it, whether the commit came while they were
// idle or between reads of a search; and they close with the caller's
// connection (the last one to close removes the file's log).
TEST_F(RangeReaderTest, KeptConnectionsSeeEveryCommitAndCloseWithTheirCaller)
{
    const ScopedRowsPerRange ranges(100);
    const QString ids = QStringLiteral("SELECT id FROM shelf WHERE title LIKE 'Book%'");
    const auto titles = [&] {
        QStringList found;
        const ZNTDBRowList rows = db->fetchRowsWithIDs(QStringLiteral("shelf"), ids, {});
        EXPECT_GT(shapesOf(rows), 1);
        for (const ZNTDBRow& row : rows)
            found.append(row.text(row.shape()->indexOf(QStringLiteral("title"))));
        return found;
    };
    const QStringList before = titles();
    ASSERT_FALSE(before.isEmpty());
    const TestDbRef other = open();
    const struct {
        const char* why;
        const char* change;
    } changes[] = {
        {"a title changed", "UPDATE shelf SET title = 'Booked ' || id WHERE id = 2990"},
        {"books added at the end", "INSERT INTO shelf (id, title) VALUES (3100, 'Book new'), (3101, 'Book newer')"},
        {"books removed from every range", "DELETE FROM shelf WHERE id % 9 = 0"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.why);
        exec(other, QString::fromUtf8(c.change));
        ZNTDBRowList expected;
        {
            const ScopedRowsPerRange oneConnection(0);
            expected = db->fetchRowsWithIDs(QStringLiteral("shelf"), ids, {});
        }
        expectSameRows(db->fetchRowsWithIDs(QStringLiteral("shelf"), ids, {}), expected);
    }
    EXPECT_NE(titles(), before);

    // The kept connections read the file too: once the caller's closes,
    // nothing holds it open, and the last closing takes the log away.
    other->connection()->close();
    const QString log = dbPath() + QStringLiteral("-wal");
    ASSERT_TRUE(QFileInfo::exists(log));
    db->connection()->close();
    EXPECT_FALSE(QFileInfo::exists(log));
}

// The reader's check: a commit of any other connection between the
// reader's opening and the end of its reading makes it answer false, the
// rows untouched; without one, every range's rows in order.
TEST_F(RangeReaderTest, ACommitWhileTheRangesAreReadIsNoAnswer)
{
    const ScopedRowsPerRange ranges(100);
    const QString sql = QStringLiteral("SELECT * FROM shelf WHERE rowid BETWEEN ? AND ?");
    const std::vector<std::vector<QVariantList>> parts = {{QVariantList{0, 999}},
                                                          {QVariantList{1000, 1999}, QVariantList{2000, 2499}},
                                                          {QVariantList{2500, 9999}}};
    const ZNTDBRowList all = db->fetchRows(QStringLiteral("SELECT * FROM shelf"));
    {
        ZNTDBRangeReader reader(*db->connection());
        ASSERT_TRUE(reader.isOpen());
        ZNTDBRowList rows;
        ASSERT_TRUE(reader.read(sql, parts, rows));
        expectSameRows(rows, all);
        EXPECT_EQ(shapesOf(rows), 3);
    }
    const TestDbRef other = open();
    const struct {
        const char* why;
        TestDbRef writer;
        const char* title;
    } writers[] = {{"another controller's connection", other, "changed"}, {"the reader's own caller", db, "again"}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.why);
        ZNTDBRangeReader reader(*db->connection());
        ASSERT_TRUE(reader.isOpen());
        exec(w.writer, QStringLiteral("UPDATE shelf SET title = '%1' WHERE id = 2500").arg(QString::fromUtf8(w.title)));
        ASSERT_EQ(scalar(db, QStringLiteral("SELECT title FROM shelf WHERE id = 2500")).toString(), QString::fromUtf8(w.title));
        ZNTDBRowList rows{ZNTDBRow()};
        EXPECT_FALSE(reader.read(sql, parts, rows));
        EXPECT_EQ(rows.size(), 1);
    }
}

// No reader where its connections could not see what the caller sees, and
// no answer for columns that need more than their plain values.
TEST_F(RangeReaderTest, NoReaderInATransactionInMemoryOrForColumnsNotPlain)
{
    const ScopedRowsPerRange ranges(100);
    ASSERT_TRUE(db->connection()->begin());
    EXPECT_FALSE(ZNTDBRangeReader(*db->connection()).isOpen());
    EXPECT_EQ(ZNTDBRangeReader::rowIDs(*db->connection(), QStringLiteral("shelf")).span(), 0);
    ASSERT_TRUE(db->connection()->rollback());

    const auto memory = SQLiteConnection::create();
    ASSERT_TRUE(memory->openMemory());
    EXPECT_FALSE(ZNTDBRangeReader(*memory).isOpen());

    {
        const ScopedRowsPerRange none(0);
        EXPECT_FALSE(ZNTDBRangeReader(*db->connection()).isOpen());
    }

    // The fixture's books hold a blob column: read on one connection instead.
    exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                            "INSERT INTO resource (id, title, notes) SELECT i, 'B' || i, x'01' FROM n"));
    ZNTDBRangeReader reader(*db->connection());
    ASSERT_TRUE(reader.isOpen());
    ZNTDBRowList rows;
    EXPECT_FALSE(reader.read(QStringLiteral("SELECT * FROM resource WHERE rowid BETWEEN ? AND ?"),
                             {{QVariantList{0, 499}}, {QVariantList{500, 2000}}}, rows));
    EXPECT_TRUE(rows.isEmpty());
    const ZNTDBRowList expected = db->fetchRows(QStringLiteral("SELECT * FROM resource ORDER BY id"));
    expectSameRows(db->fetchRowsWithIDs(QStringLiteral("resource"), QStringLiteral("SELECT id FROM resource"), {}),
                   expected);
}

// Each part of a read runs on the connection the same part had in the read
// before (its mapping of the file holds the pages such a part reads), every
// part on a connection of its own, whether the next read has fewer or more
// parts and whether another connection committed in between.
TEST_F(RangeReaderTest, EachPartKeepsItsConnectionFromReadToRead)
{
    const ScopedRowsPerRange ranges(100);
    const QString sql = QStringLiteral("SELECT count(*) FROM shelf WHERE rowid % ? = 0");
    const auto connectionsOfParts = [&](int parts) {
        std::vector<const SQLiteConnection*> used(size_t(parts), nullptr);
        ZNTDBRangeReader reader(*db->connection());
        EXPECT_TRUE(reader.isOpen());
        EXPECT_TRUE(reader.run(parts, [&](int part, SQLiteConnection& own) {
            used[size_t(part)] = &own;
            const SQLiteRecordSetRef rows = own.select(sql, {part + 2});
            return rows && !rows->atEnd();
        }));
        EXPECT_EQ(&reader.connection(), used.front());
        return used;
    };
    const std::vector<const SQLiteConnection*> first = connectionsOfParts(5);
    EXPECT_EQ(std::set<const SQLiteConnection*>(first.cbegin(), first.cend()).size(), first.size());
    const TestDbRef other = open();
    const struct {
        const char* why;
        int parts;
        const char* change;
    } reads[] = {
        {"the same parts again", 5, nullptr},
        {"fewer parts", 3, nullptr},
        {"after another connection's commit", 5, "UPDATE shelf SET title = 'moved' WHERE id = 20"},
        {"more parts than before", 7, nullptr},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.why);
        if (r.change)
            exec(other, QString::fromUtf8(r.change));
        const std::vector<const SQLiteConnection*> used = connectionsOfParts(r.parts);
        EXPECT_EQ(std::set<const SQLiteConnection*>(used.cbegin(), used.cend()).size(), used.size());
        for (size_t part = 0; part < std::min(used.size(), first.size()); ++part)
            EXPECT_EQ(used[part], first[part]) << "part " << part;
    }
}
