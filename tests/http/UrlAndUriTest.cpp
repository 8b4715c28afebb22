// URL coding and the URI.
#include "http/Helpers.h"
#include "http/URI.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

using namespace HTTP;
using Helpers::UrlPart;

TEST(UrlCoding, Encodes)
{
    struct Row { const char* why; QByteArray in; UrlPart part; const char* out; };
    const Row rows[] = {
        {"blank and ampersand", "a b&c", UrlPart::Path, "a%20b%26c"},
        {"the kept range", "x+y=1/2?z:w;v<u>t", UrlPart::Path, "x+y=1/2?z:w;v<u>t"},
        {"plus in a query value", "C++", UrlPart::Query, "C%2B%2B"},
        {"UTF-8 bytes each escaped", "\xC3\xBC", UrlPart::Path, "%C3%BC"},
        {"underscore, tilde, at", "_~@", UrlPart::Path, "%5F%7E%40"},
        {"percent", "100%", UrlPart::Path, "100%25"},
        {"control bytes", QByteArray("\r\n\0", 3), UrlPart::Path, "%0D%0A%00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(Helpers::urlEncode(QByteArrayView(r.in), r.part), QByteArray(r.out));
    }
    EXPECT_EQ(Helpers::urlEncode(QString::fromUtf8("ü b").toUtf8()), QByteArray("%C3%BC%20b"));
}

TEST(UrlCoding, EncodeOnceKeepsEscapes)
{
    struct Row { const char* in; const char* out; };
    const Row rows[] = {
        {"q=a%20b", "q=a%20b"},
        {"a b", "a%20b"},
        {"100%", "100%25"},          // not an escape: encoded
        {"%4G", "%254G"},
        {"%c3%bc", "%c3%bc"},        // lower-case escapes are escapes too
        {"C++", "C++"},              // wire form: "+" keeps its meaning
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(Helpers::urlEncodeOnce(r.in), QByteArray(r.out));
        EXPECT_EQ(Helpers::urlEncodeOnce(Helpers::urlEncodeOnce(r.in)), QByteArray(r.out));
    }
}

TEST(UrlCoding, Decodes)
{
    struct Row { const char* why; const char* in; UrlPart part; QByteArray out; };
    const Row rows[] = {
        {"a path keeps its plus", "/C++%20Primer.epub", UrlPart::Path, "/C++ Primer.epub"},
        {"a query plus is a blank", "a+b%2Bc", UrlPart::Query, "a b+c"},
        {"lower-case hex", "%41%4a", UrlPart::Path, "AJ"},
        {"UTF-8 bytes", "%C3%BC", UrlPart::Path, "\xC3\xBC"},
        {"broken escape kept", "%4G", UrlPart::Path, "%4G"},
        {"escape of non-hex kept", "%GG", UrlPart::Path, "%GG"},
        {"trailing percent kept", "100%", UrlPart::Path, "100%"},
        {"short trailing escape kept", "a%4", UrlPart::Path, "a%4"},
        {"escaped NUL is a byte", "a%00b", UrlPart::Path, QByteArray("a\0b", 3)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(Helpers::urlDecode(r.in, r.part), r.out);
    }
}

TEST(UrlCoding, DecodingUndoesEncoding)
{
    const QByteArray samples[] = {"C++ Primer.epub", "a b&c=d", "\xC3\xBC/~_@%", QByteArray("\0\x7F\xFF", 3)};
    for (const QByteArray& s : samples) {
        EXPECT_EQ(Helpers::urlDecode(Helpers::urlEncode(QByteArrayView(s)), UrlPart::Path), s);
        EXPECT_EQ(Helpers::urlDecode(Helpers::urlEncode(QByteArrayView(s), UrlPart::Query), UrlPart::Query), s);
    }
}

TEST(Uri, ParsesAndWritesBack)
{
    struct Row {
        const char* why;
        const char* text;
        const char* protocol;
        const char* user;
        const char* password;
        const char* host;
        qint64 port;
        const char* path;
        QList<QByteArray> arguments;
        const char* fragment;
        const char* written;
    };
    const Row rows[] = {
        {"root", "/", "", "", "", "", 80, "/", {}, "", "/"},
        {"empty", "", "", "", "", "", 80, "", {}, "", "/"},
        {"path and query", "/index.html?a=1&b=2", "", "", "", "", 80, "/index.html", {"a=1", "b=2"}, "",
         "/index.html?a=1&b=2"},
        {"full URI", "http://ann:secret@example.org:8080/a/b?x=1#top", "http", "ann", "secret", "example.org",
         8080, "/a/b", {"x=1"}, "top", "http://ann:secret@example.org:8080/a/b?x=1#top"},
        {"port 80 not written", "http://host:80/x", "http", "", "", "host", 80, "/x", {}, "", "http://host/x"},
        {"host alone", "http://host", "http", "", "", "host", 80, "", {}, "", "http://host/"},
        {"escapes stay, written once", "/a?q=a%20b", "", "", "", "", 80, "/a", {"q=a%20b"}, "", "/a?q=a%20b"},
        {"colon in the query is no port", "/a?t=10:30", "", "", "", "", 80, "/a", {"t=10:30"}, "",
         "/a?t=10:30"},
        {"at in the query is no user", "/find?mail=a@b", "", "", "", "", 80, "/find", {"mail=a@b"}, "",
         "/find?mail=a%40b"},
        {"colon in the path is no port", "/a:b", "", "", "", "", 80, "/a:b", {}, "", "/a:b"},
        {"at in the path is no user", "/users/@me", "", "", "", "", 80, "/users/@me", {}, "", "/users/@me"},
        {"authority form with a padded port", "host:08080/x", "", "", "", "host", 8080, "/x", {}, "",
         "host:8080/x"},
        {"asterisk", "*", "", "", "", "", 80, "*", {}, "", "*"},
        {"plus stays in the path", "/C++%20Primer.epub", "", "", "", "", 80, "/C++%20Primer.epub", {}, "",
         "/C++%20Primer.epub"},
        {"IPv6 host", "http://[::1]:8080/x", "http", "", "", "[::1]", 8080, "/x", {}, "", "http://[::1]:8080/x"},
        {"question mark alone", "/a?", "", "", "", "", 80, "/a", {}, "", "/a"},
        {"blanks around the host", "http:// host /x", "http", "", "", "host", 80, "/x", {}, "", "http://host/x"},
        {"mailto", "mailto:ann@example.org?subject=hi", "mailto", "ann", "", "example.org", 80, "", {"subject=hi"},
         "", "mailto:ann@example.org?subject=hi"},
        {"mailto in capitals", "MAILTO:ann@example.org", "mailto", "ann", "", "example.org", 80, "", {}, "",
         "mailto:ann@example.org"},
        {"a port that is no number stays in the host", "host:abc/x", "", "", "", "host:abc", 80, "/x", {}, "",
         "host:abc/x"},
        {"a host that would read as mailto keeps its empty user part", "@mAilto:i", "", "", "", "mAilto:i", 80, "",
         {}, "", "@mAilto:i/"},
        {"so does a host and port", "@mAilto:8", "", "", "", "mAilto", 8, "", {}, "", "@mAilto:8/"},
        {"a host alone named mailto", "mailto.example:81/x", "", "", "", "mailto.example", 81, "/x", {}, "",
         "mailto.example:81/x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const URI uri{QByteArray(r.text)};
        EXPECT_EQ(uri.Protocol, QByteArray(r.protocol));
        EXPECT_EQ(uri.Username, QByteArray(r.user));
        EXPECT_EQ(uri.Password, QByteArray(r.password));
        EXPECT_EQ(uri.FQDN, QByteArray(r.host));
        EXPECT_EQ(uri.Port, r.port);
        EXPECT_EQ(uri.ServerPath, QByteArray(r.path));
        EXPECT_EQ(uri.Arguments, r.arguments);
        EXPECT_EQ(uri.Fragment, QByteArray(r.fragment));
        EXPECT_EQ(uri.toString(), QByteArray(r.written));
        // What is written reads back as the same URI.
        EXPECT_EQ(URI(uri.toString()).toString(), uri.toString());
    }
}

TEST(Uri, DotSegmentsNeverClimbAboveTheRoot)
{
    struct Row { const char* in; const char* path; };
    const Row rows[] = {
        {"/a/../b", "/b"},
        {"/a/..b", "/a/..b"},          // a name, not a dot segment
        {"/../../etc/passwd", "/etc/passwd"},
        {"/a/%2e%2e/%2E%2E/b", "/b"},   // escaped dots are dots
        {"/a/./b/.", "/a/b/"},
        {"/a/b/..", "/a/"},
        {"/..", "/"},
        {"/a//b", "/a//b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(URI(r.in).ServerPath, QByteArray(r.path));
    }
}

TEST(Uri, ArgumentsSetInPlainTextAreEncodedOnce)
{
    URI uri("/search");
    uri.Arguments = {"q=a b", "tag=%C3%BC", "x=1&2"};
    EXPECT_EQ(uri.toString(), QByteArray("/search?q=a%20b&tag=%C3%BC&x=1%262"));
    EXPECT_EQ(URI(uri.toString()).toString(), uri.toString());
}

TEST(Uri, ParentKeepsOnlyThePath)
{
    struct Row { const char* in; const char* parent; };
    const Row rows[] = {
        {"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", "/"}, {"http://host:8080/a/b", "/a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        const URI parent = URI(r.in).parent();
        EXPECT_EQ(parent.toString(), QByteArray(r.parent));
        EXPECT_TRUE(parent.FQDN.isEmpty());
        EXPECT_EQ(parent.Port, 80);
    }
}
