// The requests the search parameters make: every value encoded where it
// enters, the key marker left for the session.
#include "webservices/goodreads/ZNTGoodReadsSearchParams.h"

#include "webservices/goodreads/GoodReadsValues.h"

#include <gtest/gtest.h>

using namespace ZNTGoodReadsLib;

// Builds the request text for both kinds and checks what doing so leaves in the parameters. The
// key stays as the marker $api_key, which the session replaces later.
TEST(GoodReadsSearchParams, Requests)
{
    struct Row {
        const char* why;
        const char* kind;
        QString title;
        QStringList authors;
        QStringList isbns;
        qint64 rating;
        QString query;
        QStringList authorsAfter;
    };
    // A search joins title, authors and ISBNs with & and the members of a list with "and", then
    // encodes the result as one value: "Dune&Frank Herbert" becomes Dune%26Frank+Herbert. A title
    // request uses separate parameters instead, takes no ISBNs and is empty without a title. A
    // dollar sign in typed text becomes %24, so only the real marker can be replaced by the key.
    // Kinds are compared without regard to case.
    const Row rows[] = {
        {"search: nothing set", "search_index", "", {}, {}, 0, "/search.xml?key=$api_key&q=", {}},
        {"search: title and author, the & between them encoded", "SEARCH_INDEX", "Dune", {"Frank Herbert"}, {}, 0,
         "/search.xml?key=$api_key&q=Dune%26Frank+Herbert", {"Frank Herbert"}},
        {"search: two authors and ISBNs", "search_index", "Dune", {"Frank Herbert", "Brian Herbert"}, {"0441013597", "9780441013593"}, 5,
         "/search.xml?key=$api_key&q=Dune%26Frank+Herbert+and+Brian+Herbert%260441013597+and+9780441013593",
         {"Frank Herbert", "Brian Herbert"}},
        {"title: no authors, no rating", "book_title", "War and Peace", {}, {}, 0, "/book/title.xml?&key=$api_key&title=War+and+Peace", {}},
        {"title: an author title-cased and kept so, a rating", "book_title", "War and Peace", {"leo tolstoy"}, {"1"}, 4,
         "/book/title.xml?author=Leo+Tolstoy&key=$api_key&title=War+and+Peace&rating=4", {"Leo Tolstoy"}},
        {"title: two authors", "Book_Title", "Good Omens", {"terry pratchett", "neil gaiman"}, {}, 0,
         "/book/title.xml?author=Terry+Pratchett+and+Neil+Gaiman&key=$api_key&title=Good+Omens", {"Terry Pratchett", "Neil Gaiman"}},
        {"title: & and # encoded, never a new parameter", "book_title", "Q&A #2", {}, {}, 0,
         "/book/title.xml?&key=$api_key&title=Q%26A+%232", {}},
        {"title: a typed key marker is text", "book_title", "$api_key 100%", {}, {}, 0,
         "/book/title.xml?&key=$api_key&title=%24api_key+100%25", {}},
        {"title: none, nothing to ask", "book_title", "", {"leo tolstoy"}, {}, 0, "", {"leo tolstoy"}},
        {"another kind: the bare query value", "other", "Dune", {}, {"1"}, 0, "q=Dune%261", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTGoodReadsSearchParams params;
        params.setTitle(r.title);
        params.setAuthors(r.authors);
        params.setIsbns(r.isbns);
        // Zero is also the initial value, so these rows leave the setter out and test a rating
        // that was never set.
        if (r.rating != 0)
            params.setRating(r.rating);
        EXPECT_EQ(params.query(QString::fromLatin1(r.kind)), r.query);
        // Has to follow query(): building a title request writes the title-cased names back into
        // the list, while a search leaves them as given.
        EXPECT_EQ(params.authors(), r.authorsAfter);
    }
}

TEST(GoodReadsSearchParams, ListsAndDefaults)
{
    ZNTGoodReadsSearchParams params;
    EXPECT_TRUE(params.title().isEmpty());
    EXPECT_EQ(params.rating(), 0);
    params.setAuthors({QStringLiteral("A"), QString(), QStringLiteral("B")});
    EXPECT_EQ(params.authors(), (QStringList{"A", "B"})) << "empty names dropped";
    // Appends through the returned reference, past the setter. The request below must include the
    // name, title-cased like the others.
    params.authors().append(QStringLiteral("c d"));
    params.setTitle(QStringLiteral("T"));
    EXPECT_EQ(params.query(QStringLiteral("book_title")), QStringLiteral("/book/title.xml?author=A+and+B+and+C+D&key=$api_key&title=T"))
        << "the list handed out is the parameters' own";
}

TEST(GoodReadsValues, TitleCase)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // Only the first letter after a blank is raised, and the rest is kept: "mcDonald" gives
    // "McDonald". An apostrophe starts no new word, runs of blanks survive, and ß stays because
    // its capital form would be two letters.
    const Row rows[] = {
        {"frank herbert", "Frank Herbert"},
        {"leo  mcDonald ", "Leo  McDonald "},
        {"ÉMILE zola", "ÉMILE Zola"},
        {"émile d'arc", "Émile D'arc"},
        {"", ""},
        {"ß x", "ß X"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(titleCased(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}
