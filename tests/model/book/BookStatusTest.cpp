// The status bits of a book and the coupling of removable to favourite and wished.
#include "BookTestSupport.h"

namespace {

using Setter = void (AppBook::*)(bool);
using Getter = bool (AppBook::*)() const;

// Pairs a bit with the setter and getter that work on it through member pointers, so that one loop
// can put the six flags through the same checks.
struct Flag {
    const char* name;
    qint64 bit;
    Setter set;
    Getter get;
};

const Flag kFlags[] = {
    {"inUse", AppBook::InUse, &AppBook::setInUse, &AppBook::inUse},
    {"scheduled", AppBook::Scheduled, &AppBook::setScheduled, &AppBook::scheduled},
    {"finished", AppBook::Finished, &AppBook::setFinished, &AppBook::finished},
    {"removable", AppBook::Removable, &AppBook::setRemovable, &AppBook::removable},
    {"favorite", AppBook::Favorite, &AppBook::setFavorite, &AppBook::favorite},
    {"wished", AppBook::Wished, &AppBook::setWished, &AppBook::wished},
};

// The status after setting the flag to value, by the rules: the flag's own
// bit, then, only when set, the coupled bit cleared.
qint64 expected(qint64 start, const Flag& flag, bool value)
{
    // The flag's own bit changes first and the others stay: 24 with favourite cleared is 24 & ~16
    // = 8, so removable is not touched by turning its rival off.
    qint64 status = value ? (start | flag.bit) : (start & ~flag.bit);
    // Turning favourite or wished on drops removable: 8 with favourite set becomes 24, then 16.
    if (value && (flag.bit == AppBook::Favorite || flag.bit == AppBook::Wished))
        status &= ~qint64(AppBook::Removable);
    // The coupling is not symmetrical. Removable turned on clears favourite but leaves wished: 48
    // becomes 56, then 40.
    if (value && flag.bit == AppBook::Removable)
        status &= ~qint64(AppBook::Favorite);
    return status;
}

} // namespace

TEST(BookStatus, EveryFlagSetAndClearedOnMixedStartingValues)
{
    // Starting values that mix the six bits, bits without meaning and none.
    const qint64 starts[] = {0, 1, 8, 16, 24, 48, 63, 5, 40, 64 + 8, 255, 1024 + 32};
    for (const qint64 start : starts) {
        for (const Flag& flag : kFlags) {
            for (const bool value : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "start " << start << ", " << flag.name << " = " << value);
                // A new book for each combination, so that no bit from the previous round can hide
                // a missing change.
                AppBook book;
                book.setStatus(start);
                (book.*flag.set)(value);
                EXPECT_EQ(book.status(), expected(start, flag, value));
                // The static calculation has to agree with the setter for the same start, or a
                // status worked out without a book would differ from the book's own.
                EXPECT_EQ(AppBook::statusWithFlag(start, flag.bit, value), expected(start, flag, value))
                    << "the word alone, as a worker works it out";
                EXPECT_EQ((book.*flag.get)(), value);
                (book.*flag.set)(value);               // again: no toggling back
                EXPECT_EQ(book.status(), expected(start, flag, value));
            }
        }
    }
}

TEST(BookStatus, NamedCases)
{
    struct Row { const char* why; qint64 start; Setter set; bool value; qint64 end; };
    // The end values are written out by hand and do not use expected(), so a mistake in that
    // helper cannot hide here. Clearing bit 1 in 255 gives 254: the bits 64 and 128, which belong
    // to none of the six flags, survive.
    const Row rows[] = {
        {"removable made favourite", 8, &AppBook::setFavorite, true, 16},
        {"favourite and wished made removable", 48, &AppBook::setRemovable, true, 40},
        {"removable made wished", 8, &AppBook::setWished, true, 32},
        {"24 made not favourite", 24, &AppBook::setFavorite, false, 8},
        {"scheduled again", 2, &AppBook::setScheduled, true, 2},
        {"255 not in use", 255, &AppBook::setInUse, false, 254},
        {"in use and finished kept", 1, &AppBook::setFinished, true, 5},
        {"wished then removable keeps both", 32, &AppBook::setRemovable, true, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        AppBook book;
        book.setStatus(row.start);
        (book.*row.set)(row.value);
        EXPECT_EQ(book.status(), row.end);
    }
}

TEST(BookStatus, WholeIntegerIsKeptAsGiven)
{
    AppBook book;
    // setStatus stores the number without applying the coupling. 255 therefore keeps removable
    // beside favourite and wished, a mixture the setters would not leave behind.
    book.setStatus(255);
    EXPECT_EQ(book.status(), 255);
    for (const Flag& flag : kFlags)
        EXPECT_TRUE((book.*flag.get)()) << flag.name;
    book.setStatus(24);                                 // favourite and removable together, set directly
    EXPECT_TRUE(book.favorite());
    EXPECT_TRUE(book.removable());
}

TEST(BookStatus, BitTestAndChange)
{
    OpenBook book;
    // 20 is 16 + 4, so favourite is on. Enabling 8 gives 28 with favourite still set: this step
    // changes bits without the coupling, and doing it twice neither adds 8 again nor toggles it.
    book.setStatus(20);
    book.p_setStatusFlagEnabled(8, true);
    book.p_setStatusFlagEnabled(8, true);
    EXPECT_EQ(book.status(), 28);
    book.p_setStatusFlagEnabled(8, false);
    EXPECT_EQ(book.status(), 20);
    EXPECT_TRUE(book.p_statusFlagEnabled(4));
    // The test asks for an overlap, not for the whole mask: 20 & 12 is 4, which is enough although
    // 8 is missing.
    EXPECT_TRUE(book.p_statusFlagEnabled(4 | 8));        // a bit in common
    EXPECT_FALSE(book.p_statusFlagEnabled(8));
}

TEST(BookStatus, TravelsToTheRecordOnlyThroughResource)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("A"));
    record->setStatus(8);
    OpenBook book(record, false);
    book.setFavorite(true);
    EXPECT_EQ(record->status(), 8);                     // the book changed, not yet the record
    // Asking for the record is what writes the pending status into it. Code that keeps its own
    // pointer to the record sees the old value, here 8, until resource() has been called.
    book.resource();
    EXPECT_EQ(record->status(), 16);
}
