// The comma- and tab-separated exports over books stored in a real library
// and read back by id: each row's line in both variants, the header (also a
// localised one), the failures, and the CSV read back by Python's csv module.
#include "ExportTestLibrary.h"

#include "base/ZNTBundledApp.h"
#include "core/ToolRunner.h"
#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataTabSepExporter.h"
#include "export/MetadataExporterLib.h"
#include "model/book/AppModelEnvironment.h"
#include "support/DiskFaults.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <functional>

using namespace MetadataExporterLib;

namespace {

// The CSV header carries its own CR LF because each CSV row ends with one, the last included. The
// TSV header has none: there a line feed stands between lines and the text ends without one. The
// expected texts below are put together accordingly.
const QString kCsvHeader = QStringLiteral(
    "Title,uid,Author(s),Publisher,Published,Language,Genre,Collection,Rating,Identifiers,Format\r\n");
const QString kTsvHeader = QStringLiteral(
    "Title\tuid\tAuthor(s)\tPublisher\tPublished\tLanguage\tGenre\tCollection\tRating\tIdentifiers\tFormat");

// The user's locale for the scope (the rating's decimal separator).
class ScopedLocale {
public:
    // The old default is copied in the initialiser, before the body replaces it. In the other
    // order the new locale would be saved and the destructor would restore nothing.
    explicit ScopedLocale(const QLocale& locale) : mOld(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(mOld); }
private:
    QLocale mOld;
};

// A new exporter for each call, so no error or status of an earlier rendering can play a part in
// the next.
QString csv(const QList<AppBookRef>& books)
{
    AppBookMetadataCommaSepExporter exporter;
    return exporter.toString(books);
}

QString tsv(const QList<AppBookRef>& books)
{
    AppBookMetadataTabSepExporter exporter;
    return exporter.toString(books);
}

// What Python's csv module reads in the file: the number of fields of each
// row, joined by blanks, and the first field of the last row.
QString pythonReads(const QString& path)
{
    // The file is opened with newline='' so that the csv module sees the line breaks inside quoted
    // fields as they are and decides itself where a row ends. The script reads rows[-1], so an
    // empty file makes it fail.
    ToolRequest request;
    request.tool = QStringLiteral("python3");
    request.arguments = {QStringLiteral("-c"),
                         QStringLiteral("import csv,sys\n"
                                        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                                        "print(' '.join(str(len(r)) for r in rows)+'|'+rows[-1][0],end='')"),
                         path};
    const ToolResult result = ToolRunner().run(request);
    // Does not end the test: when the script fails, its error output is shown here and the
    // caller's comparison fails as well.
    EXPECT_TRUE(result.succeeded()) << result.standardError.constData();
    return QString::fromUtf8(result.standardOutput);
}

} // namespace

class MetadataTables : public ::testing::Test {
protected:
    // Fixes the decimal separator, so that the expected ratings such as 4.0 do not depend on the
    // settings of the machine.
    ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    ExportTestLibrary library;
};

TEST_F(MetadataTables, EachBookGivesItsLineInBothVariants)
{
    using Make = std::function<qint64(ExportTestLibrary&)>;
    struct Row {
        const char* why;
        // Puts the row's book into the library and returns its id. A function and not a ready
        // book, because some rows have to do more after storing, such as putting the book into
        // collections.
        Make make;
        const char* csvLine;                         // without its CR LF
        const char* tsvLine;
    };
    // Makes the function for a row that needs nothing but a title, a uid and perhaps some fields.
    // The inner lambda captures by copy, since it is called long after this one has returned. The
    // extra fields are set before storing, so they reach the record; the uid comes after, as it
    // needs the id.
    const auto plain = [](const char* title, const char* uid, const std::function<void(const AppBookRef&)>& more = {}) {
        return [=](ExportTestLibrary& l) {
            AppBookRef book = ExportTestLibrary::book(QString::fromUtf8(title));
            if (more)
                more(book);
            const qint64 id = l.store(book);
            l.setUid(id, QString::fromLatin1(uid));
            return id;
        };
    };
    const Row rows[] = {
        {"a whole book",
         plain("Say \"Hi\", Bob", "20110415093012.482913",
               [](const AppBookRef& b) {
                   b->book()->setAuthors({QStringLiteral("Ames"), QStringLiteral("Weir")});
                   b->book()->setPublisher(QStringLiteral("Blue Press"));
                   b->book()->setPubblicationDate(QDate(2015, 6, 1));
                   b->book()->setCategory(QStringLiteral("Poetry"));
                   b->book()->setRating(4);
                   // Given as type and value with a bar between them; both tables print the pair
                   // with a colon.
                   b->book()->setValueForKey(QStringLiteral("identifier"), QStringList{QStringLiteral("isbn|9780306406157")});
                   ExportTestLibrary::addFormat(b, QStringLiteral("epub"));
               }),
         // The record keeps an ISBN under its own type name, "ISBN".
         R"x("Say ""Hi"", Bob","20110415093012.482913","Ames;Weir","Blue Press","2015-06-01","","Poetry","","4.0","ISBN:9780306406157","EPUB")x",
         "Say \"Hi\", Bob\t20110415093012.482913\tAmes;Weir\tBlue Press\t2015-06-01\t\tPoetry\t\t4.0\tISBN:9780306406157\tEPUB"},
        {"a quote in an identifier",
         plain("Ids", "u-ids",
               [](const AppBookRef& b) {
                   // CSV doubles the quote inside its quoted field and may keep the comma; in the
                   // TSV neither character has a meaning, so the value stands as it is.
                   b->book()->setIdentifiers({Pair(QStringLiteral("shelfmark"), QStringLiteral("A\"7,B"))});
               }),
         R"x("Ids","u-ids","","","","","","","0","shelfmark:A""7,B","")x",
         "Ids\tu-ids\t\t\t\t\t\t\t0\tshelfmark:A\"7,B\t"},
        {"a comma and a line break in a title", plain("One, two\r\nthree", "u-2"),
         "\"One, two\r\nthree\",\"u-2\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"",
         "One, two three\tu-2\t\t\t\t\t\t\t0\t\t"},
        {"a tab in a title and a line feed in a publisher",
         plain("Tab\there", "u-3", [](const AppBookRef& b) { b->book()->setPublisher(QStringLiteral("Line\nfeed")); }),
         "\"Tab\there\",\"u-3\",\"\",\"Line\nfeed\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"",
         "Tab here\tu-3\t\tLine feed\t\t\t\t\t0\t\t"},
        {"collections numbered 0 and 3",
         [](ExportTestLibrary& l) {
             AppBookRef book = ExportTestLibrary::book(QStringLiteral("Saga"));
             book->book()->setOwnerCollection(QStringLiteral("First"));
             const qint64 id = l.store(book);
             l.setUid(id, QStringLiteral("u-4"));
             // Zero is a real number in a collection and is printed as (0). The two collections
             // share one column, joined by a comma, and the quotes in the second name are doubled
             // in the CSV.
             l.putInCollections(id, {{QStringLiteral("First"), 0}, {QStringLiteral("Say \"x\""), 3}});
             return id;
         },
         R"x("Saga","u-4","","","","","","First (0),Say ""x"" (3)","0","","")x",
         "Saga\tu-4\t\t\t\t\t\tFirst (0),Say \"x\" (3)\t0\t\t"},
        {"no language and one localised copy",
         plain("Copies", "u-6",
               [](const AppBookRef& b) {
                   ExportTestLibrary::addFormat(b, QStringLiteral("pdf"));
                   // The copy's language goes into the Language column behind the book's own. As
                   // the book has none, the column starts with the comma: an empty first entry,
                   // then Italian. The Format column lists the PDF but not the format of the
                   // localised copy.
                   ExportTestLibrary::addFormat(b, QStringLiteral("epub"), QStringLiteral("it"));
               }),
         R"x("Copies","u-6","","","",",Italian","","","0","","PDF")x",
         "Copies\tu-6\t\t\t\t,Italian\t\t\t0\t\tPDF"},
        {"a year alone, a language, rating 3.5",
         plain("Old", "u-7",
               [](const AppBookRef& b) {
                   // A date known to the year is printed as 1999, without a made-up month or day.
                   // The language is stored as the code de and printed as its name, German.
                   b->book()->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("1999")));
                   b->book()->setLanguage(QStringLiteral("de"));
                   b->book()->setRating(3.5);
               }),
         R"x("Old","u-7","","","1999","German","","","3.5","","")x", "Old\tu-7\t\t\t1999\tGerman\t\t\t3.5\t\t"},
        {"a month, rating 0 and a dollar sign",
         plain("$5 Costs $", "u-8",
               [](const AppBookRef& b) {
                   // Known to the month, the date is printed as 2001-05. The dollar signs in the
                   // title have to come through as typed, which a text replacement that gives them
                   // a meaning would break.
                   b->book()->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("2001-05")));
               }),
         R"x("$5 Costs $","u-8","","","2001-05","","","","0","","")x", "$5 Costs $\tu-8\t\t\t2001-05\t\t\t\t0\t\t"},
        {"markup and a formula stay as written",
         plain("=SUM(A1)", "u-9", [](const AppBookRef& b) { b->book()->setCategory(QStringLiteral("<b>x</b>")); }),
         R"x("=SUM(A1)","u-9","","","","","<b>x</b>","","0","","")x", "=SUM(A1)\tu-9\t\t\t\t\t<b>x</b>\t\t0\t\t"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const qint64 id = r.make(library);
        // Ends the test if nothing was stored, because the lines below would otherwise work with a
        // book that does not exist.
        ASSERT_GT(id, 0);
        // The books of earlier rows are still in the library; reading by this one id keeps them
        // out of the tables.
        const QList<AppBookRef> books = library.read({id});
        ASSERT_TRUE(books.first());
        // Compared as std::string so that a failure prints the texts with their control characters
        // readable. The CR LF is added here because the rows leave it out.
        EXPECT_EQ(csv(books).toStdString(), QString(kCsvHeader + QString::fromUtf8(r.csvLine) + QStringLiteral("\r\n")).toStdString());
        EXPECT_EQ(tsv(books).toStdString(), QString(kTsvHeader + u'\n' + QString::fromUtf8(r.tsvLine)).toStdString());
    }

    // A library book whose record names a series that no collection of the
    // library holds (an edit not saved yet): looked up, and empty.
    const qint64 id = library.store(ExportTestLibrary::book(QStringLiteral("Lone")));
    library.setUid(id, QStringLiteral("u-5"));
    const QList<AppBookRef> lone = library.read({id});
    // Changed on the book in memory after it was read and not stored again, so the record and the
    // library's collections disagree.
    lone.first()->book()->setOwnerCollection(QStringLiteral("Nowhere"));
    // The line end is a separate ordinary literal, since \r and \n would be plain letters inside
    // the raw string.
    EXPECT_EQ(csv(lone), kCsvHeader + QStringLiteral(R"x("Lone","u-5","","","","","","","0","","")x" "\r\n"));
    EXPECT_EQ(tsv(lone), kTsvHeader + QStringLiteral("\nLone\tu-5\t\t\t\t\t\t\t0\t\t"));
}

TEST_F(MetadataTables, ManyBooksStreamAsTheyRenderAndPythonReadsElevenFieldsARow)
{
    // Between them the titles hold what the two formats must treat specially: quotes, a comma, a
    // line break, a tab, and characters of two, three and four bytes in UTF-8. The last one also
    // takes two code units in a QString.
    const char* titles[] = {"Plain", "With \"quotes\"", "Comma, here", "Line\r\nbreak", "Tab\there", "Ünïcødé ✓ 𝄞"};
    QList<qint64> ids;
    for (const char* title : titles) {
        AppBookRef book = ExportTestLibrary::book(QString::fromUtf8(title));
        book->book()->setAuthors({QStringLiteral("A, \"B\""), QStringLiteral("C\nD")});
        book->book()->setOwnerCollection(QStringLiteral("S"));
        ExportTestLibrary::addFormat(book, QStringLiteral("epub"));
        ids << library.store(book);
    }
    // Has to come before the list is reversed: index 1 is the book with quotes in its title only
    // while the ids are in the order of the titles.
    library.putInCollections(ids.at(1), {{QStringLiteral("Series, \"one\""), 2}});
    std::reverse(ids.begin(), ids.end());            // the order asked, not the stored one
    const QList<AppBookRef> books = library.read(ids);

    for (auto* exporter : std::initializer_list<AppBookMetadataExporter*>{
             new AppBookMetadataCommaSepExporter, new AppBookMetadataTabSepExporter}) {
        // Takes over the exporter made in the list, so it is deleted at the end of the round, also
        // when an assertion leaves the test early.
        std::unique_ptr<AppBookMetadataExporter> owned(exporter);
        SCOPED_TRACE(exporter->classname().toStdString());
        const QString text = exporter->toString(books);
        ASSERT_FALSE(text.isEmpty());
        // write(): the same bytes; a stream fed in runs of two: the same again.
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        ASSERT_TRUE(exporter->write(books, whole));
        EXPECT_EQ(whole.data(), text.toUtf8());
        QBuffer pieces;
        pieces.open(QIODevice::WriteOnly);
        AppBookMetadataExporter::Stream stream(*exporter, pieces);
        // Six books make three runs. Equal bytes mean that the header comes once, and that the
        // line feed between two TSV rows is also there where one run ends and the next begins.
        for (qsizetype i = 0; i < books.size(); i += 2)
            ASSERT_TRUE(stream.add(books.mid(i, 2)));
        ASSERT_TRUE(stream.finish());
        EXPECT_EQ(pieces.data(), text.toUtf8());
        EXPECT_EQ(stream.booksWritten(), books.size());
    }

    const QString csvText = csv(books);
    // Each book its row, in the order asked: the TSV has one line a book.
    const QStringList tsvLines = tsv(books).split(u'\n');
    // The header and six books. The line breaks in the title and in the second author must have
    // become blanks, or there would be more lines.
    ASSERT_EQ(tsvLines.size(), 7);
    EXPECT_TRUE(tsvLines.at(1).startsWith(QStringLiteral("Ünïcødé ✓ 𝄞\t")));
    // The book with the collection had index 1 of 6, so after the reversal it has index 4, and
    // with the header in front its line is number 5.
    EXPECT_TRUE(tsvLines.at(5).contains(QStringLiteral("\tSeries, \"one\" (2)\t")));
    // Ten tabs part eleven columns. The book with a tab in its title would have eleven tabs if the
    // tab were not replaced.
    for (const QString& line : tsvLines)
        EXPECT_EQ(line.count(u'\t'), 10) << line.toStdString();
    EXPECT_TRUE(csvText.endsWith(QStringLiteral("\"EPUB\"\r\n")));

    const QString path = library.folder() + QStringLiteral("/table.csv");
    writeFile(path, csvText.toUtf8());
    // Seven rows of eleven fields, though one title and every author list hold a line break:
    // inside quotes it does not end a row. The last row is Plain, the first title stored.
    EXPECT_EQ(pythonReads(path), QStringLiteral("11 11 11 11 11 11 11|Plain"));
}

TEST_F(MetadataTables, AHeaderNameIsQuotedOnlyWhenItMustBeAndTheRatingTakesTheUsersSeparator)
{
    // A French table whose "Author(s)" holds a comma and a quote, and a French locale.
    QTemporaryDir resources;
    const QDir source(QStringLiteral(FV_SOURCE_DIR "/resources"));
    for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFile::link(source.filePath(entry), resources.filePath(entry));
    // The table translates four names. Those missing from it, such as Publisher, stay in English,
    // and uid stays as it is in the header although a translation is offered.
    writeFile(resources.filePath(QStringLiteral("fr.lproj/localizable.strings")),
              "\"Title\" = \"Titre\";\n\"Author(s)\" = \"Auteur(s), \\\"noms\\\"\";\n\"Rating\" = \"Note\";\n"
              "\"uid\" = \"identifiant\";\n");
    ScopedEnv env("FOLVANE_RESOURCES", resources.path().toUtf8());
    auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr")});
    // Set apart from the language: the language chooses the header names, the locale the separator
    // in the rating.
    ScopedLocale french(QLocale(QLocale::French, QLocale::France));

    AppBookRef book = ExportTestLibrary::book(QStringLiteral("Livre"));
    book->book()->setRating(4);
    const qint64 id = library.store(book);
    library.setUid(id, QStringLiteral("u-fr"));
    const QList<AppBookRef> books = library.read({id});
    const QString csvText = csv(books);
    const QString tsvText = tsv(books);
    // The application object is shared by the whole process, so the language is put back as soon
    // as both texts are made. Left in place, it would give later tests French headers.
    app.testOnlySetPreferredLanguages(std::nullopt);

    // In the header the quotes appear just where the name holds a comma or a quote, while the
    // values of a row are quoted even when empty. The rating 4,0 therefore stays one field.
    EXPECT_EQ(csvText.toStdString(),
              "Titre,uid,\"Auteur(s), \"\"noms\"\"\",Publisher,Published,Language,Genre,Collection,Note,Identifiers,Format\r\n"
              "\"Livre\",\"u-fr\",\"\",\"\",\"\",\"\",\"\",\"\",\"4,0\",\"\",\"\"\r\n");
    // The TSV gives the same name with its quotes single and nothing around it, since a comma or a
    // quote does not part columns there.
    EXPECT_EQ(tsvText.toStdString(),
              "Titre\tuid\tAuteur(s), \"noms\"\tPublisher\tPublished\tLanguage\tGenre\tCollection\tNote\tIdentifiers\tFormat\n"
              "Livre\tu-fr\t\t\t\t\t\t\t4,0\t\t");
    const QString path = library.folder() + QStringLiteral("/fr.csv");
    writeFile(path, csvText.toUtf8());
    // Two rows of eleven fields show that neither the comma in the header name nor the one in the
    // rating was taken for a separator.
    EXPECT_EQ(pythonReads(path), QStringLiteral("11 11|Livre"));
}

TEST_F(MetadataTables, FailuresWriteNothingAndSayWhy)
{
    AppBookRef stored = ExportTestLibrary::book(QStringLiteral("Fine"));
    library.setUid(library.store(stored), QStringLiteral("u-fine"));
    const AppBookRef fine = library.read({stored->resource()->id()}).first();
    // A book whose metadata record is gone (its uid still known).
    auto bare = std::make_shared<AppBook>(ZNTEBookLib::ZNTEBookRef());
    // May be empty. The status text is then expected to show a question mark in the place of the
    // uid, which the check below allows for.
    const QString bareUid = bare->resource()->uid();

    const QString destination = library.folder() + QStringLiteral("/old.csv");
    for (auto* exporter : std::initializer_list<AppBookMetadataExporter*>{
             new AppBookMetadataCommaSepExporter, new AppBookMetadataTabSepExporter}) {
        std::unique_ptr<AppBookMetadataExporter> owned(exporter);
        SCOPED_TRACE(exporter->classname().toStdString());
        // Written again for each exporter, because the successful export at the end of a round
        // replaces the contents.
        writeFile(destination, "old contents");
        exporter->setDestination(FolderItem(destination));

        EXPECT_EQ(exporter->toString({}), QString());
        EXPECT_EQ(exporter->error(), AppBookMetadataExporter::kNothingToExport);
        EXPECT_FALSE(exporter->exportBooks({}));

        // The readable book comes first, so the failure is met after a row could already have been
        // made; nothing of that row may be handed out.
        EXPECT_EQ(exporter->toString({fine, bare}), QString());
        EXPECT_EQ(exporter->error(), AppBookMetadataExporter::kBookUnreadable);
        EXPECT_TRUE(exporter->statusText().contains(bareUid.isEmpty() ? QStringLiteral("?") : bareUid))
            << exporter->statusText().toStdString();
        EXPECT_FALSE(exporter->exportBooks({fine, bare}));
        // A null book is refused like one without a record, and the export must not reach through
        // the pointer.
        EXPECT_FALSE(exporter->exportBooks({fine, nullptr}));
        // Checked after all the failed exports to this destination together: a refused export must
        // leave the file as it was, neither emptied nor partly written.
        EXPECT_EQ(readFile(destination), QByteArray("old contents"));

        // A good export replaces the file and clears the status.
        EXPECT_TRUE(exporter->exportBooks({fine}));
        EXPECT_EQ(exporter->error(), 0);
        // The file is compared with a fresh rendering by the same exporter, so what is saved and
        // what toString() returns are the same bytes.
        EXPECT_EQ(readFile(destination), exporter->toString({fine}).toUtf8());
    }

    // A destination that cannot be written: the reason, the old file whole.
    const QString locked = library.folder() + QStringLiteral("/locked");
    writeFile(locked + QStringLiteral("/old.csv"), "old contents");
    {
        ScopedUnwritable unwritable(locked);
        // If the folder could still be written, the export would succeed and the expectations
        // below would fail for the wrong reason, so the test stops here.
        ASSERT_TRUE(unwritable.works());
        AppBookMetadataCommaSepExporter exporter;
        exporter.setDestination(FolderItem(locked + QStringLiteral("/old.csv")));
        EXPECT_FALSE(exporter.exportBooks({fine}));
        EXPECT_EQ(exporter.error(), AppBookMetadataExporter::kWriteFailed);
        EXPECT_FALSE(exporter.statusText().isEmpty());
    }
    // Read once the block has ended and the folder is no longer held unwritable.
    EXPECT_EQ(readFile(locked + QStringLiteral("/old.csv")), QByteArray("old contents"));
}

TEST_F(MetadataTables, ADiskThatRefusesKeepsTheOldFileAndSaysWhy)
{
    AppBookRef stored = ExportTestLibrary::book(QStringLiteral("Fine"));
    library.store(stored);
    const AppBookRef fine = library.read({stored->resource()->id()}).first();
    const QString folder = library.folder() + QStringLiteral("/out");
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        // Written while the disk still accepts files, and anew for each kind of refusal. The path
        // that comes back serves as the destination and as the name looked for in the message.
        const QString old = writeFile(folder + QStringLiteral("/old.csv"), "old contents");
        AppBookMetadataCommaSepExporter exporter;
        exporter.setDestination(FolderItem(old));
        {
            // The refusal lasts as long as this pointer, whose deleter ends it. It has a block of
            // its own so that the checks below run on a disk that works again; the continue leaves
            // through the same block.
            const std::shared_ptr<void> refusing = disk.make(folder);
            if (!refusing)
                continue;                            // not to be had on this file system
            EXPECT_FALSE(exporter.exportBooks({fine}));
        }
        EXPECT_EQ(exporter.error(), AppBookMetadataExporter::kWriteFailed);
        EXPECT_TRUE(exporter.statusText().contains(QStringLiteral("Could not save “%1”.").arg(old)))
            << exporter.statusText().toStdString();
        // The message names the file and also the system's reason for this kind of refusal, so the
        // user can tell one cause from another.
        EXPECT_TRUE(exporter.statusText().contains(QLatin1String(disk.words))) << exporter.statusText().toStdString();
        EXPECT_EQ(readFile(old), QByteArray("old contents"));
    }
}
