// Possible duplicates of a book about to be imported.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"
#include "library/LibraryDuplicateCheck.h"

#include <algorithm>

namespace {

// Stores thirteen books, then asks LibraryDuplicateCheck which of them could be the same as a book
// that is not stored. SetUp runs before each test and writes the books through stored, which pins
// every id to the order of the calls, so the tests can name expected books by number. duplicatesOf
// builds the candidate in memory, runs the check and returns sorted ids. Table compares these with
// the expected ids; NothingToCheck covers input that leaves nothing to compare.
class Duplicates : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        // id, title, author
        stored(1, "All Quiet", "Erich Remarque");
        stored(2, "Dune Messiah Book", "Frank Herbert");
        stored(3, "Dunes of Sand", "Frank Herbert");
        stored(4, "Dune A B C", "Frank Herbert");
        stored(5, "xx a b c yy", "Kim");
        stored(6, "xx a b c y", "Kim");
        stored(7, "Messiah Dune", "Frank Herbert");
        stored(8, "L'Avare", "Moliere");
        stored(9, "100% Pure", "Ann");
        stored(10, "1000 Pure", "Ann");
        stored(11, "The \"Quoted\" Word", "Quinn");
        // The escape \x89 ends at the m because m is no hex digit; a letter from a to f there
        // would be read as part of the escape.
        stored(12, "\xc3\x89mile Zola Lives", "Zed");
        stored(13, "Du Bellay", "Ann");
    }

    // Stored through the program's writes; the ids follow the calls.
    void stored(int id, const char* title, const char* author)
    {
        const AppBookRef book = BookBuilder(QString::fromUtf8(title)).authors({QString::fromUtf8(author)}).build();
        // A failed ASSERT leaves just this call, and SetUp goes on with the next book; GoogleTest
        // then skips the test body.
        ASSERT_TRUE(db->updateBooks(book));
        ASSERT_EQ(book->resource()->id(), id);
    }

    QList<qint64> duplicatesOf(const char* title, const QStringList& authors)
    {
        auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
        book->setTitle(QString::fromUtf8(title));
        book->setAuthors(authors);
        QList<qint64> ids;
        for (const AppBookRef& found : LibraryDuplicateCheck(*db).possibleDuplicates(book)) {
            EXPECT_FALSE(found->isBasic());                          // complete books
            ids.append(found->resource()->id());
        }
        // Sorted so that the order in which the check finds books does not matter.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(Duplicates, Table)
{
    const QStringList herbert{QStringLiteral("Frank Herbert")};
    struct Row { const char* why; const char* title; QStringList authors; QList<qint64> ids; };
    // For "Dune", id 4 has three words more and id 3 has it just inside "Dunes", so neither
    // counts. Both Kim titles contain the text "x a b c y", but id 5 shares the words a, b and c,
    // 3 / 5 = 0.6, while id 6 shares y too, 4 / 5 = 0.8.
    const Row rows[] = {
        {"same title in another case, shared author", "all quiet", {QStringLiteral("Erich Remarque")}, {1}},
        {"author name compared without regard to case", "All Quiet", {QStringLiteral("erich remarque")}, {1}},
        {"one word: two more, or moved one place; not inside a longer word; not three more", "Dune", herbert, {2, 7}},
        {"no shared author", "Dune", {QStringLiteral("Someone Else")}, {}},
        {"author written differently", "Dune", {QStringLiteral("F. Herbert")}, {}},
        {"without authors: the title alone", "All Quiet", {}, {1}},
        {"3 of 5 words is 0.6: not enough; 4 of 5 is", "x a b c y", {QStringLiteral("Kim")}, {6}},
        {"must contain the whole title", "Dune Messiah", herbert, {2}},
        {"single quote", "L'Avare", {QStringLiteral("Moliere")}, {8}},
        {"percent is a character", "100%", {QStringLiteral("Ann")}, {9}},
        {"nothing stored like it", "Emma", {}, {}},
        {"a double quote in the title", "\"Quoted\"", {QStringLiteral("Quinn")}, {11}},
        {"letters beyond ASCII as stored", "\xc3\x89mile Zola Lives", {QStringLiteral("Zed")}, {12}},
        {"letter case beyond ASCII is not folded", "\xc3\xa9mile zola lives", {QStringLiteral("Zed")}, {}},
        {"a title of two letters", "du", {QStringLiteral("Ann")}, {13}},
    };
    // The library's text index answers titles of three letters or more;
    // the rows above are the same with or without it.
    EXPECT_TRUE(db->hasSearchIndex());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(duplicatesOf(r.title, r.authors), r.ids);
    }
}

TEST_F(Duplicates, NothingToCheck)
{
    EXPECT_TRUE(LibraryDuplicateCheck(*db).possibleDuplicates(nullptr).isEmpty());
    EXPECT_TRUE(duplicatesOf("", {}).isEmpty());
    // Never connected, so there is no library to query; an empty list is expected.
    auto unopened = std::make_shared<AppDatabase>();
    auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
    book->setTitle(QStringLiteral("All Quiet"));
    EXPECT_TRUE(LibraryDuplicateCheck(*unopened).possibleDuplicates(book).isEmpty());
}

} // namespace
