// Copies of a book, a collection and a contributor for another thread: the
// same values over records of their own, the owners kept, and nothing the
// copy changes reaching the original.
#include "BookTestSupport.h"

#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

// Adds nothing to BookTest and only gives the tests below a suite name of their own, with the
// inherited helpers such as outsidePath() at hand.
class ItemCopies : public BookTest {};

// Each record is checked twice, for a different pointer and for equal values. Equal values alone
// would also pass if the copy shared the original's records, and different pointers alone would
// pass for empty ones.
TEST_F(ItemCopies, ABookCopiesItsRecordsAndKeepsTheirOwners)
{
    const auto owner = openLibrary(mDocuments.path());
    // A null owner would make the owner comparisons further down pass without proving anything, so
    // the test stops here.
    ASSERT_TRUE(owner);
    const OpenBookRef book = bookWith(QStringLiteral("Dune"), QStringLiteral("en"), {QStringLiteral("Frank Herbert")});
    book->book()->setSynopsis(QStringLiteral("Spice."));
    // The id, status and synopsis are set explicitly, so that a clone that dropped one of them
    // would not match by having the default.
    book->resource()->setId(12);
    book->resource()->setOwner(owner);
    book->setStatus(AppBook::Favorite);
    // Kept in a variable so that the original entry can be compared with the copy's after cloning,
    // and looked at again once the copy has changed.
    const DBResourceFormatRef epub = formatOfFile(outsidePath(QStringLiteral("dune.epub")));
    epub->setOwner(owner);
    book->addFormat(epub, formatAt(QStringLiteral("pdf"), outsidePath(QStringLiteral("dune.pdf"))));
    book->addReview(std::make_shared<DBReviews>(QStringLiteral("Vast.")));

    // The cast gives null if clone() returned some other type of item, and the ASSERT after it
    // stops the test before the pointer is used.
    const auto copy = std::dynamic_pointer_cast<AppBook>(book->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->book(), book->book());
    EXPECT_NE(copy->resource(), book->resource());
    EXPECT_EQ(copy->book()->title(), QStringLiteral("Dune"));
    EXPECT_EQ(copy->book()->synopsis(), QStringLiteral("Spice."));
    EXPECT_EQ(copy->resource()->id(), 12);
    // The owner is the one thing expected to be shared: the same library pointer, not a copy of
    // it.
    EXPECT_EQ(copy->resource()->owner(), owner) << "the copy still names its library";
    EXPECT_EQ(copy->status(), AppBook::Favorite);

    const auto formats = copy->availableFormats();
    // Stops before formats[0] is read from a list that is too short. The checks below also rely on
    // the order being kept, with the epub first as it was added.
    ASSERT_EQ(formats.size(), 2);
    EXPECT_NE(formats[0], epub);
    EXPECT_EQ(formats[0]->format(), QStringLiteral("epub"));
    EXPECT_EQ(formats[0]->owner(), owner);
    ASSERT_TRUE(formats[0]->location());
    EXPECT_NE(formats[0]->location(), epub->location()) << "a location of its own";
    EXPECT_EQ(formats[0]->location()->content(), epub->location()->content());
    // The second argument is an empty FolderItem, so the copied location alone has to lead to the
    // file.
    EXPECT_EQ(AppBook::fileForFormat(formats[0], FolderItem()).path(), outsidePath(QStringLiteral("dune.epub")));
    ASSERT_EQ(copy->availableReviews().size(), 1);
    EXPECT_NE(copy->availableReviews()[0], book->availableReviews()[0]);
    EXPECT_EQ(copy->availableReviews()[0]->content(), QStringLiteral("Vast."));

    // What the copy changes stays in the copy.
    copy->book()->setTitle(QStringLiteral("Copy"));
    copy->resource()->setId(99);
    // The list holds pointers to the copy's own records, so this changes the copy's format and
    // would reach epub if the two were shared.
    formats[0]->setFormat(QStringLiteral("mobi"));
    copy->availableReviews()[0]->setContent(QStringLiteral("Changed."));
    // One check for each of the four changes above, read back through the original objects.
    EXPECT_EQ(book->book()->title(), QStringLiteral("Dune"));
    EXPECT_EQ(book->resource()->id(), 12);
    EXPECT_EQ(epub->format(), QStringLiteral("epub"));
    EXPECT_EQ(book->availableReviews()[0]->content(), QStringLiteral("Vast."));
}

TEST_F(ItemCopies, ACollectionAndAContributorCopyTheirRecordsAndLocation)
{
    const auto owner = openLibrary(mDocuments.path());
    ASSERT_TRUE(owner);
    auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Saga"));
    saga->collection()->setId(3);
    saga->collection()->setOwner(owner);
    saga->setDescription(QStringLiteral("A saga."));
    saga->setLocation(std::make_shared<DBLocation>(QByteArray("https://example.org"), QStringLiteral("urlType")));
    saga->setIndexOfAssociatedBook(4);
    const auto sagaCopy = std::dynamic_pointer_cast<AppBookCollection>(saga->clone());
    ASSERT_TRUE(sagaCopy);
    EXPECT_NE(sagaCopy->collection(), saga->collection());
    EXPECT_EQ(sagaCopy->collection()->id(), 3);
    // No uid is set in this test, so the copy's is compared with the original's instead of a
    // written value.
    EXPECT_EQ(sagaCopy->collection()->uid(), saga->collection()->uid());
    EXPECT_EQ(sagaCopy->collection()->owner(), owner);
    EXPECT_EQ(sagaCopy->description(), QStringLiteral("A saga."));
    EXPECT_EQ(sagaCopy->indexOfAssociatedBook(), 4);
    // Guards the dereferences below. The location must be another object with the same content.
    ASSERT_TRUE(sagaCopy->location());
    EXPECT_NE(sagaCopy->location(), saga->location());
    EXPECT_EQ(sagaCopy->location()->content(), saga->location()->content());
    // Changes one value held by the item and one held by its record, since each could be shared
    // separately. Both are read back from the original below.
    sagaCopy->setDescription(QStringLiteral("Changed."));
    sagaCopy->collection()->setTitle(QStringLiteral("Other"));
    EXPECT_EQ(saga->description(), QStringLiteral("A saga."));
    EXPECT_EQ(saga->collection()->title(), QStringLiteral("Saga"));

    auto author = std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert"));
    author->contributor()->setId(7);
    author->contributor()->setOwner(owner);
    // Role and description are plain members here, set without a setter, and the clone has to
    // carry them along with the contributor record.
    author->role = QStringLiteral("pbl");
    author->description = QStringLiteral("Wrote it.");
    author->setLocation(std::make_shared<DBLocation>(QByteArray("https://example.org/fh"), QStringLiteral("urlType")));
    const auto authorCopy = std::dynamic_pointer_cast<AppBookContributor>(author->clone());
    ASSERT_TRUE(authorCopy);
    EXPECT_NE(authorCopy->contributor(), author->contributor());
    EXPECT_EQ(authorCopy->contributor()->id(), 7);
    EXPECT_EQ(authorCopy->contributor()->name(), QStringLiteral("Frank Herbert"));
    EXPECT_EQ(authorCopy->contributor()->owner(), owner);
    EXPECT_EQ(authorCopy->role, QStringLiteral("pbl"));
    EXPECT_EQ(authorCopy->description, QStringLiteral("Wrote it."));
    ASSERT_TRUE(authorCopy->location());
    EXPECT_NE(authorCopy->location(), author->location());
    // The name lives in the contributor record, so a shared record would show the new name in the
    // original.
    authorCopy->contributor()->setName(QStringLiteral("Someone Else"));
    EXPECT_EQ(author->contributor()->name(), QStringLiteral("Frank Herbert"));
}
