/*
 * Drives SettingsWriter on files in a temporary folder and checks what reaches the disk, what
 * readers see meanwhile and what callers are told. The fixture gives two views of a file: seen()
 * includes writes still pending, stored() reads the disk. Background writes answer through a
 * callback, so tests call settle() before they look at an answer, while writeNow and writeWholeNow
 * return their result directly. Failures are provoked with missing folders, damaged content and a
 * simulated full disk. The last test covers zntSaveFile without the writer.
 */
#include "core/FileAccessWatch.h"
#include "core/FileUtilities.h"
#include "core/SettingsWriter.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/DiskFaults.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using ZNTCoreLib::ZNTXmlPlistParser;

namespace {

Dictionary dictionaryOf(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    Dictionary made = Dictionary::create();
    for (const auto& [key, value] : entries)
        made.setValue(QString::fromUtf8(key), value);
    return made;
}

// An edit that sets one key over what the file holds (none for a file that
// is there but no property list: it is left as it is).
SettingsWriter::Edit setting(const char* key, const QVariant& value)
{
    // The key is copied into the edit because the edit may run later on another thread, when the
    // caller's characters are gone: one test passes constData() of a temporary. An invalid
    // QVariant as the result means that nothing is to be written.
    return [key = QString::fromUtf8(key), value](const SettingsWriter::Stored& stored) -> QVariant {
        if (stored.exists && !stored.root.isValid())
            return QVariant();
        const Dictionary held = Dictionary::fromVariant(stored.root);
        // With no dictionary held, as for a missing file, the edit starts an empty one. Otherwise
        // the key is set in a clone, so the stored content handed in is not altered.
        Dictionary edited = held.isNull() ? Dictionary::create() : held.clone();
        edited.setValue(key, value);
        return edited.toVariant();
    };
}

class SettingsWriterTest : public ::testing::Test {
protected:
    ~SettingsWriterTest() override
    {
        // A test that ends early may leave the hold on, so it is lifted before the wait. This body
        // runs before mDir is destroyed, so the writes are finished when the folder is deleted.
        SettingsWriter::testOnlyHold(false);
        SettingsWriter::waitForPending();
        QCoreApplication::processEvents();
    }
    FolderItem file(const QString& name = QStringLiteral("settings.plist")) const
    {
        // Makes a new FolderItem at each call, so writes to file() join and keep their order by
        // path, not by object.
        return FolderItem(mDir.path() + u'/' + name);
    }
    // What a reader in this process sees (pending writes included).
    Dictionary seen(const FolderItem& item) const
    {
        return Dictionary::fromVariant(ZNTXmlPlistParser(item).data());
    }
    // What the disk holds.
    Dictionary stored(const FolderItem& item) const
    {
        return Dictionary::fromVariant(ZNTXmlPlistParser::fromStoredFile(item).data());
    }
    // The answers, once every pending write has reported.
    void settle() const
    {
        // Both steps are needed: the wait lets the writes finish, and the event loop then delivers
        // their answers on this thread.
        SettingsWriter::waitForPending();
        QCoreApplication::processEvents();
    }

    QTemporaryDir mDir;
};

} // namespace

TEST_F(SettingsWriterTest, AWriteIsPendingUntilWrittenAndALaterOneJoinsIt)
{
    // Keeps writes from reaching the disk until it is lifted below, so the pending state can be
    // looked at without a race.
    SettingsWriter::testOnlyHold(true);
    QList<bool> answers;
    QObject context;
    const auto answered = [&](bool written) { answers.append(written); };
    SettingsWriter::writeWhole(file(), dictionaryOf({{"a", 1}, {"b", 1}}).toVariant(),
                               SettingsWriter::Folder::MustExist, &context, answered);
    // Not on disk yet, yet a reader sees it.
    EXPECT_FALSE(QFileInfo::exists(file().path()));
    EXPECT_EQ(seen(file()).value(QStringLiteral("a")).toLongLong(), 1);
    EXPECT_EQ(ZNTXmlPlistParser(file()).error(), 0);

    // A second write while the first waits replaces it: one save serves both.
    SettingsWriter::write(file(), setting("a", 2), SettingsWriter::Folder::MustExist, &context, answered);
    // The edit was applied to the pending content {a: 1, b: 1}, as no file exists yet. Had it
    // started from the disk, b would be missing.
    EXPECT_EQ(seen(file()).value(QStringLiteral("a")).toLongLong(), 2);
    EXPECT_EQ(seen(file()).value(QStringLiteral("b")).toLongLong(), 1);

    SettingsWriter::testOnlyHold(false);
    settle();
    // The joined writes still answer once each, both with the outcome of the shared save.
    EXPECT_EQ(answers, QList<bool>({true, true}));
    const Dictionary disk = stored(file());
    EXPECT_EQ(disk.keys(), QVariantList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(disk.value(QStringLiteral("a")).toLongLong(), 2);
}

TEST_F(SettingsWriterTest, WritesOfOneFileKeepTheOrderTheyWereAskedIn)
{
    writeFile(file().path(), ZNTXmlPlistParser().toBytes());
    // Many background edits of distinct keys and one key set again and
    // again: every key arrives and the last value of the shared one wins,
    // whichever worker saves which.
    for (int i = 0; i < 40; ++i) {
        SettingsWriter::write(file(), setting(QByteArray("k" + QByteArray::number(i)).constData(), i),
                              SettingsWriter::Folder::MustExist);
        // Twenty edits, for i = 0, 2 and so on to 38, share this key, so 38 is its value before
        // the final 99.
        if (i % 2 == 0)
            SettingsWriter::write(file(), setting("last", i), SettingsWriter::Folder::MustExist);
    }
    // A write on this thread comes after all of them.
    const std::optional<QVariant> now =
        SettingsWriter::writeNow(file(), setting("last", 99), SettingsWriter::Folder::MustExist);
    ASSERT_TRUE(now.has_value());
    // The returned content already holds the last background key, so writeNow worked on top of the
    // edits queued before it.
    EXPECT_EQ(Dictionary::fromVariant(*now).value(QStringLiteral("k39")).toLongLong(), 39);
    settle();
    const Dictionary disk = stored(file());
    // k0 to k39 make 40 keys and the shared one makes 41: no edit was lost to another that started
    // from older content.
    EXPECT_EQ(disk.count(), 41);
    EXPECT_EQ(disk.value(QStringLiteral("last")).toLongLong(), 99);
}

TEST_F(SettingsWriterTest, AFailedWriteSaysSoAndLeavesADamagedFileAlone)
{
    struct Row {
        const char* why;
        QString name;
        SettingsWriter::Folder folder;
        bool written;
    };
    const Row rows[] = {
        {"a missing folder fails", QStringLiteral("missing/settings.plist"), SettingsWriter::Folder::MustExist, false},
        {"or is made when asked", QStringLiteral("made/deeper/settings.plist"), SettingsWriter::Folder::Create, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder errors;
        std::optional<bool> answer;
        SettingsWriter::write(file(r.name), setting("a", 1), r.folder, nullptr,
                              [&](bool written) { answer = written; });
        settle();
        // An empty optional equals neither true nor false, so an answer that never came fails here
        // too.
        EXPECT_EQ(answer, r.written);
        EXPECT_EQ(QFileInfo::exists(file(r.name).path()), r.written);
        EXPECT_TRUE(errors.reports().isEmpty()) << "a folder gone took what the file was for with it";
    }

    // An edit that leaves a damaged file: not written, and the file is kept.
    writeFile(file().path(), "not a property list");
    ScopedErrorRecorder errors;                      // the reader reports the damage
    std::optional<bool> answer;
    SettingsWriter::write(file(), setting("a", 1), SettingsWriter::Folder::MustExist, nullptr,
                          [&](bool written) { answer = written; });
    settle();
    EXPECT_EQ(answer, false);
    EXPECT_EQ(readFile(file().path()), QByteArray("not a property list"));
    EXPECT_FALSE(SettingsWriter::writeNow(file(), setting("a", 1), SettingsWriter::Folder::MustExist).has_value());
    // A whole content replaces it.
    EXPECT_TRUE(SettingsWriter::writeWholeNow(file(), dictionaryOf({{"a", 3}}).toVariant(),
                                              SettingsWriter::Folder::MustExist).has_value());
    EXPECT_EQ(stored(file()).value(QStringLiteral("a")).toLongLong(), 3);
}

TEST_F(SettingsWriterTest, ASaveThatFailsOnTheDiskKeepsTheFileAndIsReportedOnceInWords)
{
    ASSERT_TRUE(SettingsWriter::writeWholeNow(file(), dictionaryOf({{"a", 1}}).toVariant(),
                                              SettingsWriter::Folder::MustExist));
    const QByteArray earlier = readFile(file().path());
    struct Row {
        const char* why;
        std::function<bool()> save;                  // true when the save said it was written
    };
    std::optional<bool> answer;
    const Row rows[] = {
        {"in the background", [&] {
             SettingsWriter::write(file(), setting("a", 2), SettingsWriter::Folder::MustExist, nullptr,
                                   [&](bool written) { answer = written; });
             settle();
             // Without an answer this counts as written, so a callback that never ran fails the
             // test instead of passing for a failed save.
             return answer.value_or(true);
         }},
        {"on the calling thread",
         [&] { return SettingsWriter::writeNow(file(), setting("a", 3), SettingsWriter::Folder::MustExist).has_value(); }},
        {"a whole content",
         [&] {
             return SettingsWriter::writeWholeNow(file(), dictionaryOf({{"a", 4}}).toVariant(),
                                                  SettingsWriter::Folder::Create)
                 .has_value();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder errors;
        {
            // The fault holds for the save alone and ends with this block, before the checks below
            // read the folder. The recorder outlives it and keeps the report.
            const ScopedDiskFault full(mDir.path());
            EXPECT_FALSE(r.save());
        }
        EXPECT_EQ(readFile(file().path()), earlier);
        EXPECT_EQ(seen(file()).value(QStringLiteral("a")).toLongLong(), 1) << "nothing pending stays";
        // ASSERT, because first() below needs a report to be there. One failed save makes exactly
        // one, whether on a worker or on this thread.
        ASSERT_EQ(errors.reports().size(), 1);
        EXPECT_EQ(errors.reports().first().message, QStringLiteral("Could not save “%1”.").arg(file().path()));
        EXPECT_EQ(errors.reports().first().explanation,
                  QStringLiteral("The disk is full (No space left on device). The file as it was before is kept."));
    }
}

TEST_F(SettingsWriterTest, AnAnswerComesOnlyWhileItsContextLives)
{
    bool called = false;
    {
        // Destroyed at the end of this block, before settle() lets an answer be delivered. called
        // lies outside, so a callback that ran after all would still write to a live variable.
        QObject gone;
        SettingsWriter::writeWhole(file(), dictionaryOf({{"a", 1}}).toVariant(), SettingsWriter::Folder::MustExist,
                                   &gone, [&](bool) { called = true; });
    }
    // A null context ties the answer to no object, so it does arrive. A write to an empty
    // FolderItem is answered with false.
    std::optional<bool> noFile;
    SettingsWriter::writeWhole(FolderItem(), dictionaryOf({{"a", 1}}).toVariant(), SettingsWriter::Folder::MustExist,
                               nullptr, [&](bool written) { noFile = written; });
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(noFile, false);
    EXPECT_EQ(stored(file()).value(QStringLiteral("a")).toLongLong(), 1); // written all the same
}

// The point of the writer: the calling thread does not touch the file.
TEST_F(SettingsWriterTest, ABackgroundWriteTouchesTheFileOnAWorkerOnly)
{
    // The hook captures nothing and reaches these as statics. They outlive one run of the test,
    // hence the clear() below, and the mutex is needed because the hook runs on a worker as well
    // as here.
    static QMutex guard;
    static QList<std::pair<QString, bool>> writes;   // path, on the calling thread
    static const QThread* caller = nullptr;
    caller = QThread::currentThread();
    writes.clear();
    FileAccessWatch::install([](FileAccessWatch::Access access, const QString& path) {
        if (access != FileAccessWatch::Access::Write)
            return;
        QMutexLocker lock(&guard);
        writes.append({path, QThread::currentThread() == caller});
    });
    SettingsWriter::write(file(), setting("a", 1), SettingsWriter::Folder::MustExist);
    // Lets the worker finish first, so the two saves stay apart and their entries come in a known
    // order.
    settle();
    SettingsWriter::writeNow(file(), setting("a", 2), SettingsWriter::Folder::MustExist);
    FileAccessWatch::install(nullptr);
    QMutexLocker lock(&guard);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(0), std::make_pair(file().path(), false));
    EXPECT_EQ(writes.at(1), std::make_pair(file().path(), true));
}

TEST(SaveFile, ReplacesAFileWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const FolderItem file(dir.path() + QStringLiteral("/a.txt"));
    ASSERT_TRUE(ZNTCoreLib::zntSaveFile(file, "first"));
    ASSERT_TRUE(ZNTCoreLib::zntSaveFile(file, "second"));
    EXPECT_EQ(readFile(file.path()), QByteArray("second"));

    QString error;
    // Unlike Folder::Create in the writer, zntSaveFile does not make a missing folder; it fails
    // and fills in the error text.
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(FolderItem(dir.path() + QStringLiteral("/none/a.txt")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(FolderItem(), "x", &error));
    // A folder in the way: the save fails and the folder stays.
    ASSERT_TRUE(QDir().mkdir(dir.path() + QStringLiteral("/b")));
    EXPECT_FALSE(ZNTCoreLib::zntSaveFile(FolderItem(dir.path() + QStringLiteral("/b")), "x"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/b")).isDir());
}
