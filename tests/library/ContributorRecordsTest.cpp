// Contributor records: the rows an author or publisher is stored as, saved
// again, changed, removed with every link to books, and undone whole when a
// write fails.
#include "RecordFixtures.h"

#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"
#include "library/LibraryContributors.h"

using namespace ZNTDatabaseLib;

// Stores contributors through LibraryContributors and compares the rows by SQL. The contributor
// row points at its description, location and picture by id. Its ties to books sit in
// resource_contributor_link and are inserted by hand, since saving a contributor does not write
// them.
class ContributorRecordsTest : public RecordsTest {
protected:
    static AppBookContributorRef fullContributor(const QString& name = QStringLiteral("Frank Herbert"))
    {
        auto contributor = std::make_shared<AppBookContributor>(name);
        // A plain string on the object, but stored as an annotation row with the role descrpt,
        // whose id the record keeps.
        contributor->description = QStringLiteral("Wrote Dune");
        contributor->setLocation(std::make_shared<DBLocation>(QByteArray("https://example.org/herbert"),
                                                              QStringLiteral("urlType")));
        contributor->setImage(picture(200, 400));
        return contributor;
    }
    QVariantList contributorRow() const
    {
        // A NULL in one of the five columns turns the whole text into NULL, so an id that is not
        // set has to be stored as 0 for the expected strings to match.
        return column("SELECT name || '|' || sort || '|' || descriptionID || '|' || locationID || '|' || pictureID "
                      "FROM contributor ORDER BY id");
    }
    // Books stored by hand with contributor id as author and publisher.
    void linkBooks(qint64 contributorID) const
    {
        // The links below name books 1 and 2 outright, so this has to run while the resource table
        // is empty.
        exec("INSERT INTO resource (title) VALUES ('Dune'), ('Dune Messiah')");
        // Book 2 lists the contributor twice, as author and as publisher, the latter without a
        // position. The link of contributor 99 belongs to somebody else and must outlive a
        // removal.
        exec("INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList) "
             "VALUES (1, ?, 'aut', 1), (2, ?, 'aut', 2), (2, ?, 'pbl', NULL), (2, 99, 'aut', 1)",
             {contributorID, contributorID, contributorID});
    }
};

TEST_F(ContributorRecordsTest, StoredWithExactlyItsRowsAndSavedAgainUnchanged)
{
    const AppBookContributorRef contributor = fullContributor();
    // Set so that a save which stored the role as a book link would be caught by the rowsOutside
    // check below.
    contributor->role = QStringLiteral("pbl");
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    const DBContributorRef record = contributor->contributor();

    EXPECT_EQ(record->id(), 1);
    // The sort name is derived from the name, with the last word moved to the front: "Frank
    // Herbert" becomes "Herbert, Frank".
    EXPECT_EQ(contributorRow(), QVariantList{"Frank Herbert|Herbert, Frank|1|1|1"});
    EXPECT_EQ(column("SELECT role || ':' || content FROM annotations"), QVariantList{"descrpt:Wrote Dune"});
    EXPECT_EQ(column("SELECT type || '|' || CAST(data AS TEXT) FROM location"),
              QVariantList{"urlType|https://example.org/herbert"});
    EXPECT_EQ(contributor->location()->id(), 1);
    EXPECT_EQ(column("SELECT label FROM pictures"), QVariantList{"Frank Herbert"});
    // 200 x 400 brought to a height of 256 gives a width of 200 * 256 / 400 = 128.
    EXPECT_EQ(storedPicture(1).size(), QSize(128, 256));
    // No link row: the role lives on the books' links, which are not written here.
    EXPECT_EQ(rowsOutside({"contributor", "annotations", "location", "pictures"}), QStringList());

    const QStringList before = everyRow();
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    EXPECT_EQ(everyRow(), before) << "saving unchanged adds, changes and deletes nothing";
}

// Takes one contributor through change, clearing and refilling. The description and location rows
// keep id 1 while there is something to store; once there is not, they are deleted and their ids
// set to 0.
TEST_F(ContributorRecordsTest, DescriptionAndLocationAreRewrittenInPlaceOrDeleted)
{
    const AppBookContributorRef contributor = fullContributor();
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    const DBContributorRef record = contributor->contributor();

    contributor->description = QStringLiteral("Wrote Dune and more");
    contributor->setLocation(std::make_shared<DBLocation>(QByteArray("https://example.org/fh"), QStringLiteral("urlType")));
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    EXPECT_EQ(column("SELECT id || ':' || content FROM annotations"), QVariantList{"1:Wrote Dune and more"});
    EXPECT_EQ(column("SELECT id || ':' || CAST(data AS TEXT) FROM location"), QVariantList{"1:https://example.org/fh"})
        << "a new location object takes over the stored row";

    contributor->description.clear();
    contributor->setLocation(nullptr);
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    EXPECT_EQ(count("annotations"), 0);
    EXPECT_EQ(count("location"), 0);
    EXPECT_EQ(record->descriptionID(), 0);
    // The picture id stays 1 beside the two zeros, because clearing the other parts does not touch
    // the picture.
    EXPECT_EQ(contributorRow(), QVariantList{"Frank Herbert|Herbert, Frank|0|0|1"});

    contributor->description = QStringLiteral("Back again");
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    EXPECT_EQ(column("SELECT content FROM annotations"), QVariantList{"Back again"});
    // The new row's id is not spelled out; what counts is that the contributor row, the record and
    // the annotation agree on it.
    EXPECT_EQ(column("SELECT descriptionID FROM contributor"), column("SELECT id FROM annotations"));
    // On an empty list value(0) gives an invalid QVariant, so a missing row fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(QVariant(record->descriptionID()), column("SELECT id FROM annotations").value(0));

    // Without a picture the stored one stays; a new one is written over it.
    contributor->setImage(QImage());
    // A null image leaves the stored row alone, whereas a null location, as above, deletes it.
    // Code that wants to drop a picture cannot do so by setting an empty one.
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    EXPECT_EQ(count("pictures"), 1);
    contributor->setImage(picture(512, 256, Qt::yellow));
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    EXPECT_EQ(column("SELECT id FROM pictures"), QVariantList{1});
    EXPECT_EQ(storedPicture(1).size(), QSize(512, 256));
}

TEST_F(ContributorRecordsTest, RemovingTakesEveryRowOfItAndItsBookLinks)
{
    const AppBookContributorRef herbert = fullContributor();
    const AppBookContributorRef asimov = fullContributor(QStringLiteral("Isaac Asimov"));
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(herbert));
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(asimov));
    // The contributor stored first has id 1, as do its description, location and picture; the
    // second one has 2 throughout. The checks below expect just the 2s to be left.
    linkBooks(1);
    // The key contributor|11 begins with contributor|1, so the history has to be matched by the
    // whole key and not by its beginning.
    exec("INSERT INTO dbobject_history (objID) VALUES ('contributor|1'), ('contributor|11')");

    ASSERT_TRUE(LibraryContributors(*db).removeContributors(herbert));
    EXPECT_FALSE(herbert->existsInDB());
    const DBContributorRef record = herbert->contributor();
    // All four ids are cleared, not just the contributor's own. With an old description or picture
    // id left in the record, the save further down would aim at rows that were deleted.
    EXPECT_EQ((QList<qint64>{record->id(), record->descriptionID(), record->locationID(), record->pictureID()}),
              (QList<qint64>{0, 0, 0, 0}));
    EXPECT_EQ(column("SELECT name FROM contributor"), QVariantList{"Isaac Asimov"});
    EXPECT_EQ(column("SELECT id FROM annotations"), QVariantList{2});
    EXPECT_EQ(column("SELECT id FROM location"), QVariantList{2});
    EXPECT_EQ(column("SELECT id FROM pictures"), QVariantList{2});
    // Three of the four links go: the author links to books 1 and 2 and the publisher link to book
    // 2.
    EXPECT_EQ(column("SELECT contributorID FROM resource_contributor_link"), QVariantList{99})
        << "every link of it goes, whatever its role and book";
    EXPECT_EQ(count("resource"), 2) << "the books stay";
    EXPECT_EQ(column("SELECT objID FROM dbobject_history"), QVariantList{"contributor|11"});

    // Not stored any more: a second removal is refused and touches nothing.
    const QStringList before = everyRow();
    EXPECT_FALSE(LibraryContributors(*db).removeContributors(herbert));
    EXPECT_EQ(everyRow(), before);
    // Saving the removed object adds it anew, with rows of its own.
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(herbert));
    EXPECT_EQ(contributorRow().size(), 2);
    EXPECT_EQ(count("annotations"), 2);
    EXPECT_EQ(count("location"), 2);
    EXPECT_EQ(count("pictures"), 2);
}

TEST_F(ContributorRecordsTest, RefusedContributorsWriteNothing)
{
    EXPECT_FALSE(LibraryContributors(*db).updateContributors(AppBookContributorRef()));
    EXPECT_FALSE(LibraryContributors(*db).updateContributors(std::make_shared<AppBookContributor>(DBContributorRef())));
    // No name: refused before its description, picture or location is written.
    const AppBookContributorRef nameless = fullContributor(QString());
    // The nameless contributor has a description, a picture and a location, so a write made ahead
    // of the name check would show up in everyRow().
    EXPECT_FALSE(LibraryContributors(*db).updateContributors(nameless));
    EXPECT_EQ(everyRow(), QStringList());
    EXPECT_EQ(nameless->contributor()->descriptionID(), 0);
    // Complete in every part but not saved, so there is no row to remove.
    EXPECT_FALSE(LibraryContributors(*db).removeContributors(fullContributor()));
    EXPECT_FALSE(LibraryContributors(*db).removeContributors(AppBookContributorRef()));
}

TEST_F(ContributorRecordsTest, ListsAreTakenFromTheEnd)
{
    const AppBookContributorRef a = fullContributor("A"), b = fullContributor("B"), c = fullContributor("C");
    const AppBookContributorRef nameless = fullContributor(QString());
    QList<AppBookContributorRef> given{a, b, nameless, c};
    // The refused entry sits between C and B, and B and A are stored all the same. Taken from the
    // back, C gets id 1, B gets 2 and A gets 3.
    EXPECT_EQ(LibraryContributors(*db).updateContributors(given), (QList<AppBookContributorRef>{c, b, a}));
    EXPECT_TRUE(given.isEmpty());
    EXPECT_EQ(column("SELECT name FROM contributor ORDER BY id"), (QVariantList{"C", "B", "A"}));

    const QList<AppBookContributorRef> toRemove{a, nameless, b};
    // The nameless one was not stored and drops out of the result. The list is const here, so
    // unlike the one given for saving it keeps its entries.
    EXPECT_EQ(LibraryContributors(*db).removeContributors(toRemove), (QList<AppBookContributorRef>{b, a}));
    EXPECT_EQ(column("SELECT name FROM contributor"), QVariantList{"C"});
}

// The contributor row carries the ids of its description, location and picture, so those are
// written ahead of it. When the row itself fails on a first save, three finished inserts have to
// be undone.
TEST_F(ContributorRecordsTest, AFailingStatementUndoesTheWholeWrite)
{
    struct Row { const char* why; const char* kind; const char* table; bool stored; };
    const Row rows[] = {
        {"adding: the contributor row, last of all", "INSERT", "contributor", false},
        {"adding: the picture", "INSERT", "pictures", false},
        {"updating: the contributor row", "UPDATE", "contributor", true},
        {"updating: the cleared description", "DELETE", "annotations", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each round ends with a successful save, so the tables are emptied before the next one
        // begins.
        for (const char* table : {"contributor", "annotations", "location", "pictures"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        const AppBookContributorRef contributor = fullContributor();
        if (r.stored) {
            ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
            // These two changes give the updating rounds their statements: a DELETE on annotations
            // for the cleared description and an UPDATE on contributor for the new name.
            contributor->description.clear();
            contributor->contributor()->setName(QStringLiteral("F. Herbert"));
        }
        const DBContributorRef record = contributor->contributor();
        // Reads the live objects at each call, once before the failure and once after it. The
        // location object's own id is included beside the record's locationID, because both must
        // return to their old value.
        const auto ids = [&] {
            return QList<qint64>{record->id(), record->descriptionID(), record->locationID(), record->pictureID(),
                                 contributor->location()->id()};
        };
        const QList<qint64> idsBefore = ids();
        const QStringList before = everyRow();

        failOn(r.kind, r.table);
        EXPECT_FALSE(LibraryContributors(*db).updateContributors(contributor));
        stopFailing();
        EXPECT_EQ(everyRow(), before);
        // In the adding rounds nothing was stored before, so an id left over from an undone insert
        // shows up here as a difference.
        EXPECT_EQ(ids(), idsBefore);
        ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor)) << "the same object saves once the fault is gone";
    }
}

// The fault sits in a different table each round. Whichever delete fails, those done before it
// must be undone, and the contributor must keep its id so that the next round can try the removal
// again.
TEST_F(ContributorRecordsTest, AFailingStatementKeepsTheContributorWhole)
{
    const AppBookContributorRef contributor = fullContributor();
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor));
    // Gives the removal book links to delete, which the first round needs.
    linkBooks(1);
    for (const char* table : {"resource_contributor_link", "location", "contributor"}) {
        SCOPED_TRACE(table);
        const QStringList before = everyRow();
        failOn("DELETE", QLatin1String(table));
        EXPECT_FALSE(LibraryContributors(*db).removeContributors(contributor));
        stopFailing();
        EXPECT_EQ(everyRow(), before);
        EXPECT_EQ(contributor->contributor()->id(), 1);
        EXPECT_TRUE(contributor->existsInDB());
    }
}
