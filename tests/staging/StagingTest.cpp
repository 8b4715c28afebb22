// Staging found books: one transaction a batch, the given order kept, a file
// staged once per session (by canonical path), never the open library's.
#include "staging/AppBooksFinderReport.h"
#include "model/book/AppBookKinds.h"
#include "staging/AppImportStaging.h"

#include "core/FileAccessWatch.h"
#include "core/Variant.h"
#include "staging/AppImportReasons.h"
#include "model/book/AppBookReaders.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using importfixtures::titles;
using importfixtures::writeEpub;

namespace {

// The import item of the book in file, as a finder makes it.
DBResourceForImportRef itemFor(const QString& file)
{
    return AppImportStaging::itemForBook(AppBookKinds::bookForFile(FolderItem(file), true));
}

} // namespace

class Staging : public importfixtures::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        ASSERT_TRUE(db->isValid());
    }
    QStringList problems()
    {
        QStringList out;
        for (const AppImportProblem& problem : staging.takeProblems())
            out.append(QDir(root.path()).relativeFilePath(problem.path) + QStringLiteral(": ") + problem.reason);
        return out;
    }

    AppImportDatabaseRef db = AppImportDatabase::create();
    AppImportStaging staging{db, root.path() + QStringLiteral("/library")};
};

TEST_F(Staging, StoresABatchInOrderAndOnlyWhatIsABook)
{
    const QString a = writeEpub(path(QStringLiteral("in/a.epub")));
    const QString b = writeEpub(path(QStringLiteral("in/b.epub")));
    auto handed = std::make_shared<DBResourceForImport>(QStringLiteral("Handed Over")); // no file: a web result
    const QList<DBResourceForImportRef> stored =
        staging.stageItems({itemFor(b), nullptr, handed, itemFor(a)});
    EXPECT_EQ(titles(stored), (QStringList{"b", "Handed Over", "a"}));
    for (const auto& item : stored)
        EXPECT_GT(item->id(), 0);
    EXPECT_EQ(titles(db->resourcesForKey(QString())), (QStringList{"a", "b", "Handed Over"}));
    EXPECT_FALSE(db->connection()->inTransaction());
    EXPECT_TRUE(staging.problems().isEmpty());
    EXPECT_TRUE(staging.stageItems({}).isEmpty());
}

TEST_F(Staging, AFileIsStagedOncePerSession)
{
    const QString a = writeEpub(path(QStringLiteral("in/a.epub")));
    const QString b = writeEpub(path(QStringLiteral("in/b.epub")));
    ASSERT_TRUE(QFile::link(a, path(QStringLiteral("in/alias.epub"))));
    QDir().mkpath(path(QStringLiteral("in/sub")));

    // Twice in one batch, then again in later batches, under other names.
    const QList<DBResourceForImportRef> first = staging.stageItems({itemFor(a), itemFor(a), itemFor(b)});
    EXPECT_EQ(titles(first), (QStringList{"a", "b"}));
    EXPECT_TRUE(staging.stageItems({itemFor(path(QStringLiteral("in/alias.epub"))),
                               itemFor(path(QStringLiteral("in/sub/../a.epub")))})
                    .isEmpty());
    const QString again = AppImportReasons::alreadyInSession();
    EXPECT_EQ(problems(), (QStringList{"in/a.epub: " + again, "in/alias.epub: " + again, "in/a.epub: " + again}));

    // An item that left the session frees its file.
    staging.forget(first.first());
    EXPECT_EQ(titles(staging.stageItems({itemFor(a), itemFor(b)})), QStringList{"a"});
    EXPECT_EQ(problems(), QStringList{"in/b.epub: " + again});
}

TEST_F(Staging, NeverStagesTheOpenLibrarysFiles)
{
    const QString inside = writeEpub(path(QStringLiteral("library/Books/x/x.epub")));
    const QString beside = writeEpub(path(QStringLiteral("library books/y.epub"))); // a name that begins alike
    ASSERT_TRUE(QFile::link(inside, path(QStringLiteral("link.epub"))));
    EXPECT_EQ(titles(staging.stageItems({itemFor(inside), itemFor(beside), itemFor(path(QStringLiteral("link.epub")))})),
              QStringList{"y"});
    const QString reason = AppImportReasons::insideOpenLibrary();
    EXPECT_EQ(problems(), (QStringList{"library/Books/x/x.epub: " + reason, "link.epub: " + reason}));
}

TEST_F(Staging, KeepsTheFindersRejections)
{
    staging.addProblem({path(QStringLiteral("bad.epub")), QStringLiteral("Broken.")});
    staging.addProblem({path(QStringLiteral("other.pdf")), QStringLiteral("Locked.")});
    EXPECT_EQ(problems(), (QStringList{"bad.epub: Broken.", "other.pdf: Locked."}));
    EXPECT_TRUE(staging.problems().isEmpty());
}

// The finders make the items on their workers with what staging asks of the
// disk: the event loop then stages them without a question about their files, and
// still knows a file under another name.
TEST_F(Staging, FoundItemsBringTheirFileFactsAndStagingAsksNothingAboutTheirFiles)
{
    const QString a = writeEpub(path(QStringLiteral("in/a.epub")));
    ASSERT_TRUE(QFile::link(a, path(QStringLiteral("in/alias.epub"))));
    QList<DBResourceForImportRef> found;
    std::thread worker([&] {
        for (const QString& file : {a, path(QStringLiteral("in/alias.epub"))})
            found.append(itemFor(file));
    });
    worker.join();
    const QString again = AppImportReasons::alreadyInSession();

    // What this thread asks of the disk while it stages (the reasons' texts
    // come from the resources; the books' files must not be asked about).
    static QStringList asked;
    static std::thread::id here;
    asked.clear();
    here = std::this_thread::get_id();
    FileAccessWatch::install([](FileAccessWatch::Access, const QString& path) {
        if (std::this_thread::get_id() == here)
            asked.append(path);
    });
    const QList<DBResourceForImportRef> stored = staging.stageItems(found);
    FileAccessWatch::install(nullptr);
    EXPECT_TRUE(asked.filter(root.path()).isEmpty()) << asked.join(u' ').toStdString();
    EXPECT_EQ(titles(stored), QStringList{"a"});
    EXPECT_EQ(problems(), QStringList{"in/alias.epub: " + again});

    // Facts read for another first file are read again.
    const DBResourceForImportRef item = found.first();
    item->setFile(FolderItem(writeEpub(path(QStringLiteral("in/c.epub")))));
    EXPECT_FALSE(item->firstFileCanonicalPath().has_value());
    EXPECT_EQ(titles(staging.stageItems({item})), QStringList{"a"});
    EXPECT_EQ(item->firstFileCanonicalPath(), QFileInfo(path(QStringLiteral("in/c.epub"))).canonicalFilePath());
}

// A hundred found books, as the finders hand them over (items made on their
// workers), are staged in one call, every one in order; staging_bench
// measures the time against its goal.
TEST_F(Staging, AHundredBooksStageInOneCall)
{
    QList<DBResourceForImportRef> found;
    QStringList expected;
    for (int n = 0; n < 100; ++n) {
        found.append(itemFor(writeEpub(path(QStringLiteral("many/b%1.epub").arg(n)))));
        expected.append(found.last()->title());
    }
    const QList<DBResourceForImportRef> stored = staging.stageItems(found);
    EXPECT_EQ(titles(stored), expected);
    EXPECT_FALSE(db->connection()->inTransaction());
}

// A staged item's cover stays in the session once its batch is committed:
// the item (a row of the pane) reads it back from there.
TEST_F(Staging, AStagedItemsCoverStaysInTheSession)
{
    const QByteArray cover("\xff\xd8 staged cover", 16);
    auto handed = std::make_shared<DBResourceForImport>(QStringLiteral("Handed Over"));
    handed->setImage(cover);
    ASSERT_EQ(staging.stageItems({handed}).size(), 1);
    EXPECT_FALSE(handed->valueForKey(QStringLiteral("picture")).isValid());
    EXPECT_EQ(handed->image(), cover);
    const auto rows = db->resourcesForKey(QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->image(), cover);
}
