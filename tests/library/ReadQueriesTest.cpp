// Annotation, keyword, contributor and collection queries on the fixture library.
#include "BookFixtures.h"
#include "ReadFixtures.h"

#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/LibraryCollections.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryContributors.h"
#include "library/LibraryLinkRows.h"

namespace {

// Flattens contributor objects to their names in list order and drops nothing, so one comparison
// checks order, count and repeats together. Neither an entry nor its contributor() may be null,
// since both are dereferenced.
QStringList namesOf(const QList<AppBookContributorRef>& contributors)
{
    QStringList names;
    for (const AppBookContributorRef& contributor : contributors)
        names.append(contributor->contributor()->name());
    return names;
}

// Does for collections what namesOf does for contributors: keeps the order and any repeats, and
// needs non-null entries.
QStringList titlesOf(const QList<AppBookCollectionRef>& collections)
{
    QStringList titles;
    for (const AppBookCollectionRef& collection : collections)
        titles.append(collection->collection()->title());
    return titles;
}

// Reduces records to their row ids. The fixture's ids are fixed, so the result shows which rows
// came back even where two hold the same text, such as keywords 51 and 52.
QList<qint64> idsOf(const QList<DBAnnotationsRef>& records)
{
    QList<qint64> ids;
    for (const DBAnnotationsRef& record : records)
        ids.append(record->id());
    return ids;
}

// Builds a record in memory without reading the library. Its content is the same for every id and
// matches no fixture row, so a test using it can vary just the id and the role. Id 0 gives a
// record that was never stored.
DBAnnotationsRef annotation(qint64 id, const char* role)
{
    auto record = std::make_shared<DBAnnotations>(QStringLiteral("text"), QString::fromLatin1(role));
    record->setId(id);
    return record;
}

// The link table decides what an owner id means. Id 1 is Dune when looked up here and Sailor's
// Tales in the table below, so a mix-up of the two returns the wrong texts rather than none.
const QString kBookLinks = QStringLiteral("resource_annotations_link");
const QString kCollectionLinks = QStringLiteral("collection_annotations_link");

} // namespace

// SetUp runs before each test, so every test starts with the fixture rows added, including those
// tests that go on to delete some.
class ReadQueriesTest : public ReadLibraryTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because addFixture writes its rows into the library
        // that is already there. If a script fails in it, the fatal failure makes GoogleTest skip
        // the test body.
        ReadLibraryTest::SetUp();
        addFixture();
    }
};

// ---- Annotations and keywords

TEST_F(ReadQueriesTest, KeywordsAreListedOncePerRowAscending)
{
    // Two rows of "alpha" (one shared by two books), "beta" linked by nothing.
    EXPECT_EQ(LibraryAnnotations(*db).listOfKeywords(), (QStringList{"alpha", "alpha", "beta", "zeta"}));
    // Selecting by role alone goes over the annotation rows themselves, not a book's links: "Wrote
    // Dune" (row 20) belongs to a contributor through descriptionID and stands in neither link
    // table, yet it is expected here.
    QStringList descriptions = LibraryAnnotations(*db).p_annotations(QStringLiteral("descrpt"));
    // Sorted here so that the check does not depend on the order in which the query returns the
    // texts.
    descriptions.sort();
    EXPECT_EQ(descriptions, (QStringList{"A desert planet", "Second description", "Wrote Dune"}));
    // A null role selects nothing; it does not mean "every role".
    EXPECT_TRUE(LibraryAnnotations(*db).p_annotations(QString()).isEmpty());
    // A role is a value: a quote in it selects nothing and breaks nothing.
    EXPECT_TRUE(LibraryAnnotations(*db).p_annotations(QStringLiteral("kwd' OR '1'='1")).isEmpty());
}

// Texts come back ordered by content, not by link: Dune is linked to row 50 "zeta" before row 51
// "alpha", yet "alpha" is expected first. The next test reads the same links as records and gets
// 50 before 51.
TEST_F(ReadQueriesTest, TextsOfOneOwner)
{
    struct Row { const char* why; const char* role; qint64 owner; QString links; QStringList texts; };
    // The two "note" cases share role and owner id 1 and differ just in the link table, which must
    // lead to row 59 for the collection and row 54 for the book. The last cases expect an empty
    // list for an id, role or table name that cannot be used.
    const Row rows[] = {
        {"book keywords ascending", "kwd", 1, kBookLinks, {"alpha", "zeta"}},
        {"shared keyword row", "kwd", 2, kBookLinks, {"alpha"}},
        {"book description", "descrpt", 1, kBookLinks, {"A desert planet"}},
        {"collection note by collectionID", "note", 1, kCollectionLinks, {"collection note"}},
        {"collection id is no book id", "note", 1, kBookLinks, {"shared note"}},
        {"id 0", "kwd", 0, kBookLinks, {}},
        {"empty role", "", 1, kBookLinks, {}},
        {"unknown link table", "kwd", 1, QStringLiteral("resource L; DROP TABLE resource; --"), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(LibraryAnnotations(*db).p_annotations(QString::fromLatin1(r.role), r.owner, r.links), r.texts);
    }
    // The last case passed SQL text as the table name. Four rows left in resource show that none
    // of it was run.
    EXPECT_EQ(count("resource"), 4);
}

// Without a role, all records linked to the owner come back, whatever their roles, in the order of
// the links.
TEST_F(ReadQueriesTest, RecordsOfOneOwnerInLinkOrder)
{
    const QList<DBAnnotationsRef> book = LibraryAnnotations(*db).p_annotations(1, kBookLinks);
    EXPECT_EQ(idsOf(book), (QList<qint64>{50, 51, 54, 55, 56, 57, 58}));
    // Fatal on purpose: at(3) below needs an element there, and QList::at must not be called out
    // of range.
    ASSERT_EQ(book.size(), 7);
    EXPECT_EQ(book.at(3)->role(), "uid");
    EXPECT_EQ(book.at(3)->content(), "isbn^0441013597");
    // The cast brings db to the pointer type that owner() is compared with. The comparison is of
    // identity: the record must name this very database object, not an equal one.
    EXPECT_EQ(book.at(3)->owner(), std::static_pointer_cast<ZNTDatabaseLib::ZNTDBController>(db));
    EXPECT_EQ(idsOf(LibraryAnnotations(*db).p_annotations(1, kCollectionLinks)), (QList<qint64>{59, 61}));
    EXPECT_TRUE(LibraryAnnotations(*db).p_annotations(0, kBookLinks).isEmpty());
    // "reviews" is a real table of the library but links no annotations to an owner, so it is
    // turned down like an unknown name.
    EXPECT_TRUE(LibraryAnnotations(*db).p_annotations(1, QStringLiteral("reviews")).isEmpty());
}

// Identifiers and descriptions may go even while linked, whereas keywords, notes and citation data
// stay as long as a link names them. Links from both tables count: note 59 is held by a collection
// alone and must still be kept. A null record or one with id 0 is not removable.
TEST_F(ReadQueriesTest, WhenAnAnnotationRowMayGo)
{
    struct Row { const char* why; DBAnnotationsRef record; bool removable; };
    const Row rows[] = {
        {"identifier still linked", annotation(55, "uid"), true},
        {"description still linked", annotation(56, "descrpt"), true},
        {"keyword linked by books", annotation(51, "kwd"), false},
        {"keyword linked by nothing", annotation(53, "kwd"), true},
        {"note linked by a collection only", annotation(59, "note"), false},
        {"citation data linked", annotation(58, "citraw"), false},
        {"not stored", annotation(0, "uid"), false},
        {"none", nullptr, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(LibraryAnnotations(*db).p_annotationIsRemovable(r.record), r.removable);
    }
    // This was the one link to note 59. The same id and role now give the opposite answer, so the
    // decision follows the link rows as they stand at the time of the call.
    exec(QStringLiteral("DELETE FROM collection_annotations_link WHERE annotationsID=59"));
    EXPECT_TRUE(LibraryAnnotations(*db).p_annotationIsRemovable(annotation(59, "note")));
}

// ---- Contributors

TEST_F(ReadQueriesTest, NamesByRoleAndFilter)
{
    // Editors whose sort names order differently by bytes and as shown, and
    // one name three times: a missing sort twice, an empty one once.
    script(QStringLiteral(R"sql(
INSERT INTO contributor (id, name, sort, descriptionID, locationID, pictureID) VALUES
  (21, 'Cy Dee', NULL, 0, 0, 0), (22, 'Cy Dee', '', 0, 0, 0), (23, 'Cy Dee', NULL, 0, 0, 0),
  (24, 'de Vries', '', 0, 0, 0), (25, 'Émile Zola', 'Zola, Émile', 0, 0, 0),
  (26, 'Eva Bell', 'Bell, Eva', 0, 0, 0), (27, 'Ünal Ada', NULL, 0, 0, 0);
INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList) VALUES
  (1, 25, 'edt', 1), (2, 21, 'edt', 1), (3, 22, 'edt', 1), (4, 23, 'edt', 1), (1, 24, 'edt', 2),
  (2, 26, 'edt', 2), (3, 27, 'edt', 2), (4, 27, 'edt', 2);
)sql"));
    // The filter works on the name, not on the sort name: "a%e" finds Frank Herbert through "ank
    // He", while "Herbert, Frank" has no e after its a. Rows with equal name and sort collapse
    // into one entry, so the two Ann Lee rows give one, but Bo Chen with two sorts stays twice.
    struct Row { const char* why; const char* role; QString filter; QStringList names; };
    // In the "edt" case a contributor without a sort name is placed by the name, so Cy Dee falls
    // between "Bell, Eva" and de Vries. By bytes "Zola, Émile" would come before de Vries, and
    // Ünal Ada last. Rows 21 and 23 (NULL sort) merge, while row 22 (empty sort) stays apart,
    // hence Cy Dee twice.
    const Row rows[] = {
        {"every author by sort; same name and sort once, two sorts twice", "aut", "",
         {"Jane Austen", "Bo Chen", "Bo Chen", "Frank Herbert", "Ann Lee", "Eugene O'Neil"}},
        {"a quote in the filter", "aut", "O'N", {"Eugene O'Neil"}},
        {"letter case ignored", "aut", "HERB", {"Frank Herbert"}},
        {"underscore matches one character", "aut", "B_ C", {"Bo Chen", "Bo Chen"}},
        {"percent matches a run", "aut", "a%e", {"Jane Austen", "Frank Herbert", "Ann Lee"}},
        {"publisher only as publisher", "pbl", "", {"Ace Books", "Zed Press"}},
        {"an author is no publisher", "pbl", "Herbert", {}},
        {"shown order, not bytes; a missing and an empty sort are two rows", "edt", "",
         {"Eva Bell", "Cy Dee", "Cy Dee", "de Vries", "Ünal Ada", "Émile Zola"}},
        {"the same rows filtered", "edt", "Dee", {"Cy Dee", "Cy Dee"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(LibraryContributors(*db).p_contributors(QString::fromLatin1(r.role), r.filter), r.names);
    }
    // Nobody has a contributor row but no link, so a filter on that name finds no author. The null
    // filter in the next check leaves the list unrestricted.
    EXPECT_EQ(LibraryContributors(*db).listOfAuthors(QStringLiteral("Nobody")), QStringList());
    EXPECT_EQ(LibraryContributors(*db).listOfPublisher(QString()), (QStringList{"Ace Books", "Zed Press"}));
}

// The order comes from contributorIndexInList. Walden's link to Jane Austen was inserted first but
// has index 2, and "Austen, Jane" also sorts before "O'Neil, Eugene", so neither insertion order
// nor sort name would give the expected list. The qint64 casts pick the overload that takes a book
// id instead of a filter.
TEST_F(ReadQueriesTest, ContributorsOfABookInListOrder)
{
    // O'Neil is first in Walden's list, whatever the sort names say.
    EXPECT_EQ(LibraryContributors(*db).p_contributors(QStringLiteral("aut"), qint64(4)), (QStringList{"Eugene O'Neil", "Jane Austen"}));
    EXPECT_EQ(LibraryContributors(*db).p_contributors(QStringLiteral("pbl"), qint64(1)), (QStringList{"Ace Books", "Zed Press"}));
    EXPECT_TRUE(LibraryContributors(*db).p_contributors(QStringLiteral("aut"), qint64(0)).isEmpty());

    // storedBook carries the id and a placeholder title, so the lookup has to work from the id
    // alone.
    const auto authors = LibraryContributors(*db).listOfContributorsForBook(storedBook(4), QStringLiteral("aut"), BookDetail::Full);
    EXPECT_EQ(namesOf(authors), (QStringList{"Eugene O'Neil", "Jane Austen"}));
    // An empty role gives no contributors, rather than the contributors of every role.
    EXPECT_TRUE(LibraryContributors(*db).listOfContributorsForBook(storedBook(4), QString(), BookDetail::Full).isEmpty());
    EXPECT_TRUE(LibraryContributors(*db).listOfContributorsForBook(storedBook(0), QStringLiteral("aut"), BookDetail::Full).isEmpty());
    EXPECT_TRUE(LibraryContributors(*db).listOfContributorsForBook(nullptr, QStringLiteral("aut"), BookDetail::Full).isEmpty());
}

TEST_F(ReadQueriesTest, ContributorObjects)
{
    // Unlike the list of names, which shows Ann Lee once, the objects keep one entry for each row:
    // seven here against six names.
    const auto authors = LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Full);
    // One object per contributor row: Herbert once though he wrote three books.
    EXPECT_EQ(namesOf(authors), (QStringList{"Jane Austen", "Bo Chen", "Bo Chen", "Frank Herbert", "Ann Lee", "Ann Lee",
                                             "Eugene O'Neil"}));
    const AppBookContributorRef herbert = authors.at(3);
    EXPECT_EQ(herbert->role, "aut");
    EXPECT_EQ(herbert->description, "Wrote Dune");
    ASSERT_TRUE(herbert->location());
    // value_or turns content that is absent into an empty array, so the check would fail normally
    // instead of throwing.
    EXPECT_EQ(herbert->location()->content().value_or(QByteArray()), "https://example.org/herbert");
    EXPECT_EQ(herbert->contributor()->owner(), std::static_pointer_cast<ZNTDatabaseLib::ZNTDBController>(db));
    EXPECT_EQ(authors.at(6)->description, "");       // its description row is missing
    EXPECT_FALSE(authors.at(0)->location());

    // Without pictures the portrait is read on first use, through the owner.
    EXPECT_EQ(herbert->image().size(), QSize(10, 20));
    // A second object is needed for this check, since herbert has already read its portrait. The
    // row is deleted before image() is first called on this one, so a null image shows that the
    // query had left the picture unread.
    const auto again = LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QStringLiteral("Herbert"), BookDetail::Full);
    ASSERT_EQ(again.size(), 1);
    exec(QStringLiteral("DELETE FROM pictures WHERE id=40"));
    EXPECT_TRUE(again.first()->image().isNull());    // it was not read by the query
    // Zed Press has pictureID 0. Asking for pictures must not drop a contributor that has none.
    EXPECT_EQ(namesOf(LibraryContributors(*db).listOfContributors(QStringLiteral("pbl"), QStringLiteral("zed"), BookDetail::Picture)),
              QStringList{"Zed Press"});
}

TEST_F(ReadQueriesTest, ContributorByID)
{
    // A contributor without any link, in the role the caller names.
    const AppBookContributorRef nobody = LibraryContributors(*db).contributorByID(5, QStringLiteral("pbl"));
    // No link row could supply a role for Nobody, so the object has to take over the one passed
    // in.
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->contributor()->name(), "Nobody");
    EXPECT_EQ(nobody->role, "pbl");
    const AppBookContributorRef herbert = LibraryContributors(*db).contributorByID(1, QStringLiteral("aut"));
    ASSERT_TRUE(herbert);
    // The reverse of the portrait check in the test above: the row goes before image() is first
    // called, and the picture must still be there.
    exec(QStringLiteral("DELETE FROM pictures WHERE id=40"));
    EXPECT_EQ(herbert->image().size(), QSize(10, 20)); // read with the contributor
    // Id 0 and an id without a row both give a null reference, so callers have to test the result
    // before using it.
    EXPECT_FALSE(LibraryContributors(*db).contributorByID(0, QStringLiteral("aut")));
    EXPECT_FALSE(LibraryContributors(*db).contributorByID(99, QStringLiteral("aut")));
    EXPECT_EQ(LibraryContributors(*db).p_getDescription(20), "Wrote Dune");
    EXPECT_EQ(LibraryContributors(*db).p_getDescription(0), "");
    EXPECT_EQ(LibraryContributors(*db).p_getDescription(99), "");
}

// ---- Collections

TEST_F(ReadQueriesTest, CollectionsByFilter)
{
    struct Row { const char* why; QString filter; QStringList titles; };
    // With letter case ignored, "sailing" comes before "Sailor's Tales" because i precedes o at
    // the fifth letter. By bytes the capital S would put "Sailor's Tales" first.
    const Row rows[] = {
        {"every collection by sort, letter case ignored", "", {"Dune Saga", "Empty", "sailing", "Sailor's Tales"}},
        {"a quote in the filter", "Sailor's", {"Sailor's Tales"}},
        {"letter case ignored", "SAIL", {"sailing", "Sailor's Tales"}},
        {"no match", "Nope", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto collections = LibraryCollections(*db).listOfCollections(r.filter, BookDetail::Full);
        EXPECT_EQ(titlesOf(collections), r.titles);
        for (const AppBookCollectionRef& collection : collections) {
            // Sailor's Tales does have a cover (picture 41), yet at this level of detail image()
            // stays null, whereas a contributor fetched the same way reads its portrait on first
            // use.
            EXPECT_TRUE(collection->image().isNull());
            // -1 means the collection was not fetched for a book. It differs from 0, which stands
            // for a membership without a number.
            EXPECT_EQ(collection->indexOfAssociatedBook(), -1);
        }
    }
    const auto withCovers = LibraryCollections(*db).listOfCollections(QStringLiteral("Tales"), BookDetail::Picture);
    ASSERT_EQ(withCovers.size(), 1);
    EXPECT_EQ(withCovers.first()->image().size(), QSize(30, 40));
}

TEST_F(ReadQueriesTest, OneCollectionWithWhatBelongsToIt)
{
    // Looking up by id takes no level of detail and brings the cover, annotations, reviews and
    // location along. The review is reached through a resource_collection_link row that has a
    // reviewID and no resourceID.
    const AppBookCollectionRef tales = LibraryCollections(*db).collectionByID(1);
    ASSERT_TRUE(tales);
    EXPECT_EQ(tales->collection()->title(), "Sailor's Tales");
    EXPECT_EQ(tales->image().size(), QSize(30, 40));
    EXPECT_EQ(idsOf(tales->annotations()), (QList<qint64>{59, 61}));
    ASSERT_EQ(tales->availableReviews().size(), 1);
    EXPECT_EQ(tales->availableReviews().first()->content(), "A fine collection");
    ASSERT_TRUE(tales->location());
    EXPECT_EQ(tales->location()->content().value_or(QByteArray()), "https://example.org/tales");
    EXPECT_EQ(tales->indexOfAssociatedBook(), -1);
    EXPECT_EQ(tales->collection()->owner(), std::static_pointer_cast<ZNTDatabaseLib::ZNTDBController>(db));

    const AppBookCollectionRef saga = LibraryCollections(*db).collection(QStringLiteral("Dune Saga"), BookDetail::Full);
    ASSERT_TRUE(saga);
    EXPECT_EQ(saga->collection()->id(), 2);
    EXPECT_TRUE(saga->image().isNull());
    // Dune is number 5 in this collection, but no book was asked about, so its number must not
    // show up here.
    EXPECT_EQ(saga->indexOfAssociatedBook(), -1);
    EXPECT_FALSE(LibraryCollections(*db).collection(QStringLiteral("dune saga"), BookDetail::Full)); // titles match exactly
    EXPECT_FALSE(LibraryCollections(*db).collection(QString(), BookDetail::Full));
    EXPECT_FALSE(LibraryCollections(*db).collectionByID(0));
    EXPECT_FALSE(LibraryCollections(*db).collectionByID(99));
}

TEST_F(ReadQueriesTest, CollectionsOfABookWithItsNumbers)
{
    const auto dune = LibraryCollections(*db).listOfCollectionsForBook(storedBook(1), BookDetail::Full);
    // Sailor's Tales comes first although "Dune Saga" sorts before it, so this list is not in the
    // sort order of listOfCollections.
    EXPECT_EQ(titlesOf(dune), (QStringList{"Sailor's Tales", "Dune Saga"}));
    ASSERT_EQ(dune.size(), 2);
    // The number belongs to the pair of book and collection: the same book is 2 in one and 5 in
    // the other.
    EXPECT_EQ(dune.at(0)->indexOfAssociatedBook(), 2);
    EXPECT_EQ(dune.at(1)->indexOfAssociatedBook(), 5);
    const auto ivanhoe = LibraryCollections(*db).listOfCollectionsForBook(storedBook(3), BookDetail::Full);
    ASSERT_EQ(ivanhoe.size(), 1);
    EXPECT_EQ(ivanhoe.first()->indexOfAssociatedBook(), 0); // a membership without a number
    EXPECT_TRUE(LibraryCollections(*db).listOfCollectionsForBook(storedBook(4), BookDetail::Full).isEmpty());
    EXPECT_TRUE(LibraryCollections(*db).listOfCollectionsForBook(storedBook(0), BookDetail::Full).isEmpty());
    EXPECT_TRUE(LibraryCollections(*db).listOfCollectionsForBook(nullptr, BookDetail::Full).isEmpty());
}

TEST_F(ReadQueriesTest, CollectionFiguresAndDistinctValues)
{
    // The numbers in this collection are 2, 1 and NULL, and the missing one does not disturb the
    // maximum. The casts to qint64 choose the lookup by id; a string is taken as a title.
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(qint64(1)), 2);
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(QStringLiteral("Dune Saga")), 5);
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(qint64(3)), 0);     // no member
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(QStringLiteral("Nope")), 0);
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(qint64(0)), 0);
    // Three books; the collection's review row is no book.
    EXPECT_EQ(LibraryCollections(*db).countBooksForCollection(QStringLiteral("Sailor's Tales")), 3u);
    // An empty collection and an unknown title both count 0, so the figure cannot tell whether a
    // collection exists.
    EXPECT_EQ(LibraryCollections(*db).countBooksForCollection(QStringLiteral("Empty")), 0u);
    EXPECT_EQ(LibraryCollections(*db).countBooksForCollection(QStringLiteral("Nope")), 0u);

    QStringList types = LibraryCollections(*db).listOfBooksTypesInCollection(LibraryCollections(*db).collectionByID(1));
    // The types are sorted here, so their order in the result is left open. "comic" appears once
    // though both Emma and Ivanhoe have that type.
    types.sort();
    EXPECT_EQ(types, (QStringList{"comic", "ebook"}));
    // A collection built in memory and not stored has no members to look up, and gives the same
    // empty list as null.
    EXPECT_TRUE(LibraryCollections(*db).listOfBooksTypesInCollection(std::make_shared<AppBookCollection>(QStringLiteral("New"))).isEmpty());
    EXPECT_TRUE(LibraryCollections(*db).listOfBooksTypesInCollection(nullptr).isEmpty());

    EXPECT_EQ(LibraryCollections(*db).listOfCollectionNames(), (QStringList{"Dune Saga", "Empty", "sailing", "Sailor's Tales"}));
    // Missing values are folded into one empty entry at the front: Dune Saga and sailing both have
    // a NULL policy but add a single "". Three NULL periods do the same in the next check.
    EXPECT_EQ(LibraryCollections(*db).listOfAccrualPolicies(), (QStringList{"", "active", "closed"}));
    EXPECT_EQ(LibraryCollections(*db).listOfAccrualPeriods(), (QStringList{"", "yearly"}));
}

// Needs no library folder: the database object is created but not opened, and each query must
// return its empty value (an empty list, a null reference or 0).
TEST(ReadQueriesClosed, AClosedLibraryAnswersEmpty)
{
    auto closed = std::make_shared<AppDatabase>();
    EXPECT_TRUE(LibraryAnnotations(*closed).listOfKeywords().isEmpty());
    EXPECT_TRUE(LibraryContributors(*closed).listOfAuthors(QString()).isEmpty());
    EXPECT_TRUE(LibraryContributors(*closed).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Full).isEmpty());
    // Reads the status after listOfContributors has been refused: besides the empty list, the
    // reason is left on the database object.
    EXPECT_EQ(closed->error(), AppLibraryStatus::numberOf(AppLibraryStatus::NotOpen));
    EXPECT_FALSE(LibraryContributors(*closed).contributorByID(1, QStringLiteral("aut")));
    EXPECT_TRUE(LibraryCollections(*closed).listOfCollections(QString(), BookDetail::Full).isEmpty());
    EXPECT_FALSE(LibraryCollections(*closed).collectionByID(1));
    EXPECT_EQ(LibraryCollections(*closed).maxBookIndexInCollection(qint64(1)), 0);
    EXPECT_TRUE(closed->imageByID(1).isNull());
    EXPECT_FALSE(closed->bookByID(1));
}

// ---- The same queries on books stored the way the program stores them

class StoredLibraryQueriesTest : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because storeBooks below needs db. Here the rows are written
        // by storing books, not by a script, so their ids are not fixed.
        LibraryFolderTest::SetUp();
        ASSERT_TRUE(storeBooks(*db, {sampleBook(1), sampleBook(2),
                                     BookBuilder("Dune").authors({"Frank Herbert"}).publisher("Chilton Books")
                                         .series("Dune Chronicles", 1).keywords({"desert", "shared"}).build()}));
    }
};

// Traced by sort name, the authors run "1, Author", "2, Author", "Author, Shared", "Herbert,
// Frank", which is why Shared Author follows the numbered ones and Frank Herbert comes last.
TEST_F(StoredLibraryQueriesTest, ListsFollowTheStoredBooks)
{
    // Sort names put the family name first ("Author 1" sorts as "1, Author").
    EXPECT_EQ(LibraryContributors(*db).listOfAuthors(QString()), (QStringList{"Author 1", "Author 2", "Shared Author", "Frank Herbert"}));
    EXPECT_EQ(LibraryContributors(*db).listOfPublisher(QString()), (QStringList{"Chilton Books", "Sample Press"}));
    EXPECT_EQ(namesOf(LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QStringLiteral("shared"), BookDetail::Full)),
              QStringList{"Shared Author"});
    // Keyword rows are shared by equal content.
    EXPECT_EQ(LibraryAnnotations(*db).listOfKeywords(), (QStringList{"desert", "keyword 1", "keyword 2", "shared"}));
    EXPECT_EQ(LibraryCollections(*db).listOfCollectionNames(), (QStringList{"Dune Chronicles", "Samples"}));
    EXPECT_EQ(LibraryCollections(*db).countBooksForCollection(QStringLiteral("Samples")), 2u);
    EXPECT_EQ(LibraryCollections(*db).maxBookIndexInCollection(QStringLiteral("Samples")), 2);

    // The id was given out when the book was stored, so it is looked up by title before the
    // queries for one book can be asked.
    const qint64 second = LibraryLinkRows(*db).p_recordID(Pair(QStringLiteral("title"), QStringLiteral("Sample 2")), QStringLiteral("resource"));
    const QList<AppBookCollectionRef> collections = LibraryCollections(*db).listOfCollectionsForBook(storedBook(second), BookDetail::Full);
    ASSERT_EQ(collections.size(), 1);
    EXPECT_EQ(collections.first()->collection()->title(), "Samples");
    EXPECT_EQ(collections.first()->indexOfAssociatedBook(), 2);
    // The order within the book again wins over the sort names: Shared Author leads here, but
    // follows Author 2 in the list of all authors above.
    EXPECT_EQ(namesOf(LibraryContributors(*db).listOfContributorsForBook(storedBook(second), QStringLiteral("aut"), BookDetail::Full)),
              (QStringList{"Shared Author", "Author 2"}));
    EXPECT_EQ(LibraryAnnotations(*db).p_annotations(QStringLiteral("kwd"), second, kBookLinks), (QStringList{"keyword 2", "shared"}));
}
