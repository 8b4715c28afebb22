// Completing one book from another book of the same work.
#include "BookTestSupport.h"

#include <QUrl>

using ZNTEBookLib::PublicationDate;

class BookMerge : public BookTest {};

// None of these three calls may change the book. The last one matters because merging a book into
// itself could otherwise add its own format again.
TEST_F(BookMerge, NothingFromAnAbsentOrInvalidBookOrFromItself)
{
    const OpenBookRef book = bookWith(QStringLiteral("A"));
    book->addBook(nullptr);
    // A new book has no title and so is not valid. It gets a format and a publisher so that
    // anything taken from it would show.
    auto untitled = std::make_shared<OpenBook>();
    untitled->addFormat(formatOfFile(outsidePath(QStringLiteral("u.epub"))));
    untitled->book()->setPublisher(QStringLiteral("P"));
    book->addBook(untitled);
    EXPECT_TRUE(book->availableFormats().isEmpty());
    EXPECT_EQ(book->book()->publisher(), QString());

    book->addFormat(formatOfFile(outsidePath(QStringLiteral("a.epub"))));
    // A clone is needed, since comparing with the live data would compare it with itself.
    const Dictionary before = book->book()->data().clone();
    book->addBook(book);
    EXPECT_EQ(book->availableFormats().size(), 1);
    EXPECT_EQ(book->book()->data().count(), before.count());
}

// A receiving book without a title is no obstacle: it takes the other's title like any other empty
// field. Its author, rating and keyword are set beforehand to show which values survive.
TEST_F(BookMerge, EmptyFieldsAreFilledAndFullOnesKept)
{
    const OpenBookRef mine = bookWith(QString(), QString(), {QStringLiteral("One")});
    // Zero pages counts as empty, so the other's 120 is taken.
    mine->book()->setNumberOfPages(0);
    mine->book()->setRating(2);
    mine->book()->setKeywords({QStringLiteral("mine")});

    const OpenBookRef other = bookWith(QStringLiteral("Other Title"), QStringLiteral("en"),
                                       {QStringLiteral("Two"), QStringLiteral("Three")});
    auto& theirs = *other->book();
    // The order of the pairs matters, as the DOI is expected second after the merge.
    theirs.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780306406157")),
                           Pair(QStringLiteral("DOI"), QStringLiteral("10.1000/182"))});
    theirs.setNumberOfPages(120);
    theirs.setPublisher(QStringLiteral("Ace"));
    theirs.setPubblicationDate(QDate(1965, 8, 1));
    theirs.setCover(QByteArray("cover bytes"));
    theirs.setCategory(QStringLiteral("SF"));
    theirs.setSource(QStringLiteral("src"));
    theirs.setSynopsis(QStringLiteral("About."));
    theirs.setAudience(QStringLiteral("adult"));
    theirs.setOwnerCollection(QStringLiteral("Dune"));
    theirs.setRightsHolder({QStringLiteral("Estate")});
    // Keywords, notes, rating and a review are filled in so that their absence afterwards proves
    // they were passed over and not merely empty.
    theirs.setKeywords({QStringLiteral("theirs")});
    theirs.setAnnotations({QStringLiteral("their note")});
    theirs.setRating(5);
    other->addReview(std::make_shared<DBReviews>(QStringLiteral("their review")));
    other->addFormat(formatOfFile(outsidePath(QStringLiteral("b.pdf"))));

    mine->addBook(other);
    const auto& merged = *mine->book();
    EXPECT_EQ(merged.title(), QStringLiteral("Other Title"));
    EXPECT_EQ(merged.authors(), QStringList{QStringLiteral("One")});           // never united
    EXPECT_EQ(merged.identifiers().size(), 2);
    EXPECT_EQ(merged.identifiers().at(1).left.toString(), QStringLiteral("DOI"));
    EXPECT_EQ(merged.numberOfPages(), 120);
    EXPECT_EQ(merged.publisher(), QStringLiteral("Ace"));
    EXPECT_EQ(merged.pubblicationDate(), PublicationDate::fromDate(QDate(1965, 8, 1)));
    EXPECT_EQ(merged.cover(), QByteArray("cover bytes"));
    EXPECT_EQ(merged.category(), QStringLiteral("SF"));
    EXPECT_EQ(merged.source(), QStringLiteral("src"));
    EXPECT_EQ(merged.synopsis(), QStringLiteral("About."));
    EXPECT_EQ(merged.audience(), QStringLiteral("adult"));
    EXPECT_EQ(merged.language(), QStringLiteral("en"));
    EXPECT_EQ(merged.ownerCollection(), QStringLiteral("Dune"));
    EXPECT_EQ(merged.rightsHolder(), QStringList{QStringLiteral("Estate")});
    // Never taken: keywords, notes, rating, reviews.
    EXPECT_EQ(merged.keywords(), QStringList{QStringLiteral("mine")});
    EXPECT_TRUE(merged.annotations().isEmpty());
    EXPECT_EQ(merged.rating(), 2);
    EXPECT_TRUE(mine->availableReviews().isEmpty());
    // The other's main format, the very record, is now this book's main format.
    EXPECT_EQ(mine->resourceFormat(), other->resourceFormat());

    // A title that is there is never replaced.
    const OpenBookRef titled = bookWith(QStringLiteral("Kept"));
    // The date is set as well, to show that a full field is kept for more than the title: 2000
    // stays although the other book says 1965.
    titled->book()->setPubblicationDate(QDate(2000, 1, 1));
    titled->addBook(other);
    EXPECT_EQ(titled->book()->title(), QStringLiteral("Kept"));
    EXPECT_EQ(titled->book()->pubblicationDate(), PublicationDate::fromDate(QDate(2000, 1, 1)));
}

// Only 0 counts as empty here. -1 means no number and is a value in its own right: it is kept
// against a 3, and it replaces a 0. Treating -1 as empty would give a book that is deliberately
// unnumbered the other's number.
TEST_F(BookMerge, NumberInTheSeries)
{
    struct Row { const char* why; qint64 mine; qint64 theirs; qint64 result; };
    const Row rows[] = {
        {"0 takes the other's", 0, 3, 3},
        {"none stays none", -1, 3, -1},
        {"0 takes none", 0, -1, -1},
        {"a number is kept", 2, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const OpenBookRef mine = bookWith(QStringLiteral("A"));
        const OpenBookRef other = bookWith(QStringLiteral("B"));
        mine->book()->setIndexInOwnerCollection(row.mine);
        // Both sides are set explicitly, so no row depends on the number a new book starts with.
        other->book()->setIndexInOwnerCollection(row.theirs);
        mine->addBook(other);
        EXPECT_EQ(mine->book()->indexInOwnerCollection(), row.result);
    }
}
