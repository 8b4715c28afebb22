// Which collections a book is in, and its number in each.
#include "BookFixtures.h"
#include "ReadFixtures.h"

#include "database/records/DBCollection.h"
#include "library/LibraryCollections.h"

namespace {

// The tests save changed lists of collections for a book through LibraryCollections and compare
// the link table, read back as text rows, with rows worked out by hand. SetUp stores books and
// collections under fixed ids, present() reads the list that a save starts from, and failOn()
// makes one kind of write fail. An entry made here from a title alone carries -1, which leaves the
// choice of its number to the save. The last test stores its books through the library instead of
// SQL and follows a series as a membership.
AppBookCollectionRef named(const QString& title, double number = -1)
{
    auto collection = std::make_shared<AppBookCollection>(title);
    collection->setIndexOfAssociatedBook(number);
    return collection;
}

} // namespace

class MembershipTest : public ReadLibraryTest {
protected:
    // Alpha: Two 1, Three 3. Beta: One 2, Four 6. O'Hara's and Gamma: empty.
    void SetUp() override
    {
        ReadLibraryTest::SetUp();
        // Alpha and Beta have gaps in their numbers, so "after the highest" differs from "after
        // the count": the next number in Alpha is 4, not 3. The last insert links a review to
        // Alpha without naming a book; memberships() leaves it out by asking for resourceID > 0.
        script(QStringLiteral(R"sql(
INSERT INTO resource (id, title, sort) VALUES (1, 'One', 'One'), (2, 'Two', 'Two'), (3, 'Three', 'Three'), (4, 'Four', 'Four');
INSERT INTO collection (id, title, sort) VALUES (1, 'Alpha', 'Alpha'), (2, 'Beta', 'Beta'), (3, 'O''Hara''s', 'O''Hara''s'), (4, 'Gamma', 'Gamma');
INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) VALUES (2, 1, 1), (3, 1, 3), (1, 2, 2), (4, 2, 6);
INSERT INTO reviews (id, content) VALUES (1, 'A review of Alpha');
INSERT INTO resource_collection_link (collectionID, reviewID) VALUES (1, 1);
)sql"));
    }

    // Every membership row, "book:collection:number", by book and collection.
    QVariantList memberships() const
    {
        // In SQL, joining text with NULL gives NULL, so a missing number is shown as '-' to keep
        // the rest of the row readable. Whole numbers are expected without a decimal part, as in
        // "1:2:6", and fractions as in "1:2:2.5".
        return column(QStringLiteral(
            "SELECT resourceID || ':' || collectionID || ':' || ifnull(resourceIndexInCollection, '-') "
            "FROM resource_collection_link WHERE resourceID > 0 ORDER BY resourceID, collectionID"));
    }

    QList<AppBookCollectionRef> present(qint64 book) const { return LibraryCollections(*db).listOfCollectionsForBook(storedBook(book), BookDetail::Full); }

    // The event is INSERT, UPDATE or DELETE. ABORT undoes just the failing statement and leaves an
    // open transaction open, so earlier writes of the same save disappear only if the save rolls
    // back. The trigger has a fixed name and must be dropped before the next call.
    void failOn(const char* event) const
    {
        exec(QStringLiteral("CREATE TRIGGER fail BEFORE %1 ON resource_collection_link BEGIN "
                            "SELECT RAISE(ABORT,'injected'); END;")
                 .arg(QString::fromLatin1(event)));
    }
};

TEST_F(MembershipTest, NothingForABookNotStored)
{
    const QVariantList before = memberships();
    // False is also the answer when there is nothing to write, so the rows and the number of
    // collections are compared as well.
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(0), {named("Alpha")}));
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(nullptr, {}));
    EXPECT_EQ(memberships(), before);
    EXPECT_EQ(count("collection"), 4);
}

TEST_F(MembershipTest, TheSameListChangesNothing)
{
    const QVariantList before = memberships();
    // The list still holds the numbers it was read with, so there is no difference to save, and
    // that is reported as false.
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), present(1)));
    EXPECT_EQ(memberships(), before);
}

TEST_F(MembershipTest, AnEmptyListLeavesEveryCollection)
{
    // One is only in Beta, so exactly one row, "1:2:2", has to go.
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), {}));
    // The other members keep their numbers and the collection stays.
    EXPECT_EQ(memberships(), (QVariantList{"2:1:1", "3:1:3", "4:2:6"}));
    EXPECT_EQ(count("collection"), 4);
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), {}));
}

TEST_F(MembershipTest, NewMembershipsByTitle)
{
    // In each case, row is the link row expected after the save and collections the total number
    // of collections by then. The cases build on each other, so their order matters: the total
    // stays at 4 until Delta makes it 5 and Epsilon 6.
    struct Row { const char* why; AppBookCollectionRef entry; QString row; qint64 collections; };
    // Four goes into Alpha as 3 + 1 = 4 and into the empty O'Hara's as 1. Delta and Epsilon are
    // not stored yet and take the ids 5 and 6 after the four existing collections.
    const Row rows[] = {
        {"an existing collection: after its highest number", named("Alpha"), "4:1:4", 4},
        {"a quote in the title", named("O'Hara's"), "4:3:1", 4},
        {"a number given is written as given", named("Gamma", 9), "4:4:9", 4},
        {"a new collection numbers from 1", named("Delta"), "4:5:1", 5},
        {"a fraction given is kept", named("Epsilon", 0.5), "4:6:0.5", 6},
    };
    // The list states all memberships the book is to have. It starts with Beta, because a list
    // without it would take Four out of that collection.
    QList<AppBookCollectionRef> list = present(4);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        list.append(r.entry);
        EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(4), list));
        EXPECT_TRUE(memberships().contains(r.row));
        EXPECT_EQ(count("collection"), r.collections);
        list = present(4);                           // as the popover reads them again
    }
    // The new collection got its id at once: the next save finds it stored.
    EXPECT_EQ(rows[3].entry->collection()->id(), 5);
    EXPECT_EQ(column("SELECT title FROM collection WHERE id=5"), QVariantList{"Delta"});
    EXPECT_EQ(memberships(), (QVariantList{"1:2:2", "2:1:1", "3:1:3", "4:1:4", "4:2:6", "4:3:1", "4:4:9", "4:5:1", "4:6:0.5"}));
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(4), list));
}

TEST_F(MembershipTest, NumbersOfPresentMemberships)
{
    // Renumbered as given, also onto a number another member holds.
    QList<AppBookCollectionRef> list = present(1);
    ASSERT_EQ(list.size(), 1);
    // The list holds shared pointers, so changing the entry changes what the next save sees. Four
    // has number 6 in Beta too and keeps it: equal numbers are allowed and no other member is
    // moved.
    list.first()->setIndexOfAssociatedBook(6);
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), list));
    EXPECT_EQ(memberships(), (QVariantList{"1:2:6", "2:1:1", "3:1:3", "4:2:6"}));

    // A fraction is kept: a book between two.
    list.first()->setIndexOfAssociatedBook(2.5);
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), list));
    EXPECT_EQ(memberships(), (QVariantList{"1:2:2.5", "2:1:1", "3:1:3", "4:2:6"}));

    // 0 or below: to the end, its own number counted; the entry learns it.
    list.first()->setIndexOfAssociatedBook(0);
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), list));
    // Beta holds 2.5 and 6 at this point, so the end is 6 + 1 = 7. The number is written back into
    // the entry, which lets the caller go on with its list without reading it again.
    EXPECT_EQ(list.first()->indexOfAssociatedBook(), 7);
    EXPECT_EQ(memberships(), (QVariantList{"1:2:7", "2:1:1", "3:1:3", "4:2:6"}));
}

TEST_F(MembershipTest, ATitleOfACollectionTheBookIsInIsThatMembership)
{
    const QVariantList before = memberships();
    // Named by title, without a number: the book keeps its place.
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), {named("Beta")}));
    // Here the list names Beta twice, once as the membership read from the library and once by
    // title. Both must count as one membership, and the entry without a number must not move the
    // book to the end.
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), {present(1).first(), named("Beta")}));
    EXPECT_EQ(memberships(), before);
    EXPECT_EQ(count("collection"), 4);
    // With a number: renumbered, still one row.
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), {named("Beta", 4)}));
    EXPECT_EQ(memberships(), (QVariantList{"1:2:4", "2:1:1", "3:1:3", "4:2:6"}));
    // The same new title twice: one collection, one row.
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), {present(1).first(), named("Delta"), named("Delta")}));
    EXPECT_EQ(count("collection"), 5);
    EXPECT_EQ(memberships(), (QVariantList{"1:2:4", "1:5:1", "2:1:1", "3:1:3", "4:2:6"}));
}

TEST_F(MembershipTest, AStoredCollectionTheBookIsNotInIsJoined)
{
    // This entry has the id of a stored collection but is not yet a membership of One. A save that
    // took every entry with an id for an existing membership would add no row. Gamma is empty, so
    // One becomes number 1.
    const AppBookCollectionRef gamma = LibraryCollections(*db).collectionByID(4);
    ASSERT_TRUE(gamma);
    QList<AppBookCollectionRef> list = present(1);
    list.append(gamma);
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), list));
    EXPECT_EQ(memberships(), (QVariantList{"1:2:2", "1:4:1", "2:1:1", "3:1:3", "4:2:6"}));
}

TEST_F(MembershipTest, AFailedWriteLeavesEverythingAsItWas)
{
    // Each call makes a few writes; the last of them fails.
    const auto beta = [this](qint64 number) {
        const AppBookCollectionRef entry = present(1).first();
        entry->setIndexOfAssociatedBook(number);
        return entry;
    };
    struct Row { const char* why; const char* event; QList<AppBookCollectionRef> list; };
    // The trigger watches the link table alone, so the insert of Delta into collection succeeds
    // and has to be undone with the rest. In the last case the list lacks Beta, which forces the
    // delete of "1:2:2".
    const Row rows[] = {
        {"adding", "INSERT", {beta(5), named("Delta")}},
        {"renumbering", "UPDATE", {named("Delta"), beta(5)}},
        {"leaving", "DELETE", {named("Delta"), named("Gamma", 3)}},
    };
    const QVariantList before = memberships();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        failOn(r.event);
        EXPECT_FALSE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), r.list));
        // The error code tells a failed save from one that had nothing to change, since both
        // return false.
        EXPECT_NE(db->error(), 0);
        EXPECT_EQ(memberships(), before);
        EXPECT_EQ(count("collection"), 4);
        for (const AppBookCollectionRef& entry : r.list) {
            if (entry->collection()->title() == QLatin1String("Delta")) {
                EXPECT_EQ(entry->collection()->id(), 0); // no id of a row that is not there
            }
        }
        exec(QStringLiteral("DROP TRIGGER fail"));
    }
    // The entries of the failed renumbering are saved again, now without a trigger. This works
    // only if the failure left no id in Delta's entry; otherwise the save would take the
    // collection for stored and link to a missing row.
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(storedBook(1), rows[1].list));
    EXPECT_EQ(memberships(), (QVariantList{"1:2:5", "1:5:1", "2:1:1", "3:1:3", "4:2:6"}));
}

TEST_F(MembershipTest, ManyBooksIntoManyCollections)
{
    const AppBookCollectionRef alpha = LibraryCollections(*db).collectionByID(1);
    const AppBookCollectionRef gamma = LibraryCollections(*db).collectionByID(4);
    // Alpha's highest number is 3; Two is in it already and keeps its number.
    EXPECT_TRUE(LibraryCollections(*db).collectionsLinkToBooks({alpha, named("Not stored"), gamma},
                                           {storedBook(1), storedBook(2), storedBook(0), storedBook(4)}));
    // Books are numbered in the order of the list. Alpha goes on from 3, giving One 4 and Four 5;
    // Gamma starts empty and gives One 1, Two 2 and Four 3. The book and the collection that are
    // not stored are skipped without failing the call, and no collection is created for the
    // unknown title.
    EXPECT_EQ(memberships(), (QVariantList{"1:1:4", "1:2:2", "1:4:1", "2:1:1", "2:4:2", "3:1:3", "4:1:5", "4:2:6",
                                           "4:4:3"}));
    EXPECT_EQ(count("collection"), 4);
    // Nothing to link counts as success here, unlike updateCollectionsAssociatedToBook, which
    // returns false when nothing changes.
    EXPECT_TRUE(LibraryCollections(*db).collectionsLinkToBooks({}, {storedBook(1)}));
}

TEST_F(MembershipTest, ManyBooksLandTogetherOrNotAtAll)
{
    const QVariantList before = memberships();
    // The condition lets the row for One through and stops the one for Four, so the test shows
    // that a write already done is taken back.
    exec(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON resource_collection_link WHEN NEW.resourceID = 4 "
                        "BEGIN SELECT RAISE(ABORT,'injected'); END;"));
    EXPECT_FALSE(LibraryCollections(*db).collectionsLinkToBooks({LibraryCollections(*db).collectionByID(1)}, {storedBook(1), storedBook(4)}));
    EXPECT_EQ(memberships(), before);
}

// ---- Memberships of books stored the way the program stores them

TEST(StoredMembership, ASeriesAndACollectionByTitle)
{
    QTemporaryDir dir;
    const AppDatabaseRef db = openLibrary(dir.path());
    const AppBookRef dune = BookBuilder("Dune").authors({"Frank Herbert"}).series("Dune Chronicles", 1).build();
    const AppBookRef messiah = BookBuilder("Dune Messiah").series("Dune Chronicles", 2).build();
    ASSERT_TRUE(storeBooks(*db, {dune, messiah}));

    // Into a new collection by title, and to the end of its series.
    QList<AppBookCollectionRef> list = LibraryCollections(*db).listOfCollectionsForBook(dune, BookDetail::Full);
    // The series given to the builder comes back as an ordinary membership, so it can be
    // renumbered like any other collection.
    ASSERT_EQ(list.size(), 1);
    list.first()->setIndexOfAssociatedBook(0);
    list.append(named("Favourites"));
    EXPECT_TRUE(LibraryCollections(*db).updateCollectionsAssociatedToBook(dune, list));
    // The series holds the numbers 1 and 2, so its end is 3.
    EXPECT_EQ(list.first()->indexOfAssociatedBook(), 3);

    // The book is read anew because the object in memory could still carry the old series number.
    // The series shown on the book and its link row must agree on 3.
    const AppBookRef read = db->bookByID(dune->resource()->id());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->book()->ownerCollection(), "Dune Chronicles");
    EXPECT_EQ(read->book()->indexInOwnerCollection(), 3);
    QStringList memberships;
    for (const AppBookCollectionRef& collection : LibraryCollections(*db).listOfCollectionsForBook(read, BookDetail::Full))
        memberships.append(collection->collection()->title() + QLatin1Char(':')
                           + QString::number(collection->indexOfAssociatedBook()));
    EXPECT_EQ(memberships, (QStringList{"Dune Chronicles:3", "Favourites:1"}));

    // Both books into the new collection at once: Dune is in it already.
    EXPECT_TRUE(LibraryCollections(*db).collectionsLinkToBooks({LibraryCollections(*db).collection(QStringLiteral("Favourites"), BookDetail::Full)}, {dune, messiah}));
    EXPECT_EQ(LibraryCollections(*db).countBooksForCollection(QStringLiteral("Favourites")), 2u);
    // Dune keeps 1 and Dune Messiah follows as 2. Had Dune been linked again, the count or the
    // highest number would be larger.
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(QStringLiteral("Favourites")), 2);
}
