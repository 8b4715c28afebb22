// The book lists: which rows each selects, in which order, in which form.
#include "LibraryTestSupport.h"

#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/generic/ZNTDBRangeReader.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "support/SortTable.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "library/QuickSearchQuery.h"

namespace {

QList<qint64> idsOf(const QList<AppBookRef>& books)
{
    QList<qint64> ids;
    for (const AppBookRef& book : books)
        ids.append(book ? book->resource()->id() : -1);
    return ids;
}

QList<qint64> idsOf(const std::vector<qint64>& ids)
{
    return QList<qint64>(ids.cbegin(), ids.cend());
}

QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

class Lists : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        // Sort titles: b < c < a < d by design, so that order shows.
        exec(QStringLiteral(
            "INSERT INTO resource (id,title,sort,genre,status,type) VALUES "
            "(1,'A','c','SF',16,'ebook'),(2,'B','a','SF',16|4,'ebook'),(3,'C','b','Essay',8,'comic'),"
            "(4,'D','d','SF',0,'ebook')"));
        exec(QStringLiteral("INSERT INTO resourceFormat (resourceID,format) VALUES "
                            "(1,'epub'),(2,'mobi'),(3,'cbz'),(4,'pdf'),(4,'rtf')"));
        exec(QStringLiteral("INSERT INTO collection (id,title,sort) VALUES (1,'Saga','saga'),(2,'Saga','saga 2'),(3,'Empty','empty')"));
        exec(QStringLiteral("INSERT INTO resource_collection_link (resourceID,collectionID,resourceIndexInCollection,reviewID) "
                            "VALUES (1,1,1,NULL),(2,1,2,NULL),(NULL,1,NULL,7),(4,2,1,NULL)"));
        exec(QStringLiteral("INSERT INTO contributor (id,name,sort) VALUES (1,'Ann','ann'),(2,'Press','press')"));
        exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                            "VALUES (1,1,'aut',1),(3,1,'aut',1),(2,1,'pbl',1),(4,2,'pbl',1)"));
    }

    void history(const char* objID, const QDateTime& created)
    {
        exec(QStringLiteral("INSERT INTO dbobject_history (objID,creationDate,modificationDate) VALUES (?,?,?)"),
             {QString::fromUtf8(objID), created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
              created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    }
};

TEST_F(Lists, AllAndTheKindsInTheirOrder)
{
    EXPECT_EQ(idsOf(db->listOfBooks(BookDetail::Basic)), (QList<qint64>{2, 3, 1, 4}));
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfEBooks()), (QList<qint64>{1, 2}));      // descending
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfComics()), (QList<qint64>{3}));
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfPDF()), (QList<qint64>{4}));
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfTextDocuments()), (QList<qint64>{4}));
    // A screenful: a slice of the whole list.
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, 1, 2)), (QList<qint64>{3, 1}));
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, 3, 10)), (QList<qint64>{4}));
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, 0, 0).isEmpty());
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, -1, 5).isEmpty());
    EXPECT_EQ(db->error(), 0);
    // The whole list's ids alone, in its order.
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBookIDs()), (QList<qint64>{2, 3, 1, 4}));
    EXPECT_EQ(db->error(), 0);
}

// The books a list of ids makes for the rows it shows: one per id, in the
// order asked, none where no row has the id.
TEST_F(Lists, BasicBooksOfIDsInTheOrderAsked)
{
    struct Row { const char* why; std::vector<qint64> ids; QList<qint64> books; };
    const Row rows[] = {
        {"in the order asked, not the rows'", {4, 1, 3}, {4, 1, 3}},
        {"an id twice", {2, 2}, {2, 2}},
        {"an id no row has", {3, 99, 1}, {3, -1, 1}},
        {"none asked", {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QList<AppBookRef> books = LibraryBookLists(*db).basicBooksWithIDs(r.ids);
        EXPECT_EQ(idsOf(books), r.books);
        EXPECT_EQ(db->error(), 0);
        for (const AppBookRef& book : books) {
            if (book)
                EXPECT_TRUE(book->isBasic());
        }
    }
    // More ids than one statement binds: every one answered, in order.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                        "INSERT INTO resource (id,title,sort) SELECT i, 'T' || i, 't' || i FROM n"));
    std::vector<qint64> many;
    for (qint64 id = 1000; id >= 10; --id)
        many.push_back(id);
    EXPECT_EQ(idsOf(LibraryBookLists(*db).basicBooksWithIDs(many)), idsOf(many));
}

// A search whose books are read in row-id ranges at once finds the very
// books, in the very order, that one connection finds: many in their range
// (one walk of it) or few (looked up by id).
TEST_F(Lists, SearchesReadInRangesFindTheSameBooksInTheSameOrder)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO resource (id,title,sort,status) SELECT i, 'Title ' || i, "
                        "CASE WHEN i % 17 = 0 THEN NULL ELSE 'same ' || (i % 7) END, i % 5 FROM n WHERE i % 9 != 0"));
    const struct {
        const char* key;
        qsizetype found;
    } keys[] = {{"Title 2", 987}, {"Title 1", 987}, {"Nothing", 0}, {"Title 29", 99}, {"99", 50}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const auto read = [this, &k] {
            QList<std::pair<qint64, qint64>> books;
            for (const AppBookRef& book : db->booksForKey(QString::fromUtf8(k.key), false))
                books.append({book->resource()->id(), book->status()});
            return books;
        };
        const auto readIDs = [this, &k] { return QuickSearchQuery(QString::fromUtf8(k.key), false).bookIDs(*db); };
        const qint64 before = ZNTDatabaseLib::ZNTDBRangeReader::rowsPerRange();
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(0);
        const auto oneConnection = read();
        const std::vector<qint64> idsOnOne = readIDs();
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(100);
        const auto inRanges = read();
        const std::vector<qint64> idsInRanges = readIDs();
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(before);
        EXPECT_EQ(db->error(), 0);
        EXPECT_EQ(oneConnection.size(), k.found);
        EXPECT_EQ(inRanges, oneConnection);
        QList<qint64> ids;
        for (const auto& [id, status] : oneConnection)
            ids.append(id);
        EXPECT_EQ(idsOf(idsOnOne), ids);
        EXPECT_EQ(idsOf(idsInRanges), ids);
    }
}

// Each book of the whole list holds its own row: the status it starts
// with, and the record it makes, value for value that of a basic book made
// from the generic record of that row.
TEST_F(Lists, EveryBookOfTheWholeListHoldsItsOwnRow)
{
    exec(QStringLiteral("UPDATE resource SET rating = 4.5, language = 'en', pubblicationDate = '1965-08-01' WHERE id = 3"));
    const QList<AppBookRef> books = db->listOfBooks(BookDetail::Basic);
    ASSERT_EQ(idsOf(books), (QList<qint64>{2, 3, 1, 4}));
    for (const AppBookRef& book : books) {
        SCOPED_TRACE(book->storedID());
        const ZNTDatabaseLib::ZNTDBStorableList row =
            db->connection().fetch(QStringLiteral("SELECT * from resource WHERE id = ?"), {book->storedID()});
        ASSERT_EQ(row.size(), 1);
        const Dictionary expected = AppBook(std::make_shared<DBResource>(row.first()->data()), true).resource()->data();
        EXPECT_EQ(book->status(), expected.value(QStringLiteral("status")).toLongLong());
        const Dictionary made = book->resource()->data();
        ASSERT_EQ(made.count(), expected.count());
        for (qsizetype i = 0; i < expected.count(); ++i) {
            EXPECT_EQ(made.at(i).first, expected.at(i).first);
            EXPECT_EQ(made.at(i).second, expected.at(i).second) << expected.at(i).first.toString().toStdString();
        }
    }
}

TEST_F(Lists, FormsFollowTheFlags)
{
    for (const AppBookRef& book : db->listOfBooks(BookDetail::Basic))
        EXPECT_TRUE(book->isBasic());
    const QList<AppBookRef> full = LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("SF"), BookDetail::Full);
    ASSERT_EQ(idsOf(full), (QList<qint64>{2, 1, 4}));                // ascending
    EXPECT_FALSE(full.first()->isBasic());
    EXPECT_EQ(full.first()->book()->publisher(), QStringLiteral("Ann")); // the full form reads contributors
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksForCategories(QString(), BookDetail::Basic).isEmpty());
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("sf"), BookDetail::Basic).isEmpty()); // exact genre
}

TEST_F(Lists, Status)
{
    struct Row { const char* why; qint64 flags; QList<qint64> ids; };
    const Row rows[] = {
        {"0 matches every book", 0, {1, 2, 3, 4}},
        {"favourites", AppBook::Favorite, {1, 2}},
        {"every bit of a sum", AppBook::Favorite | AppBook::Finished, {2}},
        {"removable", AppBook::Removable, {3}},
        {"wished", AppBook::Wished, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(sorted(idsOf(LibraryBookLists(*db).listOfBooksForStatus(r.flags))), r.ids);
    }
}

TEST_F(Lists, AddedSinceADate)
{
    const QDateTime now = QDateTime::currentDateTime();
    history("resource|1", now.addDays(-1));
    history("resource|2", now.addDays(-1));
    history("resource|2", now.addSecs(-60));                          // two rows: listed once
    history("resource|3", now.addDays(-30));
    history("resourceFormat|4", now.addDays(-1));                     // another table's history

    EXPECT_EQ(sorted(idsOf(LibraryBookLists(*db).listOfBooksForDate(now.addDays(-2)))), (QList<qint64>{1, 2}));
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksForDate(now.addDays(1)).isEmpty());    // not in the past

    // None: since the last import.
    db->dbSettings()->setLastImportDate(now.addDays(-40));
    EXPECT_EQ(sorted(idsOf(LibraryBookLists(*db).listOfBooksForDate(QDateTime()))), (QList<qint64>{1, 2, 3}));
    db->dbSettings()->data().remove(QStringLiteral("lastImportDate"));
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksForDate(QDateTime()).isEmpty());
}

TEST_F(Lists, CollectionsAndContributors)
{
    // By title: the first collection of that title; its review row is no book.
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooksInCollection(QStringLiteral("Saga"))), (QList<qint64>{2, 1}));
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksInCollection(QStringLiteral("saga ")).isEmpty());
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksInCollection(QStringLiteral("Empty")).isEmpty());
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksInCollection(QString()).isEmpty());

    auto second = std::make_shared<AppBookCollection>(std::make_shared<DBCollection>());
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksInCollection(second, BookDetail::Basic).isEmpty()); // not stored
    second->collection()->setId(2);
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooksInCollection(second, BookDetail::Basic)), (QList<qint64>{4}));

    auto ann = std::make_shared<AppBookContributor>(std::make_shared<DBContributor>());
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksForContributor(ann).isEmpty());         // not stored
    EXPECT_TRUE(LibraryBookLists(*db).listOfBooksForContributor(nullptr).isEmpty());
    ann->contributor()->setId(1);
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooksForContributor(ann)), (QList<qint64>{3, 1})); // as author only
    ann->role = QStringLiteral("pbl");
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBooksForContributor(ann)), (QList<qint64>{2}));
    EXPECT_EQ(db->error(), 0);
}

// Every list orders texts as the user reads them, not by their bytes: the
// sort titles as stored (made from the titles), contributors by their sort
// form where the row has one, collections by theirs, genres and keywords by
// name. The sort titles themselves are left as they are.
class DisplayOrder : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        const QStringList texts = SortTable::stored();
        for (qsizetype n = 0; n < texts.size(); ++n) {
            const qint64 id = n + 1;
            // Every book an e-book of one genre, in one collection, by one author.
            exec(QStringLiteral("INSERT INTO resource (id,title,sort,genre,type) VALUES (?,?,?,'SF','ebook')"),
                 {id, texts.at(n), texts.at(n)});
            exec(QStringLiteral("INSERT INTO resourceFormat (resourceID,format) VALUES (?,'epub')"), {id});
            exec(QStringLiteral("INSERT INTO resource_collection_link (resourceID,collectionID,resourceIndexInCollection) "
                                "VALUES (?,1,?)"),
                 {id, id});
            exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                                "VALUES (?,1,'aut',1)"),
                 {id});
            // One author, one collection and one keyword per text: the text
            // as its name, its sort form "<text>, Ann" for every second one.
            exec(QStringLiteral("INSERT INTO contributor (id,name,sort) VALUES (?,?,?)"),
                 {id + 10, n % 2 ? QString(QStringLiteral("Ann ") + texts.at(n)) : texts.at(n),
                  n % 2 ? QString(texts.at(n) + QStringLiteral(", Ann")) : QString()});
            exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                                "VALUES (?,?,'aut',2)"),
                 {id, id + 10});
            exec(QStringLiteral("INSERT INTO collection (id,title,sort) VALUES (?,?,?)"),
                 {id + 10, QString(QStringLiteral("Saga ") + QString::number(n)), texts.at(n)});
            // A book of that genre, after the others.
            exec(QStringLiteral("INSERT INTO resource (id,title,sort,genre,type) VALUES (?,'zz','zz',?,'pdf')"),
                 {id + 100, texts.at(n)});
            exec(QStringLiteral("INSERT INTO annotations (id,role,content) VALUES (?,'kwd',?)"), {id, texts.at(n)});
        }
        exec(QStringLiteral("INSERT INTO contributor (id,name,sort) VALUES (1,'Ann','Ann')"));
        exec(QStringLiteral("INSERT INTO collection (id,title,sort) VALUES (1,'All','All')"));
    }

    static QStringList titlesOf(const QList<AppBookRef>& books)
    {
        QStringList titles;
        for (const AppBookRef& book : books)
            titles.append(book->resource()->title());
        return SortTable::compared(titles);
    }
    static QStringList namesOf(const QList<AppBookContributorRef>& contributors)
    {
        QStringList names;
        for (const AppBookContributorRef& contributor : contributors)
            names.append(contributor->contributor()->name());
        return names;
    }
};

TEST_F(DisplayOrder, EveryBookListInEnglishAndGerman)
{
    const QStringList shown = SortTable::compared(SortTable::shown());
    auto author = std::make_shared<AppBookContributor>(std::make_shared<DBContributor>());
    author->contributor()->setId(1);
    auto all = std::make_shared<AppBookCollection>(std::make_shared<DBCollection>());
    all->collection()->setId(1);
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        EXPECT_EQ(titlesOf(db->listOfBooks(BookDetail::Basic)), shown + QStringList(8, QStringLiteral("zz")));
        EXPECT_EQ(titlesOf(db->listOfBooks(BookDetail::Full)), shown + QStringList(8, QStringLiteral("zz")));
        EXPECT_EQ(titlesOf(LibraryBookLists(*db).listOfEBooks()), SortTable::reversed(shown));   // the kinds: descending
        EXPECT_EQ(titlesOf(LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("SF"), BookDetail::Basic)), shown);
        EXPECT_EQ(titlesOf(LibraryBookLists(*db).listOfBooksInCollection(QStringLiteral("All"))), shown);
        EXPECT_EQ(titlesOf(LibraryBookLists(*db).listOfBooksInCollection(all, BookDetail::Full)), shown);
        EXPECT_EQ(titlesOf(LibraryBookLists(*db).listOfBooksForContributor(author)), shown);
        // A screenful is a slice of the same order.
        EXPECT_EQ(titlesOf(LibraryBookLists(*db).listOfBooks(BookDetail::Basic, 2, 3)), shown.mid(2, 3));
    }
    // The stored sort titles stay as they were written.
    QStringList sortTitles;
    for (const QVariant& sort : column(QStringLiteral("SELECT sort FROM resource WHERE id < 100 ORDER BY id")))
        sortTitles.append(sort.toString());
    EXPECT_EQ(sortTitles, SortTable::stored());
}

TEST_F(DisplayOrder, ContributorsCollectionsGenresAndKeywords)
{
    // The authors' names: "Ann" and the texts, every second one with "Ann "
    // before it, each ordered by its sort form where it has one ("Banana, Ann").
    QStringList authors = SortTable::shown();
    authors.prepend(QStringLiteral("Ann"));
    const QStringList stored = SortTable::stored();
    for (QString& name : authors) {
        const qsizetype n = stored.indexOf(name);
        if (n >= 0 && n % 2)
            name.prepend(QStringLiteral("Ann "));
    }
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        EXPECT_EQ(SortTable::compared(LibraryContributors(*db).listOfAuthors(QString())), SortTable::compared(authors));
        EXPECT_EQ(SortTable::compared(namesOf(LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Basic))),
                  SortTable::compared(authors));
        QStringList collections;
        for (const AppBookCollectionRef& c : LibraryCollections(*db).listOfCollections(QString(), BookDetail::Basic))
            collections.append(c->collection()->sort());
        EXPECT_EQ(SortTable::compared(collections), SortTable::compared(QStringList{QStringLiteral("All")} + SortTable::shown()));
        QStringList genres = db->listOfGenres(QString());
        genres.removeAll(QStringLiteral("SF"));
        EXPECT_EQ(SortTable::compared(genres), SortTable::compared(SortTable::shown()));
        EXPECT_EQ(SortTable::compared(db->listOfGenres(QStringLiteral("a"))),
                  SortTable::compared({QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("the Salt"),
                                       QStringLiteral("The Salt"), QStringLiteral("Zebra")}));
        EXPECT_EQ(SortTable::compared(LibraryAnnotations(*db).listOfKeywords()), SortTable::compared(SortTable::shown()));
    }
}

TEST(ListsUnopened, EmptyWithStatus1000)
{
    auto library = std::make_shared<AppDatabase>();
    EXPECT_TRUE(library->listOfBooks(BookDetail::Basic).isEmpty());
    EXPECT_EQ(library->error(), 1000);
    EXPECT_TRUE(LibraryBookLists(*library).listOfBooksForCategories(QStringLiteral("SF"), BookDetail::Basic).isEmpty());
    EXPECT_EQ(library->error(), 1000);
    EXPECT_TRUE(LibraryBookLists(*library).listOfEBooks().isEmpty());
    EXPECT_TRUE(library->booksForKey(QStringLiteral("x"), false).isEmpty());
    EXPECT_EQ(library->error(), 1000);
    EXPECT_TRUE(LibraryBookLists(*library).listOfBookIDs().empty());
    EXPECT_EQ(library->error(), 1000);
    EXPECT_TRUE(QuickSearchQuery(QStringLiteral("x"), false).bookIDs(*library).empty());
    EXPECT_EQ(library->error(), 1000);
    const std::vector<qint64> one = {1};
    EXPECT_TRUE(LibraryBookLists(*library).basicBooksWithIDs(one).isEmpty());
    EXPECT_EQ(library->error(), 1000);
}

} // namespace

// The whole list read in file order and put in order afterwards gives the
// books in the very order the full form's read by the sort texts' index
// gives: texts that compare equal for display (letter case, accents, the
// same text twice) keep the index's order, and a book without a sort text
// comes where the index puts it.
TEST_F(LibraryFolderTest, WholeListReadInFileOrderKeepsTheIndexOrder)
{
    exec(QStringLiteral(
        "INSERT INTO resource (id,title,sort) VALUES (9,'b','b'),(3,'B','B'),(7,'b again','b'),(1,'none',NULL),"
        "(12,'e acute',?),(5,'e','e'),(11,'E','E'),(2,'empty',''),(8,'b last','b'),(4,'a','a'),"
        "(14,'e acute again',?)"),
         {QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301")});   // the same letter, two spellings
    const QList<qint64> full = idsOf(db->listOfBooks(BookDetail::Full));
    EXPECT_EQ(full.size(), 11);
    EXPECT_EQ(idsOf(db->listOfBooks(BookDetail::Basic)), full);
    EXPECT_EQ(idsOf(LibraryBookLists(*db).listOfBookIDs()), full);
    // The ties among equal texts by id, as the index holds them.
    EXPECT_LT(full.indexOf(7), full.indexOf(8));
    EXPECT_LT(full.indexOf(8), full.indexOf(9));
}
