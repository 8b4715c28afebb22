// Basic books read as plain rows make their records on first use: each one
// equals, field by field, the book made from the row's entity at once.
#include "ReadFixtures.h"

#include "database/records/DBResource.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryRows.h"

namespace {

using ZNTDatabaseLib::ZNTDBRowList;

// Reads one stored row by two routes, so that a test can compare the results. lightBook runs a
// query through LibraryRows, while eagerBook fetches the row's entity and builds the book from it
// through the test seam. Both use db, so both records have to name the same owner.
class LightBooksTest : public LibraryFolderTest {
protected:
    AppBookRef lightBook(qint64 id)
    {
        const QList<AppBookRef> books = LibraryRows(*db).booksForQuery(
            QStringLiteral("SELECT * from resource WHERE id=?"), {id}, BookDetail::Basic);
        // Null for a missing row, so that a caller's ASSERT_TRUE reports it before the book is
        // used.
        return books.size() == 1 ? books.first() : nullptr;
    }
    AppBookRef eagerBook(qint64 id)
    {
        return seam(db).testOnlyBookFromStorableBasic(seam(db).testOnlyEntityByID(id, QStringLiteral("resource")),
                                                      BookDetail::Basic);
    }
};

QString dateText(const AppBookRef& book)
{
    const auto date = book->book()->pubblicationDate();
    // The placeholder keeps a missing date apart from a date whose text is empty.
    return date ? date->text() : QStringLiteral("<none>");
}

// The record's columns, and the record against the other book's.
void expectSameRecord(const DBResourceRef& lazy, const DBResourceRef& eager)
{
    const Dictionary expected = eager->data();
    const Dictionary actual = lazy->data();
    // The loop below walks the expected columns only, so a surplus column in the lazy record shows
    // up in this count alone.
    EXPECT_EQ(actual.count(), expected.count());
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_TRUE(actual.hasKey(key));
        EXPECT_TRUE(variantEquals(actual.value(key), value)) << actual.value(key).toString().toStdString() << " / "
                                                             << value.toString().toStdString();
    }
    // Equal columns do not tell which library a record belongs to, so the owner is compared as
    // well.
    EXPECT_EQ(lazy->owner(), eager->owner());
}

} // namespace

// The order of the checks matters. What a light book answers from its bare row comes first, then
// book(), then resource(): once a record is made, the early answers could come from it and the
// bare row would go untested.
TEST_F(LightBooksTest, ALazyBookEqualsAnEagerOneFieldByField)
{
    struct Row { const char* why; const char* values; };
    // Columns: id, uid, title, sort, type, genre, language, pubblicationDate,
    // rating, status, audience, rightsHolder, pictureID.
    const Row rows[] = {
        {"every column", "1, 'u-1', 'The Hobbit', 'Hobbit, The', 'monogrph', 'Fantasy', 'en', '1937-09-21', 4.5, 21, "
                         "'children', 'Tolkien Estate|HarperCollins', 3"},
        {"missing date, rating, status and picture", "2, 'u-2', 'Emma', 'Emma', 'monogrph', NULL, NULL, NULL, NULL, "
                                                      "NULL, NULL, NULL, NULL"},
        {"a year alone, stored as a number", "3, 'u-3', 'Year', 'Year', NULL, NULL, NULL, 1999, 1, 0, NULL, '', 0"},
        {"a year and month", "4, 'u-4', 'Month', 'Month', NULL, NULL, NULL, '1999-05', 2.25, 4, NULL, NULL, 0"},
        {"an empty title still gives a basic book", "5, 'u-5', '', '', NULL, NULL, NULL, '', 0, 0, NULL, NULL, 0"},
        {"no title at all", "6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"},
        {"non-ASCII texts", "7, 'u-7', 'Łódź — Ærø 東京 “quoted”', 'Łódź', 'comic', 'Prose & Poésie', 'pl', "
                            "'2001-01-01', 10, 1, 'Ünïcode', 'Ü|東', 9"},
        {"huge numbers", "8, 'u-8', 'Big', 'Big', 'x', 'y', 'z', '9999-12-31', 1e300, 1099511627791, NULL, "
                         "'||A||', 9223372036854775807"},
        {"a label where a type code belongs", "9, 'u-9', 'Label', 'Label', 'Anthology', NULL, NULL, "
                                              "'not a date', NULL, NULL, NULL, NULL, NULL"},
    };
    // The values are pasted in as SQL literals, so their order has to follow this column list. An
    // ASSERT that fails inside exec ends exec and not this test, so the loop goes on to the next
    // row.
    for (const Row& r : rows)
        exec(QStringLiteral("INSERT INTO resource (id, uid, title, sort, type, genre, language, pubblicationDate, "
                            "rating, status, audience, rightsHolder, pictureID) VALUES (%1)").arg(QString::fromUtf8(r.values)));
    for (qsizetype i = 0; i < std::ssize(rows); ++i) {
        SCOPED_TRACE(rows[i].why);
        // Rows carry the ids 1, 2, 3 and so on in table order: the row at index 2 is the book with
        // id 3. A row put in the middle needs the later ids moved up.
        const qint64 id = i + 1;
        const AppBookRef lazy = lightBook(id);
        const AppBookRef eager = eagerBook(id);
        ASSERT_TRUE(lazy && eager);
        // Asked before anything is made from the row.
        EXPECT_TRUE(lazy->isBasic());
        EXPECT_TRUE(lazy->existsInDB());
        EXPECT_EQ(lazy->status(), eager->status());
        EXPECT_EQ(lazy->storedID(), id);
        EXPECT_EQ(lazy->storedPictureID(), eager->storedPictureID());
        EXPECT_EQ(lazy->label(), eager->label());
        // The metadata record.
        const auto mine = lazy->book();
        const auto theirs = eager->book();
        EXPECT_EQ(mine->title(), theirs->title());
        EXPECT_EQ(mine->audience(), theirs->audience());
        EXPECT_EQ(mine->language(), theirs->language());
        EXPECT_EQ(mine->category(), theirs->category());
        EXPECT_EQ(mine->rating(), theirs->rating());
        EXPECT_EQ(mine->type(), theirs->type());
        EXPECT_EQ(dateText(lazy), dateText(eager));
        EXPECT_EQ(mine->rightsHolder(), theirs->rightsHolder());
        EXPECT_EQ(mine->metadataSourceType(), theirs->metadataSourceType());
        EXPECT_EQ(lazy->isValid(), eager->isValid());
        // Asked a second time on purpose: the first label came from the bare row, this one comes
        // after the metadata record was made, and both must match the eager book's.
        EXPECT_EQ(lazy->label(), eager->label());
        EXPECT_EQ(lazy->typeCode(), eager->typeCode());
        const Dictionary lazyForm = lazy->serialize();
        const Dictionary eagerForm = eager->serialize();
        // As with the columns, the loop visits the eager keys only, so the count has to catch a
        // surplus one.
        EXPECT_EQ(lazyForm.count(), eagerForm.count());
        for (const auto& [key, value] : eagerForm)
            EXPECT_TRUE(variantEquals(lazyForm.value(key), value)) << key.toString().toStdString();
        // The record, and the record after the book's mapping.
        expectSameRecord(lazy->resource(), eager->resource());
        EXPECT_EQ(lazy->ownerDBRootFolder().path(), eager->ownerDBRootFolder().path());
    }
}

// Each part reads a fresh light book of the same row, because using a book makes its record and
// ends the pending state that the next part needs.
TEST_F(LightBooksTest, TheRecordFirstOrStatusChangesBeforeUseAreKept)
{
    exec(QStringLiteral("INSERT INTO resource (id, uid, title, sort, status) VALUES (1, 'u', 'Dune', 'Dune', 8)"));
    // The record asked first, the metadata record after it.
    const AppBookRef recordFirst = lightBook(1);
    ASSERT_TRUE(recordFirst);
    // The reverse of the field by field test, where book() was called before resource().
    EXPECT_EQ(recordFirst->resource()->id(), 1);
    EXPECT_EQ(recordFirst->book()->title(), QStringLiteral("Dune"));
    EXPECT_EQ(recordFirst->resource(), recordFirst->resource());   // the same record every time
    EXPECT_EQ(recordFirst->storedID(), 1);
    // The light reads make nothing: the row is still pending.
    const AppBookRef untouched = lightBook(1);
    EXPECT_EQ(untouched->storedID(), 1);
    EXPECT_EQ(untouched->storedPictureID(), 0);
    EXPECT_EQ(untouched->label(), QStringLiteral("Dune"));
    // True is the sign that the row is still pending, so this comes after the light reads it
    // vouches for. The book is not used again once its owner was set to null.
    EXPECT_TRUE(untouched->setPendingRecordOwner(nullptr));
    // Status set before anything is made: the record gets the new bits.
    const AppBookRef changed = lightBook(1);
    changed->setFavorite(true);                         // clears removable (8)
    // The row holds 8; setting the favorite bit 16 and clearing 8 leaves 16. A result of 24 would
    // mean that removable stayed, and 8 that the record was made from the stored row without the
    // change.
    EXPECT_EQ(changed->resource()->status(), 16);
    // The upgrade to the full book goes through the owning library.
    const AppBookRef full = AppBook::bookExtendedInfo(lightBook(1));
    ASSERT_TRUE(full);
    // Shows that a full book came back and not the light one handed through.
    EXPECT_FALSE(full->isBasic());
    EXPECT_EQ(full->book()->title(), QStringLiteral("Dune"));
}

TEST_F(LightBooksTest, ListsAndSearchesHandOutLightBooksWithCovers)
{
    exec(QStringLiteral("INSERT INTO pictures (id, picture) VALUES (1, ?)"), {pngOf(4, 3)});
    // Beta is stored before Alpha, so the order expected below, Alpha first, cannot come from the
    // ids. Beta alone points to the stored picture; Alpha's picture id 0 stands for no cover.
    exec(QStringLiteral("INSERT INTO resource (id, uid, title, sort, genre, pictureID) VALUES "
                        "(1, 'a', 'Beta', 'Beta', 'Crime', 1), (2, 'b', 'Alpha', 'Alpha', 'Crime', 0)"));
    const QList<AppBookRef> books = db->listOfBooks(BookDetail::Basic | BookDetail::Cover);
    // Both positions are read below, so a shorter list has to end the test here.
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books.at(0)->book()->title(), QStringLiteral("Alpha"));
    EXPECT_FALSE(books.at(0)->book()->cover().has_value());
    EXPECT_TRUE(books.at(1)->book()->cover().has_value());
    EXPECT_EQ(LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("Crime"), BookDetail::Basic).size(), 2);
    // The key is lower case and only the start of a title: it matches Alpha, not Beta, so one book
    // is found.
    EXPECT_EQ(db->booksForKey(QStringLiteral("alp"), false).size(), 1);
}

// Adoption has to reach a book in either state: one whose row is still pending and one whose
// record exists. The two halves differ only in whether resource() was called before adoptBooks.
TEST_F(LightBooksTest, AdoptedLightBooksMakeTheirRecordsForTheAdoptingLibrary)
{
    exec(QStringLiteral("INSERT INTO resource (id, uid, title, sort) VALUES (1, 'u', 'Dune', 'Dune')"));
    // A second library object on the same folder, so the owner checks can tell the reader of the
    // rows from the adopter.
    const AppDatabaseRef worker = reopen();
    const QList<AppBookRef> books = worker->listOfBooks(BookDetail::Basic);
    ASSERT_EQ(books.size(), 1);
    // No record has been asked for yet. The resource() call that follows makes it, and it must
    // name db although worker read the row.
    db->adoptBooks(books);
    EXPECT_EQ(books.first()->resource()->owner(), db);
    // A book whose record is made already is adopted as before.
    const QList<AppBookRef> made = worker->listOfBooks(BookDetail::Basic);
    // This check also makes the record, which is what sets this half apart. Without the call the
    // book would still be pending when adopted, and the case above would merely be repeated.
    ASSERT_EQ(made.first()->resource()->owner(), worker);
    db->adoptBooks(made);
    EXPECT_EQ(made.first()->resource()->owner(), db);
}
