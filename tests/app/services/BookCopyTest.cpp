// Copies of a book's files into the library.
#include "BookFilesTestSupport.h"

#include "database/records/DBLocation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The pattern repeats every 251 bytes, which divides no power of two, so a block copied twice or
// to the wrong place changes the content: byte 65536 is seed + 25, not seed again. The seed tells
// one file from another.
QByteArray bytesOf(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

// Temporary copies anywhere below folder.
QStringList temporaries(const QString& folder)
{
    QStringList found;
    // Hidden is needed to see names with a leading dot and to descend into folders such as
    // ".fvpending".
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(AppBookFiles::kTemporaryPrefix))
            found.append(it.filePath());
    }
    return found;
}

} // namespace

// Pins how a copy is named from title, id, source name and language. A refused language gives an
// empty name rather than one without the code.
TEST(BookCopyNames, FollowTheRule)
{
    struct Row {
        const char* why;
        const char* source;
        bool renaming;
        const char* language;                        // nullptr: an ordinary format
        const char* expected;                        // "": refused
    };
    // With renaming on, title "My: Book" and id 12 give "My- Book_12": the colon is replaced, and
    // the id keeps books of the same title apart. With renaming off the id follows the part before
    // the first dot, so "a.b.epub" gives "a_12.b.epub"; with a language the inner dot goes and the
    // code stands before the extension, "a_12b_fr.epub".
    const Row rows[] = {
        {"renaming on", "a.epub", true, nullptr, "My- Book_12.epub"},
        {"renaming on, translated", "a.epub", true, "fr", "My- Book_12_fr.epub"},
        {"renaming off", "a.epub", false, nullptr, "a_12.epub"},
        {"renaming off, translated", "a.epub", false, "fr", "a_12_fr.epub"},
        {"inner dot, renaming off", "a.b.epub", false, nullptr, "a_12.b.epub"},
        {"inner dot, renaming off, translated", "a.b.epub", false, "fr", "a_12b_fr.epub"},
        {"inner dot, renaming on", "a.b.epub", true, nullptr, "My- Book_12.epub"},
        {"no extension, renaming on", "a", true, nullptr, "My- Book_12"},
        {"no extension, renaming on, translated", "a", true, "fr", "My- Book_12_fr"},
        {"no extension, renaming off", "a", false, nullptr, "a_12"},
        {"no extension, renaming off, translated", "a", false, "fr", "a_12_fr"},
        {"a code that climbs", "a.epub", true, "../", ""},
        {"a code of one letter", "a.epub", false, "f", ""},
        {"no code", "a.epub", true, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The last argument alone separates an ordinary format from a translation without a code:
        // both pass an empty language, but the first gets a name and the second is refused.
        EXPECT_EQ(AppBookFiles::copyName(QStringLiteral("My: Book"), 12, QString::fromUtf8(row.source), row.renaming,
                                         QString::fromUtf8(row.language ? row.language : ""), row.language != nullptr),
                  QString::fromUtf8(row.expected));
    }
}

TEST_F(BookFilesTest, CopyingABookPutsEveryFileInItsFolderAndStoresIt)
{
    const QString epub = source(QStringLiteral("a.epub"), "epub bytes");
    const QString pdf = source(QStringLiteral("a.pdf"), "pdf bytes");
    // Has the same file name as the English book on purpose: both land in one folder, where only
    // the "_fr" suffix keeps them from overwriting each other.
    const QString french = source(QStringLiteral("fr/a.epub"), "french bytes");
    const AppBookRef book = store({"My: Book", {"Ann"}, "", "", -1, {epub, pdf}, {"fr"}, {french}});
    const qint64 id = book->resource()->id();
    // Taken before the copy, as the check at the end compares it with the tree afterwards to find
    // what was made outside "Books".
    const QStringList before = tree();

    ASSERT_TRUE(files.bookCopyToLibrary(book, true));

    const QString folder = booksPath() + QStringLiteral("/Book/Ann/My- Book");
    const QString base = QStringLiteral("Books/Book/Ann/My- Book/My- Book_%1").arg(id);
    const AppBook::FormatList formats = book->availableFormats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(relativeOf(formats.at(0)), base + QStringLiteral(".epub"));
    EXPECT_EQ(relativeOf(formats.at(1)), base + QStringLiteral(".pdf"));
    EXPECT_EQ(relativeOf(book->availableLocalizations().value(0)), base + QStringLiteral("_fr.epub"));
    EXPECT_EQ(readFile(inLibrary(base + QStringLiteral(".epub"))), "epub bytes");
    EXPECT_EQ(readFile(inLibrary(base + QStringLiteral(".pdf"))), "pdf bytes");
    EXPECT_EQ(readFile(inLibrary(base + QStringLiteral("_fr.epub"))), "french bytes");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/metadata.opf")));
    EXPECT_TRUE(QFileInfo::exists(epub) && QFileInfo::exists(pdf) && QFileInfo::exists(french)) << "copied, not moved";
    EXPECT_TRUE(AppBook::fileForFormat(formats.at(0), FolderItem(libraryPath())).isFile());

    // Stored: a fresh read of the library names the copies.
    const AppBookRef reread = openLibraryIn(libraryPath())->bookByID(id);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->isStoredInLibrary());
    EXPECT_EQ(relativeOf(reread->resourceFormat()), base + QStringLiteral(".epub"));

    // Nothing outside "Books" but the (empty) folder of the notes.
    EXPECT_EQ(newOutsideBooks(before, tree()), QStringList({QStringLiteral("Library/.fvpending/")}));
    EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty());
}

TEST_F(BookFilesTest, RenamingOffKeepsTheSourceName)
{
    files = AppBookFiles(preferences(false, false));
    const AppBookRef book = store({"Title", {"Ann"}, "", "", -1, {source(QStringLiteral("a.b.epub"))}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    // Renaming concerns the file alone: the folder still takes the title.
    EXPECT_EQ(relativeOf(book->resourceFormat()),
              QStringLiteral("Books/Book/Ann/Title/a_%1.b.epub").arg(book->resource()->id()));
}

TEST_F(BookFilesTest, AnExistingDestinationIsReplacedWhole)
{
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"), "new")}});
    const QString destination = booksPath() + QStringLiteral("/Book/Ann/Dune/Dune_%1.epub").arg(book->resource()->id());
    // Longer than the new content, so writing over it without replacing it would leave a tail of
    // the old text behind "new".
    writeFile(destination, "an older and much longer copy of the book");
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_EQ(readFile(destination), "new");
}

TEST_F(BookFilesTest, ACopyFailingMidwayKeepsTheOldFileAndTheLocation)
{
    // Large enough to be copied in more than one piece. A file written in one go would reach the
    // hook only with written equal to total, and the hook would not stop it.
    const QByteArray big = bytesOf(300 * 1024, 'a');
    const QString epub = source(QStringLiteral("d.epub"), big);
    const QString pdf = source(QStringLiteral("d.pdf"), "pdf");
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {epub, pdf}});
    const QString destination = booksPath() + QStringLiteral("/Book/Ann/Dune/Dune_%1.epub").arg(book->resource()->id());
    writeFile(destination, "old");
    // Returning false stops the copy. Only the epub is stopped, so the pdf shows that one failed
    // format does not end the work on the others.
    AppBookFiles::testOnlySetCopyHook([](const FolderItem& to, qint64 written, qint64 total) {
        return !(to.name().endsWith(QLatin1String(".epub")) && written < total); // fails after the first piece
    });
    ScopedErrorRecorder errors;

    // The answer is false as soon as one format fails, even though the pdf below is copied and its
    // location changed.
    EXPECT_FALSE(files.bookCopyToLibrary(book, true));

    EXPECT_EQ(readFile(destination), "old");
    EXPECT_EQ(relativeOf(book->resourceFormat()), QString()) << "the main format still names its source";
    EXPECT_EQ(book->resourceFormat()->location()->file().path(), epub);
    EXPECT_EQ(relativeOf(book->availableFormats().at(1)),
              QStringLiteral("Books/Book/Ann/Dune/Dune_%1.pdf").arg(book->resource()->id()))
        << "the next format is still copied";
    // The piece already written must be gone too, not just kept away from the destination.
    EXPECT_EQ(temporaries(libraryPath()), QStringList());
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_TRUE(errors.reports().first().message.contains(QLatin1String("interrupted")));
    EXPECT_EQ(readFile(epub), big);
}

TEST_F(BookFilesTest, MovingTakesTheSourceOnlyFromOutsideEveryLibrary)
{
    const QString outside = source(QStringLiteral("o.epub"), "outside");
    const QString other = writeFile(rootPath() + QStringLiteral("/Other Library/Books/x/i.epub"), "inside");
    // This file beside "Books" is what marks the folder as a library. It is empty, so its presence
    // has to be enough; without it "i.epub" would be an outside file like "o.epub".
    writeFile(rootPath() + QStringLiteral("/Other Library/Folvane.fvl"), "");
    const AppBookRef moved = store({"Moved", {"Ann"}, "", "", -1, {outside}});
    const AppBookRef kept = store({"Kept", {"Ann"}, "", "", -1, {other}});

    ASSERT_TRUE(files.bookCopyToLibrary(moved, false));
    // Still true: leaving the source where it is does not count as a failed move.
    ASSERT_TRUE(files.bookCopyToLibrary(kept, false));

    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(readFile(inLibrary(relativeOf(moved->resourceFormat()))), "outside");
    EXPECT_EQ(readFile(other), "inside") << "a file of another library is only copied";
    EXPECT_EQ(readFile(inLibrary(relativeOf(kept->resourceFormat()))), "inside");
}

TEST_F(BookFilesTest, TheSourceGoesToTheTrashOnlyAfterTheStore)
{
    // The assignment replaces the whole object, so the store must be set after it, on the new one.
    files = AppBookFiles(preferences(true, true));
    const QString epub = source(QStringLiteral("t.epub"), "trash me");
    const AppBookRef book = store({"Trashed", {"Ann"}, "", "", -1, {epub}});
    bool sourceThereAtStore = false;
    // Stands in for the usual store to look at the source at that very moment, then updates the
    // database as usual. A source removed earlier would be lost if the update failed.
    files.setFormatStore([&](const AppBookRef& stored) {
        sourceThereAtStore = QFileInfo::exists(epub);
        return db->updateBookFormats(stored);
    });

    ASSERT_TRUE(files.bookCopyToLibrary(book, true));

    EXPECT_TRUE(sourceThereAtStore);
    // Gone although the call asked for a copy: with these preferences the source goes to the trash
    // once it is copied.
    EXPECT_FALSE(QFileInfo::exists(epub));
    EXPECT_EQ(readFile(trashFiles() + QStringLiteral("/t.epub")), "trash me");
    EXPECT_EQ(readFile(inLibrary(relativeOf(book->resourceFormat()))), "trash me");
}

TEST_F(BookFilesTest, AFailedStoreUndoesTheCopiesAndKeepsTheSource)
{
    files = AppBookFiles(preferences(true, true));
    const QString epub = source(QStringLiteral("s.epub"), "keep me");
    const AppBookRef book = store({"Unstored", {"Ann"}, "", "", -1, {epub}});
    // Fails after the files have been copied, so everything done up to then has to be taken back:
    // the location, the copy and the note in ".fvpending". The source must not have reached the
    // trash yet.
    files.setFormatStore([](const AppBookRef&) { return false; });
    ScopedErrorRecorder errors;

    EXPECT_FALSE(files.bookCopyToLibrary(book, true));

    EXPECT_EQ(readFile(epub), "keep me");
    EXPECT_EQ(book->resourceFormat()->location()->file().path(), epub);
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Unstored");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Unstored_%1.epub").arg(book->resource()->id())));
    EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(trashFiles() + QStringLiteral("/s.epub")));
    EXPECT_EQ(errors.reports().size(), 1);
}

TEST_F(BookFilesTest, ASourceThatIsItsOwnDestinationIsKept)
{
    // Stored without files first, because the destination's name contains the id, which is known
    // only afterwards.
    const AppBookRef book = store({"Here", {"Ann"}, "", "", -1, {}});
    const QString in = writeFile(booksPath() + QStringLiteral("/Book/Ann/Here/Here_%1.epub").arg(book->resource()->id()),
                                 "in place");
    book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(in), QString()));
    files = AppBookFiles(preferences(true, true));
    // A move, with preferences that send sources to the trash: either would remove the source, and
    // here the source is the only copy of the book.
    ASSERT_TRUE(files.bookCopyToLibrary(book, false));
    EXPECT_EQ(readFile(in), "in place");
    // The file stays, but its location is now given relative to the library.
    EXPECT_EQ(relativeOf(book->resourceFormat()), QStringLiteral("Books/Book/Ann/Here/Here_%1.epub").arg(book->resource()->id()));
}

TEST_F(BookFilesTest, ALocationAlreadyInTheLibraryIsLeftAlone)
{
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"))}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const auto location = book->resourceFormat()->location();
    const FolderItem folder = files.bookRootInLibrary(book, false);
    // False means that nothing was copied, not that something went wrong; bookCopyToLibrary()
    // below answers true for the same book.
    EXPECT_FALSE(files.pp_bookCopyFormatToLibrary(folder, book->resourceFormat(), book, true, FolderItem(libraryPath())));
    // Compares pointers: the location must be the same object, not an equal new one.
    EXPECT_EQ(book->resourceFormat()->location(), location);
    EXPECT_TRUE(files.bookCopyToLibrary(book, true)) << "copying again has nothing to do";
}

TEST_F(BookFilesTest, ABookWithoutFilesStillGetsItsMetadataFolder)
{
    const AppBookRef book = store({"Empty", {"Ann"}});
    EXPECT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_TRUE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Empty/metadata.opf")));

    const AppBookRef other = store({"Bare", {"Ann"}});
    // This call makes the book's folder only; metadata.opf, which bookCopyToLibrary() left above,
    // must not appear.
    EXPECT_TRUE(files.pp_bookAddFilesToLibrary(other, true));
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Ann/Bare")).isDir());
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Bare/metadata.opf")));
}

TEST_F(BookFilesTest, BooksCopyOnSeveralThreadsAtOnce)
{
    QList<AppBookRef> books;
    // The 24 books share 3 authors, 8 each, so several threads can need the same author folder at
    // once. The content is seeded with the book's number, which would show copies that got mixed
    // up.
    for (int i = 0; i < 24; ++i)
        books.append(store({QStringLiteral("Book %1").arg(i), {QStringLiteral("Author %1").arg(i % 3)}, "", "", -1,
                            {source(QStringLiteral("%1.epub").arg(i), bytesOf(70 * 1024, char(i)))}}));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            // next++ hands each index to one thread only. A thread stops at its first index past
            // the end, so the counter finishes at 30: 24 books and one overshoot for each of the 6
            // threads.
            for (int i = next++; i < books.size(); i = next++)
                done += files.bookCopyToLibrary(books.at(i), true) ? 1 : 0;
        });
    }
    // Joined before anything is read: the threads use the locals by reference, and `done` is final
    // only then.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done.load(), 24);
    // Opened anew, so the locations come from the stored library and not from the book objects the
    // threads changed.
    const AppDatabaseRef fresh = openLibraryIn(libraryPath());
    for (int i = 0; i < 24; ++i) {
        const AppBookRef reread = fresh->bookByID(books.at(i)->resource()->id());
        ASSERT_TRUE(reread);
        EXPECT_EQ(readFile(inLibrary(relativeOf(reread->resourceFormat()))), bytesOf(70 * 1024, char(i)));
    }
}

TEST_F(BookFilesTest, AMissingTrashIsMadeRatherThanLosingTheSource)
{
    // Takes the trash away before the copy, so the move to it has to create its folders first.
    QDir(rootPath() + QStringLiteral("/xdg")).removeRecursively();
    files = AppBookFiles(preferences(true, true));
    const QString epub = source(QStringLiteral("m.epub"), "to the trash");
    const AppBookRef book = store({"Missing Trash", {"Ann"}, "", "", -1, {epub}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_FALSE(QFileInfo::exists(epub));
    // That the source is gone is not enough; its content must have arrived in the new trash.
    EXPECT_EQ(readFile(trashFiles() + QStringLiteral("/m.epub")), "to the trash");
}
