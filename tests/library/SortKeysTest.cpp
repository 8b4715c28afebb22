// The books' stored sort keys: every write of a sort text writes its key,
// the lists read by the keys give the books in the order the collation
// gives, an older library gets its keys when it opens, and keys that may be
// stale (another language, a write that left them out) are never used until
// they are made anew, in one frame, on a worker.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/BookSortTexts.h"
#include "library/LibraryBookLists.h"
#include "library/LibrarySortKeyJob.h"
#include "library/LibrarySortKeys.h"
#include "support/SameResultTables.h"
#include "support/SortTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace {

QList<qint64> bookIDsOf(const QList<AppBookRef>& books)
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
    bool current() { return LibrarySortKeys(*db->connection().sqlite()).areCurrent(); }

    // The ids whose stored key is not the key of their sort text (the empty
    // blob for none), or that have no key, or keys of no book.
    QList<qint64> keysUnlikeTheirTexts() const
    {
        QList<qint64> wrong;
        const auto rows = plain()->select(QStringLiteral(
            "SELECT r.id, r.sort, k.sortKey, k.id IS NULL FROM resource r LEFT JOIN resource_sort_key k ON k.id = r.id "
            "UNION ALL SELECT id, NULL, NULL, 1 FROM resource_sort_key WHERE id NOT IN (SELECT id FROM resource) "
            "ORDER BY 1"));
        EXPECT_NE(rows, nullptr);
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext()) {
            const QByteArray expected =
                rows->isNull(1) ? QByteArray("") : TextCollation::sortKey(rows->value(1).toString());
            const bool right = rows->value(3).toInt() == 0 && !rows->isNull(2) && rows->bytes(2) == expected;
            if (!right)
                wrong.append(rows->value(0).toLongLong());
        }
        return wrong;
    }
    QVariantList storedKeys() const { return rawColumn(QStringLiteral("SELECT sortKey FROM resource_sort_key ORDER BY id")); }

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
        EXPECT_EQ(bookIDsOf(db->listOfBooks(BookDetail::Basic)), expected);
        const std::vector<qint64> ids = LibraryBookLists(*db).listOfBookIDs();
        EXPECT_EQ(QList<qint64>(ids.begin(), ids.end()), expected);
        if (bothForms)
            EXPECT_EQ(bookIDsOf(db->listOfBooks(BookDetail::Full)), expected);
        const qsizetype n = expected.size();
        for (const auto& [first, count] : {std::pair<qsizetype, qsizetype>{0, 3}, {2, 5}, {n - 2, 10}, {0, n}}) {
            SCOPED_TRACE(QStringLiteral("screenful %1 of %2").arg(first).arg(count).toStdString());
            EXPECT_EQ(bookIDsOf(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, first, count)), expected.mid(first, count));
            if (bothForms)
                EXPECT_EQ(bookIDsOf(LibraryBookLists(*db).listOfBooks(BookDetail::Full, first, count)), expected.mid(first, count));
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

TEST_F(SortKeysTest, OrderedReadsWalkTheKeysIndex)
{
    addAll(kTitles);
    ASSERT_TRUE(current());
    // A screenful and the whole list of ids: the index in order, no sort.
    const QString screenful = QStringLiteral("SELECT r.* FROM ") + QLatin1String(LibrarySortKeys::kOrderedRows)
        + QStringLiteral(" ORDER BY k.sortKey, k.id LIMIT 60 OFFSET 5");
    for (const QString& sql : {screenful, QStringLiteral("SELECT id FROM resource_sort_key ORDER BY sortKey, id")}) {
        SCOPED_TRACE(sql.toStdString());
        // The plan's steps (the fourth column of EXPLAIN QUERY PLAN).
        QStringList steps;
        for (const QVariant& step : rawColumn(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, 3))
            steps.append(step.toString());
        const QString plan = steps.join(u'\n');
        EXPECT_TRUE(plan.contains(QLatin1String("resource_sort_key_idx"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
    }
    // The books' own rows are read as they were: no key travels with them.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT count(*) FROM pragma_table_info('resource') WHERE name LIKE '%key%'")),
              QVariantList{0});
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
        {"a sort text changed with the statement's other columns",
         "UPDATE resource SET sort = 'Zzz', title = title, status = status WHERE id = 2", true},
        {"a sort text changed alone", "UPDATE resource SET sort = 'aaa' WHERE id = 3", true},
        {"a sort text written unchanged", "UPDATE resource SET sort = sort WHERE id = 4", false},
        {"other columns", "UPDATE resource SET status = 8, title = 'Other'", false},
        {"a new row without a sort text", "INSERT INTO resource (title) VALUES ('Nameless')", false},
        {"a sort text cleared", "UPDATE resource SET sort = NULL WHERE id = 6", false},
        {"a book removed", "DELETE FROM resource WHERE id = 7", false},
        {"a book's id changed", "UPDATE resource SET id = 900 WHERE id = 8", true},
        // Ids far apart: the whole list finds the rows of the keys' ids by a search.
        {"a new row of a far id", "INSERT INTO resource (id, title, sort) VALUES (5000000, 'Far', 'Middle')", true},
    };
    addAll(kTitles);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(current());
        rawExec(QString::fromUtf8(r.sql));
        EXPECT_EQ(current(), !r.stale);
        if (!r.stale)
            EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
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
                           "DROP TRIGGER resource_sort_key_delete; DROP TABLE resource_sort_key_rules;"
                           "DROP TABLE resource_sort_key; DROP INDEX location_label_idx;"
                           "INSERT INTO resource (title, sort) VALUES ('Later', 'Later'), ('Last', NULL);"
                           "DELETE FROM resource WHERE id = 3;"
                           "PRAGMA user_version = 5;"));
    EXPECT_EQ(plain()->select(QStringLiteral("SELECT sortKey FROM resource_sort_key")), nullptr);
    db = reopen();
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(current());
    EXPECT_EQ(keysUnlikeTheirTexts(), QList<qint64>());
    expectListsInOrder();
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE name = 'location_label_idx'")),
              QVariantList{QStringLiteral("location")});
    // A file whose version was set back with its keys kept opens too.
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
            EXPECT_FALSE(LibrarySortKeys(*db->connection().sqlite()).rebuild([&](qint64 done, qint64 total) {
                return atTheEnd ? done < total : false;
            }));
            EXPECT_FALSE(current());
            EXPECT_EQ(storedKeys(), english);
        }
        ASSERT_TRUE(LibrarySortKeys(*db->connection().sqlite()).rebuild());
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

// The titles' ranks read from the stored keys order the books as ranks of
// the titles made by the collation do: the same relation between every two
// books, whether a book's sort text is its title or not (another text, none,
// an empty one) and whatever its title (equal to another's but for letter
// case, empty, none). Without current keys there are none.
TEST_F(SortKeysTest, TitleRanksFromTheStoredKeysOrderAsTheCollationDoes)
{
    QList<AppBookRef> stored = addAll(kTitles);
    const auto id = [&](int i) { return stored.at(i)->resource()->id(); };
    const struct {
        const char* sql;
        int book;
    } changes[] = {
        {"UPDATE resource SET sort = 'aaa first by its sort text' WHERE id = ?", 0},
        {"UPDATE resource SET sort = 'Book 2' WHERE id = ?", 1},     // the sort text of another book's title
        {"UPDATE resource SET sort = NULL WHERE id = ?", 2},
        {"UPDATE resource SET sort = '' WHERE id = ?", 3},
        {"UPDATE resource SET title = '', sort = '' WHERE id = ?", 7},
        {"UPDATE resource SET title = NULL, sort = NULL WHERE id = ?", 8},
        {"UPDATE resource SET title = NULL WHERE id = ?", 9},
        {"UPDATE resource SET title = 'BOOK 2', sort = 'BOOK 2' WHERE id = ?", 12},
    };
    for (const auto& change : changes)
        ASSERT_TRUE(db->connection().sqlite()->execute(QString::fromLatin1(change.sql), {id(change.book)}));
    // The triggers left the changed keys to be made: made as a write of the program would.
    ASSERT_TRUE(LibrarySortKeys(*db->connection().sqlite()).rebuild());
    ASSERT_TRUE(current());

    const BookSortTexts titles = BookSortTexts::readTitles(*db);
    std::vector<QStringView> texts;
    for (qsizetype at = 0; at < titles.count(); ++at)
        texts.push_back(titles.text(at));
    const std::vector<quint32> expected = TextCollation::ranks(std::span<const QStringView>(texts));
    const std::optional<ValuesById> ranks = BookSortTexts::readTitleRanks(*db);
    ASSERT_TRUE(ranks.has_value());
    const auto sign = [](qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (qsizetype a = 0; a < titles.count(); ++a) {
        const quint32 rankA = ranks->value(titles.id(a));
        ASSERT_NE(rankA, ValuesById::kNone) << titles.text(a).toString().toStdString();
        EXPECT_EQ(rankA == 0, titles.text(a).isEmpty()) << titles.text(a).toString().toStdString();
        for (qsizetype b = 0; b < titles.count(); ++b)
            EXPECT_EQ(sign(qint64(rankA) - qint64(ranks->value(titles.id(b)))),
                      sign(qint64(expected[size_t(a)]) - qint64(expected[size_t(b)])))
                << "\"" << titles.text(a).toString().toStdString() << "\" against \""
                << titles.text(b).toString().toStdString() << "\"";
    }

    rules.reset();
    rules.emplace(QLocale(QLocale::Swedish));
    ASSERT_FALSE(current());
    EXPECT_FALSE(BookSortTexts::readTitleRanks(*db).has_value());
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
