// Paths: every attempt to leave the served folder is refused, whatever its
// spelling, and links that lead out are not followed out.
#include "ServerHarness.h"

#include "http/FolderServer.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace HTTP;

// The secret lies next to the served folder and is asked for by one spelling after another. A
// target whose path is unacceptable in itself gets 400. One that is well formed but resolves
// through a link to something outside gets 404, as if nothing were there.
TEST(ServerPaths, TraversalAttemptsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The served folder is one level down, so that a single step up reaches a file that really
    // exists. Without it, the 404 rows would also pass when the links simply led nowhere.
    const QString www = dir.path() + QStringLiteral("/www");
    const QByteArray secret = "the secret outside the folder";
    writeFile(dir.path() + QStringLiteral("/secret.txt"), secret);
    writeFile(www + QStringLiteral("/a.txt"), "inside");
    writeFile(www + QStringLiteral("/sub/b.txt"), "below");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/secret.txt"), www + QStringLiteral("/link-out.txt")));
    ASSERT_TRUE(QFile::link(dir.path(), www + QStringLiteral("/folder-out")));
    // The counterpart of the two links above: it also is a link, but its target lies inside, so it
    // has to be served. What counts is where a link ends, not that it is one.
    ASSERT_TRUE(QFile::link(www + QStringLiteral("/a.txt"), www + QStringLiteral("/link-in.txt")));

    ServerHost host([www] { return new FolderServer(www); });
    ASSERT_TRUE(host.listening());

    struct Row {
        const char* why;
        QByteArray target;
        int status;
    };
    // The encoded rows hold only when the check looks at the decoded path: "/%2E%2E%2Fsecret.txt"
    // has no ".." as sent, but decodes to "/../secret.txt". "/sub/../../secret.txt" climbs from
    // www/sub to www and then to its parent, where the secret lies.
    const Row rows[] = {
        {"dot-dot", "/../secret.txt", 400},
        {"dot-dot below a folder", "/sub/../../secret.txt", 400},
        {"encoded dots", "/%2e%2e/secret.txt", 400},
        {"encoded dots and slash", "/%2E%2E%2Fsecret.txt", 400},
        {"four dots", "//....//secret.txt", 400},
        {"encoded NUL", "/a.txt%00.html", 400},
        {"backslash", "/..\\secret.txt", 400},
        {"encoded backslash", "/%5c..%5csecret.txt", 400},
        {"absolute form", "http://127.0.0.1/../secret.txt", 400},
        {"a link that leads out", "/link-out.txt", 404},
        {"a folder link that leads out", "/folder-out/secret.txt", 404},
    };
    // One connection serves all rows and the checks after them, so each reply also shows that the
    // refusal before it left the connection usable.
    RawClient client(host.port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = client.exchange(get(row.target));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        EXPECT_FALSE(reply->body.contains(secret));
    }

    // What lies inside is served, links inside included.
    EXPECT_EQ(client.exchange(get("/sub/b.txt"))->body, QByteArray("below"));
    EXPECT_EQ(client.exchange(get("/link-in.txt"))->body, QByteArray("inside"));
    EXPECT_EQ(client.exchange(get("/sub/./b.txt"))->body, QByteArray("below"));
    // "%2B" decodes to a plus sign, which is allowed in a path: the answer is 404 for a file that
    // does not exist, not 400 for a bad target.
    EXPECT_EQ(client.exchange(get("/C%2B%2B.txt"))->status, 404);
}

TEST(ServerPaths, AFoldersIndexPageMustLieInsideToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString www = dir.path() + QStringLiteral("/www");
    writeFile(dir.path() + QStringLiteral("/outside.html"), "outside");
    writeFile(www + QStringLiteral("/in/index.html"), "the index");
    // QFile::link makes no folders, so writing this file is what creates www/out before the link
    // is placed in it.
    writeFile(www + QStringLiteral("/out/keep.txt"), "");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside.html"), www + QStringLiteral("/out/index.html")));

    ServerHost host([www] { return new FolderServer(www); });
    ASSERT_TRUE(host.listening());
    RawClient client(host.port());
    EXPECT_EQ(client.exchange(get("/in/"))->body, QByteArray("the index"));
    EXPECT_EQ(client.exchange(get("/in/./"))->body, QByteArray("the index"));
    // The request names only a folder inside; the link is met when the server picks the index
    // page. The check therefore has to cover the file chosen, not just the path asked for.
    const auto out = client.exchange(get("/out/"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 404);
    EXPECT_FALSE(out->body.contains("outside"));
}

TEST(ServerPaths, AHeadThatTwoReadersSeeDifferentlyIsRefused)
{
    // For the framing the line of blanks is the request line and the next
    // line a header; for the request the next line is the request line.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path() + QStringLiteral("/p"), "served");
    ServerHost host([path = dir.path()] { return new FolderServer(path); });
    ASSERT_TRUE(host.listening());
    RawClient client(host.port());
    // Read from its second line, this is a request with the method "X:/" for "/p", a file that
    // exists. Were it accepted, the body would hold "served".
    const auto reply = client.exchange(" \r\nX:/ /p HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_FALSE(reply->body.contains("served"));
}

TEST(ServerPaths, DecodedOnceAndChecked)
{
    struct Row {
        const char* why;
        QByteArray target;
        // No value means that the target is refused, which differs from a decoded path that is
        // empty.
        std::optional<QByteArray> decoded;
    };
    // "%2541" shows the single decoding: "%25" becomes "%", which leaves "%41"; a second pass
    // would make it "A". The query is cut before the dots are judged, so "%2e%2e" after the
    // question mark refuses nothing.
    const Row rows[] = {
        {"plain", "/a/b.html", QByteArray("/a/b.html")},
        {"query and fragment cut", "/a.html?x=%2e%2e#f", QByteArray("/a.html")},
        {"escapes decoded once", "/my%20books/%2541.txt", QByteArray("/my books/%41.txt")},
        {"plus stays", "/C++.epub", QByteArray("/C++.epub")},
        {"one dot is a folder's self", "/./a", QByteArray("/./a")},
        {"dots inside a name are fine", "/a..b/c.", QByteArray("/a..b/c.")},
        {"the server itself", "*", QByteArray("*")},
        {"absolute form", "http://host:8080/a%20b", QByteArray("/a b")},
        {"dot-dot", "/a/../b", std::nullopt},
        {"trailing dot-dot", "/a/..", std::nullopt},
        {"three dots", "/.../b", std::nullopt},
        {"NUL", "/a%00b", std::nullopt},
        {"backslash", "/a\\b", std::nullopt},
        {"relative", "a/b", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(BaseServer::decodedPath(row.target), row.decoded);
    }
}
