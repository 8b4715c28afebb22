// What the desktop learns when Folvane is installed: the desktop entry and
// the MIME package, checked by the desktop's own tools and by a MIME
// database that reads the installed package.
#include "AppBaseTestSupport.h"

#include "base/AppFileTypes.h"
#include "base/DesktopRegistration.h"
#include "core/ToolRunner.h"

#include <QCoreApplication>
#include <QFile>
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
        if (type.startsWith(QLatin1String("application/x-folvane-")) && !file.endsWith(QLatin1String(".fvl")))
            type = DesktopRegistration::mimeTypeForExtension(file.mid(file.indexOf(u'.')));
        pairs << file + u'=' + type;
    }
    return pairs;
}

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
    // Another program's MIME package beside ours.
    void addPackage(const QString& name, const QByteArray& xml) const
    {
        writeFile(share() + QStringLiteral("/mime/packages/") + name, xml);
    }
    // What a package manager runs after installing: the MIME database and
    // the desktop entries' MIME cache, which the desktop's look-up reads.
    void update() const
    {
        const ToolResult mime = runTool(QStringLiteral("update-mime-database"), {share() + QStringLiteral("/mime")});
        EXPECT_TRUE(mime.succeeded()) << mime.standardError.toStdString();
        const ToolResult desktop =
            runTool(QStringLiteral("update-desktop-database"), {share() + QStringLiteral("/applications")});
        EXPECT_TRUE(desktop.succeeded()) << desktop.standardError.toStdString();
    }
    // A child of this program with data dirs and nothing else of the user's
    // (no mimeapps.list), and a "Folvane" on its PATH: the desktop's look-up
    // drops an entry whose program cannot be found.
    ToolResult runChild(const QString& filter, const QString& dataDirs, const QHash<QString, QString>& more) const
    {
        const QString bin = prefix.path() + QStringLiteral("/bin");
        writeFile(bin + QStringLiteral("/Folvane"), "#!/bin/sh\n");
        QFile::setPermissions(bin + QStringLiteral("/Folvane"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString empty = prefix.path() + QStringLiteral("/none");
        QHash<QString, QString> environment{{QStringLiteral("XDG_DATA_DIRS"), dataDirs},
                                            {QStringLiteral("XDG_DATA_HOME"), empty},
                                            {QStringLiteral("XDG_CONFIG_HOME"), empty},
                                            {QStringLiteral("XDG_CONFIG_DIRS"), empty},
                                            {QStringLiteral("PATH"), bin + u':' + qEnvironmentVariable("PATH")},
                                            {QStringLiteral("FV_MIME_CHILD"), QStringLiteral("1")}};
        environment.insert(more);
        return runTool(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter},
                       environment);
    }
};

// A package as e-book software installs one: its own names for the Kindle
// extensions, which the system's database may not know.
QByteArray ebookSoftwarePackage(const char* azw3Type)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<mime-info xmlns='http://www.freedesktop.org/standards/shared-mime-info'>\n"
                      "  <mime-type type=\"") + azw3Type + "\">\n"
           "    <comment>Kindle book</comment>\n"
           "    <glob pattern=\"*.azw3\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-mobipocket-ebook\">\n"
           "    <comment>Mobipocket book</comment>\n"
           "    <glob pattern=\"*.mobi\"/>\n"
           "    <glob pattern=\"*.azw\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

} // namespace

TEST(DesktopRegistration, EveryBookExtensionIsCoveredByATypeTheEntryNames)
{
    AppFileTypes::initialize();
    const QStringList types = DesktopRegistration::desktopMimeTypes();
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
    EXPECT_TRUE(DesktopRegistration::desktopEntry().contains(QStringLiteral("\nExec=Folvane %F\n")));
    EXPECT_TRUE(DesktopRegistration::desktopEntry().contains(QStringLiteral("\nIcon=quernfield.folvane\n")));
}

TEST(DesktopRegistration, TheEntryNamesTheTypesOtherSoftwareRegistersForEachExtension)
{
    AppFileTypes::initialize();
    const QStringList types = DesktopRegistration::desktopMimeTypes();
    for (const QString& extension : DesktopRegistration::bookExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        const std::optional<QStringList> known = AppFileTypes::knownMimeTypes(extension);
        ASSERT_TRUE(known) << "every book extension has a row of known types";
        for (const QString& type : *known)
            EXPECT_TRUE(types.contains(type)) << type.toStdString();
    }
    struct Row { const char* extension; const char* type; };
    const Row rows[] = {
        {".azw3", "application/x-mobi8-ebook"},
        {".azw3", "application/vnd.amazon.mobi8-ebook"},
        {".mobi", "application/x-mobipocket-ebook"},
        {".azw", "application/x-mobipocket-ebook"},
        {".cbr", "application/vnd.comicbook-rar"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_TRUE(AppFileTypes::knownMimeTypes(QLatin1String(r.extension)).value_or(QStringList()).contains(QLatin1String(r.type)));
        EXPECT_TRUE(types.contains(QLatin1String(r.type)));
    }
    EXPECT_FALSE(AppFileTypes::knownMimeTypes(QStringLiteral(".rtfd"))) << "a folder: no glob names it";
}

TEST(DesktopRegistration, TheDesktopToolsAcceptTheEntryAndThePackage)
{
    Installed installed;
    const ToolResult validated = runTool(QStringLiteral("desktop-file-validate"),
                                         {installed.share() + QStringLiteral("/applications/quernfield.folvane.desktop")});
    EXPECT_TRUE(validated.succeeded()) << validated.errorText.toStdString() << validated.standardOutput.toStdString()
                                       << validated.standardError.toStdString();
    const QHash<QString, QString> dataDirs{{QStringLiteral("XDG_DATA_DIRS"), installed.share() + QStringLiteral(":/usr/share")}};
    const ToolResult updated =
        runTool(QStringLiteral("update-mime-database"), {installed.share() + QStringLiteral("/mime")}, dataDirs);
    EXPECT_TRUE(updated.succeeded()) << updated.standardError.toStdString();
    EXPECT_TRUE(updated.standardError.isEmpty()) << "no complaint about the package: " << updated.standardError.toStdString();

    // A MIME database reads the system's data dirs once: ask a child.
    const ToolResult child = runTool(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--gtest_filter=DesktopRegistrationChild.TheInstalledPackageNamesTheTypes")},
                                     {{QStringLiteral("XDG_DATA_DIRS"), installed.share() + QStringLiteral(":/usr/share")},
                                      {QStringLiteral("XDG_DATA_HOME"), installed.prefix.path() + QStringLiteral("/none")},
                                      {QStringLiteral("FV_MIME_CHILD"), QStringLiteral("1")},
                                      {QStringLiteral("FV_MIME_EXPECT"), expectedTypes().join(u';')}});
    EXPECT_TRUE(child.succeeded()) << child.standardOutput.toStdString();
    EXPECT_TRUE(child.standardOutput.contains("[  PASSED  ] 1 test")) << child.standardOutput.toStdString();
}

// Open With: on this machine's database, and on databases where only e-book
// software (or only the system) names ".azw3", the desktop's look-up of the
// type a file manager gives each Kindle and comic file offers Folvane.
TEST(DesktopRegistration, OpenWithOffersFolvaneForKindleFilesWhoeverNamesTheirType)
{
    struct Row { const char* why; const char* azw3Type; bool systemData; const char* files; };
    const Row rows[] = {
        {"this machine's database", nullptr, true, "book.azw3;book.mobi;book.azw;book.cbz;book.epub"},
        {"e-book software's name only", "application/x-mobi8-ebook", false, "book.azw3;book.mobi;book.azw"},
        {"the system database's name only", "application/vnd.amazon.mobi8-ebook", false, "book.azw3;book.mobi;book.azw"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Installed installed;
        if (r.azw3Type)
            installed.addPackage(QStringLiteral("ebook-software.xml"), ebookSoftwarePackage(r.azw3Type));
        installed.update();
        const QString dataDirs = installed.share() + (r.systemData ? QStringLiteral(":/usr/share") : QString());
        const ToolResult child = installed.runChild(QStringLiteral("DesktopRegistrationChild.OpenWith*"), dataDirs,
                                                    {{QStringLiteral("FV_MIME_FILES"), QLatin1String(r.files)}});
        EXPECT_TRUE(child.succeeded()) << child.standardOutput.toStdString();
        EXPECT_TRUE(child.standardOutput.contains("[  PASSED  ] 1 test")) << child.standardOutput.toStdString();
    }
}

// Runs only in the child above: every type the MIME database may give each
// file is one whose registered applications include Folvane's entry.
TEST(DesktopRegistrationChild, OpenWithListsFolvane)
{
    if (!qEnvironmentVariableIsSet("FV_MIME_FILES"))
        GTEST_SKIP() << "runs in the child of OpenWithOffersFolvaneForKindleFilesWhoeverNamesTheirType";
    const QMimeDatabase database;
    for (const QString& file : qEnvironmentVariable("FV_MIME_FILES").split(u';')) {
        const QList<QMimeType> candidates = database.mimeTypesForFileName(file);
        ASSERT_FALSE(candidates.isEmpty()) << file.toStdString();
        for (const QMimeType& type : candidates) {
            SCOPED_TRACE(QString(file + QStringLiteral(" as ") + type.name()).toStdString());
            const ToolResult apps = runTool(QStringLiteral("gio"), {QStringLiteral("mime"), type.name()});
            EXPECT_TRUE(apps.succeeded()) << apps.standardError.toStdString();
            const QByteArray listed = apps.standardOutput.mid(apps.standardOutput.indexOf("Registered applications:"));
            EXPECT_TRUE(listed.contains("\tquernfield.folvane.desktop\n")) << apps.standardOutput.toStdString();
        }
    }
}

// Runs only in the child above, whose data dirs hold the installed package.
TEST(DesktopRegistrationChild, TheInstalledPackageNamesTheTypes)
{
    if (!qEnvironmentVariableIsSet("FV_MIME_CHILD"))
        GTEST_SKIP() << "runs in the child of TheDesktopToolsAcceptTheEntryAndThePackage";
    const QMimeDatabase database;
    const QStringList expected = qEnvironmentVariable("FV_MIME_EXPECT").split(u';');
    ASSERT_EQ(expected.size(), std::ssize(kSamples));
    for (const QString& pair : expected) {
        SCOPED_TRACE(pair.toStdString());
        const QString file = pair.section(u'=', 0, 0);
        EXPECT_EQ(database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name(), pair.section(u'=', 1));
    }
    EXPECT_TRUE(database.mimeTypeForName(QStringLiteral("application/x-folvane-library"))
                    .inherits(QStringLiteral("application/vnd.sqlite3")));
}
