// The engine as the application meets it: a process with a command line,
// standard output, standard error and an exit code.
#include "core/RtfReader.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kShippedRegistry = QStringLiteral(FV_SOURCE_DIR "/resources/citation/info.plist");
const QString kApa = QStringLiteral("quernfield.apaCitationStyle");
const QString kIeee = QStringLiteral("quernfield.ieeeCitationStyle");

QString fixture(const char* name)
{
    return testDataPath(FV_TEST_DATA_DIR, QString::fromUtf8(name));
}

struct EngineRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QStringList errLines() const { return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the built engine; registry: the file FOLVANE_CITATION_REGISTRY names,
// or none to let the engine find its own.
EngineRun engine(const QStringList& args, const std::optional<QString>& registry = kShippedRegistry)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FOLVANE_CITATION_REGISTRY"));
    if (registry)
        env.insert(QStringLiteral("FOLVANE_CITATION_REGISTRY"), *registry);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationDirPath() + QLatin1String("/FolvaneCitationEngine"), args);
    EngineRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "the engine did not run: " << process.errorString().toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The references of the XML list, decoded; checks the envelope on the way.
QStringList references(const QByteArray& xml)
{
    QDomDocument document;
    QString error;
    EXPECT_TRUE(document.setContent(xml, &error)) << error.toStdString();
    const QDomElement list = document.firstChild().toElement();
    EXPECT_EQ(list.tagName(), QStringLiteral("list"));
    EXPECT_FALSE(list.hasAttributes());
    QStringList texts;
    for (QDomNode n = list.firstChild(); !n.isNull(); n = n.nextSibling()) {
        EXPECT_EQ(n.nodeName(), QStringLiteral("cit"));
        const QString base64 = n.toElement().text();
        for (const QString& line : base64.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 76);
        texts.append(QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1())));
    }
    return texts;
}

// A book-list file of the given book dictionaries.
QString bookList(const QTemporaryDir& dir, const QVariantList& books, const QString& name = QStringLiteral("tmpbookslist.plist"))
{
    ZNTCoreLib::ZNTXmlPlistParser writer;
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("books"), books);
    writer.setData(root.toVariant());
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writer.write(FolderItem(path)));
    return path;
}

QVariant book(const QString& title, const QString& type, const QStringList& authors = {})
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("title"), title);
    d.setValue(QStringLiteral("type"), type);
    d.setValue(QStringLiteral("date"), QStringLiteral("2019-03-05"));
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
    const EngineRun run = engine({QStringLiteral("-l"), QStringLiteral("-path"), QStringLiteral("x"), QStringLiteral("-style"), kApa});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("Name:IEEE\tIdentifier:quernfield.ieeeCitationStyle\tVers:1.0\n"
                             "Name:APA\tIdentifier:quernfield.apaCitationStyle\tVers:1.0\n"
                             "Name:MLA\tIdentifier:quernfield.mlaCitationStyle\tVers:1.0\n"));
    EXPECT_TRUE(run.err.isEmpty());

    // An entry of another name is listed too, in registry order, and one
    // without a display key with the bare label.
    const EngineRun own = engine({QStringLiteral("-l")}, fixture("registry_entries.plist"));
    EXPECT_EQ(own.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(own.out).split(QLatin1Char('\n')).at(2),
              QStringLiteral("Name:House\tIdentifier:local.houseStyle\tVers:1"));
}

TEST(EngineProcess, FindsItsOwnRegistryBesideItself)
{
    const EngineRun run = engine({QStringLiteral("-l")}, std::nullopt);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count('\n'), 3);
}

TEST(EngineProcess, CommandLineFailures)
{
    QTemporaryDir dir;
    const QString oneBook = bookList(dir, {book(QStringLiteral("Dune"), QStringLiteral("monogrph"))});
    struct Row {
        const char* why;
        QStringList args;
        QString registry;
        QStringList err;
    };
    const QString missing = dir.filePath(QStringLiteral("missing.plist"));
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
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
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
    EXPECT_NE(lines.at(1).toLongLong(), 0);              // its code
    EXPECT_EQ(lines.at(2), QStringLiteral("No books data found !"));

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
    const EngineRun run = engine({QStringLiteral("-style"), QStringLiteral("QUERNFIELD.IEEECITATIONSTYLE"), QStringLiteral("-path"), path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_FALSE(run.out.endsWith('\n'));
    const QStringList refs = references(run.out);
    ASSERT_EQ(refs.size(), 3);
    for (const QString& ref : refs)
        EXPECT_TRUE(RtfReader::isRtf(ref)) << ref.toStdString();
    EXPECT_EQ(RtfReader::toPlainText(refs.at(0)), QStringLiteral("[1] M. Quint, First Book, 2019."));
    EXPECT_TRUE(RtfReader::toPlainText(refs.at(1)).startsWith(QStringLiteral("[2] \u201C\u00DCber Gr\u00E4ser {Klammern},\u201D")))
        << RtfReader::toPlainText(refs.at(1)).toStdString();
    // A type the style has no variant for is cited by its default variant.
    EXPECT_EQ(RtfReader::toPlainText(refs.at(2)), QStringLiteral("[3] I. Sorel, A Manuscript, 2019."));
}

TEST(EngineProcess, LongReferencesSpreadOverBase64Lines)
{
    QTemporaryDir dir;
    const QString path = bookList(dir, {book(QString(200, QLatin1Char('x')), QStringLiteral("monogrph"))});
    const EngineRun run = engine({QStringLiteral("-path"), path, QStringLiteral("-style"), kApa});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_GE(run.out.count('\n'), 3); // more than 57 bytes of reference take several lines
    ASSERT_EQ(references(run.out).size(), 1);
}
