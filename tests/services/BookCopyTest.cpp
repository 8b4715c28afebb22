// Copies of a book's files into the library.
#include "BookFilesTestSupport.h"

#include "core/Dictionary.h"
#include "core/FileUtilities.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabaseTask.h"
#include "library/LibraryPendingNotes.h"
#include "services/AppBookFilesPrivate.h"
#include "services/SavedBookFiles.h"
#include "services/import/AppBooksImport.h"
#include "support/DiskFaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>

#include <atomic>
#include <climits>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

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
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(AppBookFiles::kTemporaryPrefix))
            found.append(it.filePath());
    }
    return found;
}

} // namespace

TEST(BookCopyNames, FollowTheRule)
{
    struct Row {
        const char* why;
        const char* source;
        bool renaming;
        const char* language;                        // nullptr: an ordinary format
        const char* expected;                        // "": refused
    };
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
        EXPECT_EQ(AppBookFiles::copyName(QStringLiteral("My: Book"), 12, QString::fromUtf8(row.source), row.renaming,
                                         QString::fromUtf8(row.language ? row.language : ""), row.language != nullptr),
                  QString::fromUtf8(row.expected));
    }
}

TEST_F(BookFilesTest, CopyingABookPutsEveryFileInItsFolderAndStoresIt)
{
    const QString epub = source(QStringLiteral("a.epub"), "epub bytes");
    const QString pdf = source(QStringLiteral("a.pdf"), "pdf bytes");
    const QString french = source(QStringLiteral("fr/a.epub"), "french bytes");
    const AppBookRef book = store({"My: Book", {"Ann"}, "", "", -1, {epub, pdf}, {"fr"}, {french}});
    const qint64 id = book->resource()->id();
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
    EXPECT_EQ(relativeOf(book->resourceFormat()),
              QStringLiteral("Books/Book/Ann/Title/a_%1.b.epub").arg(book->resource()->id()));
}

TEST_F(BookFilesTest, AnExistingDestinationIsReplacedWhole)
{
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"), "new")}});
    const QString destination = booksPath() + QStringLiteral("/Book/Ann/Dune/Dune_%1.epub").arg(book->resource()->id());
    writeFile(destination, "an older and much longer copy of the book");
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_EQ(readFile(destination), "new");
}

TEST_F(BookFilesTest, ACopyFailingMidwayKeepsTheOldFileAndTheLocation)
{
    const QByteArray big = bytesOf(300 * 1024, 'a');
    const QString epub = source(QStringLiteral("d.epub"), big);
    const QString pdf = source(QStringLiteral("d.pdf"), "pdf");
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {epub, pdf}});
    const QString destination = booksPath() + QStringLiteral("/Book/Ann/Dune/Dune_%1.epub").arg(book->resource()->id());
    writeFile(destination, "old");
    AppBookFiles::testOnlySetCopyHook([](const FolderItem& to, qint64 written, qint64 total) {
        return !(to.name().endsWith(QLatin1String(".epub")) && written < total); // fails after the first piece
    });
    ScopedErrorRecorder errors;

    EXPECT_FALSE(files.bookCopyToLibrary(book, true));

    EXPECT_EQ(readFile(destination), "old");
    EXPECT_EQ(relativeOf(book->resourceFormat()), QString()) << "the main format still names its source";
    EXPECT_EQ(book->resourceFormat()->location()->file().path(), epub);
    EXPECT_EQ(relativeOf(book->availableFormats().at(1)),
              QStringLiteral("Books/Book/Ann/Dune/Dune_%1.pdf").arg(book->resource()->id()))
        << "the next format is still copied";
    EXPECT_EQ(temporaries(libraryPath()), QStringList());
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_TRUE(errors.reports().first().message.contains(QLatin1String("interrupted")));
    EXPECT_EQ(readFile(epub), big);
}

TEST_F(BookFilesTest, MovingTakesTheSourceOnlyFromOutsideEveryLibrary)
{
    const QString outside = source(QStringLiteral("o.epub"), "outside");
    const QString other = writeFile(rootPath() + QStringLiteral("/Other Library/Books/x/i.epub"), "inside");
    writeFile(rootPath() + QStringLiteral("/Other Library/Folvane.fvl"), "");
    const AppBookRef moved = store({"Moved", {"Ann"}, "", "", -1, {outside}});
    const AppBookRef kept = store({"Kept", {"Ann"}, "", "", -1, {other}});

    ASSERT_TRUE(files.bookCopyToLibrary(moved, false));
    ASSERT_TRUE(files.bookCopyToLibrary(kept, false));

    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(readFile(inLibrary(relativeOf(moved->resourceFormat()))), "outside");
    EXPECT_EQ(readFile(other), "inside") << "a file of another library is only copied";
    EXPECT_EQ(readFile(inLibrary(relativeOf(kept->resourceFormat()))), "inside");
}

TEST_F(BookFilesTest, TheSourceGoesToTheTrashOnlyAfterTheStore)
{
    files = AppBookFiles(preferences(true, true));
    const QString epub = source(QStringLiteral("t.epub"), "trash me");
    const AppBookRef book = store({"Trashed", {"Ann"}, "", "", -1, {epub}});
    bool sourceThereAtStore = false;
    files.setFormatStore([&](const AppBookRef& stored) {
        sourceThereAtStore = QFileInfo::exists(epub);
        return db->updateBookFormats(stored);
    });

    ASSERT_TRUE(files.bookCopyToLibrary(book, true));

    EXPECT_TRUE(sourceThereAtStore);
    EXPECT_FALSE(QFileInfo::exists(epub));
    EXPECT_EQ(readFile(trashFiles() + QStringLiteral("/t.epub")), "trash me");
    EXPECT_EQ(readFile(inLibrary(relativeOf(book->resourceFormat()))), "trash me");
}

TEST_F(BookFilesTest, AFailedStoreUndoesTheCopiesAndKeepsTheSource)
{
    files = AppBookFiles(preferences(true, true));
    const QString epub = source(QStringLiteral("s.epub"), "keep me");
    const AppBookRef book = store({"Unstored", {"Ann"}, "", "", -1, {epub}});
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
    const AppBookRef book = store({"Here", {"Ann"}, "", "", -1, {}});
    const QString in = writeFile(booksPath() + QStringLiteral("/Book/Ann/Here/Here_%1.epub").arg(book->resource()->id()),
                                 "in place");
    book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(in), QString()));
    files = AppBookFiles(preferences(true, true));
    ASSERT_TRUE(files.bookCopyToLibrary(book, false));
    EXPECT_EQ(readFile(in), "in place");
    EXPECT_EQ(relativeOf(book->resourceFormat()), QStringLiteral("Books/Book/Ann/Here/Here_%1.epub").arg(book->resource()->id()));
}

TEST_F(BookFilesTest, ALocationAlreadyInTheLibraryIsLeftAlone)
{
    const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"))}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    const auto location = book->resourceFormat()->location();
    const FolderItem folder = files.bookRootInLibrary(book, false);
    EXPECT_FALSE(files.pp_bookCopyFormatToLibrary(folder, book->resourceFormat(), book, true, FolderItem(libraryPath())));
    EXPECT_EQ(book->resourceFormat()->location(), location);
    EXPECT_TRUE(files.bookCopyToLibrary(book, true)) << "copying again has nothing to do";
}

TEST_F(BookFilesTest, ABookWithoutFilesStillGetsItsMetadataFolder)
{
    const AppBookRef book = store({"Empty", {"Ann"}});
    EXPECT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_TRUE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Empty/metadata.opf")));

    const AppBookRef other = store({"Bare", {"Ann"}});
    EXPECT_TRUE(files.pp_bookAddFilesToLibrary(other, true));
    EXPECT_TRUE(QFileInfo(booksPath() + QStringLiteral("/Book/Ann/Bare")).isDir());
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Bare/metadata.opf")));
}

TEST_F(BookFilesTest, BooksCopyOnSeveralThreadsAtOnce)
{
    QList<AppBookRef> books;
    for (int i = 0; i < 24; ++i)
        books.append(store({QStringLiteral("Book %1").arg(i), {QStringLiteral("Author %1").arg(i % 3)}, "", "", -1,
                            {source(QStringLiteral("%1.epub").arg(i), bytesOf(70 * 1024, char(i)))}}));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < books.size(); i = next++)
                done += files.bookCopyToLibrary(books.at(i), true) ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done.load(), 24);
    const AppDatabaseRef fresh = openLibraryIn(libraryPath());
    for (int i = 0; i < 24; ++i) {
        const AppBookRef reread = fresh->bookByID(books.at(i)->resource()->id());
        ASSERT_TRUE(reread);
        EXPECT_EQ(readFile(inLibrary(relativeOf(reread->resourceFormat()))), bytesOf(70 * 1024, char(i)));
    }
}

TEST_F(BookFilesTest, AMissingTrashIsMadeRatherThanLosingTheSource)
{
    QDir(rootPath() + QStringLiteral("/xdg")).removeRecursively();
    files = AppBookFiles(preferences(true, true));
    const QString epub = source(QStringLiteral("m.epub"), "to the trash");
    const AppBookRef book = store({"Missing Trash", {"Ann"}, "", "", -1, {epub}});
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_FALSE(QFileInfo::exists(epub));
    EXPECT_EQ(readFile(trashFiles() + QStringLiteral("/m.epub")), "to the trash");
}

// ---- Several books in one call

TEST_F(BookFilesTest, ABatchStoresEveryBookAndAFailingBookTakesNoOtherWithIt)
{
    files = AppBookFiles(preferences(true, true));
    struct Row {
        const char* title;
        QByteArray bytes;
        bool fails;                                  // its copy is interrupted midway
    };
    const QList<Row> rows = {
        {"First", "first bytes", false},
        {"Broken", bytesOf(200 * 1024, 'b'), true},
        {"Third", "third bytes", false},
    };
    QList<AppBookRef> books;
    QStringList sources;
    for (const Row& row : rows) {
        sources.append(source(QString::fromUtf8(row.title) + QStringLiteral(".epub"), row.bytes));
        books.append(store({row.title, {"Ann"}, "", "", -1, {sources.last()}}));
    }
    books.append(nullptr);                           // no book: refused on its own
    AppBookFiles::testOnlySetCopyHook([](const FolderItem& to, qint64 written, qint64 total) {
        return !(to.name().startsWith(QLatin1String("Broken")) && written < total);
    });
    ScopedErrorRecorder errors;

    EXPECT_EQ(files.booksCopyToLibrary(books, true), QList<bool>({true, false, true, false}));

    const AppDatabaseRef fresh = openLibraryIn(libraryPath());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows.at(i).title);
        const AppBookRef reread = fresh->bookByID(books.at(i)->resource()->id());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->isStoredInLibrary(), !rows.at(i).fails);
        EXPECT_TRUE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/") + QString::fromUtf8(rows.at(i).title)
                                      + QStringLiteral("/metadata.opf")));
        if (rows.at(i).fails) {
            EXPECT_EQ(readFile(sources.at(i)), rows.at(i).bytes) << "the source of a failed copy stays";
            EXPECT_EQ(books.at(i)->resourceFormat()->location()->file().path(), sources.at(i));
        } else {
            EXPECT_EQ(readFile(inLibrary(relativeOf(reread->resourceFormat()))), rows.at(i).bytes);
            EXPECT_FALSE(QFileInfo::exists(sources.at(i))) << "a stored book's source goes to the trash";
        }
    }
    EXPECT_EQ(temporaries(libraryPath()), QStringList());
    EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty());
    EXPECT_EQ(errors.reports().size(), 1);
}

TEST_F(BookFilesTest, ABatchUndoesTheCopiesOfTheBooksItCouldNotStoreOnly)
{
    files = AppBookFiles(preferences(true, true));
    const QString kept = source(QStringLiteral("k.epub"), "stored");
    const QString refused = source(QStringLiteral("r.epub"), "refused");
    const AppBookRef stored = store({"Stored", {"Ann"}, "", "", -1, {kept}});
    const AppBookRef unstored = store({"Unstored", {"Ann"}, "", "", -1, {refused}});
    QStringList storedInOrder;
    files.setFormatStore([&](const AppBookRef& book) {
        storedInOrder.append(book->book()->title());
        return book == stored && db->updateBookFormats(book);
    });
    ScopedErrorRecorder errors;

    EXPECT_EQ(files.booksCopyToLibrary({stored, unstored}, true), QList<bool>({true, false}));

    EXPECT_EQ(storedInOrder, QStringList({"Stored", "Unstored"})) << "a store of its own is called once per book";
    EXPECT_EQ(readFile(inLibrary(relativeOf(stored->resourceFormat()))), "stored");
    EXPECT_EQ(readFile(trashFiles() + QStringLiteral("/k.epub")), "stored");
    EXPECT_EQ(readFile(refused), "refused");
    EXPECT_EQ(unstored->resourceFormat()->location()->file().path(), refused);
    EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Unstored/Unstored_%1.epub")
                                                     .arg(unstored->resource()->id())));
    EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty());
    EXPECT_EQ(errors.reports().size(), 1);
}

// Calls that share one pending set end at once on their threads, as the runs
// of an import's batch do: the set settles every call's copies, none lost.
TEST_F(BookFilesTest, PendingCopiesOfCallsEndingAtOnceAreAllSettled)
{
    constexpr int kCalls = 6;
    constexpr int kBooksPerCall = 2;
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "undone");
        std::vector<QList<AppBookRef>> calls(kCalls);
        QStringList sources;
        for (int c = 0; c < kCalls; ++c) {
            for (int b = 0; b < kBooksPerCall; ++b) {
                const QString name = QStringLiteral("%1-%2-%3").arg(commit ? "c" : "u").arg(c).arg(b);
                sources.append(source(name + QStringLiteral(".epub"), name.toUtf8()));
                calls[size_t(c)].append(store({name, {QStringLiteral("Ann")}, "", "", -1, {sources.last()}}));
            }
        }
        AppBookFiles::PendingCopies pending;
        std::atomic<int> copied{0};
        std::vector<std::thread> threads;
        for (const QList<AppBookRef>& books : calls)
            threads.emplace_back([&, books] { copied += int(files.booksCopyToLibrary(books, true, pending).count(true)); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(copied.load(), kCalls * kBooksPerCall);
        QList<AppBookRef> books;
        QStringList copies;
        for (const QList<AppBookRef>& call : calls) {
            for (const AppBookRef& book : call) {
                books.append(book);
                copies.append(inLibrary(relativeOf(book->resourceFormat())));
            }
        }

        commit ? pending.commit() : pending.undo();

        EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty()) << "every call's note went";
        for (qsizetype k = 0; k < books.size(); ++k) {
            SCOPED_TRACE(copies.at(k).toStdString());
            if (commit) {
                EXPECT_EQ(readFile(copies.at(k)), books.at(k)->book()->title().toUtf8());
            } else {
                EXPECT_FALSE(QFileInfo::exists(copies.at(k)));
                EXPECT_EQ(books.at(k)->resourceFormat()->location()->file().path(), sources.at(k));
            }
        }
        EXPECT_TRUE(temporaries(booksPath()).isEmpty());
    }
}

TEST_F(BookFilesTest, ABatchWritesOneNoteListingEveryFolderAndCopyBeforeAnyTemporaryFile)
{
    const AppBookRef a = store({"Alpha", {"Ann"}, "", "", -1, {source(QStringLiteral("a.epub"))}});
    const AppBookRef b = store({"Beta", {"Bob"}, "", "", -1, {source(QStringLiteral("b.epub"))}});
    QList<QVariant> noted;
    int notes = 0;
    bool temporaryBeforeNote = false;
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem& item) {
        if (step == AppBookFiles::CopyStep::Noted) {
            ++notes;
            // Read as it lies: a reader takes no note whose owner is at work.
            const Dictionary note =
                Dictionary::fromVariant(ZNTCoreLib::ZNTXmlPlistParser::fromStoredFile(item).data());
            if (!note.isNull() && note.value(QStringLiteral("kind")).toString() == LibraryPendingNotes::kCopies)
                noted = note.value(QStringLiteral("entries")).toList();
        }
        if (step == AppBookFiles::CopyStep::MetadataWritten && notes == 0)
            temporaryBeforeNote = true;
    });

    EXPECT_EQ(files.booksCopyToLibrary({a, b}, true), QList<bool>({true, true}));

    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(temporaryBeforeNote);
    QStringList entries;
    for (const QVariant& entry : noted)
        entries.append(entry.toString());
    // The type folder too, which this call made.
    EXPECT_EQ(entries, QStringList({QStringLiteral("Books/Book/Ann/Alpha/"), QStringLiteral("Books/Book/Bob/Beta/"),
                                    QStringLiteral("Books/Book/"), relativeOf(a->resourceFormat()),
                                    relativeOf(b->resourceFormat())}));
}

// The folders a kill left empty go, with the empty levels above them, once
// every note was read: also a book folder noted before it was made and
// never made (the group folder above it was), and a type folder one note
// made that holds the book folder of another note. A type folder that no
// note made stays.
TEST_F(BookFilesTest, RecoveryRemovesTheEmptyFoldersOfEveryNote)
{
    struct Row {
        const char* why;
        QStringList made;                            // folders below "Books", made before the kill
        QList<QStringList> notes;                    // each note's entries, the notes in name order
    };
    const Row rows[] = {
        {"a book folder noted before it was made, never made",
         {"Old", "Paper/Ann"},
         {{"Books/Paper/", "Books/Paper/Ann/Title/", "Books/Paper/Ann/Title_7/"}}},
        {"a type folder of one note holding the book folder of another",
         {"Old", "Paper/Ann/One", "Paper/Bob/Two"},
         {{"Books/Paper/", "Books/Paper/Ann/One/"}, {"Books/Paper/Bob/Two/"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QDir(booksPath()).removeRecursively();
        for (const QString& folder : row.made)
            ASSERT_TRUE(QDir().mkpath(booksPath() + u'/' + folder));
        for (qsizetype n = 0; n < row.notes.size(); ++n) {
            ZNTCoreLib::ZNTXmlPlistParser note;
            QVariantList entries;
            for (const QString& entry : row.notes.at(n))
                entries.append(entry);
            note.setData(entries);
            writeFile(libraryPath() + QStringLiteral("/.fvpending/%1.plist").arg(QChar(char16_t(u'a' + n))), note.toBytes());
        }

        AppBookFiles::recoverInterruptedCopies(db);

        QStringList left;
        QDirIterator it(booksPath(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            left.append(QDir(booksPath()).relativeFilePath(it.next()));
        EXPECT_EQ(left, QStringList{QStringLiteral("Old")});
        EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty(QDir::Files | QDir::Hidden));
    }
}

TEST_F(BookFilesTest, RecoverySweepsANotedFolderOfTemporaryFilesOnly)
{
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Title");
    writeFile(folder + QStringLiteral("/metadata.opf"), "<package/>");
    writeFile(folder + QStringLiteral("/Title_1.epub"), "not noted as a copy");
    writeFile(folder + QStringLiteral("/.fvcopy-abc123.part"), "half a cover");
    ZNTCoreLib::ZNTXmlPlistParser note;
    note.setData(QVariantList{QStringLiteral("Books/Book/Ann/Title/")});
    writeFile(libraryPath() + QStringLiteral("/.fvpending/n.plist"), note.toBytes());
    // A note killed before it was put in place: never read, deleted.
    writeFile(libraryPath() + QStringLiteral("/.fvpending/.fvcopy-xyz789.part"), "<?xml");
    ScopedErrorRecorder errors;

    EXPECT_EQ(AppBookFiles::recoverInterruptedCopies(db), 1);

    EXPECT_EQ(errors.reports().size(), 0);

    EXPECT_EQ(readFile(folder + QStringLiteral("/metadata.opf")), "<package/>");
    EXPECT_EQ(readFile(folder + QStringLiteral("/Title_1.epub")), "not noted as a copy");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.fvcopy-abc123.part")));
    EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty(QDir::Files | QDir::Hidden));
}

// Closing the window (or quitting) while its opening finishes a large
// removal a kill left: the close does not wait for the whole removal, each
// book is gone whole or kept whole, and the note stays for the next start,
// which removes the rest.
TEST_F(BookFilesTest, AStopDuringTheOpeningsRemovalKeepsItsNoteForTheNextStart)
{
    constexpr int kBooks = 300;
    const auto folderOf = [](int n) { return QStringLiteral("Books/Book/Ann/Title %1").arg(n); };
    QVariantList entries;
    for (int n = 1; n <= kBooks; ++n) {
        const QString file = folderOf(n) + QStringLiteral("/Title_%1.epub").arg(n);
        writeFile(libraryPath() + u'/' + file, "a removed book");
        writeFile(libraryPath() + u'/' + folderOf(n) + QStringLiteral("/metadata.opf"), "<package/>");
        Dictionary entry = Dictionary::create();
        entry.setValue(QStringLiteral("id"), qint64(100000 + n));    // no such row: removed
        entry.setValue(QStringLiteral("uid"), QStringLiteral("uid-%1").arg(n));
        entry.setValue(QStringLiteral("folder"), QString(folderOf(n) + u'/'));
        entry.setValue(QStringLiteral("files"), QVariant(QStringList{file}));
        entry.setValue(QStringLiteral("cover"), QString());
        entries.append(entry.toVariant());
    }
    QString notePath;
    {
        // Written by a removal that went before its files did.
        LibraryPendingNote note(FolderItem(libraryPath()), LibraryPendingNotes::kRemovals);
        ASSERT_TRUE(note.write(entries));
        notePath = note.file().path();
    }
    db.reset();

    // Two books removed: the window closes then, with the rest to do.
    qint64 heldMs = 0;
    const QString notBegun = closeWindowDuringOpening(libraryPath(), 2, &heldMs);
    ASSERT_TRUE(notBegun.isEmpty()) << "the opening never began the removal: " << notBegun.toStdString();
    RecordProperty("close_held_ms", QString::number(heldMs).toStdString());

    int gone = 0;
    for (int n = 1; n <= kBooks; ++n) {
        const QString folder = libraryPath() + u'/' + folderOf(n);
        if (!QFileInfo::exists(folder)) {
            ++gone;
            continue;
        }
        EXPECT_EQ(readFile(folder + QStringLiteral("/Title_%1.epub").arg(n)), "a removed book") << n;
        EXPECT_EQ(readFile(folder + QStringLiteral("/metadata.opf")), "<package/>") << n;
    }
    EXPECT_GE(gone, 1);
    EXPECT_LT(gone, kBooks) << "the close waited for the whole removal";
    EXPECT_TRUE(QFileInfo::exists(notePath)) << "the note of the books left went";

    // The next start removes the rest.
    db = openLibraryIn(libraryPath());
    AppBookFiles::recoverInterruptedCopies(db);
    for (int n = 1; n <= kBooks; ++n)
        EXPECT_FALSE(QFileInfo::exists(libraryPath() + u'/' + folderOf(n))) << n;
    EXPECT_TRUE(QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).isEmpty(QDir::Files | QDir::Hidden));
}

// A recovery while copies are in flight (run by another opening of the
// library) settles only the notes whose owner is gone: the copy just put in
// place, not stored yet, stays and is stored; copies whose owner has let
// their note go unsettled are taken back.
TEST_F(BookFilesTest, RecoverySettlesOnlyTheNotesWhoseOwnerIsGone)
{
    const AppBookRef book = store({"Alpha", {"Ann"}, "", "", -1, {source(QStringLiteral("a.epub"), "alpha bytes")}});
    qint64 removedInFlight = -1;
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step == AppBookFiles::CopyStep::InPlace && removedInFlight < 0)
            removedInFlight = AppBookFiles::recoverInterruptedCopies(db);
    });
    EXPECT_TRUE(files.bookCopyToLibrary(book, true));
    AppBookFiles::testOnlySetStepHook(nullptr);
    EXPECT_EQ(removedInFlight, 0);
    const QString copy = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path();
    EXPECT_TRUE(copy.startsWith(booksPath())) << copy.toStdString();
    EXPECT_EQ(readFile(copy), "alpha bytes");

    // Copied without a journal of the caller's: noted, never stored, the
    // note's owner gone once the call returns.
    const AppBookRef unstored = store({"Beta", {"Bob"}, "", "", -1, {source(QStringLiteral("b.epub"), "beta bytes")}});
    ASSERT_TRUE(files.pp_bookAddFilesToLibrary(unstored, true));
    const QString left = AppBook::fileForFormat(unstored->resourceFormat(), FolderItem(libraryPath())).path();
    ASSERT_TRUE(QFileInfo::exists(left));
    EXPECT_EQ(AppBookFiles::recoverInterruptedCopies(db), 1);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(readFile(copy), "alpha bytes");
    EXPECT_TRUE(QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).isEmpty(QDir::Files | QDir::Hidden));
}

// A book kept as a folder (an HTML book's pages, pictures and style sheet)
// is copied whole, its sub-folders too, a link in it neither followed nor
// copied; a copy failing midway leaves no part of it and keeps naming the
// source; one left behind by a kill, never stored, goes whole.
TEST_F(BookFilesTest, ABookKeptAsAFolderIsCopiedWholeOrNotAtAll)
{
    const QString site = rootPath() + QStringLiteral("/sources/Harbour Guide");
    source(QStringLiteral("Harbour Guide/index.html"), "<a href=\"quays.html\">The quays</a>");
    source(QStringLiteral("Harbour Guide/quays.html"), bytesOf(200 * 1024, 'q'));
    source(QStringLiteral("Harbour Guide/images/quay.png"), "png bytes");
    const QString secret = source(QStringLiteral("secret.txt"), "not the book's");
    ASSERT_TRUE(QFile::link(secret, site + QStringLiteral("/secret.dat")));
    // Entries below "Books" whose names mark a copy in flight (files or folders).
    const auto inFlight = [this] {
        QStringList found;
        QDirIterator it(libraryPath(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().startsWith(AppBookFiles::kTemporaryPrefix))
                found.append(it.filePath());
        }
        return found;
    };

    {
        SCOPED_TRACE("a copy failing midway");
        const AppBookRef book = store({"Harbour Guide", {"Ann"}, "", "", -1, {site}});
        AppBookFiles::testOnlySetCopyHook([](const FolderItem&, qint64 written, qint64 total) { return written >= total; });
        ScopedErrorRecorder errors;
        EXPECT_FALSE(files.bookCopyToLibrary(book, true));
        AppBookFiles::testOnlySetCopyHook(nullptr);
        EXPECT_EQ(book->resourceFormat()->location()->file().path(), site);
        EXPECT_EQ(inFlight(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(booksPath() + QStringLiteral("/Book/Ann/Harbour Guide/Harbour Guide_%1")
                                                          .arg(book->resource()->id())));
        ASSERT_EQ(errors.reports().size(), 1);
        EXPECT_TRUE(errors.reports().first().message.contains(QLatin1String("interrupted")));
    }
    {
        SCOPED_TRACE("copied and stored");
        const AppBookRef book = store({"Harbour Guide", {"Ann"}, "", "", -1, {site}});
        ASSERT_TRUE(files.bookCopyToLibrary(book, true));
        const QString copy = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path();
        EXPECT_TRUE(copy.startsWith(booksPath() + QStringLiteral("/Book/Ann/")));
        EXPECT_TRUE(copy.endsWith(QStringLiteral("/Harbour Guide_%1").arg(book->resource()->id()))) << copy.toStdString();
        QStringList held;
        QDirIterator it(copy, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            held.append(QDir(copy).relativeFilePath(it.next()));
        held.sort();
        EXPECT_EQ(held, (QStringList{"images", "images/quay.png", "index.html", "quays.html"}));
        EXPECT_EQ(readFile(copy + QStringLiteral("/quays.html")), bytesOf(200 * 1024, 'q'));
        EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/index.html"))) << "copied, not moved";
        const AppBookRef reread = openLibraryIn(libraryPath())->bookByID(book->resource()->id());
        ASSERT_TRUE(reread);
        EXPECT_EQ(relativeOf(reread->resourceFormat()), QDir(libraryPath()).relativeFilePath(copy));
    }
    {
        SCOPED_TRACE("copied, never stored, then a recovery");
        const AppBookRef book = store({"Harbour Guide", {"Bob"}, "", "", -1, {site}});
        ASSERT_TRUE(files.pp_bookAddFilesToLibrary(book, true));
        const QString left = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path();
        ASSERT_TRUE(QFileInfo(left).isDir());
        QDir().mkpath(QFileInfo(left).path() + u'/' + AppBookFiles::kTemporaryPrefix + QStringLiteral("abc.part/images"));
        EXPECT_EQ(AppBookFiles::recoverInterruptedCopies(db), 2);
        EXPECT_FALSE(QFileInfo::exists(left));
        EXPECT_EQ(inFlight(), QStringList());
        EXPECT_EQ(readFile(secret), "not the book's");
    }
}

// ---- Books kept as a folder of files (an HTML book's pages)

namespace {

// Every entry below root by the bytes of its name, read with the system's
// calls (a name that is not UTF-8 as it is), sorted: "path/" for a folder,
// "path=bytes" for a file, "path@" for a link, "path?" for anything else;
// bytes outside printable ASCII shown as "%hh".
QStringList rawTree(const QByteArray& root)
{
    QList<QByteArray> entries;
    std::vector<QByteArray> folders{QByteArray()};
    while (!folders.empty()) {
        const QByteArray relative = folders.back();
        folders.pop_back();
        DIR* dir = ::opendir((relative.isEmpty() ? root : root + '/' + relative).constData());
        if (!dir) {
            entries.append(relative + "<unreadable>");
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
            const QByteArray full = root + '/' + path;
            struct stat info {};
            ::lstat(full.constData(), &info);
            if (S_ISDIR(info.st_mode)) {
                entries.append(path + '/');
                folders.push_back(path);
            } else if (S_ISREG(info.st_mode)) {
                QFile file(QFile::decodeName(full));
                const int fd = ::open(full.constData(), O_RDONLY | O_CLOEXEC);
                QByteArray bytes;
                char buffer[4096];
                for (ssize_t n = 0; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                    bytes.append(buffer, n);
                if (fd >= 0)
                    ::close(fd);
                entries.append(path + '=' + bytes);
            } else {
                entries.append(path + (S_ISLNK(info.st_mode) ? '@' : '?'));
            }
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end());
    QStringList shown;
    for (const QByteArray& entry : std::as_const(entries))
        shown.append(QString::fromLatin1(entry.toPercentEncoding(" /=@?<>.-_!()")));
    return shown;
}

QStringList rawTree(const QString& root)
{
    return rawTree(QFile::encodeName(root));
}

// Writes bytes to a file named by raw bytes below folder.
void writeRaw(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// The entries of tree that are files or folders (what a copy takes).
QStringList filesAndFolders(const QStringList& tree)
{
    QStringList kept;
    for (const QString& entry : tree)
        if (entry.endsWith(u'/') || entry.contains(u'='))
            kept.append(entry);
    return kept;
}

// A chain of depth nested folders below folder ("d/d/d..."), a page at its end.
QString nested(const QString& folder, int depth)
{
    QString path = folder;
    for (int i = 0; i < depth; ++i)
        path += QStringLiteral("/d");
    EXPECT_TRUE(QDir().mkpath(path));
    writeFile(path + QStringLiteral("/end.html"), "<p>The end</p>");
    return path;
}

// The number of this process's open files.
rlim_t openFiles()
{
    return rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

// A folder of pages is copied byte for byte, names as they are (a newline,
// bytes that are no UTF-8, names that differ only in letter case), every
// level of it; a link (to a file outside, to a folder, to itself), a pipe
// are neither followed nor copied. Removing the book takes the copy whole.
TEST_F(BookFilesTest, ABookFolderIsCopiedByTheBytesOfItsNamesAndRemovedWhole)
{
    const QString site = rootPath() + QStringLiteral("/sources/Odd Guide");
    // Names that are not UTF-8 are beyond the temporary folder's own removal.
    const auto removeSite = qScopeGuard([&site] { ZNTCoreLib::recursiveDelete(FolderItem(site)); });
    source(QStringLiteral("Odd Guide/index.html"), "<p>Index</p>");
    source(QStringLiteral("Odd Guide/new\nline.html"), "newline");
    source(QStringLiteral("Odd Guide/Style.css"), "upper");
    source(QStringLiteral("Odd Guide/style.css"), "lower");
    source(QStringLiteral("Odd Guide/images/deeper/map.png"), "map bytes");
    writeRaw(site, "caf\xe9 latin-1.png", "latin-1 named");
    writeRaw(site + QStringLiteral("/images"), "\xff\xfe.svg", "no utf-8 at all");
    const QString secret = source(QStringLiteral("secret.txt"), "not the book's");
    ASSERT_TRUE(QFile::link(secret, site + QStringLiteral("/secret.dat")));
    ASSERT_TRUE(QFile::link(rootPath(), site + QStringLiteral("/up")));
    ASSERT_TRUE(QFile::link(site, site + QStringLiteral("/images/loop")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(site + QStringLiteral("/pipe.html")).constData(), 0644), 0);
    const QStringList before = rawTree(site);

    const AppBookRef book = store({"Odd Guide", {"Ann"}, "", "", -1, {site}});
    ScopedErrorRecorder errors;
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    EXPECT_TRUE(errors.reports().isEmpty());
    const QString copy = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path();
    EXPECT_EQ(rawTree(copy), filesAndFolders(before));
    EXPECT_EQ(rawTree(site), before) << "the source stays as it was";
    EXPECT_EQ(readFile(secret), "not the book's");

    files.bookRemoveFromLibrary(book);
    EXPECT_EQ(rawTree(booksPath()), QStringList());
    EXPECT_TRUE(errors.reports().isEmpty());
    EXPECT_EQ(rawTree(site), before);
}

// However deep a book's folders nest up to the bound, however few files
// the process may hold open, the copy takes every level or fails: never a
// part of the book reported as the whole. Past the bound it is refused in
// words, nothing of it left in the library.
TEST_F(BookFilesTest, ABookFolderIsCopiedWholeAtAnyDepthOrRefused)
{
    {
        SCOPED_TRACE("deep, with few files open at once");
        const QString site = rootPath() + QStringLiteral("/sources/Deep");
        source(QStringLiteral("Deep/index.html"), "<p>Index</p>");
        nested(site, 90);
        const AppBookRef book = store({"Deep", {"Ann"}, "", "", -1, {site}});
        struct rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const struct rlimit saved = limit;
        limit.rlim_cur = openFiles() + 40;           // fewer than the levels
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        ScopedErrorRecorder errors;
        const bool copied = files.bookCopyToLibrary(book, true);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ASSERT_TRUE(copied);
        EXPECT_TRUE(errors.reports().isEmpty());
        const QString copy = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path();
        EXPECT_EQ(rawTree(copy), rawTree(site));
    }
    {
        SCOPED_TRACE("past the bound");
        const QString site = rootPath() + QStringLiteral("/sources/Abyss");
        source(QStringLiteral("Abyss/index.html"), "<p>Index</p>");
        nested(site, 150);
        const AppBookRef book = store({"Abyss", {"Bob"}, "", "", -1, {site}});
        ScopedErrorRecorder errors;
        EXPECT_FALSE(files.bookCopyToLibrary(book, true));
        ASSERT_EQ(errors.reports().size(), 1);
        EXPECT_TRUE(errors.reports().first().explanation.contains(QLatin1String("levels deep")))
            << errors.reports().first().explanation.toStdString();
        EXPECT_EQ(book->resourceFormat()->location()->file().path(), site);
        QStringList left = rawTree(booksPath() + QStringLiteral("/Book/Bob/Abyss"));
        left.removeIf([](const QString& entry) { return entry.startsWith(u"cover.jpg=") || entry.startsWith(u"metadata.opf="); });
        EXPECT_EQ(left, QStringList()) << "nothing of it, no temporary folder";
    }
}

// A book folder moved into the library goes from where it was once its
// copy is stored, unless it held what is no part of a book and was not
// copied (a link, a pipe): deleting the folder would take those with it,
// so it stays, and the user is told.
TEST_F(BookFilesTest, AMovedBookFolderKeepsWhatWasNotCopied)
{
    {
        SCOPED_TRACE("pages only: moved");
        const QString site = rootPath() + QStringLiteral("/sources/Plain");
        source(QStringLiteral("Plain/index.html"), "<p>Index</p>");
        source(QStringLiteral("Plain/images/quay.png"), "png bytes");
        const QStringList before = rawTree(site);
        const AppBookRef book = store({"Plain", {"Ann"}, "", "", -1, {site}});
        ScopedErrorRecorder errors;
        ASSERT_TRUE(files.bookCopyToLibrary(book, false));
        EXPECT_TRUE(errors.reports().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(site));
        EXPECT_EQ(rawTree(AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path()), before);
    }
    {
        SCOPED_TRACE("with a link and a pipe: copied, kept");
        const QString site = rootPath() + QStringLiteral("/sources/Linked");
        source(QStringLiteral("Linked/index.html"), "<p>Index</p>");
        const QString shared = source(QStringLiteral("shared.css"), "p {}");
        ASSERT_TRUE(QFile::link(shared, site + QStringLiteral("/style.css")));
        ASSERT_EQ(::mkfifo(QFile::encodeName(site + QStringLiteral("/feed")).constData(), 0644), 0);
        const QStringList before = rawTree(site);
        const AppBookRef book = store({"Linked", {"Ann"}, "", "", -1, {site}});
        ScopedErrorRecorder errors;
        ASSERT_TRUE(files.bookCopyToLibrary(book, false));
        EXPECT_EQ(rawTree(site), before);
        EXPECT_EQ(rawTree(AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath())).path()),
                  QStringList{"index.html=<p>Index</p>"});
        ASSERT_EQ(errors.reports().size(), 1);
        EXPECT_TRUE(errors.reports().first().message.contains(QLatin1String("not moved")));
    }
}

// A book kept as a folder of pages holds its book folder as a file does:
// a book of the same title and author stored later (after a new start,
// when no claim of this run remembers the folder) gets a folder of its own,
// never the first one's cover and metadata files.
TEST_F(BookFilesTest, ABookFolderOfPagesKeepsItsBookFolderFromAnotherBook)
{
    source(QStringLiteral("Guide/index.html"), "<p>Index</p>");
    const AppBookRef first = store({"Guide", {"Ann"}, "", "", -1, {rootPath() + QStringLiteral("/sources/Guide")}});
    ASSERT_TRUE(files.bookCopyToLibrary(first, true));
    const FolderItem one = files.bookRootInLibrary(first, false);
    ASSERT_EQ(one.path(), booksPath() + QStringLiteral("/Book/Ann/Guide"));
    bookfiles::releaseFolderClaim(bookfiles::canonicalPath(one.path())); // as after a new start

    const AppBookRef second = store({"Guide", {"Ann"}, "", "", -1, {source(QStringLiteral("second.epub"), "second")}});
    ASSERT_TRUE(files.bookCopyToLibrary(second, true));
    EXPECT_EQ(files.bookRootInLibrary(second, false).path(),
              booksPath() + QStringLiteral("/Book/Ann/Guide_%1").arg(second->resource()->id()));
    EXPECT_EQ(files.bookRootInLibrary(first, false), one);
}

// A folder of pages copied onto a disk that fills midway fails whole and
// says why: no part of it, no temporary folder is left, the book still
// names its source, and the source is as it was.
TEST_F(BookFilesTest, ABookFolderOnAFullDiskIsNotCopiedAndSaysWhy)
{
    const QString site = rootPath() + QStringLiteral("/sources/Big Guide");
    source(QStringLiteral("Big Guide/index.html"), "<p>Index</p>");
    for (int i = 0; i < 8; ++i)
        source(QStringLiteral("Big Guide/pages/p%1.html").arg(i), bytesOf(100 * 1024, char('a' + i)));
    const QStringList before = rawTree(site);
    SmallDisk small(512 * 1024);
    if (!small.skipReason().isEmpty())
        GTEST_SKIP() << small.skipReason().toStdString();
    const QString library = small.path() + QStringLiteral("/Library");
    const AppDatabaseRef onDisk = openLibraryIn(library);
    const AppBookRef book = makeBook({"Big Guide", {"Ann"}, "", "", -1, {site}});
    ASSERT_TRUE(onDisk->updateBooks(book));
    ScopedErrorRecorder errors;
    EXPECT_FALSE(files.bookCopyToLibrary(book, true));
    ASSERT_FALSE(errors.reports().isEmpty());
    EXPECT_TRUE(errors.reports().first().explanation.contains(QLatin1String("No space left")))
        << errors.reports().first().explanation.toStdString();
    EXPECT_EQ(book->resourceFormat()->location()->file().path(), site);
    for (const QString& entry : rawTree(library + QStringLiteral("/Books")))
        EXPECT_FALSE(entry.contains(AppBookFiles::kTemporaryPrefix) || entry.contains(QLatin1String("pages/"))) << entry.toStdString();
    EXPECT_EQ(rawTree(site), before);
}

// A link planted where a folder of pages is to go (to a folder outside the
// library) is never written through: the copy fails and says so, the
// folder the link names stays empty, no temporary folder is left.
TEST_F(BookFilesTest, ALinkPlantedWhereABookFolderGoesIsNotWrittenThrough)
{
    const QString site = rootPath() + QStringLiteral("/sources/Guide");
    source(QStringLiteral("Guide/index.html"), "<p>Index</p>");
    const AppBookRef book = store({"Guide", {"Ann"}, "", "", -1, {site}});
    const QString outside = rootPath() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString folder = booksPath() + QStringLiteral("/Book/Ann/Guide");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/Guide_%1").arg(book->resource()->id())));
    ScopedErrorRecorder errors;
    EXPECT_FALSE(files.bookCopyToLibrary(book, true));
    EXPECT_FALSE(errors.reports().isEmpty());
    EXPECT_EQ(rawTree(outside), QStringList());
    EXPECT_EQ(rawTree(folder).filter(AppBookFiles::kTemporaryPrefix), QStringList());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Guide_%1").arg(book->resource()->id())).isSymLink());
    EXPECT_EQ(book->resourceFormat()->location()->file().path(), site);
}

// A book whose folder of pages is a link to a folder elsewhere is not
// copied through the link, and the user is told why in words.
TEST_F(BookFilesTest, ABookFolderThatIsALinkIsRefusedInWords)
{
    const QString outside = source(QStringLiteral("Real Site/index.html"), "<p>Index</p>");
    const QString link = rootPath() + QStringLiteral("/sources/Linked Site");
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), link));
    const AppBookRef book = store({"Linked Site", {"Ann"}, "", "", -1, {link}});
    ScopedErrorRecorder errors;
    EXPECT_FALSE(files.bookCopyToLibrary(book, true));
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_TRUE(errors.reports().first().explanation.contains(QLatin1String("link to a folder")))
        << errors.reports().first().explanation.toStdString();
    EXPECT_EQ(book->resourceFormat()->location()->file().path(), link);
}

// The canonical form of a path as the copies name their files: the same as
// the system's, whatever links lie on the way, once asked and again (each
// folder is known after its first asking).
TEST(BookPathResolver, CanonicalPathsFollowLinksOnTheWay)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = QFileInfo(root.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/real/inner/deep")));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/other/place")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/other/place"), base + QStringLiteral("/real/inner/jump")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../other"), base + QStringLiteral("/real/relative")));
    struct Row { const char* why; QString path; QString canonical; };
    const Row rows[] = {
        {"a plain folder", base + QStringLiteral("/real/inner/deep/book.epub"), base + QStringLiteral("/real/inner/deep/book.epub")},
        {"below a linked folder", base + QStringLiteral("/linked/inner/deep/book.epub"), base + QStringLiteral("/real/inner/deep/book.epub")},
        {"a folder that is a link", base + QStringLiteral("/real/inner/jump/book.epub"), base + QStringLiteral("/other/place/book.epub")},
        {"a link below a link", base + QStringLiteral("/linked/inner/jump/book.epub"), base + QStringLiteral("/other/place/book.epub")},
        {"a relative link", base + QStringLiteral("/linked/relative/place/book.epub"), base + QStringLiteral("/other/place/book.epub")},
        {"a missing folder", base + QStringLiteral("/real/none/book.epub"), QString()},
    };
    bookfiles::PathResolver paths;
    for (int round = 0; round < 2; ++round) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.why);
            EXPECT_EQ(paths.canonicalPath(r.path), r.canonical);
        }
    }
    // Named below a library reached through a link.
    EXPECT_EQ(paths.relativePath(base + QStringLiteral("/real/inner/deep/book.epub"), FolderItem(base + QStringLiteral("/linked"))),
              QStringLiteral("inner/deep/book.epub"));
    // A folder made after it was asked for (missing then) is found.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/real/none")));
    EXPECT_EQ(paths.canonicalPath(base + QStringLiteral("/linked/none/book.epub")), base + QStringLiteral("/real/none/book.epub"));
}

namespace {

// The system's canonical form of a path that may not exist: realpath of it,
// else of its folder with its name.
QString systemCanonical(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (char* whole = ::realpath(bytes.constData(), nullptr)) {
        const QString result = QFile::decodeName(whole);
        ::free(whole);
        return result;
    }
    const qsizetype slash = bytes.lastIndexOf('/');
    if (slash < 0)
        return {};
    const QByteArray folder = slash == 0 ? QByteArray("/") : bytes.left(slash);
    const QByteArray name = bytes.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return {};
    char* resolved = ::realpath(folder.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    ::free(resolved);
    return QFile::decodeName((result == "/" ? result : result + '/') + name);
}

} // namespace

// Whatever the path, the resolver's answer is the system's: links on the
// way, a link loop, "." and doubled or trailing separators, a name that is
// no UTF-8, a folder on another file system, a path near the longest the
// system takes (every one of its steps a folder), asked once and again.
TEST(BookPathResolver, CanonicalPathsAreTheSystems)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = QFileInfo(root.path()).canonicalFilePath();
    const auto at = [&](const char* p) -> QString { return base + QLatin1String(p); };
    ASSERT_TRUE(QDir().mkpath(at("/lib/Books/A/T")));
    ASSERT_TRUE(QDir().mkpath(at("/out/T")));
    ASSERT_TRUE(QFile::link(at("/out"), at("/lib/Books/L")));
    ASSERT_TRUE(QFile::link(at("/lib/Books/loop1"), at("/lib/Books/loop2")));
    ASSERT_TRUE(QFile::link(at("/lib/Books/loop2"), at("/lib/Books/loop1")));
    QTemporaryDir memory(QStringLiteral("/dev/shm/folvane-paths-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    ASSERT_TRUE(QDir().mkpath(memory.path() + QStringLiteral("/m")));
    ASSERT_TRUE(QFile::link(memory.path(), at("/lib/Books/mount")));
    const QByteArray latin = QFile::encodeName(at("/lib/Books/")) + QByteArray("caf\xe9");
    ASSERT_EQ(::mkdir(latin.constData(), 0777), 0);
    const auto dropLatin = qScopeGuard([&] { ::rmdir(latin.constData()); }); // a name Qt cannot remove
    QByteArray deep = QFile::encodeName(at("/lib/Books/D"));
    ASSERT_EQ(::mkdir(deep.constData(), 0777), 0);
    // Each step made from the one above it: no walk of the whole path each time.
    int level = ::open(deep.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(level, 0);
    while (deep.size() < PATH_MAX - 20) {
        deep += "/d";
        ASSERT_EQ(::mkdirat(level, "d", 0777), 0) << deep.size();
        const int below = ::openat(level, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(level);
        level = below;
        ASSERT_GE(level, 0);
    }
    ::close(level);
    const QString paths[] = {
        at("/lib/Books/A/T/b.epub"), at("/lib/Books/L/T/b.epub"), at("/lib/Books/loop1/x/b.epub"),
        at("/lib/Books/A/./T/b.epub"), at("/lib/Books//A/T/b.epub"), at("/lib/Books/A/T//b.epub"),
        at("/lib/Books/A/T/"), at("/lib/Books/A/T/."), at("/lib/Books/A/T/.."), at("/lib/Books/A/..T/b.epub"),
        at("/lib/Books/mount/m/b.epub"), at("/lib/Books/none/x/b.epub"), QFile::decodeName(latin + "/b.epub"),
        QFile::decodeName(deep + "/b.epub"), QFile::decodeName(deep + "/d/d/b.epub"), QStringLiteral("/b.epub"),
    };
    bookfiles::PathResolver resolver;
    for (int round = 0; round < 2; ++round)
        for (const QString& p : paths) {
            SCOPED_TRACE(p.left(120).toStdString() + " round " + std::to_string(round));
            EXPECT_EQ(resolver.canonicalPath(p).toStdString(), systemCanonical(p).toStdString());
        }
}

// A folder first asked for after a folder above it changed (replaced by a
// link, a link replaced by a folder, moved away and linked back) is where
// the system says it is now, not where the folder above it was when it was
// asked for: never inside the library when the path leads out of it.
TEST(BookPathResolver, AFolderFirstAskedAfterItsParentChangedIsWhereItIsNow)
{
    struct Row { const char* why; std::function<void(const QString&)> change; const char* asked; bool inside; };
    const auto replaceByLink = [](const QString& folder, const QString& target) {
        return QDir().rename(folder, folder + QStringLiteral("-old")) && QFile::link(target, folder);
    };
    const Row rows[] = {
        {"a folder above replaced by a link out",
         [&](const QString& b) { ASSERT_TRUE(replaceByLink(b + QStringLiteral("/lib/Books/A"), b + QStringLiteral("/out"))); },
         "/lib/Books/A/deep/x/b.epub", false},
        {"a link above replaced by a folder",
         [&](const QString& b) {
             ASSERT_TRUE(QFile::remove(b + QStringLiteral("/lib/Books/L")));
             ASSERT_TRUE(QDir().mkpath(b + QStringLiteral("/lib/Books/L/deep/x")));
         },
         "/lib/Books/L/deep/x/b.epub", true},
        {"the books' folder moved out and linked back",
         [&](const QString& b) {
             ASSERT_TRUE(QDir().rename(b + QStringLiteral("/lib/Books"), b + QStringLiteral("/out/Books")));
             ASSERT_TRUE(QFile::link(b + QStringLiteral("/out/Books"), b + QStringLiteral("/lib/Books")));
         },
         "/lib/Books/A/deep/b.epub", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString base = QFileInfo(root.path()).canonicalFilePath();
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/lib/Books/A/T")));
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/lib/Books/A/deep/x")));
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/out/deep/x")));
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/elsewhere/deep/x")));
        ASSERT_TRUE(QFile::link(base + QStringLiteral("/elsewhere"), base + QStringLiteral("/lib/Books/L")));
        bookfiles::PathResolver paths;
        const FolderItem library(base + QStringLiteral("/lib"));
        // The folders above known first, as a book before this one makes them known.
        EXPECT_FALSE(paths.relativePath(base + QStringLiteral("/lib/Books/A/T/a.epub"), library).isEmpty());
        EXPECT_FALSE(paths.canonicalPath(base + QStringLiteral("/lib/Books/L/a.epub")).isEmpty());
        r.change(base);
        const QString asked = base + QLatin1String(r.asked);
        EXPECT_EQ(paths.canonicalPath(asked).toStdString(), systemCanonical(asked).toStdString());
        EXPECT_EQ(paths.relativePath(asked, library).isEmpty(), !r.inside) << paths.relativePath(asked, library).toStdString();
    }
}

// An import of books of one name beside a save of many books of that same
// name that had no folder yet (the save making their folders on its writing
// threads while the import copies): every book ends with a folder of its own.
TEST_F(BookFilesTest, AnImportBesideASaveMakingFoldersOfOneNameGivesEachBookItsOwn)
{
    constexpr int kEach = 60;
    QList<qint64> saved;
    for (int i = 0; i < kEach; ++i) {
        const AppBookRef book = makeBook(BookSpec(QStringLiteral("Twin"), {QStringLiteral("Same Author")}));
        ASSERT_TRUE(db->updateBooks(book));
        saved.append(book->storedID());
    }
    QList<AppBookRef> imported;
    for (int i = 0; i < kEach; ++i)
        imported.append(makeBook(BookSpec(QStringLiteral("Twin"), {QStringLiteral("Same Author")}, QString(), QString(), -1,
                                          {source(QStringLiteral("twin-%1.epub").arg(i), QByteArray::number(i))})));
    std::thread import([&] {
        AppBooksImportOptions options;
        options.batchSize = 4;
        AppBooksImport(FolderItem(libraryPath()), options).importBooks(imported, {}, nullptr);
    });
    ManyBooksSave::Request save;
    save.ids = saved;
    save.slice = 20;
    save.store = [](AppDatabase& library, const QList<AppBookRef>& books) {
        for (const AppBookRef& book : books)
            book->book()->setPublisher(QStringLiteral("Beside an import"));
        return library.updateBooksAsOne(books);
    };
    const ManyBooksSave::Outcome outcome = ManyBooksSave::run(*db, save);
    import.join();
    EXPECT_EQ(outcome.end, ManyBooksSave::End::Saved);
    EXPECT_EQ(outcome.filesLeft, 0);
    const AppDatabaseRef reopened = openLibraryIn(libraryPath());
    QList<qint64> ids;
    for (const auto& row : reopened->fetch(QStringLiteral("SELECT id FROM resource ORDER BY id")))
        ids.append(row->data().value(QStringLiteral("id")).toLongLong());
    ASSERT_EQ(ids.size(), 2 * kEach);
    QHash<QString, qint64> owner;
    for (const AppBookRef& book : reopened->fullBooksByIDs(ids)) {
        const FolderItem folder = AppBookFiles().bookRootInLibrary(book, false);
        ASSERT_FALSE(folder.isNull()) << book->storedID();
        EXPECT_FALSE(owner.contains(folder.path()))
            << "books " << owner.value(folder.path()) << " and " << book->storedID() << " share " << qPrintable(folder.path());
        owner.insert(folder.path(), book->storedID());
        EXPECT_TRUE(QFileInfo(folder.child(QStringLiteral("metadata.opf")).path()).isFile()) << book->storedID();
    }
}
