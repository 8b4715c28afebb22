// The books' stored sort keys: every write of a sort text writes its key,
// the lists read by the keys give the books in the order the collation
// gives, an older library gets its keys when it opens, and keys that may be
// stale (another language, a write that left them out) are never used until
// they are made anew, in one frame, on a worker.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/LibraryBookLists.h"
#include "library/LibrarySortKeyJob.h"
#include "library/LibrarySortKeys.h"
#include "support/SameResultTables.h"
#include "support/SortTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace {

QList<qint64> idsOf(const QList<AppBookRef>& books)
{
    QList<qint64> ids;
    for (const AppBookRef& book : books)
        ids.append(book ? book->resource()->id() : -1);
    return ids;
}

// Titles whose order tells the rules apart: letter case, accents, numbers,
// punctuation, the same text twice, an empty one, other scripts, and the
// letters Swedish and Turkish put elsewhere than English does.
const QStringList kTitles = {
    QStringLiteral("Zürich Nights"), QStringLiteral("Österreich"), QStringLiteral("Peru"), QStringLiteral("ober"),
    QStringLiteral("Book 10"), QStringLiteral("Book 2"), QStringLiteral("book 2"), QStringLiteral("Résumé"),
    QStringLiteral("resume"), QStringLiteral("co-op"), QStringLiteral("coop"), QStringLiteral("日本"),
    QStringLiteral("Москва"), QStringLiteral("ıra"), QStringLiteral("ira"), QStringLiteral("Ira"),
    QStringLiteral("Book 2"), QStringLiteral("!Bang"), QStringLiteral("Æsop"), QStringLiteral("Aesop"),
};

class SortKeysTest : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        rules.emplace(QLocale(QLocale::English));
    }
    void TearDown() override { rules.reset(); }

    AppBookRef add(const QString& title)
    {
        const AppBookRef book = BookBuilder(title).build();
        EXPECT_TRUE(db->updateBooks(book));
        return book;
    }
    QList<AppBookRef> addAll(const QStringList& titles)
    {
        QList<AppBookRef> books;
        for (const QString& title : titles)
            books.append(BookBuilder(title).build());
        EXPECT_TRUE(storeBooks(*db, books));
        return books;
    }
    bool current() { return LibrarySortKeys(*db->connection().connection()).areCurrent(); }

    // The ids whose stored key is not the key of their sort text (NULL for none).
    QList<qint64> keysUnlikeTheirTexts() const
    {
        QList<qint64> wrong;
        const auto rows = plain()->select(QStringLiteral("SELECT id, sort, sortKey FROM resource ORDER BY id"));
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext()) {
            const bool none = rows->isNull(1);
            const bool right = none ? rows->isNull(2)
                                    : !rows->isNull(2) && rows->bytes(2) == TextCollation::sortKey(rows->value(1).toString());
            if (!right)
                wrong.append(rows->value(0).toLongLong());
        }
        return wrong;
    }
    QVariantList storedKeys() const { return rawColumn(QStringLiteral("SELECT sortKey FROM resource ORDER BY id")); }

    // A plain connection to the file: opening the library would make stale
    // keys of a small library anew.
    ZNTDatabaseLib::SQLiteConnectionRef plain() const
    {
        const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
        EXPECT_TRUE(connection->openFile(pathOf(AppDatabase::kDatabaseFileName)));
        return connection;
    }
    void rawExec(const QString& sql) const
    {
        const auto connection = plain();
        ASSERT_TRUE(connection->executeScript(sql)) << connection->errorMessage().toStdString();
    }
    QVariantList rawColumn(const QString& sql, int at = 0) const
    {
        QVariantList values;
        const auto rows = plain()->select(sql);
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
            values.append(rows->value(at));
        return values;
    }

    // The order every list by sort title must give: the collation, texts it
    // finds equal by their bytes, then by id; none first.
    QList<qint64> expectedOrder() const
    {
        QList<qint64> indexed;
        QHash<qint64, QStringList> texts;
        const auto rows = plain()->select(QStringLiteral("SELECT id, sort FROM resource ORDER BY sort, id"));
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext()) {
            indexed.append(rows->value(0).toLongLong());
            texts.insert(indexed.last(), {rows->value(1).toString()});
        }
        return SameResults::referenceSorted(indexed, texts, Qt::AscendingOrder);
    }

    // The whole list (in both forms, unless the library is a large one) and
    // screenfuls of it, against expectedOrder().
    void expectListsInOrder(bool bothForms = true)
    {
        const QList<qint64> expected = expectedOrder();
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(idsOf(db->listOfBooks(BookDetail::Basic)), expected);
        if (bothForms)
            EXPECT_EQ(idsOf(db->listOfBooks(BookDetail::Full)), expected);
        const qsizetype n = expected.size();
        for (const auto& [first, count] : {std::pair<qsizetype, qsizetype>{0, 3}, {2, 5}, {n - 2, 10}, {0, n}}) {
            SCOPED_TRACE(QStringLiteral("screenful %1 of %2").arg(first).arg(count).toStdString());
            EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, first, count)), expected.mid(first, count));
        }
    }

    std::optional<ScopedCollationLocale> rules;
};

} // namespace

TEST_F(SortKeysTest, EveryWriteOfASortTextWritesItsKey)
{
    QList<AppBookRef> stored = addAll(kTitles);
    struct Row {
        const char* why;
        std::function<void()> write;
    };
    const Row rows[] = {
        {"a new book", [&] { stored.append(add(QStringLiteral("The Lantern"))); }},
        {"a list of new books, as an import stores them",
         [&] { stored.append(addAll({QStringLiteral("Item 9"), QStringLiteral("item 10")})); }},
        {"a stored book retitled",
         [&] {
             stored.at(0)->book()->setTitle(QStringLiteral("A Quiet Harbour"));
             stored.at(0)->updateTitleSort();
             ASSERT_TRUE(db->updateBooks(stored.at(0)));
         }},
        {"a sort text set by hand", [&] {
             stored.at(1)->resource()->setSort(QStringLiteral("zz Last"));
             ASSERT_TRUE(db->updateBooks(stored.at(1)));
         }},
        // The book model never leaves a sort text empty: the generic write
        // of a record held apart does.
        {"a sort text emptied by the generic write of the record", [&] {
             const DBResourceRef record = stored.at(2)->resource();
             record->data().setValue(QStringLiteral("sort"), QStringLiteral(""));
             ASSERT_TRUE(db->connection().update(record));
         }},
        {"a sort text cleared by the generic write of the record", [&] {
             const DBResourceRef record = stored.at(3)->resource();
             record->data().setValue(QStringLiteral("sort"), QVariant());
             ASSERT_TRUE(db->connection().update(record));
         }},
        {"a sort text set by the generic write of the record", [&] {
             const DBResourceRef record = stored.at(10)->resource();
             record->data().setValue(QStringLiteral("sort"), QStringLiteral("Ünïcode"));
             ASSERT_TRUE(db->connection().update(record));
         }},
        {"stored books written back as one list, as a change over a selection does", [&] {
             for (int i = 4; i < 9; ++i) {
                 stored.at(i)->book()->setTitle(QStringLiteral("Volume %1").arg(20 - i));
                 stored.at(i)->updateTitleSort();
             }
             ASSERT_TRUE(storeBooks(*db, stored.mid(4, 5)));
         }},
        {"the statuses of every book", [&] {
             QList<QPair<qint64, qint64>> statuses;
             for (const AppBookRef& book : std::as_const(stored))
                 statuses.append({book->resource()->id(), 4});
             ASSERT_TRUE(db->updateBooksStatus(statuses));
         }},
    };
    ASSERT_TRUE(current());                          // a new library's keys are made as it opens
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        r.write();
        EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
        EXPECT_TRUE(current());
        expectListsInOrder();
    }
    // Some book has no sort text at all, one an empty one: both come first.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT count(*) FROM resource WHERE sort IS NULL")).value(0).toInt(), 1);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT count(*) FROM resource WHERE sort = ''")).value(0).toInt(), 1);
}

TEST_F(SortKeysTest, ScreenfulsWalkTheKeysIndex)
{
    addAll(kTitles);
    ASSERT_TRUE(current());
    // The plan's steps (the fourth column of EXPLAIN QUERY PLAN).
    const QVariantList plan = rawColumn(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM resource ORDER BY sortKey, id LIMIT 60"), 3);
    QStringList steps;
    for (const QVariant& step : plan)
        steps.append(step.toString());
    EXPECT_TRUE(steps.join(u'\n').contains(QLatin1String("resource_sortkey_idx"))) << steps.join(u'\n').toStdString();
    EXPECT_FALSE(steps.join(u'\n').contains(QLatin1String("TEMP B-TREE"))) << steps.join(u'\n').toStdString();
}

TEST_F(SortKeysTest, AWriteThatLeavesTheKeyOutMarksTheKeysStale)
{
    // As a program that knows no keys writes: the lists order by the
    // collation at once, and the next open makes the keys anew.
    struct Row {
        const char* why;
        const char* sql;
        bool stale;
    };
    const Row rows[] = {
        {"a new row without a key", "INSERT INTO resource (title, sort) VALUES ('New', 'Aardvark')", true},
        {"a sort text changed, its key written back as read",
         "UPDATE resource SET sort = 'Zzz', sortKey = sortKey WHERE id = 2", true},
        {"a sort text changed alone", "UPDATE resource SET sort = 'aaa' WHERE id = 3", true},
        {"a sort text written unchanged", "UPDATE resource SET sort = sort WHERE id = 4", false},
        {"other columns", "UPDATE resource SET status = 8, title = 'Other'", false},
        {"a new row without a sort text", "INSERT INTO resource (title) VALUES ('Nameless')", false},
    };
    addAll(kTitles);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(current());
        rawExec(QString::fromUtf8(r.sql));
        EXPECT_EQ(current(), !r.stale);
        expectListsInOrder();
        db = reopen();                               // a small library: its keys are made as it opens
        EXPECT_TRUE(current());
        EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
        expectListsInOrder();
    }
}

TEST_F(SortKeysTest, AnOlderLibraryGetsItsKeysWhenItOpens)
{
    addAll(kTitles);
    // As version 5 left it: no key column, no index, no rules, no triggers;
    // and books written since.
    db.reset();
    rawExec(QStringLiteral("DROP TRIGGER resource_sort_key_insert; DROP TRIGGER resource_sort_key_update;"
                           "DROP INDEX resource_sortkey_idx; DROP TABLE resource_sort_key_rules;"
                           "ALTER TABLE resource DROP COLUMN sortKey;"
                           "INSERT INTO resource (title, sort) VALUES ('Later', 'Later'), ('Last', NULL);"
                           "PRAGMA user_version = 5;"));
    EXPECT_EQ(plain()->select(QStringLiteral("SELECT sortKey FROM resource")), nullptr);
    db = reopen();
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(current());
    EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
    expectListsInOrder();
    // A file whose version was set back with its column kept opens too.
    db.reset();
    rawExec(QStringLiteral("UPDATE resource SET sort = 'Earlier' WHERE title = 'Later'; PRAGMA user_version = 5;"));
    db = reopen();
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(current());
    EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
    expectListsInOrder();
}

TEST_F(SortKeysTest, AnotherLanguageOrdersByTheCollationUntilTheKeysAreMadeAnew)
{
    addAll(kTitles);
    ASSERT_TRUE(current());
    const QVariantList english = storedKeys();
    for (const QLocale& language : {QLocale(QLocale::Swedish), QLocale(QLocale::Turkish)}) {
        SCOPED_TRACE(language.name().toStdString());
        rules.reset();
        rules.emplace(language);
        EXPECT_FALSE(current());
        expectListsInOrder();                        // the collation's order, by the old road
        // Stopped at its first report, or at its last: nothing changed.
        for (const bool atTheEnd : {false, true}) {
            EXPECT_FALSE(LibrarySortKeys(*db->connection().connection()).rebuild([&](qint64 done, qint64 total) {
                return atTheEnd ? done < total : false;
            }));
            EXPECT_FALSE(current());
            EXPECT_EQ(storedKeys(), english);
        }
        ASSERT_TRUE(LibrarySortKeys(*db->connection().connection()).rebuild());
        EXPECT_TRUE(current());
        EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
        expectListsInOrder();
        ASSERT_NE(storedKeys(), english);
        // Back in English: the English keys again, made as the library opens.
        rules.reset();
        rules.emplace(QLocale(QLocale::English));
        EXPECT_FALSE(current());
        expectListsInOrder();
        db = reopen();
        EXPECT_TRUE(current());
        EXPECT_EQ(storedKeys(), english);
    }
}

namespace {

// A library too large for its keys to be made as it opens.
class SortKeyJobTest : public SortKeysTest {
protected:
    void SetUp() override
    {
        SortKeysTest::SetUp();
        rawExec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO resource (title, sort) SELECT 'Book ' || i, 'Book ' || (i * 7919 % 6007) FROM n")
                 .arg(LibrarySortKeys::kRebuiltAtOpen + 1000));
        db = reopen();
    }
    struct Heard {
        QList<SortKeysMaking> making;
        QList<SortKeysMade> made;
        int killed = 0;
    };
    // Runs a job on the library's folder until its end; onMaking may kill it.
    Heard run(const std::function<void(LibrarySortKeyJob&)>& onMaking = {})
    {
        Heard heard;
        LibrarySortKeyJob job(db->rootFolder());
        job.reportHandler = [&](const LibrarySortKeyReport& report) {
            std::visit(Overloaded{[&](const SortKeysMaking& r) {
                                      heard.making.append(r);
                                      if (onMaking)
                                          onMaking(job);
                                  },
                                  [&](const SortKeysMade& r) { heard.made.append(r); }},
                       report);
        };
        bool ended = false;
        job.finishedHandler = [&] { ended = true; };
        job.killedHandler = [&] {
            ++heard.killed;
            ended = true;
        };
        job.start();
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(ended);
        return heard;
    }
};

} // namespace

TEST_F(SortKeyJobTest, MakesStaleKeysOnAWorkerWithProgress)
{
    ASSERT_FALSE(current());                         // too many to be made at the open
    expectListsInOrder(false);
    const Heard heard = run();
    ASSERT_EQ(heard.made.size(), 1);
    EXPECT_TRUE(heard.made.first().current);
    EXPECT_EQ(heard.killed, 0);
    ASSERT_GE(heard.making.size(), 2);
    EXPECT_EQ(heard.making.first().done, 0);
    EXPECT_EQ(heard.making.last().done, heard.making.last().total);
    EXPECT_EQ(heard.making.last().total, LibrarySortKeys::kRebuiltAtOpen + 1000);
    EXPECT_TRUE(current());
    EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
    expectListsInOrder(false);
    // Current keys: the next run makes none.
    const Heard again = run();
    EXPECT_TRUE(again.making.isEmpty());
    ASSERT_EQ(again.made.size(), 1);
    EXPECT_TRUE(again.made.first().current);
}

TEST_F(SortKeyJobTest, AKilledJobLeavesTheLibraryAsItWas)
{
    const QVariantList before = storedKeys();
    const Heard heard = run([](LibrarySortKeyJob& job) { job.kill(); });
    EXPECT_EQ(heard.killed, 1);
    EXPECT_TRUE(heard.made.isEmpty());
    EXPECT_FALSE(current());
    EXPECT_EQ(storedKeys(), before);
    expectListsInOrder(false);
    // The file is free for the next run, which makes them.
    const Heard next = run();
    ASSERT_EQ(next.made.size(), 1);
    EXPECT_TRUE(next.made.first().current);
    EXPECT_TRUE(current());
}
