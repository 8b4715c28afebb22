// The quick search's text index: the same books through the index as by
// scanning, never a stale answer, and the migration that adds it to a
// library made before it existed.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"
#include "support/SameResultTables.h"

#include "base/ZNTBundledApp.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "ebook/record/ZNTEBook.h"

#include <QFile>
#include <algorithm>

using namespace ZNTDatabaseLib;

namespace {

// The books of key read by scanning and through the index; both must agree.
QList<qint64> searchBothWays(const AppDatabaseRef& db, const QString& key, bool synopses = false)
{
    const SameResults::BothWays both = SameResults::quickSearchBothWays(db, key, synopses);
    EXPECT_EQ(both.indexed, both.scanned) << "key " << key.toStdString();
    EXPECT_EQ(both.scanError, 0);
    EXPECT_EQ(both.indexError, 0);
    return both.indexed;
}

class SearchIndexTest : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        ASSERT_TRUE(db->hasSearchIndex());
        books = {
            BookBuilder("Dune").genre("Science Fiction").authors({"Frank Herbert"}).series("Dune Chronicles", 1).build(),
            BookBuilder("100% Pure").genre("Essay").build(),
            BookBuilder("L'Avare").genre("Theatre").build(),
            BookBuilder("Snake_Case Tales").genre("Fantasy").series("Hidden Series", 1)
                .description("a wizard's journey").keywords({"magic"}).build(),
            BookBuilder("Élan Vital").genre("Philosophie").build(),
            BookBuilder("Straße der Stadt").genre("Roman").build(),
            BookBuilder("Ärger im Café").genre("Krimi").authors({"Zoë Ångström"}).build(),
            BookBuilder("Quote \"this\" book").genre("Misc").notes({"percent 50% off"}).build(),
            BookBuilder("Lantern Bridge").genre("Travel").build(),
            BookBuilder("東京の夜").genre("Poetry").build(),
            // The two characters outside ASCII whose folded forms are ASCII
            // letters: the index folds them, LIKE does not.
            BookBuilder("Kaſtle Deep").genre("Physics").build(),
            BookBuilder("Absolute 300K").genre("Physics").build(),
            BookBuilder("Northanger Walks").genre("Walking").authors({"Jane Auſten"}).build(),
        };
        books[2]->book()->setType(QStringLiteral("comic"));
        books[8]->book()->setType(QStringLiteral("Anthology"));   // a label: stored as its code
        ASSERT_TRUE(storeBooks(*db, books));
    }
    QList<AppBookRef> books;
};

} // namespace

TEST_F(SearchIndexTest, TheIndexSelectsTheBooksAScanSelects)
{
    for (const SameResults::IndexKeyRow& r : SameResults::indexKeyRows()) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(searchBothWays(db, QString::fromUtf8(r.key), r.synopses), r.ids);
    }
    // Keys of one and two characters are scanned either way.
    for (const QString& key : SameResults::shortKeys())
        searchBothWays(db, key);
    // The index is really asked for a key of three characters or more.
    EXPECT_TRUE(QuickSearchQuery(QStringLiteral("dune"), false).statement(QuickSearchQuery::indexesOf(*db)).sql.contains(QStringLiteral("MATCH")));
    EXPECT_FALSE(QuickSearchQuery(QStringLiteral("du"), false).statement(QuickSearchQuery::indexesOf(*db)).sql.contains(QStringLiteral("MATCH")));
    EXPECT_TRUE(QuickSearchQuery(QStringLiteral("herbert"), false).statement(QuickSearchQuery::indexesOf(*db)).sql.contains(
        QStringLiteral("contributor_search MATCH")));
}

TEST_F(SearchIndexTest, TheNamesIndexNeverAnswersWithStaleNames)
{
    AppBookRef book = BookBuilder("Tidewater").authors({"Quentin Marlowe"}).publisher("Harbour House").build();
    ASSERT_TRUE(storeBooks(*db, {book}));
    const QList<qint64> id = {book->resource()->id()};
    EXPECT_EQ(searchBothWays(db, QStringLiteral("marlowe")), id);
    EXPECT_EQ(searchBothWays(db, QStringLiteral("harbour")), id);
    // Renamed (by another connection): found by the new name only.
    exec(QStringLiteral("UPDATE contributor SET name='Quentin Ashdown' WHERE name='Quentin Marlowe'"));
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("marlowe")).isEmpty());
    EXPECT_EQ(searchBothWays(db, QStringLiteral("ashdown")), id);
    // Written and rolled back: never found.
    {
        SQLiteConnection::Savepoint frame(*db->connection().sqlite());
        ASSERT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("UPDATE contributor SET name='Vera Phantom' WHERE name='Quentin Ashdown'")));
        frame.rollback();
    }
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("phantom")).isEmpty());
    EXPECT_EQ(searchBothWays(db, QStringLiteral("ashdown")), id);
    // A removed name is gone.
    exec(QStringLiteral("DELETE FROM contributor WHERE name='Harbour House'"));
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("harbour")).isEmpty());
    EXPECT_TRUE(db->connection().sqlite()->execute(
        QStringLiteral("INSERT INTO contributor_search(contributor_search) VALUES ('integrity-check')")))
        << db->connection().sqlite()->errorMessage().toStdString();
}

TEST_F(SearchIndexTest, TheIndexNeverAnswersWithStaleRows)
{
    const auto checkIndex = [this] {
        EXPECT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("INSERT INTO resource_search(resource_search) VALUES ('integrity-check')")))
            << db->connection().sqlite()->errorMessage().toStdString();
    };
    // Written: found at once.
    AppBookRef zephyr = BookBuilder("Zephyr Quest").genre("Adventure").build();
    ASSERT_TRUE(storeBooks(*db, {zephyr}));
    const qint64 id = zephyr->resource()->id();
    EXPECT_EQ(searchBothWays(db, QStringLiteral("zephyr")), QList<qint64>{id});
    // Renamed: found by the new title only.
    zephyr->book()->setTitle(QStringLiteral("Yonder Path"));
    ASSERT_TRUE(db->updateBooks(zephyr));
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("zephyr")).isEmpty());
    EXPECT_EQ(searchBothWays(db, QStringLiteral("yonder")), QList<qint64>{id});
    // Another connection's write is seen too.
    exec(QStringLiteral("UPDATE resource SET genre='Mystery' WHERE id=?"), {id});
    EXPECT_EQ(searchBothWays(db, QStringLiteral("mystery")), QList<qint64>{id});
    // Written and rolled back: never found.
    {
        SQLiteConnection::Savepoint frame(*db->connection().sqlite());
        ASSERT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("INSERT INTO resource (title, sort) VALUES ('Ghost Volume', 'Ghost Volume')")));
        ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET title='Phantom' WHERE id=?"), {id}));
        frame.rollback();
    }
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("ghost")).isEmpty());
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("phantom")).isEmpty());
    EXPECT_EQ(searchBothWays(db, QStringLiteral("yonder")), QList<qint64>{id});
    // Removed: gone.
    ASSERT_TRUE(db->removeBooks(zephyr));
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("yonder")).isEmpty());
    checkIndex();
}

// A list of books is written with its index entries made at the end of the
// list's frame: found as soon as the list is stored, never when its frame is
// undone, and nothing is left waiting either way.
TEST_F(SearchIndexTest, AListOfBooksIsIndexedWhenItsWriteEnds)
{
    const auto pending = [this] {
        return column(QStringLiteral("SELECT count(*) FROM resource_search_pending")).value(0).toLongLong();
    };
    const auto integrity = [this] {
        EXPECT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("INSERT INTO resource_search(resource_search) VALUES ('integrity-check')")))
            << db->connection().sqlite()->errorMessage().toStdString();
    };
    // New books, one of them twice, and a stored book renamed, in one list.
    AppBookRef amber = BookBuilder("Amber Road").genre("Travel").build();
    AppBookRef quartz = BookBuilder("Quartz Hill").genre("Mystery").build();
    books[0]->book()->setTitle(QStringLiteral("Arrakis"));
    QList<AppBookRef> list = {amber, quartz, books[0], quartz};
    ASSERT_EQ(db->updateBooks(list).size(), 4);
    EXPECT_EQ(searchBothWays(db, QStringLiteral("amber")), QList<qint64>{amber->resource()->id()});
    EXPECT_EQ(searchBothWays(db, QStringLiteral("quartz")), QList<qint64>{quartz->resource()->id()});
    EXPECT_EQ(searchBothWays(db, QStringLiteral("arrakis")), QList<qint64>{1});
    // The old title left the index (the series still holds the word "Dune").
    EXPECT_TRUE(column(QStringLiteral("SELECT rowid FROM resource_search WHERE resource_search MATCH 'title : dune'"))
                    .isEmpty());
    EXPECT_EQ(pending(), 0);
    integrity();

    // A list written inside a frame that is then undone leaves no trace.
    {
        SQLiteConnection::Savepoint outer(*db->connection().sqlite());
        QList<AppBookRef> undone = {BookBuilder("Velvet Storm").build(), BookBuilder("Copper Tide").build()};
        ASSERT_EQ(db->updateBooks(undone).size(), 2);
        EXPECT_EQ(searchBothWays(db, QStringLiteral("velvet")).size(), 1);   // seen inside the frame
        outer.rollback();
    }
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("velvet")).isEmpty());
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("copper")).isEmpty());
    EXPECT_EQ(pending(), 0);
    integrity();

    // Books removed and renamed one at a time afterwards keep the index whole.
    ASSERT_TRUE(db->removeBooks(amber));
    quartz->book()->setTitle(QStringLiteral("Granite Hill"));
    ASSERT_TRUE(db->updateBooks(quartz));
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("amber")).isEmpty());
    EXPECT_EQ(searchBothWays(db, QStringLiteral("granite")), QList<qint64>{quartz->resource()->id()});
    integrity();
}

namespace {

// A library as the version before the index made it: the creation script,
// schema version 1, and books written as rows.
class OldLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const FolderItem script = ZNTApplicationLib::ZNTBundledApp::shared().resource(
            AppDatabase::kCreationScriptName, AppDatabase::kCreationScriptType, QString());
        ASSERT_FALSE(script.isNull());
        QFile file(script.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->createFile(dir.filePath(AppDatabase::kDatabaseFileName), 0,
                                           QString::fromUtf8(file.readAll())));
        ASSERT_TRUE(connection->executeScript(QStringLiteral(
            "PRAGMA user_version = 1;"
            "INSERT INTO resource (id, uid, title, sort, genre) VALUES (1, 'a', 'Winter Garden', 'Winter Garden', 'Crime'),"
            " (2, 'b', 'Copper Island', 'Copper Island', 'Travel'), (3, 'c', 'Glass Tower', 'Glass Tower', 'Crime');")));
        connection->close();
    }
    qint64 scalar(const AppDatabaseRef& db, const QString& sql)
    {
        const auto rows = db->connection().sqlite()->select(sql);
        return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(OldLibraryTest, OpeningAddsTheIndexAndFillsIt)
{
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(db->hasSearchIndex());
    EXPECT_EQ(searchBothWays(db, QStringLiteral("garden")), QList<qint64>{1});
    EXPECT_EQ(searchBothWays(db, QStringLiteral("crime")), (QList<qint64>{1, 3}));
    // Kept up to date from now on, and opening again changes nothing.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET title='Iron Bridge' WHERE id=2")));
    const AppDatabaseRef again = openLibrary(dir.path());
    EXPECT_EQ(searchBothWays(again, QStringLiteral("iron")), QList<qint64>{2});
    EXPECT_TRUE(searchBothWays(again, QStringLiteral("copper")).isEmpty());
    EXPECT_EQ(scalar(again, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'resource_search%' "
                                           "AND type='trigger'")),
              3);
    // The tables a program without the index knows are all there is to it.
    EXPECT_FALSE(again->connection().sqlite()->tableNames().contains(QStringLiteral("resource_search")));
}

TEST_F(OldLibraryTest, AMigrationCutShortLeavesTheLibraryAsItWas)
{
    // A table of the name the index needs for its own: the migration fails
    // when it makes the index, after it has made the index's triggers.
    {
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        ASSERT_TRUE(connection->executeScript(QStringLiteral("CREATE TABLE resource_search_idx (x);")));
    }
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());                         // the library still opens
    EXPECT_EQ(db->connection().dbUserVersion(), 1);
    EXPECT_FALSE(db->hasSearchIndex());
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'resource_search%'")), 1);
    // Writes work without the index's triggers, and the search scans.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET genre='Essay' WHERE id=2")));
    EXPECT_EQ(SameResults::sortedIds(db->booksForKey(QStringLiteral("crime"), false)), (QList<qint64>{1, 3}));
    // Once the obstacle is gone, the next open migrates.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("DROP TABLE resource_search_idx")));
    const AppDatabaseRef again = openLibrary(dir.path());
    EXPECT_EQ(again->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(again->hasSearchIndex());
    EXPECT_EQ(searchBothWays(again, QStringLiteral("tower")), QList<qint64>{3});
    EXPECT_EQ(searchBothWays(again, QStringLiteral("essay")), QList<qint64>{2});
}

TEST_F(OldLibraryTest, AnIndexLeftFromBeforeIsMadeAnew)
{
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->hasSearchIndex());
    // Set back to version 1 and written without the triggers: stale.
    ASSERT_TRUE(db->connection().sqlite()->executeScript(QStringLiteral(
        "DROP TRIGGER resource_search_update; UPDATE resource SET title='Silent River' WHERE id=1;"
        "PRAGMA user_version = 1;")));
    const AppDatabaseRef again = openLibrary(dir.path());
    EXPECT_EQ(again->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_EQ(searchBothWays(again, QStringLiteral("silent")), QList<qint64>{1});
    EXPECT_TRUE(searchBothWays(again, QStringLiteral("winter")).isEmpty());
}

namespace {

// The index and triggers as version 2 made them: every write indexed row by
// row, no table of pending books.
const char* const kVersion2Index =
    "CREATE TRIGGER resource_search_insert AFTER INSERT ON resource BEGIN "
    "INSERT INTO resource_search(rowid, title, genre, type) VALUES (new.id, new.title, new.genre, new.type); END;"
    "CREATE TRIGGER resource_search_delete AFTER DELETE ON resource BEGIN "
    "INSERT INTO resource_search(resource_search, rowid, title, genre, type) "
    "VALUES ('delete', old.id, old.title, old.genre, old.type); END;"
    "CREATE TRIGGER resource_search_update AFTER UPDATE ON resource "
    "WHEN old.id IS NOT new.id OR old.title IS NOT new.title OR old.genre IS NOT new.genre "
    "OR old.type IS NOT new.type BEGIN "
    "INSERT INTO resource_search(resource_search, rowid, title, genre, type) "
    "VALUES ('delete', old.id, old.title, old.genre, old.type); "
    "INSERT INTO resource_search(rowid, title, genre, type) VALUES (new.id, new.title, new.genre, new.type); END;"
    "CREATE VIRTUAL TABLE resource_search USING fts5(title, genre, type, content='resource', "
    "content_rowid='id', tokenize='trigram');"
    "INSERT INTO resource_search(resource_search) VALUES ('rebuild');"
    "PRAGMA user_version = 2;";

class Version2LibraryTest : public OldLibraryTest {
protected:
    void SetUp() override
    {
        OldLibraryTest::SetUp();
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        ASSERT_TRUE(connection->executeScript(QString::fromUtf8(kVersion2Index)));
        // Written by version 2 after its index was made.
        ASSERT_TRUE(connection->executeScript(QStringLiteral(
            "INSERT INTO resource (id, uid, title, sort, genre) VALUES (4, 'd', 'Amber Coast', 'Amber Coast', 'Poetry');")));
    }
    bool deferringTriggers(const AppDatabaseRef& db)
    {
        return scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND "
                                         "name LIKE 'resource_search%' AND sql LIKE '%resource_search_pending%'"))
            == 3;
    }
};

} // namespace

TEST_F(Version2LibraryTest, OpeningKeepsTheIndexAndDefersAListsEntries)
{
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(deferringTriggers(db));
    // The index version 2 kept is kept: its books are found.
    EXPECT_EQ(searchBothWays(db, QStringLiteral("amber")), QList<qint64>{4});
    EXPECT_EQ(searchBothWays(db, QStringLiteral("crime")), (QList<qint64>{1, 3}));
    QList<AppBookRef> list = {BookBuilder("Cobalt Harbour").build(), BookBuilder("Cobalt Ridge").build()};
    ASSERT_EQ(db->updateBooks(list).size(), 2);
    EXPECT_EQ(searchBothWays(db, QStringLiteral("cobalt")).size(), 2);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM resource_search_pending")), 0);
}

TEST_F(Version2LibraryTest, AMigrationCutShortLeavesVersion2AsItWas)
{
    // A view of the name the new table needs: the migration fails after it
    // has replaced the triggers.
    {
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        ASSERT_TRUE(connection->executeScript(QStringLiteral("CREATE VIEW resource_search_pending AS SELECT 1 AS id;")));
    }
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), 2);
    EXPECT_FALSE(deferringTriggers(db));
    // Version 2's index still answers and is still kept, lists included.
    EXPECT_TRUE(db->hasSearchIndex());
    QList<AppBookRef> list = {BookBuilder("Cobalt Harbour").build()};
    ASSERT_EQ(db->updateBooks(list).size(), 1);
    EXPECT_EQ(searchBothWays(db, QStringLiteral("cobalt")).size(), 1);
    EXPECT_EQ(searchBothWays(db, QStringLiteral("amber")), QList<qint64>{4});
    // Once the obstacle is gone, the next open migrates.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("DROP VIEW resource_search_pending")));
    const AppDatabaseRef again = openLibrary(dir.path());
    EXPECT_EQ(again->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(deferringTriggers(again));
    EXPECT_EQ(searchBothWays(again, QStringLiteral("cobalt")).size(), 1);
}

namespace {

// A library of version 3: the contributor links indexed by contributor and
// role only. Books by authors and publishers, some names beyond ASCII.
class Version3LibraryTest : public OldLibraryTest {
protected:
    void SetUp() override
    {
        OldLibraryTest::SetUp();
        {
            const AppDatabaseRef db = openLibrary(dir.path());
            ASSERT_TRUE(db->isValid());
            ASSERT_TRUE(storeBooks(*db, {BookBuilder("Lantern Road").authors({"Ada Lantern", "Émile Zola"}).build(),
                                         BookBuilder("Night Ferry").authors({"Zoë Öström"}).publisher("Lantern Press").build(),
                                         BookBuilder("Quiet Field").authors({"Émile Zola"}).build()}));
        }
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        ASSERT_TRUE(connection->executeScript(QStringLiteral(
            "DROP INDEX resource_contributor_link_contributor_book_idx;"
            "CREATE INDEX resource_contributor_link_contributor_idx ON resource_contributor_link (contributorID, role);"
            "PRAGMA user_version = 3;")));
    }
    // The steps of SQLite's plan for the quick search of key, one a line.
    static QString planOf(const AppDatabaseRef& db, const QString& key)
    {
        const auto statement = QuickSearchQuery(key, false).statement(QuickSearchQuery::indexesOf(*db));
        const auto plan = db->connection().sqlite()->select(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql, statement.values);
        QStringList steps;
        for (bool more = plan && !plan->atEnd(); more; more = plan->moveNext())
            steps.append(plan->value(3).toString());
        return steps.join(QLatin1Char('\n'));
    }
    // The indexes of the contributor links, as "name(columns)".
    QStringList linkIndexes(const AppDatabaseRef& db)
    {
        QStringList indexes;
        const auto rows = db->connection().sqlite()->select(QStringLiteral(
            "SELECT l.name, (SELECT group_concat(name) FROM pragma_index_info(l.name)) FROM "
            "pragma_index_list('resource_contributor_link') AS l ORDER BY l.name"));
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
            indexes.append(rows->value(0).toString() + QLatin1Char('(') + rows->value(1).toString() + QLatin1Char(')'));
        return indexes;
    }
    // What the searches and lists by contributor answer, however the links
    // are indexed.
    void expectContributorsFound(const AppDatabaseRef& db)
    {
        EXPECT_EQ(searchBothWays(db, QStringLiteral("lantern")), (QList<qint64>{4, 5}));   // a title, an author, a publisher
        EXPECT_EQ(searchBothWays(db, QStringLiteral("Émile")), (QList<qint64>{4, 6}));
        EXPECT_EQ(searchBothWays(db, QStringLiteral("Öström")), QList<qint64>{5});
        EXPECT_TRUE(searchBothWays(db, QStringLiteral("öström")).isEmpty());               // LIKE folds ASCII only
        EXPECT_EQ(searchBothWays(db, QStringLiteral("zola")), (QList<qint64>{4, 6}));
    }
};

const QStringList kLinkIndexesOfVersion3 = {"resource_contributor_link_contributor_idx(contributorID,role)",
                                            "resource_contributor_link_resource_idx(resourceID)"};

} // namespace

TEST_F(Version3LibraryTest, OpeningIndexesTheLinksWithTheirBooks)
{
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_EQ(linkIndexes(db),
              (QStringList{"resource_contributor_link_contributor_book_idx(contributorID,role,resourceID)",
                           "resource_contributor_link_resource_idx(resourceID)"}));
    expectContributorsFound(db);
    // The search reads a contributor's books from the index alone.
    const QString steps = planOf(db, QStringLiteral("zola"));
    EXPECT_TRUE(steps.split(QLatin1Char('\n')).contains(QStringLiteral(
        "SEARCH L USING COVERING INDEX resource_contributor_link_contributor_book_idx (contributorID=?)")))
        << steps.toStdString();
}

TEST_F(Version3LibraryTest, AMigrationCutShortLeavesVersion3AsItWas)
{
    // A table of the name the new index needs: the migration fails after it
    // has dropped the old index.
    {
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        ASSERT_TRUE(connection->executeScript(
            QStringLiteral("CREATE TABLE resource_contributor_link_contributor_book_idx (x);")));
    }
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), 3);
    EXPECT_EQ(linkIndexes(db), kLinkIndexesOfVersion3);
    EXPECT_TRUE(db->hasSearchIndex());
    expectContributorsFound(db);
    // Once the obstacle is gone, the next open migrates.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("DROP TABLE resource_contributor_link_contributor_book_idx")));
    const AppDatabaseRef again = openLibrary(dir.path());
    EXPECT_EQ(again->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_EQ(linkIndexes(again).size(), 2);
    EXPECT_FALSE(linkIndexes(again).contains(kLinkIndexesOfVersion3.first()));
    expectContributorsFound(again);
}

// A library of version 4 (no index of the contributors' names, none of the
// dates as texts) gets them, the names' filled with the names it holds, and
// finds the same books through them.
TEST_F(Version3LibraryTest, OpeningVersion4IndexesTheNames)
{
    {
        const AppDatabaseRef current = openLibrary(dir.path());
        ASSERT_TRUE(current->isValid());
    }
    {
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        ASSERT_TRUE(connection->executeScript(QStringLiteral(
            "DROP TRIGGER contributor_search_insert; DROP TRIGGER contributor_search_delete;"
            "DROP TRIGGER contributor_search_update; DROP TABLE contributor_search;"
            "DROP INDEX resource_date_text_idx; PRAGMA user_version = 4;")));
    }
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    EXPECT_TRUE(QuickSearchQuery(QStringLiteral("zola"), false).statement(QuickSearchQuery::indexesOf(*db)).sql.contains(
        QStringLiteral("contributor_search MATCH")));
    expectContributorsFound(db);
    EXPECT_TRUE(db->connection().sqlite()->execute(
        QStringLiteral("INSERT INTO contributor_search(contributor_search) VALUES ('integrity-check')")));
    // A year is looked up in the dates' index, not by reading every book.
    const QString steps = planOf(db, QStringLiteral("1999"));
    EXPECT_TRUE(steps.contains(QStringLiteral("USING INDEX resource_date_text_idx"))) << steps.toStdString();
}

// A library whose index update trigger fired for every write of a row gets
// the one that names the searched columns: a status written over every row
// never enters it, a rename still reaches the index.
TEST_F(Version3LibraryTest, OpeningNarrowsTheIndexUpdateTrigger)
{
    const QString select = QStringLiteral("SELECT sql FROM sqlite_master WHERE name='resource_search_update'");
    const QString named = QStringLiteral("AFTER UPDATE OF id, title, genre, type ON resource");
    {
        const auto connection = SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(dir.filePath(AppDatabase::kDatabaseFileName)));
        const auto trigger = connection->select(select);
        ASSERT_TRUE(trigger && !trigger->atEnd());
        QString wide = trigger->value(0).toString();
        ASSERT_TRUE(wide.contains(named));
        wide.replace(named, QStringLiteral("AFTER UPDATE ON resource"));
        ASSERT_TRUE(connection->executeScript(QStringLiteral("DROP TRIGGER resource_search_update;") + wide
                                              + QStringLiteral(";PRAGMA user_version = 4;")));
    }
    const AppDatabaseRef db = openLibrary(dir.path());
    ASSERT_TRUE(db->isValid());
    const auto trigger = db->connection().sqlite()->select(select);
    ASSERT_TRUE(trigger && !trigger->atEnd());
    EXPECT_TRUE(trigger->value(0).toString().contains(named));
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET status=16")));
    ASSERT_TRUE(db->connection().sqlite()->execute(
        QStringLiteral("UPDATE resource SET title='Harbour Lights' WHERE title='Quiet Field'")));
    EXPECT_EQ(searchBothWays(db, QStringLiteral("harbour")).size(), 1);
    EXPECT_TRUE(searchBothWays(db, QStringLiteral("quiet")).isEmpty());
    EXPECT_TRUE(db->connection().sqlite()->execute(
        QStringLiteral("INSERT INTO resource_search(resource_search) VALUES ('integrity-check')")));
}
