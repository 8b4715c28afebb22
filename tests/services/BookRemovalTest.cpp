// Removing a book's files and folder, and the clean-up of empty folders.
#include "BookFilesTestSupport.h"

#include <QDir>
#include <QFile>

TEST_F(BookFilesTest, ABookFolderWithOnlyTheBooksFilesGoesWhole)
{
    BookSpec spec{"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub")), source(QStringLiteral("d.pdf"))}};
    spec.reviews = {QStringLiteral("Fine|Kirkus")};
    const AppBookRef book = store(spec);
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Dune");
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/reviews.plist")));

    files.bookRemoveFromLibrary(book);

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Ann")).isDir()) << "the levels above stay";
    EXPECT_TRUE(QFileInfo::exists(rootPath() + QStringLiteral("/sources/d.epub"))) << "the user's original stays";
}

TEST_F(BookFilesTest, AnotherBooksFileKeepsTheFolder)
{
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"))}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Dune");
    const QString own = inLibrary(relativeOf(book->resourceFormat()));
    writeFile(folder + QStringLiteral("/stranger.pdf"), "pdf");
    writeFile(folder + QStringLiteral("/.hidden.epub"), "hidden");

    files.bookRemoveFromLibrary(book);

    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/stranger.pdf")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/metadata.opf")));

    // A hidden book file alone does not keep a folder.
    QFile::remove(folder + QStringLiteral("/stranger.pdf"));
    files.bookRemoveFromLibrary(book);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BookFilesTest, RemovalNeverReachesOutsideTheLibrary)
{
    QTemporaryDir outside;
    const QString original = writeFile(outside.path() + QStringLiteral("/o.epub"), "original");
    writeFile(outside.path() + QStringLiteral("/keep/inner.txt"), "inner");
    const AppBookRef book = store({"Linked", {"Ann"}, "", "", -1, {original}});
    const FolderItem folder = files.bookStoreMetadataToLibrary(book, true);
    ASSERT_FALSE(folder.isNull());
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/keep"), folder.path() + QStringLiteral("/link")));
    const QStringList before = tree();

    files.bookRemoveFromLibrary(book);

    EXPECT_EQ(readFile(original), "original") << "a format outside the library is the user's";
    EXPECT_EQ(readFile(outside.path() + QStringLiteral("/keep/inner.txt")), "inner");
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
    EXPECT_EQ(newOutsideBooks(before, tree()), QStringList());
}

TEST_F(BookFilesTest, AFileStoredHighUpNeverTakesBooksWithIt)
{
    const AppBookRef book = store({"Top", {"Ann"}});
    writeFile(booksPath() + QStringLiteral("/x.epub"), "x");
    writeFile(booksPath() + QStringLiteral("/Other/Author/Title/keep.dat"), "other");
    auto format = std::make_shared<DBResourceFormat>(FolderItem(booksPath() + QStringLiteral("/x.epub")), QString());
    format->setLocation(files.p_createDataReferenceForRelativePath(booksPath() + QStringLiteral("/x.epub"), FolderItem()));
    book->addFormat(format);
    ASSERT_TRUE(book->isStoredInLibrary());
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
    const QString cover = writeFile(libraryPath() + QStringLiteral("/Covers/%1.jpg").arg(book->resource()->uid()), "jpg");
    files.bookRemoveFromLibrary(book);
    EXPECT_FALSE(QFileInfo::exists(cover));
    EXPECT_TRUE(QFileInfo::exists(epub));
}

TEST_F(BookFilesTest, CleanupDeletesEmptyFoldersOneLevelARun)
{
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Author/Title"));
    QDir().mkpath(booksPath() + QStringLiteral("/EmptyType"));
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/A/x"));
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/A/y"));
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/A/z"));
    writeFile(booksPath() + QStringLiteral("/Comic/H/.DS_Store"), "");     // only an invisible entry
    QDir().mkpath(booksPath() + QStringLiteral("/Comic/.hidden/empty"));  // invisible: not entered

    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 4) << "the title folder and three siblings";
    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 2) << "Author, then A";
    EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 0);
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
    ASSERT_TRUE(QFile::link(outside.path(), booksPath() + QStringLiteral("/Book/Author/link")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/empty"), booksPath() + QStringLiteral("/Book/empty-link")));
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
        if (!locked.works())
            GTEST_SKIP() << "no way to make a folder undeletable here";
        EXPECT_EQ(AppBookFiles::booksFolderCleanup(db), 1);
        EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Locked/Title")).isDir());
        EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Open/Title")));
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
    const QString own = inLibrary(relativeOf(book->resourceFormat()));
    ScopedErrorRecorder errors;
    {
        ScopedUnwritable locked(booksPath() + QStringLiteral("/Book/Ann/Stuck"));
        if (!locked.works())
            GTEST_SKIP() << "no way to make a folder undeletable here";
        files.bookRemoveFromLibrary(book);
    }
    EXPECT_TRUE(QFileInfo::exists(own)) << "a book file that stays keeps its folder";
    ASSERT_FALSE(errors.reports().isEmpty());
    EXPECT_TRUE(errors.reports().first().message.contains(own));
}
