// What the user reads when the library fails: the cause of each status the
// library meets, in words, with the code kept in the details.
#include "LibraryTestSupport.h"

#include "library/AppLibraryStatus.h"
#include "library/LibraryBookLists.h"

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
        {"not open", AppLibraryStatus::numberOf(AppLibraryStatus::NotOpen), "The library is not open."},
        {"held by another program", AppLibraryStatus::numberOf(AppLibraryStatus::HeldElsewhere),
         "A library is open in one Folvane at a time: close it there to open it here."},
        {"backup's disk full", AppLibraryStatus::numberOf(AppLibraryStatus::BackupDiskFull), "The backup cannot be written: the disk is full."},
        {"backup undated", AppLibraryStatus::numberOf(AppLibraryStatus::BackupUndatedDamaged),
         "The backup was made, but its date could not be recorded: the library's settings file is damaged."},
        {"unknown", 4242, "The library reported an unexpected failure."},
    };
    const QString strings = QString::fromUtf8(readFile(QStringLiteral(FV_SOURCE_DIR "/resources/en.lproj/localizable.strings")));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ErrorReport report =
            AppLibraryStatus::report(AppLibraryStatus::codeOf(r.code), QStringLiteral("The collection could not be removed"), QStringLiteral("W"));
        EXPECT_EQ(report.message, QStringLiteral("The collection could not be removed"));
        EXPECT_EQ(report.explanation, QString::fromUtf8(r.cause));
        EXPECT_EQ(report.code, r.code);
        EXPECT_EQ(report.details, QStringLiteral("Status code: %1").arg(r.code));
        EXPECT_EQ(report.sender, QStringLiteral("W"));
        EXPECT_TRUE(strings.contains(QLatin1Char('"') + QString::fromUtf8(r.cause) + QStringLiteral("\" = ")))
            << "an English entry of the texts table";
    }
    const ErrorReport statusless = AppLibraryStatus::report(AppLibraryStatus::Fine, QStringLiteral("x"), QString());
    EXPECT_EQ(statusless.code, -1) << "a failure without a status still reports a failure";
    EXPECT_FALSE(statusless.explanation.isEmpty());
}

// The codes come from the library itself: a broken rule and a file that
// cannot be written give the codes worded above.
TEST_F(LibraryFolderTest, TheCodesWordedAreTheOnesTheLibraryGives)
{
    exec(QStringLiteral("INSERT INTO resource (title) VALUES ('Dune')"));
    EXPECT_FALSE(db->connection().sqlite()->execute(QStringLiteral("INSERT INTO resource (id, title) VALUES (1, 'Again')")));
    EXPECT_EQ(AppLibraryStatus::cause(AppLibraryStatus::codeOf(db->connection().sqlite()->errorCode())),
              AppLibraryStatus::cause(AppLibraryStatus::codeOf(19)));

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
    EXPECT_EQ(AppLibraryStatus::cause(AppLibraryStatus::codeOf(readOnly->connection().sqlite()->errorCode())),
              QStringLiteral("The library cannot be written: it is read-only."));
}

// Each of the library's own codes says what it means: none falls through to
// the general text, and no two read alike, so a person can tell them apart.
TEST(LibraryStatus, EachOwnCodeHasWordsOfItsOwn)
{
    using namespace AppLibraryStatus;
    const Code own[] = {NotOpen,        NoFolder,        BackupFolderMissing,   BackupFolderDenied,
                        BackupFolderReadOnly, BackupDiskFull, BackupDiskError, BackupUndated,
                        BackupUndatedDamaged, HeldElsewhere,  NoCreationScript, ReadOnly, Damaged, NotALibrary};
    const QString general = cause(codeOf(4242));
    QStringList seen;
    for (const Code code : own) {
        SCOPED_TRACE(numberOf(code));
        const QString words = cause(code);
        EXPECT_NE(words, general);
        EXPECT_FALSE(seen.contains(words)) << words.toStdString();
        seen.append(words);
    }
}

// A call on a library that is not open leaves the status that reads so.
TEST(LibraryStatus, ALibraryNotOpenSaysSo)
{
    const auto library = std::make_shared<AppDatabase>();
    EXPECT_TRUE(LibraryBookLists(*library).listOfBookIDs().empty());
    EXPECT_EQ(library->status(), AppLibraryStatus::NotOpen);
    EXPECT_EQ(AppLibraryStatus::cause(library->status()), QStringLiteral("The library is not open."));
}
