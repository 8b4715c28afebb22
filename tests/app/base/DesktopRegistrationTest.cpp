// What the desktop learns when Folvane is installed: the desktop entry and
// the MIME package, checked by the desktop's own tools and by a MIME
// database that reads the installed package.
#include "AppBaseTestSupport.h"

#include "app/base/AppFileTypes.h"
#include "app/base/DesktopRegistration.h"
#include "core/ToolRunner.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace {

// Sample books and the type the desktop file names for each.
const char* const kSamples[][2] = {
    {"a.fvl", "application/x-folvane-library"},
    {"b.epub", "application/epub+zip"},
    {"c.azw", "application/x-folvane-azw"},
    {"d.lit", "application/x-folvane-lit"},
    {"e.htmlz", "application/x-folvane-htmlz"},
    {"f.ibooks", "application/x-folvane-ibooks"},
    {"g.cba", "application/x-folvane-cba"},
    {"h.cbz", "application/vnd.comicbook+zip"},
    {"i.pdf", "application/pdf"},
    {"j.fvcnt", "application/x-folvane-fvcnt"},
    {"k.fvser", "application/x-folvane-fvser"},
};

// Success is judged by the caller, since some tests below also look at what a successful tool
// printed.
ToolResult runTool(const QString& tool, const QStringList& arguments, const QHash<QString, QString>& environment = {})
{
    ToolRequest request;
    request.tool = tool;
    request.arguments = arguments;
    request.environment = environment;
    request.timeoutMs = 60'000;
    return ToolRunner().run(request);
}

// The type each sample gets on this machine: ours, unless another installed
// package already names the extension (an e-book suite claims "*.azw"), in
// which case the desktop entry lists that package's type.
QStringList expectedTypes()
{
    AppFileTypes::initialize();
    QStringList pairs;
    for (const auto& sample : kSamples) {
        const QString file = QString::fromLatin1(sample[0]);
        QString type = QString::fromLatin1(sample[1]);
        // Only types of our own can give way to another package's. "c.azw" is asked for as ".azw";
        // "a.fvl" keeps the table's type, because the library must have exactly that one.
        if (type.startsWith(QLatin1String("application/x-folvane-")) && !file.endsWith(QLatin1String(".fvl")))
            type = DesktopRegistration::mimeTypeForExtension(file.mid(file.indexOf(u'.')));
        // One pair reads "i.pdf=application/pdf". The child splits the joined list at ";" and each
        // pair at the first "=", so neither sign may occur in a sample's name.
        pairs << file + u'=' + type;
    }
    return pairs;
}

// Lays the entry and the package out below a temporary prefix as an installation would. The prefix
// is deleted with the object, which must therefore outlive the tools and the child that read it.
struct Installed {
    QTemporaryDir prefix;
    Installed()
    {
        AppFileTypes::initialize();
        writeFile(prefix.path() + QStringLiteral("/share/applications/") + QLatin1String(DesktopRegistration::kDesktopFileName),
                  DesktopRegistration::desktopEntry().toUtf8());
        writeFile(prefix.path() + QStringLiteral("/share/mime/packages/") + QLatin1String(DesktopRegistration::kMimePackageName),
                  DesktopRegistration::mimePackage().toUtf8());
    }
    QString share() const { return prefix.path() + QStringLiteral("/share"); }
};

} // namespace

// Walks from the application's file types to the desktop entry, so an extension added to the books
// or comics without a type in the entry fails here.
TEST(DesktopRegistration, EveryBookExtensionIsCoveredByATypeTheEntryNames)
{
    AppFileTypes::initialize();
    const QStringList types = DesktopRegistration::desktopMimeTypes();
    // Folder extensions count as known, but they are left out of the type check below.
    QStringList all = DesktopRegistration::bookExtensions() + DesktopRegistration::folderExtensions();
    for (const FileType* group : {AppFileTypes::ApplicationEbooks(), AppFileTypes::ApplicationComics()})
        for (const QString& extension : group->extensionList()) {
            SCOPED_TRACE(extension.toStdString());
            EXPECT_TRUE(all.contains(extension));
            if (DesktopRegistration::folderExtensions().contains(extension))
                continue; // a folder: no glob names it
            EXPECT_TRUE(types.contains(DesktopRegistration::mimeTypeForExtension(extension)));
        }
    EXPECT_TRUE(types.contains(QStringLiteral("application/x-folvane-library")));
    EXPECT_EQ(types.size(), QSet<QString>(types.begin(), types.end()).size()) << "each type once";
    // The line breaks on both sides pin the whole line: anything added after %F would fail. %F
    // lets the desktop pass several files at once.
    EXPECT_TRUE(DesktopRegistration::desktopEntry().contains(QStringLiteral("\nExec=Folvane %F\n")));
    EXPECT_TRUE(DesktopRegistration::desktopEntry().contains(QStringLiteral("\nIcon=quernfield.folvane\n")));
}

// Goes in three steps whose order counts: the entry is validated, the MIME database is built from
// the package, and only then does a child process look types up in it.
TEST(DesktopRegistration, TheDesktopToolsAcceptTheEntryAndThePackage)
{
    Installed installed;
    // The file name is spelled out rather than taken from kDesktopFileName, so a changed constant
    // leaves the validator without a file and shows up here.
    const ToolResult validated = runTool(QStringLiteral("desktop-file-validate"),
                                         {installed.share() + QStringLiteral("/applications/quernfield.folvane.desktop")});
    EXPECT_TRUE(validated.succeeded()) << validated.errorText.toStdString() << validated.standardOutput.toStdString()
                                       << validated.standardError.toStdString();
    // The installed package comes first and so takes precedence; /usr/share behind it supplies the
    // system's own types. The child also gets an XDG_DATA_HOME that does not exist, which keeps
    // the types of the user running the tests out of the result.
    const QHash<QString, QString> dataDirs{{QStringLiteral("XDG_DATA_DIRS"), installed.share() + QStringLiteral(":/usr/share")}};
    const ToolResult updated =
        runTool(QStringLiteral("update-mime-database"), {installed.share() + QStringLiteral("/mime")}, dataDirs);
    EXPECT_TRUE(updated.succeeded()) << updated.standardError.toStdString();
    // The tool can complain about a package and still exit with success, hence the separate look
    // at its error output.
    EXPECT_TRUE(updated.standardError.isEmpty()) << "no complaint about the package: " << updated.standardError.toStdString();

    // A MIME database reads the system's data dirs once: ask a child.
    const ToolResult child = runTool(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--gtest_filter=DesktopRegistrationChild.*")},
                                     {{QStringLiteral("XDG_DATA_DIRS"), installed.share() + QStringLiteral(":/usr/share")},
                                      {QStringLiteral("XDG_DATA_HOME"), installed.prefix.path() + QStringLiteral("/none")},
                                      {QStringLiteral("FV_MIME_CHILD"), QStringLiteral("1")},
                                      {QStringLiteral("FV_MIME_EXPECT"), expectedTypes().join(u';')}});
    EXPECT_TRUE(child.succeeded()) << child.standardOutput.toStdString();
    // Exit code 0 is not enough: a filter matching no test, or a skipped test, also ends with it,
    // but then reports 0 tests passed.
    EXPECT_TRUE(child.standardOutput.contains("[  PASSED  ] 1 test")) << child.standardOutput.toStdString();
}

// Runs only in the child above, whose data dirs hold the installed package.
TEST(DesktopRegistrationChild, TheInstalledPackageNamesTheTypes)
{
    // In an ordinary run of all tests the data dirs are the machine's own, where the package need
    // not be installed.
    if (!qEnvironmentVariableIsSet("FV_MIME_CHILD"))
        GTEST_SKIP() << "runs in the child of TheDesktopToolsAcceptTheEntryAndThePackage";
    const QMimeDatabase database;
    const QStringList expected = qEnvironmentVariable("FV_MIME_EXPECT").split(u';');
    // Also catches an empty variable, which splits into one empty string and would otherwise be
    // checked as a pair.
    ASSERT_EQ(expected.size(), std::ssize(kSamples));
    for (const QString& pair : expected) {
        SCOPED_TRACE(pair.toStdString());
        const QString file = pair.section(u'=', 0, 0);
        // MatchExtension goes by the name alone, so the sample files need not exist.
        EXPECT_EQ(database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name(), pair.section(u'=', 1));
    }
    // The package has to declare the library type a kind of SQLite database, not merely name its
    // extension.
    EXPECT_TRUE(database.mimeTypeForName(QStringLiteral("application/x-folvane-library"))
                    .inherits(QStringLiteral("application/vnd.sqlite3")));
}
