// Further formats of a library book: chosen in the dialog or made by a
// conversion, copied into the book's folder or left where they lie, and
// written to the library.
#include "BookServicesTestSupport.h"
#include "model/book/AppBookFolder.h"

#include <QDir>
#include <QTest>
#include <thread>

namespace {

// The starting state of a book decides, together with the copyFiles setting, whether an added file
// is copied. Outside and OutsideWithFolder part ways only when copyFiles is on.
enum class Start {
    Outside,           // main file outside the library, no folder of the book
    OutsideWithFolder, // main file outside, the book's folder made (metadata only)
    Inside,            // main file copied into the book's folder
    PlaceholderOnly,   // no file at all: the main format is "???"
};

// Works on its own copy of the list. QString::remove takes the prefix out wherever it stands,
// which is needed because it follows the format and place: with "3/", "pdf=src:3/b.pdf" becomes
// "pdf=src:b.pdf".
QStringList stripped(QStringList entries, const QString& prefix)
{
    for (QString& entry : entries)
        entry.remove(prefix);
    return entries;
}

} // namespace

// Many books of one test share a library and a sources folder, so each book gets a row number.
// That number goes into its title, its source paths and the bytes of its files, which keeps one
// row's results apart from another's.
class AddFormatsTest : public BookServicesTest {
protected:
    // A stored book "Book <row>" of Frank, its main file "a.epub" (its bytes:
    // "<row>/a.epub") unless it has none.
    AppBookRef bookFor(int row, Start start)
    {
        const QString prefix = QString::number(row) + u'/';
        QStringList mainFiles;
        // For PlaceholderOnly the list stays empty, and the book is stored without a file.
        if (start != Start::PlaceholderOnly)
            mainFiles.append(source(prefix + QStringLiteral("a.epub"), (prefix + QStringLiteral("a.epub")).toUtf8()));
        const AppBookRef book = store({QStringLiteral("Book %1").arg(row), {"Frank"}, "", "", -1, mainFiles});
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one. A failed preparation is therefore reported, but the test
        // goes on.
        if (start == Start::Inside) {
            EXPECT_TRUE(files.bookCopyToLibrary(book, true));
        }
        if (start == Start::OutsideWithFolder) {
            EXPECT_FALSE(files.bookStoreMetadataToLibrary(book, true).isNull());
        }
        return book;
    }
    // Chosen files by name: a name ending in "/" is a plain folder; every
    // file holds "<row>/<name>".
    QStringList chosen(int row, const QStringList& names)
    {
        QStringList paths;
        const QString prefix = QString::number(row) + u'/';
        for (const QString& name : names) {
            // The folder gets a file inside, so it is a real, non-empty directory. The trailing
            // slash is only this helper's marker and is cut off, so the dialog's answer looks like
            // the path of a file named "plain".
            if (name.endsWith(u'/')) {
                const QString folder = rootPath() + QStringLiteral("/sources/") + prefix + name;
                QDir().mkpath(folder);
                writeFile(folder + QStringLiteral("/inside.txt"), "x");
                paths.append(folder.chopped(1));
            } else {
                paths.append(source(prefix + name, (prefix + name).toUtf8()));
            }
        }
        return paths;
    }
    // Files are recognised by the text they hold, not by their name in the library, so the result
    // tells which source each one was copied from. In row 7 the text "7/b.pdf" starts with "7/"
    // and mid(2) leaves "b.pdf". The slash belongs to the comparison: without it, row 1 would also
    // claim the files of row 12.
    QStringList filesOfRow(int row) const
    {
        QStringList mine;
        for (const QString& bytes : bookFiles())
            if (bytes.startsWith(QString::number(row) + u'/'))
                mine.append(bytes.mid(QString::number(row).size() + 1));
        return mine;
    }
};

TEST_F(AddFormatsTest, TheDialogAddsFilesAsTheRulesSay)
{
    // One case of the table: the state before, the dialog's answer and what must be found
    // afterwards. "written" is the result handed back by the call and also decides whether exactly
    // one write or none is expected.
    struct Row {
        const char* why;
        Start start;
        bool copyFiles;
        QStringList chosen;                          // empty: the dialog is cancelled
        bool failCopy;
        bool written;
        QStringList stored;                          // see storedFormats()
        QStringList inBooks;                         // the row's files below "Books"
        int reports;
    };
    // In the stored texts a star marks the main format, "lib:" a file in the library and "src:"
    // one left at its source. A main file inside the library forces copying whatever copyFiles
    // says. Note the difference between two cases that add nothing: a duplicate extension still
    // counts as written, while a choice without any usable file does not.
    const Row rows[] = {
        {"cancelled dialog: nothing written", Start::Inside, true, {}, false, false,
         {"*epub=lib:a.epub"}, {"a.epub"}, 0},
        {"copyFiles on, main inside: copied", Start::Inside, true, {"b.pdf"}, false, true,
         {"*epub=lib:a.epub", "pdf=lib:b.pdf"}, {"a.epub", "b.pdf"}, 0},
        {"copyFiles off, main inside: still copied", Start::Inside, false, {"b.pdf"}, false, true,
         {"*epub=lib:a.epub", "pdf=lib:b.pdf"}, {"a.epub", "b.pdf"}, 0},
        {"copyFiles on, main outside, no folder: left where it lies", Start::Outside, true, {"b.pdf"}, false, true,
         {"*epub=src:a.epub", "pdf=src:b.pdf"}, {}, 0},
        {"copyFiles off, main outside: left where it lies", Start::Outside, false, {"b.pdf"}, false, true,
         {"*epub=src:a.epub", "pdf=src:b.pdf"}, {}, 0},
        {"copyFiles on, main outside, the book has a folder: copied", Start::OutsideWithFolder, true, {"b.pdf"},
         false, true, {"*epub=src:a.epub", "pdf=lib:b.pdf"}, {"b.pdf"}, 0},
        {"copyFiles off, main outside, the book has a folder: left", Start::OutsideWithFolder, false, {"b.pdf"},
         false, true, {"*epub=src:a.epub", "pdf=src:b.pdf"}, {}, 0},
        {"EPUB and epub are one format: skipped", Start::Inside, true, {"B.EPUB"}, false, true,
         {"*epub=lib:a.epub"}, {"a.epub"}, 0},
        {"two new files of one extension: the first chosen joins", Start::Inside, true, {"one.pdf", "two.pdf"},
         false, true, {"*epub=lib:a.epub", "pdf=lib:one.pdf"}, {"a.epub", "one.pdf"}, 0},
        {"placeholder, copying: the last chosen is the main format, the book copied whole", Start::PlaceholderOnly,
         true, {"a.epub", "b.pdf"}, false, true, {"*pdf=lib:b.pdf", "epub=lib:a.epub"}, {"a.epub", "b.pdf"}, 0},
        {"placeholder, not copying: the files stay", Start::PlaceholderOnly, false, {"a.epub", "b.pdf"}, false, true,
         {"*pdf=src:b.pdf", "epub=src:a.epub"}, {}, 0},
        {"no usable file: nothing written", Start::Inside, true, {"noext", "plain/"}, false, false,
         {"*epub=lib:a.epub"}, {"a.epub"}, 0},
        {"an unusable file among usable ones is dropped", Start::Inside, true, {"noext", "b.pdf"}, false, true,
         {"*epub=lib:a.epub", "pdf=lib:b.pdf"}, {"a.epub", "b.pdf"}, 0},
        {"a failed copy: reported once, the format kept at the chosen file", Start::Inside, true, {"b.pdf"}, true,
         true, {"*epub=lib:a.epub", "pdf=src:b.pdf"}, {"a.epub"}, 1},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ++number;
        // Each row gets a new book under its own number, since the library is kept for the whole
        // loop and earlier rows leave their files in it.
        const AppBookRef book = bookFor(number, row.start);
        const AppBookRef full = AppBook::bookExtendedInfo(book); // what the window passes
        const QStringList picked = chosen(number, row.chosen);
        // The hook makes every copy fail. It is installed only after bookFor, which for a book
        // starting inside the library needs a working copy of the main file.
        if (row.failCopy)
            AppBookFiles::testOnlySetCopyHook([](const FolderItem&, qint64, qint64) { return false; });
        // Created anew for each row and after the preparation, so it counts only reports made by
        // the call under test.
        ScopedErrorRecorder errors;
        // The counter runs on through all rows, and a difference is the only way to see the writes
        // of this one call.
        const int writesBefore = window->writes;
        EXPECT_EQ(addByDialog(full, picked, row.copyFiles), row.written);
        // The hook is static and would outlive the row, so it is cleared before the checks and
        // before the next book is prepared.
        AppBookFiles::testOnlySetCopyHook(nullptr);
        EXPECT_EQ(stripped(storedFormats(book), QString::number(number) + u'/'), row.stored);
        EXPECT_EQ(filesOfRow(number), row.inBooks);
        EXPECT_EQ(errors.reports().size(), row.reports);
        EXPECT_EQ(window->writes - writesBefore, row.written ? 1 : 0) << "one write per call";
        EXPECT_EQ(window->writesOffItsThread, 0) << "the writes go through the window's connection on its thread";
        EXPECT_TRUE(pendingNotes().isEmpty());
        // In this case the book had no files before and is copied whole, so its folder must also
        // have received the metadata file. The assertion on the folder comes first because a null
        // folder would make the check of its child meaningless; if it fails, the remaining rows
        // are not run.
        if (row.start == Start::PlaceholderOnly && row.copyFiles) {
            const FolderItem folder = files.bookRootInLibrary(full, false);
            ASSERT_FALSE(folder.isNull());
            EXPECT_TRUE(folder.child(AppBookFolder::kFolderMetadataFile).isFile()) << "made with the stored metadata";
        }
    }
}

TEST_F(AddFormatsTest, TheDialogAsksWithTheFilterOfTheBooksKind)
{
    struct Row {
        const char* why;
        const char* type;
        const char* expected;                        // in the filter
        const char* absent;
    };
    // A comic must be recognised both by its code and by the localised label, as either may be
    // what the record holds. Each row also names a pattern of the other kind, so a filter that
    // simply lists everything fails.
    const Row rows[] = {
        {"a book", "monogrph", "*.epub", "*.cbz"},
        {"a comic by code", "comic", "*.cbz", "*.epub"},
        {"a comic stored with its localised label", "Comic Book", "*.cbz", "*.epub"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const AppBookRef book = store({QStringLiteral("Kind %1").arg(row.why), {"Ann"}, row.type});
        // Requests of the previous row are dropped, so the size check below proves that this call
        // asked exactly once.
        answerer->requests.clear();
        // The empty answer stands for a cancelled dialog: nothing is added, but the request has
        // been recorded and can be examined.
        EXPECT_FALSE(addByDialog(book, {}));
        // Must be fatal, because first() on an empty list is not allowed.
        ASSERT_EQ(answerer->requests.size(), 1);
        const DialogService::FileRequest request = answerer->requests.first();
        EXPECT_TRUE(request.filter.contains(QLatin1String(row.expected))) << request.filter.toStdString();
        EXPECT_FALSE(request.filter.contains(QLatin1String(row.absent)));
        EXPECT_TRUE(request.multiple);
        EXPECT_EQ(request.prompt, QStringLiteral("Please, choose one file or more to add to current book record"));
    }
}

// A book of no library, and a book with its basic information only (whose
// formats are not loaded: writing them would drop the stored ones), are
// ignored without a dialog.
TEST_F(AddFormatsTest, ABookOfNoLibraryOrInBasicFormIsIgnoredWithoutADialog)
{
    const AppBookRef stored = bookFor(1, Start::Outside);
    const int writesBefore = window->writes;
    // The first book is made but never stored, so it belongs to no library. The second wraps the
    // record of the stored book in its basic form, so a wrongly accepted call would show up in
    // that book's formats at the end.
    const AppBookRef books[] = {
        makeBook({"Loose", {"Ann"}, "", "", -1, {source("l.epub")}}),
        std::make_shared<AppBook>(stored->resource(), true),
    };
    for (const AppBookRef& book : books) {
        // Both flags start with the opposite of what is expected. The callback therefore has to
        // run, and has to do so before the call returns, even though the book is ignored.
        bool called = false;
        bool written = true;
        services().bookDialogAddFile(book, nullptr, [&](bool w) {
            called = true;
            written = w;
        });
        EXPECT_TRUE(called);
        EXPECT_FALSE(written);
        // The direct way is tried with a usable file, so the refusal must come from the book and
        // not from an empty list.
        AppBook::FormatList formats{std::make_shared<DBResourceFormat>(FolderItem(source("l.pdf")), QString())};
        EXPECT_FALSE(services().bookAddFileFormats(book, formats));
    }
    EXPECT_TRUE(answerer->requests.isEmpty());
    EXPECT_EQ(window->writes, writesBefore);
    // The stored book still has its single format, which shows that neither refused call replaced
    // its list.
    EXPECT_EQ(stripped(storedFormats(stored), QStringLiteral("1/")), QStringList{"*epub=src:a.epub"});
}

// A conversion worker adds the file it made through its own connection to
// the library: the window's connection is never used from the worker.
TEST_F(AddFormatsTest, AConversionWorkerWritesThroughItsOwnConnection)
{
    const AppBookRef book = bookFor(1, Start::Inside);
    // The made file lies outside the library. As the book's main file is inside, the expected
    // result is a copy, "mobi=lib:converted.mobi".
    const QString made = source(QStringLiteral("1/converted.mobi"), "1/converted.mobi");
    const int writesBefore = window->writes;
    bool written = false;
    bool refused = true;
    std::thread worker([&] {
        // The connection is opened in the worker itself and passed along with the formats; the
        // call uses it in place of the window's.
        const AppDatabaseRef own = openLibraryIn(libraryPath());
        AppBook::FormatList formats{std::make_shared<DBResourceFormat>(FolderItem(made), QString())};
        written = services().bookAddFileFormats(book, formats, own);
        // The list is taken by reference and emptied by the call, so a caller cannot go on using
        // its entries afterwards.
        EXPECT_TRUE(formats.isEmpty());
        // A connection to another library is refused.
        const AppDatabaseRef other = openLibraryIn(rootPath() + QStringLiteral("/Other"));
        // A new list is needed because the first one is empty by now, and the refusal has to be
        // caused by the foreign library alone.
        AppBook::FormatList more{std::make_shared<DBResourceFormat>(FolderItem(made), QString())};
        refused = !services().bookAddFileFormats(book, more, other);
    });
    // The lambda writes the two flags by reference. Joining before they are read avoids a data
    // race and keeps them alive as long as the worker runs.
    worker.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(refused);
    // The count was taken before the worker started, so an equal value shows that the window's
    // connection made none of these writes.
    EXPECT_EQ(window->writes, writesBefore);
    EXPECT_EQ(stripped(storedFormats(book), QStringLiteral("1/")),
              QStringList({"*epub=lib:a.epub", "mobi=lib:converted.mobi"}));
    EXPECT_TRUE(pendingNotes().isEmpty());
}

// From a caller's list the formats are treated from its end: of two files
// of one extension the last one joins.
TEST_F(AddFormatsTest, ACallersListIsTakenFromItsEnd)
{
    const AppBookRef book = bookFor(1, Start::Outside);
    // Traced from the end: missing.txt names no existing file and is dropped, last.pdf joins as
    // the pdf format, and first.pdf is then skipped because pdf is taken. The dialog gives the
    // opposite result for two files of one extension, where the first chosen joins.
    AppBook::FormatList formats{
        std::make_shared<DBResourceFormat>(FolderItem(source("1/first.pdf", "1/first.pdf")), QString()),
        std::make_shared<DBResourceFormat>(FolderItem(source("1/last.pdf", "1/last.pdf")), QString()),
        std::make_shared<DBResourceFormat>(FolderItem(rootPath() + QStringLiteral("/missing.txt")), QString()),
    };
    EXPECT_TRUE(services(false).bookAddFileFormats(book, formats));
    // The list is empty after the call even though two of its three entries never became formats
    // of the book.
    EXPECT_TRUE(formats.isEmpty());
    EXPECT_EQ(stripped(storedFormats(book), QStringLiteral("1/")),
              QStringList({"*epub=src:a.epub", "pdf=src:last.pdf"}));
}
