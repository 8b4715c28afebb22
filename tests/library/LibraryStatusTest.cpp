// What the user reads when the library fails: the cause of each status the
// library meets, in words, with the code kept in the details.
#include "LibraryTestSupport.h"

#include "library/AppLibraryStatus.h"

TEST(LibraryStatus, NamesTheCauseOfEachFailureInWordsAndKeepsTheCode)
{
    struct Row { const char* why; qint64 code; const char* cause; };
    const Row rows[] = {
        {"busy", 5, "The library is busy: another program is writing to it. Try again in a moment."},
        {"read-only", 8, "The library cannot be written: it is read-only."},
        {"I/O error", 10, "The library's file could not be read or written: the disk reported an error."},
        {"corrupt", 11, "The library's file is damaged."},
        {"full", 13, "The library cannot be written: the disk is full."},
        {"constraint", 19, "The change would break a rule of the library: an entry that already exists, or a link to "
                           "one that does not."},
        {"not open", AppDatabase::kStatusNotOpen, "The library is not open."},
        {"held by another program", AppDatabase::kStatusHeldElsewhere,
         "A library is open in one Folvane at a time: close it there to open it here."},
        {"backup's disk full", AppDatabase::kStatusBackupDiskFull, "The backup cannot be written: the disk is full."},
        {"backup undated", AppDatabase::kStatusBackupUndatedDamaged,
         "The backup was made, but its date could not be recorded: the library's settings file is damaged."},
        {"unknown", 4242, "The library reported an unexpected failure."},
    };
    const QString strings = QString::fromUtf8(readFile(QStringLiteral(FV_SOURCE_DIR "/resources/en.lproj/localizable.strings")));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ErrorReport report =
            AppLibraryStatus::report(r.code, QStringLiteral("The collection could not be removed"), QStringLiteral("W"));
        EXPECT_EQ(report.message, QStringLiteral("The collection could not be removed"));
        EXPECT_EQ(report.explanation, QString::fromUtf8(r.cause));
        EXPECT_EQ(report.code, r.code);
        EXPECT_EQ(report.details, QStringLiteral("Status code: %1").arg(r.code));
        EXPECT_EQ(report.sender, QStringLiteral("W"));
        EXPECT_TRUE(strings.contains(QLatin1Char('"') + QString::fromUtf8(r.cause) + QStringLiteral("\" = ")))
            << "an English entry of the texts table";
    }
    const ErrorReport statusless = AppLibraryStatus::report(0, QStringLiteral("x"), QString());
    EXPECT_EQ(statusless.code, -1) << "a failure without a status still reports a failure";
    EXPECT_FALSE(statusless.explanation.isEmpty());
}

// The codes come from the library itself: a broken rule and a file that
// cannot be written give the codes worded above.
TEST_F(LibraryFolderTest, TheCodesWordedAreTheOnesTheLibraryGives)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')"));
    EXPECT_FALSE(db->connection().sqlite()->execute(QStringLiteral("INSERT INTO resource (id, title) VALUES (1, 'Again')")));
    EXPECT_EQ(AppLibraryStatus::cause(db->connection().sqlite()->errorCode()), AppLibraryStatus::cause(19));

    // A library of its own, closed before its file is made unwritable.
    QTemporaryDir other;
    openLibrary(other.path());
    const QString file = other.filePath(QString(AppDatabase::kDatabaseFileName));
    ScopedUnwritable unwritable(file);
    if (!unwritable.works())
        GTEST_SKIP() << "the library's file cannot be made unwritable here";
    const auto readOnly = AppDatabase::openExisting(FolderItem(other.path()));
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(readOnly->connection().sqlite()->execute(QStringLiteral("INSERT INTO resource (title) VALUES ('Emma')")));
    EXPECT_EQ(AppLibraryStatus::cause(readOnly->connection().sqlite()->errorCode()),
              QStringLiteral("The library cannot be written: it is read-only."));
}
