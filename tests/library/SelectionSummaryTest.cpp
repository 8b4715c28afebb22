// What the books of a selection hold together, read from their rows.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteStatement.h"
#include "ebook/record/ZNTEBook.h"
#include "library/LibrarySelectionSummary.h"

#include <atomic>
#include <limits>

namespace {

using Formats = QList<std::pair<QString, qint64>>;

} // namespace

// Stores a few books in a fresh library folder, reads summaries of chosen ids through
// LibrarySelectionSummary, and compares them field by field with tables of expected rows. The same
// rows run over more than one Road, so the roads must agree on values and order, not just each
// give something plausible. One test stores books through the model, another then rewrites their
// columns with raw SQL to get values the model is not used for here, and the last checks when
// read() gives no summary. Stored ids are taken from add(), and the tables are built from them.
class SelectionSummaryTest : public LibraryFolderTest {
protected:
    // Sets the type on the built book, then writes it; the id is read only after the write,
    // because the rows need the stored one. A failed write is reported but does not end the test.
    qint64 add(BookBuilder builder, const QString& type)
    {
        const AppBookRef book = builder.build();
        book->book()->setType(type);
        EXPECT_TRUE(db->updateBooks(book));
        return book->storedID();
    }
};

TEST_F(SelectionSummaryTest, TheBooksShowWhatTheyShareInTheSelectionsOrder)
{
    const qint64 a = add(BookBuilder("A").rating(4).keywords({"a", "b"}).notes({"n1"}).format("epub").format("pdf"),
                         QStringLiteral("monogrph"));
    const qint64 b = add(BookBuilder("B").rating(4).keywords({"B", "c"}).format("epub"), QStringLiteral("MONOGRPH"));
    const qint64 c = add(BookBuilder("C").rating(3).notes({"N1", "n2"}).format("???"), QStringLiteral("article"));
    const qint64 unrated = add(BookBuilder("D"), QString());
    const qint64 zero = add(BookBuilder("E").rating(0), QString());
    // Ids no book has, enough to put what follows them in a later slice.
    QList<qint64> gap;
    // In the row that uses them, c stands before this run and again after it with a, so the
    // repeated c must be recognised and a still found beyond a full slice. This relies on the
    // stored books having ids below 1000.
    for (qint64 id = 1000; id < 1000 + ZNTDatabaseLib::kIDsPerStatement; ++id)
        gap << id;

    struct Row {
        const char* why;
        QList<qint64> ids;
        QList<qint64> books;
        // An empty optional means the books differ. A set one holding an empty text means they
        // share having no type, as the two unrated books do.
        std::optional<QString> type;
        std::optional<double> rating;
        QStringList keywords, notes;
        Formats formats;
    };
    // Texts that differ only in case merge under the first spelling met: a then b gives "a", "b",
    // "c", while b then a gives "B", "c", "a". A format's number counts its occurrences, so epub
    // held by both books is 2.
    const Row rows[] = {
        {"type (letter case ignored) and rating shared", {a, b}, {a, b}, QStringLiteral("monogrph"), 4,
         {"a", "b", "c"}, {"n1"}, {{"epub", 2}, {"pdf", 1}}},
        {"in the selection's order, the first book's type", {b, a}, {b, a}, QStringLiteral("MONOGRPH"), 4,
         {"B", "c", "a"}, {"n1"}, {{"epub", 2}, {"pdf", 1}}},
        {"a type and a rating differ; unknown formats left out", {a, b, c}, {a, b, c}, std::nullopt, std::nullopt,
         {"a", "b", "c"}, {"n1", "n2"}, {{"epub", 2}, {"pdf", 1}}},
        {"an unrated book rates 0", {unrated, zero}, {unrated, zero}, QString(), 0, {}, {}, {}},
        {"ids without a book and repeated ids left out, across slices", QList<qint64>{c, 0, -1} + gap + QList<qint64>{c, a},
         {c, a}, std::nullopt, std::nullopt, {"a", "b"}, {"N1", "n2"}, {{"epub", 1}, {"pdf", 1}}},
        {"ids spread far apart, repeated", {b, std::numeric_limits<qint64>::max(), a, 1000000000000LL, b}, {b, a},
         QStringLiteral("MONOGRPH"), 4, {"B", "c", "a"}, {"n1"}, {{"epub", 2}, {"pdf", 1}}},
    };
    using Road = LibrarySelectionSummary::Road;
    for (const auto& [road, name] : {std::pair{Road::byIDs, "by ids"}, std::pair{Road::wholeTables, "whole tables"},
                                     std::pair{Road::fastest, "the fastest"}})
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(name) + ": " + r.why);
        QList<qint64> seen;
        const auto summary = LibrarySelectionSummary(*db, road).read(r.ids, nullptr, [&](qint64 done) { seen << done; });
        // Ends the test here, since the lines below dereference the optional.
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->ids, r.books);
        EXPECT_EQ(summary->type, r.type);
        EXPECT_EQ(summary->rating, r.rating);
        EXPECT_EQ(summary->keywords, r.keywords);
        EXPECT_EQ(summary->notes, r.notes);
        EXPECT_EQ(summary->formats, r.formats);
        // Progress counts the ids looked at, up to all of them.
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
        // Repeated ids and ids without a book count too: the row of far-apart ids ends at 5 though
        // it yields two books.
        EXPECT_EQ(seen.last(), r.ids.size());
    }
}

// A damaged library: text in the rating column, no type or a type stored
// as bytes, formats stored as numbers, bytes or ill-formed UTF-8. Each
// value reads as its text, and formats of the same text are summed up as
// one whatever bytes they were stored as.
TEST_F(SelectionSummaryTest, OddlyStoredValuesReadAsTheirTexts)
{
    const qint64 a = add(BookBuilder("A").rating(4), QStringLiteral("x"));
    const qint64 b = add(BookBuilder("B").rating(4), QStringLiteral("x"));
    const qint64 c = add(BookBuilder("C").rating(2), QStringLiteral("MONOGRPH"));
    auto& sql = *db->connection().sqlite();
    // Written past the book model, straight into the columns. One arg() call fills every %1 in a
    // text, so the last statement gives all seven formats to book a.
    const QString statements[] = {
        QStringLiteral("UPDATE resource SET type=NULL, rating='abc' WHERE id=%1").arg(a),
        QStringLiteral("UPDATE resource SET type=X'6D6F6E6F67727068', rating=NULL WHERE id=%1").arg(b),
        QStringLiteral("UPDATE resource SET rating=NULL WHERE id=%1").arg(c),
        // Two ill-formed sequences and the character they both read as.
        QStringLiteral("INSERT INTO resourceFormat(resourceID,format) VALUES (%1,CAST(X'FF' AS TEXT)),"
                       "(%1,CAST(X'FE' AS TEXT)),(%1,'\uFFFD'),(%1,X'65707562'),(%1,'epub'),(%1,7),(%1,NULL)")
            .arg(a),
    };
    for (const QString& statement : statements)
        ASSERT_TRUE(sql.execute(statement)) << statement.toStdString();
    QString many;
    Formats manyFormats;
    // The separator is left out before the first tuple only, giving (id,'f0'),(id,'f1') and so on.
    // All forty formats tie at 1 and are expected as inserted, with f2 before f10, so not in
    // alphabetical order.
    for (int i = 0; i < 40; ++i) {
        many += QStringLiteral("%1(%2,'f%3')").arg(i ? u"," : u"").arg(c).arg(i);
        manyFormats.append({QStringLiteral("f%1").arg(i), 1});
    }
    ASSERT_TRUE(sql.execute(QStringLiteral("INSERT INTO resourceFormat(resourceID,format) VALUES ") + many));

    struct Row {
        const char* why;
        QList<qint64> ids;
        std::optional<QString> type;
        std::optional<double> rating;
        Formats formats;
    };
    // The seven rows of book a add up as 3 + 2 + 1 + 1. Rows are counted, not books, as one book
    // alone brings the 3; the NULL format counts under the empty text.
    const Formats odd = {{QString(QChar(0xFFFD)), 3}, {QStringLiteral("epub"), 2}, {QStringLiteral("7"), 1},
                         {QString(), 1}};
    // A missing type differs from a present one, so the first row has no shared type, whereas a
    // missing rating and an unreadable one both become 0 and so are shared.
    const Row rows[] = {
        {"no type beside a type stored as bytes; text and no rating rate 0", {a, b}, std::nullopt, 0, odd},
        {"a type stored as bytes is its text", {b, c}, QStringLiteral("monogrph"), 0, manyFormats},
        {"no formats, many formats", {c, b}, QStringLiteral("MONOGRPH"), 0, manyFormats},
    };
    using Road = LibrarySelectionSummary::Road;
    for (const Road road : {Road::byIDs, Road::wholeTables})
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(road == Road::byIDs ? "by ids: " : "whole tables: ") + r.why);
        const auto summary = LibrarySelectionSummary(*db, road).read(r.ids);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->ids, r.ids);
        EXPECT_EQ(summary->type, r.type);
        EXPECT_EQ(summary->rating, r.rating);
        EXPECT_EQ(summary->formats, r.formats);
    }
}

TEST_F(SelectionSummaryTest, AStopOrALibraryThatCannotAnswerGivesNone)
{
    const qint64 a = add(BookBuilder("A"), QString());
    const qint64 b = add(BookBuilder("B"), QString());
    QList<qint64> many;
    // Three slices' worth of ids, so work is left when the first report raises the flag.
    for (qint64 id = 1; id <= 3 * ZNTDatabaseLib::kIDsPerStatement; ++id)
        many << id;
    using Road = LibrarySelectionSummary::Road;
    for (const Road road : {Road::byIDs, Road::wholeTables}) {
        SCOPED_TRACE(road == Road::byIDs ? "by ids" : "whole tables");
        std::atomic<bool> stop{true};
        // A flag raised beforehand gives no summary even for two books that exist; the same call
        // succeeds once it is lowered.
        EXPECT_FALSE(LibrarySelectionSummary(*db, road).read({a, b}, &stop));
        stop = false;
        EXPECT_TRUE(LibrarySelectionSummary(*db, road).read({a, b}, &stop));
        // Stopped while it reads: nothing more is reported.
        qint64 reports = 0;
        // The callback raises the flag from inside the read, so the reader has to look at it again
        // after reporting; a second report would make the count 2.
        EXPECT_FALSE(LibrarySelectionSummary(*db, road).read(many, &stop, [&](qint64) {
            ++reports;
            stop = true;
        }));
        EXPECT_EQ(reports, 1);
        // Never opened, so the read must give none rather than an empty summary that would pass
        // for a selection without books.
        AppDatabase closed;
        EXPECT_FALSE(LibrarySelectionSummary(closed, road).read({a, b}));
    }
}
