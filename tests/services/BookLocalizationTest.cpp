// Translated files of a library book: chosen for a language, copied into
// the book's folder when the book's file lies there, replacing or joining
// the book's translations, and written to the library.
#include "BookServicesTestSupport.h"

namespace {

// Takes the list by value, so the caller's list is untouched. With the prefix "3/",
// "epub[fr]=src:3/new.epub" becomes "epub[fr]=src:new.epub", which lets the expected entries leave
// out the row number.
QStringList strippedOfPrefix(QStringList entries, const QString& prefix)
{
    for (QString& entry : entries)
        entry.remove(prefix);
    return entries;
}

} // namespace

class LocalizationTest : public BookServicesTest {
protected:
    // A stored book "Book <row>", its main file "a.epub", with translations
    // (file name, code), copied into the library when inside.
    AppBookRef bookFor(int row, bool inside, const QList<std::pair<QString, QString>>& translations = {})
    {
        const QString prefix = QString::number(row) + u'/';
        BookSpec spec(QStringLiteral("Book %1").arg(row), {"Frank"});
        spec.files = {file(row, QStringLiteral("a.epub"))};
        // File and code are appended in step, so that both lists pair up by index.
        for (const auto& [name, code] : translations) {
            spec.translated.append(file(row, name));
            spec.languages.append(code);
        }
        const AppBookRef book = store(spec);
        // The book is stored first and copied afterwards. The check is an EXPECT because an ASSERT
        // returns no value and would not compile in a function that returns a book.
        if (inside) {
            EXPECT_TRUE(files.bookCopyToLibrary(book, true));
        }
        return book;
    }
    // Writes the file's own relative path as its contents: file(2, "a.epub") holds the bytes
    // "2/a.epub". A copy can then be recognised by its contents, whatever name or folder the
    // library gave it.
    QString file(int row, const QString& name)
    {
        const QString relative = QString::number(row) + u'/' + name;
        return source(relative, relative.toUtf8());
    }
};

TEST_F(LocalizationTest, ATranslatedFileJoinsTheBook)
{
    // An entry of stored reads: a star for the main file, the format, the language in brackets if
    // there is one, then "lib:" or "src:" for where the file lies, and its name. The flag written
    // stands both for the expected answer and for exactly one write to the library.
    struct Row {
        const char* why;
        bool inside;
        QList<std::pair<QString, QString>> translations;
        const char* code;
        const char* chosen;                          // nullptr: cancelled
        bool failCopy;
        bool written;
        QStringList stored;
    };
    // Language and format are compared and stored in lower case, while the file name keeps its
    // letters: "FR" with "new.EPUB" replaces the "fr" epub and is stored as
    // "epub[fr]=src:new.EPUB".
    const Row rows[] = {
        {"inside: copied into the book's folder", true, {}, "fr", "fr.epub", false, true,
         {"*epub=lib:a.epub", "epub[fr]=lib:fr.epub"}},
        {"outside: left where it lies", false, {}, "fr", "fr.epub", false, true,
         {"*epub=src:a.epub", "epub[fr]=src:fr.epub"}},
        {"same language and format: the location replaced", false, {{"old.epub", "fr"}}, "fr", "new.epub", false,
         true, {"*epub=src:a.epub", "epub[fr]=src:new.epub"}},
        {"inside, same language and format: the copy in the book's folder replaced", true, {{"old.epub", "fr"}}, "fr",
         "new.epub", false, true, {"*epub=lib:a.epub", "epub[fr]=lib:new.epub"}},
        {"same language, letter case aside: replaced", false, {{"old.epub", "fr"}}, "FR", "new.EPUB", false, true,
         {"*epub=src:a.epub", "epub[fr]=src:new.EPUB"}},
        {"same language, another format: added beside", false, {{"old.epub", "fr"}}, "fr", "new.pdf", false, true,
         {"*epub=src:a.epub", "epub[fr]=src:old.epub", "pdf[fr]=src:new.pdf"}},
        {"another language: added", false, {{"old.epub", "fr"}}, "de", "de.epub", false, true,
         {"*epub=src:a.epub", "epub[fr]=src:old.epub", "epub[de]=src:de.epub"}},
        {"a typed two-letter text is the code", false, {}, "xx", "x.pdf", false, true,
         {"*epub=src:a.epub", "pdf[xx]=src:x.pdf"}},
        {"a typed name of no language: an ordinary format", false, {}, "Klingonese", "k.pdf", false, true,
         {"*epub=src:a.epub", "pdf=src:k.pdf"}},
        {"cancelled: nothing changes", true, {}, "fr", nullptr, false, false, {"*epub=lib:a.epub"}},
        {"a file without extension: nothing changes", false, {}, "fr", "noext", false, false,
         {"*epub=src:a.epub"}},
        {"a failed copy: nothing changes", true, {}, "fr", "fr.epub", true, false, {"*epub=lib:a.epub"}},
    };
    // The rows share one library, so each gets its own number, from 1 up, and with it its own
    // title, source folder and prefix.
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ++number;
        const AppBookRef book = AppBook::bookExtendedInfo(bookFor(number, row.inside, row.translations));
        // The picked file is created only now, after the book was stored without it. An empty list
        // plays the cancelled dialog.
        const QStringList picked = row.chosen ? QStringList{file(number, QString::fromUtf8(row.chosen))} : QStringList{};
        // Set after bookFor(), whose own copy into the library must still succeed; only the
        // translation's copy is to fail.
        if (row.failCopy)
            AppBookFiles::testOnlySetCopyHook([](const FolderItem&, qint64, qint64) { return false; });
        ScopedErrorRecorder errors;
        // The counter runs on through the rows, so only the difference belongs to this one.
        const int writesBefore = window->writes;
        EXPECT_EQ(addLocalizedByDialog(book, QString::fromUtf8(row.code), picked), row.written);
        // The hook is static and would make the copies of later rows fail if it stayed.
        AppBookFiles::testOnlySetCopyHook(nullptr);
        EXPECT_EQ(strippedOfPrefix(storedFormats(book), QString::number(number) + u'/'), row.stored);
        EXPECT_EQ(window->writes - writesBefore, row.written ? 1 : 0);
        EXPECT_EQ(window->writesOffItsThread, 0);
        // Only the failed copy is reported. Cancelling and a file without extension change nothing
        // and raise no error.
        EXPECT_EQ(errors.reports().size(), row.failCopy ? 1 : 0);
        EXPECT_TRUE(pendingNotes().isEmpty());
        // Below "Books" lie exactly the files the stored formats name there.
        QStringList named;
        // "epub[fr]=lib:new.epub" yields "new.epub"; entries with "=src:" name nothing in the
        // library and are passed over.
        for (const QString& entry : row.stored)
            if (entry.contains(QLatin1String("=lib:")))
                named.append(entry.section(QLatin1String("=lib:"), 1));
        named.sort();
        QStringList present;
        // Picks this row's files by the contents file() gave them. The slash matters: "1/" does
        // not match the "11/" of a later row. A replaced "old.epub" left behind, or a remnant of
        // the failed copy, would show up here as one entry too many.
        for (const QString& bytes : bookFiles())
            if (bytes.startsWith(QString::number(number) + u'/'))
                present.append(bytes.mid(QString::number(number).size() + 1));
        // Only the expected names were sorted, so the comparison relies on bookFiles() giving its
        // entries in sorted order.
        EXPECT_EQ(present, named);
    }
}

TEST_F(LocalizationTest, TheDialogNamesTheLanguageAndTheBook)
{
    struct Row {
        const char* why;
        const char* type;
        const char* code;
        const char* prompt;
        const char* filterHas;
    };
    // The last row stores the type as the label "Comic Book" instead of a code such as "monogrph",
    // and the filter must still offer comic formats.
    const Row rows[] = {
        {"a book in French", "monogrph", "fr",
         "Please, choose the translated file version (French) to associate with the book \"Book 1\"", "*.epub"},
        {"an unknown code stays a code", "monogrph", "qq",
         "Please, choose the translated file version (qq) to associate with the book \"Book 1\"", "*.epub"},
        {"a comic stored with its localised label", "Comic Book", "fr",
         "Please, choose the translated file version (French) to associate with the book \"Book 1\"", "*.cbz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The same title in each row, since the expected prompts quote "Book 1".
        BookSpec spec(QStringLiteral("Book 1"), {"Frank"}, QString::fromUtf8(row.type));
        const AppBookRef book = store(spec);
        // The answerer outlives the row; without this the count below would include the requests
        // of earlier rows.
        answerer->requests.clear();
        // Nothing is picked, so the answer is false, yet the dialog has been asked and its request
        // can be examined.
        EXPECT_FALSE(addLocalizedByDialog(book, QString::fromUtf8(row.code), {}));
        // An ASSERT, because first() must not be called on an empty list.
        ASSERT_EQ(answerer->requests.size(), 1);
        EXPECT_EQ(answerer->requests.first().prompt, QString::fromUtf8(row.prompt));
        EXPECT_TRUE(answerer->requests.first().filter.contains(QLatin1String(row.filterHas)));
        EXPECT_FALSE(answerer->requests.first().multiple);
    }
}

TEST_F(LocalizationTest, ABookOfNoLibraryAnswersFalseWithoutADialog)
{
    // Made but never stored, so the book belongs to no library.
    const AppBookRef unsaved = makeBook({"Loose", {"Ann"}, "", "", -1, {source("l.epub")}});
    // Starts as true, so that the check below fails if the callback is never called. It is read
    // right after the call, so the callback has to run before the method returns.
    bool answered = true;
    EXPECT_FALSE(services().bookDialogAddLocalizationFile(unsaved, QStringLiteral("fr"), nullptr,
                                                          [&](bool w) { answered = w; }));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(answerer->requests.isEmpty());
}
