// What requests and responses share: headers, cookies, method names, the
// content type, the expiry, the byte range and the session id.
#include "http/Request.h"
#include "http/Response.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace HTTP;

// Real Request and Response objects are driven through the interface they share, and the tests
// check where each value ends up. setHeader does not store every name as a line: cookie headers
// become cookies and Accept adds to a list of types, which is why header counts are checked beside
// the getters. Expiry and range live in the header text and are read back from it. The content
// type and the session id are kept once they have been asked for, so the order of calls matters in
// those tests.
TEST(Message, FreshMessage)
{
    Request r(true);
    EXPECT_EQ(r.method(), RequestMethod::GET);
    EXPECT_EQ(r.methodName(), QByteArray("GET"));
    EXPECT_EQ(r.headers().count(), 0);
    // Both calls must give the same object. Other tests change the message through headers(),
    // which would be lost on a copy.
    EXPECT_EQ(&r.headers(), &r.headers());
    EXPECT_TRUE(r.sessionID().isEmpty());
}

TEST(Message, SetHeaderReplacesEveryLineOfThatName)
{
    Response r;
    r.setHeader("X-A", "1");
    // appendHeader adds a second line under the same name, so the next setHeader has two lines to
    // replace with one. It spells the name in lower case to show that case does not matter.
    r.headers().appendHeader("X-A", "1b");
    r.setHeader("x-a", "2");
    EXPECT_EQ(r.headers().count(), 1);
    EXPECT_EQ(r.getHeader("X-A"), QByteArray("2"));
    r.removeHeader("X-A");
    EXPECT_FALSE(r.hasHeader("x-a"));
    r.removeHeader("X-A"); // nothing to remove
    EXPECT_TRUE(r.getHeader("X-A").isEmpty());
}

TEST(Message, SetHeaderRefusesInjection)
{
    Response r;
    // A line break in the value would end the header and start another one. The whole value is
    // refused, not cut at the break, and the counts below show that nothing was stored.
    EXPECT_FALSE(r.setHeader("Location", "/ok\r\nSet-Cookie: evil=1"));
    EXPECT_FALSE(r.setHeader("Bad Name", "x"));
    // Set-Cookie goes to the cookie list instead of the header lines, so its refusal needs a check
    // of its own.
    EXPECT_FALSE(r.setHeader("Set-Cookie", "a=1\r\nX: y"));
    EXPECT_EQ(r.headers().count(), 0);
    EXPECT_EQ(r.headers().cookieCount(), 0);
    // A semicolon starts an attribute in cookie text. setCookie takes a bare value and refuses it,
    // whereas setHeader("Set-Cookie", ...) expects attributes and parses them.
    EXPECT_FALSE(r.setCookie("id", "1; Domain=evil.example"));
    EXPECT_FALSE(r.setCookie("id\r\n", "1"));
    EXPECT_EQ(r.headers().cookieCount(), 0);
}

TEST(Message, CookieHeadersBecomeCookies)
{
    Response r;
    // Blanks around the name and the value are dropped, and the cookie is found whatever the case
    // of its name.
    EXPECT_TRUE(r.setHeader("Set-Cookie", " id = 42 "));
    EXPECT_TRUE(r.getHeader("Set-Cookie").isEmpty());
    EXPECT_EQ(r.getCookie("ID"), QByteArray("42"));

    // A Set-Cookie text keeps its attributes as attributes.
    EXPECT_TRUE(r.setHeader("Set-Cookie", "id=43; Path=/books; Secure"));
    // The second Set-Cookie replaced the first of the same name, so the count stays at one. The
    // assertion also guards the index used next.
    ASSERT_EQ(r.headers().cookieCount(), 1);
    EXPECT_EQ(r.headers().cookie(0).toString(), QByteArray("id=43; path=/books; secure"));

    Request q(true);
    EXPECT_TRUE(q.setHeader("Cookie", "a=1; b=2"));
    EXPECT_EQ(q.getCookie("a"), QByteArray("1"));
    EXPECT_EQ(q.getCookie("b"), QByteArray("2"));
}

TEST(Message, AcceptHeadersAddTypes)
{
    Request r(true);
    // Unlike other headers, a second Accept does not replace the first: two types and then one
    // more make three, and no header line is kept.
    r.setHeader("Accept", "text/html, */*;q=0.5");
    r.setHeader("Accept", "image/png");
    EXPECT_EQ(r.headers().AcceptableTypes.size(), 3);
    EXPECT_EQ(r.headers().count(), 0);
}

TEST(Message, CookiesByName)
{
    Request r(true);
    // Index -1 appends without looking for the name, which lets "s" and "S" stand side by side.
    // Lookup then takes the later one, "new".
    r.headers().setCookie(-1, Cookie("s", "old"));
    r.headers().setCookie(-1, Cookie("x", "1"));
    r.headers().setCookie(-1, Cookie("S", "new"));
    EXPECT_EQ(r.getCookie("s"), QByteArray("new"));
    r.setCookie("s", "one");
    // Setting by name clears both spellings, leaving "x" first and the new "s" at index 1.
    ASSERT_EQ(r.headers().cookieCount(), 2);
    EXPECT_EQ(r.headers().cookie(1).value(), QByteArray("one"));
    r.removeCookie("S");
    EXPECT_EQ(r.headers().cookieCount(), 1);

    // A cookie set to an empty value counts as absent.
    r.setCookie("empty", "");
    EXPECT_FALSE(r.hasCookie("empty"));
    EXPECT_TRUE(r.getCookie("empty").isEmpty());
}

TEST(Message, MethodNames)
{
    Request r(true);
    r.setMethodName("PATCH");
    EXPECT_EQ(r.method(), RequestMethod::PATCH);
    EXPECT_EQ(r.methodName(), QByteArray("PATCH"));
    // Method names are case-sensitive: "get" is a method of its own, kept as written.
    r.setMethodName("get");
    EXPECT_EQ(r.method(), RequestMethod::InvalidMethod);
    EXPECT_EQ(r.methodName(), QByteArray("get"));
    // A name outside the enumeration compares as InvalidMethod but keeps its text, so code that
    // needs to know which method was asked for must read methodName().
    r.setMethodName("MKCOL");
    EXPECT_EQ(r.method(), RequestMethod::InvalidMethod);
    EXPECT_EQ(r.methodName(), QByteArray("MKCOL"));
    // Setting the enumerator must also drop the kept text, or the name would still be "MKCOL".
    r.setMethod(RequestMethod::CONNECT);
    EXPECT_EQ(r.methodName(), QByteArray("CONNECT"));

    Response fresh;
    fresh.setMethod(RequestMethod::InvalidMethod);
    EXPECT_TRUE(fresh.methodName().isEmpty());
}

TEST(Message, ContentTypeFromThePathIsKept)
{
    Response r;
    // A path that ends in a slash has no file name to take a type from.
    r.Path = URI("/books/");
    EXPECT_EQ(r.mimeType().toString(), QByteArray("application/octet-stream"));

    Response page;
    page.Path = URI("/a/b.html?x=1");
    EXPECT_EQ(page.mimeType().toString(), QByteArray("text/html"));
    page.Path = URI("/a/b.png");
    EXPECT_EQ(page.mimeType().toString(), QByteArray("text/html")); // derived once, then kept
    // Clearing the type is what makes the next call derive it again, now from the .png path.
    page.setMIMEType(std::nullopt);
    EXPECT_EQ(page.mimeType().toString(), QByteArray("image/png"));

    Response noPath; // nothing to derive from: application/octet-stream, no failure
    EXPECT_EQ(noPath.mimeType().toString(), QByteArray("application/octet-stream"));

    Response typed("HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n\r\n");
    EXPECT_FALSE(typed.hasMIMEType()); // a received header is not read into it
}

TEST(Message, ExpiresLivesInTheHeader)
{
    Response r;
    r.setExpires(QDateTime());
    EXPECT_FALSE(r.hasHeader("Expires"));
    // 09:49:37 at one hour ahead is written as 08:49:37 GMT.
    r.setExpires(QDateTime(QDate(1994, 11, 6), QTime(9, 49, 37), QTimeZone(3600)));
    EXPECT_EQ(r.getHeader("Expires"), QByteArray("Sun, 06 Nov 1994 08:49:37 GMT"));
    EXPECT_EQ(r.expires().toSecsSinceEpoch(), 784111777);
    // A header can be present and still give no valid expiry. Setting an invalid date afterwards
    // removes the line itself.
    r.setHeader("Expires", "0");
    EXPECT_FALSE(r.expires().isValid());
    r.setExpires(QDateTime());
    EXPECT_FALSE(r.hasHeader("Expires"));
}

TEST(Message, RangePositionsAsWritten)
{
    struct Row { const char* header; qint64 start; qint64 end; };
    // These are the numbers as written, with -1 for one that is missing. The end is inclusive, and
    // in "bytes=-500" the 500 is a length counted from the end, not a position. Of several ranges
    // the first is given.
    const Row rows[] = {
        {"bytes=100-200", 100, 200}, {"bytes=500-", 500, -1}, {"bytes=-500", -1, 500},
        {"bytes=0-99, 200-299", 0, 99}, {"bytes", -1, -1}, {"bytes=x-y", -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.header);
        Request q(true);
        q.setHeader("Range", r.header);
        EXPECT_EQ(q.rangeStart(), r.start);
        EXPECT_EQ(q.rangeEnd(), r.end);
    }
    Request q(true);
    EXPECT_EQ(q.rangeStart(), -1);
    q.setRangeStart(7);
    EXPECT_EQ(q.getHeader("Range"), QByteArray("bytes=7-"));
    // Setting one end rewrites the header and keeps the other: "bytes=7-" becomes "bytes=7-999".
    q.setRangeEnd(999);
    EXPECT_EQ(q.getHeader("Range"), QByteArray("bytes=7-999"));
}

TEST(Message, ByteRangesFollowHttp)
{
    struct Row { const char* header; qint64 total; bool ok; qint64 start; qint64 end; };
    // resolve() gives a half-open span, so "bytes=0-99" ends at 100. A start beyond the length
    // fails, but an end or suffix beyond it clamps, even when the number does not fit 64 bits.
    // 9223372036854775807 does fit, yet adding one for the exclusive end would overflow. The long
    // run of zeros before 12 shows that the digit count alone must not decide.
    const Row rows[] = {
        {"", 1000, true, 0, 1000},                 // no header: the whole
        {"bytes=0-99", 1000, true, 0, 100},        // the end is inclusive
        {"bytes=500-", 1000, true, 500, 1000},     // to the end
        {"bytes=-500", 1000, true, 500, 1000},     // the last 500
        {"bytes=-5000", 1000, true, 0, 1000},      // more than there is
        {"bytes=900-2000", 1000, true, 900, 1000}, // the end clamps
        {"bytes=999-999", 1000, true, 999, 1000},
        {"BYTES = 1-2", 1000, true, 1, 3},
        {"bytes=0-99, 200-299", 1000, true, 0, 100},
        {"bytes=1000-", 1000, false, 0, 0},        // starts past the end
        {"bytes=5-2", 1000, false, 0, 0},          // impossible
        {"bytes=-0", 1000, false, 0, 0},           // empty
        {"bytes=", 1000, false, 0, 0},
        {"bytes=abc", 1000, false, 0, 0},
        {"bytes=-1", 0, false, 0, 0},              // nothing to take from
        {"bytes=99999999999999999999-", 1000, false, 0, 0},
        {"bytes=0-18446744073709551615", 1000, true, 0, 1000},   // a last position past any length clamps
        {"bytes=0-9223372036854775807", 1000, true, 0, 1000},
        {"bytes=000000000000000000000012-15", 1000, true, 12, 16},
        {"bytes=-99999999999999999999", 1000, true, 0, 1000},
        {"pages=1-2", 1000, true, 0, 1000},        // another unit is ignored
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.header);
        Request q(true);
        if (*r.header)
            q.setHeader("Range", r.header);
        // No row expects -7, so an output left unwritten on success shows up as a mismatch.
        qint64 start = -7;
        qint64 end = -7;
        EXPECT_EQ(q.byteRange().resolve(r.total, &start, &end), r.ok);
        if (r.ok) {
            EXPECT_EQ(start, r.start);
            EXPECT_EQ(end, r.end);
        }
    }
}

TEST(Message, RangeSetsGiveTheirPartsInTheOrderAsked)
{
    using Spans = QList<ByteRange::Span>;
    // Seventeen ranges from 0-1 to 160-161, with gaps between them and inside the 1000 bytes, so
    // their number alone can bring back the whole. The trailing comma adds an empty member, which
    // is skipped.
    QByteArray seventeen = "bytes=";
    for (int i = 0; i < 17; ++i)
        seventeen += QByteArray::number(i * 10) + '-' + QByteArray::number(i * 10 + 1) + ',';
    struct Row { const char* why; QByteArray header; qint64 total; Spans spans; };
    // An empty list means that no range can be met, which differs from {0, 0}, the whole of an
    // empty resource. Ranges overlap when they share a byte: 0-9 and 9-19 share byte 9, and -5 of
    // 1000 starts at 995, the last byte of 990-995. 0-9 and 10-19 merely touch.
    const Row rows[] = {
        {"no header: the whole", "", 1000, {{0, 1000}}},
        {"one range", "bytes=0-99", 1000, {{0, 100}}},
        {"two, as asked", "bytes=500-, 0-9", 1000, {{500, 1000}, {0, 10}}},
        {"adjacent ranges do not overlap", "bytes=0-9,10-19", 1000, {{0, 10}, {10, 20}}},
        {"one past the end is left out", "bytes=2000-,-10", 1000, {{990, 1000}}},
        {"none can be met", "bytes=2000-,3000-3001", 1000, {}},
        {"an unreadable member spoils the set", "bytes=0-1,x", 1000, {}},
        {"empty members are skipped", "bytes=,0-0,", 1000, {{0, 1}}},
        {"overlapping: the whole", "bytes=0-9,9-19", 1000, {{0, 1000}}},
        {"a suffix over a range: the whole", "bytes=990-995,-5", 1000, {{0, 1000}}},
        {"more than sixteen: the whole", seventeen, 1000, {{0, 1000}}},
        {"an empty resource, whole", "", 0, {{0, 0}}},
        {"an empty resource, a range", "bytes=0-", 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ByteRange::fromHeader(r.header).spans(r.total), r.spans);
    }
}

TEST(Message, SessionIdComesFromTheCookieOnce)
{
    Request r(true);
    r.setCookie("SessionID", "abc");
    // This first call reads the cookie and keeps the id, so removing the cookie below does not
    // change the answer.
    EXPECT_EQ(r.sessionID(), QByteArray("abc"));
    r.removeCookie("SessionID");
    EXPECT_EQ(r.sessionID(), QByteArray("abc"));
    r.setSessionID(QByteArray());
    EXPECT_TRUE(r.sessionID().isEmpty());
}
