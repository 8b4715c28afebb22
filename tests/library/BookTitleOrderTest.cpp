// A genre's books as ids in title order: the very order of the book lists,
// texts equal to the rules and equal bytes included, under English and
// German rules, with sort values that are no text.
#include "LibraryTestSupport.h"

#include "library/BookTitleOrder.h"
#include "library/LibraryBookLists.h"
#include "support/SortTable.h"

namespace {

QList<qint64> listedIds(const QList<AppBookRef>& books)
{
    QList<qint64> ids;
    for (const AppBookRef& book : books)
        ids.append(book ? book->resource()->id() : -1);
    return ids;
}

class TitleOrder : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        // The texts by ascending id, which is neither their bytes' order
        // ("the Salt" before "The Salt") nor the rules'; each text twice in
        // "SF" (equal bytes), once in the books without a genre (NULL and
        // empty alternately) and once in "sf".
        const QStringList texts = SortTable::stored();
        for (qsizetype n = 0; n < texts.size(); ++n) {
            const qint64 id = 11 + n;
            exec(QStringLiteral("INSERT INTO resource (id,title,sort,genre) VALUES (?,?,?,'SF'),(?,?,?,'SF'),"
                                "(?,?,?,?),(?,?,?,'sf')"),
                 {id, texts.at(n), texts.at(n), id + 100, texts.at(n), texts.at(n), id + 200, texts.at(n), texts.at(n),
                  n % 2 ? QVariant(QString()) : QVariant(), id + 300, texts.at(n), texts.at(n)});
        }
        // Sort values that are no text: NULL, a number, a blob.
        exec(QStringLiteral("INSERT INTO resource (id,title,sort,genre) VALUES (7,'none',NULL,'SF'),"
                            "(8,'number',42,'SF'),(9,'blob',CAST('Mango' AS BLOB),'SF'),(10,'none',NULL,NULL)"));
    }
};

} // namespace

TEST_F(TitleOrder, IdsComeInTheOrderOfTheBookLists)
{
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        const QList<qint64> genre = BookTitleOrder::ofGenre(*db, QStringLiteral("SF"));
        EXPECT_EQ(genre.size(), 2 * SortTable::stored().size() + 3);
        EXPECT_EQ(genre, listedIds(LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("SF"), BookDetail::Basic)));
        // NULL first, then "42", "apple", ... "Mango" among the texts.
        EXPECT_EQ(genre.mid(0, 3), (QList<qint64>{7, 8, 11}));
        EXPECT_EQ(BookTitleOrder::ofGenre(*db, QStringLiteral("sf")),
                  listedIds(LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("sf"), BookDetail::Basic)));

        const QList<qint64> none = BookTitleOrder::withoutGenre(*db);
        EXPECT_EQ(none.size(), SortTable::stored().size() + 1);
        EXPECT_EQ(none, listedIds(LibraryBookLists(*db).listOfBooksWithoutGenre(BookDetail::Basic)));
    }
}

TEST_F(TitleOrder, NoIdsForNoGenreOrAClosedLibrary)
{
    EXPECT_TRUE(BookTitleOrder::ofGenre(*db, QString()).isEmpty());
    EXPECT_TRUE(BookTitleOrder::ofGenre(*db, QStringLiteral("Poetry")).isEmpty());
    AppDatabase closed;
    EXPECT_TRUE(BookTitleOrder::ofGenre(closed, QStringLiteral("SF")).isEmpty());
    EXPECT_TRUE(BookTitleOrder::withoutGenre(closed).isEmpty());
}
