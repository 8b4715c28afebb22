#include "DbTestFixture.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "support/OpenFiles.h"
#include "support/SortTable.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

using namespace ZNTDatabaseLib;

class SQLiteConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("c.db"));
        ASSERT_TRUE(c->createFile(path, 0, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT);")));
    }
    qint64 count(const SQLiteConnectionRef& on)
    {
        const auto rows = on->select(QStringLiteral("SELECT count(*) FROM t"));
        return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
    }
    QTemporaryDir dir;
    QString path;
    SQLiteConnectionRef c = SQLiteConnection::create();
};

TEST_F(SQLiteConnectionTest, RunsExactlyOneStatementWithItsValues)
{
    ASSERT_TRUE(c->execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {QStringLiteral("a'); DROP TABLE t; --")}));
    EXPECT_FALSE(c->execute(QStringLiteral("DELETE FROM t; DROP TABLE t")));
    EXPECT_EQ(c->errorCode(), 21);                       // SQLITE_MISUSE: refused whole
    EXPECT_EQ(count(c), 1);
    EXPECT_FALSE(c->execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {}));
    EXPECT_EQ(c->errorCode(), 25);                       // SQLITE_RANGE: a value missing
    EXPECT_TRUE(c->execute(QStringLiteral("SELECT 1;  ")));   // a trailing semicolon is no statement
    const auto rows = c->select(QStringLiteral("SELECT x FROM t"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->value(0).toString(), QStringLiteral("a'); DROP TABLE t; --"));
}

TEST_F(SQLiteConnectionTest, NestsSavepoints)
{
    {
        SQLiteConnection::Savepoint outer(*c);
        ASSERT_TRUE(outer.isActive());
        c->execute(QStringLiteral("INSERT INTO t (x) VALUES ('kept')"));
        {
            SQLiteConnection::Savepoint inner(*c);
            c->execute(QStringLiteral("INSERT INTO t (x) VALUES ('undone')"));
        }                                                 // not released: undone
        EXPECT_TRUE(c->inTransaction());
        EXPECT_TRUE(outer.release());
    }
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(count(c), 1);
}

// An undo given to a frame runs once, when that frame or any frame around it
// is undone (a frame released inside another hands it on), never after the
// outermost frame is released.
TEST_F(SQLiteConnectionTest, AFramesUndoRunsWithWhicheverFrameAroundItIsUndone)
{
    struct Case {
        const char* what;
        bool innerReleased;
        bool outerReleased;
        int runs;
    };
    for (const Case& r : {Case{"both released", true, true, 0}, Case{"the outer undone", true, false, 1},
                          Case{"the inner undone", false, true, 1}, Case{"both undone", false, false, 1}}) {
        SCOPED_TRACE(r.what);
        int runs = 0;
        {
            SQLiteConnection::Savepoint outer(*c);
            ASSERT_TRUE(outer.isActive());
            {
                SQLiteConnection::Savepoint inner(*c);
                c->undoOnRollback([&runs] { ++runs; });
                if (r.innerReleased)
                    ASSERT_TRUE(inner.release());
            }
            EXPECT_EQ(runs, r.innerReleased ? 0 : 1);
            if (r.outerReleased)
                ASSERT_TRUE(outer.release());
        }
        EXPECT_EQ(runs, r.runs);
    }
    int stray = 0;
    c->undoOnRollback([&stray] { ++stray; });        // no frame open: never run
    {
        SQLiteConnection::Savepoint later(*c);
    }
    EXPECT_EQ(stray, 0);
    EXPECT_FALSE(c->inTransaction());
}

// A long frame over many short-lived objects (a save of many books, a
// slice at a time) keeps the undos of those alive only: the others say they
// lapsed and go, and with them what they held.
TEST_F(SQLiteConnectionTest, ALongFrameLetsGoOfUndosWhoseObjectsAreGone)
{
    const auto held = std::make_shared<int>(0);       // every undo holds it while kept
    std::vector<std::shared_ptr<int>> alive;
    int runs = 0;
    {
        SQLiteConnection::Savepoint outer(*c);
        ASSERT_TRUE(outer.isActive());
        for (int slice = 0; slice < 30; ++slice) {
            SQLiteConnection::Savepoint inner(*c);
            for (int i = 0; i < 100; ++i) {
                auto object = std::make_shared<int>(slice * 100 + i);
                const std::weak_ptr<int> weak = object;
                c->undoOnRollback([weak, held, &runs] {
                    if (const auto kept = weak.lock()) {
                        *kept = -1;
                        ++runs;
                    }
                }, [weak] { return weak.expired(); });
                if (i % 10 == 0)
                    alive.push_back(object);     // one in ten outlives its slice
            }
            ASSERT_TRUE(inner.release());
        }
        // 3,000 undos asked for, 300 of them for objects still alive: those
        // and at most the few since the last sweep are held.
        EXPECT_LT(held.use_count() - 1, 1500);
    }
    // Rolled back: every object alive is given back.
    EXPECT_EQ(runs, 300);
    for (const auto& object : alive)
        EXPECT_EQ(*object, -1);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(c->inTransaction());
}

TEST_F(SQLiteConnectionTest, ASecondConnectionReadsWhileTheFirstWrites)
{
    EXPECT_EQ(c->journalMode(), QStringLiteral("wal"));
    c->execute(QStringLiteral("INSERT INTO t (x) VALUES ('a'), ('b')"));
    auto reader = SQLiteConnection::create();
    ASSERT_TRUE(reader->openFile(path));
    // A read in progress: with a rollback journal it would keep the writer
    // from committing; in WAL mode both go on.
    const auto reading = reader->select(QStringLiteral("SELECT x FROM t ORDER BY id"));
    ASSERT_TRUE(reading);
    ASSERT_TRUE(c->begin());
    ASSERT_TRUE(c->execute(QStringLiteral("INSERT INTO t (x) VALUES ('c')")));
    EXPECT_TRUE(c->commit()) << qPrintable(c->errorMessage());
    EXPECT_TRUE(reading->moveNext());
    EXPECT_EQ(reading->value(0).toString(), QStringLiteral("b"));
    EXPECT_FALSE(reading->moveNext());                    // its snapshot ends before the new row
    EXPECT_EQ(count(reader), 3);
}

TEST_F(SQLiteConnectionTest, RewindsByRunningTheStatementAgain)
{
    c->execute(QStringLiteral("INSERT INTO t (x) VALUES ('a'), ('b')"));
    const auto rows = c->select(QStringLiteral("SELECT x FROM t ORDER BY id"));
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->atFirstRow());
    EXPECT_TRUE(rows->moveNext());
    EXPECT_FALSE(rows->moveNext());
    EXPECT_TRUE(rows->atEnd());
    EXPECT_TRUE(rows->moveFirst());
    EXPECT_EQ(rows->value(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(rows->value(QStringLiteral("X")).toString(), QStringLiteral("a"));
    rows->close();
    EXPECT_TRUE(rows->atEnd());
    EXPECT_FALSE(rows->value(0).isValid());
}

TEST_F(SQLiteConnectionTest, AnotherThreadStopsARunningQuery)
{
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
    QThread* worker = QThread::create([this, &result, &done] {
        // Far too long to finish by itself within the test.
        const auto rows = c->select(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) "
            "SELECT count(*) FROM n"));
        result = rows ? 0 : c->errorCode();
        done = true;
    });
    worker->start();
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 30000) {
        c->interrupt();
        QThread::msleep(20);
    }
    worker->wait();
    delete worker;
    EXPECT_EQ(result, 9);                                // SQLITE_INTERRUPT
}

// The statements a connection caches for itself (transactions, savepoints,
// repeated reads) must not keep it open: its file closes with its last
// holder. A cached statement handed out holds it like a prepared one.
TEST_F(SQLiteConnectionTest, TheFileClosesWithTheLastHolderNotWithTheCache)
{
    ASSERT_TRUE(c->begin());
    {
        SQLiteConnection::Savepoint frame(*c);
        ASSERT_TRUE(c->execute(QStringLiteral("INSERT INTO t (x) VALUES ('a')")));
        ASSERT_TRUE(frame.release());
    }
    ASSERT_TRUE(c->commit());
    const QString countText = QStringLiteral("SELECT count(*) FROM t");
    SQLiteStatement counting = c->cachedStatement(countText);
    auto rows = counting.select();
    ASSERT_TRUE(rows && !rows->atEnd());
    ASSERT_FALSE(openFilesUnder(dir.path()).isEmpty());

    const std::weak_ptr<SQLiteConnection> held = c;
    c.reset();
    ASSERT_FALSE(held.expired()) << "the statement handed out keeps its connection";
    EXPECT_EQ(rows->value(0).toLongLong(), 1);
    rows.reset();
    rows = counting.select();
    ASSERT_TRUE(rows && !rows->atEnd());
    EXPECT_EQ(rows->value(0).toLongLong(), 1);
    counting = SQLiteStatement();
    ASSERT_FALSE(held.expired()) << "and so does a record set of it";
    rows.reset();
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(openFilesUnder(dir.path()).isEmpty()) << openFilesUnder(dir.path()).join(u',').toStdString();

    // The same through a cached statement only, as a library's own use leaves it.
    c = SQLiteConnection::create();
    ASSERT_TRUE(c->openFile(path));
    ASSERT_TRUE(c->cachedStatement(countText).execute());
    ASSERT_TRUE(c->begin() && c->commit());
    c.reset();
    EXPECT_TRUE(openFilesUnder(dir.path()).isEmpty()) << openFilesUnder(dir.path()).join(u',').toStdString();
}

TEST_F(SQLiteConnectionTest, StatementsDieWithTheHandleTheyWereMadeOn)
{
    SQLiteStatement insert = c->prepare(QStringLiteral("INSERT INTO t (x) VALUES (?)"));
    const auto rows = c->select(QStringLiteral("SELECT 1"));
    const QString other = dir.filePath(QStringLiteral("other.db"));
    ASSERT_TRUE(c->openFile(other, true));
    ASSERT_TRUE(c->execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT)")));
    // Made on the first file: they must not run on the second.
    EXPECT_FALSE(insert.execute({QStringLiteral("x")}));
    EXPECT_EQ(c->errorCode(), 21);
    EXPECT_TRUE(rows->isClosed());
    EXPECT_FALSE(rows->moveFirst());
    EXPECT_EQ(count(c), 0);
}

// fv_bit tests one bit of a blob: bit n is bit n % 8 of byte n / 8; anything
// outside the blob, or arguments of another kind, is 0.
TEST_F(SQLiteConnectionTest, EveryConnectionTestsBitsOfABlob)
{
    const QByteArray bits("\x05\x80", 2);                // bits 0, 2 and 15
    struct Row { const char* why; QVariant blob; QVariant n; qint64 expected; };
    const Row rows[] = {
        {"bit 0 set", bits, 0, 1},
        {"bit 1 clear", bits, 1, 0},
        {"bit 2 set", bits, 2, 1},
        {"last bit of the second byte", bits, 15, 1},
        {"past the blob", bits, 16, 0},
        {"far past the blob", bits, qint64(1) << 40, 0},
        {"negative", bits, -1, 0},
        {"an empty blob", QByteArray(), 0, 0},
        {"a text is no set", QStringLiteral("\x05"), 0, 0},
        {"NULL set", QVariant(), 0, 0},
        {"NULL number", bits, QVariant(), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto result = c->select(QStringLiteral("SELECT fv_bit(?, ?)"), {r.blob, r.n});
        ASSERT_TRUE(result) << qPrintable(c->errorMessage());
        EXPECT_EQ(result->value(0).toLongLong(), r.expected);
    }
    // A file opened again has it too.
    auto reader = SQLiteConnection::create();
    ASSERT_TRUE(reader->openFile(path));
    const auto result = reader->select(QStringLiteral("SELECT fv_bit(x'02', 1)"));
    ASSERT_TRUE(result) << qPrintable(reader->errorMessage());
    EXPECT_EQ(result->value(0).toLongLong(), 1);
}

// Every connection, however it is opened, orders texts as the lists show them.
TEST_F(SQLiteConnectionTest, EveryConnectionHasTheDisplayCollation)
{
    ScopedCollationLocale rules(QLocale(QLocale::German));
    for (const QString& text : SortTable::stored())
        ASSERT_TRUE(c->execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {text}));
    const QString sql = QStringLiteral("SELECT x FROM t ORDER BY ") + TextCollation::sqlOrder(QStringLiteral("x"));
    const auto ordered = [&sql](const SQLiteConnectionRef& on) {
        QStringList texts;
        const auto rows = on->select(sql);
        for (; rows && !rows->atEnd(); rows->moveNext())
            texts.append(rows->value(0).toString());
        return SortTable::compared(texts);
    };
    const SQLiteConnectionRef reader = SQLiteConnection::create();
    ASSERT_TRUE(reader->openFileReadOnly(path, false));
    const SQLiteConnectionRef memory = SQLiteConnection::create();
    ASSERT_TRUE(memory->openMemory(0, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT);")));
    for (const QString& text : SortTable::reversed(SortTable::stored()))
        ASSERT_TRUE(memory->execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {text}));
    EXPECT_EQ(ordered(c), SortTable::compared(SortTable::shown()));
    EXPECT_EQ(ordered(reader), SortTable::compared(SortTable::shown()));
    EXPECT_EQ(ordered(memory), SortTable::compared(SortTable::shown()));
}

// A checkpoint empties the write-ahead log, which SQLite itself removes only
// at the close of the file's last connection; without waiting it gives up
// at once while another connection reads through the log, keeping it.
TEST_F(SQLiteConnectionTest, ACheckpointEmptiesTheLogAndWaitsForAReaderOnlyWhenAsked)
{
    const QString log = path + QStringLiteral("-wal");
    const auto fill = [](const SQLiteConnectionRef& on) {
        ASSERT_TRUE(on->begin());
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(on->execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {QString(3000, QChar(u'a' + i % 26))}));
        ASSERT_TRUE(on->commit());
    };
    auto other = SQLiteConnection::create();
    ASSERT_TRUE(other->openFile(path));
    c->setBusyTimeout(5);

    fill(c);
    ASSERT_GT(QFileInfo(log).size(), 50 * 3000);
    EXPECT_TRUE(c->checkpointLog(false)) << c->errorMessage().toStdString();
    EXPECT_EQ(QFileInfo(log).size(), 0);

    fill(c);
    const qint64 filled = QFileInfo(log).size();
    {
        const auto reading = other->select(QStringLiteral("SELECT x FROM t"));
        ASSERT_TRUE(reading && !reading->atEnd());
        QElapsedTimer checkpoint;
        checkpoint.start();
        EXPECT_FALSE(c->checkpointLog(false));
        EXPECT_EQ(c->errorCode(), 5);                     // SQLITE_BUSY
        EXPECT_LT(checkpoint.elapsed(), 2000) << "it waited for the reader";
        EXPECT_EQ(QFileInfo(log).size(), filled) << "the reader's pages stay";
    }
    EXPECT_TRUE(c->checkpointLog(true));
    EXPECT_EQ(QFileInfo(log).size(), 0);
    EXPECT_EQ(count(other), 100);
}
