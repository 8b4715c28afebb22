// Record look-up and link rows: conditions are bound, names come from the
// schema, and a call that cannot name its rows is refused.
#include "LibraryTestSupport.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBResource.h"
#include "database/records/DBReviews.h"
#include "library/LibraryLinkRows.h"

using namespace ZNTDatabaseLib;

namespace {

// These tests run record look-ups and link-table writes against a real library database and then
// read the tables back, so a wrong return value and a wrong row both show. The fixture seeds three
// link rows before each test, and the expected ids and counts build on those three. Refusals are
// told by neutral answers: 0 for an id, false for a write or an existence check, an empty list for
// rows. The last test makes the same calls on a database object that was never opened.
const QString kAnnotationLinks = QStringLiteral("resource_annotations_link");

// Builds a record in memory with just its id set and no row read or written for it. An id of 0
// stands for a record that is not stored.
template <class Record>
std::shared_ptr<Record> withId(qint64 id)
{
    auto record = std::make_shared<Record>();
    record->setId(id);
    return record;
}

} // namespace

class LinkRowsTest : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        // Must come before the insert, since this class makes no library of its own for the rows
        // to go into.
        LibraryFolderTest::SetUp();
        // Annotation 1 is linked to two resources and resource 7 to two annotations, so a
        // condition on one column alone matches more than one row. Inserted in this order the rows
        // get ids 1, 2 and 3.
        exec(QStringLiteral("INSERT INTO resource_annotations_link (resourceID, annotationsID) "
                            "VALUES (7, 1), (7, 2), (8, 1)"));
    }
    // Gives each link as one text, such as "7:1", in order of insertion, so a whole table compares
    // with a plain list and the newest link is last.
    QVariantList annotationLinks() const
    {
        return column(QStringLiteral("SELECT resourceID || ':' || annotationsID FROM resource_annotations_link ORDER BY id"));
    }
};

TEST_F(LinkRowsTest, RecordIdByOneValue)
{
    // The doubled quote is SQL's escape, so the stored title has a single apostrophe. The look-up
    // below passes that apostrophe unescaped, which works only when the value is bound.
    exec(QStringLiteral("INSERT INTO collection (title) VALUES ('Dune'), ('Hitchhiker''s Guide'), ('Emma')"));
    const QString collection = QStringLiteral("collection");
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("title", "Hitchhiker's Guide"), collection), 2);
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("TITLE", "Emma"), collection), 3);          // column letter case ignored
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("title", "emma"), collection), 0);          // values match exactly
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("title", ""), collection), 0);
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("title", QVariant()), collection), 0);
    // Pasted into the statement, this text would make the condition true for every row and give
    // some id other than 0.
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("title", "' OR '1'='1"), collection), 0);
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("id", 3), collection), 3);                 // compared as text, still found
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("nosuchcolumn", "Dune"), collection), 0);
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(Pair("title", "Dune"), QStringLiteral("nosuchtable")), 0);
}

TEST_F(LinkRowsTest, RecordIdByManyValues)
{
    // Rows 1 and 2 share the content and rows 2 and 3 share the role, so only a look-up that joins
    // both conditions with AND singles out row 2.
    exec(QStringLiteral("INSERT INTO annotations (role, content) VALUES ('note', 'sea'), ('kwd', 'sea'), ('kwd', 'sand')"));
    const QString annotations = QStringLiteral("annotations");
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID({Pair("content", "sea"), Pair("role", "kwd")}, annotations), 2);
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID({Pair("content", "sea"), Pair("role", "descrpt")}, annotations), 0);
    // Leaving out the null pair would search by content alone and find a row, so the whole call
    // has to answer 0.
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID({Pair("content", "sea"), Pair("role", QVariant())}, annotations), 0); // refused
    // The spelled-out type picks the overload that takes a list.
    EXPECT_EQ(LibraryLinkRows(*db).p_recordID(QList<Pair>{}, annotations), 0);
}

TEST_F(LinkRowsTest, AddWritesOneRowOrNothing)
{
    EXPECT_TRUE(LibraryLinkRows(*db).p_linkEntryAdd(kAnnotationLinks, {Pair("resourceID", 9), Pair("annotationsID", 4)}));
    EXPECT_EQ(annotationLinks().last(), QVariant("9:4"));

    struct Row { const char* why; QString table; QList<Pair> pairs; };
    // Several cases include a valid resourceID of 7, so a call that merely skipped the bad pair
    // could still insert a partial row.
    const Row refused[] = {
        {"a value is missing", kAnnotationLinks, {Pair("resourceID", 7), Pair("annotationsID", QVariant())}},
        {"a column is missing", kAnnotationLinks, {Pair("resourceID", 7), Pair(QVariant(), 3)}},
        {"a column the table lacks", kAnnotationLinks, {Pair("resourceID", 7), Pair("reviewID", 3)}},
        {"no pairs", kAnnotationLinks, {}},
        {"no table", QString(), {Pair("resourceID", 7)}},
        {"a table the library lacks", QStringLiteral("nosuch"), {Pair("resourceID", 7)}},
    };
    for (const Row& r : refused) {
        SCOPED_TRACE(r.why);
        EXPECT_FALSE(LibraryLinkRows(*db).p_linkEntryAdd(r.table, r.pairs));
        // Three seeded rows plus the 9:4 added above make 4. The count is checked after each case
        // because false alone would not reveal a row written anyway.
        EXPECT_EQ(count(kAnnotationLinks), 4);
    }
}

TEST_F(LinkRowsTest, AddNestsInTheCallersTransaction)
{
    // A book's write is one transaction: a link added inside it goes when
    // the write is undone.
    {
        SQLiteConnection::Savepoint write(*db->connection().sqlite());
        // Asserted, because had the insert failed, the count of 3 below would hold without proving
        // that the rollback undid anything.
        ASSERT_TRUE(LibraryLinkRows(*db).p_linkEntryAdd(kAnnotationLinks, {Pair("resourceID", 9), Pair("annotationsID", 4)}));
        write.rollback();
    }
    EXPECT_EQ(count(kAnnotationLinks), 3);
}

TEST_F(LinkRowsTest, RemoveDeletesOnlyTheRowsItNames)
{
    EXPECT_TRUE(LibraryLinkRows(*db).p_linkEntryRemove(kAnnotationLinks, {Pair("resourceID", 7), Pair("annotationsID", 1)}));
    EXPECT_EQ(annotationLinks(), (QVariantList{"7:2", "8:1"}));
    // The same call again finds no row left, so true means that something was deleted, not just
    // that the statement ran.
    EXPECT_FALSE(LibraryLinkRows(*db).p_linkEntryRemove(kAnnotationLinks, {Pair("resourceID", 7), Pair("annotationsID", 1)}));

    // A pair that cannot give its condition never widens the DELETE, and a
    // value is never read as SQL.
    struct Row { const char* why; QList<Pair> pairs; };
    // The rows left are 7:2 and 8:1. If the null annotationsID were dropped from the first case,
    // the condition would shrink to resourceID 7 and delete 7:2, taking the count from 2 to 1.
    const Row deletingNothing[] = {
        {"a value is missing", {Pair("resourceID", 7), Pair("annotationsID", QVariant())}},
        {"every value is missing", {Pair("resourceID", QVariant())}},
        {"a column is missing", {Pair(QVariant(), 7)}},
        {"a column the table lacks", {Pair("resourceID", 7), Pair("nosuch", 1)}},
        {"no pairs at all", {}},
        {"a value that reads as SQL", {Pair("resourceID", "7 OR 1=1")}},
    };
    for (const Row& r : deletingNothing) {
        SCOPED_TRACE(r.why);
        EXPECT_FALSE(LibraryLinkRows(*db).p_linkEntryRemove(kAnnotationLinks, r.pairs));
        EXPECT_EQ(count(kAnnotationLinks), 2);
    }
    // A single pair is a full condition in its own right and removes every row that matches it,
    // here just 7:2.
    EXPECT_TRUE(LibraryLinkRows(*db).p_linkEntryRemove(kAnnotationLinks, {Pair("resourceID", 7)}));
    EXPECT_EQ(annotationLinks(), QVariantList{"8:1"});
}

TEST_F(LinkRowsTest, ExistsAndEntriesMatchEveryPair)
{
    EXPECT_TRUE(LibraryLinkRows(*db).p_linkEntryExists(kAnnotationLinks, {Pair("resourceID", 8), Pair("annotationsID", 1)}));
    // Both values occur in the table, 8 in 8:1 and 2 in 7:2, but never in the same row.
    EXPECT_FALSE(LibraryLinkRows(*db).p_linkEntryExists(kAnnotationLinks, {Pair("resourceID", 8), Pair("annotationsID", 2)}));
    EXPECT_FALSE(LibraryLinkRows(*db).p_linkEntryExists(kAnnotationLinks, {Pair("resourceID", 8), Pair("annotationsID", QVariant())}));
    EXPECT_FALSE(LibraryLinkRows(*db).p_linkEntryExists(kAnnotationLinks, {}));

    const ZNTDBStorableList rows = LibraryLinkRows(*db).p_linkEntry(kAnnotationLinks, {Pair("resourceID", 7)});
    ASSERT_EQ(rows.size(), 2);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Dictionary row = rows.at(i)->data();
        // The links of resource 7 were seeded first, so row id and annotationsID both run 1, 2 and
        // equal i + 1. This also fixes the order in which the rows come back.
        EXPECT_EQ(row.value("id").toLongLong(), i + 1);
        EXPECT_EQ(row.value("resourceID").toLongLong(), 7);
        EXPECT_EQ(row.value("annotationsID").toLongLong(), i + 1);
    }
    EXPECT_TRUE(LibraryLinkRows(*db).p_linkEntry(kAnnotationLinks, {Pair("resourceID", 7), Pair("annotationsID", QVariant())}).isEmpty());
    EXPECT_TRUE(LibraryLinkRows(*db).p_linkEntry(kAnnotationLinks, {Pair("resourceID", 99)}).isEmpty());

    // A write in between is seen: the controller's cached answer is not reused.
    ASSERT_TRUE(LibraryLinkRows(*db).p_linkEntryAdd(kAnnotationLinks, {Pair("resourceID", 7), Pair("annotationsID", 5)}));
    // Same table and pairs as the first read, which gave 2 rows; a reused answer would still say 2
    // instead of 3.
    EXPECT_EQ(LibraryLinkRows(*db).p_linkEntry(kAnnotationLinks, {Pair("resourceID", 7)}).size(), 3);
}

TEST_F(LinkRowsTest, RemoveLinkOfAnnotationOrReview)
{
    exec(QStringLiteral("INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) "
                        "VALUES (7, 3, 1), (8, 3, 2)"));
    // This table holds two kinds of row: book rows with a resourceID, and review rows like this
    // one, whose resourceID stays null.
    exec(QStringLiteral("INSERT INTO resource_collection_link (collectionID, reviewID) VALUES (3, 4)"));
    exec(QStringLiteral("INSERT INTO resource_reviews_link (resourceID, reviewID) VALUES (7, 4)"));
    exec(QStringLiteral("INSERT INTO collection_annotations_link (collectionID, annotationsID) VALUES (3, 1)"));

    // Records of other kinds, and records not stored, remove nothing.
    EXPECT_FALSE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBContributor>(1), withId<DBResource>(7)));
    EXPECT_FALSE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBAnnotations>(0), withId<DBResource>(7)));
    EXPECT_FALSE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBAnnotations>(1), withId<DBResource>(0)));
    EXPECT_FALSE(LibraryLinkRows(*db).p_removeLinkForObj(nullptr, withId<DBResource>(7)));
    EXPECT_EQ(count(kAnnotationLinks), 3);

    EXPECT_TRUE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBReviews>(4), withId<DBCollection>(3)));
    // Both kinds share collection 3, so a delete by collection alone would take the books too. A
    // review row left behind would show as a third, null entry.
    EXPECT_EQ(column(QStringLiteral("SELECT resourceID FROM resource_collection_link ORDER BY id")),
              (QVariantList{7, 8}));                 // the book rows stay
    EXPECT_TRUE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBReviews>(4), withId<DBResource>(7)));
    EXPECT_EQ(count(QStringLiteral("resource_reviews_link")), 0);
    EXPECT_TRUE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBAnnotations>(1), withId<DBCollection>(3)));
    EXPECT_EQ(count(QStringLiteral("collection_annotations_link")), 0);
    // Annotation 1 is also linked to resource 7, and that link has to survive: only 8:1 goes.
    EXPECT_TRUE(LibraryLinkRows(*db).p_removeLinkForObj(withId<DBAnnotations>(1), withId<DBResource>(8)));
    EXPECT_EQ(annotationLinks(), (QVariantList{"7:1", "7:2"}));
}

// Uses no fixture, because the point is a library object on which no folder has been opened.
TEST(LinkRowsUnopened, EveryCallAnswersNeutrally)
{
    auto library = std::make_shared<AppDatabase>();
    const QList<Pair> pairs{Pair("resourceID", 7)};
    EXPECT_EQ(LibraryLinkRows(*library).p_recordID(Pair("title", "Dune"), QStringLiteral("collection")), 0);
    EXPECT_EQ(LibraryLinkRows(*library).p_recordID(pairs, kAnnotationLinks), 0);
    EXPECT_FALSE(LibraryLinkRows(*library).p_linkEntryAdd(kAnnotationLinks, pairs));
    EXPECT_FALSE(LibraryLinkRows(*library).p_linkEntryRemove(kAnnotationLinks, pairs));
    EXPECT_FALSE(LibraryLinkRows(*library).p_linkEntryExists(kAnnotationLinks, pairs));
    EXPECT_TRUE(LibraryLinkRows(*library).p_linkEntry(kAnnotationLinks, pairs).isEmpty());
    EXPECT_FALSE(library->hasForeignBook(nullptr));
}
