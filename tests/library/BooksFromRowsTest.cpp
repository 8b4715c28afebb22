// Rows of "resource" to books: the basic and the full form, formats with
// their locations, books and covers by id.
#include "BookFixtures.h"
#include "ReadFixtures.h"

#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "ebook/record/ZNTEBook.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryCollections.h"
#include "library/LibraryPictures.h"

#include <QDebug>

using namespace ZNTDatabaseLib;

namespace {

QStringList titlesOf(const QList<AppBookRef>& books)
{
    QStringList titles;
    for (const AppBookRef& book : books)
        titles.append(book ? book->book()->title() : QStringLiteral("<none>"));
    return titles;
}

// Gives the format names in list order without sorting, so the comparisons that use it also check
// the order in which formats are returned.
QStringList formatNames(const QList<DBResourceFormatRef>& formats)
{
    QStringList names;
    for (const DBResourceFormatRef& format : formats)
        names.append(format->format());
    return names;
}

// A value as text, dictionaries and lists opened up, for a readable comparison.
QString described(const QVariant& value)
{
    // The dictionary test comes first and decides by whether the conversion gives a null
    // dictionary. What fails it falls through to the list case and then to plain text.
    const Dictionary dictionary = Dictionary::fromVariant(value);
    if (!dictionary.isNull()) {
        QStringList entries;
        // Entries follow the order of keys() and are not sorted, so two dictionaries with the same
        // entries in a different key order give different texts.
        for (const QVariant& key : dictionary.keys())
            entries.append(key.toString() + QLatin1Char('=') + described(dictionary.value(key)));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Matches the exact type QVariantList. Another list type, such as QStringList, is printed
    // whole by the last branch.
    if (value.metaType().id() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant& item : value.toList())
            items.append(described(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    QString text;
    // QDebug prints a variant with its type name as well as its value, so the number 1 and the
    // string "1" come out different and a changed column type shows up in a comparison.
    QDebug(&text) << value;
    return text;
}

// Everything a full book holds, one line each: its row, history, list form
// (authors, publisher, series, keywords, reviews...), formats with their
// locations and annotation records.
QStringList fullForm(const AppBookRef& book)
{
    // Two missing books give equal forms, which lets the tests compare unknown ids such as 0 or 99
    // without a special case.
    if (!book)
        return {QStringLiteral("<none>")};
    const DBResourceRef record = book->resource();
    // The first three lines have fixed places: the row, the history, the serialized book. A record
    // without history still adds an empty line, so a history present on one side only shows as a
    // difference in that line.
    QStringList lines{described(record->data().toVariant()),
                      record->objectHistory() ? described(record->objectHistory()->data().toVariant()) : QString(),
                      described(book->serialize().toVariant())};
    for (const DBResourceFormatRef& format : book->availableFormats()) {
        // The location may be null. Such a format ends in " at -", while one with a location ends
        // in its type, label and content joined by slashes, with empty text where there is no
        // content.
        const auto location = format->location();
        lines.append(described(format->data().toVariant()) + QStringLiteral(" at ")
                     + (location ? location->dataType() + QLatin1Char('/') + location->label() + QLatin1Char('/')
                                       + QString::fromUtf8(location->content().value_or(QByteArray()))
                                 : QStringLiteral("-")));
    }
    for (const DBAnnotationsRef& annotation : book->annotations())
        lines.append(described(annotation->data().toVariant()));
    return lines;
}

// Puts each membership on one line, such as "Sailor's Tales #2 picture 30 reviews 1 annotations 2
// location site". A collection without a picture shows width 0, since that is the width of a null
// QImage, and one without a location ends after the word "location".
QStringList collectionForm(const QList<AppBookCollectionRef>& collections)
{
    QStringList lines;
    for (const AppBookCollectionRef& collection : collections) {
        lines.append(collection->collection()->title() + QStringLiteral(" #")
                     + QString::number(collection->indexOfAssociatedBook()) + QStringLiteral(" picture ")
                     + QString::number(collection->image().width()) + QStringLiteral(" reviews ")
                     + QString::number(collection->availableReviews().size()) + QStringLiteral(" annotations ")
                     + QString::number(collection->annotations().size()) + QStringLiteral(" location ")
                     + (collection->location() ? collection->location()->label() : QString()));
    }
    return lines;
}

} // namespace

// Works on rows written directly with SQL, so the expected values below can be traced to the
// inserted columns. The program's own way of storing books plays no part in these tests.
class BooksFromRowsTest : public ReadLibraryTest {
protected:
    void SetUp() override
    {
        // The base SetUp and the fixture must come before the script: the script writes to the
        // opened library and its rows point to resource 1, which is Dune.
        ReadLibraryTest::SetUp();
        addFixture();
        // Dune's files: the epub is in the library, the pdf's file is gone,
        // the txt has no location and the mobi's location row is missing.
        script(QStringLiteral(R"sql(
INSERT INTO location (id, type, label, data) VALUES
  (32, 'binaryType:quernfield.folvane.path', 'dune', CAST('Books/Dune/dune.epub' AS BLOB)),
  (33, 'binaryType:quernfield.folvane.path', 'dune', CAST('Books/Dune/dune.pdf' AS BLOB));
INSERT INTO resourceFormat (id, resourceID, format, length, lengthUnit, locationID) VALUES
  (11, 1, 'epub', 12.5, 'Kb', 32), (12, 1, 'pdf', 80, 'Kb', 33), (13, 1, 'txt', 1, 'Kb', 0), (14, 1, 'mobi', 2, 'Kb', 98);
INSERT INTO reviews (id, content, pubDate, source) VALUES
  (71, 'Loved it', '2021-05-06', 'myreview'), (72, 'Too long', '2021-07-08', 'The Times');
INSERT INTO resource_reviews_link (resourceID, reviewID) VALUES (1, 71), (1, 72);
INSERT INTO dbobject_history (objID, creationDate, modificationDate) VALUES ('resource|1', '2015-03-01 09:05:07', '2016-04-02 10:00:00');
)sql"));
        // The epub's file is written and the pdf's is not, although both have a location row. This
        // is the difference that the exists() checks on the two formats rely on.
        writeFile(pathOf(QStringLiteral("Books/Dune/dune.epub")), "epub");
    }

    // Reads the raw "resource" row, so a test can pass it to the row-to-book functions itself and
    // choose the detail, which bookByID does not let it do.
    ZNTDBStorableRef row(qint64 id) const { return seam(db).testOnlyEntityByID(id, QStringLiteral("resource")); }
};

// Reads Dune through bookByID and checks each kind of linked data: contributors, collections,
// annotations, reviews, history and formats. The ASSERT lines guard pointers and list positions
// that are used right after them; a failed one ends the test instead of letting it crash.
TEST_F(BooksFromRowsTest, AFullBookHoldsWhatTheLibraryStores)
{
    const AppBookRef book = db->bookByID(1);
    ASSERT_TRUE(book);
    const ZNTEBookLib::ZNTEBookRef ebook = book->book();
    EXPECT_FALSE(book->isBasic());
    EXPECT_EQ(ebook->title(), "Dune");
    EXPECT_EQ(ebook->authors(), QStringList{"Frank Herbert"});
    EXPECT_EQ(ebook->publisher(), "Ace Books");      // first in list order, not in row order
    EXPECT_EQ(ebook->ownerCollection(), "Sailor's Tales"); // the first membership made
    EXPECT_EQ(ebook->indexInOwnerCollection(), 2);
    EXPECT_FALSE(ebook->cover());                    // bookByID reads no cover

    // Annotations filed by role.
    EXPECT_EQ(ebook->keywords(), (QStringList{"zeta", "alpha"}));
    EXPECT_EQ(ebook->annotations(), QStringList{"shared note"});
    EXPECT_EQ(ebook->synopsis(), "A desert planet");
    EXPECT_EQ(ebook->source(), "Scanned");
    EXPECT_EQ(ebook->citationData(), "jrnlName=Analog");
    ASSERT_EQ(ebook->identifiers().size(), 1);
    // The scheme name is compared without regard to case, so the test holds for "isbn" as well as
    // "ISBN". The number itself must match exactly.
    EXPECT_EQ(ebook->identifiers().first().left.toString().compare("isbn", Qt::CaseInsensitive), 0);
    EXPECT_EQ(ebook->identifiers().first().right.toString(), "0441013597");

    QStringList reviews;
    for (const DBReviewsRef& review : book->availableReviews())
        reviews.append(review->content());
    EXPECT_EQ(reviews, (QStringList{"Loved it", "Too long"}));

    const DBResourceRef record = book->resource();
    EXPECT_EQ(record->id(), 1);
    // The cast brings db to the base pointer type that owner() is compared with. What is checked
    // is that the record belongs to this very controller object.
    EXPECT_EQ(record->owner(), std::static_pointer_cast<ZNTDBController>(db));
    EXPECT_EQ(book->ownerDBRootFolder().path(), FolderItem(folder()).path());
    ASSERT_TRUE(record->objectHistory());
    // The history row is found by the key 'resource|1', table name and id joined by a bar.
    // QDateTime built from a date and a time means local time, so the stored text has to be read
    // as local time for the two to be equal.
    EXPECT_EQ(record->objectHistory()->creationDate(), QDateTime(QDate(2015, 3, 1), QTime(9, 5, 7)));

    // Formats with locations; the one whose file is gone is kept.
    EXPECT_EQ(formatNames(book->availableFormats()), (QStringList{"epub", "pdf"}));
    const DBResourceFormatRef pdf = book->availableFormats().at(1);
    ASSERT_TRUE(pdf->location());
    // The location holds the path relative to the library folder, just as it was inserted.
    // fileForFormat needs the root folder as its second argument to turn it into a file.
    EXPECT_EQ(pdf->location()->content().value_or(QByteArray()), "Books/Dune/dune.pdf");
    EXPECT_EQ(pdf->location()->dataType(), DBLocation::libraryRelativeKind());
    EXPECT_TRUE(AppBook::fileForFormat(book->availableFormats().at(0), FolderItem(folder())).exists());
    EXPECT_FALSE(AppBook::fileForFormat(pdf, FolderItem(folder())).exists());
}

TEST_F(BooksFromRowsTest, ReadingNeverDeletesAFormat)
{
    // Asks for the formats directly, without the selection by location that a full book makes, so
    // rows with no usable location must appear here too.
    const QList<DBResourceFormatRef> formats = db->listOfBookFormats(storedBook(1));
    EXPECT_EQ(formatNames(formats), (QStringList{"epub", "pdf", "txt", "mobi"}));
    ASSERT_EQ(formats.size(), 4);
    EXPECT_TRUE(formats.at(0)->location());
    EXPECT_TRUE(formats.at(1)->location());          // its file is missing: listed all the same
    EXPECT_FALSE(formats.at(2)->location());         // locationID 0
    EXPECT_FALSE(formats.at(3)->location());         // its location row is missing
    EXPECT_EQ(formats.at(0)->length(), 12.5);
    EXPECT_EQ(formats.at(0)->resourceID(), 1);

    // The book is read twice before the rows are counted, so a read that removed the unusable
    // formats would be noticed at the counts. The four formats come from SetUp, as do two of the
    // four locations.
    ASSERT_TRUE(db->bookByID(1));
    ASSERT_TRUE(db->bookByID(1));
    EXPECT_EQ(count("resourceFormat"), 4);           // all four rows stay
    EXPECT_EQ(count("location"), 4);
    // A book with id 0 and a null book both give an empty list, not an error.
    EXPECT_TRUE(db->listOfBookFormats(storedBook(0)).isEmpty());
    EXPECT_TRUE(db->listOfBookFormats(nullptr).isEmpty());
}

TEST_F(BooksFromRowsTest, BasicAndFullLists)
{
    // Row 21 has an empty title, and this is what separates the two forms below. The ids start at
    // 20 so that the query picks out these three rows and leaves the fixture's books aside.
    exec(QStringLiteral("INSERT INTO resource (id, title, sort) VALUES (20, 'A', 'A'), (21, '', ''), (22, 'C', 'C')"));
    const ZNTDBStorableList rows = db->fetch(QStringLiteral("SELECT * from resource WHERE id >= 20 ORDER BY id"));
    ASSERT_EQ(rows.size(), 3);

    const QList<AppBookRef> full = seam(db).testOnlyBooksFromRawList(rows, BookDetail::Full);
    // The untitled row is dropped, not replaced by a null entry. Three rows give two books, so
    // positions in a full list do not match positions in the raw list.
    EXPECT_EQ(titlesOf(full), (QStringList{"A", "C"})); // a full book needs a title
    const QList<AppBookRef> basic = seam(db).testOnlyBooksFromRawList(rows, BookDetail::Basic);
    // The basic form keeps the untitled row, so the same three rows give three books, each still
    // tied to its owning controller.
    ASSERT_EQ(basic.size(), 3);
    for (const AppBookRef& book : basic) {
        EXPECT_TRUE(book->isBasic());
        EXPECT_EQ(book->resource()->owner(), std::static_pointer_cast<ZNTDBController>(db));
    }
    EXPECT_TRUE(seam(db).testOnlyBooksFromRawList({}, BookDetail::Basic).isEmpty());

    // The basic form holds the row and nothing more; the cover when asked.
    const AppBookRef dune = seam(db).testOnlyBookFromStorableBasic(row(1), BookDetail::Basic | BookDetail::Cover);
    ASSERT_TRUE(dune);
    // Authors, collection and reviews live in linked tables, and the basic form leaves them empty
    // even though Dune has all three in the library.
    EXPECT_TRUE(dune->book()->authors().isEmpty());
    EXPECT_TRUE(dune->book()->ownerCollection().isEmpty());
    EXPECT_TRUE(dune->availableReviews().isEmpty());
    ASSERT_TRUE(dune->book()->cover());
    EXPECT_EQ(QImage::fromData(*dune->book()->cover()).size(), QSize(50, 60));
    // Asking for a cover that the book does not have still gives a book, with a null cover
    // pointer. This is why the cover is checked before it is dereferenced elsewhere.
    EXPECT_FALSE(seam(db).testOnlyBookFromStorableBasic(row(2), BookDetail::Basic | BookDetail::Cover)->book()->cover());
    // Detail without the Basic flag, passed to the full reader, gives a full book plus its cover.
    // The test for the book itself must come first in the condition, as book() is called on it
    // next.
    const AppBookRef fullWithCover = seam(db).testOnlyBookFromStorable(row(1), BookDetail::Cover);
    ASSERT_TRUE(fullWithCover && fullWithCover->book()->cover());
}

TEST_F(BooksFromRowsTest, BooksAndCoversById)
{
    // A membership without a number gives the number 0.
    const AppBookRef ivanhoe = db->bookByID(3);
    ASSERT_TRUE(ivanhoe);
    EXPECT_EQ(ivanhoe->book()->ownerCollection(), "Sailor's Tales");
    EXPECT_EQ(ivanhoe->book()->indexInOwnerCollection(), 0);
    // The three authors are expected in this order, which is not alphabetical.
    EXPECT_EQ(ivanhoe->book()->authors(), (QStringList{"Frank Herbert", "Ann Lee", "Bo Chen"}));
    const AppBookRef walden = db->bookByID(4);
    ASSERT_TRUE(walden);
    // A book without a publisher or a collection has empty strings there, and reading it does not
    // fail.
    EXPECT_TRUE(walden->book()->publisher().isEmpty());
    EXPECT_TRUE(walden->book()->ownerCollection().isEmpty());

    // Id 0 and an id with no row both give a null book.
    EXPECT_FALSE(db->bookByID(0));
    EXPECT_FALSE(db->bookByID(99));
    // bookByIDs leaves out unknown ids and gives a repeated id once: five ids become two books.
    // The titles are sorted before comparing, so this test makes no promise about the order of the
    // result.
    QStringList titles = titlesOf(db->bookByIDs({4, 0, 1, 99, 1}));
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Dune", "Walden"}));

    // bookByID reads no cover, yet bookCoverGet returns the picture for that book. A book without
    // a cover, a book with id 0 and a null book each give a null image.
    EXPECT_EQ(LibraryPictures(*db).bookCoverGet(db->bookByID(1)).size(), QSize(50, 60));
    EXPECT_TRUE(LibraryPictures(*db).bookCoverGet(storedBook(2)).isNull());
    EXPECT_TRUE(LibraryPictures(*db).bookCoverGet(storedBook(0)).isNull());
    EXPECT_TRUE(LibraryPictures(*db).bookCoverGet(nullptr).isNull());
}

TEST_F(BooksFromRowsTest, BooksReadTogetherAreTheBooksReadOneByOne)
{
    // Dune has two publishers, formats with and without locations, two
    // collections, reviews, a history; 0, 99 and -5 give none; 1 comes twice.
    const QList<qint64> ids{4, 0, 1, 99, 3, 2, 1, -5};
    const QList<AppBookRef> together = db->fullBooksByIDs(ids);
    // Unlike bookByIDs, fullBooksByIDs returns one entry for each id asked for, null where there
    // is no book. Callers can therefore use the same index in both lists.
    ASSERT_EQ(together.size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids.at(i));
        EXPECT_EQ(fullForm(together.at(i)), fullForm(db->bookByID(ids.at(i))));
    }
    EXPECT_EQ(together.at(2), together.at(6));       // the same id, the same book
    EXPECT_EQ(titlesOf(together), (QStringList{"Walden", "<none>", "Dune", "<none>", "Ivanhoe", "Emma", "Dune", "<none>"}));
    EXPECT_TRUE(db->fullBooksByIDs({}).isEmpty());

    // The result is looked up by book id, not by position, so the repeated 1 and the unknown 99
    // need no place in it.
    const auto collections = db->listOfCollectionsForBooks({1, 2, 3, 4, 99, 1}, BookDetail::Picture);
    for (const qint64 id : {1, 2, 3, 4}) {
        SCOPED_TRACE(id);
        // For book 4, which has no collection, value() gives an empty list, and so must the single
        // read.
        EXPECT_EQ(collectionForm(collections.value(id)),
                  collectionForm(LibraryCollections(*db).listOfCollectionsForBook(storedBook(id), BookDetail::Picture)));
    }
    // Fixed text is needed beside the comparison above, which would also pass if both ways of
    // reading lost the same data. The second collection shows the empty case: width 0, no reviews,
    // no annotations and no location label.
    EXPECT_EQ(collectionForm(collections.value(1)),
              (QStringList{"Sailor's Tales #2 picture 30 reviews 1 annotations 2 location site",
                           "Dune Saga #5 picture 0 reviews 0 annotations 0 location "}));
    // A book without collections has no entry at all, just like an unknown id. Use value() with
    // its empty default, or check contains() first.
    EXPECT_FALSE(collections.contains(4));
    EXPECT_FALSE(collections.contains(99));
}

TEST_F(BooksFromRowsTest, ManyBooksAreReadAcrossReadsInTheOrderAsked)
{
    // More books than one read holds, each with an author, a publisher, a
    // format, a review and a series; every fifth id is missing.
    script(QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1309)
INSERT INTO resource (id, title, sort) SELECT i, 'Book ' || i, 'Book ' || i FROM n WHERE i % 5 <> 0;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1309)
INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList)
  SELECT i, 1 + i % 9, 'aut', 1 FROM n UNION ALL SELECT i, 10, 'pbl', 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1309)
INSERT INTO resourceFormat (resourceID, format, locationID) SELECT i, 'epub', 30 + i % 2 FROM n;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1309)
INSERT INTO resource_reviews_link (resourceID, reviewID) SELECT i, 70 FROM n WHERE i % 3 = 0;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1309)
INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection)
  SELECT i, 1 + i % 4, i FROM n WHERE i % 2 = 0;
)sql"));
    // The ids run downwards from 1310 to 1, so rows that merely come back in ascending id order
    // would land at the wrong positions.
    QList<qint64> ids;
    for (qint64 id = 1310; id >= 1; --id)
        ids.append(id);
    const QList<AppBookRef> together = db->fullBooksByIDs(ids);
    ASSERT_EQ(together.size(), ids.size());
    // Both this call and the single read in the loop pass empty detail, so no picture is asked for
    // on either side and the two forms can be compared.
    const auto collections = db->listOfCollectionsForBooks(ids, {});
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const qint64 id = ids.at(i);
        SCOPED_TRACE(id);
        const AppBookRef alone = db->bookByID(id);
        // An ASSERT stops at the first book that differs, instead of reporting up to 1310 failures
        // when one cause shifts all the results.
        ASSERT_EQ(fullForm(together.at(i)), fullForm(alone));
        ASSERT_EQ(collectionForm(collections.value(id)), collectionForm(LibraryCollections(*db).listOfCollectionsForBook(storedBook(id), {})));
    }
    // The script stops at 1309, so the first id asked for has no row and its entry is null. The
    // link rows are inserted for missing ids too, such as 1305, and must not bring a book into
    // being.
    EXPECT_FALSE(together.at(0)) << "1310 is no book";
    ASSERT_TRUE(together.at(2));
    EXPECT_EQ(together.at(2)->book()->title(), "Book 1308");
    // Index 2 is id 1308. It is even, so it has a membership, and its collection is 1 + 1308 % 4 =
    // 1, with the book's own id as its number there.
    EXPECT_EQ(together.at(2)->book()->ownerCollection(), "Sailor's Tales");
    EXPECT_EQ(together.at(2)->book()->indexInOwnerCollection(), 1308);
    // Of the 1300 ids from 10 to 1309, one in five is left out, which leaves 1040. The four
    // fixture books make 1044, and the missing ids add nothing to this list.
    EXPECT_EQ(db->bookByIDs(ids).size(), qsizetype(1300 / 5 * 4 + 4));
}

// ---- Books stored the way the program stores them, read back

class StoredBooksReadBackTest : public LibraryFolderTest {};

// Stores a book through updateBooks and reads it back, so writing and reading are checked against
// each other. A change in how a role, a key or a format is written has to be matched in the
// reading code, or this test fails.
TEST_F(StoredBooksReadBackTest, AFullBookReadBackEqualsWhatWasStored)
{
    // Another book first, so that ids and shared rows are not all 1.
    ASSERT_TRUE(db->updateBooks(BookBuilder("Children of Dune").authors({"Frank Herbert"}).keywords({"desert"}).build()));
    // Authors, keywords, notes, reviews and formats each get several values, because their order
    // is checked as well as their content. The second review names a source and the first does
    // not, to cover the default.
    const AppBookRef stored = BookBuilder("Dune")
                                  .authors({"Frank Herbert", "Brian Herbert", "Alan Adams"})
                                  .publisher("Chilton Books")
                                  .series("Dune Chronicles", 3)
                                  .keywords({"politics", "desert"})
                                  .notes({"Signed copy", "Water damage"})
                                  .identifier("isbn", "9780441013593")
                                  .description("A desert planet.")
                                  .source("Shelf 4")
                                  .citationData("jrnlName=Analog")
                                  .genre("Science Fiction")
                                  .language("en")
                                  .date(QDate(1965, 8, 1))
                                  .rating(4)
                                  .status(AppBook::Finished)
                                  .cover(pngOf(400, 600))
                                  .review("Great")
                                  .review("Too long", "The Times")
                                  .format("epub", "Books/Dune/dune.epub")
                                  .format("pdf", "Books/Dune/dune.pdf")
                                  .build();
    ASSERT_TRUE(db->updateBooks(stored));
    writeFile(pathOf(QStringLiteral("Books/Dune/dune.epub")), "epub"); // the pdf's file is missing
    // The id is taken from the book that was passed in, so updateBooks must have put the new row's
    // id into its record. Everything read back below depends on it.
    const qint64 id = stored->resource()->id();
    // Counted after storing and before the first read, as the baseline for checking that reading
    // removes no format row.
    const qint64 formatRows = count("resourceFormat");

    // The second pass repeats the same checks, so a first read that changed or deleted stored data
    // would make it fail.
    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        const AppBookRef book = db->bookByID(id);
        ASSERT_TRUE(book);
        const ZNTEBookLib::ZNTEBookRef in = stored->book();
        const ZNTEBookLib::ZNTEBookRef out = book->book();
        EXPECT_FALSE(book->isBasic());
        EXPECT_EQ(out->title(), "Dune");
        EXPECT_EQ(out->authors(), (QStringList{"Frank Herbert", "Brian Herbert", "Alan Adams"}));
        EXPECT_EQ(out->publisher(), "Chilton Books");
        EXPECT_EQ(out->ownerCollection(), "Dune Chronicles");
        EXPECT_EQ(out->indexInOwnerCollection(), 3);
        EXPECT_EQ(out->keywords(), (QStringList{"politics", "desert"}));
        EXPECT_EQ(out->annotations(), (QStringList{"Signed copy", "Water damage"}));
        ASSERT_EQ(out->identifiers().size(), 1);
        EXPECT_EQ(out->identifiers().first().right.toString(), "9780441013593");
        EXPECT_EQ(out->synopsis(), "A desert planet.");
        EXPECT_EQ(out->source(), "Shelf 4");
        EXPECT_EQ(out->citationData(), "jrnlName=Analog");
        // The category and the date are compared with the book that was stored and not with fixed
        // text, so the test does not depend on how the builder or the date type words them.
        EXPECT_EQ(out->category(), in->category());
        EXPECT_EQ(out->language(), "en");
        EXPECT_EQ(out->rating(), 4);
        EXPECT_EQ(book->status(), AppBook::Finished);
        ASSERT_TRUE(out->pubblicationDate());
        EXPECT_EQ(out->pubblicationDate()->text(), in->pubblicationDate()->text());

        QStringList reviews;
        for (const DBReviewsRef& review : book->availableReviews())
            reviews.append(review->content() + QLatin1Char('/') + review->source());
        // A review built without a source must come back with the source that a newly made
        // DBReviews has.
        EXPECT_EQ(reviews, (QStringList{"Great/" + DBReviews().source(), "Too long/The Times"}));

        QStringList formats;
        for (const DBResourceFormatRef& format : book->availableFormats()) {
            ASSERT_TRUE(format->location());
            formats.append(format->format() + QLatin1Char(':') + format->location()->content().value_or(QByteArray())
                           + (AppBook::fileForFormat(format, FolderItem(folder())).exists() ? ":there" : ":missing"));
        }
        // Order, relative path and presence of the file are checked in one text. The pdf was never
        // written to disk, yet it stays in the list and is marked missing.
        EXPECT_EQ(formats, (QStringList{"epub:Books/Dune/dune.epub:there", "pdf:Books/Dune/dune.pdf:missing"}));
        EXPECT_EQ(count("resourceFormat"), formatRows);  // the missing file's format is kept

        ASSERT_TRUE(book->resource()->objectHistory());
        EXPECT_EQ(book->resource()->objectHistory()->objectID(), QStringLiteral("resource|%1").arg(id));
        EXPECT_FALSE(out->cover());
    }

    // Annotation records by role.
    QStringList roles;
    // Reads the annotation records through their link table, below the level of the book, to show
    // the role under which each field was stored. The description, source, citation data and
    // identifier are annotations too, beside the keywords and notes.
    for (const DBAnnotationsRef& record : LibraryAnnotations(*db).p_annotations(id, QStringLiteral("resource_annotations_link")))
        roles.append(record->role() + QLatin1Char('=') + record->content());
    // Sorted because this check is about roles and contents. The order of keywords and notes was
    // already checked on the book.
    roles.sort();
    // An identifier is one record whose content is scheme and value joined by "^". The scheme
    // comes from the stored book, so its spelling need not be repeated here.
    EXPECT_EQ(roles, (QStringList{"citraw=jrnlName=Analog", "descrpt=A desert planet.", "kwd=desert", "kwd=politics",
                                  "note=Signed copy", "note=Water damage", "source=Shelf 4",
                                  "uid=" + stored->book()->identifiers().first().left.toString() + "^9780441013593"}));

    // The cover comes when asked, as stored; the basic form holds the row only.
    const ZNTDBStorableRef row = seam(db).testOnlyEntityByID(id, QStringLiteral("resource"));
    const AppBookRef withCover = seam(db).testOnlyBookFromStorable(row, BookDetail::Cover);
    ASSERT_TRUE(withCover && withCover->book()->cover());
    // The 400 by 600 picture comes back 256 high. Its width follows from the shape: 400 * 256 /
    // 600 = 170.67, cut to 170.
    EXPECT_EQ(QImage::fromData(*withCover->book()->cover()).size(), QSize(170, 256)) << "a 2:3 cover in its shape";
    const QList<AppBookRef> basic = seam(db).testOnlyBooksFromRawList({row}, BookDetail::Basic);
    ASSERT_EQ(basic.size(), 1);
    EXPECT_EQ(basic.first()->book()->title(), "Dune");
    // Title and language are present without any linked reads, so they come from the row itself.
    // Authors and cover need further reads and stay empty in the basic form.
    EXPECT_EQ(basic.first()->book()->language(), "en");
    EXPECT_TRUE(basic.first()->book()->authors().isEmpty());
    EXPECT_FALSE(basic.first()->book()->cover());
}
