// The kept answers for the web folder's files: handed out only while the
// file and the folder's generation are those that were read, never for a
// range or a streamed body, and within their budget.
#include "http/BaseServer.h"
#include "websharing/WebFolderCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebFolderCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }

    QString pathOf(const QString& name) const { return QDir(mFolder.path()).filePath(name); }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Reads the file as the session does (stamp, then the server's answer)
    // and stores the answer under "/<name>" at a generation.
    void readAndStore(WebFolderCache& cache, const QString& name, quint64 generation, qint64 start = 0,
                      qint64 end = -1)
    {
        const auto before = WebFolderCache::stampOf(QFile::encodeName(pathOf(name)));
        ASSERT_TRUE(before);
        const auto answer =
            HTTP::BaseServer::getFileResponse(FolderItem(pathOf(name)), "/" + name.toUtf8(), start, end);
        ASSERT_TRUE(answer);
        cache.store("/" + name.toUtf8(), pathOf(name), *before, generation, *answer);
    }

    QTemporaryDir mFolder;
};

} // namespace

TEST_F(WebFolderCacheTest, AKeptAnswerIsTheFileAsReadWithAFreshExpiry)
{
    write(pathOf("page.html"), "<p>first</p>");
    WebFolderCache cache;
    readAndStore(cache, "page.html", 3);
    const auto direct = HTTP::BaseServer::getFileResponse(FolderItem(pathOf("page.html")), "/page.html", 0, -1);

    const auto kept = cache.find("/page.html", 3);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->StatusCode, 200);
    EXPECT_EQ(kept->MessageBody, QByteArray("<p>first</p>"));
    for (const char* name : {"ETag", "Last-Modified", "Content-Length", "Expires"})
        EXPECT_EQ(kept->getHeader(name), direct->getHeader(name)) << name;
    EXPECT_EQ(kept->mimeType().toString(), direct->mimeType().toString());

    // Each request gets its own copy to complete.
    kept->setHeader("Connection", "close");
    kept->MessageBody = "changed by the pipeline";
    const auto again = cache.find("/page.html", 3);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->hasHeader("Connection"));
    EXPECT_EQ(again->MessageBody, QByteArray("<p>first</p>"));
    EXPECT_FALSE(cache.find("/other.html", 3));
}

TEST_F(WebFolderCacheTest, AChangedFileOrFolderIsNeverAnsweredFromMemory)
{
    struct Row {
        const char* why;
        std::function<void(const QString& path)> change;
        quint64 generationAfter;
    };
    const Row rows[] = {
        {"the worker wrote a file since", [](const QString&) {}, 2},
        {"rewritten in place, same size, its time set back",
         [](const QString& path) {
             const QDateTime modified = QFileInfo(path).lastModified();
             write(path, "<p>other</p>");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
         },
         1},
        {"replaced by another file",
         [](const QString& path) {
             write(path + ".new", "<p>other</p>");
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + ".new", path));
         },
         1},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        write(pathOf("page.html"), "<p>first</p>");
        WebFolderCache cache;
        readAndStore(cache, "page.html", 1);
        ASSERT_TRUE(cache.find("/page.html", 1));
        row.change(pathOf("page.html"));
        EXPECT_FALSE(cache.find("/page.html", row.generationAfter));
        EXPECT_EQ(cache.heldBytes(), 0);
        // Stale once, stale for good: the same generation asked again is no better.
        EXPECT_FALSE(cache.find("/page.html", 1));
    }
}

TEST_F(WebFolderCacheTest, OnlyWholeAnswersHeldInMemoryOfTheCurrentFolderAreKept)
{
    write(pathOf("page.html"), "<p>first</p>");
    write(pathOf("big.jpg"), QByteArray(200 * 1024, 'x'));
    WebFolderCache cache;

    readAndStore(cache, "page.html", 1, 0, 4);                       // a range: 206
    EXPECT_FALSE(cache.find("/page.html", 1)) << "a range";
    readAndStore(cache, "big.jpg", 1);                               // streamed from its file
    EXPECT_FALSE(cache.find("/big.jpg", 1)) << "a streamed body";

    // The file changed between its stamp and its answer.
    const auto before = WebFolderCache::stampOf(QFile::encodeName(pathOf("page.html")));
    ASSERT_TRUE(before);
    write(pathOf("page.html"), "<p>second, longer</p>");
    const auto answer = HTTP::BaseServer::getFileResponse(FolderItem(pathOf("page.html")), "/page.html", 0, -1);
    cache.store("/page.html", pathOf("page.html"), *before, 1, *answer);
    EXPECT_FALSE(cache.find("/page.html", 1)) << "changed while read";

    // Read at a generation older than one already stored: the folder has
    // changed since, so it is not kept.
    readAndStore(cache, "page.html", 5);
    write(pathOf("small.css"), "p {}");
    readAndStore(cache, "small.css", 4);
    EXPECT_FALSE(cache.find("/small.css", 4));
    ASSERT_TRUE(cache.find("/page.html", 5));
    EXPECT_EQ(cache.find("/page.html", 5)->MessageBody, QByteArray("<p>second, longer</p>"));
}

TEST_F(WebFolderCacheTest, TheBudgetBoundsWhatIsHeldAndANewGenerationFreesIt)
{
    const qint64 budget = 64 * 1024;
    WebFolderCache cache(budget);
    int kept = 0;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("page_%1.html").arg(i);
        write(pathOf(name), QByteArray(3000, char('a' + i % 26)));
        readAndStore(cache, name, 1);
        EXPECT_LE(cache.heldBytes(), budget);
        if (cache.find("/" + name.toUtf8(), 1))
            ++kept;
    }
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 40);
    // What did not fit is read from its file as before.
    EXPECT_FALSE(cache.find("/page_39.html", 1));

    write(pathOf("index.css"), "p {}");
    readAndStore(cache, "index.css", 2);
    ASSERT_TRUE(cache.find("/index.css", 2));
    EXPECT_FALSE(cache.find("/page_0.html", 1));
    EXPECT_LT(cache.heldBytes(), 4096);
}
