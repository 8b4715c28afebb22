// Status texts, methods, HTTP dates and socket-error texts.
#include "http/HTTP.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTimeZone>

using namespace HTTP;

namespace {

// Tables of literal expectations pin the free functions for status phrases, method names, HTTP
// dates and socket error texts. The table tests loop over rows and name the current row with
// SCOPED_TRACE, so a failure points at its input. The date tests use one overloaded name in both
// directions: dateString writes bytes when given a QDateTime and parses when given a
// QByteArrayView. utc() builds instants with an explicit UTC zone, so the machine's time zone
// cannot shift an expectation.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

} // namespace

TEST(HttpStatus, ReasonPhrasesAndStatusLines)
{
    struct Row { qint64 code; const char* phrase; const char* line; };
    // A code without a phrase of its own gets the common text, but its status line still carries
    // the number: 402 gives "HTTP/1.1 402 Unknown Status Code", and 0 is treated alike.
    const Row rows[] = {
        {200, "OK", "HTTP/1.1 200 OK"},
        {404, "Not Found", "HTTP/1.1 404 Not Found"},
        {416, "Requested Range Not Satisfiable", "HTTP/1.1 416 Requested Range Not Satisfiable"},
        {418, "I'm a teapot", "HTTP/1.1 418 I'm a teapot"},
        {421, "Misdirected Request", "HTTP/1.1 421 Misdirected Request"},
        {511, "Network Authentication Required", "HTTP/1.1 511 Network Authentication Required"},
        {402, "Unknown Status Code", "HTTP/1.1 402 Unknown Status Code"},
        {0, "Unknown Status Code", "HTTP/1.1 0 Unknown Status Code"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(codeToMessage(r.code), QByteArray(r.phrase));
        EXPECT_EQ(replyString(r.code), QByteArray(r.line)); // never a line end
    }
}

TEST(HttpMethod, NamesMapExactlyAsWrittenWithoutTrimming)
{
    struct Row { const char* name; RequestMethod m; };
    // Near misses stand beside the real names: "get", "trace" and "Patch" differ in case, "GET "
    // by one trailing blank. A lookup that folded case or trimmed would turn them into valid
    // methods.
    const Row rows[] = {
        {"GET", RequestMethod::GET},         {"get", RequestMethod::InvalidMethod},
        {"HEAD", RequestMethod::HEAD},       {"POST", RequestMethod::POST},
        {"PUT", RequestMethod::PUT},         {"DELETE", RequestMethod::DELETE},
        {"trace", RequestMethod::InvalidMethod}, {"TRACE", RequestMethod::TRACE},
        {"OPTIONS", RequestMethod::OPTIONS}, {"Patch", RequestMethod::InvalidMethod},
        {"PATCH", RequestMethod::PATCH},     {"CONNECT", RequestMethod::CONNECT},
        {"PROPFIND", RequestMethod::InvalidMethod}, {"", RequestMethod::InvalidMethod},
        {"GET ", RequestMethod::InvalidMethod},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(method(r.name), r.m);
    }
    // Frozen values: messages store them and the server compares them.
    EXPECT_EQ(qint64(RequestMethod::DELETE), 4);
    EXPECT_EQ(qint64(RequestMethod::InvalidMethod), 9);
    EXPECT_EQ(methodName(RequestMethod::DELETE), QByteArray("DELETE"));
    // The invalid method has no placeholder name. Its text is empty.
    EXPECT_TRUE(methodName(RequestMethod::InvalidMethod).isEmpty());
}

TEST(HttpDate, WrittenInGmtInTheRfc1123Form)
{
    struct Row { const char* why; QDateTime date; const char* text; };
    // The weekday and date must be taken after the shift to GMT: 00:30 on 1 January 2021 at +1
    // hour is 23:30 on 31 December 2020, so day, month and year all change. Year 94 is padded to
    // 0094, not read as 1994.
    const Row rows[] = {
        {"the standard's example", utc(1994, 11, 6, 8, 49, 37), "Sun, 06 Nov 1994 08:49:37 GMT"},
        {"an offset is taken back to GMT",
         QDateTime(QDate(2020, 2, 29), QTime(10, 0, 0), QTimeZone(2 * 3600)), "Sat, 29 Feb 2020 08:00:00 GMT"},
        {"a local time crossing midnight",
         QDateTime(QDate(2021, 1, 1), QTime(0, 30, 0), QTimeZone(3600)), "Thu, 31 Dec 2020 23:30:00 GMT"},
        {"four-digit year", utc(94, 11, 6, 8, 49, 37), "Sat, 06 Nov 0094 08:49:37 GMT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(dateString(r.date), QByteArray(r.text));
    }
    EXPECT_TRUE(dateString(QDateTime()).isEmpty());
}

TEST(HttpDate, ReadsTheThreeFormsOrGivesNone)
{
    const QDateTime example = utc(1994, 11, 6, 8, 49, 37);
    struct Row { const char* why; const char* text; QDateTime expected; };
    // A numeric zone is subtracted to reach GMT: 09:49:37 +0100 and 03:49:37 -0500 are both
    // 08:49:37. A default QDateTime as the expectation means that the text must be refused.
    const Row rows[] = {
        {"RFC 1123", "Sun, 06 Nov 1994 08:49:37 GMT", example},
        {"RFC 850", "Sunday, 06-Nov-94 08:49:37 GMT", example},
        {"asctime, one-digit day after two blanks", "Sun Nov  6 08:49:37 1994", example},
        {"asctime, two-digit day", "Wed Nov 16 08:49:37 1994", utc(1994, 11, 16, 8, 49, 37)},
        {"month in lower case", "Sun, 06 nov 1994 08:49:37 GMT", example},
        {"+0100 is one hour", "Sun, 06 Nov 1994 09:49:37 +0100", example},
        {"-0500 is minus five hours", "Sun, 06 Nov 1994 03:49:37 -0500", example},
        {"UTC", "Sun, 06 Nov 1994 08:49:37 UTC", example},
        {"surrounding blanks", "  Sun, 06 Nov 1994 08:49:37 GMT ", example},
        {"RFC 850 far ahead goes back a century", "Monday, 01-Jan-99 00:00:00 GMT", utc(1999, 1, 1, 0, 0, 0)},
        {"month that names none", "Sun, 06 Nox 1994 08:49:37 GMT", QDateTime()},
        {"31 February", "Sun, 31 Feb 1994 08:49:37 GMT", QDateTime()},
        {"hour 24", "Sun, 06 Nov 1994 24:00:00 GMT", QDateTime()},
        {"unknown zone", "Sun, 06 Nov 1994 08:49:37 CEST", QDateTime()},
        {"missing zone", "Sun, 06 Nov 1994 08:49:37", QDateTime()},
        {"missing weekday comma", "Sun 06 Nov 1994 08:49:37 GMT", QDateTime()},
        {"time without seconds", "Sun, 06 Nov 1994 08:49 GMT", QDateTime()},
        {"two-digit year in RFC 1123", "Sun, 06 Nov 94 08:49:37 GMT", QDateTime()},
        {"empty", "", QDateTime()},
        {"words", "yesterday at noon", QDateTime()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QDateTime read = dateString(QByteArrayView(r.text));
        // Validity is compared for each row, the instant just for rows that expect one. Epoch
        // seconds leave the zone of the result out of the comparison.
        EXPECT_EQ(read.isValid(), r.expected.isValid());
        if (r.expected.isValid()) {
            EXPECT_EQ(read.toSecsSinceEpoch(), r.expected.toSecsSinceEpoch());
        }
    }
}

TEST(HttpDate, TwoDigitYearsFollowTheFiftyYearRule)
{
    // The rule is relative to today, so the years come from the clock. In 2030, ahead is 40 and
    // reads as 2040, while behind is 90: 2090 would be sixty years off, so 1990 is expected.
    const int thisYear = QDate::currentDate().year();
    const int ahead = (thisYear + 10) % 100;  // ten years ahead: this century
    const int behind = (thisYear + 60) % 100; // sixty years ahead: the century before
    // A one-digit year is padded, 5 to "05", because this form takes two digits. "Monday" is
    // written whatever the year, so the parser must not hold the weekday against the date.
    const auto yearOf = [](int twoDigits) {
        const QByteArray text = "Monday, 01-Jan-" + QByteArray::number(twoDigits).rightJustified(2, '0')
            + " 00:00:00 GMT";
        return dateString(QByteArrayView(text)).date().year();
    };
    EXPECT_EQ(yearOf(ahead), thisYear + 10);
    EXPECT_EQ(yearOf(behind), thisYear + 60 - 100);
}

TEST(HttpDate, WrittenDatesReadBack)
{
    const QDateTime date = utc(2024, 7, 9, 23, 5, 1);
    // Equality holds because the date has whole seconds; the text has no room for fractions.
    EXPECT_EQ(dateString(QByteArrayView(dateString(date))), date);
}

TEST(HttpSocketError, OneLinePerCode)
{
    // 102 and 105 have texts of their own. 104 and -3 share the general one, and the number is
    // printed as given, sign included.
    EXPECT_EQ(formatSocketError(102), QByteArray("socket error 102: Disconnected."));
    EXPECT_EQ(formatSocketError(105), QByteArray("socket error 105: That port number is already in use."));
    EXPECT_EQ(formatSocketError(104), QByteArray("socket error 104: System error code."));
    EXPECT_EQ(formatSocketError(-3), QByteArray("socket error -3: System error code."));
}
