// The book files finder over a fixture tree, with the real find and with a
// fake one: what is reported, in which batches, and stop().
#include "ebook/ZNTEBooksFinder.h"

#include "core/ToolRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using ZNTEBookLib::ZNTEBooksFinder;

namespace {

// Drives a book files finder over a temporary folder and checks which files it reports and in what
// order its callbacks come. The constructor hooks the three callbacks, which write into two shared
// logs: events holds their names in order, found the paths relative to the folder. A search runs
// beside the test, so the tests that start one turn an event loop until the finder stops running,
// and read the logs after that. Other tests skip the process: they look at the argument list, or
// feed raw output bytes in by hand.
class ZNTEBooksFinderTest : public ::testing::Test {
protected:
    ZNTEBooksFinderTest()
    {
        finder.onBegin = [this] { events << QStringLiteral("Begin"); };
        finder.onBooksFound = [this](const QList<FolderItem>& files) {
            events << QStringLiteral("BooksFound");
            // The extra 1 drops the slash after the folder: "/tmp/T/Lib/a.epub" under "/tmp/T" is
            // logged as "Lib/a.epub".
            for (const FolderItem& f : files)
                found << f.path().mid(mDir.path().size() + 1);
        };
        finder.onFinished = [this] { events << QStringLiteral("Finished"); };
    }
    // The tool path is set through a static call and outlives the fixture. Clearing it here works
    // even when a test left early at a failed ASSERT, so the next test does not run the fake.
    ~ZNTEBooksFinderTest() override { ToolRunner::testOnlySetToolPath(QStringLiteral("find"), QString()); }

    QString path(const QString& name) const { return mDir.filePath(name); }

    // Runs the event loop until Finished (or a generous bound, as a failure).
    bool waitForFinished()
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer poll;
        // A search that ended before the loop began is still noticed, at the first tick 5 ms
        // later.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!finder.isRunning())
                loop.quit();
        });
        guard.start(20'000);
        poll.start(5);
        loop.exec();
        // The loop ends the same way for a finished search and for the 20 second guard, so the
        // finder itself is asked which it was.
        return !finder.isRunning();
    }

    QTemporaryDir mDir;
    ZNTEBooksFinder finder;
    QStringList events;
    QStringList found;
};

TEST_F(ZNTEBooksFinderTest, ReportsBookFilesOutsideForbiddenFolders)
{
    // "Library" begins like the forbidden "Lib" but must be searched, "x.epub" is a folder with a
    // book's name, and a line break in a name must not split it in two.
    for (const char* name : {"Lib/a.epub", "Lib/sub/c.epub", "Library/b.epub", "new\nline.epub", "BOOK.EPUB",
                             "x.epub/inside.txt", "notes.txt", "star[1]*.pdf", "deep/er/d.Pdf"})
        writeFile(path(QString::fromUtf8(name)), "book");
    finder.setFileExtensions({QStringLiteral("EPUB"), QStringLiteral("pdf")});
    finder.setForbiddenFolders({FolderItem(path(QStringLiteral("Lib"))), FolderItem(path(QStringLiteral("notes.txt")))});
    finder.setStartFolder(FolderItem(mDir.path()));
    EXPECT_EQ(finder.fileExtensions(), QStringList({".epub", ".pdf"}));
    // Two items were given, but notes.txt is a file and is not kept as a forbidden folder.
    EXPECT_EQ(finder.forbiddenFolders().size(), 1);

    finder.run();
    ASSERT_TRUE(waitForFinished());
    // find reports in the order of the directory, which is not fixed.
    found.sort();
    EXPECT_EQ(found, QStringList({"BOOK.EPUB", "Library/b.epub", "deep/er/d.Pdf", "new\nline.epub", "star[1]*.pdf"}));
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events.first(), QStringLiteral("Begin"));
    EXPECT_EQ(events.last(), QStringLiteral("Finished"));
    EXPECT_EQ(finder.error(), 0);
}

TEST_F(ZNTEBooksFinderTest, ArgumentsAreAListWithGlobCharactersEscaped)
{
    EXPECT_TRUE(finder.query().isEmpty());
    EXPECT_FALSE(finder.isValid());
    finder.run(); // nothing to look for: no event
    EXPECT_TRUE(events.isEmpty());

    QDir().mkpath(path(QStringLiteral("a*b")));
    finder.setFileExtensions({QStringLiteral(".Pdf"), QStringLiteral("c?z")});
    finder.setStartFolder(FolderItem(path(QStringLiteral("a*b"))));
    finder.setForbiddenFolders({FolderItem(path(QStringLiteral("a*b")))});
    const QString start = path(QStringLiteral("a*b"));
    // The start folder is passed as it is, while -path and -iname take patterns and need "*" and
    // "?" escaped. The extension keeps its case, since -iname ignores it.
    EXPECT_EQ(finder.arguments(),
              QStringList({start, "(", "-path", path(QStringLiteral("a\\*b")), ")", "-prune", "-o", "(", "-iname",
                           "*.Pdf", "-o", "-iname", "*.c\\?z", ")", "-type", "f", "-print0"}));
}

TEST_F(ZNTEBooksFinderTest, StartFolderFallsBackAndFollowsFiles)
{
    EXPECT_EQ(finder.startFolder(), FolderItem(QDir::homePath()));
    writeFile(path(QStringLiteral("sub/file.epub")), "x");
    finder.setStartFolder(FolderItem(path(QStringLiteral("sub/file.epub"))));
    EXPECT_EQ(finder.startFolder(), FolderItem(path(QStringLiteral("sub"))));
    finder.setStartFolder(FolderItem(path(QStringLiteral("missing"))));
    // A missing path leaves the former start folder in place; the null item below brings back the
    // home folder.
    EXPECT_EQ(finder.startFolder(), FolderItem(path(QStringLiteral("sub"))));
    finder.setStartFolder(FolderItem());
    EXPECT_EQ(finder.startFolder(), FolderItem(QDir::homePath()));
}

TEST_F(ZNTEBooksFinderTest, OutputPiecesSplitInsideANameAreJoined)
{
    writeFile(path(QStringLiteral("one.epub")), "x");
    writeFile(path(QStringLiteral("two.epub")), "x");
    finder.setFileExtensions({QStringLiteral("epub")});
    const QByteArray one = QFile::encodeName(path(QStringLiteral("one.epub")));
    const QByteArray two = QFile::encodeName(path(QStringLiteral("two.epub")));
    // One whole name and the first 5 bytes of the next: the rest has to wait for its closing zero
    // byte.
    finder.testOnlyReceive(one + '\0' + two.left(5));
    EXPECT_EQ(found, QStringList({"one.epub"}));
    finder.testOnlyReceive(two.mid(5, 3)); // only part of a name: an empty batch
    EXPECT_EQ(found, QStringList({"one.epub"}));
    finder.testOnlyReceive(two.mid(8) + '\0' + QByteArray("find: cannot read").left(10));
    EXPECT_EQ(found, QStringList({"one.epub", "two.epub"}));
    finder.testOnlyComplete(); // the unfinished last name is dropped
    // There is one BooksFound for each piece received, the empty batch included, and no Begin
    // because run() was not called.
    EXPECT_EQ(events, QStringList({"BooksFound", "BooksFound", "BooksFound", "Finished"}));
}

TEST_F(ZNTEBooksFinderTest, StopEndsARunningSearchAndFinishedStillComes)
{
    writeFile(path(QStringLiteral("early.epub")), "x");
    // The start folder is the first argument, so the script can report a file in it. With exec the
    // sleep takes the place of the shell, and ending the process leaves no child behind.
    const QString fake = writeFile(path(QStringLiteral("fake/find")),
                                   "#!/bin/sh\nprintf '%s\\0' \"$1/early.epub\"\nexec sleep 30\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner);
    ToolRunner::testOnlySetToolPath(QStringLiteral("find"), fake);
    finder.setFileExtensions({QStringLiteral("epub")});
    finder.setStartFolder(FolderItem(mDir.path()));
    finder.run();
    EXPECT_TRUE(finder.isRunning());
    finder.run(); // while running: nothing
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!found.isEmpty())
            loop.quit();
    });
    poll.start(5);
    // If no batch comes, the loop still ends, and the ASSERT below fails on the empty list.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(found, QStringList({"early.epub"})); // a batch arrived while find still ran
    finder.stop();
    ASSERT_TRUE(waitForFinished());
    // The second run() above would have added another Begin had it started a search.
    EXPECT_EQ(events.count(QStringLiteral("Begin")), 1);
    EXPECT_EQ(events.last(), QStringLiteral("Finished"));
}

TEST(ZNTEBooksFinderQueries, SpotlightTextsAreFixed)
{
    EXPECT_EQ(ZNTEBooksFinder::createSpotlightQueryForPDF(), QStringLiteral("kMDItemFSName == '*.pdf'"));
    EXPECT_TRUE(ZNTEBooksFinder::createSpotlightQueryForComics().contains(QStringLiteral("'*.cb7'")));
    EXPECT_TRUE(ZNTEBooksFinder::createSpotlightQueryForEBooks().contains(QStringLiteral("'*.azw*'")));
}

} // namespace
