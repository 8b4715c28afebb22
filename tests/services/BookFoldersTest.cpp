// Book folders below "Books" and library-relative locations, on real
// temporary libraries.
#include "BookFilesTestSupport.h"

#include "database/records/DBLocation.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString k300(300, u'x');

} // namespace

// The books here have no file, so a folder comes from type, author, series, number and title
// alone. The rows share one library, and their expected paths differ, so no row meets a folder
// already taken by another.
TEST_F(BookFilesTest, BookFoldersFollowTheLayoutAndStayBelowBooks)
{
    struct Row {
        const char* why;
        BookSpec spec;
        QString expected;                            // below "Books"
    };
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // The layout is type, author, series, then number and title; a comic in a series leaves out
    // the author. Numbers are padded to four digits and count only with a series, so "Origins 2"
    // with number 3 has no prefix, while in a series 0 gives "0000-" and -1 nothing. Slashes and
    // colons turn into "-" and a leading dot into "_", so "../../x" becomes "_.-..-x". Names that
    // are just dots fall back to "Book", "NoAuthor" or "Untitled". In the long row the last level
    // has 5 + 238 = 243 characters, which leaves 12 of the 255.
    const Row rows[] = {
        {"empty type", {"Dune", {"Frank Herbert"}, "", "", -1}, "Book/Frank Herbert/Dune"},
        {"comic in any case, series and number", {"Origins", {"Ann"}, "COMIC", "Night/Day", 3},
         "Comic Book/Night-Day/0003-Origins"},
        {"comic without series goes under its author", {"Origins 2", {"Ann"}, "comic", "", 3},
         "Comic Book/Ann/Origins 2"},
        {"comic by its label", {"Origins 3", {"Ann"}, "Comic Book", "Night", 12}, "Comic Book/Night/0012-Origins 3"},
        {"novel in a series", {"Waves", {"A. Writer"}, "monogrph", "Tides", 2}, "Book/A. Writer/Tides/0002-Waves"},
        {"no authors", {"Alone", {}, "monogrph", "", -1}, "Book/NoAuthor/Alone"},
        {"series without number", {"Loose", {"B"}, "monogrph", "Tides", -1}, "Book/B/Tides/Loose"},
        {"number 0", {"Zero", {"B"}, "monogrph", "Tides", 0}, "Book/B/Tides/0000-Zero"},
        {"leading dot", {".plan", {"B"}, "", "", -1}, "Book/B/_plan"},
        {"slash and colon", {"A/B: C", {"B"}, "", "", -1}, "Book/B/A-B- C"},
        {"dot-dot everywhere", {"..", {".."}, "..", "..", 1}, "Book/NoAuthor/Untitled/0001-Untitled"},
        {"dot as author", {"Dot", {"."}, "", "", -1}, "Book/NoAuthor/Dot"},
        {"absolute names", {"/etc", {"/etc"}, "/etc", "/etc", 4}, "-etc/-etc/-etc/0004--etc"},
        {"a NUL byte", {nul, {nul}, nul, "", -1}, "ab/ab/ab"},
        {"climbing names", {"../../x", {"../../x"}, "../../x", "../../x", 5},
         "_.-..-x/_.-..-x/_.-..-x/0005-_.-..-x"},
        {"300 characters", {k300, {k300}, "", k300, 6},
         // Levels are cut to the file system's 255 bytes; the title leaves
         // room for its number and for the "_<id>" of a taken name.
         QStringLiteral("Book/%1/%1/0006-%2").arg(QString(255, u'x'), QString(255 - 5 - 12, u'x'))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const AppBookRef book = store(row.spec);
        // Taken after the book is stored, so that only what finding its folder adds is compared.
        const QStringList before = tree();
        EXPECT_TRUE(files.bookRootInLibrary(book, false).isNull()) << "nothing made yet";
        const FolderItem folder = files.bookRootInLibrary(book, true);
        ASSERT_FALSE(folder.isNull());
        EXPECT_EQ(folder.path(), booksPath() + u'/' + row.expected);
        EXPECT_TRUE(folder.isFolder());
        EXPECT_EQ(files.bookRootInLibrary(book, false), folder) << "found again without creating";
        EXPECT_EQ(newOutsideBooks(before, tree()), QStringList());
    }
}

// The type and author levels exist, the series level does not: a lookup must give up there, and
// the listing of the whole root shows that it made none of the missing levels.
TEST_F(BookFilesTest, LookingUpCreatesNothing)
{
    const AppBookRef book = store({"Waves", {"A. Writer"}, "monogrph", "Tides", 2});
    QDir().mkpath(booksPath() + QStringLiteral("/Book/A. Writer")); // the series level is missing
    const QStringList before = tree();
    EXPECT_TRUE(files.bookRootInLibrary(book, false).isNull());
    EXPECT_EQ(tree(), before);
}

TEST_F(BookFilesTest, AStoredBookKeepsTheFolderOfItsFile)
{
    const AppBookRef book = store({"Dune", {"Frank Herbert"}, "", "", -1, {source("dune.epub")}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const FolderItem folder = files.bookRootInLibrary(book, false);
    EXPECT_EQ(folder.path(), booksPath() + QStringLiteral("/Book/Frank Herbert/Dune"));
    // Changed in memory only and not stored again. The folder must come from where the book's file
    // lies, since the new title and author would lead to "Book/Someone Else/Dune Messiah".
    book->book()->setTitle(QStringLiteral("Dune Messiah"));
    book->book()->setAuthors({QStringLiteral("Someone Else")});
    EXPECT_EQ(files.bookRootInLibrary(book, true), folder);
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Someone Else")));
}

// The order of the copies decides the names: the first takes the plain "Dune", the second finds it
// taken and gets "Dune_<id>". With an id of 7 that would be "Dune_7".
TEST_F(BookFilesTest, TwoBooksNeverShareAFolder)
{
    const AppBookRef first = store({"Dune", {"Frank Herbert"}, "", "", -1, {source("first.epub", "first")}});
    const AppBookRef second = store({"Dune", {"Frank Herbert"}, "", "", -1, {source("second.epub", "second")}});
    ASSERT_TRUE(files.bookCopyToLibrary(first, true));
    ASSERT_TRUE(files.bookCopyToLibrary(second, true));
    const FolderItem one = files.bookRootInLibrary(first, false);
    const FolderItem two = files.bookRootInLibrary(second, false);
    EXPECT_EQ(one.path(), booksPath() + QStringLiteral("/Book/Frank Herbert/Dune"));
    EXPECT_EQ(two.path(), booksPath() + QStringLiteral("/Book/Frank Herbert/Dune_%1").arg(second->resource()->id()));
    // The file carries the id even in the plainly named folder, and its bytes prove that the
    // second copy did not replace it.
    EXPECT_EQ(readFile(one.path() + QStringLiteral("/Dune_%1.epub").arg(first->resource()->id())), "first");
    EXPECT_TRUE(QFileInfo::exists(one.path() + QStringLiteral("/cover.jpg")));
    EXPECT_TRUE(QFileInfo::exists(two.path() + QStringLiteral("/metadata.opf")));

    // A third edition, not yet copied, finds no folder of its own.
    const AppBookRef third = store({"Dune", {"Frank Herbert"}, "", "", -1, {source("third.epub")}});
    // "Dune" exists but belongs to the first book, so a lookup must not hand it to another book of
    // the same name.
    EXPECT_TRUE(files.bookRootInLibrary(third, false).isNull());
}

// Books of one author and title find their folders at the same moment, each
// on a thread of its own: each gets a folder of its own and finds it again,
// whether the plain name is new or an empty folder by that name was there
// before (the first book to claim it takes it, the others their "_<id>").
TEST_F(BookFilesTest, SameNamedBooksAtOnceEachTakeAFolderOfTheirOwn)
{
    constexpr int kBooks = 24;
    for (const SameNamedCase& row : kSameNamedCases) {
        SCOPED_TRACE(row.why);
        const QString title = QString::fromLatin1(row.title);
        const QString plain = booksPath() + QStringLiteral("/Book/Ann/") + title;
        if (row.emptyFolderBefore) {
            ASSERT_TRUE(QDir().mkpath(plain));
        }
        QList<AppBookRef> books;
        // Stored one after another before any thread starts, so the threads compete only for
        // folders and the ids are known.
        for (int i = 0; i < kBooks; ++i)
            books.append(store({title, {QStringLiteral("Ann")}}));
        // Sized beforehand: each thread writes its own element, so no lock is needed and the
        // vector never grows under them.
        std::vector<FolderItem> folders(kBooks);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kBooks; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                // Holds each thread until all 24 have counted themselves in, so that the calls
                // overlap as far as possible instead of early threads finishing first.
                while (ready.load() < kBooks)
                    QThread::yieldCurrentThread();
                folders[size_t(i)] = files.bookRootInLibrary(books.at(i), true);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QSet<QString> distinct;
        int plainTaken = 0;
        for (int i = 0; i < kBooks; ++i) {
            const FolderItem& folder = folders[size_t(i)];
            ASSERT_FALSE(folder.isNull()) << i;
            distinct.insert(folder.path());
            const QString own = plain + u'_' + QString::number(books.at(i)->resource()->id());
            EXPECT_TRUE(folder.path() == plain || folder.path() == own) << folder.path().toStdString();
            plainTaken += folder.path() == plain ? 1 : 0;
            EXPECT_EQ(files.bookRootInLibrary(books.at(i), false), folder) << "found again";
        }
        // Together with the count below: 24 different paths, one of them plain, leave 23 with an
        // id at the end.
        EXPECT_EQ(distinct.size(), kBooks);
        EXPECT_EQ(plainTaken, 1);
    }
}

TEST_F(BookFilesTest, ALinkNamedLikeALevelIsNotFollowed)
{
    QTemporaryDir outside;
    QDir().mkpath(booksPath() + QStringLiteral("/Book"));
    // The first argument is the target: the author level becomes a link to the outside folder.
    // Even with creation allowed the answer must be null, and nothing may appear behind the link.
    ASSERT_TRUE(QFile::link(outside.path(), booksPath() + QStringLiteral("/Book/Frank Herbert")));
    const AppBookRef book = store({"Dune", {"Frank Herbert"}});
    EXPECT_TRUE(files.bookRootInLibrary(book, true).isNull());
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(BookFilesTest, RelativeLocationsOnlyInsideTheLibrary)
{
    QTemporaryDir outside;
    writeFile(booksPath() + QStringLiteral("/A/a.epub"), "a");
    writeFile(outside.path() + QStringLiteral("/o.epub"), "o");
    ASSERT_TRUE(QFile::link(outside.path(), booksPath() + QStringLiteral("/out")));
    // One link leads out of "Books", the other from outside into the library, so the path as
    // written and the place it reaches disagree in both directions.
    ASSERT_TRUE(QFile::link(libraryPath(), outside.path() + QStringLiteral("/lib")));
    struct Row {
        const char* why;
        QString path;
        QString expected;                            // empty: none
    };
    // What counts is where a path leads, not how it is spelled. "Books/../../o.epub" climbs to the
    // root above the library and gives none; "Books/B/../A/a.epub" stays inside even though "B"
    // was never made. The file itself need not exist.
    const Row rows[] = {
        {"inside", booksPath() + QStringLiteral("/A/a.epub"), "Books/A/a.epub"},
        {"a file not made yet", booksPath() + QStringLiteral("/A/new.epub"), "Books/A/new.epub"},
        {"dot-dot that stays inside", booksPath() + QStringLiteral("/B/../A/a.epub"), "Books/A/a.epub"},
        {"dot-dot that leaves", booksPath() + QStringLiteral("/../../o.epub"), ""},
        {"outside", outside.path() + QStringLiteral("/o.epub"), ""},
        {"through a link that leads out", booksPath() + QStringLiteral("/out/o.epub"), ""},
        {"through a link that leads in", outside.path() + QStringLiteral("/lib/Books/A/a.epub"), "Books/A/a.epub"},
        {"the library folder itself", libraryPath(), ""},
        {"letter case differs", libraryPath().toUpper() + QStringLiteral("/Books/A/a.epub"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reference = files.p_createDataReferenceForRelativePath(row.path, FolderItem(libraryPath()));
        if (row.expected.isEmpty()) {
            EXPECT_FALSE(reference);
            continue;
        }
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->dataType(), DBLocation::libraryRelativeKind());
        EXPECT_EQ(reference->toString(QStringConverter::Utf8), row.expected);
    }
    // No base folder: the current library stands in.
    const auto current = files.p_createDataReferenceForRelativePath(booksPath() + QStringLiteral("/A/a.epub"), FolderItem());
    // documentsFolder() of the environment installed in SetUp names the same library, so the
    // result equals the first row's.
    ASSERT_TRUE(current);
    EXPECT_EQ(current->toString(QStringConverter::Utf8), QStringLiteral("Books/A/a.epub"));
}

TEST_F(BookFilesTest, OwnershipByALibraryLooksAboveTheItem)
{
    QTemporaryDir outside;
    const QString inside = writeFile(booksPath() + QStringLiteral("/A/a.epub"), "a");
    const QString elsewhere = writeFile(outside.path() + QStringLiteral("/x/o.epub"), "o");
    ASSERT_TRUE(QFile::link(inside, outside.path() + QStringLiteral("/linked.epub")));
    EXPECT_TRUE(AppBookFiles::isFolderitemOwnedByAnAppLibrary(FolderItem(inside)));
    EXPECT_FALSE(AppBookFiles::isFolderitemOwnedByAnAppLibrary(FolderItem(elsewhere)));
    // This path lies below the library, but there is no such file, so the answer is no.
    EXPECT_FALSE(AppBookFiles::isFolderitemOwnedByAnAppLibrary(FolderItem(booksPath() + QStringLiteral("/gone.epub"))));
    EXPECT_FALSE(AppBookFiles::isFolderitemOwnedByAnAppLibrary(FolderItem()));
    EXPECT_TRUE(AppBookFiles::isFolderitemOwnedByAnAppLibrary(FolderItem(outside.path() + QStringLiteral("/linked.epub"))))
        << "a link into a library leads to a library file";
    // The database file itself is not looked at, only the folders above.
    writeFile(outside.path() + QStringLiteral("/Folvane.fvl"), "");
    // The same file was not owned above; the empty file just written in the folder above its own
    // is enough to turn the answer, so this check has to come last.
    EXPECT_TRUE(AppBookFiles::isFolderitemOwnedByAnAppLibrary(FolderItem(elsewhere)));
}
