// Ids of books reserved ahead of their rows (LibraryBookIDs): two
// reservations never share an id, each lies above the stored books, a book
// the library adds meanwhile takes an id above them, and a row another
// program stored in a reserved range is seen.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "library/LibraryBookIDs.h"

class BookIDs : public LibraryFolderTest {
protected:
    void TearDown() override
    {
        for (const LibraryBookIDs::Range& range : std::as_const(held))
            LibraryBookIDs::release(db->canonicalRootPath(), range);
        LibraryFolderTest::TearDown();
    }
    LibraryBookIDs::Range reserve(qint64 count)
    {
        held.append(LibraryBookIDs::reserve(db->canonicalRootPath(), LibraryBookIDs::highestStored(*db), count));
        return held.last();
    }
    void release(const LibraryBookIDs::Range& range)
    {
        LibraryBookIDs::release(db->canonicalRootPath(), range);
        held.removeIf([&](const LibraryBookIDs::Range& kept) { return kept.first == range.first; });
    }
    qint64 add(int n)
    {
        const AppBookRef book = sampleBook(n);
        EXPECT_TRUE(db->updateBooks(book));
        return book->resource()->id();
    }

    QList<LibraryBookIDs::Range> held;
};

TEST_F(BookIDs, ReservationsLieAboveTheBooksAndEachOtherAndEndWithTheirHolders)
{
    const qint64 stored = add(1);
    const LibraryBookIDs::Range first = reserve(4);
    const LibraryBookIDs::Range second = reserve(3);
    EXPECT_EQ(first.first, stored + 1);
    EXPECT_EQ(first.last(), stored + 4);
    EXPECT_EQ(second.first, first.last() + 1);     // the first is still held
    // Released, nothing is held: the next starts above the stored books again.
    release(first);
    release(second);
    EXPECT_EQ(reserve(2).first, stored + 1);
    EXPECT_TRUE(LibraryBookIDs::reserve(QString(), 0, 5).isEmpty()) << "no library, no ids";
}

// While ids are reserved, a book the library adds takes one above them (and
// the next reservation one above it); without reservations SQLite chooses.
TEST_F(BookIDs, ABookAddedMeanwhileTakesAnIdAboveTheReservations)
{
    add(1);
    const LibraryBookIDs::Range range = reserve(5);
    const qint64 added = add(2);
    EXPECT_EQ(added, range.last() + 1);
    const LibraryBookIDs::Range next = reserve(1);
    EXPECT_EQ(next.first, added + 1);
    EXPECT_FALSE(LibraryBookIDs::isTaken(*db, range)) << "the reserved ids stay free";
    release(range);
    release(next);
    EXPECT_EQ(add(3), added + 1);
}

// A row another program stored (SQLite's own choice, not knowing this
// process's reservations) in a reserved range is seen inside the range only.
TEST_F(BookIDs, ARowOfAnotherProgramInTheRangeIsSeen)
{
    add(1);
    const LibraryBookIDs::Range range = reserve(3);
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Another program''s book')"));
    EXPECT_TRUE(LibraryBookIDs::isTaken(*db, range));
    EXPECT_FALSE(LibraryBookIDs::isTaken(*db, {range.last() + 1, 10}));
    EXPECT_EQ(LibraryBookIDs::highestStored(*db), range.first);
}
