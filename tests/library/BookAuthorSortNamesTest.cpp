// The authors a long list sorts by, read as plain arrays: each book's
// authors in their order (by position, NULL first, then as written), each
// linked contributor's sort form or else its name, and nothing for
// publishers, books without authors or books not in the library; the same
// when the links are read in ranges at once.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/generic/ZNTDBRangeReader.h"
#include "database/records/DBResource.h"
#include "library/BookAuthorSortNames.h"

namespace {

QStringList sortNamesOf(const BookAuthorSortNames& authors, qint64 book)
{
    QStringList names;
    for (const quint32 place : authors.authorsOf(book))
        names.append(authors.sortName(place).toString());
    return names;
}

} // namespace

TEST_F(LibraryFolderTest, AuthorSortNamesFollowEachBooksLinksInOrder)
{
    QList<qint64> books;
    for (const char* title : {"Dune", "Emma", "Kim", "No authors"}) {
        const AppBookRef book = BookBuilder(QString::fromUtf8(title)).build();
        ASSERT_TRUE(db->updateBooks(book));
        books.append(book->resource()->id());
    }
    exec(QStringLiteral("DELETE FROM resource_contributor_link"));
    exec(QStringLiteral("DELETE FROM contributor"));
    // 1: a sort form; 2: none (its name counts); 3: an empty one (its name);
    // 4: only ever a publisher; 5: linked but its row is missing.
    exec(QStringLiteral("INSERT INTO contributor (id, name, sort) VALUES (1, 'Helena Marsh', 'Marsh, Helena'),"
                        " (2, 'Ünïcode Writer', NULL), (3, 'Plain Name', ''), (4, 'Publisher Ltd', 'Publisher')"));
    const auto link = [this](qint64 link, qint64 book, qint64 contributor, const char* role, const QVariant& position) {
        exec(QStringLiteral("INSERT INTO resource_contributor_link (id, resourceID, contributorID, role,"
                            " contributorIndexInList) VALUES (?, ?, ?, ?, ?)"),
             {link, book, contributor, QString::fromUtf8(role), position});
    };
    // Written out of order: positions decide, then NULL first, then the link's id.
    link(10, books[0], 2, "aut", 2);
    link(11, books[0], 1, "aut", 1);
    link(12, books[0], 4, "pbl", 1);
    link(13, books[1], 3, "aut", 1);
    link(14, books[1], 5, "aut", QVariant());
    link(9, books[2], 1, "aut", 1);
    link(15, books[2], 2, "aut", 1);
    link(16, books[3], 4, "pbl", 1);

    // Read on one connection, and in row-id ranges (a link or two each) on
    // connections of their own: the same.
    const auto readBothWays = [this] {
        const qint64 before = ZNTDatabaseLib::ZNTDBRangeReader::rowsPerRange();
        std::vector<std::pair<const char*, BookAuthorSortNames>> reads;
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(0);
        reads.emplace_back("one connection", BookAuthorSortNames::read(*db));
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(1);
        reads.emplace_back("in ranges", BookAuthorSortNames::read(*db));
        ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(before);
        return reads;
    };
    for (const auto& [why, authors] : readBothWays()) {
        SCOPED_TRACE(why);
        EXPECT_EQ(sortNamesOf(authors, books[0]), (QStringList{QStringLiteral("Marsh, Helena"), QStringLiteral("Ünïcode Writer")}));
        EXPECT_EQ(sortNamesOf(authors, books[1]), (QStringList{QString(), QStringLiteral("Plain Name")}));
        EXPECT_EQ(sortNamesOf(authors, books[2]), (QStringList{QStringLiteral("Marsh, Helena"), QStringLiteral("Ünïcode Writer")}));
        EXPECT_TRUE(authors.authorsOf(books[3]).empty());
        EXPECT_TRUE(authors.authorsOf(0).empty());
        EXPECT_TRUE(authors.authorsOf(books.back() + 1000).empty());
        // One place per contributor linked as an author, shared by its books;
        // the publisher has none.
        EXPECT_EQ(authors.contributorCount(), 4);
        EXPECT_EQ(authors.authorsOf(books[0])[0], authors.authorsOf(books[2])[0]);
        EXPECT_EQ(authors.linkCount(), 6u);
    }

    // A book id far past the others is found too.
    exec(QStringLiteral("UPDATE resource_contributor_link SET resourceID = 50000000 WHERE resourceID = ?"), {books[1]});
    for (const auto& [why, far] : readBothWays()) {
        SCOPED_TRACE(why);
        EXPECT_EQ(sortNamesOf(far, 50000000), (QStringList{QString(), QStringLiteral("Plain Name")}));
        EXPECT_TRUE(far.authorsOf(books[1]).empty());
    }
}
