// Counts and statistics of a library, on rows written through a second
// connection.
#include "LibraryTestSupport.h"

#include "core/ZNTDataReference.h"
#include "database/records/DBLocation.h"
#include "library/LibraryStatistics.h"

namespace {

// Checks the numbers and lists a library reports (counts, percentages, byte totals, genre and type
// names) against a small set of rows whose answers can be worked out by hand. The fixture's
// helpers insert raw rows, and fill() combines them into the four-book set that the filled-library
// tests start from. Two of those tests then add books with NULL or quoted values and query again.
// Expected values are literals derived from fill(), so changing a row there means recalculating
// them in each test that calls it. Separate tests cover a library without rows and one that was
// never opened.
class Statistics : public LibraryFolderTest {
protected:
    // id, title, language, genre, type, status
    void book(int id, const char* language, const char* genre, const char* type, qint64 status)
    {
        // A null pointer is bound as SQL NULL while "" is stored as an empty string. The tests
        // rely on that difference, since the two are counted differently.
        exec(QStringLiteral("INSERT INTO resource (id,title,sort,language,genre,type,status) VALUES (?,?,?,?,?,?,?)"),
             {id, QStringLiteral("Book %1").arg(id), QStringLiteral("book %1").arg(id),
              language ? QVariant(QString::fromUtf8(language)) : QVariant(),
              genre ? QVariant(QString::fromUtf8(genre)) : QVariant(),
              type ? QVariant(QString::fromUtf8(type)) : QVariant(), status});
    }
    void format(int book, const char* name, double length, const char* unit, const QString& kind, const QByteArray& data)
    {
        exec(QStringLiteral("INSERT INTO location (type,data) VALUES (?,?)"), {kind, data});
        // The location id is not returned by the insert above, so the subquery takes the highest
        // id as the row just written. The two statements must stay in this order with no other
        // location insert between them.
        exec(QStringLiteral("INSERT INTO resourceFormat (resourceID,format,length,lengthUnit,locationID) "
                            "VALUES (?,?,?,?,(SELECT MAX(id) FROM location))"),
             {book, QString::fromUtf8(name), length, QString::fromUtf8(unit)});
    }
    void contributor(int id, const char* name)
    {
        exec(QStringLiteral("INSERT INTO contributor (id,name,sort) VALUES (?,?,?)"),
             {id, QString::fromUtf8(name), QString::fromUtf8(name)});
    }
    // The book and contributor ids are the ones passed to book() and contributor(), so a link can
    // name its rows without looking them up.
    void link(int book, int contributor, const char* role, int index)
    {
        exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                            "VALUES (?,?,?,?)"),
             {book, contributor, QString::fromUtf8(role), index});
    }

    // Four books in "en", "en", "en", "fr"; a comic, a PDF, an e-book.
    void fill()
    {
        // Status is a bit set. Book 1 carries both bits, books 2 and 3 one each and book 4 none,
        // which lets the status table tell a single-bit query from a combined one.
        book(1, "en", "Science Fiction", "ebook", AppBook::Finished | AppBook::Favorite);
        book(2, "en", "Sci-Fi", "comic", AppBook::Finished);
        book(3, "en", "History", "ebook", AppBook::Favorite);
        book(4, "fr", "", "pdf", 0);
        const QString inside = DBLocation::libraryRelativeKind();
        format(1, "epub", 2, "Kb", inside, "Books/a.epub");
        format(2, "cbz", 1.5, "Kb", inside, "Books/b.cbz");
        format(3, "epub", 3, "Mb", inside, "Books/c.epub");          // not "Kb": no disk space
        // Book 4 has four formats, each a different case of data kept outside the library folder:
        // a saved link, a plain path, a web URL and a file URL. Their distinct lengths make a
        // wrongly included or missed row visible in the sum.
        format(4, "pdf", 10, "Kb", ZNTCoreLib::ZNTDataReference::kSavedLinkType.toString(), "saved:/x.pdf");
        format(4, "txt", 4, "Kb", ZNTCoreLib::ZNTDataReference::kPathType.toString(), "/home/u/x.txt");
        format(4, "html", 100, "Kb", ZNTCoreLib::ZNTDataReference::kUrlType.toString(), "https://example.org/x");
        format(4, "rtf", 8, "Kb", ZNTCoreLib::ZNTDataReference::kUrlType.toString(), "file:///home/u/x.rtf");
        contributor(1, "Ann");
        contributor(2, "Bob");
        contributor(3, "Pub House");
        contributor(4, "Unlinked Pub");
        for (int b = 1; b <= 4; ++b)
            link(b, 1, "aut", 1);                                     // Ann wrote all four: counted once
        // Book 2 gets a second author at list position 2, so the author count must look past the
        // first position to reach 2.
        link(2, 2, "aut", 2);
        link(1, 3, "pbl", 1);
        exec(QStringLiteral("INSERT INTO collection (title,sort) VALUES ('Series','series'),('Other','other')"));
    }
};

TEST_F(Statistics, EmptyLibraryCountsNothing)
{
    EXPECT_EQ(db->countBooks(), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countCollections(), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countCategories(), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countEBooks(), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countPDFs(), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countComics(), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countAuthors(), 0);
    EXPECT_EQ(LibraryStatistics(db->connection()).countPublishers(), 0);
    // Zero asks for no particular bit and so matches any book; the result is 0 here only because
    // there are no books.
    EXPECT_EQ(LibraryStatistics(db->connection()).countBooksForStatus(0), 0);
    EXPECT_TRUE(LibraryStatistics(db->connection()).languagesStatistics().isEmpty());
    EXPECT_EQ(LibraryStatistics(db->connection()).bytesSizeOfDataType(DBLocation::kLibraryPathTag), 0u);
    EXPECT_EQ(LibraryStatistics(db->connection()).bytesSizeOutsideLibrary(), 0u);
    EXPECT_TRUE(db->listOfGenres(QString()).isEmpty());
    EXPECT_TRUE(db->listOfBookTypes().isEmpty());
}

TEST_F(Statistics, CountsMatchTheFixture)
{
    fill();
    EXPECT_EQ(db->countBooks(), 4u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countCollections(), 2u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countCategories(), 4u);                            // "" counts as a genre
    EXPECT_EQ(LibraryStatistics(db->connection()).countEBooks(), 2u);                                // the comic's cbz is no e-book
    EXPECT_EQ(LibraryStatistics(db->connection()).countPDFs(), 1u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countComics(), 1u);
    EXPECT_EQ(LibraryStatistics(db->connection()).countAuthors(), 2);
    EXPECT_EQ(LibraryStatistics(db->connection()).countPublishers(), 1);                             // the unlinked publisher is not counted

    struct Row { const char* why; qint64 flags; qint64 count; };
    // A book counts when it has all the requested bits, whatever else is set. Finished matches
    // books 1 and 2, Favorite matches 1 and 3, and both together match only book 1.
    const Row rows[] = {
        {"every book has no bit", 0, 4},
        {"finished, favourites included", AppBook::Finished, 2},
        {"favourites", AppBook::Favorite, 2},
        {"both bits", AppBook::Finished | AppBook::Favorite, 1},
        {"wished", AppBook::Wished, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(LibraryStatistics(db->connection()).countBooksForStatus(r.flags), r.count);
    }
}

TEST_F(Statistics, SpaceUsageInsideAndOutside)
{
    fill();
    // 2 Kb + 1.5 Kb inside; the "Mb" format adds nothing.
    EXPECT_EQ(LibraryStatistics(db->connection()).bytesSizeOfDataType(DBLocation::kLibraryPathTag), quint64(3.5 * 1024));
    // Only the saved link of book 4 has this kind, so its 10 Kb is the whole sum; the path and URL
    // rows have kinds of their own.
    EXPECT_EQ(LibraryStatistics(db->connection()).bytesSizeOfDataType(ZNTCoreLib::ZNTDataReference::kSavedLinkType), 10u * 1024);
    // Saved link, path and file URL; the web address is no file.
    EXPECT_EQ(LibraryStatistics(db->connection()).bytesSizeOutsideLibrary(), (10u + 4u + 8u) * 1024);
    // A kind is matched as written: "%" is no wildcard.
    EXPECT_EQ(LibraryStatistics(db->connection()).bytesSizeOfDataType(QStringLiteral("%")), 0u);
}

TEST_F(Statistics, LanguageShares)
{
    fill();
    const QList<Pair> shares = LibraryStatistics(db->connection()).languagesStatistics();
    // An ASSERT is needed here because the lines below index the list, which a shorter result
    // would overrun.
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].left.toString(), QStringLiteral("en"));
    // Shares are percentages of all books: 3 of 4 are "en", giving 75, and 1 of 4 is "fr", giving
    // 25.
    EXPECT_DOUBLE_EQ(shares[0].right.toDouble(), 75.0);
    EXPECT_EQ(shares[1].left.toString(), QStringLiteral("fr"));
    EXPECT_DOUBLE_EQ(shares[1].right.toDouble(), 25.0);

    // A NULL language comes first as "" and counts only the "" books; a
    // quote in a language is counted like any other.
    book(5, nullptr, nullptr, nullptr, 0);
    book(6, "o'c", nullptr, nullptr, 0);
    const QList<Pair> more = LibraryStatistics(db->connection()).languagesStatistics();
    ASSERT_EQ(more.size(), 4);
    EXPECT_EQ(more[0].left.toString(), QString());
    EXPECT_DOUBLE_EQ(more[0].right.toDouble(), 0.0);
    EXPECT_EQ(more[3].left.toString(), QStringLiteral("o'c"));
    // The book with the NULL language still belongs to the total, so one book of six gives 100/6,
    // about 16.67. The shares therefore add up to less than 100: 0 + 50 + 16.67 + 16.67.
    EXPECT_DOUBLE_EQ(more[3].right.toDouble(), 100.0 / 6.0);
}

TEST_F(Statistics, GenresAndTypes)
{
    fill();
    // Book 5 has neither genre nor type. Its NULL genre joins book 4's "" in a single empty entry,
    // while its NULL type is the sole source of the empty entry in the type list.
    book(5, "en", nullptr, nullptr, 0);
    EXPECT_EQ(db->listOfGenres(QString()),
              (QStringList{QString(), QStringLiteral("History"), QStringLiteral("Sci-Fi"),
                           QStringLiteral("Science Fiction")}));
    // Any ASCII case, no empty entry, in the order the names are shown in.
    EXPECT_EQ(db->listOfGenres(QStringLiteral("SCI")), (QStringList{QStringLiteral("Sci-Fi"), QStringLiteral("Science Fiction")}));
    // The quote must be treated as part of the search text; it matches no genre and gives an empty
    // list.
    EXPECT_EQ(db->listOfGenres(QStringLiteral("x'y")), QStringList());
    EXPECT_EQ(db->listOfBookTypes(),
              (QStringList{QString(), QStringLiteral("comic"), QStringLiteral("ebook"), QStringLiteral("pdf")}));
    EXPECT_EQ(LibraryStatistics(db->connection()).countCategories(), 4u);                            // the NULL genre adds nothing
}

// Uses plain TEST without the folder fixture, because the point is a database object on which no
// open call is made. Queries must then give the same zeros and empty lists as a library without
// rows.
TEST(StatisticsUnopened, AnswerZeroAndEmpty)
{
    auto library = std::make_shared<AppDatabase>();
    EXPECT_EQ(library->countBooks(), 0u);
    EXPECT_EQ(LibraryStatistics(library->connection()).countAuthors(), 0);
    EXPECT_EQ(LibraryStatistics(library->connection()).countBooksForStatus(4), 0);
    EXPECT_EQ(LibraryStatistics(library->connection()).bytesSizeOfDataType(DBLocation::kLibraryPathTag), 0u);
    EXPECT_EQ(LibraryStatistics(library->connection()).bytesSizeOutsideLibrary(), 0u);
    EXPECT_TRUE(LibraryStatistics(library->connection()).languagesStatistics().isEmpty());
    EXPECT_TRUE(library->listOfGenres(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(library->listOfBookTypes().isEmpty());
}

} // namespace
