// The tables rendered from the library's rows (BookTableRows) against the
// same tables rendered from the books read in full: the same text for every
// kind of book, in any order, the same failures, and the export job's file
// the same bytes as the books' rendering.
#include "ExportTestLibrary.h"

#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataTabSepExporter.h"
#include "export/AppMetadataExportJob.h"
#include "export/BookTableRows.h"
#include "export/MetadataExporterLib.h"

#include <QBuffer>
#include <QLocale>
#include <functional>

using namespace MetadataExporterLib;

namespace {

// The user's locale for the scope (the rating's decimal separator).
class TableRowsLocale {
public:
    // The old default is saved in the initializer, which runs before the body replaces it.
    // Swapping the two would save the new locale, and the destructor would restore nothing.
    explicit TableRowsLocale(const QLocale& locale) : mOld(QLocale()) { QLocale::setDefault(locale); }
    ~TableRowsLocale() { QLocale::setDefault(mOld); }
private:
    QLocale mOld;
};

// Both tables of a library's books: rendered from the books read in full,
// and from their rows.
struct TwoRoads {
    // Both are held as UTF-8 bytes, the form in which the rows are appended, so the comparison is
    // exact to the byte.
    QByteArray fromBooks;
    QByteArray fromRows;
};

} // namespace

class BookTableRowsTest : public ::testing::Test {
protected:
    // Stores a book titled title, dressed by more; its id.
    qint64 addBook(const QString& title, const std::function<void(const AppBookRef&)>& more = {})
    {
        // The book is dressed before it is stored, so whatever more sets reaches the database
        // through the ordinary saving.
        AppBookRef book = ExportTestLibrary::book(title);
        if (more)
            more(book);
        const qint64 id = library.store(book);
        // The uid can only be derived once the id is known. It gives each book a predictable one,
        // such as "u-7" for id 7.
        library.setUid(id, QStringLiteral("u-%1").arg(id));
        return id;
    }
    void sql(const QString& statement, const QVariantList& values = {})
    {
        // Works on the library's own connection, beside the book model, so a test can store what
        // the model's setters might not produce. Values are bound and not pasted into the
        // statement, so quotes and NULL pass unchanged.
        EXPECT_TRUE(library.db->connection().sqlite()->execute(statement, values)) << statement.toStdString();
    }
    // The id of the latest insert on this connection. It has to be asked right after that insert,
    // since another one replaces it.
    qint64 lastRow() { return library.db->connection().sqlite()->select(QStringLiteral("SELECT last_insert_rowid()"))->value(0).toLongLong(); }
    // A contributor of the book in role at position index, its name as given (may be NULL).
    void linkContributor(qint64 id, const QVariant& name, const char* role, int index)
    {
        sql(QStringLiteral("INSERT INTO contributor(name) VALUES (?)"), {name});
        // The argument list is built before the statement runs, so lastRow still means the
        // contributor inserted just above and not this link.
        sql(QStringLiteral("INSERT INTO resource_contributor_link(resourceID,contributorID,role,contributorIndexInList) "
                           "VALUES (?,?,?,?)"),
            {id, lastRow(), QString::fromLatin1(role), index});
    }
    // A copy of the book: format and description as given, with a location row or not.
    void addCopy(qint64 id, const QVariant& format, const QVariant& description, bool located = true)
    {
        // Zero stands for a copy without a location row. For a located copy the id is taken at
        // once, because the insert that follows would change the answer of lastRow.
        qint64 location = 0;
        if (located) {
            sql(QStringLiteral("INSERT INTO location(type,label,data) VALUES ('relative','',?)"), {QByteArray("Books/x")});
            location = lastRow();
        }
        sql(QStringLiteral("INSERT INTO resourceFormat(resourceID,format,description,locationID) VALUES (?,?,?,?)"),
            {id, format, description, location});
    }
    // A collection link of the book: a new collection titled title (NULL: none), numbered number.
    void linkCollection(qint64 id, const QVariant& title, const QVariant& number)
    {
        // Makes a new collection on each call, even for a title that exists already. The number
        // may be NULL, which is a link without a position.
        sql(QStringLiteral("INSERT INTO collection(title) VALUES (?)"), {title});
        sql(QStringLiteral("INSERT INTO resource_collection_link(resourceID,collectionID,resourceIndexInCollection) "
                           "VALUES (?,?,?)"),
            {id, lastRow(), number});
    }
    void addNote(qint64 id, const QString& role, const QVariant& content)
    {
        // Stores the note and then its link to the book. The role decides what the note means, so
        // one helper serves identifiers, keywords and synopses alike.
        sql(QStringLiteral("INSERT INTO annotations(role,content) VALUES (?,?)"), {role, content});
        sql(QStringLiteral("INSERT INTO resource_annotations_link(resourceID,annotationsID) VALUES (?,?)"), {id, lastRow()});
    }

    // The table of the books of ids both ways.
    TwoRoads render(AppBookMetadataTable& table, const QList<qint64>& ids)
    {
        TwoRoads roads;
        // The reference rendering: the books are read in full and the table writes the whole text
        // itself, header included.
        roads.fromBooks = table.toString(library.read(ids)).toUtf8();
        // The reader is given the table as well as the database, so a new one is made for each
        // table it serves.
        BookTableRows rows(*library.db, table);
        AppBookMetadataTable::TableRows books;
        EXPECT_TRUE(rows.read(ids, books));
        // One row for each id asked for, so an id given twice has to give two rows.
        EXPECT_EQ(books.size(), ids.size());
        // The rows hold books only, so the header is written first to match the text that toString
        // gives.
        table.appendHeader(roads.fromRows);
        table.appendRows(roads.fromRows, books);
        return roads;
    }

    // Declared before the library, so the locale is set before the library exists and restored
    // after it is gone. A fixed locale keeps the decimal separator of the ratings the same on
    // every machine.
    TableRowsLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    ExportTestLibrary library;
};

// No expected text is written out here: the rendering from full books is the measure, and the
// rendering from rows must equal it. A change to the table's format therefore needs no change
// here, as long as both ways follow it.
TEST_F(BookTableRowsTest, EveryKindOfBookGivesTheSameLineFromItsRows)
{
    using Make = std::function<qint64()>;
    struct Row {
        const char* why;
        Make make;
    };
    const Row rows[] = {
        {"a whole book", [&] {
             return addBook(QStringLiteral("Say \"Hi\", Bob"), [](const AppBookRef& b) {
                 b->book()->setAuthors({QStringLiteral("Ames"), QStringLiteral("Weir")});
                 b->book()->setPublisher(QStringLiteral("Blue Press"));
                 b->book()->setPubblicationDate(QDate(2015, 6, 1));
                 b->book()->setCategory(QStringLiteral("Poetry"));
                 b->book()->setLanguage(QStringLiteral("en"));
                 b->book()->setRating(4);
                 b->book()->setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780306406157")),
                                            Pair(QStringLiteral("doi"), QStringLiteral("10.1000/182"))});
                 ExportTestLibrary::addFormat(b, QStringLiteral("epub"));
             });
         }},
        {"only a title", [&] { return addBook(QStringLiteral("Bare")); }},
        {"quotes, commas, tabs and line breaks in every text", [&] {
             return addBook(QStringLiteral("One, \"two\"\r\nthree\tfour\rfive\n"), [](const AppBookRef& b) {
                 b->book()->setAuthors({QStringLiteral("A, \"B\""), QStringLiteral("C\nD"), QStringLiteral("E\tF")});
                 b->book()->setPublisher(QStringLiteral("Line\r\nfeed, \"inc\""));
                 b->book()->setCategory(QStringLiteral("x\ty,z\"w"));
                 b->book()->setIdentifiers({Pair(QStringLiteral("shelfmark"), QStringLiteral("A\"7,B\tC"))});
             });
         }},
        {"unicode", [&] {
             return addBook(QStringLiteral("Ünïcødé ✓ 𝄞 書名"), [](const AppBookRef& b) {
                 b->book()->setAuthors({QStringLiteral("Łukasz Żółw"), QStringLiteral("山田 太郎")});
                 b->book()->setPublisher(QStringLiteral("Éditions Ça"));
                 b->book()->setCategory(QStringLiteral("Θέατρο"));
             });
         }},
        {"numbers as texts, ratings with a fraction", [&] {
             return addBook(QStringLiteral("1984"), [](const AppBookRef& b) {
                 b->book()->setCategory(QStringLiteral("42"));
                 b->book()->setRating(3.5);
             });
         }},
        {"a rating of 2.25 and a negative one", [&] {
             // This row stores two books and returns the first. The one with the negative rating
             // is reached by the rendering of the whole library at the end.
             const qint64 id = addBook(QStringLiteral("Rated"), [](const AppBookRef& b) { b->book()->setRating(2.25); });
             addBook(QStringLiteral("Below"), [](const AppBookRef& b) { b->book()->setRating(-1); });
             return id;
         }},
        {"missing values: NULL columns", [&] {
             const qint64 id = addBook(QStringLiteral("Nulls"));
             // Sets the columns to NULL by a direct update, which also takes away the uid that
             // addBook has just given.
             sql(QStringLiteral("UPDATE resource SET uid=NULL,genre=NULL,language=NULL,pubblicationDate=NULL,rating=NULL "
                                "WHERE id=?"),
                 {id});
             return id;
         }},
        {"a year alone, a month, a text that is no date", [&] {
             const qint64 id = addBook(QStringLiteral("Old"), [](const AppBookRef& b) {
                 b->book()->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("1999")));
             });
             // Stored here and compared only in the final rendering, since the row returns the
             // book with the year alone.
             addBook(QStringLiteral("Month"), [](const AppBookRef& b) {
                 b->book()->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("2001-05")));
             });
             return id;
         }},
        {"a stored date that no date reads", [&] {
             const qint64 id = addBook(QStringLiteral("Garbled"));
             // Put in by SQL so that the column holds a text that can't be read as a date. Both
             // ways have to make the same of it.
             sql(QStringLiteral("UPDATE resource SET pubblicationDate='soon' WHERE id=?"), {id});
             return id;
         }},
        {"several authors, a name twice, several publishers, a nameless one", [&] {
             const qint64 id = addBook(QStringLiteral("Many"));
             // The positions are stored as 3, 1, 2 and 4, so the order of insertion differs from
             // the order in the list: by position Amy comes before both entries of Zed. A reader
             // that forgot to sort would give another line.
             linkContributor(id, QStringLiteral("Zed"), "aut", 3);
             linkContributor(id, QStringLiteral("Amy"), "aut", 1);
             linkContributor(id, QStringLiteral("Zed"), "aut", 2);
             linkContributor(id, QVariant(), "aut", 4);
             linkContributor(id, QStringLiteral("Second Press"), "pbl", 2);
             linkContributor(id, QStringLiteral("First Press"), "pbl", 1);
             // A contributor in a third role, neither author nor publisher, stored to see that
             // both ways treat it alike.
             linkContributor(id, QStringLiteral("Ed"), "edt", 1);
             return id;
         }},
        {"a language and localised copies", [&] {
             return addBook(QStringLiteral("Copies"), [](const AppBookRef& b) {
                 b->book()->setLanguage(QStringLiteral("de"));
                 // Three copies, two of them with a language of their own, beside the language of
                 // the book. Both ways must settle on the same languages in the same order.
                 ExportTestLibrary::addFormat(b, QStringLiteral("pdf"));
                 ExportTestLibrary::addFormat(b, QStringLiteral("epub"), QStringLiteral("it"));
                 ExportTestLibrary::addFormat(b, QStringLiteral("mobi"), QStringLiteral("fr"));
             });
         }},
        {"no language, one localised copy", [&] {
             const qint64 id = addBook(QStringLiteral("Copy"));
             // The language of a copy is kept in its description. The second copy writes the word
             // in small letters and has a second equals sign in its value, so letter case and the
             // place of the split both matter.
             addCopy(id, QStringLiteral("pdf"), QStringLiteral("LocalizedVersion=es"));
             addCopy(id, QStringLiteral("txt"), QStringLiteral("localizedversion=a=b"));
             return id;
         }},
        {"formats: letter cases, repeats, a placeholder first, an unplaced and a nameless copy", [&] {
             const qint64 id = addBook(QStringLiteral("Formats"));
             // The placeholder is stored both first and later on, so a shortcut that looks only at
             // the first copy, or only at the last, would show.
             addCopy(id, QStringLiteral("???"), QVariant());
             addCopy(id, QStringLiteral("epub"), QStringLiteral("a description"));
             addCopy(id, QStringLiteral("EPUB"), QVariant());
             addCopy(id, QStringLiteral("pdf"), QVariant());
             addCopy(id, QStringLiteral("Pdf"), QVariant());
             // This copy has no location row, so a query that joins formats with locations could
             // lose it where the full reading does not, or the other way round.
             addCopy(id, QStringLiteral("mobi"), QVariant(), false);
             addCopy(id, QString(), QVariant());
             addCopy(id, QStringLiteral("???"), QVariant());
             addCopy(id, QStringLiteral("azw3"), QVariant());
             return id;
         }},
        {"only a placeholder format", [&] {
             const qint64 id = addBook(QStringLiteral("Placeholder"));
             addCopy(id, QStringLiteral("???"), QVariant());
             return id;
         }},
        {"collections numbered 0, 3 and none, one titled with a comma and quotes", [&] {
             const qint64 id = addBook(QStringLiteral("Saga"), [](const AppBookRef& b) {
                 b->book()->setOwnerCollection(QStringLiteral("First"));
             });
             // Gives positions 0 and 3. The two links after it add a NULL and a negative one, so
             // the rows cover numbers that can be printed and ones that may not be.
             library.putInCollections(id, {{QStringLiteral("First"), 0}, {QStringLiteral("Say \"x\", y"), 3}});
             linkCollection(id, QStringLiteral("Third"), QVariant());
             linkCollection(id, QStringLiteral("Fourth"), -1);
             return id;
         }},
        {"a first collection without a title", [&] {
             const qint64 id = addBook(QStringLiteral("Untitled series"));
             // The collection that comes first has an empty title and the second has a name, so
             // both ways must agree on whether the first is skipped or leaves its place empty.
             linkCollection(id, QString(), 1);
             linkCollection(id, QStringLiteral("Named"), 2);
             return id;
         }},
        {"a link to a collection that is gone", [&] {
             const qint64 id = addBook(QStringLiteral("Orphan link"));
             // The link points to an id that no collection has. Its position is lower than that of
             // the real one, so it would come first if the missing row were not noticed.
             sql(QStringLiteral("INSERT INTO resource_collection_link(resourceID,collectionID,resourceIndexInCollection) "
                                "VALUES (?,999999,1)"),
                 {id});
             linkCollection(id, QStringLiteral("Kept"), 5);
             return id;
         }},
        {"identifier notes: letter case of the role, no separator, three pieces, other notes", [&] {
             const qint64 id = addBook(QStringLiteral("Noted"));
             // The contents differ in how they split at "^": into a type and a value, not at all,
             // into three pieces, and with nothing before the sign. The first role is in capitals.
             // The "kwd" and "descrpt" notes are other kinds, which must not be taken for
             // identifiers.
             addNote(id, QStringLiteral("UID"), QStringLiteral("ISBN^9780306406157"));
             addNote(id, QStringLiteral("uid"), QStringLiteral("no separator"));
             addNote(id, QStringLiteral("uid"), QStringLiteral("shelf^A1^extra"));
             addNote(id, QStringLiteral("uid"), QStringLiteral("^empty type"));
             addNote(id, QStringLiteral("uid"), QStringLiteral("pipe|in^the|value"));
             addNote(id, QStringLiteral("kwd"), QStringLiteral("sea"));
             addNote(id, QStringLiteral("descrpt"), QStringLiteral("A synopsis."));
             return id;
         }},
    };
    AppBookMetadataCommaSepExporter csv;
    AppBookMetadataTabSepExporter tsv;
    QList<qint64> all;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const qint64 id = r.make();
        // Fatal, because an id that is no id would make every comparison after it meaningless.
        ASSERT_GT(id, 0);
        all << id;
        // The casts give both elements the same pointer type, without which the braced list would
        // have none to deduce. The two tables share the rows' data but differ in separator and
        // quoting, so each book goes through both.
        for (AppBookMetadataTable* table : {static_cast<AppBookMetadataTable*>(&csv), static_cast<AppBookMetadataTable*>(&tsv)}) {
            SCOPED_TRACE(table->classname().toStdString());
            const TwoRoads roads = render(*table, {id});
            // Two empty texts would be equal as well, so the reference has to hold something
            // before the comparison counts.
            ASSERT_FALSE(roads.fromBooks.isEmpty());
            EXPECT_EQ(roads.fromRows.toStdString(), roads.fromBooks.toStdString());
        }
    }

    // Every book of the library at once, in an order of its own, one twice.
    QList<qint64> ids;
    // Asks the database and not the collected ids, because some rows above stored a second book
    // that they didn't return.
    const auto rowsOfLibrary = library.db->connection().sqlite()->select(QStringLiteral("SELECT id FROM resource ORDER BY id DESC"));
    for (; !rowsOfLibrary->atEnd(); rowsOfLibrary->moveNext())
        ids << rowsOfLibrary->value(0).toLongLong();
    // Moves the highest id from the front to the middle, so the list runs neither up nor down and
    // the output has to follow the order asked for. With 10, 9, 8, 7 the result is 9, 8, 10, 7.
    ids.move(0, ids.size() / 2);
    // Repeats an id that is already in the list, so one book must appear twice, the second time at
    // the end.
    ids << all.at(2);
    for (AppBookMetadataTable* table : {static_cast<AppBookMetadataTable*>(&csv), static_cast<AppBookMetadataTable*>(&tsv)}) {
        SCOPED_TRACE(table->classname().toStdString());
        const TwoRoads roads = render(*table, ids);
        EXPECT_EQ(roads.fromRows.toStdString(), roads.fromBooks.toStdString());
    }
}

TEST_F(BookTableRowsTest, ABookThatReadsAsNoneIsNamedAndNothingIsRead)
{
    const qint64 kept = addBook(QStringLiteral("Kept"));
    const qint64 untitled = addBook(QStringLiteral("Untitled soon"));
    // A title that is empty makes the stored row read as no book, though its id still exists in
    // the table.
    sql(QStringLiteral("UPDATE resource SET title='' WHERE id=?"), {untitled});
    AppBookMetadataCommaSepExporter csv;
    struct Row {
        const char* why;
        QList<qint64> ids;
        qint64 missing;
    };
    const Row rows[] = {
        {"an id with no row", {kept, 999999, kept}, 999999},
        {"a row without a title", {kept, untitled}, untitled},
        {"an id that is no id", {kept, 0}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        BookTableRows rows(*library.db, csv);
        AppBookMetadataTable::TableRows books;
        // A good read comes first, so the list isn't empty when the failing one begins and an
        // unwanted change to it would show.
        ASSERT_TRUE(rows.read({kept}, books));
        EXPECT_FALSE(rows.read(r.ids, books));
        // Names the id that failed, which is not always the last one asked for: in the first row
        // the good id stands on both sides of it.
        EXPECT_EQ(rows.missingID(), r.missing);
        // What was read before stays; nothing of the failed read is added.
        ASSERT_EQ(books.size(), 1);
        // The one row left is still the first read's book. In each failing list the kept book
        // comes before the bad id, so a reader that appended as it went would have left a second
        // row.
        EXPECT_EQ(books.field(0, 0), QStringLiteral("Kept"));
        // The books' road reads none for it either.
        EXPECT_FALSE(library.read({r.missing}).first());
    }
    BookTableRows none(*library.db, csv);
    AppBookMetadataTable::TableRows books;
    // Nothing asked for is no failure: the read succeeds and adds no row.
    EXPECT_TRUE(none.read({}, books));
    EXPECT_TRUE(books.isEmpty());
}

// Runs the real export job and compares its file with the exporter's output for the same ids, read
// as full books. The size is chosen so that the job reports more than once.
TEST_F(BookTableRowsTest, TheJobsFileHoldsTheBooksRenderingInBothTables)
{
    QList<AppBookRef> books;
    for (int i = 0; i < 1203; ++i) {
        AppBookRef book = ExportTestLibrary::book(QStringLiteral("Book %1, \"vol\"\t%2").arg(i).arg(i % 5));
        book->book()->setAuthors({QStringLiteral("Author %1").arg(i % 7), QStringLiteral("Ünï\n%1").arg(i % 3)});
        // The remainder is taken first and then halved as a fraction, so ratings run from 0 to 5
        // in steps of one half: book 18 has 18 % 11 = 7 and gets 3.5.
        book->book()->setRating(i % 11 / 2.0);
        if (i % 4 == 0)
            ExportTestLibrary::addFormat(book, QStringLiteral("epub"));
        books << book;
    }
    QList<qint64> ids;
    for (const AppBookRef& stored : library.db->updateBooks(books))
        ids << stored->resource()->id();
    // Fatal, because fixed places in the list are used below and the expected progress depends on
    // this count.
    ASSERT_EQ(ids.size(), 1203);
    // Sorting makes the order known, whatever order the stored books came back in, before one
    // place in it is given a collection.
    std::sort(ids.begin(), ids.end());
    library.putInCollections(ids.at(600), {{QStringLiteral("Series, one"), 2}});
    std::reverse(ids.begin(), ids.end());
    // One id is repeated, which brings the list to 1204. The job has to write that book twice and
    // count it twice.
    ids << ids.at(3);
    struct Row {
        qint64 type;
        const char* file;
    };
    for (const Row& r : {Row{commaSeparated, "all.csv"}, Row{tabSeparated, "all.tsv"}}) {
        SCOPED_TRACE(r.file);
        AppMetadataExportJob job;
        AppMetadataExportJob::Request request;
        // The job is given the folder of the library and a list of ids, not the books read here,
        // so it has to find the data by itself.
        request.library = FolderItem(library.folder());
        request.ids = ids;
        request.type = r.type;
        request.destination = FolderItem(library.folder() + u'/' + QString::fromLatin1(r.file));
        job.setRequest(request);
        QList<qint64> done;
        bool ended = false;
        // Reads each report as progress. std::get throws for any other kind, so an unexpected
        // report can't pass unseen.
        job.reportHandler = [&](const AppMetadataExportJob::Report& report) {
            done << std::get<AppMetadataExportJob::Progress>(report).done;
        };
        job.finishedHandler = [&] { ended = true; };
        // Being killed ends the wait as well, so such a run fails at the outcome check below
        // instead of waiting for the time limit. Both handlers must be set before the job starts.
        job.killedHandler = [&] { ended = true; };
        job.start();
        ASSERT_TRUE(spinUntil([&] { return ended; }, 120000));
        ASSERT_TRUE(job.outcome().written) << job.outcome().reason.toStdString();
        // Progress counts the ids done so far: after 500, after 1000, and at the end after the
        // remaining 204, which makes 1204 with the repeated one.
        EXPECT_EQ(done, QList<qint64>({500, 1000, 1204}));

        const std::unique_ptr<AppBookMetadataExporter> exporter = exporterForFormat(r.type);
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        // Uses the same list of ids, in the same order and with the repeat, as the request did.
        // Otherwise the bytes could differ without any difference in the rendering.
        ASSERT_TRUE(exporter->write(library.read(ids), expected));
        // Compares raw bytes, so line ends, encoding and header have to match as well as the text
        // of the books.
        EXPECT_EQ(readFile(request.destination.path()), expected.data());
    }
}
