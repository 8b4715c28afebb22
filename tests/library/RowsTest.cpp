// Rows, locations, history records and pictures by id.
#include "ReadFixtures.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "library/LibraryPictures.h"
#include "model/book/AppBookOwnerLibrary.h"

using namespace ZNTDatabaseLib;

namespace {

// Sorts the ids, so the tests do not depend on the order in which rows are returned. Duplicates
// are kept and would show.
QList<qint64> idsOf(const ZNTDBStorableList& rows)
{
    QList<qint64> ids;
    for (const ZNTDBStorableRef& row : rows)
        ids.append(row->data().value(QStringLiteral("id")).toLongLong());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Book 7 has two formats, a location and a history row; book 9 has one format and neither of the
// others. The tests use the pair to compare a full answer with a bare one.
class RowsTest : public ReadLibraryTest {
protected:
    void SetUp() override
    {
        ReadLibraryTest::SetUp();
        // The cast stores the path as a blob; a BLOB column would otherwise keep the literal as
        // text. A locationID of 0 stands for no location.
        script(QStringLiteral(R"sql(
INSERT INTO resource (id, title) VALUES (7, 'Seven'), (9, 'Nine');
INSERT INTO resourceFormat (id, resourceID, format, locationID) VALUES (1, 7, 'epub', 3), (2, 9, 'pdf', 0), (3, 7, 'mobi', 0);
INSERT INTO location (id, type, label, data) VALUES (3, 'binaryType:quernfield.folvane.path', 'book', CAST('Books/Seven/seven.epub' AS BLOB));
INSERT INTO dbobject_history (objID, creationDate, modificationDate) VALUES ('resource|7', '2015-03-01 09:05:07', '2016-04-02 10:00:00');
)sql"));
    }
};

TEST_F(RowsTest, RowsByIds)
{
    // Runs from 1200 down to 1, so the two ids that have rows, 9 and 7, are the 1192nd and 1194th.
    // A lost last slice would lose them.
    QList<qint64> longList;
    for (qint64 id = 1200; id > 0; --id)
        longList.append(id);
    // The found ids are written in ascending order, because idsOf sorts what it is compared with.
    struct Row { const char* why; QList<qint64> ids; QList<qint64> found; };
    const Row rows[] = {
        {"no ids", {}, {}},
        {"ids of 0 or less are dropped", {0, -3}, {}},
        {"one id", {7}, {7}},
        {"several, 0 dropped", {7, 0, 9}, {7, 9}},
        {"any order", {9, 7}, {7, 9}},
        {"an id twice gives one row", {7, 7}, {7}},
        {"an id without row is absent", {7, 42}, {7}},
        {"a long list is read in slices", longList, {7, 9}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(idsOf(seam(db).testOnlyEntitiesByIDs(r.ids, QStringLiteral("resource"))), r.found);
    }

    // Selected columns only; names outside the schema select nothing.
    const ZNTDBStorableList titles = seam(db).testOnlyEntitiesByIDs({7}, QStringLiteral("resource"), {"title"});
    // Stops the test here if there is no row, since first() must not be called on an empty list.
    ASSERT_EQ(titles.size(), 1);
    // The id is not added to the columns asked for: the row holds the title and nothing else.
    EXPECT_EQ(titles.first()->data().keys().size(), 1);
    EXPECT_EQ(titles.first()->data().value(QStringLiteral("title")).toString(), "Seven");
    EXPECT_EQ(titles.first()->owner(), std::static_pointer_cast<ZNTDBController>(db));
    EXPECT_TRUE(seam(db).testOnlyEntitiesByIDs({7}, QStringLiteral("resource"), {"title; DROP TABLE resource"}).isEmpty());
    EXPECT_TRUE(seam(db).testOnlyEntitiesByIDs({7}, QStringLiteral("resource; DROP TABLE resource")).isEmpty());
    // Both books are still there, so neither of the DROP texts above reached SQLite as a
    // statement.
    EXPECT_EQ(count("resource"), 2);

    // The table name is matched without regard to letter case.
    const ZNTDBStorableRef nine = seam(db).testOnlyEntityByID(9, QStringLiteral("RESOURCE"));
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->data().value(QStringLiteral("title")).toString(), "Nine");
    EXPECT_FALSE(seam(db).testOnlyEntityByID(0, QStringLiteral("resource")));
    EXPECT_FALSE(seam(db).testOnlyEntityByID(42, QStringLiteral("resource")));
}

TEST_F(RowsTest, RowsOfABookAndLocations)
{
    // Formats 1 and 3 belong to book 7, format 2 to book 9.
    EXPECT_EQ(idsOf(seam(db).testOnlyBookAssociatedInfo(QStringLiteral("resourceFormat"), 7)), (QList<qint64>{1, 3}));
    EXPECT_TRUE(seam(db).testOnlyBookAssociatedInfo(QStringLiteral("resourceFormat"), 0).isEmpty());
    EXPECT_TRUE(seam(db).testOnlyBookAssociatedInfo(QString(), 7).isEmpty());
    EXPECT_TRUE(seam(db).testOnlyBookAssociatedInfo(QStringLiteral("pictures"), 7).isEmpty()); // no resourceID

    const DBLocationRef location = seam(db).testOnlyLocation(3);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->dataType(), "binaryType:quernfield.folvane.path");
    EXPECT_EQ(location->label(), "book");
    // The content is optional; a missing one turns into an empty array here and fails the
    // comparison.
    EXPECT_EQ(location->content().value_or(QByteArray()), "Books/Seven/seven.epub");
    EXPECT_FALSE(seam(db).testOnlyLocation(0));
    EXPECT_FALSE(seam(db).testOnlyLocation(4));
}

TEST_F(RowsTest, HistoryRecords)
{
    // The record is only built in memory. Its id is enough, as the history is looked up by the
    // kind and id joined with a bar, "resource|7".
    auto stored = std::make_shared<DBResource>(QStringLiteral("Seven"));
    stored->setId(7);
    const DBObjectHistoryRef history = seam(db).testOnlyObjectHistory(stored);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->objectID(), "resource|7");
    EXPECT_EQ(history->creationDate(), QDateTime(QDate(2015, 3, 1), QTime(9, 5, 7)));
    EXPECT_EQ(history->modificationDate(), QDateTime(QDate(2016, 4, 2), QTime(10, 0)));
    EXPECT_GT(history->id(), 0);

    // Stored without a history row: only its objID.
    stored->setId(9);
    const DBObjectHistoryRef bare = seam(db).testOnlyObjectHistory(stored);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->objectID(), "resource|9");
    // An id of 0 tells a record made for the caller from one read from the table, such as the one
    // above.
    EXPECT_EQ(bare->id(), 0);

    // Not stored: stamped now, no query needed.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The second taken off the start time lets a stamp cut to whole seconds pass too.
    const DBObjectHistoryRef fresh = seam(db).testOnlyObjectHistory(std::make_shared<DBResource>(QStringLiteral("New")));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->objectID(), "resource|0");
    EXPECT_GE(fresh->creationDate(), before);
    EXPECT_FALSE(seam(db).testOnlyObjectHistory(nullptr));
}

TEST_F(RowsTest, PicturesById)
{
    // Each picture has its own size, by which the tests tell them apart; the third has a row but
    // no data.
    exec(QStringLiteral("INSERT INTO pictures (id, picture) VALUES (1, ?), (2, ?), (3, NULL)"),
         {pngOf(10, 20), pngOf(30, 40)});
    EXPECT_EQ(db->imageByID(1).size(), QSize(10, 20));
    EXPECT_EQ(db->imageByID(2).size(), QSize(30, 40));
    // A row without data, an id of 0 and an id without a row all give a null image.
    EXPECT_TRUE(db->imageByID(3).isNull());
    EXPECT_TRUE(db->imageByID(0).isNull());
    EXPECT_TRUE(db->imageByID(99).isNull());

    // The books and contributors of this library ask for their pictures
    // through the interface the model knows.
    const AppBookOwnerLibrary& owner = *db;
    EXPECT_EQ(owner.imageByID(2).size(), QSize(30, 40));

    QList<QSize> sizes;
    // Five ids give three images: 2, 1 and a null one for 3, whose row has no data. 0 and 99 add
    // nothing to the list, although imageByID answers 99 with a null image.
    for (const QImage& image : LibraryPictures(*db).imagesByIDs({2, 0, 1, 3, 99}))
        sizes.append(image.size());
    // Sorted by width, so the order of the answer does not matter; the null image, 0 by 0, comes
    // first.
    std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{QSize(0, 0), QSize(10, 20), QSize(30, 40)}));
    EXPECT_TRUE(LibraryPictures(*db).imagesByIDs({0}).isEmpty());
}

// Uses no fixture, since the library must never have been opened. Reads then return empty results,
// and the reason is left in error().
TEST(RowsClosed, AClosedLibraryReadsNothing)
{
    auto closed = std::make_shared<AppDatabase>();
    EXPECT_TRUE(seam(closed).testOnlyEntitiesByIDs({1}, QStringLiteral("resource")).isEmpty());
    EXPECT_EQ(closed->error(), AppLibraryStatus::numberOf(AppLibraryStatus::NotOpen));
    EXPECT_FALSE(seam(closed).testOnlyLocation(1));
    EXPECT_TRUE(closed->imageByID(1).isNull());
}
