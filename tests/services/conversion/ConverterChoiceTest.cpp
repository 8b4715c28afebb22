// The converter framework: which converter a pair of formats gets, how
// results are named, how a book's file is found, and how the converters
// fail (with fake tools; the real tools are in ConversionToolsTest.cpp).
#include "../BookFilesTestSupport.h"
#include "ConversionTestSupport.h"

#include "services/conversion/AppEPUBFromKindleConverter.h"
#include "services/conversion/AppKindleFromEPUBConverter.h"
#include "services/conversion/AppMacTextUtilConverter.h"
#include "ebook/extraction/EpubWriter.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// A missing converter becomes the word "none", so refused pairs can stand in the same table as
// accepted ones and be compared as text.
QString classOf(const AppBookConverterRef& converter)
{
    return converter ? converter->classname() : QStringLiteral("none");
}

} // namespace

TEST(ConverterChoice, BestSuitedConverterByFormatPair)
{
    struct Row { const char* in; const char* out; const char* converter; };
    // The pair decides, not either format alone: rtf is accepted as a source for odt but not for
    // mobi or pdf, and epub is accepted for azw3 but not for mobi. A format may also be converted
    // to itself, as rtf to rtf shows.
    const Row rows[] = {
        {"epub", "azw3", "AppKindleFromEPUBConverter"},
        {"epub", "azw", "AppKindleFromEPUBConverter"},
        {"html", "azw3", "none"},            // in the converter's inputs, but only EPUB goes to Kindle
        {"azw", "epub", "AppEPUBFromKindleConverter"},
        {"azw3", "epub", "AppEPUBFromKindleConverter"},
        {"mobi", "epub", "AppEPUBFromKindleConverter"},
        {"pdf", "epub", "none"},
        {"odt", "epub", "none"},
        {"rtf", "odt", "AppMacTextUtilConverter"},
        {"rtf", "rtf", "AppMacTextUtilConverter"},
        {"rtfd", "docx", "AppMacTextUtilConverter"},
        {"pdf", "rtf", "none"},
        {"epub", "mobi", "none"},
        {"rtf", "mobi", "none"},
        {"rtf", "pdf", "none"},
        {"EPUB", "AZW3", "AppKindleFromEPUBConverter"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.in) + " -> " + r.out);
        const AppBookConverterRef converter =
            AppBookConverter::bestSuitedConverter(QLatin1String(r.in), QLatin1String(r.out));
        EXPECT_EQ(classOf(converter), QLatin1String(r.converter));
        // Matching ignores case but does not normalise: for "EPUB" to "AZW3" the converter is
        // found and formatToConvert() still gives "EPUB". Code that compares this value must
        // ignore case itself.
        if (converter) { // the input format as the caller spelled it
            EXPECT_EQ(converter->formatToConvert(), QLatin1String(r.in));
        }
    }
}

// The three rules differ in what happens when the name lacks the input format's extension.
// ReplaceOrAppend adds the new one, so "page.htm" read as html becomes "page.htm.odt".
// ReplaceOrKeep leaves the name alone, so "Book.zip" stays "Book.zip" even though the result is
// azw3. DropLastExtension cuts after the last dot and then adds the new one, so "Vol" becomes
// "Vol.epub".
TEST(ConverterChoice, ResultNamesFollowTheSource)
{
    using Rule = AppBookConverter::NameRule;
    struct Row { const char* why; const char* source; const char* in; const char* out; Rule rule; const char* name; };
    const Row rows[] = {
        {"text: extension replaced", "notes.rtf", "rtf", "odt", Rule::ReplaceOrAppend, "notes.odt"},
        {"text: other extension kept, new one added", "page.htm", "html", "odt", Rule::ReplaceOrAppend, "page.htm.odt"},
        {"text: no extension", "README", "txt", "docx", Rule::ReplaceOrAppend, "README.docx"},
        {"text: case ignored", "Notes.RTF", "rtf", "odt", Rule::ReplaceOrAppend, "Notes.odt"},
        {"text: same format", "notes.rtf", "rtf", "rtf", Rule::ReplaceOrAppend, "notes.rtf"},
        {"text: package", "notes.rtfd", "rtfd", "odt", Rule::ReplaceOrAppend, "notes.odt"},
        {"kindle: blanks", "Alice in Wonderland.epub", "epub", "azw3", Rule::ReplaceOrKeep, "Alice in Wonderland.azw3"},
        {"kindle: case ignored", "Book.EPUB", "epub", "azw3", Rule::ReplaceOrKeep, "Book.azw3"},
        {"kindle: only the last piece", "a.b.epub", "epub", "azw3", Rule::ReplaceOrKeep, "a.b.azw3"},
        {"kindle: no extension", "Book", "epub", "azw3", Rule::ReplaceOrKeep, "Book"},
        {"kindle: other extension", "Book.zip", "epub", "azw3", Rule::ReplaceOrKeep, "Book.zip"},
        {"epub: only the last extension goes", "Vol.1.mobi", "mobi", "epub", Rule::DropLastExtension, "Vol.1.epub"},
        {"epub: no extension", "Vol", "mobi", "epub", Rule::DropLastExtension, "Vol.epub"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppBookConverter::outputName(QString::fromUtf8(r.source), QLatin1String(r.in), QLatin1String(r.out), r.rule),
                  QString::fromUtf8(r.name));
    }
}

// A format can be refused in two places, with different effects on the stored one. Refused in the
// constructor, it leaves the format empty and the converter invalid. Refused in the setter, it
// leaves the earlier format in place. Both set the same status.
TEST(ConverterChoice, RefusedFormatsAreAStatus)
{
    AppMacTextUtilConverter refused(QStringLiteral("pdf"));
    EXPECT_FALSE(refused.isValid());
    EXPECT_EQ(refused.error(), statusNumber(AppBookConverter::Status::UnsupportedFormat));
    EXPECT_TRUE(refused.formatToConvert().isEmpty());

    // Starts with an accepted format, so that there is an old value for the refused call to leave
    // alone.
    AppMacTextUtilConverter text(QStringLiteral("rtf"));
    EXPECT_FALSE(text.setFormatToConvert(QStringLiteral("epub")));
    EXPECT_EQ(text.formatToConvert(), QStringLiteral("rtf")); // the old value stays
    EXPECT_EQ(text.error(), statusNumber(AppBookConverter::Status::UnsupportedFormat));

    // The lists, in their order.
    EXPECT_EQ(AppKindleFromEPUBConverter::inputFormats(), QStringList({"epub", "html"}));
    // These lists are wider than what bestSuitedConverter hands out: mobi is listed as an output
    // here and html as an input, yet epub to mobi and html to azw3 both give no converter in the
    // table above.
    EXPECT_EQ(AppKindleFromEPUBConverter::outputFormats(), QStringList({"azw3", "azw", "mobi"}));
    EXPECT_EQ(AppEPUBFromKindleConverter::inputFormats(), QStringList({"azw3", "azw", "mobi"}));
    EXPECT_EQ(AppMacTextUtilConverter::outputFormats(),
              QStringList({"odt", "txt", "rtf", "rtfd", "html", "doc", "docx"}));
}

// Each kind is tried with a file that passes and at least one that fails while its name looks
// right, so an extension alone can never satisfy the check.
TEST(ConverterChoice, OutputKindsAreCheckedByContent)
{
    QTemporaryDir root;
    const QString dir = root.path();
    // Both archives hold the same two entries and differ only in their order, so the order alone
    // must make late.epub fail.
    EpubWriter good;
    good.add(QStringLiteral("mimetype"), "application/epub+zip");
    good.add(QStringLiteral("a.html"), "<html/>");
    EpubWriter late; // "mimetype" not first
    late.add(QStringLiteral("a.html"), "<html/>");
    late.add(QStringLiteral("mimetype"), "application/epub+zip");
    writeFile(dir + "/good.epub", *good.finish());
    writeFile(dir + "/late.epub", *late.finish());
    // The Kindle check looks for "BOOKMOBI" after 60 bytes. The two files have the same length and
    // differ only in those eight bytes, so nothing else can explain the different answers.
    writeFile(dir + "/good.azw3", QByteArray(60, '\0') + "BOOKMOBI" + "rest");
    writeFile(dir + "/bad.azw3", QByteArray(60, '\0') + "TEXtREAd" + "rest");
    // For AnyFile it is enough that the file exists and is not empty: two bytes pass, none fail.
    writeFile(dir + "/empty.odt", QByteArray());
    writeFile(dir + "/some.odt", "PK");
    writeFile(dir + "/p.rtfd/TXT.rtf", "{\\rtf1 x}");
    // A folder with the right name but no TXT.rtf in it. It must fail, as a package is judged by
    // the text inside and not by the folder being there.
    QDir().mkpath(dir + "/hollow.rtfd");

    using Kind = AppBookConverter::OutputKind;
    struct Row { const char* file; Kind kind; bool fresh; };
    const Row rows[] = {
        {"good.epub", Kind::Epub, true},   {"late.epub", Kind::Epub, false}, {"good.azw3", Kind::Azw3, true},
        {"bad.azw3", Kind::Azw3, false},   {"good.epub", Kind::Azw3, false}, {"empty.odt", Kind::AnyFile, false},
        {"some.odt", Kind::AnyFile, true}, {"missing", Kind::AnyFile, false}, {"p.rtfd", Kind::RtfdPackage, true},
        {"hollow.rtfd", Kind::RtfdPackage, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        // The "missing" row shows that a path with nothing behind it is answered with false, so
        // callers need not test for existence first.
        EXPECT_EQ(AppBookConverter::isFreshOutputOfKind(dir + u'/' + QLatin1String(r.file), r.kind), r.fresh);
    }
}

// Books with files beside a real library; fake tools log their runs.
class ConverterTest : public BookFilesTest {
protected:
    void SetUp() override
    {
        // Must come before the lines below, since outputPath() and mLog are both built from
        // rootPath().
        BookFilesTest::SetUp();
        QDir().mkpath(outputPath());
        mLog = rootPath() + QStringLiteral("/tool.log");
    }
    QString outputPath() const { return rootPath() + QStringLiteral("/output"); }
    FolderItem output() const { return FolderItem(outputPath()); }
    // One entry for each line the fake tools wrote, with the empty piece after the last newline
    // dropped. Tests that expect no run rely on a log that was never written reading as an empty
    // list.
    QStringList toolRuns() const
    {
        return QString::fromUtf8(readFile(mLog)).split(u'\n', Qt::SkipEmptyParts);
    }
    QString mLog;
};

TEST_F(ConverterTest, ConvertFindsTheInputFileOrGivesStatus1000)
{
    // The fake stands ready although no block should reach it: any start would leave a line in the
    // log, and the check at the end of the test finds that log empty.
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), rootPath(), fakeKindleWriterBody(mLog));
    const QString epub = source("Early.epub");
    const QString pdf = source("Only.pdf");

    {
        SCOPED_TRACE("no input format: none, status untouched");
        AppKindleFromEPUBConverter blank;
        EXPECT_TRUE(blank.convert(makeBook(BookSpec("A", {}, {}, {}, -1, {epub})), "azw3", output()).isNull());
        // A null result with status 0 means that nothing was done, not that something failed. A
        // caller has to look at error() to tell this from a refusal.
        EXPECT_EQ(blank.error(), 0);
    }
    {
        SCOPED_TRACE("only a PDF");
        AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
        EXPECT_TRUE(converter.convert(makeBook(BookSpec("B", {}, {}, {}, -1, {pdf})), "azw3", output()).isNull());
        EXPECT_EQ(converter.error(), statusNumber(AppBookConverter::Status::NoInputFile));
    }
    {
        // The output format is checked on its own: having the right input file does not help, and
        // the status is not the one for a missing input.
        SCOPED_TRACE("an output format outside the lists, though the EPUB is there");
        AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
        EXPECT_TRUE(converter.convert(makeBook(BookSpec("C", {}, {}, {}, -1, {epub})), "pdf", output()).isNull());
        EXPECT_EQ(converter.error(), statusNumber(AppBookConverter::Status::UnsupportedFormat));
    }
    {
        SCOPED_TRACE("two EPUB records: the later one decides, even when it resolves to nothing");
        const AppBook::FormatList early = makeBook(BookSpec("D", {}, {}, {}, -1, {epub}))->availableFormats();
        // A record that carries the epub format but leads to no file.
        auto unresolvable = std::make_shared<DBResourceFormat>(QString());
        unresolvable->setFormat(QStringLiteral("epub"));
        const auto search = AppBookConverter::inputFileAmong(early + AppBook::FormatList{unresolvable}, "epub", "azw3", {});
        // The search has two levels of "nothing". An empty optional would mean that no record
        // matched; here a record did match, but the item inside is null because it leads to no
        // file.
        ASSERT_TRUE(search.candidate.has_value());
        EXPECT_TRUE(search.candidate->isNull());
        // The same records the other way round: now the real EPUB comes last and its path is
        // found. Together the two calls show that the last matching record wins, not the first
        // usable one.
        const auto reversed = AppBookConverter::inputFileAmong(AppBook::FormatList{unresolvable} + early, "epub", "azw3", {});
        EXPECT_EQ(reversed.candidate.value_or(FolderItem()).path(), epub);
    }
    EXPECT_TRUE(toolRuns().isEmpty());
}

TEST_F(ConverterTest, OutputAlreadyInTheLibraryRunsNoTool)
{
    // Writes a line to the log for each run, which is how the test tells a conversion that was
    // skipped from one that was done.
    ScopedFakeTool writer(AppKindleFromEPUBConverter::toolName(), rootPath(), fakeKindleWriterBody(mLog));
    const AppBookRef book = store(BookSpec("Kept", {"Ann Writer"}, {}, {}, -1,
                                           {source("Kept.epub"), source("Kept.azw3", QByteArray(60, '\0') + "BOOKMOBI")}));
    ASSERT_TRUE(files.bookCopyToLibrary(book, true));
    AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
    // Null with status 0 again: the book already has its AZW3 in the library, so there is nothing
    // to make. Callers must not report this as a failure.
    EXPECT_TRUE(converter.convert(book, "azw3", output()).isNull());
    EXPECT_EQ(converter.error(), 0);
    EXPECT_TRUE(toolRuns().isEmpty());

    // Without the library's AZW3 file the conversion runs, from the library's EPUB.
    const FolderItem azw3 = AppBook::fileForFormat(book->availableFormats().at(1), db->rootFolder());
    // Only the file goes; the book keeps its AZW3 record. The conversion that follows shows that
    // the file on disk counts, not the record.
    ASSERT_TRUE(QFile::remove(azw3.path()));
    // The same converter object is used again, so the earlier call that did nothing must not keep
    // it from working now.
    const FolderItem made = converter.convert(book, "azw3", output());
    ASSERT_FALSE(made.isNull());
    const FolderItem libraryEpub = AppBook::fileForFormat(book->availableFormats().at(0), db->rootFolder());
    // The expected name is taken from the library's copy and not from "Kept.epub", as the result
    // is named after the file that was actually read.
    EXPECT_EQ(made.name(), QFileInfo(libraryEpub.path()).completeBaseName() + QStringLiteral(".azw3"));
    EXPECT_EQ(made.parent().path(), outputPath());
    ASSERT_EQ(toolRuns().size(), 1);
    // The logged path has its links resolved, so the expected path is made canonical too.
    // Otherwise a temporary folder reached through a link would fail the comparison.
    EXPECT_EQ(toolRuns().first(), QFileInfo(libraryEpub.path()).canonicalFilePath());
}

TEST_F(ConverterTest, ToolFailuresGiveNoneAndAreReported)
{
    // One recorder serves all the blocks, so the reports add up: the first block reads index 0 and
    // the second index 1. Adding or moving a block that reports shifts those numbers.
    ScopedErrorRecorder recorder;
    const AppBookRef epubBook = makeBook(BookSpec("E", {}, {}, {}, -1, {source("E.epub")}));
    const AppBookRef rtfBook = makeBook(BookSpec("R", {}, {}, {}, -1, {source("notes.rtf", "{\\rtf1 hello}")}));
    // This fixture does not share the set-up of the tests with the real tools, so the static
    // profile folder is set here and cleared at the end of the test.
    AppMacTextUtilConverter::testOnlySetProfileFolder(rootPath() + QStringLiteral("/profile"));
    {
        SCOPED_TRACE("the Kindle writer fails: its exit status and last lines");
        ScopedFakeTool failing(AppKindleFromEPUBConverter::toolName(), rootPath(),
                               "echo 'Converting...' >&2\necho 'Error: no spine in package' >&2\nexit 2\n");
        AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
        EXPECT_TRUE(converter.convert(epubBook, "azw", output()).isNull());
        // When the tool itself fails, error() is its exit status, here 2. The converter's own
        // statuses start far higher (1000 for no input file, 1003 for no output), and the details
        // text names the two differently: "exit status" against "Status code".
        EXPECT_EQ(converter.error(), 2);
        ASSERT_EQ(recorder.reports().size(), 1);
        EXPECT_EQ(recorder.reports().at(0).message, QStringLiteral("The book could not be converted."));
        EXPECT_EQ(recorder.reports().at(0).explanation, QStringLiteral("Converting...\nError: no spine in package"));
        EXPECT_EQ(recorder.reports().at(0).details, QStringLiteral("The converter's exit status: 2"));
    }
    {
        SCOPED_TRACE("soffice exits 0 without writing; the stale result of an earlier run does not count");
        // Lies exactly where the new result would go. A converter that only looked whether the
        // target exists would take this old file for its own work. The bytes are compared
        // afterwards, as a failed run must not replace an earlier result either.
        writeFile(outputPath() + QStringLiteral("/notes.odt"), "stale");
        ScopedFakeTool silent(AppMacTextUtilConverter::toolName(), rootPath(), "exit 0\n");
        AppMacTextUtilConverter converter(QStringLiteral("rtf"));
        EXPECT_TRUE(converter.convert(rtfBook, "odt", output()).isNull());
        EXPECT_EQ(converter.error(), statusNumber(AppBookConverter::Status::NoOutput));
        EXPECT_EQ(readFile(outputPath() + QStringLiteral("/notes.odt")), QByteArray("stale"));
        ASSERT_EQ(recorder.reports().size(), 2);
        EXPECT_EQ(recorder.reports().at(1).message, QStringLiteral("The book could not be converted."));
        // Only the opening sentence is fixed; the explanation may go on after it, so the whole
        // text is shown when the check fails.
        EXPECT_TRUE(recorder.reports().at(1).explanation.startsWith(QStringLiteral("The converter ended without making the book.")))
            << recorder.reports().at(1).explanation.toStdString();
        EXPECT_EQ(recorder.reports().at(1).details, QStringLiteral("Status code: 1003"));
    }
    {
        SCOPED_TRACE("an unreadable source");
        // A folder with an .rtf name: the path exists but can't be read as a file. It gets the
        // same status as a missing input, and the log shows that soffice was not started for it.
        QDir().mkpath(rootPath() + QStringLiteral("/sources/folder.rtf"));
        const AppBookRef odd = makeBook(BookSpec("F", {}, {}, {}, -1, {rootPath() + QStringLiteral("/sources/folder.rtf")}));
        ScopedFakeTool office(AppMacTextUtilConverter::toolName(), rootPath(), "echo ran >> '" + mLog.toUtf8() + "'\n");
        AppMacTextUtilConverter converter(QStringLiteral("rtf"));
        EXPECT_TRUE(converter.convert(odd, "odt", output()).isNull());
        EXPECT_EQ(converter.error(), statusNumber(AppBookConverter::Status::NoInputFile));
        EXPECT_TRUE(toolRuns().isEmpty());
    }
    {
        SCOPED_TRACE("a MOBI book that is not one");
        // 4000 bytes is long enough to reach past the place where a Kindle file has its marker,
        // but there are only x's there.
        const AppBookRef broken = makeBook(BookSpec("M", {}, {}, {}, -1, {source("Broken.mobi", QByteArray(4000, 'x'))}));
        AppEPUBFromKindleConverter converter(QStringLiteral("mobi"));
        EXPECT_TRUE(converter.convert(broken, "epub", output()).isNull());
        // No fake is set up in this block, so the exact status is left open and any number but 0
        // will do. What matters is that no Broken.epub appears in the output folder.
        EXPECT_NE(converter.error(), 0);
        EXPECT_FALSE(QFileInfo::exists(outputPath() + QStringLiteral("/Broken.epub")));
    }
    // Nothing is left of the working folders.
    EXPECT_EQ(QDir(outputPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"notes.odt"}));
    AppMacTextUtilConverter::testOnlySetProfileFolder(QString());
}

// A damaged book through the real converter: its failure says why in words
// (the converter's own, out of its traceback), and no bare code.
TEST_F(ConverterTest, ADamagedBooksConversionSaysWhyInWords)
{
    ASSERT_TRUE(toolInstalled(AppKindleFromEPUBConverter::toolName())) << "run scripts/install-deps.sh";
    ScopedErrorRecorder recorder;
    // Begins with the four bytes of a ZIP entry, but no archive follows. A look at the first bytes
    // would accept it, so the error arises only when the tool tries to open the book.
    const AppBookRef damaged = makeBook(BookSpec("D", {}, {}, {}, -1, {source("Damaged.epub", "PK\003\004 not a zip at all")}));
    AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
    EXPECT_TRUE(converter.convert(damaged, "azw3", output()).isNull());
    // A positive number, not a fixed one, as the real tool chooses its exit status. The details
    // text below is built from the same value for that reason.
    EXPECT_GT(converter.error(), 0);
    ASSERT_EQ(recorder.reports().size(), 1);
    const ErrorReport said = recorder.reports().first();
    // Message and explanation are joined so that the two searches for unwanted text cover
    // everything the user reads.
    const QString words = said.message + u' ' + said.explanation;
    EXPECT_EQ(said.message, QStringLiteral("The book could not be converted."));
    EXPECT_TRUE(said.explanation.contains(QStringLiteral("Not a ZIP file"))) << said.explanation.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("Code="))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("Traceback"))) << words.toStdString();
    EXPECT_EQ(said.details, QStringLiteral("The converter's exit status: %1").arg(converter.error()));
}

TEST_F(ConverterTest, MissingToolIsSaidOnceAndStartsNothing)
{
    ScopedErrorRecorder recorder;
    // The fake is there so that a run would leave a line in the log. The path set after it has to
    // come second, or the tool's name would still lead to this working script.
    ScopedFakeTool absent(AppKindleFromEPUBConverter::toolName(), rootPath(), "echo ran >> '" + mLog.toUtf8() + "'\n");
    // The seam names a file that is not there: the tool is missing.
    ToolRunner::testOnlySetToolPath(AppKindleFromEPUBConverter::toolName(), rootPath() + QStringLiteral("/nowhere"));
    const AppBookRef book = makeBook(BookSpec("E", {}, {}, {}, -1, {source("E.epub")}));
    AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
    // The format is accepted here, so being invalid can only come from the tool: isValid() covers
    // both.
    EXPECT_FALSE(converter.isValid());
    EXPECT_TRUE(converter.convert(book, "azw3", output()).isNull());
    // The second call fails like the first but adds no report; the status stays set, so a caller
    // can still see why nothing was made.
    EXPECT_TRUE(converter.convert(book, "azw3", output()).isNull());
    EXPECT_EQ(converter.error(), statusNumber(AppBookConverter::Status::ToolMissing));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().at(0).message,
              QStringLiteral("Converting to Kindle needs calibre's ebook-convert (Debian package calibre)"));
    EXPECT_TRUE(toolRuns().isEmpty());
}

// What a failed conversion tells is words about the book and its file: a
// converter that died on an error of its own gives that error, not its call
// stack or its working folders; a book whose file is gone says so by name.
TEST_F(ConverterTest, FailuresAreToldInWordsForTheBook)
{
    ScopedErrorRecorder recorder;
    // Has the shape of a working path: a temporary folder with a hidden folder inside. Only its
    // last part, "Damaged.epub", means anything to the user and may appear in the explanation.
    const QString working = QDir::tempPath() + QStringLiteral("/work-Ab12/.converting-Xy34/Damaged.epub");
    // What the tool prints falls into three parts. The ordinary line "Reading the book" must be
    // kept. The "Traceback" header and the indented lines under it must go. The last line has the
    // form "type: message", of which only the message is kept, with the path cut to the file's
    // name.
    const QByteArray traceback = "echo 'Reading the book' >&2\n"
                                 "echo 'Traceback (most recent call last):' >&2\n"
                                 "echo '  File \"/usr/lib/converter/main.py\", line 12, in <module>' >&2\n"
                                 "echo '    run(book)' >&2\n"
                                 "echo 'zipfile.BadZipFile: File is not a zip file: "
                                 + working.toUtf8() + "' >&2\nexit 1\n";
    // Stays in place for the rest of the test. In the second part it would fail with status 1, so
    // getting NoInputFile there shows that the missing file is noticed before the tool is run.
    ScopedFakeTool failing(AppKindleFromEPUBConverter::toolName(), rootPath(), traceback);
    AppKindleFromEPUBConverter converter(QStringLiteral("epub"));
    EXPECT_TRUE(converter.convert(makeBook(BookSpec("Damaged", {}, {}, {}, -1, {source("Damaged.epub")})), "azw3",
                                  output())
                    .isNull());
    ASSERT_EQ(recorder.reports().size(), 1);
    const QString said = recorder.reports().at(0).explanation;
    EXPECT_EQ(said, QStringLiteral("Reading the book\nThe converter stopped on an error of its own: File is not a zip "
                                   "file: Damaged.epub"));

    // A stored book whose file was deleted behind the library's back.
    const AppBookRef stored = store(BookSpec("Gone Away", {"Ann Writer"}, {}, {}, -1, {source("Gone.epub")}));
    ASSERT_TRUE(files.bookCopyToLibrary(stored, true));
    const FolderItem file = AppBook::fileForFormat(stored->availableFormats().at(0), db->rootFolder());
    // Deletes the file but leaves the book's format record, so the library still believes that it
    // has the EPUB.
    ASSERT_TRUE(QFile::remove(file.path()));
    EXPECT_TRUE(converter.convert(stored, "azw3", output()).isNull());
    // The converter is the one that failed with the tool's exit status above; the new failure
    // replaces that status.
    EXPECT_EQ(converter.error(), statusNumber(AppBookConverter::Status::NoInputFile));
    ASSERT_EQ(recorder.reports().size(), 2);
    // Unlike a tool failure, which speaks only of "the book", a missing file is reported with the
    // book's title.
    EXPECT_EQ(recorder.reports().at(1).message, QStringLiteral("“Gone Away” could not be converted."));
    // The file name comes from the library's copy, not from "Gone.epub", because the copy is the
    // file the user would have to look for.
    EXPECT_EQ(recorder.reports().at(1).explanation,
              QStringLiteral("Its EPUB file “%1” is missing: it was moved or deleted.").arg(file.name()));
}
