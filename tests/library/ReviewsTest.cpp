// Reviews of books: stored, linked, read and removed.
#include "LibraryTestSupport.h"

#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "library/LibraryReviews.h"

using namespace ZNTDatabaseLib;

namespace {

// Builds a review that is not stored yet: its id stays 0 until updateBookReviews gives it a row.
DBReviewsRef review(const QString& content)
{
    return std::make_shared<DBReviews>(content);
}

} // namespace

// Each test starts with one stored book and works on the reviews held in its list. LibraryReviews
// is made anew for every call, so whatever lasts between two calls lies in the tables or in the
// shared review objects, whose ids tell a stored review from a new one.
class ReviewsTest : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        auto record = std::make_shared<DBResource>(QStringLiteral("Dune"));
        ASSERT_TRUE(db->insert(record));
        // The id has to be taken before anything else is inserted on this connection. The links
        // are written and read by this id.
        record->setId(db->connection().lastInsertRowID());
        book = std::make_shared<AppBook>(record, false);
    }
    qint64 bookId() const { return book->resource()->id(); }
    // Reads through the links, so a review row without a link does not show here; tests that care
    // about such rows count the reviews table as well. The order is by text, not by id.
    QVariantList storedContents() const
    {
        return column(QStringLiteral("SELECT r.content FROM reviews r JOIN resource_reviews_link l "
                                     "ON l.reviewID = r.id WHERE l.resourceID = ? ORDER BY r.content"),
                      {bookId()});
    }

    AppBookRef book;
};

TEST_F(ReviewsTest, NewReviewsAreStoredLinkedAndKeepTheirIds)
{
    book->setAvailableReviews({review("Great"), review("Long")});
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    EXPECT_EQ(storedContents(), (QVariantList{"Great", "Long"}));
    // The tables start empty and the list is stored in its order, so "Great" gets 1 and "Long"
    // gets 2.
    EXPECT_EQ(book->availableReviews().at(0)->id(), 1);
    EXPECT_EQ(book->availableReviews().at(1)->id(), 2);

    // Saving again unchanged adds and deletes nothing.
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, true));
    EXPECT_EQ(column("SELECT id FROM reviews ORDER BY id"), (QVariantList{1, 2}));
    EXPECT_EQ(count("resource_reviews_link"), 2);

    // A changed text is written over its row.
    book->availableReviews().at(0)->setContent(QStringLiteral("Great!"));
    // The list shares its review objects, so the new text sits in the one that already has id 1.
    // Two results, with no "Great" among them, show that no third row was added.
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, true));
    EXPECT_EQ(storedContents(), (QVariantList{"Great!", "Long"}));
}

TEST_F(ReviewsTest, DroppedReviewsGoOnlyWhenAsked)
{
    book->setAvailableReviews({review("Great"), review("Long")});
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    // Keeps only "Long", with the id it was stored under; "Great" is now in the tables but not in
    // the list.
    book->setAvailableReviews({book->availableReviews().at(1)});
    // With false, a stored review that the list lacks keeps its row and its link; the same list
    // saved with true removes both.
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    EXPECT_EQ(storedContents(), (QVariantList{"Great", "Long"}));
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, true));
    EXPECT_EQ(storedContents(), QVariantList{"Long"});
    EXPECT_EQ(count("reviews"), 1);                  // no orphan row
    book->setAvailableReviews({});
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, true));
    EXPECT_EQ(count("reviews"), 0);
    EXPECT_EQ(count("resource_reviews_link"), 0);
}

TEST_F(ReviewsTest, StoredReviewGetsItsMissingLinkBack)
{
    book->setAvailableReviews({review("Great")});
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    // Only the link goes: the review row stays, and the object in the book's list keeps its id.
    exec("DELETE FROM resource_reviews_link");
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    // The second save must notice the link that the first one restored; adding it blindly would
    // make the count 2.
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    EXPECT_EQ(count("resource_reviews_link"), 1);
}

TEST_F(ReviewsTest, AFailingWriteLeavesTheReviewsAsTheyWere)
{
    book->setAvailableReviews({review("Great")});
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    // RAISE(ABORT) takes back only the statement that fired the trigger. Undoing "Fine", written
    // earlier in the same call, therefore needs a rollback around the whole update.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON reviews WHEN NEW.content = 'Bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const DBReviewsRef fresh = review("Fine");
    book->setAvailableReviews({fresh, review("Bad")});
    EXPECT_FALSE(LibraryReviews(*db).updateBookReviews(book, true));
    // "Great" was missing from the new list and the call asked for removal, yet it must survive,
    // because the update failed.
    EXPECT_EQ(storedContents(), QVariantList{"Great"});
    EXPECT_EQ(count("reviews"), 1);
    // An id left over from the undone row would make the review look stored at the next save.
    EXPECT_EQ(fresh->id(), 0);                       // its row was undone with the rest
}

TEST_F(ReviewsTest, ReviewsAreReadThroughTheirOwnersLinks)
{
    exec("INSERT INTO reviews (id, content) VALUES (1, 'of the book'), (2, 'of the series')");
    exec("INSERT INTO resource_reviews_link (resourceID, reviewID) VALUES (1, 1)");
    // This row ties the book to the series and has no reviewID, so it must not yield a review. The
    // book and the series both have id 1, which leaves the link table's name alone to decide whose
    // reviews are read.
    exec("INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) VALUES (1, 1, 1)");
    exec("INSERT INTO resource_collection_link (collectionID, reviewID) VALUES (1, 2)");
    const auto contents = [](const QList<DBReviewsRef>& reviews) {
        QStringList texts;
        for (const DBReviewsRef& r : reviews)
            texts.append(r->content());
        return texts;
    };
    // An empty table name reads the same links as "resource_reviews_link".
    EXPECT_EQ(contents(LibraryReviews(*db).p_reviews(1, QString())), QStringList{"of the book"});
    EXPECT_EQ(contents(LibraryReviews(*db).p_reviews(1, "resource_reviews_link")), QStringList{"of the book"});
    EXPECT_EQ(contents(LibraryReviews(*db).p_reviews(1, "resource_collection_link")), QStringList{"of the series"});
    EXPECT_TRUE(LibraryReviews(*db).p_reviews(2, QString()).isEmpty());
    // A name that is not a known link table gives an empty list, and the count below shows that
    // its text was not run as SQL.
    EXPECT_TRUE(LibraryReviews(*db).p_reviews(1, "resource; DROP TABLE reviews").isEmpty());
    EXPECT_EQ(count("reviews"), 2);
}

TEST_F(ReviewsTest, RemoveReviewsOfAStoredOwner)
{
    book->setAvailableReviews({review("Great"), review("Long")});
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, false));
    const QList<DBReviewsRef> reviews = book->availableReviews();

    auto unsaved = std::make_shared<DBResource>(QStringLiteral("New"));
    EXPECT_FALSE(LibraryReviews(*db).removeReviews(reviews, nullptr));
    EXPECT_FALSE(LibraryReviews(*db).removeReviews(reviews, unsaved));
    // It has a valid id but is neither a book nor a collection, so it is refused for its kind.
    auto contributor = std::make_shared<DBObjectCore>();
    contributor->setId(1);
    EXPECT_FALSE(LibraryReviews(*db).removeReviews(reviews, contributor));
    // A review that is not this owner's is refused, and so is the call.
    auto otherCollection = std::make_shared<DBCollection>(QStringLiteral("Series"));
    otherCollection->setId(4);
    EXPECT_FALSE(LibraryReviews(*db).removeReviews(reviews, otherCollection));
    // None of the refused calls may have deleted a row before giving up.
    EXPECT_EQ(count("reviews"), 2);

    EXPECT_TRUE(LibraryReviews(*db).removeReviews({reviews.at(0)}, book->resource()));
    EXPECT_EQ(storedContents(), QVariantList{"Long"});
    EXPECT_EQ(count("reviews"), 1);
}
