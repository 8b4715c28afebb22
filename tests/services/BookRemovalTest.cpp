// Removing a book's files and folder, and the clean-up of empty folders.
#include "BookFilesTestSupport.h"

#include <QDir>
#include <QFile>

TEST_F(BookFilesTest, ABookFolderWithOnlyTheBooksFilesGoesWhole)
{
    // Two formats and a review, so the folder holds several book files beside the metadata files,
    // and all of them belong to this book.
    BookSpec spec{"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub")), source(QStringLiteral("d.pdf"))}};
    spec.reviews = {QStringLiteral("Fine|Kirkus")};
    const AppBookRef book = store(spec);
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Dune");
    // Checked before the removal; otherwise the test could pass without a reviews file ever having
    // been there to remove.
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/reviews.plist")));

    files.bookRemoveFromLibrary(book);

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book"))) << "the author and type folders it emptied go";
    // The clean-up of emptied levels ends at "Books", which stays even when nothing is left in it.
    EXPECT_TRUE(QFileInfo(booksPath()).isDir());
    EXPECT_TRUE(QFileInfo::exists(rootPath() + QStringLiteral("/sources/d.epub"))) << "the user's original stays";
}

// A book kept as a folder of pages (an HTML book) takes that folder with it.
TEST_F(BookFilesTest, ABookKeptAsAFolderTakesItsFolderWithIt)
{
    source(QStringLiteral("Guide/index.html"), "<p>Quays</p>");
    source(QStringLiteral("Guide/images/quay.png"), "png bytes");
    // The book's file is the folder itself, not the index page in it, so the copy has to take the
    // subfolder "images" along.
    const AppBookRef book = store({"Guide", {"Ann"}, "", "", -1, {rootPath() + QStringLiteral("/sources/Guide")}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Guide");
    // The copied folder carries the resource's id in its name: "Guide" with id 7 becomes "Guide_7"
    // inside the book's folder.
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/Guide_%1/images/quay.png").arg(book->resource()->id())).isFile());

    files.bookRemoveFromLibrary(book);

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book")));
    EXPECT_TRUE(QFileInfo::exists(rootPath() + QStringLiteral("/sources/Guide/images/quay.png"))) << "the user's original stays";
}

// The levels above a removed book's folder go as far as it leaves them
// empty: an author folder with another book stays, and so its type folder.
TEST_F(BookFilesTest, RemovalTakesTheLevelsItEmptiesAndNoMore)
{
    // Dune lies one level deeper than Emma, in the series folder "Saga", while both share the
    // author folder "Ann".
    const AppBookRef dune = store({"Dune", {"Ann"}, "", "Saga", 1, {source(QStringLiteral("d.epub"))}});
    const AppBookRef emma = store({"Emma", {"Ann"}, "", "", -1, {source(QStringLiteral("e.epub"))}});
    ASSERT_EQ(files.booksCopyToLibrary({dune, emma}, true), QList<bool>({true, true}));
    ASSERT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Ann/Saga/0001-Dune")).isDir());

    // Goes up from "0001-Dune": "Saga" is empty and goes, "Ann" still holds Emma and stops the
    // climb.
    files.bookRemoveFromLibrary(dune);
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Saga"))) << "the series folder it emptied";
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Ann/Emma")).isDir());

    // Now nothing is left below "Ann", so this removal takes the author folder and the type folder
    // with it.
    files.bookRemoveFromLibrary(emma);
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book")));
}

TEST_F(BookFilesTest, AnotherBooksFileKeepsTheFolder)
{
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"))}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Dune");
    // The path is worked out before the removal, while the book's format surely still leads to its
    // file.
    const QString own = inLibrary(relativeOf(book->resourceFormat()));
    // A file with a book's ending that is not one of this book's formats: it may be another
    // book's, so the folder must stay. The metadata then stays too, as the check on metadata.opf
    // shows.
    writeFile(folder + QStringLiteral("/stranger.pdf"), "pdf");
    writeFile(folder + QStringLiteral("/.hidden.epub"), "hidden");

    files.bookRemoveFromLibrary(book);

    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/stranger.pdf")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/metadata.opf")));

    // A hidden book file alone does not keep a folder.
    QFile::remove(folder + QStringLiteral("/stranger.pdf"));
    // A second removal of the same book, whose own file is already gone, still finds the folder.
    // With the visible stranger gone it now takes the folder whole, hidden file included.
    files.bookRemoveFromLibrary(book);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BookFilesTest, RemovalNeverReachesOutsideTheLibrary)
{
    QTemporaryDir outside;
    const QString original = writeFile(outside.path() + QStringLiteral("/o.epub"), "original");
    writeFile(outside.path() + QStringLiteral("/keep/inner.txt"), "inner");
    const AppBookRef book = store({"Linked", {"Ann"}, "", "", -1, {original}});
    // Only the metadata is written. The book has a folder in the library while its one format
    // still lies outside.
    const FolderItem folder = files.bookStoreMetadataToLibrary(book, true);
    ASSERT_FALSE(folder.isNull());
    // Deleting the folder has to remove this link as an entry of its own; following it would empty
    // "keep" outside the library.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/keep"), folder.path() + QStringLiteral("/link")));
    // Taken before the removal, so that newOutsideBooks() can compare the two states of the tree.
    const QStringList before = tree();

    files.bookRemoveFromLibrary(book);

    EXPECT_EQ(readFile(original), "original") << "a format outside the library is the user's";
    EXPECT_EQ(readFile(outside.path() + QStringLiteral("/keep/inner.txt")), "inner");
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
    EXPECT_EQ(newOutsideBooks(before, tree()), QStringList());
}

TEST_F(BookFilesTest, AFileStoredHighUpNeverTakesBooksWithIt)
{
    // Stored without files; its only format is added below and points straight into "Books", with
    // no folders for type, author or title.
    const AppBookRef book = store({"Top", {"Ann"}});
    writeFile(booksPath() + QStringLiteral("/x.epub"), "x");
    writeFile(booksPath() + QStringLiteral("/Other/Author/Title/keep.dat"), "other");
    auto format = std::make_shared<DBResourceFormat>(FolderItem(booksPath() + QStringLiteral("/x.epub")), QString());
    format->setLocation(files.p_createDataReferenceForRelativePath(booksPath() + QStringLiteral("/x.epub"), FolderItem()));
    book->addFormat(format);
    ASSERT_TRUE(book->isStoredInLibrary());
    // The book's folder works out as "Books" itself. A removal that took this folder whole would
    // delete the other books with it, so only x.epub may go.
    EXPECT_EQ(files.bookRootInLibrary(book, false).path(), booksPath());

    files.bookRemoveFromLibrary(book);

    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/x.epub")));
    EXPECT_EQ(readFile(booksPath() + QStringLiteral("/Other/Author/Title/keep.dat")), "other");
    EXPECT_TRUE(QFileInfo(booksPath()).isDir());
}

TEST_F(BookFilesTest, ABookWithoutFolderLosesOnlyItsCover)
{
    const QString epub = source(QStringLiteral("f.epub"));
    const AppBookRef book = store({"Folderless", {"Ann"}, "", "", -1, {epub}});
    // The book was never copied, so it has no folder in the library; the cover, named after its
    // uid, is the one file there that belongs to it.
    const QString cover = writeFile(libraryPath() + QStringLiteral("/Covers/%1.jpg").arg(book->resource()->uid()), "jpg");
    files.bookRemoveFromLibrary(book);
    EXPECT_FALSE(QFileInfo::exists(cover));
    EXPECT_TRUE(QFileInfo::exists(epub));
}

// Books removed from the library lose their rows, then their files: also a
// book whose folder is named after its id (another book of its title was
// there first) and a book without folder, whose cover in "Covers" is named
// after its uid. A removal whose commit is refused leaves every row and
// every file.
TEST_F(BookFilesTest, RemovedBooksLoseTheirRowsThenTheirFiles)
{
    const AppBookRef first = store({"Twins", {"Ann"}, "", "", -1, {source(QStringLiteral("a.epub"))}});
    const AppBookRef second = store({"Twins", {"Ann"}, "", "", -1, {source(QStringLiteral("b.epub"))}});
    const AppBookRef folderless = store({"Loose", {"Bob"}, "", "", -1, {source(QStringLiteral("c.epub"))}});
    // The order counts: the first copy takes the folder "Twins", so the second has to add its id
    // to the name.
    ASSERT_TRUE(files.bookCopyToLibrary(first, true));
    ASSERT_TRUE(files.bookCopyToLibrary(second, true));
    // Both paths are noted before the removal, after which neither book can be looked up any more.
    const QString ownFolder = files.bookRootInLibrary(second, false).path();
    ASSERT_TRUE(ownFolder.endsWith(QStringLiteral("_%1").arg(second->storedID())));
    const QString cover = writeFile(libraryPath() + QStringLiteral("/Covers/%1.jpg").arg(folderless->resource()->uid()), "jpg");
    const QList<qint64> ids{second->storedID(), folderless->storedID()};

    // Refused: nothing goes.
    const QStringList before = tree();
    // The trigger makes SQLite abort a delete on the resource table, a refusal in the database
    // itself that needs no hook in the code under test.
    ASSERT_TRUE(db->connection().sqlite()->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON resource BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    EXPECT_FALSE(files.removeBooksFromLibrary(*db, ids));
    // The tree is unchanged, so no file is deleted before the rows are gone for good; otherwise a
    // refused removal would leave books in the library without their files.
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(db->bookByID(second->storedID()));
    // Dropped so that the same ids can be removed for real in the next step.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("DROP TRIGGER refuse")));

    EXPECT_TRUE(files.removeBooksFromLibrary(*db, ids));
    EXPECT_FALSE(db->bookByID(second->storedID()));
    EXPECT_FALSE(db->bookByID(folderless->storedID()));
    EXPECT_FALSE(QFileInfo::exists(ownFolder));
    EXPECT_FALSE(QFileInfo::exists(cover));
    EXPECT_TRUE(QFileInfo::exists(inLibrary(relativeOf(first->resourceFormat())))) << "the other Twins stays";
    // Hidden entries are counted as well, while "." and ".." are left out, since with them no
    // folder would ever be empty.
    EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The clean-up works from the bottom up: a folder emptied by deleting its subfolders goes in the
// same run. The folders directly below "Books" stay even when empty, unlike after
// bookRemoveFromLibrary(), which takes an emptied type folder too.
TEST_F(BookFilesTest, CleanupDeletesEmptyFoldersAndTheLevelsTheyEmptyInOneRun)
{
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Author/Title"));
    QDir().mkpath(booksPath() + QStringLiteral("/EmptyType"));
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/A/x"));
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/A/y"));
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/A/z"));
    // An invisible file still counts as content, so "H" is not treated as empty.
    writeFile(booksPath() + QStringLiteral("/Comic/H/.DS_Store"), "");     // only an invisible entry
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/.hidden/empty"));  // invisible: not entered

    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 6) << "the title folder and Author, three siblings and A";
    // Nothing is left for a second run, which shows that the first did not stop at the lowest
    // level.
    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 0);
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Author")));
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book")).isDir());
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/EmptyType")).isDir());
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Comic/H")).isDir());
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Comic/.hidden/empty")).isDir());
}

TEST_F(BookFilesTest, CleanupNeitherEntersNorDeletesLinks)
{
    QTemporaryDir outside;
    QDir().mkpath(outside.path() + QStringLiteral("/empty"));
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Author"));
    // The link leads to a folder that itself holds an empty one. Entering it would delete "empty"
    // outside the library.
    ASSERT_TRUE(QFile::link(outside.path(), booksPath() + QStringLiteral("/Book/Author/link")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/empty"), booksPath() + QStringLiteral("/Book/empty-link")));
    // Nothing is counted: the link is an entry of "Author", so that folder is not empty, and
    // "empty-link" is no folder to delete although its target is empty.
    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 0);
    EXPECT_TRUE(QFileInfo(outside.path() + QStringLiteral("/empty")).isDir());
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/empty-link")).isSymLink());
}

TEST_F(BookFilesTest, CleanupGoesOnPastAFolderItCannotDelete)
{
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Locked/Title"));
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Open/Title"));
    {
        ScopedUnwritable locked(booksPath() + QStringLiteral("/Book/Locked"));
        // Where the folder cannot be made unwritable the test is skipped, since the deletion would
        // succeed and prove nothing.
        if (!locked.works())
            GTEST_SKIP() << "no way to make a folder undeletable here";
        // Locked/Title cannot be deleted and is not counted, and so "Locked" is not empty either.
        // The two are Title and Open in the other branch.
        EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 2);
        EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Locked/Title")).isDir());
        EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Open"))) << "Title, then Open it emptied";
    }
}

TEST_F(BookFilesTest, CleanupOfNothing)
{
    // The shape of the database task's hook.
    const std::function<qint64(const AppDatabaseRef&)> hook = &AppBookFiles::booksFolderCleanup;
    EXPECT_EQ(hook(nullptr), 0);
    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 0) << "an empty Books";
    QDir(booksPath()).removeRecursively();
    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 0) << "no Books";
}

TEST_F(BookFilesTest, AFileThatCannotBeDeletedIsReportedAndKeepsItsFolder)
{
    const AppBookRef book = store({"Stuck", {"Ann"}, "", "", -1, {source(QStringLiteral("s.epub"))}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    // Needed after the removal, both to look for the file and to find its path in the report.
    const QString own = inLibrary(relativeOf(book->resourceFormat()));
    // Declared outside the block, so the reports are still there once the lock has ended.
    ScopedErrorRecorder errors;
    {
        ScopedUnwritable locked(booksPath() + QStringLiteral("/Book/Ann/Stuck"));
        if (!locked.works())
            GTEST_SKIP() << "no way to make a folder undeletable here";
        files.bookRemoveFromLibrary(book);
    }
    EXPECT_TRUE(QFileInfo::exists(own)) << "a book file that stays keeps its folder";
    ASSERT_FALSE(errors.reports().isEmpty());
    // The first report must name the file by its full path, so that the user can find what was
    // left behind.
    EXPECT_TRUE(errors.reports().first().message.contains(own));
}
