// Writing many books as one (AppDatabase::updateBooksAsOne): the rows it
// stores are the rows the array call stores for the same books in the same
// order, and a batch that cannot be written whole leaves nothing behind.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBReviews.h"

#include <QBuffer>
#include <QImage>

using namespace ZNTDatabaseLib;

namespace {

// Every table a book write may touch.
const QStringList kBatchTables = {
    "resource", "dbobject_history", "pictures", "location", "resourceFormat", "reviews",
    "resource_reviews_link", "annotations", "resource_annotations_link", "contributor", "collection",
    "resource_collection_link", "resource_contributor_link"};

QByteArray batchCover(Qt::GlobalColor colour)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every table's rows of the library in folder, each row its columns joined
// by "|" (NULL as "-", bytes in hex), in row-id order; the dates and the
// generated uids are left out, since they differ between two libraries made
// alike.
QMap<QString, QStringList> tableRows(const QString& folder)
{
    QMap<QString, QStringList> all;
    const AppDatabaseRef library = openLibrary(folder);
    for (const QString& table : kBatchTables) {
        QStringList rows;
        const auto set = library->connection().sqlite()->select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(table));
        for (bool more = set && !set->atEnd(); more; more = set->moveNext()) {
            QStringList values;
            for (int i = 0; i < set->columnCount(); ++i) {
                const QString name = set->columnName(i);
                if (name == QLatin1String("modificationDate") || name == QLatin1String("creationDate") || name == QLatin1String("uid"))
                    continue;
                values.append(set->isNull(i)                               ? QStringLiteral("-")
                                  : set->value(i).metaType().id() == QMetaType::QByteArray ? QString::fromLatin1(set->bytes(i).toHex())
                                                                              : set->value(i).toString());
            }
            rows.append(values.join(QLatin1Char('|')));
        }
        all.insert(table, rows);
    }
    return all;
}

// The books every library of these tests starts with.
QList<AppBookRef> startingBooks()
{
    return {sampleBook(1), sampleBook(2), sampleBook(3),
            BookBuilder("Plain").authors({"Ann Alpha"}).keywords({"desert"}).build()};
}

// Edits of every kind, different for each book (n), as a form makes them.
void editEveryField(const AppBookRef& book, int n)
{
    const QString number = QString::number(n);
    ZNTEBookLib::ZNTEBook& ebook = *book->book();
    ebook.setTitle(ebook.title() + QStringLiteral(" (edited)"));
    ebook.setAuthors({QStringLiteral("New Author ") + number, QStringLiteral("Shared Author")});
    ebook.setPublisher(n % 2 ? QStringLiteral("Other Press") : QString());
    ebook.setOwnerCollection(n % 2 ? QStringLiteral("New Series") : QStringLiteral("Samples"));
    ebook.setIndexInOwnerCollection(10 + n);
    ebook.setKeywords({QStringLiteral("every one"), QStringLiteral("shared"), QStringLiteral("own ") + number});
    ebook.setAnnotations({QStringLiteral("a note for all"), QStringLiteral("note of ") + number});
    ebook.setIdentifiers({Pair(QStringLiteral("isbn"), QString(QStringLiteral("979000000") + number))});
    ebook.setSynopsis(n % 2 ? QStringLiteral("Rewritten ") + number : QString());
    ebook.setSource(QStringLiteral("Shelf ") + number);
    ebook.setCitationData(QStringLiteral("volume=") + number);
    ebook.setCategory(QStringLiteral("Poetry"));
    ebook.setLanguage(QStringLiteral("fr"));
    ebook.setPubblicationDate(QDate(1990 + n, 1 + n, 1));
    ebook.setRating(n % 5 + 0.5);
    ebook.setCover(batchCover(n % 2 ? Qt::red : Qt::green));
    book->setStatus(AppBook::Finished);
    book->addReview(std::make_shared<DBReviews>(QStringLiteral("A new review of ") + number));
    book->addFormat(BookBuilder(QStringLiteral("x")).format(QStringLiteral("txt")).build()->availableFormats());
}

class BookBatchWritesTest : public ::testing::Test {
protected:
    // A library folder holding the starting books, opened.
    struct Library {
        QTemporaryDir dir;
        AppDatabaseRef db;
    };
    static std::unique_ptr<Library> startingLibrary()
    {
        auto library = std::make_unique<Library>();
        library->db = openLibrary(library->dir.path());
        EXPECT_TRUE(library->db && storeBooks(*library->db, startingBooks()));
        return library;
    }
    // The stored books read back in full, edited, and a new book last.
    static QList<AppBookRef> editedBooks(AppDatabase& db)
    {
        QList<AppBookRef> books = db.fullBooksByIDs({1, 2, 3, 4});
        for (qsizetype i = 0; i < books.size(); ++i)
            editEveryField(books.at(i), int(i) + 1);
        books.append(BookBuilder("Brand New").authors({"New Author 1"}).keywords({"every one"}).series("New Series").build());
        return books;
    }
};

} // namespace

TEST_F(BookBatchWritesTest, StoresTheRowsTheArrayCallStores)
{
    const auto oneByOne = startingLibrary();
    const auto batched = startingLibrary();
    ASSERT_EQ(tableRows(oneByOne->dir.path()), tableRows(batched->dir.path()));

    // The array call writes the books last first; the batch in the order given.
    QList<AppBookRef> pending = editedBooks(*oneByOne->db);
    ASSERT_EQ(oneByOne->db->updateBooks(pending).size(), 5);
    const QList<AppBookRef> books = editedBooks(*batched->db);
    ASSERT_TRUE(batched->db->updateBooksAsOne(QList<AppBookRef>(books.crbegin(), books.crend())));

    const QMap<QString, QStringList> expected = tableRows(oneByOne->dir.path());
    const QMap<QString, QStringList> stored = tableRows(batched->dir.path());
    for (const QString& table : kBatchTables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(stored.value(table), expected.value(table));
    }
    // The new book's records name its rows, so that the next save updates them.
    EXPECT_TRUE(books.last()->existsInDB());
    EXPECT_EQ(books.last()->resource()->id(), 5);
    // The text index knows every title.
    EXPECT_EQ(batched->db->connection().sqlite()->select(
                  QStringLiteral("SELECT count(*) FROM resource_search WHERE resource_search MATCH '\"edited\"'"))->value(0).toInt(),
              4);
}

// A batch that cannot be written whole: false, every table as it was, and
// every book's records with the ids they had, so that a later save starts
// from what is stored.
TEST_F(BookBatchWritesTest, ABatchThatFailsLeavesEveryTableAsItWas)
{
    struct Row {
        const char* why;
        const char* trigger;                         // made before the batch; none: the batch is refused
        bool withInvalidBook;
    };
    const Row rows[] = {
        {"a keyword's row refused on the last book written",
         "CREATE TRIGGER fail BEFORE INSERT ON annotations WHEN NEW.content = 'own 1' BEGIN SELECT RAISE(ABORT, 'injected'); END",
         false},
        {"a new book's row refused", "CREATE TRIGGER fail BEFORE INSERT ON resource BEGIN SELECT RAISE(ABORT, 'injected'); END", false},
        {"a stored book's row refused midway",
         "CREATE TRIGGER fail BEFORE UPDATE ON resource WHEN OLD.id = 2 BEGIN SELECT RAISE(ABORT, 'injected'); END", false},
        {"a book with no record among them", nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto library = startingLibrary();
        const QMap<QString, QStringList> before = tableRows(library->dir.path());
        QList<AppBookRef> books = editedBooks(*library->db);
        if (row.withInvalidBook)
            books.insert(2, std::make_shared<AppBook>());
        if (row.trigger)
            ASSERT_TRUE(library->db->connection().sqlite()->execute(QString::fromLatin1(row.trigger)));
        QList<qint64> reviewIds;
        for (const AppBookRef& book : books)
            for (const DBReviewsRef& review : book->availableReviews())
                reviewIds.append(review->id());

        EXPECT_FALSE(library->db->updateBooksAsOne(QList<AppBookRef>(books.crbegin(), books.crend())));
        if (!row.withInvalidBook)
            EXPECT_NE(library->db->error(), 0);
        if (row.trigger)
            ASSERT_TRUE(library->db->connection().sqlite()->execute(QStringLiteral("DROP TRIGGER fail")));
        EXPECT_EQ(tableRows(library->dir.path()), before);
        EXPECT_FALSE(books.last()->existsInDB());
        QList<qint64> reviewIdsAfter;
        for (const AppBookRef& book : books) {
            for (const DBReviewsRef& review : book->availableReviews())
                reviewIdsAfter.append(review->id());
            for (const DBAnnotationsRef& annotation : book->annotations())
                if (annotation->content().startsWith(QLatin1String("own ")))
                    EXPECT_EQ(annotation->id(), 0) << annotation->content().toStdString();
        }
        EXPECT_EQ(reviewIdsAfter, reviewIds);

        // Once the fault is gone the same books save whole.
        if (row.withInvalidBook)
            books.removeAt(2);
        ASSERT_TRUE(library->db->updateBooksAsOne(books));
        EXPECT_TRUE(books.last()->existsInDB());
        QStringList keywords = openLibrary(library->dir.path())->fullBooksByIDs({1}).value(0)->book()->keywords();
        keywords.sort();
        EXPECT_EQ(keywords, (QStringList{"every one", "own 1", "shared"}));
    }
}

// Nested in the caller's transaction: a failed batch takes back its own rows
// only, and an empty batch or an unopened library writes nothing.
TEST_F(BookBatchWritesTest, NestsInTheCallersTransaction)
{
    const auto library = startingLibrary();
    SQLiteConnection& connection = *library->db->connection().sqlite();
    ASSERT_TRUE(connection.execute(QStringLiteral("BEGIN")));
    ASSERT_TRUE(connection.execute(QStringLiteral("UPDATE resource SET rating = 5 WHERE id = 1")));
    QList<AppBookRef> books = editedBooks(*library->db);
    books.append(std::make_shared<AppBook>());
    EXPECT_FALSE(library->db->updateBooksAsOne(books));
    ASSERT_TRUE(connection.execute(QStringLiteral("COMMIT")));
    EXPECT_EQ(openLibrary(library->dir.path())->connection().sqlite()->select(
                  QStringLiteral("SELECT rating || '|' || title FROM resource WHERE id = 1"))->value(0).toString(),
              QStringLiteral("5.0|Sample 1"));

    EXPECT_FALSE(library->db->updateBooksAsOne({}));
    EXPECT_FALSE(std::make_shared<AppDatabase>()->updateBooksAsOne({BookBuilder("Alone").build()}));
}

// What a write inside a longer frame keeps to give back if that frame is
// undone must not keep the books alive until the frame ends: a save of a
// hundred thousand books would hold every one of them to its commit.
TEST_F(BookBatchWritesTest, BooksWrittenInsideAFrameAreNotHeldByItUntilItEnds)
{
    const auto library = startingLibrary();
    SQLiteConnection::Savepoint frame(*library->db->connection().sqlite());
    ASSERT_TRUE(frame.isActive());
    std::vector<std::weak_ptr<DBObjectCore>> records;
    {
        const QList<AppBookRef> books = editedBooks(*library->db);
        for (const AppBookRef& book : books) {
            records.push_back(book->resource());
            for (const DBReviewsRef& review : book->availableReviews())
                records.push_back(review);
        }
        ASSERT_TRUE(library->db->updateBooksAsOne(books));
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(records.at(i).expired()) << "record " << i << " still held by the frame";
    EXPECT_TRUE(frame.release());
    const QList<AppBookRef> stored = library->db->fullBooksByIDs({1});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first()->book()->title().endsWith(QStringLiteral(" (edited)")));
}
