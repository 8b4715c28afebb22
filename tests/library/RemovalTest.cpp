// Removing books: every row that hung on a book goes, rows that other books,
// collections or contributors still use stay, and a failing statement
// leaves the whole library as it was.
#include "BookFixtures.h"
#include "RecordFixtures.h"

#include "database/records/DBResource.h"
#include "library/LibraryRemoval.h"

#include <QBuffer>

using namespace ZNTDatabaseLib;

// Stores two books that overlap on purpose: they share an author, the publisher, the series and
// the keyword "desert", while Dune alone has a second author, a cover, a note, a description, an
// identifier and a source. Removing Dune must therefore take some rows and spare others, and Dune
// Messiah shows which ones were spared.
class RemovalTest : public RecordsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because db is used further down.
        RecordsTest::SetUp();
        dune = BookBuilder("Dune")
                   .authors({"Frank Herbert", "Brian Herbert"})
                   .publisher("Chilton Books")
                   .series("Dune Chronicles", 1)
                   .keywords({"desert", "politics"})
                   .notes({"Signed copy"})
                   .identifier("isbn", "9780441013593")
                   .description("A desert planet.")
                   .source("Second-hand shop")
                   .cover(png(600, 800))
                   .review("Great")
                   .format("epub")
                   .format("pdf")
                   .build();
        messiah = BookBuilder("Dune Messiah")
                      .authors({"Frank Herbert"})
                      .publisher("Chilton Books")
                      .series("Dune Chronicles", 2)
                      .keywords({"desert"})
                      .review("Good")
                      .format("epub")
                      .build();
        ASSERT_TRUE(storeBooks(*db, {dune, messiah}));
        ASSERT_GT(duneId(), 0);
        // Starting without orphans means that any found later come from the removal. A fatal
        // failure here keeps the test body from running.
        ASSERT_EQ(orphans(), QStringList());
    }
    static QByteArray png(int width, int height)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer writes straight into bytes, so the encoded picture is complete once save
        // returns.
        buffer.open(QIODevice::WriteOnly);
        picture(width, height).save(&buffer, "PNG");
        return bytes;
    }
    // Read from the record on every call, and a successful removal sets it to 0, so a test that
    // needs the id afterwards must copy it first.
    qint64 duneId() const { return dune->resource()->id(); }
    qint64 messiahId() const { return messiah->resource()->id(); }
    // Every row that names the book id, table by table.
    QStringList rowsOfBook(qint64 id) const
    {
        QStringList rows;
        // The order of the tables is the order of the result, which RemovingABookLeavesNoOrphan
        // compares exactly.
        for (const char* table : {"resource_contributor_link", "resource_collection_link", "resource_annotations_link",
                                  "resource_reviews_link", "resourceFormat"}) {
            const qint64 n = column(QStringLiteral("SELECT count(*) FROM %1 WHERE resourceID = ?").arg(QLatin1String(table)),
                                    {id})
                                 .value(0)
                                 .toLongLong();
            // Tables without a row are left out, so an empty result means that none of the places
            // looked at names the book. Dune's two formats give "resourceFormat: 2".
            if (n > 0)
                rows.append(QStringLiteral("%1: %2").arg(QLatin1String(table)).arg(n));
        }
        if (!column("SELECT id FROM resource WHERE id = ?", {id}).isEmpty())
            rows.append(QStringLiteral("resource"));
        if (!column("SELECT id FROM dbobject_history WHERE objID = ?", {QStringLiteral("resource|%1").arg(id)}).isEmpty())
            rows.append(QStringLiteral("dbobject_history"));
        return rows;
    }

    AppBookRef dune;
    AppBookRef messiah;
};

TEST_F(RemovalTest, RemovingABookLeavesNoOrphan)
{
    // The book has rows of every kind that removal has to take.
    QStringList kinds;
    for (const QString& row : rowsOfBook(duneId()))
        kinds.append(row.section(u':', 0, 0));
    ASSERT_EQ(kinds, (QStringList{"resource_contributor_link", "resource_collection_link", "resource_annotations_link",
                                  "resource_reviews_link", "resourceFormat", "resource", "dbobject_history"}));
    // Matches the three formats stored: two of Dune and one of Dune Messiah.
    ASSERT_EQ(column("SELECT count(*) FROM location").value(0).toLongLong(), 3);
    // The ids and the expected lists are taken before the removal, which resets the record's id
    // and deletes the rows they are read from.
    const qint64 id = duneId();
    const qint64 cover = dune->resource()->pictureID();
    ASSERT_GT(cover, 0);
    const QStringList messiahRows = rowsOfBook(messiahId());
    const QVariantList contributors = column("SELECT name FROM contributor ORDER BY id");
    const QVariantList collections = column("SELECT title FROM collection ORDER BY id");

    ASSERT_TRUE(db->removeBooks(dune));
    EXPECT_EQ(rowsOfBook(id), QStringList());
    EXPECT_EQ(orphans(), QStringList());
    EXPECT_TRUE(column("SELECT id FROM pictures WHERE id = ?", {cover}).isEmpty());
    // The caller's own object is updated too, so it no longer passes for a stored book.
    EXPECT_EQ(dune->resource()->id(), 0);
    EXPECT_FALSE(dune->existsInDB());

    // What other books, contributors and collections use stays.
    EXPECT_EQ(rowsOfBook(messiahId()), messiahRows);
    // Contributors stay even without a book: Brian Herbert is an author of Dune only, and his row
    // is still expected.
    EXPECT_EQ(column("SELECT name FROM contributor ORDER BY id"), contributors);
    EXPECT_EQ(column("SELECT title FROM collection ORDER BY id"), collections);
    // Both books have "desert", so Dune's removal may drop its own link but not the keyword that
    // Dune Messiah still uses.
    EXPECT_EQ(column("SELECT a.content FROM annotations a JOIN resource_annotations_link l ON l.annotationsID = a.id "
                     "WHERE l.resourceID = ? AND a.role = 'kwd'",
                     {messiahId()}),
              QVariantList{"desert"});
    EXPECT_EQ(column("SELECT content FROM reviews"), QVariantList{"Good"});
    // Texts that only Dune used. They have to be spelled as they are stored, since a text that
    // matches nothing passes here as well.
    EXPECT_EQ(column("SELECT content FROM annotations WHERE content IN ('politics', 'Signed copy', "
                     "'A desert planet.', 'Second-hand shop', 'isbn^9780441013593')"),
              QVariantList());
}

TEST_F(RemovalTest, RowsStillUsedElsewhereStay)
{
    // The book's note is also the collection's, its description also the
    // other book's, its review also the series'.
    const QVariant note = column("SELECT id FROM annotations WHERE content = 'Signed copy'").value(0);
    const QVariant description = column("SELECT id FROM annotations WHERE content = 'A desert planet.'").value(0);
    const QVariant review = column("SELECT id FROM reviews WHERE content = 'Great'").value(0);
    const QVariant series = column("SELECT id FROM collection").value(0);
    // Each of these three inserts gives one of Dune's rows a second user, each through a different
    // link table, so removal has to look at all of them before it deletes a shared row.
    exec("INSERT INTO collection_annotations_link (collectionID, annotationsID) VALUES (?, ?)", {series, note});
    exec("INSERT INTO resource_annotations_link (resourceID, annotationsID) VALUES (?, ?)", {messiahId(), description});
    // This row has no resourceID, so the review belongs to the series itself and deleting Dune's
    // memberships does not reach it.
    exec("INSERT INTO resource_collection_link (collectionID, reviewID) VALUES (?, ?)", {series, review});
    // History keys are compared whole.
    exec("INSERT INTO dbobject_history (objID) VALUES (?)", {QStringLiteral("resource|%1").arg(duneId() * 10)});

    const qint64 id = duneId();
    ASSERT_TRUE(db->removeBooks(dune));
    EXPECT_EQ(rowsOfBook(id), QStringList());
    EXPECT_EQ(column("SELECT id FROM annotations WHERE id IN (?, ?) ORDER BY id", {note, description}).size(), 2);
    EXPECT_EQ(column("SELECT content FROM reviews ORDER BY id"), (QVariantList{"Great", "Good"}));
    // With id 1 the extra key is "resource|10". Matching by prefix would delete it along with
    // "resource|1"; only a comparison of the whole key leaves it.
    EXPECT_EQ(column("SELECT objID FROM dbobject_history WHERE objID = ?", {QStringLiteral("resource|%1").arg(id * 10)}).size(),
              1);
}

TEST_F(RemovalTest, ListsRemoveTheValidBooksLastFirst)
{
    const AppBookRef third = sampleBook(3);
    ASSERT_TRUE(db->updateBooks(third));
    // Never stored, and placed between two valid books to show that it is skipped without stopping
    // the rest.
    const AppBookRef invalid = std::make_shared<AppBook>();
    const QList<AppBookRef> books{dune, invalid, third};
    // The result holds the books actually removed, from the end of the list to its start: dune,
    // invalid, third gives third, dune. The pointers are compared, so these must be the very
    // objects passed in.
    EXPECT_EQ(LibraryRemoval(*db).removeBooks(books), (QList<AppBookRef>{third, dune}));
    EXPECT_EQ(books.size(), 3) << "the given list is not changed";
    EXPECT_EQ(column("SELECT title FROM resource"), QVariantList{"Dune Messiah"});
    EXPECT_EQ(orphans(), QStringList());
    EXPECT_TRUE(LibraryRemoval(*db).removeBooks(QList<AppBookRef>()).isEmpty());
}

TEST_F(RemovalTest, ABookThatIsNotThereTouchesNothing)
{
    // Neither a null reference nor a book that was never stored counts as removed.
    EXPECT_FALSE(db->removeBooks(AppBookRef()));
    EXPECT_FALSE(db->removeBooks(BookBuilder("Not stored").build()));
    // Its row went behind the library's back: nothing else is touched.
    exec("DELETE FROM resource WHERE id = ?", {duneId()});
    // Taken after the direct delete, so the comparison covers only what removeBooks does. The
    // record in memory knows nothing of that delete and still carries its old id.
    const QStringList before = everyRow();
    const qint64 id = duneId();
    EXPECT_FALSE(db->removeBooks(dune));
    EXPECT_EQ(everyRow(), before);
    // A refused removal leaves the id alone, whereas a successful one sets it to 0.
    EXPECT_EQ(dune->resource()->id(), id);
}

TEST_F(RemovalTest, AFailingStatementLeavesTheLibraryAsItWas)
{
    const qint64 id = duneId();
    // The injected trigger fires only when a row is about to be deleted, so each refusal also
    // proves that removing Dune deletes from that table. A table from which Dune loses no row
    // would make the removal succeed and the test fail.
    for (const char* table : {"resource_contributor_link", "resource_collection_link", "resource_annotations_link",
                              "resource_reviews_link", "dbobject_history", "annotations", "reviews", "resourceFormat",
                              "location", "pictures", "resource"}) {
        SCOPED_TRACE(table);
        const QStringList before = everyRow();
        failOn("DELETE", QLatin1String(table));
        EXPECT_FALSE(db->removeBooks(dune));
        // The trigger is still in place, so the list form meets the same failure and reports no
        // book as removed.
        EXPECT_TRUE(LibraryRemoval(*db).removeBooks(QList<AppBookRef>{dune}).isEmpty());
        // Has to come before the next round, as failOn uses the same trigger name for every table.
        stopFailing();
        EXPECT_EQ(everyRow(), before);
        // The object must match the untouched row: a record reset in spite of the failure could
        // not be removed below.
        EXPECT_EQ(dune->resource()->id(), id);
        EXPECT_TRUE(dune->existsInDB());
    }
    // Succeeds once no trigger is left, which shows that the refusals came from the injected
    // failures and that none of them left the book or the connection unusable.
    ASSERT_TRUE(db->removeBooks(dune));
    EXPECT_EQ(rowsOfBook(id), QStringList());
    EXPECT_EQ(orphans(), QStringList());
}
