// A read-only connection of a worker to a library that another connection
// holds locked for a moment: it waits for the lock rather than failing, so
// a report or a list read on a worker still reads.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/records/DBResource.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryCollections.h"
#include "model/book/AppBookCollection.h"

#include <QDir>
#include <QMutex>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <thread>

TEST_F(LibraryFolderTest, AReaderWaitsForALockHeldForAMoment)
{
    const AppBookRef dune = BookBuilder("Dune").build();
    ASSERT_TRUE(db->updateBooks(dune));
    const qint64 id = dune->resource()->id();
    // A copy of the library in a folder of its own, which no connection of
    // this process holds open.
    const QString copy = pathOf(QStringLiteral("copy"));
    ASSERT_TRUE(QDir().mkpath(copy));
    const QString file = QDir(copy).filePath(QLatin1String(AppDatabase::kDatabaseFileName));
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("VACUUM INTO ?"), {file}));

    // Another connection takes the file for itself and lets go a little later.
    std::promise<bool> locked;
    std::thread holder([file, &locked] {
        sqlite3* connection = nullptr;
        const bool held = sqlite3_open_v2(file.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                          && sqlite3_exec(connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!held)
            ADD_FAILURE() << sqlite3_errmsg(connection);
        locked.set_value(held);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(connection);
    });
    const bool held = locked.get_future().get();
    const std::shared_ptr<AppDatabase> reader = held ? AppLibraryReaders::openReader(FolderItem(copy)) : nullptr;
    const AppBookRef book = reader ? reader->bookByID(id) : nullptr;
    holder.join();
    ASSERT_TRUE(held);
    ASSERT_TRUE(reader) << "the reader opened once the lock was let go";
    ASSERT_TRUE(book);
    EXPECT_EQ(book->book()->title(), QStringLiteral("Dune"));
}

// The side bar's list of authors read on readers: organised again on the same
// reader, it is the library's as it stands, whichever connection changed the
// authors in between (a rename moves a row, a new picture, a new author, one
// whose last book went), and a connection that writes itself is read anew.
TEST_F(LibraryFolderTest, AReadersAuthorListFollowsEveryChangeBetweenTwoReads)
{
    ASSERT_TRUE(db->updateBooks(BookBuilder("One").authors({"Carol Ames", "Bob Zane"}).build()));
    ASSERT_TRUE(db->updateBooks(BookBuilder("Two").authors({"Eve moss"}).publisher("Orbit").build()));
    const auto idOf = [this](const char* name) {
        return column(QStringLiteral("SELECT id FROM contributor WHERE name = ?"), {QString::fromUtf8(name)})
            .value(0).toLongLong();
    };
    // What the list shows: names in order, with their picture ids.
    const auto shown = [](const ContributorEntries& entries) {
        QStringList rows;
        for (const ContributorListEntry& e : entries)
            rows << QStringLiteral("%1#%2").arg(e.name).arg(e.pictureID);
        return rows;
    };
    const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(FolderItem(folder()));
    ASSERT_TRUE(reader);
    const auto authors = [&](AppDatabase& on) {
        return shown(AppLibraryReaders::contributorEntries(on, QStringLiteral("aut"), QString()));
    };
    ASSERT_EQ(authors(*reader), QStringList({"Carol Ames#0", "Eve moss#0", "Bob Zane#0"}))
        << "by sort form (last name first), letter case ignored";
    EXPECT_EQ(authors(*reader), authors(*reader)) << "read again unchanged";
    EXPECT_EQ(shown(AppLibraryReaders::contributorEntries(*reader, QStringLiteral("pbl"), QString())),
              QStringList({"Orbit#0"}));

    struct Change {
        const char* what;
        std::function<void()> make;
        QStringList expected;
    };
    const qint64 carol = idOf("Carol Ames");
    const Change changes[] = {
        {"renamed on another connection",
         [&] { exec(QStringLiteral("UPDATE contributor SET name = 'Carol Young', sort = 'Young, Carol' WHERE id = ?"), {carol}); },
         {"Eve moss#0", "Carol Young#0", "Bob Zane#0"}},
        {"a picture given",
         [&] { exec(QStringLiteral("UPDATE contributor SET pictureID = 7 WHERE id = ?"), {carol}); },
         {"Eve moss#0", "Carol Young#7", "Bob Zane#0"}},
        {"a new author through the library's own connection",
         [&] { ASSERT_TRUE(db->updateBooks(BookBuilder("Three").authors({"Dan Berg"}).build())); },
         {"Dan Berg#0", "Eve moss#0", "Carol Young#7", "Bob Zane#0"}},
        {"an author's last link gone",
         [&] { exec(QStringLiteral("DELETE FROM resource_contributor_link WHERE contributorID = ?"), {idOf("Bob Zane")}); },
         {"Dan Berg#0", "Eve moss#0", "Carol Young#7"}},
    };
    for (const Change& change : changes) {
        change.make();
        EXPECT_EQ(authors(*reader), change.expected) << change.what;
    }

    // The library's own connection writes: its reads never trust a list
    // kept from before its own change.
    EXPECT_EQ(authors(*db), changes[3].expected);
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE contributor SET name = 'Al Moor', sort = 'Moor, Al' WHERE id = ?"),
                                          {idOf("Eve moss")}));
    EXPECT_EQ(authors(*db), QStringList({"Dan Berg#0", "Al Moor#0", "Carol Young#7"}));
    EXPECT_EQ(authors(*reader), authors(*db)) << "and the reader sees it too";
}

// Authors whose sort names the collation finds equal (letter case aside)
// go in the order of those names' bytes, whatever order they were stored in,
// as when the list was read in that order: the same order on every read.
TEST_F(LibraryFolderTest, AuthorsThatSortAlikeGoInTheOrderOfTheirSortNamesBytes)
{
    ASSERT_TRUE(db->updateBooks(BookBuilder("One").authors({"Ann First", "Bo Second", "Cy Third"}).build()));
    exec(QStringLiteral("UPDATE contributor SET sort = 'same, name' WHERE name = 'Ann First'"));
    exec(QStringLiteral("UPDATE contributor SET sort = 'Same, Name' WHERE name = 'Bo Second'"));
    exec(QStringLiteral("UPDATE contributor SET sort = 'Aaa' WHERE name = 'Cy Third'"));
    const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(FolderItem(folder()));
    ASSERT_TRUE(reader);
    QStringList names;
    for (const ContributorListEntry& e : AppLibraryReaders::contributorEntries(*reader, QStringLiteral("aut"), QString()))
        names << e.name;
    EXPECT_EQ(names, QStringList({"Cy Third", "Bo Second", "Ann First"}));
}

// The author list kept from one reader serves another reader only while no
// connection committed since before the list was read: a reader that came
// to the library after a change, or saw one since, reads anew.
TEST_F(LibraryFolderTest, AnAuthorListKeptByOneReaderServesAnotherOnlyWhileNothingChanged)
{
    ASSERT_TRUE(db->updateBooks(BookBuilder("One").authors({"Carol Ames"}).publisher("Orbit").build()));
    const auto names = [](const ContributorEntries& entries) {
        QStringList rows;
        for (const ContributorListEntry& e : entries)
            rows << e.name;
        return rows;
    };
    const auto reader = [this] { return AppLibraryReaders::openReader(FolderItem(folder())); };
    const auto authors = [](AppDatabase& on) {
        return AppLibraryReaders::contributorEntries(on, QStringLiteral("aut"), QString());
    };
    const auto publishers = [](AppDatabase& on) {
        return AppLibraryReaders::contributorEntries(on, QStringLiteral("pbl"), QString());
    };
    const std::shared_ptr<AppDatabase> a = reader();
    const std::shared_ptr<AppDatabase> b = reader();
    ASSERT_TRUE(a && b);

    // b has read before a's list was read, and nothing changed since: a's list serves it.
    ASSERT_EQ(names(publishers(*b)), QStringList({"Orbit"}));
    const ContributorEntries first = authors(*a);
    ASSERT_EQ(names(first), QStringList({"Carol Ames"}));
    const ContributorEntries fromKept = authors(*b);
    EXPECT_EQ(fromKept.constData(), first.constData()) << "b is served the list a keeps, not a list of its own";

    // A change after a's read: b saw it, and a reader opened after it comes
    // to the library with that change already in its first version.
    ASSERT_TRUE(db->updateBooks(BookBuilder("Two").authors({"Bob Zane"}).build()));
    const std::shared_ptr<AppDatabase> late = reader();
    ASSERT_TRUE(late);
    ASSERT_EQ(names(publishers(*late)), QStringList({"Orbit"}));
    const QStringList now = {"Carol Ames", "Bob Zane"};
    EXPECT_EQ(names(authors(*late)), now) << "a reader that first read after the change";
    EXPECT_EQ(names(authors(*b)), now) << "a reader that saw the change";
    EXPECT_EQ(names(authors(*a)), now) << "the reader that kept the list";
}

// The collections the side bar and the submenu list, read as entries in one
// statement: the same collections, order and filter as the list of whole
// collections, with their own columns; a sort text only where it differs
// from the title.
TEST_F(LibraryFolderTest, CollectionEntriesAreTheCollectionListsRowsInItsOrder)
{
    struct Stored {
        const char* title;
        const char* sort;
    };
    for (const Stored& s : {Stored{"Zeta", ""}, Stored{"The Alpha", "Alpha, The"}, Stored{"beta", "beta"},
                            Stored{"100% Saga", ""}, Stored{"Gamma", "Zzz"}}) {
        auto collection = std::make_shared<AppBookCollection>(QString::fromUtf8(s.title));
        collection->collection()->setSort(QString::fromUtf8(s.sort));
        ASSERT_TRUE(LibraryCollections(*db).updateCollections(collection));
    }
    const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(FolderItem(folder()));
    ASSERT_TRUE(reader);
    for (const char* filter : {"", "a", "ALP", "%", "0%", "none"}) {
        SCOPED_TRACE(filter);
        const QString f = QString::fromUtf8(filter);
        const QList<AppBookCollectionRef> whole = LibraryCollections(*db).listOfCollections(f, BookDetail::Basic);
        const QList<CollectionListEntry> entries = AppLibraryReaders::collectionEntries(*reader, f);
        ASSERT_EQ(entries.size(), whole.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const DBCollection& record = *whole.at(i)->collection();
            EXPECT_EQ(entries.at(i).id, record.id());
            EXPECT_EQ(entries.at(i).title, record.title());
            EXPECT_EQ(entries.at(i).uid, record.uid());
            EXPECT_EQ(entries.at(i).sortKey(), record.sort().isEmpty() ? record.title() : record.sort());
        }
    }
    const QList<CollectionListEntry> all = AppLibraryReaders::collectionEntries(*reader, QString());
    QStringList order;
    for (const CollectionListEntry& entry : all)
        order << entry.title;
    EXPECT_EQ(order, (QStringList{QStringLiteral("100% Saga"), QStringLiteral("The Alpha"), QStringLiteral("beta"),
                                  QStringLiteral("Zeta"), QStringLiteral("Gamma")}));
    EXPECT_TRUE(all.at(2).sort.isEmpty()) << "a sort text equal to the title is not kept twice";
}

// Readers held (a window's first frame not yet drawn): no read starts, not
// even one asked for first, until they resume; then every read held runs,
// in the order asked, on the library. Reads dropped while held (the readers
// gone) never run.
TEST_F(LibraryFolderTest, HeldReadersStartNothingUntilTheyResumeThenRunEveryReadInOrder)
{
    ASSERT_TRUE(db->updateBooks(BookBuilder("Dune").build()));
    QMutex lock;
    QStringList ran;
    const auto reading = [&](const QString& name) {
        return [&, name](AppDatabase* on) {
            const QString what = on ? QStringLiteral("%1:%2").arg(name).arg(on->countBooks()) : name + QStringLiteral(":none");
            QMutexLocker locked(&lock);
            ran << what;
        };
    };
    {
        AppLibraryReaders readers(FolderItem(folder()), 1);
        readers.hold();
        readers.start(reading(QStringLiteral("first")));
        readers.start(reading(QStringLiteral("second")));
        EXPECT_FALSE(readers.testOnlyWaitUntilIdle(0)) << "held reads wait";
        EXPECT_TRUE(ran.isEmpty()) << "held: nothing started";
        readers.resume();
        readers.start(reading(QStringLiteral("third")));
        ASSERT_TRUE(readers.testOnlyWaitUntilIdle(30000));
        EXPECT_EQ(ran, QStringList({"first:1", "second:1", "third:1"}));
        EXPECT_FALSE(readers.isHeld());

        ran.clear();
        readers.hold();
        readers.start(reading(QStringLiteral("gone")));
    }
    EXPECT_TRUE(ran.isEmpty()) << "readers gone while held run nothing";
}
