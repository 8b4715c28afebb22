// A library folder renamed, moved or deleted while the library is open (or
// another folder made at its path): every write is refused in words, the
// file keeps what it held, and nothing makes a folder the library no longer
// holds. A folder left with a library's files but not its database file is
// never opened as a new library without a word.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "library/AppDatabaseTask.h"
#include "library/AppLibraryStatus.h"
#include "library/LibraryCollections.h"
#include "library/LibraryHold.h"
#include "library/LibraryPendingNotes.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace {

// What the folder at path holds, every entry relative to it.
QStringList entriesBelow(const QString& path)
{
    QStringList all;
    // Hidden and System are asked for so that entries such as .fvpending are listed too; a stray
    // one would otherwise go unnoticed.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(QDir(path).relativeFilePath(it.next()));
    // QDirIterator promises no order, and the lists are compared as a whole.
    all.sort();
    return all;
}

qint64 booksIn(const QString& folder)
{
    // Opens the library anew from its folder, so the count comes from the file and not from a
    // connection that is already open. A library that does not open gives -1, which differs from
    // the 0 of an empty one.
    const auto library = AppDatabase::openExisting(FolderItem(folder));
    return library ? qint64(library->countBooks()) : -1;
}

} // namespace

TEST(FolderGone, EveryWriteIsRefusedInWordsAndNothingMakesTheFolderAgain)
{
    struct Row {
        const char* why;
        // Takes the library away from path; answers where its folder is now (empty: nowhere).
        std::function<QString(const QString& path, const QString& elsewhere)> takeAway;
        // Chooses the last check on path: an existing folder that must be empty, or no folder at
        // all.
        bool anotherFolderThere;
    };
    const Row rows[] = {
        {"renamed",
         [](const QString& path, const QString&) {
             // A rename that fails answers with an empty string, as the deleted row does. The
             // library is then still at path, so the writes below succeed and the row fails there.
             const QString renamed = path + QStringLiteral(" (old)");
             return QDir().rename(path, renamed) ? renamed : QString();
         },
         false},
        {"moved to another folder",
         [](const QString& path, const QString& elsewhere) {
             const QString moved = elsewhere + QStringLiteral("/Moved Library");
             return QDir().rename(path, moved) ? moved : QString();
         },
         false},
        {"deleted",
         [](const QString& path, const QString&) {
             QFile::remove(path + QStringLiteral("/Folvane.fvl"));   // a removal that reaches it first
             QDir(path).removeRecursively();
             return QString();
         },
         false},
        {"renamed, an empty folder made at its path",
         [](const QString& path, const QString&) {
             // && binds tighter than ?:, so the new place is returned just when both the rename
             // and the mkdir worked. Afterwards path exists again but is a different folder, so a
             // check that path exists would not notice the loss.
             const QString renamed = path + QStringLiteral(" (old)");
             return QDir().rename(path, renamed) && QDir().mkdir(path) ? renamed : QString();
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        // A folder inside root, so that it can be renamed or deleted while root stays, and
        // "Library (old)" is cleaned up with root.
        const QString path = root.filePath(QStringLiteral("Library"));
        ASSERT_TRUE(QDir().mkpath(path));
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(path)); // as the program holds what it opens
        ASSERT_TRUE(hold);
        const AppDatabaseRef db = openLibrary(path);
        ASSERT_TRUE(db->updateBooks(BookBuilder(QStringLiteral("Dune")).build()));
        const QString now = r.takeAway(path, elsewhere.path());
        // Taken after the library has gone and before the writes, so a difference later comes from
        // the refused calls.
        const QStringList before = now.isEmpty() ? QStringList() : entriesBelow(now);

        const QString words = QStringLiteral("The library folder “%1” is gone: it was moved, renamed or deleted.").arg(path);
        struct Write {
            const char* what;
            std::function<bool()> write;
        };
        // The first two go through the book methods, the last two straight to the connection, so
        // the refusal cannot rest on the book methods alone. If one got through, the count of 1 at
        // the end would change: the inserts would add a book, and the DELETE would remove Dune.
        const Write writes[] = {
            {"a book added", [&] { return db->updateBooks(BookBuilder(QStringLiteral("Emma")).build()); }},
            {"books written as one", [&] { return db->updateBooksAsOne({BookBuilder(QStringLiteral("Persuasion")).build()}); }},
            {"a statement of its own",
             [&] { return db->connection().sqlite()->execute(QStringLiteral("INSERT INTO resource (title) VALUES ('x')")); }},
            {"a frame of its own", [&] {
                 return db->connection().inOneFrame(
                     [&] { return db->connection().run(QStringLiteral("DELETE FROM resource"), {}); });
             }},
        };
        for (const Write& w : writes) {
            SCOPED_TRACE(w.what);
            EXPECT_FALSE(w.write());
            // Code and message are read right after the write, before another statement can
            // replace them. The message names the folder's old path, while the general cause
            // checked below does not.
            EXPECT_EQ(AppLibraryStatus::codeOf(db->connection().sqlite()->errorCode()), AppLibraryStatus::FolderGone);
            EXPECT_EQ(db->connection().sqlite()->errorMessage(), words);
        }
        EXPECT_EQ(AppLibraryStatus::cause(AppLibraryStatus::FolderGone),
                  QStringLiteral("The library folder is gone: it was moved, renamed or deleted while the library was open. "
                                 "Open it again where it is now."));
        // The open connection can still read the file under its new name, or after its deletion;
        // the one book is Dune.
        EXPECT_EQ(db->countBooks(), 1u) << "reads go on";

        EXPECT_TRUE(hold->folderGone());
        // Changes a setting first, so that write has something new to save.
        db->dbSettings()->setCustomName(QStringLiteral("Renamed since"));
        EXPECT_FALSE(db->dbSettings()->write()) << "the settings go nowhere";
        // Begins after the settings write, so the first report it holds is the one from the note.
        ScopedErrorRecorder recorder;
        LibraryPendingNote note(db->rootFolder(), LibraryPendingNotes::kCopies);
        EXPECT_FALSE(note.write({QStringLiteral("Books/Emma/emma.epub")})) << "no note where the library was";
        // An ASSERT, since first() must not be called on an empty list.
        ASSERT_FALSE(recorder.reports().isEmpty());
        EXPECT_TRUE(recorder.reports().first().message.contains(path));

        if (r.anotherFolderThere)
            EXPECT_EQ(entriesBelow(path), QStringList()) << "the folder made at its path stays empty";
        else
            EXPECT_FALSE(QFileInfo::exists(path)) << "nothing made the library's folder again";
        if (!now.isEmpty()) {
            // Listed before booksIn opens the library there, since SQLite may put journal files
            // beside a database it opens.
            EXPECT_EQ(entriesBelow(now), before) << "nothing was added where the library is now";
            EXPECT_EQ(booksIn(now), 1) << "its file keeps what it held";
        }
    }
}

// A folder holding what only a library leaves, but not its database file,
// is refused in words when it is opened: no new library is made there.
// Folders as a new library gets them, empty, make one.
TEST(FolderGone, AFolderThatLostItsLibraryFileIsNotMadeANewLibrary)
{
    struct Row {
        const char* why;
        std::function<void(const QString& folder)> leave;
        bool refused;
    };
    // The refused rows each leave one file and no Folvane.fvl. The last row has the same Books and
    // Covers folders but nothing in them, so it is the files that tell a lost library from a new
    // one.
    const Row rows[] = {
        {"its settings", [](const QString& f) { writeFile(f + QStringLiteral("/info.plist"), "<plist/>"); }, true},
        {"a book's file", [](const QString& f) { writeFile(f + QStringLiteral("/Books/A/Dune/dune.epub"), "PK"); }, true},
        {"a cover", [](const QString& f) { writeFile(f + QStringLiteral("/Covers/1.jpg"), "jpg"); }, true},
        {"a note of work in flight", [](const QString& f) { writeFile(f + QStringLiteral("/.fvpending/n.plist"), "x"); },
         true},
        {"its journal", [](const QString& f) { writeFile(f + QStringLiteral("/Folvane.fvl-wal"), "wal"); }, true},
        {"empty folders of a new library",
         [](const QString& f) {
             QDir().mkpath(f + QStringLiteral("/Books"));
             QDir().mkpath(f + QStringLiteral("/Covers"));
         },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Library"));
        ASSERT_TRUE(QDir().mkpath(folder));
        r.leave(folder);
        const std::optional<AppDatabaseTask::Outcome> outcome = loadAsAWindowDoes(folder);
        EXPECT_EQ(!outcome->success, r.refused);
        // The row of empty folders has loaded as a new library, so it has no refusal to look at
        // and does have a library file.
        if (!r.refused)
            continue;
        EXPECT_EQ(outcome->status, AppLibraryStatus::LostLibraryFile);
        EXPECT_EQ(outcome->message, QStringLiteral("The library in “%1” has lost its file “Folvane.fvl”.").arg(folder));
        // Opening an SQLite database can create a missing file, so the refusal has to come before
        // that happens.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Folvane.fvl"))) << "no new library file";
    }
}
