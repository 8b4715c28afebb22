// The engine as the application meets it: a process with a command line,
// standard output, standard error and an exit code.
#include "core/RtfReader.h"
#include "core/ToolRunner.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The path is fixed at compile time from the source directory, which makes it absolute, as the
// engine demands of FOLVANE_CITATION_REGISTRY.
const QString kShippedRegistry = QStringLiteral(FV_SOURCE_DIR "/resources/citation/info.plist");
const QString kApa = QStringLiteral("quernfield.apaCitationStyle");
const QString kIeee = QStringLiteral("quernfield.ieeeCitationStyle");

QString fixture(const char* name)
{
    return testDataPath(FV_TEST_DATA_DIR, QString::fromUtf8(name));
}

// Kept by hand beside the registry. A style added there is not run through the book list test
// until its identifier is added here as well.
const QStringList kAllStyles = {
    QStringLiteral("quernfield.ieeeCitationStyle"),    QStringLiteral("quernfield.apaCitationStyle"),
    QStringLiteral("quernfield.mlaCitationStyle"),     QStringLiteral("quernfield.chicagoCitationStyle"),
    QStringLiteral("quernfield.harvardCitationStyle"), QStringLiteral("quernfield.vancouverCitationStyle"),
};

// The outcome of one engine process. The exit code starts at -1, a value the tests never expect,
// so a process that did not run cannot pass for a success (0) or a reported failure (1).
struct EngineRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Decodes standard error as UTF-8 and drops empty lines, so the line break after the last
    // message adds no entry: "a\nb\n" gives two lines. Blank lines between messages go unnoticed
    // for the same reason.
    QStringList errLines() const { return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the built engine; registry: the file FOLVANE_CITATION_REGISTRY names,
// or none to let the engine find its own.
// today: the day of citing the engine is to use ("YYYY-MM-DD"), or none.
EngineRun engine(const QStringList& args, const std::optional<QString>& registry = kShippedRegistry,
                 const QString& today = QString())
{
    // The engine reads an empty variable as an unset one.
    ToolRequest request;
    // The engine is expected in the directory of the test program itself. applicationDirPath()
    // needs a living QCoreApplication, so the test program has to create one before the tests run.
    request.tool = QCoreApplication::applicationDirPath() + QLatin1String("/FolvaneCitationEngine");
    request.arguments = args;
    // Both variables are passed on every run, with an empty text when the caller gives none, so
    // that a run depends on its arguments and not on what the shell of the developer happens to
    // hold.
    request.environment.insert(QStringLiteral("FOLVANE_CITATION_REGISTRY"), registry.value_or(QString()));
    request.environment.insert(QStringLiteral("FOLVANE_CITATION_TODAY"), today);
    request.timeoutMs = 30000;
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    EngineRun run;
    // A crash, a timeout or a failed start all end here. The failure is added with ADD_FAILURE
    // because the fatal ASSERT macros need a function returning void; the caller goes on with exit
    // code -1 and empty output.
    if (result.status != ToolStatus::Exited) {
        ADD_FAILURE() << "the engine did not run: " << result.errorText.toStdString();
        return run;
    }
    run.exitCode = result.exitCode;
    run.out = result.standardOutput;
    run.err = result.standardError;
    return run;
}

// The references of the XML list, decoded; checks the envelope on the way.
QStringList references(const QByteArray& xml)
{
    QDomDocument document;
    QString error;
    // Not fatal, since this function returns a value. If the text is no XML, the document stays
    // empty and the list comes back empty, so callers check its size before they use an index.
    EXPECT_TRUE(document.setContent(xml, &error)) << error.toStdString();
    const QDomElement list = document.firstChild().toElement();
    EXPECT_EQ(list.tagName(), QStringLiteral("list"));
    EXPECT_FALSE(list.hasAttributes());
    QStringList texts;
    // Walks over nodes and not just elements, so a comment or stray text between the references
    // fails the name check instead of being passed over.
    for (QDomNode n = list.firstChild(); !n.isNull(); n = n.nextSibling()) {
        EXPECT_EQ(n.nodeName(), QStringLiteral("cit"));
        const QString base64 = n.toElement().text();
        // 76 characters is the line length the answer keeps to, which holds 57 bytes of data. An
        // empty element splits into one empty line and adds an empty text to the result, so
        // positions still match the books.
        for (const QString& line : base64.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 76);
        // fromBase64() skips characters outside its alphabet, line breaks included, so the lines
        // need not be joined first.
        texts.append(QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1())));
    }
    return texts;
}

// A book-list file of the given book dictionaries.
QString bookList(const QTemporaryDir& dir, const QVariantList& books, const QString& name = QStringLiteral("tmpbookslist.plist"))
{
    // Builds the file with the same plist class the programs use, so escaping and types in the
    // file are those of a real book list and not of a hand-written text.
    ZNTCoreLib::ZNTXmlPlistParser writer;
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("books"), books);
    writer.setData(root.toVariant());
    // The path follows from the directory and the name alone. Two lists in one directory need
    // different names, or they would share one file.
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writer.write(FolderItem(path)));
    return path;
}

// The smallest record that can be cited. The date is fixed, which is why the expected references
// all show 2019. No address is set, so a web page is cited with "n.d." where its address would
// stand.
QVariant book(const QString& title, const QString& type, const QStringList& authors = {})
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("title"), title);
    d.setValue(QStringLiteral("type"), type);
    d.setValue(QStringLiteral("date"), QStringLiteral("2019-03-05"));
    // The names go in as a list even when there is only one, because a single text under "creator"
    // is not read as an author. Without authors the key is present with an empty list.
    QVariantList creators;
    for (const QString& name : authors)
        creators.append(name);
    d.setValue(QStringLiteral("creator"), creators);
    return d.toVariant();
}

} // namespace

TEST(EngineProcess, Version)
{
    // The version needs no registry, whatever else the command line holds.
    const EngineRun run = engine({QStringLiteral("-l"), QStringLiteral("-vers")}, QStringLiteral("/nonexistent/info.plist"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("FolvaneCitationEngine version "));
    EXPECT_TRUE(run.out.endsWith('\n'));
    EXPECT_EQ(run.out.count('\n'), 1);
    EXPECT_TRUE(run.err.isEmpty());
}

TEST(EngineProcess, ListsTheStyles)
{
    // "-l" wins over a request to format. The path "x" is no book list, so an empty standard error
    // also shows that the engine did not try to read it.
    const EngineRun run = engine({QStringLiteral("-l"), QStringLiteral("-path"), QStringLiteral("x"), QStringLiteral("-style"), kApa});
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, because its reader depends on the order of the styles, the
    // tabs between the fields and the labels before the colons.
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("Name:IEEE\tIdentifier:quernfield.ieeeCitationStyle\tVers:1.0\n"
                             "Name:APA\tIdentifier:quernfield.apaCitationStyle\tVers:1.0\n"
                             "Name:MLA\tIdentifier:quernfield.mlaCitationStyle\tVers:1.0\n"
                             "Name:Chicago\tIdentifier:quernfield.chicagoCitationStyle\tVers:1.0\n"
                             "Name:Harvard\tIdentifier:quernfield.harvardCitationStyle\tVers:1.0\n"
                             "Name:Vancouver\tIdentifier:quernfield.vancouverCitationStyle\tVers:1.0\n"));
    EXPECT_TRUE(run.err.isEmpty());

    // An entry of another name is listed too, in registry order, and one
    // without a display key with the bare label.
    const EngineRun own = engine({QStringLiteral("-l")}, fixture("registry_entries.plist"));
    EXPECT_EQ(own.exitCode, 0);
    // Index 2 is the third line. It is the entry that EngineRegistry finds at the same index,
    // which shows that the listing keeps the registry's order without sorting.
    EXPECT_EQ(QString::fromUtf8(own.out).split(QLatin1Char('\n')).at(2),
              QStringLiteral("Name:House\tIdentifier:local.houseStyle\tVers:1"));
}

TEST(EngineProcess, FindsItsOwnRegistryBesideItself)
{
    // No registry is named, so the variable is passed empty and the engine has to search for the
    // file by itself. The run succeeds only if the build has put a registry where the engine
    // looks.
    const EngineRun run = engine({QStringLiteral("-l")}, std::nullopt);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count('\n'), 6);
}

TEST(EngineProcess, EveryListedStyleHasItsDisplayNameTranslated)
{
    // The application shows a style by the name "-l" prints, looked up as a
    // key of its localisation table; a missing key would show the bare key.
    const QString table = QString::fromUtf8(readFile(QStringLiteral(FV_SOURCE_DIR "/resources/en.lproj/localizable.strings")));
    // Takes one entry per line of the form "key" = "value"; and skips lines of another shape, such
    // as comments. The key may hold escaped quotes, which are captured as written and not
    // unescaped. MultilineOption lets ^ and $ match at line ends; without it at most one entry
    // could be found.
    static const QRegularExpression entry(QStringLiteral("^\"((?:[^\"\\\\]|\\\\.)*)\"\\s*=\\s*\"(.*)\";\\s*$"),
                                          QRegularExpression::MultilineOption);
    QMap<QString, QString> texts;
    for (auto it = entry.globalMatch(table); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texts.insert(m.captured(1), m.captured(2));
    }
    const EngineRun run = engine({QStringLiteral("-l")});
    ASSERT_EQ(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    for (const QString& line : lines) {
        // Takes the first tab-separated field, "Name:IEEE", and then what follows its first colon,
        // "IEEE". The second section() has no end index, so a name with a colon in it would stay
        // whole.
        const QString name = line.section(QLatin1Char('\t'), 0, 0).section(QLatin1Char(':'), 1);
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.isEmpty());
        // Checked before value(), which gives an empty text for a missing key and would blur a
        // missing entry with an empty translation.
        ASSERT_TRUE(texts.contains(name));
        EXPECT_FALSE(texts.value(name).isEmpty());
    }
}

TEST(EngineProcess, CommandLineFailures)
{
    QTemporaryDir dir;
    const QString oneBook = bookList(dir, {book(QStringLiteral("Dune"), QStringLiteral("monogrph"))});
    // One failing command line: the reason shown in the trace, the arguments, the registry and the
    // exact lines expected on standard error. Exit code 1 and an empty standard output are common
    // to all rows and stand in the loop.
    struct Row {
        const char* why;
        QStringList args;
        QString registry;
        QStringList err;
    };
    // Serves twice, as a book list that is absent and as a registry that is absent. The two lead
    // to different messages.
    const QString missing = dir.filePath(QStringLiteral("missing.plist"));
    // The rows separate cases that look alike. "-path" at the very end has no value and counts as
    // a wrong command line, while "-path" with an empty value is a complete command line with an
    // invalid path. Likewise a registry that cannot be found gives its reason and then the general
    // message, whereas a readable plist without styles gives the general message alone.
    const Row rows[] = {
        {"no arguments", {}, kShippedRegistry, {QStringLiteral("Invalid Passed Parameters...")}},
        {"-path without -style", {QStringLiteral("-path"), oneBook}, kShippedRegistry,
         {QStringLiteral("Invalid Passed Parameters...")}},
        {"-path last", {QStringLiteral("-style"), kApa, QStringLiteral("-path")}, kShippedRegistry,
         {QStringLiteral("Invalid Passed Parameters...")}},
        {"an empty path", {QStringLiteral("-path"), QString(), QStringLiteral("-style"), kApa}, kShippedRegistry,
         {QStringLiteral("Invalid path...")}},
        {"unknown style", {QStringLiteral("-path"), oneBook, QStringLiteral("-style"), QStringLiteral("local.none")},
         kShippedRegistry, {QStringLiteral("Unknown citation style: local.none")}},
        {"missing book list", {QStringLiteral("-path"), missing, QStringLiteral("-style"), kApa}, kShippedRegistry,
         {QStringLiteral("No books data found !")}},
        {"a book list of no valid book", {QStringLiteral("-path"), bookList(dir, {book(QString(), QStringLiteral("monogrph"))}, QStringLiteral("untitled.plist")),
                                          QStringLiteral("-style"), kApa},
         kShippedRegistry, {QStringLiteral("No books data found !")}},
        {"missing registry", {QStringLiteral("-l")}, missing,
         {QStringLiteral("Cannot load style info plist. Error: -50 Reason:no registry file at ") + missing,
          QStringLiteral("Failed to read initialization data...")}},
        {"a relative registry path names no file of the current directory", {QStringLiteral("-l")},
         QStringLiteral("info.plist"),
         {QStringLiteral("Cannot load style info plist. Error: -50 Reason:FOLVANE_CITATION_REGISTRY is not an absolute path"),
          QStringLiteral("Failed to read initialization data...")}},
        {"a registry of no style", {QStringLiteral("-path"), oneBook, QStringLiteral("-style"), kApa},
         fixture("book_list_application_form.plist"), {QStringLiteral("Failed to read initialization data...")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const EngineRun run = engine(r.args, r.registry);
        EXPECT_EQ(run.exitCode, 1);
        // The caller takes standard output for the answer, so a message there would be read as
        // references.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // The lines are joined and compared in one go, so a failure prints both texts in full and
        // an extra or missing line is seen too.
        EXPECT_EQ(run.errLines().join(QLatin1Char('\n')).toStdString(), r.err.join(QLatin1Char('\n')).toStdString());
    }
}

TEST(EngineProcess, MalformedFiles)
{
    // The parse error goes to standard error, never to the answer.
    const EngineRun list = engine({QStringLiteral("-path"), fixture("book_list_malformed.plist"), QStringLiteral("-style"), kApa});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_TRUE(list.out.isEmpty());
    const QStringList lines = list.errLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(lines.at(0).isEmpty());                 // the parser's message
    // toLongLong() gives 0 for text that is no number, so this one check rejects both a zero code
    // and a line that holds something else.
    EXPECT_NE(lines.at(1).toLongLong(), 0);              // its code
    EXPECT_EQ(lines.at(2), QStringLiteral("No books data found !"));

    // Here the plist can be parsed but has the wrong structure. That ends in the fatal error path
    // with its own three lines, not in the "Failed to read initialization data..." message of the
    // other registry failures, and only a non-zero exit code is asked for.
    const EngineRun registry = engine({QStringLiteral("-l")}, fixture("registry_citstyles_not_array.plist"));
    EXPECT_NE(registry.exitCode, 0);
    EXPECT_TRUE(registry.out.isEmpty());
    const QStringList fatal = registry.errLines();
    ASSERT_EQ(fatal.size(), 3);
    EXPECT_EQ(fatal.at(0), QStringLiteral("A fatal error has occurred"));
    EXPECT_EQ(fatal.at(1), QStringLiteral("Code: 1000"));
    EXPECT_TRUE(fatal.at(2).startsWith(QStringLiteral("Message: ")));
}

TEST(EngineProcess, FormatsEachBookInOrder)
{
    QTemporaryDir dir;
    const QString path = bookList(dir, {
        book(QStringLiteral("First book"), QStringLiteral("monogrph"), {QStringLiteral("Mara Quint")}),
        book(QString(), QStringLiteral("monogrph")), // no title: not cited, and no gap in the numbers
        book(QStringLiteral("\u00DCber Gr\u00E4ser {Klammern}"), QStringLiteral("webpage")),
        book(QStringLiteral("A manuscript"), QStringLiteral("manscrpt"), {QStringLiteral("Ida Sorel")}),
    });
    // The options come in the other order than elsewhere, and the style is in capitals. Both have
    // to work, since the identifier is compared without regard to case.
    const EngineRun run = engine({QStringLiteral("-style"), QStringLiteral("QUERNFIELD.IEEECITATIONSTYLE"), QStringLiteral("-path"), path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    // The list ends at its closing tag. A line break after it would be part of the answer.
    EXPECT_FALSE(run.out.endsWith('\n'));
    const QStringList refs = references(run.out);
    // Four books go in and three references come out. The numbers count the cited books and not
    // the records, so the third record is [2] and the fourth is [3].
    ASSERT_EQ(refs.size(), 3);
    for (const QString& ref : refs)
        EXPECT_TRUE(RtfReader::isRtf(ref)) << ref.toStdString();
    // The title was given as "First book". The capital in "Book" comes from the style, which
    // capitalises titles.
    EXPECT_EQ(RtfReader::toPlainText(refs.at(0)), QStringLiteral("[1] M. Quint, First Book, 2019."));
    // Braces group text in RTF. They reach the plain text only if the engine escaped them when it
    // filled in the title.
    EXPECT_TRUE(RtfReader::toPlainText(refs.at(1)).startsWith(QStringLiteral("[2] \u201C\u00DCber Gr\u00E4ser {Klammern},\u201D")))
        << RtfReader::toPlainText(refs.at(1)).toStdString();
    // A type the style has no variant for is cited by its default variant.
    EXPECT_EQ(RtfReader::toPlainText(refs.at(2)), QStringLiteral("[3] I. Sorel, A Manuscript, 2019."));
}

TEST(EngineProcess, TheAnswerIsTheListAndNothingElse)
{
    // Byte for byte: the application reads the elements as they stand. A
    // style that formats nothing keeps each book's place with an empty element.
    QTemporaryDir dir;
    const QString path = bookList(dir, {
        book(QStringLiteral("First"), QStringLiteral("monogrph"), {QStringLiteral("Mara Quint")}),
        book(QStringLiteral("Second"), QStringLiteral("monogrph")),
    });
    const EngineRun house = engine({QStringLiteral("-path"), path, QStringLiteral("-style"), QStringLiteral("local.houseStyle")},
                                   fixture("registry_entries.plist"));
    ASSERT_EQ(house.exitCode, 0) << house.err.toStdString();
    // "local.houseStyle" has no class of its own, so it formats nothing. The elements are still
    // written, one per book, because the application matches references to books by position.
    EXPECT_EQ(house.out, QByteArrayLiteral("<list><cit></cit><cit></cit></list>"));

    const EngineRun apa = engine({QStringLiteral("-path"), path, QStringLiteral("-style"), kApa});
    ASSERT_EQ(apa.exitCode, 0) << apa.err.toStdString();
    // Written out in full, RTF header included, so a change in the template or in the tidying of
    // separators shows up here. The second book has no author, and its reference starts at the
    // year with no blank or comma left over.
    const QByteArray first = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1 Quint, M. (2019). \\i First\\i0 .}");
    const QByteArray second = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1 (2019). \\i Second\\i0 .}");
    // The first reference is 60 bytes long, which makes 80 characters of Base64: a line of 76, a
    // break and a rest of 4. The second has 51 bytes and so 68 characters, which fit on one line
    // with no break after them.
    const QByteArray firstLines = first.toBase64().left(76) + '\n' + first.toBase64().mid(76);
    const QByteArray expected = "<list><cit>" + firstLines + "</cit><cit>" + second.toBase64() + "</cit></list>";
    EXPECT_EQ(apa.out.toStdString(), expected.toStdString());
}

TEST(EngineProcess, LongReferencesSpreadOverBase64Lines)
{
    QTemporaryDir dir;
    const QString path = bookList(dir, {book(QString(200, QLatin1Char('x')), QStringLiteral("monogrph"))});
    const EngineRun run = engine({QStringLiteral("-path"), path, QStringLiteral("-style"), kApa});
    ASSERT_EQ(run.exitCode, 0);
    // The title alone is 200 bytes, at least 268 characters of Base64. At 76 to a line that takes
    // four lines, hence three breaks at the least.
    EXPECT_GE(run.out.count('\n'), 3); // more than 57 bytes of reference take several lines
    ASSERT_EQ(references(run.out).size(), 1);
}

TEST(EngineProcess, TheApplicationsBookListInEveryStyle)
{
    // A book list as the application writes it: every key of its books, one
    // book per publication type code, sparse and awkward records among them,
    // and one without a title, which is not cited.
    const QString path = fixture("tmpbookslist.plist");
    // One telling word per cited book, in the order of the fixture. The book without a title has
    // no word here. A book added to the fixture needs its word at the same position.
    const QStringList firstWords = {
        QStringLiteral("Alder"),   QStringLiteral("Birch"),    QStringLiteral("Cedar"),   QStringLiteral("Dogwood"),
        QStringLiteral("Elm"),     QStringLiteral("Fir"),      QStringLiteral("Ginkgo"),  QStringLiteral("Hawthorn"),
        QStringLiteral("Ironwood"), QStringLiteral("Juniper"), QStringLiteral("Kapok"),   QStringLiteral("Larch"),
        QStringLiteral("Maple"),   QStringLiteral("Nutmeg"),   QStringLiteral("Oak"),     QStringLiteral("Pine"),
        QStringLiteral("Quince"),  QStringLiteral("\u00DCber"), QStringLiteral("Sycamore"),
    };
    for (const QString& style : kAllStyles) {
        SCOPED_TRACE(style.toStdString());
        const EngineRun run = engine({QStringLiteral("-path"), path, QStringLiteral("-style"), style});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        const QStringList refs = references(run.out);
        // Has to be fatal, because the loop uses one index for both lists.
        ASSERT_EQ(refs.size(), firstWords.size());
        for (qsizetype i = 0; i < refs.size(); ++i) {
            const QString plain = RtfReader::toPlainText(refs.at(i));
            SCOPED_TRACE(plain.toStdString());
            EXPECT_TRUE(RtfReader::isRtf(refs.at(i)));
            EXPECT_FALSE(plain.trimmed().isEmpty());
            // The caret opens the placeholders of the templates, so one in the result means a
            // field was neither filled nor removed. This works only as long as no book in the
            // fixture has a caret in its own text.
            EXPECT_FALSE(refs.at(i).contains(QLatin1Char('^'))) << "a template marker is left";
            // Searched for anywhere in the text, as a number or an author may come before the
            // title, and without regard to case, as the styles capitalise titles differently.
            EXPECT_TRUE(plain.contains(firstWords.at(i), Qt::CaseInsensitive)) << "not in input order";
            EXPECT_FALSE(plain.endsWith(QLatin1Char(' ')));
            // Looked for in the plain text and not in the RTF, where two blanks in a row can be
            // right: the first may end a control word.
            EXPECT_FALSE(plain.contains(QLatin1String("  ")));
        }
    }
}

TEST(EngineProcess, TheDayOfCitingComesFromTheEnvironment)
{
    QTemporaryDir dir;
    const QString path = bookList(dir, {book(QStringLiteral("Tiles"), QStringLiteral("webpage"), {QStringLiteral("Ida Sorel")})});
    // The day of citing appears only in references to web pages that state when they were viewed,
    // so the book is a "webpage". Its own date stays 2019, which keeps the two dates apart in the
    // result.
    const EngineRun harvard = engine({QStringLiteral("-path"), path, QStringLiteral("-style"),
                                      QStringLiteral("quernfield.harvardCitationStyle")},
                                     kShippedRegistry, QStringLiteral("2024-05-06"));
    ASSERT_EQ(harvard.exitCode, 0);
    // value(0) gives an empty text if the list is empty, so the comparison fails cleanly where
    // at(0) would stop the whole program.
    EXPECT_EQ(RtfReader::toPlainText(references(harvard.out).value(0)),
              QStringLiteral("Sorel, I 2019, Tiles, n.d., viewed 6 May 2024."));
    const EngineRun vancouver = engine({QStringLiteral("-path"), path, QStringLiteral("-style"),
                                        QStringLiteral("quernfield.vancouverCitationStyle")},
                                       kShippedRegistry, QStringLiteral("2024-05-06"));
    ASSERT_EQ(vancouver.exitCode, 0);
    EXPECT_EQ(RtfReader::toPlainText(references(vancouver.out).value(0)),
              QStringLiteral("1. Sorel I. Tiles [Internet]. 2019 [cited 2024 May 6]. Available from: n.d."));

    // A value that is not a day leaves the real today.
    const auto viewed = [](const QDate& day) {
        // Spells the day as the Harvard style does: no leading zero, as in "6 May 2024", and the
        // month in English whatever the locale of the machine.
        return QStringLiteral("viewed %1 %2 %3")
            .arg(day.day())
            .arg(QLocale(QLocale::English).monthName(day.month()))
            .arg(day.year());
    };
    const QDate before = QDate::currentDate();
    // "2024-05" names a month without a day. The run must still succeed and cite the current day,
    // not the first of May.
    const EngineRun unreadable = engine({QStringLiteral("-path"), path, QStringLiteral("-style"),
                                         QStringLiteral("quernfield.harvardCitationStyle")},
                                        kShippedRegistry, QStringLiteral("2024-05"));
    const QDate after = QDate::currentDate(); // the run may cross midnight
    ASSERT_EQ(unreadable.exitCode, 0);
    const QString plain = RtfReader::toPlainText(references(unreadable.out).value(0));
    // Either day is accepted, because the engine reads the clock at some moment between the two
    // readings.
    EXPECT_TRUE(plain.contains(viewed(before)) || plain.contains(viewed(after))) << plain.toStdString();
}
