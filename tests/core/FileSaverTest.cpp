// The one writer of the program's files on disks that fail under it: full,
// over quota, failing at the sync, read-only, and a real small disk filled
// before the save. Whatever fails, the earlier file stays byte for byte, no
// temporary file stays, and the failure says in words which file and why.
#include "core/FileSaver.h"
#include "core/FileUtilities.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/DiskFaults.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives saves through zntSaveFile, FileSaver and the property list writer while ScopedDiskFault
// makes disk calls below one folder fail, then reads back what is left. The usual path is:
// earlierFile() puts kEarlier in place, a fault opens, the save runs, and the file's bytes, the
// folder's entries and the failure's words are compared. A fault lasts as long as its object, so
// its block must close before a save that is meant to succeed. Where a FileSaver outlives the
// fault's block, the checks that follow also show that the commit, abandon or cancel cleaned up,
// not the saver's destructor.
const QByteArray kEarlier = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>\n";

// GoogleTest builds a new fixture for each test, so no test sees another's files. Rows looped over
// inside one test do share mDir, and each begins by writing its earlier file again.
class FileSaverTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return mDir.path() + u'/' + name; }
    // Also resets the file between table rows: a row that ended with other bytes in it is
    // overwritten with kEarlier here.
    FolderItem earlierFile(const QString& name = QStringLiteral("info.plist")) const
    {
        return FolderItem(writeFile(pathOf(name), kEarlier));
    }
    // Everything the folder holds, hidden entries too.
    QStringList entries() const
    {
        // Hidden and System bring in dot files, dangling links and special files, so a leftover of
        // any kind lengthens the list. Without "." and ".." an empty folder gives an empty list.
        // QDir sorts by name unless told otherwise, which the comparisons with two names rely on.
        return QDir(mDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir mDir;
};

// Looks for the path, the reason and the outcome separately, so their order in the text is free.
// The words may be a part of the reason: "The disk is full" also matches where the system's own
// wording follows in brackets. earlierKept chooses between the two outcome sentences: true when a
// file stood there before the save, false for a new name.
void expectSaysWhy(const QString& error, const QString& path, const char* words, bool earlierKept)
{
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(words))) << error.toStdString();
    EXPECT_TRUE(error.contains(earlierKept ? QLatin1String("The file as it was before is kept.")
                                           : QLatin1String("No file was made.")))
        << error.toStdString();
}

} // namespace

TEST_F(FileSaverTest, AFailingDiskKeepsTheEarlierFileAndSaysWhy)
{
    struct Row {
        const char* why;
        int error;
        ScopedDiskFault::At at;
        qint64 budget;                               // bytes the disk still takes
        // Length of the new content. 501 bytes are few enough to wait in the device's buffer, so
        // the error comes up when that is flushed; 300000 are not, so it comes up in the write
        // itself.
        qsizetype size;
        const char* words;
    };
    // In the midway row the disk accepts 20000 of 300000 bytes, so there is a partly written
    // temporary file to clear away. In the sync row the budget of 0 does not hold writes back: the
    // bytes go through and the sync is what fails.
    const Row rows[] = {
        {"full under a small file, whose bytes wait in a buffer", ENOSPC, ScopedDiskFault::At::Write, 0, 501,
         "The disk is full (No space left on device)"},
        {"full midway through a large file", ENOSPC, ScopedDiskFault::At::Write, 20000, 300000, "The disk is full"},
        {"over its quota", EDQUOT, ScopedDiskFault::At::Write, 0, 501, "The disk quota is used up"},
        {"failing only when synced", EIO, ScopedDiskFault::At::Sync, 0, 501, "The disk could not be written"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FolderItem file = earlierFile();
        QString error;
        {
            // Its block ends before the second save of the row, which needs a working disk again.
            const ScopedDiskFault fault(mDir.path(), r.error, r.at, r.budget);
            EXPECT_FALSE(ZNTCoreLib::zntSaveFile(file, distinctBytes(r.size), &error));
            // A refused save alone could have some other cause; the count shows that disk calls
            // ran into this fault.
            EXPECT_GT(fault.failedCalls(), 0) << "the fault was met";
        }
        EXPECT_EQ(readFile(file.path()), kEarlier);
        expectSaysWhy(error, file.path(), r.words, true);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("info.plist")}) << "no temporary file stays";
        // Once the disk takes bytes again, so does the save.
        EXPECT_TRUE(ZNTCoreLib::zntSaveFile(file, "later"));
        // The target now holds other bytes than kEarlier, so the next row depends on earlierFile()
        // to put them back.
        EXPECT_EQ(readFile(file.path()), QByteArray("later"));
    }
}

TEST_F(FileSaverTest, ANewFileOnAFullDiskIsNotMadeAtAll)
{
    // Only a name: nothing is written here, so the save has to create the file, not replace one.
    const FolderItem file(pathOf(QStringLiteral("metadata.opf")));
    QString error;
    // Built with the folder alone it acts as a full disk, as the reason checked below shows. It
    // stays on to the end of the test, because the checks only look names up and write nothing.
    const ScopedDiskFault fault(mDir.path());
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(file, "<package/>", &error));
    EXPECT_FALSE(QFileInfo::exists(file.path())) << "never an empty file";
    expectSaysWhy(error, file.path(), "The disk is full", false);
    // Covers the temporary file as well as the target: the folder must be as empty as it was
    // before the save.
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(FileSaverTest, WritesIntoTheDeviceFailTheCommit)
{
    // Writers that stream (an encoder, an exporter) write into the device
    // and may not look at what each write answers: what the disk refused
    // fails the commit all the same, a cut file never takes the place.
    struct Row {
        const char* why;
        qint64 budget;
        // Handed to the device one by one, so a row can stand for many small writes or a single
        // large one.
        QList<QByteArray> writes;
    };
    // The first row makes 100 writes of 13 bytes, 1300 in all, which the buffer holds: no single
    // write has an error to answer, and the flush is the first to meet the disk. In the second,
    // the disk accepts 20000 of the 300000 bytes and then refuses.
    const Row rows[] = {
        {"small pieces that wait in the buffer", 0, QList<QByteArray>(100, QByteArray("title,author\n"))},
        {"a large block the disk takes only the start of", 20000, {distinctBytes(300000)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FolderItem file = earlierFile(QStringLiteral("books.csv"));
        FileSaver saver(file);
        // Declared after the saver, so it is destroyed before it: the saver's own clean-up runs on
        // a working disk.
        const ScopedDiskFault fault(mDir.path(), ENOSPC, ScopedDiskFault::At::Write, r.budget);
        ASSERT_TRUE(saver.open());
        for (const QByteArray& bytes : r.writes)
            saver.device().write(bytes);
        // The loop above ignored what each write answered, so this result is the one place where
        // the caller learns of the loss.
        EXPECT_FALSE(saver.commit());
        // The code is the plain errno value and the message names the file. The reason in words is
        // kept apart from both, in the explanation.
        EXPECT_EQ(saver.failure().code, ENOSPC);
        EXPECT_EQ(saver.failure().message, QStringLiteral("Could not save “%1”.").arg(file.path()));
        EXPECT_EQ(readFile(file.path()), kEarlier);
        // The saver is still alive here, so the temporary file must have gone with the failed
        // commit, not later with the destructor.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("books.csv")});
    }
}

TEST_F(FileSaverTest, AReadOnlyPlaceKeepsTheEarlierFileAndSaysSo)
{
    // This file has to be written before the locks go on. With the fresh name below it gives both
    // cases: a file that would be replaced and one that would be created.
    const FolderItem kept = earlierFile();
    const FolderItem fresh(pathOf(QStringLiteral("cover.jpg")));
    const ScopedUnwritable lockedFile(kept.path());
    const ScopedUnwritable lockedFolder(mDir.path());
    // Where the locks have no effect the saves below would go through, so the test is skipped
    // instead of failing for a reason outside the saver.
    if (!lockedFolder.works() || !lockedFile.works())
        GTEST_SKIP() << "this file system cannot make a file unwritable";
    QString error;
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(kept, "later", &error));
    EXPECT_EQ(readFile(kept.path()), kEarlier);
    expectSaysWhy(error, kept.path(), "read-only", true);
    // The same string takes the second failure. The check after it looks for the path of
    // cover.jpg, which the first text did not hold, so a stale text would be noticed.
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(fresh, "picture", &error));
    EXPECT_FALSE(QFileInfo::exists(fresh.path()));
    expectSaysWhy(error, fresh.path(), "read-only", false);
}

TEST_F(FileSaverTest, TheWritersOfPropertyListsSayWhyToo)
{
    const FolderItem file = earlierFile(QStringLiteral("reviews.plist"));
    // A parser that was given nothing is enough, since the point is that write() hands on the
    // save's failure text and leaves the old list alone.
    ZNTCoreLib::ZNTXmlPlistParser writer;
    QString error;
    const ScopedDiskFault fault(mDir.path());
    EXPECT_FALSE(writer.write(file, &error));
    EXPECT_EQ(readFile(file.path()), kEarlier);
    expectSaysWhy(error, file.path(), "The disk is full", true);
}

TEST(FileSaverOnARealDisk, AFilledDiskAndAReadOnlyDiskKeepTheEarlierFile)
{
    SmallDisk disk;
    // The reason is empty when the small disk could be set up. GTEST_SKIP leaves the test at once,
    // so nothing below runs without a disk.
    if (!disk.skipReason().isEmpty())
        GTEST_SKIP() << disk.skipReason().toStdString();
    // Must come before fill(), while there is still room for the file that the failed saves have
    // to preserve.
    const FolderItem file(writeFile(disk.path() + QStringLiteral("/info.plist"), kEarlier));
    disk.fill();
    QString error;
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(file, distinctBytes(501), &error));
    EXPECT_EQ(readFile(file.path()), kEarlier);
    expectSaysWhy(error, file.path(), "The disk is full (No space left on device)", true);
    // "filler" is what fill() left to use up the space. Folders are not listed, so one that the
    // file system keeps at its root would not upset the comparison.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("info.plist")}));

    // Comes last because nothing can be written to the disk afterwards. The filler has not been
    // removed, so the failure below must name the read-only state although space is short too.
    ASSERT_TRUE(disk.makeReadOnly());
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(file, "later", &error));
    EXPECT_EQ(readFile(file.path()), kEarlier);
    expectSaysWhy(error, file.path(), "The disk is read-only", true);
}

TEST_F(FileSaverTest, AStagedSaveLeavesOutTheSyncAndNothingElse)
{
    // A disk that fails only at the sync shows which saves sync: the staged
    // one takes its place all the same; every other failure is as for a
    // synced save, the earlier file kept and no temporary file left.
    using Durability = FileSaver::Durability;
    // The last two members have defaults, so a row may stop after saved; it then means 300000
    // bytes on a disk that takes none before a write fault.
    struct Row {
        const char* why;
        Durability durability;
        int error;
        ScopedDiskFault::At at;
        // What commit() must answer; it also decides which bytes the file holds afterwards.
        bool saved;
        int size = 300000;                           // the bytes saved; a small file's wait in the device's buffer
        qint64 budget = 0;                           // bytes the disk takes before it fails
    };
    // The first two rows differ in durability alone, and so in whether the sync error is met. The
    // small files of 2000 bytes fit in the buffer, so their error comes at the flush: with a
    // budget of 1000 the disk takes half of the file before it refuses.
    const Row rows[] = {
        {"synced, failing at the sync", Durability::Synced, EIO, ScopedDiskFault::At::Sync, false},
        {"staged, failing at the sync", Durability::Staged, EIO, ScopedDiskFault::At::Sync, true},
        {"staged on a full disk", Durability::Staged, ENOSPC, ScopedDiskFault::At::Write, false},
        {"staged on a full disk, a small file", Durability::Staged, ENOSPC, ScopedDiskFault::At::Write, false, 2000},
        {"synced on a full disk, a small file", Durability::Synced, ENOSPC, ScopedDiskFault::At::Write, false, 2000},
        {"staged on a disk that fills midway, a small file", Durability::Staged, ENOSPC, ScopedDiskFault::At::Write, false,
         2000, 1000},
        {"synced on a disk that fills midway, a small file", Durability::Synced, ENOSPC, ScopedDiskFault::At::Write, false,
         2000, 1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QByteArray later = distinctBytes(r.size);
        const FolderItem file = earlierFile(QStringLiteral("book.epub"));
        // Lives outside the fault's block, so its failure can still be read afterwards, and the
        // entries are compared before its destructor could tidy up.
        FileSaver saver(file, r.durability);
        {
            const ScopedDiskFault fault(mDir.path(), r.error, r.at, r.budget);
            ASSERT_TRUE(saver.open());
            // The answer is left unread on purpose of the case: a large block is refused here, a
            // small one is accepted into the buffer, and both must end in a failed commit.
            saver.device().write(later);
            EXPECT_EQ(saver.commit(), r.saved);
            // A write fault must be met in either mode, a sync fault only where the save was
            // refused. For the staged sync row both sides of the "or" are false, so the count must
            // be 0: the save succeeded because it never synced.
            EXPECT_EQ(fault.failedCalls() > 0, r.at == ScopedDiskFault::At::Write || !r.saved);
        }
        EXPECT_EQ(readFile(file.path()), r.saved ? later : kEarlier);
        if (!r.saved) {
            EXPECT_EQ(saver.failure().code, r.error);
            // The explanation opens with the reason for the code; only its start is compared,
            // since more text may follow.
            EXPECT_TRUE(saver.failure().explanation.startsWith(FileSaver::reasonFor(r.error)))
                << saver.failure().explanation.toStdString();
        }
        EXPECT_EQ(entries(), QStringList{QStringLiteral("book.epub")}) << "no temporary file stays";
    }
}

TEST_F(FileSaverTest, ACancelWaitsForNoDiskAndLeavesTheEarlierFile)
{
    // What was written is dropped, never synced first: a disk whose syncs
    // fail meets no sync, whether the save is cancelled or its saver goes
    // uncommitted, and the device a writer still holds stays valid.
    using Durability = FileSaver::Durability;
    // Two durabilities, each ended in two ways, make four rounds: an explicit cancel(), and a
    // saver that is destroyed without a commit.
    for (const Durability durability : {Durability::Synced, Durability::Staged})
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(durability == Durability::Staged ? "staged" : "synced");
        SCOPED_TRACE(destroyed ? "saver gone" : "cancel()");
        const FolderItem file = earlierFile(QStringLiteral("book.epub"));
        {
            // Encloses the saver's block, so a sync made by the destructor would be counted too.
            const ScopedDiskFault fault(mDir.path(), EIO, ScopedDiskFault::At::Sync);
            {
                FileSaver saver(file, durability);
                ASSERT_TRUE(saver.open());
                QFileDevice& held = saver.device();
                // 2 MiB is far more than a device buffers, so bytes have really gone to the disk
                // and there is something to sync or drop.
                ASSERT_EQ(held.write(distinctBytes(2 * 1024 * 1024)), 2 * 1024 * 1024);
                if (!destroyed) {
                    saver.cancel();
                    // The reference was taken before the cancel. Writing through it must give
                    // QIODevice's error answer, -1, and must not touch a device that is gone.
                    EXPECT_EQ(held.write("more"), -1) << "a cancelled device takes nothing";
                    EXPECT_FALSE(saver.commit());
                }
            }
            EXPECT_EQ(fault.failedCalls(), 0) << "no sync";
        }
        EXPECT_EQ(readFile(file.path()), kEarlier);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("book.epub")}) << "no temporary file stays";
    }
}

TEST_F(FileSaverTest, AbandonAfterARefusedWriteSaysWhyForEitherDurability)
{
    // A writer that sees its write into the device refused gives up: the
    // failure names the device's error, whichever file the save writes.
    using Durability = FileSaver::Durability;
    for (const Durability durability : {Durability::Synced, Durability::Staged}) {
        SCOPED_TRACE(durability == Durability::Staged ? "staged" : "synced");
        const FolderItem file = earlierFile(QStringLiteral("export.csv"));
        FileSaver saver(file, durability);
        {
            const ScopedDiskFault fault(mDir.path(), ENOSPC, ScopedDiskFault::At::Write);
            ASSERT_TRUE(saver.open());
            // The block is too large to wait in the buffer, so the write meets the full disk
            // itself and answers -1 instead of leaving the error to the commit.
            EXPECT_EQ(saver.device().write(distinctBytes(300000)), -1);
            // Ends the save and returns the failure by reference, which is read while the saver
            // still lives.
            const FileSaver::Failure& failure = saver.abandon();
            EXPECT_EQ(failure.code, ENOSPC);
            EXPECT_TRUE(failure.explanation.startsWith(QStringLiteral("The disk is full"))) << failure.explanation.toStdString();
        }
        EXPECT_EQ(readFile(file.path()), kEarlier);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("export.csv")}) << "no temporary file stays";
    }
}

TEST_F(FileSaverTest, AStagedSaveTakesAFreeNameOrReplacesKeepingThePermissions)
{
    const FolderItem fresh(pathOf(QStringLiteral("new.epub")));
    {
        FileSaver saver(fresh, FileSaver::Durability::Staged);
        ASSERT_TRUE(saver.open());
        // Hidden names are listed too, so not even a dot file may show while the save is open.
        EXPECT_TRUE(entries().isEmpty()) << "nothing shows before the commit";
        ASSERT_TRUE(saver.write("fresh"));
        ASSERT_TRUE(saver.commit());
    }
    EXPECT_EQ(readFile(fresh.path()), QByteArray("fresh"));

    const FolderItem kept = earlierFile(QStringLiteral("kept.epub"));
    // Readable by the group but not by others, which differs from the usual mode of a new file. A
    // replacement that took the default rights would give itself away.
    ASSERT_TRUE(QFile::setPermissions(kept.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        FileSaver saver(kept, FileSaver::Durability::Staged);
        ASSERT_TRUE(saver.open());
        ASSERT_TRUE(saver.write("replaced"));
        ASSERT_TRUE(saver.commit());
    }
    EXPECT_EQ(readFile(kept.path()), QByteArray("replaced"));
    // ReadOther is in the mask but not in the expected value, so a right that was added is caught
    // as well as one that was lost. The mask leaves out the flags Qt adds for the current user.
    EXPECT_EQ(QFileInfo(kept.path()).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    {
        // Goes out of scope with bytes written and no commit, so its name must be missing from the
        // list below.
        FileSaver dropped(FolderItem(pathOf(QStringLiteral("dropped.epub"))), FileSaver::Durability::Staged);
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("never committed"));
    }
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("kept.epub"), QStringLiteral("new.epub")}));
}

TEST_F(FileSaverTest, ALinkIsWrittenThroughAndStays)
{
    // A file kept under a link elsewhere (another folder, another disk):
    // the file it names takes the bytes and the link stays, staged or synced.
    using Durability = FileSaver::Durability;
    for (const Durability durability : {Durability::Synced, Durability::Staged}) {
        SCOPED_TRACE(durability == Durability::Staged ? "staged" : "synced");
        QTemporaryDir elsewhere;
        const QString real = elsewhere.path() + QStringLiteral("/real.epub");
        writeFile(real, kEarlier);
        const QString link = pathOf(QStringLiteral("link.epub"));
        // Takes away the link of the round before, which names a folder that is gone by now;
        // QFile::link does not replace an existing name. In the first round there is nothing to
        // remove.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(real, link));
        FileSaver saver(FolderItem(link), durability);
        ASSERT_TRUE(saver.open());
        ASSERT_TRUE(saver.write("new"));
        ASSERT_TRUE(saver.commit()) << saver.failure().text().toStdString();
        // Renaming a new file onto the link's name would leave a regular file here and the old
        // bytes in the real one.
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
        EXPECT_EQ(readFile(real), QByteArray("new"));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("link.epub")}) << "nothing beside the link";
        // The folder of the real file is looked at too, since a temporary file could have been
        // made there instead of beside the link.
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("real.epub")});
    }
}

TEST_F(FileSaverTest, ASaverUsedAgainAnswersForItsLastSave)
{
    // Refused, cancelled (twice), written after its cancel, opened again:
    // each new save commits whole and its failure is its own, not the
    // earlier one's.
    using Durability = FileSaver::Durability;
    for (const Durability durability : {Durability::Synced, Durability::Staged}) {
        SCOPED_TRACE(durability == Durability::Staged ? "staged" : "synced");
        const FolderItem file = earlierFile(QStringLiteral("again.epub"));
        // One object serves the whole round. A state left over from one save, such as a failure, a
        // cancel or a half-written device, would show in the next.
        FileSaver saver(file, durability);
        {
            const ScopedDiskFault fault(mDir.path(), ENOSPC, ScopedDiskFault::At::Write);
            ASSERT_TRUE(saver.open());
            EXPECT_FALSE(saver.write(distinctBytes(300000)));
        }
        EXPECT_EQ(saver.failure().code, ENOSPC);
        // Opened straight after the refused write, with no cancel() or abandon() between: open()
        // alone has to clear away the failed attempt.
        ASSERT_TRUE(saver.open());
        ASSERT_TRUE(saver.write("second"));
        ASSERT_TRUE(saver.commit());
        // The ENOSPC read a moment ago must be gone once a later save has succeeded.
        EXPECT_TRUE(saver.failure().isEmpty()) << saver.failure().text().toStdString();
        EXPECT_EQ(readFile(file.path()), QByteArray("second"));

        ASSERT_TRUE(saver.open());
        ASSERT_TRUE(saver.write("dropped"));
        saver.cancel();
        // The second call finds nothing left to cancel and must do no harm.
        saver.cancel();
        // Between a cancel and the next open() the saver takes no bytes and commits nothing, so
        // "second" stays in the file.
        EXPECT_FALSE(saver.write("after the cancel"));
        EXPECT_FALSE(saver.commit());
        EXPECT_EQ(readFile(file.path()), QByteArray("second"));
        ASSERT_TRUE(saver.open());
        ASSERT_TRUE(saver.write("third"));
        ASSERT_TRUE(saver.commit());
        EXPECT_EQ(readFile(file.path()), QByteArray("third"));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("again.epub")}) << "no temporary file stays";
        QFile::remove(file.path());
    }
}
