// Storing books: a new book added with all its rows, a stored book written
// back as a difference, each book one transaction.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBLocation.h"
#include "support/PictureBytes.h"

using namespace ZNTDatabaseLib;

namespace {

// Every table a book write may touch.
const QStringList kTables = {
    "resource", "dbobject_history", "pictures", "location", "resourceFormat", "reviews",
    "resource_reviews_link", "annotations", "resource_annotations_link", "contributor", "collection",
    "resource_collection_link", "resource_contributor_link", "collection_annotations_link"};

// A book with many kinds of rows but no cover. The tests count on its numbers: two formats, one
// review, three contributors and eight annotations (description, source, citation data, two
// identifiers, a note, two keywords). Its series comes without an index, so the library picks the
// place.
AppBookRef fullBook()
{
    return BookBuilder("The Dune Book")
        .authors({"Jane Q Public", "John Smith"})
        .publisher("Acme Books")
        .series("Dune Chronicles")
        .keywords({"desert", "politics"})
        .notes({"Signed copy"})
        .identifier("isbn", "9780441013593")
        .identifier("uuid", "dune-1")
        .description("A desert planet.")
        .source("Shelf 4")
        .citationData("volume=1")
        .genre("Science Fiction")
        .language("en")
        .date(QDate(1965, 8, 1))
        .rating(4.5)
        .status(AppBook::Finished)
        .review("Great", "Herald")
        .format("epub", "Books/Dune/dune.epub")
        .format("pdf", "Books/Dune/dune.pdf")
        .build();
}

} // namespace

// Reads stored rows back as text, so that a test can compare whole tables or one book's links with
// literal lists. The helpers use SQL rather than the book objects: an expectation then checks what
// was written, not what the object remembers.
class BookWritesTest : public LibraryFolderTest {
protected:
    // One text per row of table, its columns joined by "|" (NULL as "-"),
    // in row-id order; leaveOut names columns that are not compared.
    QStringList rows(const QString& table, const QStringList& leaveOut = {}) const
    {
        QStringList result;
        const auto set = reopen()->connection().sqlite()->select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(table));
        // The set stands on its first row after select(), so atEnd() is tested first and
        // moveNext() follows each row. An empty table, or a select that returns no set, gives an
        // empty list.
        for (bool more = set && !set->atEnd(); more; more = set->moveNext()) {
            QStringList values;
            for (int i = 0; i < set->columnCount(); ++i) {
                if (leaveOut.contains(set->columnName(i)))
                    continue;
                // An empty text stays empty, so "a||b" and "a|-|b" tell it from NULL. The picture
                // and data columns are compared as the hex of their bytes, because a conversion to
                // text could make different bytes look equal; the bytes "Bo" read "426f".
                values.append(set->isNull(i) ? QStringLiteral("-")
                                             : set->columnName(i) == QLatin1String("picture") || set->columnName(i) == QLatin1String("data")
                                                 ? QString::fromLatin1(set->bytes(i).toHex())
                                                 : set->value(i).toString());
            }
            result.append(values.join(QLatin1Char('|')));
        }
        return result;
    }
    // Every table's rows; the modification date is left out, since every
    // save sets it.
    QMap<QString, QStringList> allRows() const
    {
        QMap<QString, QStringList> all;
        for (const QString& table : kTables)
            all.insert(table, rows(table, {"modificationDate"}));
        return all;
    }
    // Entries read "role|content". They are ordered by link row, not by annotation row, since a
    // shared annotation may have been stored for another book long before this one linked it.
    QStringList annotationsOf(qint64 bookId) const
    {
        QStringList result;
        for (const QVariant& v : column("SELECT a.role || '|' || a.content FROM annotations a JOIN resource_annotations_link l "
                                        "ON l.annotationsID = a.id WHERE l.resourceID = ? ORDER BY l.id",
                                        {bookId}))
            result.append(v.toString());
        return result;
    }
    QStringList contributorsOf(qint64 bookId) const
    {
        QStringList result;
        // ifnull() is needed because || with a NULL operand gives NULL, which would blank the
        // whole entry of a publisher, whose link has no position. Descending role order puts "pbl"
        // before "aut".
        for (const QVariant& v : column("SELECT l.role || '|' || c.name || '|' || ifnull(l.contributorIndexInList, '-') "
                                        "FROM resource_contributor_link l JOIN contributor c ON c.id = l.contributorID "
                                        "WHERE l.resourceID = ? ORDER BY l.role DESC, l.contributorIndexInList",
                                        {bookId}))
            result.append(v.toString());
        return result;
    }
    // Entries read "title|place", ordered by link id, so a series joined later comes after the
    // earlier one.
    QStringList seriesOf(qint64 bookId) const
    {
        QStringList result;
        for (const QVariant& v : column("SELECT c.title || '|' || l.resourceIndexInCollection FROM resource_collection_link l "
                                        "JOIN collection c ON c.id = l.collectionID WHERE l.resourceID = ? ORDER BY l.id",
                                        {bookId}))
            result.append(v.toString());
        return result;
    }
    QVariantList ids(const QString& table) const { return column(QStringLiteral("SELECT id FROM \"%1\" ORDER BY id").arg(table)); }
};

// The library starts empty, so ids count from 1 and rows can be written out in full. Most lists
// hold the complete table: a row too many fails just as a wrong one does.
TEST_F(BookWritesTest, AddingABookWritesExactlyItsRows)
{
    const AppBookRef book = fullBook();
    // Taken before the save: the stored row must carry the uid the book already had.
    const QString uid = book->resource()->uid();
    ASSERT_TRUE(db->updateBooks(book));

    const DBResourceRef record = book->resource();
    ASSERT_EQ(record->id(), 1);
    // The sort text moves the leading article to the end, so "The Dune Book" becomes "Dune Book,
    // The".
    EXPECT_EQ(rows("resource"), QStringList{"1|" + uid + "|The Dune Book|Dune Book, The||Science Fiction|en|1965-08-01|4.5|4|||0"});
    // The sort text's key beside it (made under the rules of now).
    EXPECT_EQ(column("SELECT id FROM resource_sort_key").value(0).toLongLong(), 1);
    EXPECT_EQ(column("SELECT sortKey FROM resource_sort_key").value(0).toByteArray(), TextCollation::sortKey(u"Dune Book, The"));

    const QStringList history = rows("dbobject_history");
    ASSERT_EQ(history.size(), 1);
    // The object id is itself "resource|1", so its bar splits too: part 0 is the row id, parts 1
    // and 2 the object id, parts 3 and 4 the two dates.
    const QStringList historyColumns = history.first().split('|');
    EXPECT_EQ(historyColumns.mid(0, 3), (QStringList{"1", "resource", "1"}));   // "resource|1"
    EXPECT_EQ(historyColumns.at(3), historyColumns.at(4));                      // created = modified
    ASSERT_TRUE(record->objectHistory());
    EXPECT_EQ(record->objectHistory()->id(), 1);

    // The builder hands the path over as UTF-8 bytes; the cast turns them back into text for the
    // comparison.
    EXPECT_EQ(column("SELECT type || '|' || CAST(data AS TEXT) FROM location ORDER BY id"),
              (QVariantList{QString(DBLocation::libraryRelativeKind() + "|Books/Dune/dune.epub"),
                            QString(DBLocation::libraryRelativeKind() + "|Books/Dune/dune.pdf")}));
    // A row starts with its own id and the book's, and ends with the location's id, so the second
    // format points to location 2.
    EXPECT_EQ(rows("resourceFormat"), (QStringList{"1|1|epub|100|Kb|-|1", "2|1|pdf|100|Kb|-|2"}));
    EXPECT_EQ(column("SELECT content || '|' || source FROM reviews"), QVariantList{"Great|Herald"});
    EXPECT_EQ(rows("resource_reviews_link"), QStringList{"1|1|1"});

    // Annotations in their order: description, source, citation data,
    // identifiers, notes, keywords; each linked once, in that order.
    EXPECT_EQ(rows("annotations"),
              (QStringList{"1|descrpt|A desert planet.", "2|source|Shelf 4", "3|citraw|volume=1",
                           "4|uid|ISBN^9780441013593", "5|uid|uuid^dune-1", "6|note|Signed copy", "7|kwd|desert",
                           "8|kwd|politics"}));
    EXPECT_EQ(rows("resource_annotations_link"),
              (QStringList{"1|1|1", "2|1|2", "3|1|3", "4|1|4", "5|1|5", "6|1|6", "7|1|7", "8|1|8"}));

    // The publisher first (sorted by its name), the series, then the
    // authors (sorted by their last name); each sort form derived from its
    // name (sort origin 1).
    EXPECT_EQ(rows("contributor"), (QStringList{"1|Acme Books|Acme Books|0|0|0|1", "2|Jane Q Public|Public, Jane Q|0|0|0|1",
                                               "3|John Smith|Smith, John|0|0|0|1"}));
    // The test cannot know the series' uid in advance, so it is left out here and checked below
    // for not being empty.
    const QStringList collections = rows("collection", {"uid"});
    EXPECT_EQ(collections, QStringList{"1|Dune Chronicles|Dune Chronicles|-|-|-|0|0"});
    EXPECT_FALSE(column("SELECT uid FROM collection").value(0).toString().isEmpty());
    // No index was given and the series is new, so the book takes place 1.
    EXPECT_EQ(rows("resource_collection_link"), QStringList{"1|1|1|1|-"});
    // The publisher's link has no position; authors count from 1.
    EXPECT_EQ(rows("resource_contributor_link"), (QStringList{"1|1|1|pbl|-", "2|1|2|aut|1", "3|1|3|aut|2"}));
    EXPECT_EQ(count("pictures"), 0);

    // The records carry their new ids.
    const AppBook::FormatList formats = book->availableFormats();
    // An ASSERT, since the at() calls below need both entries.
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats.at(0)->id(), 1);
    EXPECT_EQ(formats.at(1)->locationID(), 2);
    EXPECT_EQ(book->availableReviews().first()->id(), 1);
    for (const DBAnnotationsRef& annotation : book->annotations())
        EXPECT_GT(annotation->id(), 0) << annotation->content().toStdString();
}

TEST_F(BookWritesTest, BooksShareNotesKeywordsContributorsAndSeries)
{
    ASSERT_TRUE(db->updateBooks(fullBook()));
    // Each name picks a case: "Jane Q Public" was an author and is now the publisher, "Acme Books"
    // goes the other way, the empty name must vanish, and "Mary O'Brien" is not stored yet.
    const AppBookRef second = BookBuilder("Children of Dune")
                                  .authors({"John Smith", "Acme Books", "", "Mary O'Brien"})
                                  .publisher("Jane Q Public")
                                  .series("Dune Chronicles")
                                  .keywords({"desert", "sequel"})
                                  .notes({"Signed copy"})
                                  .description("A desert planet.")
                                  .build();
    ASSERT_TRUE(db->updateBooks(second));
    const qint64 id = second->resource()->id();
    ASSERT_EQ(id, 2);

    // One shared row for the note and the keyword; a description of its own.
    EXPECT_EQ(annotationsOf(id), (QStringList{"descrpt|A desert planet.", "note|Signed copy", "kwd|desert", "kwd|sequel"}));
    EXPECT_EQ(column("SELECT count(*) FROM annotations WHERE role = 'kwd' AND content = 'desert'"), QVariantList{1});
    // Descriptions are not shared even when their texts are equal: they are rewritten in place,
    // and a change to one book's text must not reach the other's.
    EXPECT_EQ(column("SELECT count(*) FROM annotations WHERE role = 'descrpt'"), QVariantList{2});
    // Names already stored are linked in any role; the empty name leaves no
    // gap; a name with an apostrophe is new.
    EXPECT_EQ(contributorsOf(id), (QStringList{"pbl|Jane Q Public|-", "aut|John Smith|1", "aut|Acme Books|2",
                                               "aut|Mary O'Brien|3"}));
    // Three names from the first book plus Mary O'Brien.
    EXPECT_EQ(count("contributor"), 4);
    // The first book holds place 1 and this one gives no index, so it goes to the end, place 2.
    EXPECT_EQ(seriesOf(id), QStringList{"Dune Chronicles|2"});
    EXPECT_EQ(count("collection"), 1);

    // An index the book gives is stored as given, even when taken.
    const AppBookRef third = BookBuilder("Dune Messiah").series("Dune Chronicles", 0).build();
    ASSERT_TRUE(db->updateBooks(third));
    EXPECT_EQ(seriesOf(third->resource()->id()), QStringList{"Dune Chronicles|0"});
    // Place 2 is already held by "Children of Dune". The 0 above is a real index too, unlike -1,
    // which stands for none.
    const AppBookRef fourth = BookBuilder("God Emperor").series("Dune Chronicles", 2).build();
    ASSERT_TRUE(db->updateBooks(fourth));
    EXPECT_EQ(seriesOf(fourth->resource()->id()), QStringList{"Dune Chronicles|2"});
}

TEST_F(BookWritesTest, HiddenFormatsAndAFormatWithoutLocationData)
{
    const AppBookRef hidden = fullBook();
    hidden->hideFormatsToDB(true);
    ASSERT_TRUE(db->updateBooks(hidden));
    EXPECT_EQ(count("resourceFormat"), 0);
    EXPECT_EQ(count("location"), 0);
    EXPECT_EQ(count("annotations"), 8);              // everything else is there

    // A location without data gives no row; the format is written without one.
    const AppBookRef book = BookBuilder("No Data").build();
    // Made by hand, because the builder gives each format a path and a length.
    auto format = std::make_shared<DBResourceFormat>();
    format->setFormat("txt");
    format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>());
    book->addFormat(format);
    ASSERT_TRUE(db->updateBooks(book));
    // This is format row 1 although the book is number 2, as the hidden formats left no rows. The
    // unset length and unit are NULL, where the builder's formats have 100 and Kb, and the
    // location id is 0.
    EXPECT_EQ(rows("resourceFormat"), QStringList{"1|2|txt|-|-|-|0"});
    EXPECT_EQ(count("location"), 0);
}

TEST_F(BookWritesTest, RecordsFromElsewhereNeverWriteOverRowsHere)
{
    ASSERT_TRUE(db->updateBooks(fullBook()));
    const QMap<QString, QStringList> firstBook = allRows();

    // A new book whose records carry ids of another library.
    const AppBookRef foreign = BookBuilder("Foreign").review("Fine").format("epub").build();
    // The ids are set as if the records had been saved before. Review, format and location 1 all
    // exist here, so a save that relied on these ids would overwrite the first book's rows.
    foreign->availableReviews().first()->setId(1);
    foreign->availableFormats().first()->setId(1);
    foreign->availableFormats().first()->setLocationID(1);
    // The book has no cover and this library no pictures, so the id names nothing here; the save
    // must reset it to 0.
    foreign->resource()->setPictureID(5);
    ASSERT_TRUE(db->updateBooks(foreign));
    EXPECT_EQ(rows("reviews").first(), firstBook["reviews"].first());
    EXPECT_EQ(rows("location").first(), firstBook["location"].first());
    EXPECT_EQ(rows("resourceFormat").first(), firstBook["resourceFormat"].first());
    // The next free ids: the first book has one review and two formats, so the new rows are 2 and
    // 3.
    EXPECT_EQ(foreign->availableReviews().first()->id(), 2);
    EXPECT_EQ(foreign->availableFormats().first()->id(), 3);
    EXPECT_EQ(foreign->resource()->pictureID(), 0);
}

TEST_F(BookWritesTest, SavingAgainUnchangedWritesNothing)
{
    const AppBookRef book = fullBook();
    const AppBookRef other = sampleBook(3);
    ASSERT_TRUE(storeBooks(*db, {book, other}));
    const QMap<QString, QStringList> before = allRows();

    // The first book is saved once more after the second, so that a save of one book which
    // disturbed the other's rows would show up.
    ASSERT_TRUE(db->updateBooks(book));
    ASSERT_TRUE(db->updateBooks(other));
    ASSERT_TRUE(db->updateBooks(book));
    const QMap<QString, QStringList> after = allRows();
    // Compared table by table, so that a failure names the table.
    for (const QString& table : kTables)
        EXPECT_EQ(after[table], before[table]) << table.toStdString();

    // The save did set the book's modification date.
    EXPECT_EQ(count("dbobject_history"), 2);
    // The snapshots leave this column out, so it takes a query of its own. Two history rows for
    // five saves show that a book's row is reused.
    EXPECT_FALSE(column("SELECT modificationDate FROM dbobject_history WHERE id = 1").value(0).toString().isEmpty());
}

TEST_F(BookWritesTest, ChangesGiveTheirRows)
{
    // The test edits this one object step by step, and each expectation builds on the save before
    // it, so a step cannot be moved or dropped on its own.
    const AppBookRef book = BookBuilder("Dune")
                                .authors({"Ann Alpha", "Bob Beta", "Cy Gamma"})
                                .publisher("Acme Books")
                                .series("Chronicles")
                                .keywords({"desert", "politics"})
                                .description("A desert planet.")
                                .identifier("uuid", "dune-1")
                                .build();
    // Shares a keyword and the series, but has no authors, publisher or description, so the
    // queries by those roles see the first book's rows alone.
    const AppBookRef other = BookBuilder("Other").keywords({"desert"}).series("Chronicles").build();
    ASSERT_TRUE(storeBooks(*db, {book, other}));
    const qint64 id = book->resource()->id();
    // Kept to check that a new order of authors changes the positions in the links and leaves
    // their row ids alone.
    const QVariantList authorLinks = column("SELECT id FROM resource_contributor_link WHERE role = 'aut' ORDER BY id");

    // Authors reordered: the same link rows, new positions.
    book->book()->setAuthors({"Cy Gamma", "Ann Alpha", "Bob Beta"});
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(contributorsOf(id), (QStringList{"pbl|Acme Books|-", "aut|Cy Gamma|1", "aut|Ann Alpha|2", "aut|Bob Beta|3"}));
    EXPECT_EQ(column("SELECT id FROM resource_contributor_link WHERE role = 'aut' ORDER BY id"), authorLinks);

    // An author removed: its link goes, its contributor row stays.
    book->book()->setAuthors({"Cy Gamma", "Bob Beta"});
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(contributorsOf(id), (QStringList{"pbl|Acme Books|-", "aut|Cy Gamma|1", "aut|Bob Beta|2"}));
    // Three authors and the publisher. No book links Ann Alpha now, yet her row remains, unlike
    // unused annotations further down, which are deleted.
    EXPECT_EQ(count("contributor"), 4);

    // The publisher changed: the same link row names the new one.
    const QVariantList publisherLink = column("SELECT id FROM resource_contributor_link WHERE role = 'pbl'");
    book->book()->setPublisher("Zenith House");
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(contributorsOf(id).first(), "pbl|Zenith House|-");
    EXPECT_EQ(column("SELECT id FROM resource_contributor_link WHERE role = 'pbl'"), publisherLink);
    // A publisher sorts by its plain name; the form used for authors would give "House, Zenith".
    EXPECT_EQ(column("SELECT sort FROM contributor WHERE name = 'Zenith House'"), QVariantList{"Zenith House"});
    book->book()->setPublisher(QString());
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(contributorsOf(id), (QStringList{"aut|Cy Gamma|1", "aut|Bob Beta|2"}));

    // A keyword dropped while another book shares it: only this book's link
    // goes. A keyword no one else has goes with its row.
    const QVariantList desert = column("SELECT id FROM annotations WHERE content = 'desert'");
    // The other book also has "desert", while "politics" belongs to this book alone, so one save
    // covers both cases.
    book->book()->setKeywords({});
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(annotationsOf(id), (QStringList{"descrpt|A desert planet.", "uid|uuid^dune-1"}));
    // The shared row must keep its id, because the other book's link refers to it.
    EXPECT_EQ(column("SELECT id FROM annotations WHERE content = 'desert'"), desert);
    EXPECT_EQ(annotationsOf(other->resource()->id()), QStringList{"kwd|desert"});
    EXPECT_TRUE(column("SELECT id FROM annotations WHERE content = 'politics'").isEmpty());

    // The description: letter case alone writes nothing; new words rewrite
    // the same row; cleared, the row goes.
    const QStringList annotationRows = rows("annotations");
    // The stored row keeps its old spelling while the book object now holds the capitals.
    book->book()->setSynopsis("A DESERT PLANET.");
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(rows("annotations"), annotationRows);
    book->book()->setSynopsis("An ocean planet.");
    ASSERT_TRUE(db->updateBooks(book));
    // Id 1, because the description is the first annotation written for the first book.
    EXPECT_EQ(column("SELECT id || '|' || content FROM annotations WHERE role = 'descrpt'"), QVariantList{"1|An ocean planet."});
    book->book()->setSynopsis(QString());
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(annotationsOf(id), QStringList{"uid|uuid^dune-1"});
    EXPECT_EQ(column("SELECT count(*) FROM annotations WHERE role = 'descrpt'"), QVariantList{0});
}

TEST_F(BookWritesTest, SeriesIndexIsKeptWhenNoneIsGiven)
{
    const AppBookRef first = BookBuilder("One").series("Chronicles").build();
    const AppBookRef second = BookBuilder("Two").series("Chronicles").build();
    // Neither book gives an index, so the order of storing decides the places.
    ASSERT_TRUE(storeBooks(*db, {first, second}));
    const qint64 id = first->resource()->id();
    EXPECT_EQ(seriesOf(id), QStringList{"Chronicles|1"});
    EXPECT_EQ(seriesOf(second->resource()->id()), QStringList{"Chronicles|2"});

    struct Row { const char* why; const char* series; qint64 index; QStringList expected; };
    // The steps act on the same book one after the other, so each expectation is the next step's
    // starting point: the index 5 written by the second step is what the third must leave alone.
    const Row steps[] = {
        {"no index: the place stays", "Chronicles", -1, {"Chronicles|1"}},
        {"an index given is written", "Chronicles", 5, {"Chronicles|5"}},
        {"the index taken away: the place stays", "Chronicles", -1, {"Chronicles|5"}},
        {"an index taken by another book", "Chronicles", 2, {"Chronicles|2"}},
        {"a new series joins, the old link stays", "Sagas", -1, {"Chronicles|2", "Sagas|1"}},
        {"no series: nothing is unlinked", "", -1, {"Chronicles|2", "Sagas|1"}},
    };
    for (const Row& step : steps) {
        SCOPED_TRACE(step.why);
        // Both values are set in each step, so that nothing lingers in the object from the step
        // before.
        first->book()->setOwnerCollection(step.series);
        first->book()->setIndexInOwnerCollection(step.index);
        ASSERT_TRUE(db->updateBooks(first));
        EXPECT_EQ(seriesOf(id), step.expected);
    }
    // Clearing the series in the last step removed no collection row either.
    EXPECT_EQ(column("SELECT sort FROM collection ORDER BY id"), (QVariantList{"Chronicles", "Sagas"}));
}

TEST_F(BookWritesTest, AStoredBookWithoutHistoryGetsOne)
{
    const AppBookRef book = fullBook();
    ASSERT_TRUE(db->updateBooks(book));
    exec("DELETE FROM dbobject_history");
    // The same book as a fresh object, as a read of the row gives it: no
    // history record attached.
    const AppBookRef again = std::make_shared<AppBook>(book->book());
    // With the id set, the save is a write-back of the stored row; without it the book would count
    // as new and be added a second time.
    again->resource()->setId(book->resource()->id());
    ASSERT_TRUE(db->updateBooks(again));
    const QStringList history = rows("dbobject_history");
    ASSERT_EQ(history.size(), 1);
    const QStringList columns = history.first().split('|');
    EXPECT_EQ(columns.mid(1, 2), (QStringList{"resource", "1"}));
    EXPECT_EQ(columns.at(3), columns.at(4));
    ASSERT_TRUE(again->resource()->objectHistory());
    // The test fixes no number for the new history row; it has to match the id the record was
    // given.
    EXPECT_EQ(again->resource()->objectHistory()->id(), columns.first().toLongLong());
}

TEST_F(BookWritesTest, ArrayFormTakesBooksFromTheEnd)
{
    // The middle entry is a book without any values. It must be skipped without stopping the books
    // around it.
    QList<AppBookRef> books{BookBuilder("A").build(), std::make_shared<AppBook>(), BookBuilder("C").build()};
    // The pointers are copied first, because the call empties the list it is given.
    const AppBookRef a = books.at(0);
    const AppBookRef c = books.at(2);
    const QList<AppBookRef> stored = db->updateBooks(books);
    EXPECT_TRUE(books.isEmpty());
    // The result follows the order of writing, last entry first, so C also gets the lower row id.
    EXPECT_EQ(stored, (QList<AppBookRef>{c, a}));
    EXPECT_EQ(column("SELECT title FROM resource ORDER BY id"), (QVariantList{"C", "A"}));

    QList<AppBookRef> none;
    EXPECT_TRUE(db->updateBooks(none).isEmpty());
    EXPECT_FALSE(db->updateBooks(AppBookRef()));
    // The larger page cache of a list call is given back.
    const auto cacheSize = [this] { return db->connection().sqlite()->select("PRAGMA cache_size")->value(0).toLongLong(); };
    const qint64 cacheBefore = cacheSize();

    // Stored books in the list are written back, not added again.
    QList<AppBookRef> again{a, c};
    EXPECT_EQ(db->updateBooks(again).size(), 2);
    EXPECT_EQ(count("resource"), 2);
    EXPECT_EQ(cacheSize(), cacheBefore);
}

TEST_F(BookWritesTest, ABookThatFailsInAListLeavesNoRowAndTheOthersLand)
{
    // Worked off from the end: C is stored, B fails, then A is stored. With the bad book in the
    // middle, one success comes before the failure and one after it.
    QList<AppBookRef> books{BookBuilder("A").authors({"Ann"}).build(), BookBuilder("B").authors({"Bad"}).build(),
                            BookBuilder("C").authors({"Cy"}).build()};
    const AppBookRef a = books.at(0);
    const AppBookRef b = books.at(1);
    // RAISE(ABORT) undoes the failing statement alone and leaves the transaction open, so rows B
    // wrote earlier go away only when the save itself rolls back. The WHEN clause lets "Cy" and
    // "Ann" through.
    exec("CREATE TRIGGER fail BEFORE INSERT ON contributor WHEN NEW.name = 'Bad' BEGIN SELECT RAISE(ABORT, 'injected'); END");
    const QList<AppBookRef> stored = db->updateBooks(books);
    EXPECT_EQ(stored.size(), 2);
    // B's object must not count as stored, or a later save would try to update a row that is not
    // there.
    EXPECT_FALSE(b->existsInDB());
    EXPECT_EQ(column("SELECT title FROM resource ORDER BY id"), (QVariantList{"C", "A"}));
    EXPECT_EQ(column("SELECT name FROM contributor ORDER BY id"), (QVariantList{"Cy", "Ann"}));
    EXPECT_EQ(count("dbobject_history"), 2);
}

// A failing statement in the middle of an add, for each table in turn: the
// call reports false, every table is as it was, the book is not stored, and
// once the fault is gone the same book object adds cleanly.
TEST_F(BookWritesTest, AFailingStepInAnAddLeavesEveryTableAsItWas)
{
    // Stores "Shared Author" and the keyword "shared", so each book below links to these existing
    // rows besides adding its own.
    ASSERT_TRUE(db->updateBooks(sampleBook(1)));
    const QStringList failing = {"pictures", "resource", "dbobject_history", "location", "resourceFormat",
                                 "reviews", "resource_reviews_link", "annotations", "resource_annotations_link",
                                 "contributor", "collection", "resource_collection_link", "resource_contributor_link"};
    for (const QString& table : failing) {
        SCOPED_TRACE(table.toStdString());
        // Names of their own, so that every row of the book is new.
        const AppBookRef book = BookBuilder("Covered " + table)
                                    .authors({"Shared Author", "Author " + table})
                                    .publisher("Press " + table)
                                    .series("Series " + table)
                                    .keywords({"shared", "keyword " + table})
                                    .identifier("isbn", "9780441013593")
                                    .description("Text")
                                    .review("Fine")
                                    .cover(pngOf(60, 80, Qt::blue))
                                    .format("epub")
                                    .build();
        // Taken anew in each round, since the successful retry of the round before has added rows.
        const QMap<QString, QStringList> before = allRows();
        // The trigger fires at the first row meant for this table, when rows of tables written
        // earlier may already be in place.
        exec(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON \"%1\" BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(table));
        EXPECT_FALSE(db->updateBooks(book));
        EXPECT_EQ(allRows(), before);
        // Records may have received ids before the failure. They must be back at 0, because those
        // rows are gone after the rollback and the same objects are saved again below.
        EXPECT_FALSE(book->existsInDB());
        EXPECT_EQ(book->resource()->pictureID(), 0);
        EXPECT_EQ(book->availableFormats().first()->id(), 0);
        EXPECT_EQ(book->availableReviews().first()->id(), 0);
        for (const DBAnnotationsRef& annotation : book->annotations())
            EXPECT_EQ(annotation->id(), 0);

        // Dropped for the retry, and because the next round creates a trigger of the same name.
        exec("DROP TRIGGER fail");
        ASSERT_TRUE(db->updateBooks(book));
        EXPECT_GT(book->resource()->pictureID(), 0);
        // The description, the isbn and two keywords make four, so the failed attempt left no
        // extra links behind.
        EXPECT_EQ(annotationsOf(book->resource()->id()).size(), 4);
    }
}

// The same for a write-back with changes in every part of the book: each
// kind of statement fails in turn on each table it touches.
TEST_F(BookWritesTest, AFailingStepInAnUpdateLeavesEveryTableAsItWas)
{
    const AppBookRef book = BookBuilder("Dune")
                                .authors({"Ann Alpha", "Bob Beta"})
                                .publisher("Acme Books")
                                .series("Chronicles", 1)
                                .keywords({"desert", "politics"})
                                .description("A desert planet.")
                                .review("Great")
                                .cover(pngOf(60, 80, Qt::blue))
                                .format("epub")
                                .build();
    // Stored in the given order, so the book gets id 1, which the queries for "resource|1" below
    // rely on. The sample is a bystander whose rows must not change.
    ASSERT_TRUE(storeBooks(*db, {book, sampleBook(2)}));
    const qint64 id = book->resource()->id();

    // newSeries: the book moves to a new series (a new collection and link
    // row) rather than to a new place in its own.
    struct Row { const char* event; const char* table; bool newSeries; };
    // Each entry names a statement that the changes below must provoke. If it did not run, the
    // trigger would stay silent, the save would succeed and the EXPECT_FALSE would fail.
    const Row faults[] = {
        {"UPDATE", "resource", false}, {"UPDATE", "dbobject_history", false}, {"UPDATE", "pictures", false},
        {"INSERT", "location", false}, {"UPDATE", "location", false}, {"INSERT", "resourceFormat", false},
        {"INSERT", "reviews", false}, {"DELETE", "reviews", false}, {"DELETE", "resource_reviews_link", false},
        {"INSERT", "resource_reviews_link", false}, {"INSERT", "annotations", false}, {"UPDATE", "annotations", false},
        {"DELETE", "annotations", false}, {"INSERT", "resource_annotations_link", false},
        {"DELETE", "resource_annotations_link", false}, {"INSERT", "contributor", false},
        {"INSERT", "collection", true}, {"INSERT", "resource_collection_link", true},
        {"UPDATE", "resource_collection_link", false}, {"INSERT", "resource_contributor_link", false},
        {"UPDATE", "resource_contributor_link", false}, {"DELETE", "resource_contributor_link", false},
    };
    int round = 0;
    for (const Row& fault : faults) {
        SCOPED_TRACE(std::string(fault.event) + " " + fault.table);
        // Goes into the names below, so that each round brings an author, a review and a format
        // not used in the rounds before.
        const QString n = QString::number(++round);
        const QMap<QString, QStringList> before = allRows();
        const QString description = book->book()->synopsis();
        // Changes that reach every table.
        book->book()->setTitle(book->book()->title() + "!");
        // In round 1 Bob Beta moves from place 2 to place 1, Ann Alpha's link goes, and "New
        // Author 1" needs a contributor row and a link. Later rounds replace one new author with
        // the next.
        book->book()->setAuthors({"Bob Beta", "New Author " + n});
        // Alternates between two names, so that the publisher differs from the stored one in each
        // round and its link row is updated.
        book->book()->setPublisher(book->book()->publisher() == "Acme Books" ? "Zenith House" : "Acme Books");
        // Done in rounds 17 and 18: "Series 17" is not stored yet, so a collection and a link must
        // be inserted. Otherwise the book stays in its series and the higher index below updates
        // the existing link, in round 1 from 1 to 2.
        if (fault.newSeries)
            book->book()->setOwnerCollection("Series " + n);
        book->book()->setIndexInOwnerCollection(book->book()->indexInOwnerCollection() + 1);
        // The new keyword brings an annotation and a link, and the one it replaces loses both.
        // Round 2 differs: "keyword 2" also belongs to sampleBook(2), so its row is shared and
        // outlives round 3.
        book->book()->setKeywords({"keyword " + n});
        book->book()->setSynopsis(description + " More.");
        // The same picture set again must still be written, as the round for UPDATE on pictures
        // needs that statement to run.
        book->book()->setCover(pngOf(60, 80, Qt::blue));
        // Replaces the whole list: the stored review and its link are deleted and the new ones
        // inserted.
        book->setAvailableReviews({std::make_shared<DBReviews>("Review " + n)});
        // Adds to the formats, so the book gains one per round. A throwaway book supplies the row
        // and its location, in round 1 "Books/x/x.pdf1".
        book->addFormat(BookBuilder("x").format("pdf" + n).build()->availableFormats());
        // allRows() leaves the modification date out, so it is read on its own: a failed save must
        // not move it either.
        const QVariantList historyBefore = column("SELECT modificationDate FROM dbobject_history WHERE objID = 'resource|1'");

        exec(QStringLiteral("CREATE TRIGGER fail BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, 'injected'); END")
                 .arg(fault.event, fault.table));
        EXPECT_FALSE(db->updateBooks(book));
        EXPECT_EQ(allRows(), before);
        EXPECT_EQ(column("SELECT modificationDate FROM dbobject_history WHERE objID = 'resource|1'"), historyBefore);

        exec("DROP TRIGGER fail");
        // The object still holds its changes after the failed save, so saving it again without
        // another edit must bring them in.
        ASSERT_TRUE(db->updateBooks(book));
        EXPECT_EQ(column("SELECT title FROM resource WHERE id = ?", {id}), QVariantList{book->book()->title()});
        // The publisher, Bob Beta and this round's author; a link left over from the author before
        // would raise the count.
        EXPECT_EQ(contributorsOf(id).size(), 3);
        // Saved again unchanged after the fault: nothing moves.
        const QMap<QString, QStringList> saved = allRows();
        ASSERT_TRUE(db->updateBooks(book));
        EXPECT_EQ(allRows(), saved);
    }
}
