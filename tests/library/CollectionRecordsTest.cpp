// Collection records: the rows a collection is stored as, saved again,
// changed, removed without orphans, and undone whole when a write fails.
#include "RecordFixtures.h"

#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "database/records/DBReviews.h"
#include "library/LibraryCollections.h"

using namespace ZNTDatabaseLib;

namespace {

// Each call makes a new record object, so two collections holding notes with the same text get a
// row each; the removal test counts on that.
DBAnnotationsRef note(const QString& text)
{
    return std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote));
}

DBLocationRef webLocation(const QString& url)
{
    // The address is held as bytes, which is why the tests read the data column back through
    // CAST(data AS TEXT).
    return std::make_shared<DBLocation>(url.toUtf8(), QStringLiteral("urlType"));
}

} // namespace

// Builds collections in memory, stores them through LibraryCollections and reads the rows back
// with plain SQL. The tests spell out row ids, which works because each starts with empty tables:
// the first collection stored gets id 1 and its annotations get 1 to 4.
class CollectionRecordsTest : public RecordsTest {
protected:
    // A series with everything a collection holds.
    AppBookCollectionRef fullCollection(const QString& title = QStringLiteral("Dune Saga")) const
    {
        auto collection = std::make_shared<AppBookCollection>(title);
        collection->setDescription(QStringLiteral("The desert planet"));
        collection->setIdentifier(Pair(QStringLiteral("isbn"), QStringLiteral("9780441013593")));
        // The description and the identifier are kept in this same list and were set first, so the
        // notes land at positions 2 and 3. After the first save the ids are 1 (description), 2
        // (identifier), 3 ("Read in order") and 4 ("A gift"). The tests use these positions and
        // ids directly, so a change of order here breaks them.
        collection->annotations().append({note("Read in order"), note("A gift")});
        collection->setLocation(webLocation("https://example.org/dune"));
        collection->setImage(picture(300, 400));
        collection->setAvailableReviews({std::make_shared<DBReviews>(QStringLiteral("Epic"))});
        return collection;
    }
    bool save(const AppBookCollectionRef& collection) const
    {
        // Reviews go through a call of their own, which runs once the collection has its row,
        // because their link rows carry the collection's id. If the first call fails, the reviews
        // are not tried.
        return LibraryCollections(*db).updateCollections(collection) && LibraryCollections(*db).updateCollectionReviews(collection, true);
    }
    // "role:content" of the annotations linked to collection id, in link order.
    QVariantList linkedAnnotations(qint64 id) const
    {
        // A NULL role or content would turn the whole || expression into NULL, so a half-filled
        // row shows up as a mismatch. Sorting by the link's id and not the annotation's gives the
        // order in which the links were made.
        return column(QStringLiteral("SELECT a.role || ':' || a.content FROM annotations a "
                                     "JOIN collection_annotations_link l ON l.annotationsID = a.id "
                                     "WHERE l.collectionID = ? ORDER BY l.id"),
                      {id});
    }
    // Books stored by hand, members of collection id at positions 1, 2, ...
    void addMembers(qint64 collectionID, const QStringList& titles) const
    {
        for (int i = 0; i < titles.size(); ++i) {
            // The link below finds its book through max(id), so the two inserts must stay paired;
            // inserting all the books first would tie every link to the last one. With two titles
            // and an empty table, book 1 gets position 1 and book 2 position 2.
            exec(QStringLiteral("INSERT INTO resource (title) VALUES (?)"), {titles.at(i)});
            exec(QStringLiteral("INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) "
                                "VALUES ((SELECT max(id) FROM resource), ?, ?)"),
                 {collectionID, i + 1});
        }
    }
};

// Checks both what must be there and what must not, then saves twice more against a snapshot of
// the rows: once with the same objects and once with separate record objects for the same rows.
TEST_F(CollectionRecordsTest, StoredWithExactlyItsRowsAndSavedAgainUnchanged)
{
    const AppBookCollectionRef collection = fullCollection();
    ASSERT_TRUE(save(collection));
    const DBCollectionRef record = collection->collection();

    EXPECT_EQ(record->id(), 1);
    // The uid is taken from the record, so this checks that row and record agree on it, whatever
    // its value is.
    EXPECT_EQ(column("SELECT title || '|' || uid || '|' || pictureID || '|' || locationID FROM collection"),
              QVariantList{QStringLiteral("Dune Saga|%1|1|1").arg(record->uid())});
    // The identifier is stored as one annotation with the role uid, its two parts joined by ^.
    EXPECT_EQ(linkedAnnotations(1), (QVariantList{"descrpt:The desert planet", "uid:isbn^9780441013593",
                                                  "note:Read in order", "note:A gift"}));
    EXPECT_EQ(count("annotations"), 4);
    for (const DBAnnotationsRef& annotation : collection->annotations())
        EXPECT_GT(annotation->id(), 0) << "a new row's id reaches its record";
    EXPECT_EQ(column("SELECT type || '|' || CAST(data AS TEXT) FROM location"),
              QVariantList{"urlType|https://example.org/dune"});
    EXPECT_EQ(collection->location()->id(), 1);
    EXPECT_EQ(column("SELECT label FROM pictures"), QVariantList{"Dune Saga"});
    // The cover is scaled to a height of 256, and the width follows: 300 * 256 / 400 = 192.
    EXPECT_EQ(storedPicture(1).size(), QSize(192, 256));
    // A collection's review hangs on resource_collection_link, the table that also lists member
    // books. A NULL book and a NULL index tell a review's row from a member's.
    EXPECT_EQ(column("SELECT r.content FROM reviews r JOIN resource_collection_link l ON l.reviewID = r.id "
                     "WHERE l.collectionID = 1 AND l.resourceID IS NULL AND l.resourceIndexInCollection IS NULL"),
              QVariantList{"Epic"});
    // Nothing else: no book, contributor, history or other link row.
    EXPECT_EQ(rowsOutside({"collection", "annotations", "collection_annotations_link", "location", "pictures",
                           "reviews", "resource_collection_link"}),
              QStringList());
    // The one row is the review's. This collection has no books, so a second row would be a stray.
    EXPECT_EQ(count("resource_collection_link"), 1);

    const QStringList before = everyRow();
    ASSERT_TRUE(save(collection));
    EXPECT_EQ(everyRow(), before) << "saving unchanged adds, changes and deletes nothing";
    // Read back as a stored object would be (its own record objects), too.
    auto reread = std::make_shared<AppBookCollection>(std::make_shared<DBCollection>(record->data().clone()));
    // The new annotation objects stand for rows that exist already, so the save has to match them
    // by id and not by object. Taking them for new notes would add four rows.
    for (const DBAnnotationsRef& annotation : collection->annotations())
        reread->annotations().append(std::make_shared<DBAnnotations>(*annotation));
    reread->setLocation(std::make_shared<DBLocation>(collection->location()->data().clone()));
    reread->setImage(collection->image());
    reread->setAvailableReviews(collection->availableReviews());
    ASSERT_TRUE(save(reread));
    EXPECT_EQ(everyRow(), before);
}

// A single save has to tell apart the annotations that stay (2), lose their link but keep their
// row (4), lose both (1 and 3) and are new (5).
TEST_F(CollectionRecordsTest, ChangesRewriteInPlaceAndDropWhatIsGone)
{
    const AppBookCollectionRef collection = fullCollection();
    ASSERT_TRUE(save(collection));
    // "A gift" is shared with a book; "Read in order" is the collection's alone.
    exec("INSERT INTO resource (title) VALUES ('Dune')");
    exec("INSERT INTO resource_annotations_link (resourceID, annotationsID) VALUES (1, 4)");

    AppBookCollection::AnnotationList& annotations = collection->annotations();
    annotations.at(1)->setContent(QStringLiteral("ISBN^9780441013593"));             // letter case only
    // Removed from the back, because taking out position 2 first would move the shared note from 3
    // to 2.
    annotations.removeAt(3);                                          // the shared note
    annotations.removeAt(2);                                          // the collection's own note
    annotations.append(note("Reread in 2020"));
    // The description's annotation stays in the list at position 0 even when cleared. The save
    // deletes its row and sets its id to 0, so that a later save does not address a row that is
    // gone.
    collection->setDescription(QString());                            // cleared
    collection->setLocation(nullptr);
    collection->setImage(picture(1000, 300, Qt::yellow));
    ASSERT_TRUE(save(collection));

    EXPECT_EQ(linkedAnnotations(1), (QVariantList{"uid:isbn^9780441013593", "note:Reread in 2020"}));
    EXPECT_EQ(column("SELECT id || ':' || content FROM annotations ORDER BY id"),
              (QVariantList{"2:isbn^9780441013593", "4:A gift", "5:Reread in 2020"}))
        << "letter case alone rewrites nothing; the description and the unshared note are gone";
    EXPECT_EQ(column("SELECT resourceID FROM resource_annotations_link WHERE annotationsID = 4"), QVariantList{1});
    EXPECT_EQ(annotations.at(0)->id(), 0) << "the cleared description names no row any more";
    EXPECT_EQ(count("location"), 0);
    EXPECT_EQ(collection->collection()->locationID(), 0);
    // No location is stored as 0 and not as NULL, and the record and the row must agree on that.
    EXPECT_EQ(column("SELECT locationID FROM collection"), QVariantList{0});
    EXPECT_EQ(column("SELECT id FROM pictures"), QVariantList{1}) << "the cover is rewritten in place";
    EXPECT_EQ(storedPicture(1).size(), QSize(853, 256));

    // A new location object takes over the stored row rather than leaving it behind.
    collection->setLocation(webLocation("https://example.org/a"));
    // The location table was emptied above, so this save inserts a row, which gets id 1 again. The
    // next save has to write address b into that row; inserting once more would leave two rows,
    // with the first one belonging to nobody.
    ASSERT_TRUE(save(collection));
    collection->setLocation(webLocation("https://example.org/b"));
    ASSERT_TRUE(save(collection));
    EXPECT_EQ(column("SELECT id || ':' || CAST(data AS TEXT) FROM location"), QVariantList{"1:https://example.org/b"});
    EXPECT_EQ(column("SELECT locationID FROM collection"), QVariantList{1});
}

TEST_F(CollectionRecordsTest, RemovingLeavesNoOrphan)
{
    const AppBookCollectionRef collection = fullCollection();
    // Saved second, so it owns annotations 5 to 8, review 2, location 2 and picture 2, while the
    // first collection owns annotations 1 to 4 and number 1 of the rest.
    const AppBookCollectionRef other = fullCollection(QStringLiteral("Foundation"));
    ASSERT_TRUE(save(collection));
    ASSERT_TRUE(save(other));
    // Books 1 to 3 belong to the first collection and book 4 to the second. The links added by
    // hand below name book 4 by that id, so these calls must come first and in this order.
    addMembers(1, {"Dune", "Dune Messiah", "Children of Dune"});
    addMembers(2, {"Foundation"});
    // One note is also a book's, one is also the other collection's, one
    // review is also a book's.
    exec("INSERT INTO resource_annotations_link (resourceID, annotationsID) VALUES (4, 3)");
    exec("INSERT INTO collection_annotations_link (collectionID, annotationsID) VALUES (2, 4)");
    exec("INSERT INTO resource_reviews_link (resourceID, reviewID) VALUES (4, 1)");
    // The key collection|10 begins with collection|1, so matching the history by prefix would
    // delete the wrong row as well.
    exec("INSERT INTO dbobject_history (objID) VALUES ('collection|1'), ('collection|10')");

    ASSERT_TRUE(LibraryCollections(*db).removeCollections(collection));
    EXPECT_EQ(collection->collection()->id(), 0);
    EXPECT_FALSE(collection->existsInDB());
    EXPECT_EQ(column("SELECT id FROM collection"), QVariantList{2});
    EXPECT_EQ(count("resource"), 4) << "the books stay";
    EXPECT_EQ(column("SELECT resourceID FROM resource_collection_link WHERE resourceID IS NOT NULL"), QVariantList{4});
    // What is left for collection 2 is the membership of book 4 and the link of review 2.
    EXPECT_EQ(column("SELECT collectionID FROM resource_collection_link"), (QVariantList{2, 2}));
    // Four links lead to its own annotations, and the fifth is the one added by hand to note 4.
    EXPECT_EQ(column("SELECT collectionID FROM collection_annotations_link"), (QVariantList{2, 2, 2, 2, 2}));
    EXPECT_EQ(column("SELECT id FROM annotations WHERE id <= 4"), (QVariantList{3, 4}))
        << "description and identifier gone; the notes still used elsewhere stay";
    EXPECT_EQ(column("SELECT id FROM reviews"), (QVariantList{1, 2})) << "review 1 is still a book's";
    EXPECT_EQ(column("SELECT id FROM location"), QVariantList{2});
    EXPECT_EQ(column("SELECT id FROM pictures"), QVariantList{2});
    EXPECT_EQ(column("SELECT objID FROM dbobject_history"), QVariantList{"collection|10"});

    // The other collection takes along what only the two of them used.
    ASSERT_TRUE(LibraryCollections(*db).removeCollections(other));
    // Note 4 outlived the first removal through its link to collection 2 and has to go now,
    // together with annotations 5 to 8. A shared row is deleted when its last link goes, not when
    // its first owner does.
    EXPECT_EQ(rowsOutside({"resource", "annotations", "resource_annotations_link", "reviews", "resource_reviews_link",
                           "dbobject_history"}),
              QStringList());
    EXPECT_EQ(column("SELECT id FROM annotations"), QVariantList{3}) << "still a book's note";
    EXPECT_EQ(column("SELECT id FROM reviews"), QVariantList{1}) << "still a book's review";

    // The removed object holds no stored id: saving it adds it anew.
    ASSERT_TRUE(save(collection));
    EXPECT_EQ(count("collection"), 1);
    EXPECT_EQ(linkedAnnotations(collection->collection()->id()).size(), 4);
    EXPECT_EQ(count("location"), 1);
    EXPECT_EQ(count("pictures"), 1);
    EXPECT_EQ(column("SELECT count(*) FROM resource_collection_link WHERE reviewID IS NOT NULL"), QVariantList{1});
}

TEST_F(CollectionRecordsTest, RefusedCollectionsWriteNothing)
{
    // First a collection object without a record, then no object at all. Both have to come back as
    // false without being dereferenced.
    auto noRecord = std::make_shared<AppBookCollection>(DBCollectionRef());
    EXPECT_FALSE(LibraryCollections(*db).updateCollections(noRecord));
    EXPECT_FALSE(LibraryCollections(*db).updateCollections(AppBookCollectionRef()));

    // No title: refused before the cover or the location is written.
    auto untitled = std::make_shared<AppBookCollection>(std::make_shared<DBCollection>(Dictionary::create()));
    // With a cover and a location set, a title check that came after their writes would show up as
    // a row in pictures or location.
    untitled->setImage(picture(300, 400));
    untitled->setLocation(webLocation("https://example.org"));
    EXPECT_FALSE(LibraryCollections(*db).updateCollections(untitled));
    EXPECT_EQ(everyRow(), QStringList());
    EXPECT_EQ(untitled->collection()->pictureID(), 0);

    // Not stored: nothing to remove, nothing touched.
    exec("INSERT INTO resource_collection_link (resourceID, collectionID) VALUES (1, 0)");
    // An unsaved collection has id 0, and the link row above carries collectionID 0. A removal
    // that ran its deletes with that id would take the row along, so the count below must still be
    // 1.
    const AppBookCollectionRef unsaved = fullCollection();
    EXPECT_FALSE(LibraryCollections(*db).removeCollections(unsaved));
    EXPECT_FALSE(LibraryCollections(*db).removeCollections(AppBookCollectionRef()));
    EXPECT_EQ(count("resource_collection_link"), 1);
}

TEST_F(CollectionRecordsTest, ListsAreTakenFromTheEnd)
{
    const AppBookCollectionRef a = fullCollection("A"), b = fullCollection("B"), c = fullCollection("C");
    const AppBookCollectionRef untitled = std::make_shared<AppBookCollection>(std::make_shared<DBCollection>());
    QList<AppBookCollectionRef> given{a, untitled, b, c};
    // Work starts at the back: C, B, the untitled one, which is refused, and then A. The result
    // lists the stored ones in that order, and their ids rise the same way. The list passed in is
    // emptied, refused entry included, so a caller that wants to know what was refused needs a
    // copy of its own.
    EXPECT_EQ(LibraryCollections(*db).updateCollections(given), (QList<AppBookCollectionRef>{c, b, a}));
    EXPECT_TRUE(given.isEmpty());
    EXPECT_EQ(column("SELECT title FROM collection ORDER BY id"), (QVariantList{"C", "B", "A"}));
    QList<AppBookCollectionRef> none;
    EXPECT_TRUE(LibraryCollections(*db).updateCollections(none).isEmpty());

    const QList<AppBookCollectionRef> toRemove{a, untitled, c};
    // Removal goes from the back too, but takes a const list and leaves it whole. The untitled
    // collection was not stored, so it is passed over and the rest are still removed.
    EXPECT_EQ(LibraryCollections(*db).removeCollections(toRemove), (QList<AppBookCollectionRef>{c, a}));
    EXPECT_EQ(toRemove.size(), 3);
    EXPECT_EQ(column("SELECT title FROM collection"), QVariantList{"B"});
}

// Calls collectionCoverSet by itself: it writes the picture row and puts its id into the
// collection's record, through which the test finds the row again. The collections themselves are
// not saved here.
TEST_F(CollectionRecordsTest, CoverWidthFollowsTheProportions)
{
    struct Row { const char* why; int width; int height; int storedWidth; };
    // The width is scaled along with the height and cut to a whole number: 1000 * 256 / 300 is
    // 853.33 and becomes 853. A picture already 256 high keeps its width.
    const Row rows[] = {
        {"portrait", 300, 400, 192},
        {"landscape, width truncated", 1000, 300, 853},
        {"exactly 256 high", 512, 256, 512},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookCollectionRef collection = std::make_shared<AppBookCollection>(QString::fromLatin1(r.why));
        collection->setImage(picture(r.width, r.height));
        ASSERT_TRUE(LibraryCollections(*db).collectionCoverSet(collection));
        EXPECT_EQ(storedPicture(collection->collection()->pictureID()).size(), QSize(r.storedWidth, 256));
    }
    // Too narrow to keep one column, or no picture at all: nothing is stored.
    const qint64 pictures = count("pictures");
    const AppBookCollectionRef narrow = std::make_shared<AppBookCollection>(QStringLiteral("narrow"));
    // Here 1 * 256 / 1000 is cut to a width of 0. The call still returns true, so true means that
    // nothing failed, not that a picture was stored.
    narrow->setImage(picture(1, 1000));
    EXPECT_TRUE(LibraryCollections(*db).collectionCoverSet(narrow));
    EXPECT_TRUE(LibraryCollections(*db).collectionCoverSet(std::make_shared<AppBookCollection>(QStringLiteral("plain"))));
    EXPECT_EQ(count("pictures"), pictures);
    EXPECT_EQ(narrow->collection()->pictureID(), 0);
    // A pictureID whose row is gone gets a new row.
    narrow->collection()->setPictureID(99);
    // Updating row 99 would change nothing and lose the cover. Three pictures are stored by now,
    // so the new row gets id 4, and the record has to move from 99 to 4.
    narrow->setImage(picture(10, 10));
    EXPECT_TRUE(LibraryCollections(*db).collectionCoverSet(narrow));
    EXPECT_EQ(narrow->collection()->pictureID(), pictures + 1);
}

// Each round makes one kind of statement fail on one table. Afterwards the tables must be as
// before, the ids held by the objects must be as before, and the same objects must still save.
TEST_F(CollectionRecordsTest, AFailingStatementUndoesTheWholeWrite)
{
    // The stored flag decides whether the failing save is the collection's first or a later one
    // that changes existing rows.
    struct Row { const char* why; const char* kind; const char* table; bool stored; };
    const Row rows[] = {
        {"adding: the last annotation link", "INSERT", "collection_annotations_link", false},
        {"adding: the collection row", "INSERT", "collection", false},
        {"updating: the collection row, last of all", "UPDATE", "collection", true},
        {"updating: a new note", "INSERT", "annotations", true},
        {"updating: a dropped note's row", "DELETE", "annotations", true},
        {"updating: the cover", "UPDATE", "pictures", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The rounds share one database and each ends with a successful save, so its rows are
        // cleared before the next. Ids are compared with remembered values for that reason, not
        // with fixed numbers.
        for (const char* table : {"collection", "annotations", "collection_annotations_link", "location", "pictures",
                                  "reviews", "resource_collection_link"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        const AppBookCollectionRef collection = fullCollection();
        if (r.stored) {
            ASSERT_TRUE(save(collection));
            // These changes give the updating rounds something to write: the removed note leads to
            // a DELETE on annotations, the appended one to an INSERT, the new title to an UPDATE
            // on collection. An unchanged collection would be saved without altering a row.
            collection->annotations().removeAt(2);
            collection->annotations().append(note("New"));
            collection->collection()->setTitle(QStringLiteral("Dune Chronicles"));
        }
        // Taken after the changes, so the appended note counts with 0 and the stored annotations
        // with their row ids.
        QList<qint64> ids;
        for (const DBAnnotationsRef& annotation : collection->annotations())
            ids.append(annotation->id());
        const DBCollectionRef record = collection->collection();
        const QList<qint64> recordIds{record->id(), record->pictureID(), record->locationID(), collection->location()->id()};
        const QStringList before = everyRow();

        failOn(r.kind, r.table);
        EXPECT_FALSE(LibraryCollections(*db).updateCollections(collection));
        stopFailing();
        EXPECT_EQ(everyRow(), before);
        // An id handed out by an insert that was undone must be taken back. If a record kept it,
        // the next save would treat the object as stored and address a row that does not exist.
        EXPECT_EQ((QList<qint64>{record->id(), record->pictureID(), record->locationID(), collection->location()->id()}),
                  recordIds);
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_EQ(collection->annotations().at(i)->id(), ids.at(i));
        ASSERT_TRUE(LibraryCollections(*db).updateCollections(collection)) << "the same objects save once the fault is gone";
    }
}

TEST_F(CollectionRecordsTest, AFailingStatementKeepsTheCollectionWhole)
{
    const AppBookCollectionRef collection = fullCollection();
    ASSERT_TRUE(save(collection));
    addMembers(1, {"Dune", "Dune Messiah"});
    // The same collection serves all the rounds, which works because a failed removal has to leave
    // its rows, its id and its owner as they were.
    for (const char* table : {"annotations", "collection_annotations_link", "resource_collection_link", "pictures"}) {
        SCOPED_TRACE(table);
        const QStringList before = everyRow();
        failOn("DELETE", QLatin1String(table));
        EXPECT_FALSE(LibraryCollections(*db).removeCollections(collection));
        stopFailing();
        EXPECT_EQ(everyRow(), before);
        EXPECT_EQ(collection->collection()->id(), 1);
        EXPECT_TRUE(collection->collection()->owner()) << "still the library's record";
    }
    // A failing review write undoes the other reviews' writes too.
    collection->availableReviews().append(std::make_shared<DBReviews>(QStringLiteral("Long")));
    const QStringList before = everyRow();
    // "Epic" is stored and linked already, but "Long" needs a row first, because the link carries
    // the review's id. When the link fails, that review row has to go as well and the id has to
    // return to 0.
    failOn("INSERT", "resource_collection_link");
    EXPECT_FALSE(LibraryCollections(*db).updateCollectionReviews(collection, true));
    stopFailing();
    EXPECT_EQ(everyRow(), before);
    EXPECT_EQ(collection->availableReviews().at(1)->id(), 0);
}
