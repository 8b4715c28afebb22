// Cookies and the header block.
#include "http/Cookie.h"
#include "http/Headers.h"
#include "http/RequestFraming.h"
#include "http/ServerLimits.h"
#include "http/TextScan.h"

#include "core/ZNTException.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace HTTP;

// The text is cut at each semicolon, and the first piece is split at its first "=", so "a=b=c"
// gives the value "b=c". Quotes do not protect a semicolon: "a=\"x;y\"" ends the value after the
// x. If the first piece has no "=", the whole text is given up and the cookie stays empty.
TEST(Cookie, ParsesCookieStrings)
{
    // port is -1 when no Port attribute was given and 0 when one was given that is no number, so
    // the two cases can be told apart. secure and httpOnly depend on the attribute being present,
    // not on its value: "secure=no" still sets Secure.
    struct Row {
        const char* why;
        const char* text;
        const char* name;
        const char* value;
        const char* path;
        qint64 port;
        bool secure;
        bool httpOnly;
    };
    const Row rows[] = {
        {"empty", "", "", "", "", -1, false, false},
        {"first piece without =: nothing more is read", "flag; Path=/", "", "", "", -1, false, false},
        {"value keeps further =", "a=b=c", "a", "b=c", "", -1, false, false},
        {"first piece not trimmed", " a = b ; Path=/", " a ", " b ", "/", -1, false, false},
        {"attributes in any case", "a=b; PATH=/x; secure=no; HttpOnly", "a", "b", "/x", -1, true, true},
        {"port that is no number", "a=b; Port=abc", "a", "b", "", 0, false, false},
        {"port", "a=b; Port=8080", "a", "b", "", 8080, false, false},
        {"quotes have no meaning", "a=\"x;y\"; Path=/", "a", "\"x", "/", -1, false, false},
        {"empty pieces accepted", "a=b;; ;Path=/p;", "a", "b", "/p", -1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Cookie c = Cookie::fromString(r.text);
        EXPECT_EQ(c.name(), QByteArray(r.name));
        EXPECT_EQ(c.value(), QByteArray(r.value));
        EXPECT_EQ(c.Path, QByteArray(r.path));
        EXPECT_EQ(c.Port, r.port);
        EXPECT_EQ(c.Secure, r.secure);
        EXPECT_EQ(c.httpOnly, r.httpOnly);
    }
}

// Attribute names lose the blanks before them but not those after. "Path =/" is therefore stored
// under "Path " with its blank and leaves the Path field empty.
TEST(Cookie, OtherAttributesGoToExtraParams)
{
    const Cookie c = Cookie::fromString("a=b; Max-Age=60; Path =/");
    EXPECT_EQ(c.extraParams().value(QStringLiteral("Max-Age")).toString(), QStringLiteral("60"));
    EXPECT_EQ(c.extraParams().value(QStringLiteral("Path ")).toString(), QStringLiteral("/"));
    EXPECT_TRUE(c.Path.isEmpty());
    // Extra attributes are kept for reading but are not written out by toString().
    EXPECT_EQ(c.toString(), QByteArray("a=b"));

    Cookie copy = c; // copies do not share their extra attributes
    copy.extraParams().setValue(QStringLiteral("Max-Age"), QStringLiteral("1"));
    EXPECT_EQ(c.extraParams().value(QStringLiteral("Max-Age")).toString(), QStringLiteral("60"));
    // A cookie built from a name and a value must have its parameter object from the start, so
    // callers can set values on it without creating it first.
    EXPECT_FALSE(Cookie("a", "b").extraParams().isNull());
}

TEST(Cookie, ExpiryIsReadAndWrittenOnlyWhenFuture)
{
    // A fixed time is handed to toString(), so the result does not depend on the clock of the
    // machine running the test.
    const QDateTime now(QDate(2024, 1, 1), QTime(12, 0, 0), QTimeZone::utc());
    Cookie c = Cookie::fromString("id=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT; path=/; secure");
    ASSERT_TRUE(c.Expires.isValid());
    EXPECT_EQ(c.toString(now), QByteArray("id=1; expires=Wed, 09 Jun 2100 10:18:14 GMT; path=/; secure"));
    // An expiry equal to the given time no longer counts as future and is left out; the rest of
    // the cookie is still written.
    c.Expires = now;
    EXPECT_EQ(c.toString(now), QByteArray("id=1; path=/; secure"));

    // A later Expires that cannot be read clears the earlier valid date instead of leaving it in
    // force.
    const Cookie cleared = Cookie::fromString("id=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT; Expires=soon");
    EXPECT_FALSE(cleared.Expires.isValid());
}

// The order of the text is fixed and does not follow the order of assignment: port is set last
// here but is written between path and secure. Setting Domain and httpOnly does not change the
// expected text.
TEST(Cookie, WritesItsAttributesInOrder)
{
    Cookie c("theme", "dark");
    c.Path = "/";
    c.Secure = true;
    c.Domain = "example.org";
    c.httpOnly = true;
    EXPECT_EQ(c.toString(), QByteArray("theme=dark; path=/; secure"));
    c.Port = 8080;
    EXPECT_EQ(c.toString(), QByteArray("theme=dark; path=/; port=8080; secure"));
}

// The two cookies differ in name, value, httpOnly and the case of the path, and still count as the
// same origin. A difference in Secure alone is enough to part them.
TEST(Cookie, OriginCompareLooksAtDomainPathPortAndSecure)
{
    Cookie a("a", "1");
    Cookie b("b", "2");
    a.Path = "/A";
    b.Path = "/a";
    b.httpOnly = true;
    EXPECT_TRUE(a.originCompare(b));
    b.Secure = true;
    EXPECT_FALSE(a.originCompare(b));
}

// A line that breaks a rule is dropped by itself and the reading goes on with the next one, which
// is why "C: 3" survives in several rows. Names keep their case, and repeated names stay as
// separate entries in their order.
TEST(Headers, ReadsHeaderSections)
{
    // text is a QByteArray so that a row can hold a NUL. That row gives its length, 12, because
    // the array would otherwise end at the NUL and the case would not be tested.
    struct Row { const char* why; QByteArray text; QList<std::pair<QByteArray, QByteArray>> headers; };
    const Row rows[] = {
        {"empty", "", {}},
        {"no blank after the colon", "Content-Length:12", {{"Content-Length", "12"}}},
        {"blank after the colon", "Content-Length: 12", {{"Content-Length", "12"}}},
        {"value keeps further colons", "X-Note: a: b", {{"X-Note", "a: b"}}},
        {"folded lines are dropped", "X-A: 1\r\n  more words\r\n X-B: 2", {{"X-A", "1"}}},
        {"a lone LF ends no line and is refused", "A: 1\nB: 2\r\nC: 3", {{"C", "3"}}},
        {"a lone CR is refused", "A: 1\rB: 2\r\nC: 3", {{"C", "3"}}},
        {"NUL is refused", QByteArray("A: 1\0x\r\nC: 3", 12), {{"C", "3"}}},
        {"blank before the colon is refused", "Host : evil\r\nHost: good", {{"Host", "good"}}},
        {"two of one name both kept", "X-A: 1\r\nx-a: 2", {{"X-A", "1"}, {"x-a", "2"}}},
        {"lines without colon dropped", "GET / HTTP/1.1\r\nA: 1", {{"A", "1"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Headers h(r.text);
        // This has to stop the test on a mismatch, since the loop below runs to h.count() and
        // would index past the end of the expected list.
        ASSERT_EQ(h.count(), r.headers.size());
        for (qsizetype i = 0; i < h.count(); ++i) {
            EXPECT_EQ(h.name(i), r.headers[i].first);
            EXPECT_EQ(h.value(i), r.headers[i].second);
        }
    }
}

// A Cookie line gives one cookie per piece that has an "=". In "a=1; b=2;; c; d=" the empty piece
// and "c" are skipped, while "d=" stays with an empty value. With "t=x=y" and the Set-Cookie line
// that makes five, and Host is the one line left in the plain list.
TEST(Headers, CookieAndAcceptLinesAreKeptApart)
{
    const Headers h("Host: x\r\ncookie: a=1; b=2;; c; d=\r\nCookie: t=x=y\r\nAccept: text/html\r\n"
                    "Accept: image/*;q=0.5\r\nSet-Cookie: id=1; Path=/");
    EXPECT_EQ(h.count(), 1);
    EXPECT_FALSE(h.hasHeader("Accept"));
    ASSERT_EQ(h.cookieCount(), 5);
    const char* expected[][2] = {{"a", "1"}, {"b", "2"}, {"d", ""}, {"t", "x=y"}, {"id", "1"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h.cookie(i).name(), QByteArray(expected[i][0]));
        EXPECT_EQ(h.cookie(i).value(), QByteArray(expected[i][1]));
    }
    // In a Set-Cookie line the pieces after the first are attributes, so Path belongs to the
    // cookie "id" and does not become a cookie of its own.
    EXPECT_EQ(h.cookie(4).Path, QByteArray("/"));
    // Several Accept lines feed one list, in the order of the lines.
    ASSERT_EQ(h.AcceptableTypes.size(), 2);
    EXPECT_EQ(h.AcceptableTypes[1].toString(), QByteArray("image/*; q=0.5"));
    // Reading a cookie outside the range throws on both sides, unlike removeCookie(), which
    // ignores such an index.
    EXPECT_THROW(h.cookie(5), ZNTCoreLib::ZNTException);
    EXPECT_THROW(h.cookie(-1), ZNTCoreLib::ZNTException);
}

// The flag picks the form of the cookies: true writes Set-Cookie with attributes, as a response
// does, and false writes Cookie with name and value alone, as a request does. Without an argument,
// cookies and accepted types are both left out. No form ends with a line break.
TEST(Headers, WritesBothForms)
{
    Headers h;
    EXPECT_TRUE(h.source(true).isEmpty());
    ASSERT_TRUE(h.appendHeader("Content-Type", "text/html"));
    Cookie c("theme", "dark");
    c.Path = "/";
    // The index -1 appends instead of replacing.
    h.setCookie(-1, c);
    h.AcceptableTypes = ContentType::parseTypes("text/html,*/*;q=0.5");
    EXPECT_EQ(h.source(true),
              QByteArray("Content-Type: text/html\r\nSet-Cookie: theme=dark; path=/\r\nAccept: text/html,*/*; q=0.5"));
    EXPECT_EQ(h.source(false),
              QByteArray("Content-Type: text/html\r\nCookie: theme=dark\r\nAccept: text/html,*/*; q=0.5"));
    EXPECT_EQ(h.source(), QByteArray("Content-Type: text/html"));
}

// Names are checked as well as values, because a line break in either would start a new header
// line. A refused call returns false and stores nothing, so the count is still 0 at the end.
TEST(Headers, RefusesInjectedLines)
{
    Headers h;
    EXPECT_FALSE(h.appendHeader("X-A", "1\r\nSet-Cookie: evil=1"));
    EXPECT_FALSE(h.setHeader("X-A", "1\nX-B: 2"));
    // The length is given so that the NUL is part of the value; a plain literal would stop before
    // it.
    EXPECT_FALSE(h.setHeader("X-A", QByteArray("1\0", 2)));
    EXPECT_FALSE(h.setHeader("X-A: 1\r\nX-B", "2"));
    EXPECT_FALSE(h.setHeader("", "2"));
    EXPECT_EQ(h.count(), 0);

    // A cookie whose fields were set by code never breaks a line either.
    Cookie c("id", "1");
    c.Path = "/\r\nX-Evil: 1";
    h.setCookie(-1, c);
    // The expected block is empty: the bad path costs the whole cookie, not just its path
    // attribute.
    EXPECT_TRUE(h.source(true).isEmpty());
}

// The client's header reader and the server's request framing must see the
// same value in the same line: blanks and tabs around it are optional white
// space and go; any other byte stays, and a length that keeps one is refused.
TEST(Headers, ValuesAreTrimmedAsTheRequestFramingTrimsThem)
{
    struct Row { const char* why; QByteArray raw; QByteArray value; };
    // The no-break space row is written as two literals because a hex escape takes in all hex
    // digits that follow, so the 5 would become part of it.
    const Row rows[] = {
        {"bare", "5", "5"},
        {"blanks", "   5  ", "5"},
        {"tabs", "\t5\t\t", "5"},
        {"blanks and tabs mixed", " \t 5\t ", "5"},
        {"vertical tab kept", "\v5", "\v5"},
        {"form feed kept", "5\f", "5\f"},
        {"no-break space kept", "\xa0" "5", "\xa0" "5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(TextScan::trimmedBlanks(r.raw), r.value);

        const Headers h("Content-Length:" + r.raw);
        EXPECT_EQ(h.value("Content-Length"), r.value);

        // The same raw bytes go into a complete request head, so the framing code is tested on
        // exactly what Headers was given above.
        const RequestFraming framing = RequestFraming::read(
            "POST / HTTP/1.1\r\nHost: a\r\nContent-Length:" + r.raw + "\r\n\r\n", ServerLimits{});
        // Values that trim to "5" must be accepted with status 0 and length 5. One that keeps an
        // extra byte, such as "\v5", gives status 400 and a length of 0.
        const bool plainLength = r.value == "5";
        EXPECT_EQ(framing.errorStatus, plainLength ? 0 : 400);
        EXPECT_EQ(framing.contentLength, plainLength ? 5 : 0);
    }
}

TEST(Headers, LineEndsAreFoundWhereTheyAre)
{
    // Heads are cut into lines at CR LF: a CR alone, a CR last or an LF
    // alone ends no line.
    struct Row { QByteArray text; qsizetype from; };
    // The awkward cases are runs of CR and starts in the middle of a pair. "\r\r\n" must be found
    // at 1, so a CR that follows another CR may not be skipped. In "a\r\nb\r\n" a search from 4
    // finds 4, but one from 5 begins on the LF and finds nothing.
    const Row rows[] = {
        {"", 0},          {"\r", 0},         {"\n", 0},          {"\r\n", 0},
        {"\r\n", 1},      {"\r\n", 2},       {"a\rb\r\n", 0},     {"\r\r\n", 0},
        {"\n\r", 0},      {"abc\r", 0},       {"a\r\nb\r\n", 1},   {"a\r\nb\r\n", 4},
        {"a\r\nb\r\n", 5}, {"a\r\nb\r\n", 6},   {"\r\r\r\r\n\n", 2},
    };
    for (const Row& r : rows) {
        // Percent-encoding shows CR and LF as %0D and %0A in a failure message, where the raw
        // bytes would be invisible.
        SCOPED_TRACE(r.text.toPercentEncoding().toStdString() + " from " + std::to_string(r.from));
        // The plain QByteArray search serves as the reference, including its -1 when there is no
        // match.
        EXPECT_EQ(TextScan::indexOfCrLf(r.text, r.from), r.text.indexOf("\r\n", r.from));
    }
}

// An index in range replaces and any other index appends: with two cookies held, index 7 puts "d"
// at 2 and leaves no gap. Removing outside the range does nothing, and removing the first cookie
// moves the others down by one.
TEST(Headers, CookieAssignment)
{
    Headers h;
    h.setCookie(-1, Cookie("a", "1"));
    h.setCookie(-1, Cookie("b", "2"));
    h.removeCookie(5);
    EXPECT_EQ(h.cookieCount(), 2);
    h.setCookie(1, Cookie("c", "3"));
    EXPECT_EQ(h.cookie(1).name(), QByteArray("c"));
    h.setCookie(7, Cookie("d", "4"));
    EXPECT_EQ(h.cookie(2).name(), QByteArray("d"));
    h.removeCookie(0);
    EXPECT_EQ(h.cookie(0).name(), QByteArray("c"));

    Headers read("Set-Cookie: id=1; Path=/; Secure");
    EXPECT_EQ(read.source(false), QByteArray("Cookie: id=1")); // the request form has no attributes
    // Deleting all headers has to clear the cookies too, although they are kept apart from the
    // plain list.
    read.deleteAllHeaders();
    EXPECT_EQ(read.cookieCount(), 0);
}
