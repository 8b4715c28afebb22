/*
 * Checks which texts are read as a publication date and how much of it is kept. An accepted text
 * comes back as a year, a month or a day, with any time of day cut off, and anything else must
 * give no date instead of a guess.
 */
#include "ebook/record/PublicationDate.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using ZNTEBookLib::PublicationDate;

TEST(PublicationDate, KeepsThePrecisionGiven)
{
    struct Row { const char* why; const char* in; const char* out; PublicationDate::Precision precision; };
    const Row rows[] = {
        {"year", "1951", "1951", PublicationDate::Precision::Year},
        {"month", "1951-05", "1951-05", PublicationDate::Precision::Month},
        {"day", "1951-05-31", "1951-05-31", PublicationDate::Precision::Day},
        {"blanks around", "  1951-05-31\n", "1951-05-31", PublicationDate::Precision::Day},
        {"date-time with offset: the day written", "1951-05-31T22:00:00+00:00", "1951-05-31", PublicationDate::Precision::Day},
        {"date-time in UTC", "2012-01-01T12:00:00Z", "2012-01-01", PublicationDate::Precision::Day},
        {"date-time with fraction", "2023-02-11T09:12:45.123456+00:00", "2023-02-11", PublicationDate::Precision::Day},
        {"SQL date-time", "2001-09-09 01:46:40", "2001-09-09", PublicationDate::Precision::Day},
        {"minutes only", "2001-09-09T01:46", "2001-09-09", PublicationDate::Precision::Day},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<PublicationDate> date = PublicationDate::parse(QString::fromUtf8(r.in));
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(date);
        EXPECT_EQ(date->text(), QString::fromUtf8(r.out));
        EXPECT_EQ(date->precision(), r.precision);
    }
    // A date without a day starts on the first of its month, so "1951-05" gives 1 May 1951.
    EXPECT_EQ(PublicationDate::parse(QStringLiteral("1951-05"))->firstDay(), QDate(1951, 5, 1));
}

// The whole text has to fit: "1951-02-30" has the right shape but is no calendar day, "1951-5-31"
// lacks a leading zero, and "1951-05-31 and more" has text left over.
TEST(PublicationDate, UnreadableDatesAreNoDate)
{
    const char* rows[] = {
        "", "   ", "sometime in spring", "51", "1951-13", "1951-00", "1951-02-30", "0000",
        "1951-05-31T25:00", "1951-05-31 and more", "31/05/1951", "1951-5-31",
        "0101-01-01T00:00:00+00:00", "0101-01-01", // the marker of an undefined date
        "\u0661\u0669\u0665\u0661",                 // digits of another script
    };
    for (const char* in : rows) {
        SCOPED_TRACE(in);
        EXPECT_FALSE(PublicationDate::parse(QString::fromUtf8(in)));
    }
    EXPECT_FALSE(PublicationDate::fromDate(QDate()));
    // 2020 is a leap year, so 29 February is valid and is written with two-digit parts.
    EXPECT_EQ(PublicationDate::fromDate(QDate(2020, 2, 29))->text(), QStringLiteral("2020-02-29"));
}
