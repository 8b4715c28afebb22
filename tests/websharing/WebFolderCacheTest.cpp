// The kept answers for the web folder's files: handed out only while the
// file and its version are those that were read, never for a range or a
// streamed body, and within their budget.
#include "http/BaseServer.h"
#include "websharing/WebFolderCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <unistd.h>

namespace {

// Google Test builds a new fixture for each test, so the folder and the version counts start
// fresh. Tests make their own cache from mVersions; being a local, it is gone before the members
// it was built on.
class WebFolderCacheTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a path that was
    // never made.
    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }

    // Only joins the names; nothing has to exist there, which the tests for missing files rely on.
    QString pathOf(const QString& name) const { return QDir(mFolder.path()).filePath(name); }

    // Truncates and refills the file in place, so it stays the same file on disk and other hard
    // links to it see the new bytes. The bytes are flushed when file goes out of scope. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Reads the file as the session does (version and stamp, then the
    // server's answer) and stores the answer under "/<name>".
    void readAndStore(WebFolderCache& cache, const QString& name, qint64 start = 0, qint64 end = -1)
    {
        // Version and stamp are taken before the read. Taken after it, a change made during the
        // read would already be counted in them, and old bytes would pass as current.
        const WebFolderVersions::Version version = mVersions.of(pathOf(name));
        const auto before = WebFolderCache::stampOf(QFile::encodeName(pathOf(name)));
        ASSERT_TRUE(before);
        const auto answer =
            HTTP::Responses::getFileResponse(FolderItem(pathOf(name)), "/" + name.toUtf8(), start, end);
        ASSERT_TRUE(answer);
        // store reports nothing here: whether the answer was accepted shows only in a later find.
        cache.store("/" + name.toUtf8(), pathOf(name), *before, version, *answer);
    }

    QTemporaryDir mFolder;
    // Shared by readAndStore and the caches. Tests call moved() on it after building a cache and
    // expect that cache to notice.
    WebFolderVersions mVersions;
};

} // namespace

TEST_F(WebFolderCacheTest, AKeptAnswerIsTheFileAsReadWithAFreshExpiry)
{
    write(pathOf("page.html"), "<p>first</p>");
    WebFolderCache cache(mVersions);
    readAndStore(cache, "page.html");
    // A second, direct read of the unchanged file gives the headers and type that the kept answer
    // has to match.
    const auto direct = HTTP::Responses::getFileResponse(FolderItem(pathOf("page.html")), "/page.html", 0, -1);

    const auto kept = cache.find("/page.html");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->StatusCode, 200);
    EXPECT_EQ(kept->MessageBody, QByteArray("<p>first</p>"));
    for (const char* name : {"ETag", "Last-Modified", "Content-Length", "Expires"})
        EXPECT_EQ(kept->getHeader(name), direct->getHeader(name)) << name;
    EXPECT_EQ(kept->mimeType().toString(), direct->mimeType().toString());

    // Each request gets its own copy to complete.
    kept->setHeader("Connection", "close");
    kept->MessageBody = "changed by the pipeline";
    const auto again = cache.find("/page.html");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->hasHeader("Connection"));
    EXPECT_EQ(again->MessageBody, QByteArray("<p>first</p>"));
    // A request that was never stored finds nothing.
    EXPECT_FALSE(cache.find("/other.html"));
}

TEST_F(WebFolderCacheTest, AChangedFileOrFolderIsNeverAnsweredFromMemory)
{
    // change runs after the answer is kept. An ASSERT that fails inside it ends only that
    // function, and the row goes on. before may stay empty, which the loop tests for.
    struct Row {
        const char* why;
        std::function<void(const QString& path)> change;
        std::function<void(const QString& path)> before = {}; // before it is read
    };
    // The first three rows only tell mVersions of a change and leave the file as it is. The others
    // touch the disk without telling mVersions, so the cache has to notice from the file system
    // itself.
    const Row rows[] = {
        {"the worker wrote it since", [this](const QString& path) { mVersions.moved(path); }},
        {"the worker emptied the folder since", [this](const QString&) { mVersions.movedAll(); }},
        {"the worker wrote it since, naming it through another path to the folder",
         [this](const QString& path) {
             // Keeps only the last folder's name and the file name: for /tmp/abc/page.html this is
             // /elsewhere/abc/page.html, which need not exist. The kept answer must still go
             // stale.
             mVersions.moved(QString(QStringLiteral("/elsewhere/") + QFileInfo(path).dir().dirName()
                                     + QStringLiteral("/page.html")));
         }},
        {"rewritten in place, same size, its time set back",
         [](const QString& path) {
             // Both texts are 12 bytes long, and the time noted here is put back after the write.
             // Comparing size and modification time alone would therefore hand out the old page.
             const QDateTime modified = QFileInfo(path).lastModified();
             write(path, "<p>other</p>");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The time is set on an open file, and ReadWrite opens it without truncating, so the
             // new text stays.
             ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
         }},
        {"replaced by another file",
         [](const QString& path) {
             // QFile::rename does not overwrite, so the old file is removed first. The path then
             // leads to a different file of the same size.
             write(path + ".new", "<p>other</p>");
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + ".new", path));
         }},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"given another name since, and rewritten through it",
         [](const QString& path) {
             // A hard link is a second name for the same file. Writing through it changes what
             // page.html holds without page.html being named in the write.
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".also").constData()), 0);
             write(path + ".also", "<p>other</p>");
         }},
        {"rewritten through another name it had when it was read",
         [](const QString& path) { write(path + ".also", "<p>other</p>"); },
         [](const QString& path) {
             // Here the link is made before the read, so the stamp is already taken from a file
             // with two names and only the later write differs.
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".also").constData()), 0);
         }},
        {"made unreadable", [](const QString& path) { ASSERT_TRUE(QFile::setPermissions(path, {})); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A leftover link would make the next link() fail, as the name would be taken. The results
        // are not checked because the files are often not there.
        QFile::remove(pathOf("page.html.also"));
        QFile::remove(pathOf("page.html"));
        write(pathOf("page.html"), "<p>first</p>");
        if (row.before)
            row.before(pathOf("page.html"));
        WebFolderCache cache(mVersions);
        readAndStore(cache, "page.html");
        // Without this hit the miss after the change would prove nothing: the answer might never
        // have been kept.
        ASSERT_TRUE(cache.find("/page.html"));
        row.change(pathOf("page.html"));
        EXPECT_FALSE(cache.find("/page.html"));
        // The failed lookup also has to give back the entry's bytes; it was the only entry, so
        // nothing is held.
        EXPECT_EQ(cache.heldBytes(), 0);
        // Stale once, stale for good.
        EXPECT_FALSE(cache.find("/page.html"));
    }
}

TEST_F(WebFolderCacheTest, AFolderAboveAKeptFileThatIsMovedOrReplacedIsNoticedEveryTime)
{
    // A folder put in another's place, holding a file of the same name,
    // bytes and time: what the path leads to now was never read.
    const auto replace = [this](const QString& folder) {
        ASSERT_TRUE(QDir().rename(pathOf(folder), pathOf(folder + ".old")));
        ASSERT_TRUE(QDir().mkpath(pathOf("a/shelf")));
        // Finds the page inside the renamed folder. With folder "a" in /t, the part after /t/a is
        // /shelf/page.html, giving /t/a.old/shelf/page.html; with "a/shelf" it is
        // /t/a/shelf.old/page.html.
        const QString old = pathOf(folder + ".old") + pathOf("a/shelf/page.html").mid(pathOf(folder).size());
        ASSERT_TRUE(QFile::copy(old, pathOf("a/shelf/page.html")));
        QFile copy(pathOf("a/shelf/page.html"));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        ASSERT_TRUE(copy.setFileTime(QFileInfo(old).lastModified(), QFileDevice::FileModificationTime));
        copy.close();
        // Comes last because the copy took its bytes and time from here. It must also be gone
        // before the second round, which renames to the same .old name again.
        ASSERT_TRUE(QDir(pathOf(folder + ".old")).removeRecursively());
    };
    struct Row {
        const char* why;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"its folder moved away",
         [&, moves = 0]() mutable {
             // The counter lives on between the two rounds, giving a/moved1 and then a/moved2, so
             // the second rename does not meet the first folder.
             ASSERT_TRUE(QDir().rename(pathOf("a/shelf"), pathOf("a/moved") + QString::number(++moves)));
         }},
        {"its folder replaced", [&] { replace(QStringLiteral("a/shelf")); }},
        {"the folder above its own replaced", [&] { replace(QStringLiteral("a")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Succeeds also when the folder does not exist, as on the first row.
        ASSERT_TRUE(QDir(pathOf("a")).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(pathOf("a/shelf")));
        write(pathOf("a/shelf/page.html"), "<p>first</p>");
        WebFolderCache cache(mVersions);
        // Twice: the folder now at the path is the one watched afterwards.
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(time);
            // Needed only after the folder was moved away. The replacing rows leave a page in
            // place, and the second round reads that copy.
            if (!QFileInfo::exists(pathOf("a/shelf/page.html"))) {
                ASSERT_TRUE(QDir().mkpath(pathOf("a/shelf")));
                write(pathOf("a/shelf/page.html"), "<p>first</p>");
            }
            readAndStore(cache, QStringLiteral("a/shelf/page.html"));
            ASSERT_TRUE(cache.find("/a/shelf/page.html"));
            row.change();
            EXPECT_FALSE(cache.find("/a/shelf/page.html"));
        }
    }
}

TEST_F(WebFolderCacheTest, AChangedFileIsNoticedByEveryThreadThatHandedItOut)
{
    // A short page, and a long one whose answer keeps its file open to send from.
    for (const qint64 size : {qint64(12), 2 * WebFolderCache::kSendFromFileBytes}) {
        SCOPED_TRACE(size);
        write(pathOf("page.html"), QByteArray(size, 'a'));
        WebFolderCache cache(mVersions);
        readAndStore(cache, "page.html");
        // Gives an empty body for a miss. The pages are never empty here, so empty can only mean
        // not found.
        const auto bodyFound = [&cache] {
            const auto answer = cache.find("/page.html");
            return answer ? answer->MessageBody : QByteArray();
        };
        // Each thread holds its own copy of the answer once it handed it
        // out: this one, and another that asks before and after the change.
        std::promise<QByteArray> before, after;
        std::promise<void> changed;
        auto beforeFound = before.get_future();
        auto afterFound = after.get_future();
        auto changeMade = changed.get_future();
        // Asks once, waits until the file is rewritten, then asks again on the same thread, so
        // anything that thread holds for itself is put to the test.
        std::thread other([&] {
            before.set_value(bodyFound());
            changeMade.wait();
            after.set_value(bodyFound());
        });
        EXPECT_EQ(bodyFound(), QByteArray(size, 'a'));
        // Blocks until the other thread has had its first answer. Only then is the file rewritten,
        // so both threads have handed out the old page before the change.
        EXPECT_EQ(beforeFound.get(), QByteArray(size, 'a'));
        write(pathOf("page.html"), QByteArray(size, 'b'));
        changed.set_value();
        EXPECT_TRUE(afterFound.get().isEmpty());
        other.join();
        // This thread asks last, after the other one has already met the change, and must not fall
        // back on a copy of its own.
        EXPECT_TRUE(bodyFound().isEmpty());
    }
}

TEST_F(WebFolderCacheTest, AMissingFileIsKnownMissingUntilSomethingAppearsWhereItWouldBe)
{
    struct Row {
        const char* why;
        const char* name;                            // under the folder "shelf"
        std::function<void(const QString& path)> change;
    };
    // In the two worker rows no file is ever written: the version moving on is enough to end the
    // knowledge that the file is missing.
    const Row rows[] = {
        {"written", "page.html", [](const QString& path) { write(path, "<p>new</p>"); }},
        {"moved in",
         "page.html",
         [this](const QString& path) {
             // Written outside the folder and then renamed into it, so the page appears under its
             // name already complete.
             write(pathOf("elsewhere.html"), "<p>new</p>");
             ASSERT_TRUE(QFile::rename(pathOf("elsewhere.html"), path));
         }},
        {"made with its missing folder",
         "deeper/page.html",
         [](const QString& path) {
             // The folder "deeper" is also missing when the answer is stored, so the change to
             // notice starts one level above the file's own folder.
             ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
             write(path, "<p>new</p>");
         }},
        {"the worker wrote it", "page.html", [this](const QString& path) { mVersions.moved(path); }},
        {"the worker emptied the folder", "page.html", [this](const QString&) { mVersions.movedAll(); }},
        {"its folder replaced by one that holds it",
         "page.html",
         [this](const QString& path) {
             ASSERT_TRUE(QDir().mkpath(pathOf("other")));
             write(pathOf("other/page.html"), "<p>new</p>");
             ASSERT_TRUE(QDir().rename(pathOf("shelf"), pathOf("shelf.old")));
             ASSERT_TRUE(QDir().rename(pathOf("other"), pathOf("shelf")));
             // Makes sure the swap really put a page at the path before the cache is asked.
             ASSERT_TRUE(QFileInfo::exists(path));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Clears what the row before left, such as shelf.old, which would block the next rename.
        // Folders that do not exist count as removed.
        for (const char* folder : {"shelf", "shelf.old", "other"})
            ASSERT_TRUE(QDir(pathOf(QLatin1String(folder))).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(pathOf("shelf")));
        write(pathOf("shelf/other.html"), "<p>beside</p>");
        const QString path = pathOf(QStringLiteral("shelf/") + QLatin1String(row.name));
        const QByteArray request = "/shelf/" + QByteArray(row.name);
        WebFolderCache cache(mVersions);
        // Nothing is known missing until it has been stored as such.
        EXPECT_FALSE(cache.knownMissing(request));
        cache.storeMissing(request, path, mVersions.of(path));
        ASSERT_TRUE(cache.knownMissing(request));
        // Other files changing beside it leave it missing.
        write(pathOf("shelf/other.html"), "<p>changed</p>");
        // Removing a neighbour changes the folder's own list of names, so a changed folder alone
        // must not end the knowledge.
        ASSERT_TRUE(QFile::remove(pathOf("shelf/other.html")));
        ASSERT_TRUE(cache.knownMissing(request));
        row.change(path);
        EXPECT_FALSE(cache.knownMissing(request));
        // Asked twice, since the first failed lookup must not bring the knowledge back.
        EXPECT_FALSE(cache.knownMissing(request));
    }
    // A file that is there, or that appeared since it was looked for, is never known missing.
    write(pathOf("shelf/here.html"), "<p>here</p>");
    WebFolderCache cache(mVersions);
    // The version is current here, so only the file's presence on disk can turn this down.
    cache.storeMissing("/shelf/here.html", pathOf("shelf/here.html"), mVersions.of(pathOf("shelf/here.html")));
    EXPECT_FALSE(cache.knownMissing("/shelf/here.html"));
    // The version is taken before moved(), as by a reader overtaken by the worker. late.html is
    // never written, so only the outdated version can turn it down.
    const WebFolderVersions::Version looked = mVersions.of(pathOf("shelf/late.html"));
    mVersions.moved(pathOf("shelf/late.html"));
    cache.storeMissing("/shelf/late.html", pathOf("shelf/late.html"), looked);
    EXPECT_FALSE(cache.knownMissing("/shelf/late.html"));
}

TEST_F(WebFolderCacheTest, AFileWrittenWhileServingIsReadAgainAndTheOthersStayKept)
{
    // Pages of two genres, as the worker writes them.
    for (const char* folder : {"Fantasy", "History"})
        ASSERT_TRUE(QDir(mFolder.path()).mkdir(QLatin1String(folder)));
    // The first name is the page to be replaced. History has a page_1.html too, so a match on the
    // file name alone would wrongly drop it as well.
    const QStringList names = {QStringLiteral("Fantasy/page_1.html"), QStringLiteral("Fantasy/page_2.html"),
                               QStringLiteral("History/page_1.html"), QStringLiteral("webpage.css")};
    for (const QString& name : names)
        write(pathOf(name), "old " + name.toUtf8());
    WebFolderCache cache(mVersions);
    for (const QString& name : names)
        readAndStore(cache, name);

    // The worker replaces one page while the others are served.
    write(pathOf("Fantasy/page_1.html.tmp"), "new page");
    ASSERT_TRUE(QFile::remove(pathOf("Fantasy/page_1.html")));
    ASSERT_TRUE(QFile::rename(pathOf("Fantasy/page_1.html.tmp"), pathOf("Fantasy/page_1.html")));
    mVersions.moved(pathOf("Fantasy/page_1.html"));

    EXPECT_FALSE(cache.find("/Fantasy/page_1.html"));
    for (const QString& name : names.mid(1)) {
        const auto kept = cache.find("/" + name.toUtf8());
        ASSERT_TRUE(kept) << qPrintable(name);
        EXPECT_EQ(kept->MessageBody, "old " + name.toUtf8());
    }
    // Read again, the new page is kept in its turn.
    readAndStore(cache, QStringLiteral("Fantasy/page_1.html"));
    ASSERT_TRUE(cache.find("/Fantasy/page_1.html"));
    EXPECT_EQ(cache.find("/Fantasy/page_1.html")->MessageBody, QByteArray("new page"));

    // Written while it was being read: what was read is not kept.
    const WebFolderVersions::Version version = mVersions.of(pathOf("History/page_1.html"));
    const auto before = WebFolderCache::stampOf(QFile::encodeName(pathOf("History/page_1.html")));
    ASSERT_TRUE(before);
    const auto answer =
        HTTP::Responses::getFileResponse(FolderItem(pathOf("History/page_1.html")), "/History/page_1.html", 0, -1);
    mVersions.moved(pathOf("History/page_1.html"));
    cache.store("/History/page_1.html", pathOf("History/page_1.html"), *before, version, *answer);
    // Covers the older entry too: this page was kept earlier in the test, and moved() made that
    // one stale as well.
    EXPECT_FALSE(cache.find("/History/page_1.html"));
}

TEST_F(WebFolderCacheTest, OnlyWholeAnswersHeldInMemoryOfTheCurrentFolderAreKept)
{
    write(pathOf("page.html"), "<p>first</p>");
    write(pathOf("big.jpg"), QByteArray(200 * 1024, 'x'));
    WebFolderCache cache(mVersions);

    // Nothing is kept for this page yet, so a miss can only mean that the partial answer was
    // refused.
    readAndStore(cache, "page.html", 0, 4);                          // a range: 206
    EXPECT_FALSE(cache.find("/page.html")) << "a range";
    readAndStore(cache, "big.jpg");                                  // streamed from its file
    EXPECT_FALSE(cache.find("/big.jpg")) << "a streamed body";

    // The file changed between its stamp and its answer.
    const auto before = WebFolderCache::stampOf(QFile::encodeName(pathOf("page.html")));
    ASSERT_TRUE(before);
    write(pathOf("page.html"), "<p>second, longer</p>");
    const auto answer = HTTP::Responses::getFileResponse(FolderItem(pathOf("page.html")), "/page.html", 0, -1);
    // The version is taken after the rewrite and so is current; only the stamp, taken when the
    // page was shorter, tells that the file changed.
    cache.store("/page.html", pathOf("page.html"), *before, mVersions.of(pathOf("page.html")), *answer);
    EXPECT_FALSE(cache.find("/page.html")) << "changed while read";

    // The refusals before must not stand in the way of a proper read of the same page.
    readAndStore(cache, "page.html");
    ASSERT_TRUE(cache.find("/page.html"));
    EXPECT_EQ(cache.find("/page.html")->MessageBody, QByteArray("<p>second, longer</p>"));
}

TEST_F(WebFolderCacheTest, TheBudgetBoundsWhatIsHeldAndFilesThatMovedMakeRoom)
{
    // The 40 bodies come to 120,000 bytes against a budget of 65,536. By their bodies alone at
    // most 21 fit (63,000), so some pages are kept and some are not.
    const qint64 budget = 64 * 1024;
    WebFolderCache cache(mVersions, budget);
    int kept = 0;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("page_%1.html").arg(i);
        write(pathOf(name), QByteArray(3000, char('a' + i % 26)));
        readAndStore(cache, name);
        EXPECT_LE(cache.heldBytes(), budget);
        if (cache.find("/" + name.toUtf8()))
            ++kept;
    }
    // The exact number is left open, as it depends on what else the cache counts for an entry.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 40);
    // What did not fit is read from its file as before.
    EXPECT_FALSE(cache.find("/page_39.html"));

    // The worker rewrote the first pages: their room goes to what comes next.
    for (int i = 0; i < 5; ++i)
        mVersions.moved(pathOf(QStringLiteral("page_%1.html").arg(i)));
    // Pages 0 to 4 are not looked up after they moved, so the store itself has to reclaim their
    // room. One more page of 3,000 bytes then fits.
    readAndStore(cache, "page_39.html");
    ASSERT_TRUE(cache.find("/page_39.html"));
    EXPECT_LE(cache.heldBytes(), budget);
    // A page that did not move keeps its place: room comes from stale entries, not from good ones.
    EXPECT_TRUE(cache.find("/page_5.html"));
    // The folder emptied: nothing stands, and what is asked for is dropped.
    mVersions.movedAll();
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(cache.find("/" + QStringLiteral("page_%1.html").arg(i).toUtf8()));
    // Checked only after all 40 names were asked for, since a stale entry may hold its bytes until
    // then.
    EXPECT_EQ(cache.heldBytes(), 0);
}
