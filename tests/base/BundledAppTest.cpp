/*
 * Exercises the application object's identity, its registration as the shared instance, and its
 * search for resources, languages, icons and user folders. Nearly all of the folder tests steer
 * the code through environment variables: a scoped helper points FOLVANE_RESOURCES or the home at
 * a temporary folder, and the application object is then asked for paths below it. The environment
 * and the current folder belong to the whole process, so a test that changes them must put them
 * back before the next one looks anything up.
 */
#include "AppBaseTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "core/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <string_view>

using ZNTApplicationLib::ZNTBundledApp;

TEST(BundledApp, IdentityIsFixedAndPackageInfoArrivesWithOpen)
{
    ZNTBundledApp app;
    EXPECT_EQ(app.bundleName(), QStringLiteral("Folvane"));
    EXPECT_EQ(app.bundleIdentifier(), QStringLiteral("quernfield.folvane"));
    EXPECT_EQ(app.bundleIconTypes(), QStringList({"png", "jpg", "bmp"}));
    EXPECT_EQ(app.bundleType(), QString());
    EXPECT_EQ(app.bundleCreator(), QString());

    // The handler copies the type at the moment it runs. Finding "APPL" there shows that the
    // package info is filled in before the handler is called, not merely by the time Event_Open
    // returns.
    QString typeSeenByOpen;
    app.openHandler = [&] { typeSeenByOpen = app.bundleType(); };
    app.Event_Open();
    EXPECT_EQ(typeSeenByOpen, QStringLiteral("APPL"));
    EXPECT_EQ(app.bundleCreator(), QStringLiteral("????"));
}

TEST(BundledApp, FirstInstanceIsTheSharedOneWhileItLives)
{
    // Remembered so that the last check can show that destroying the local objects brings back the
    // same shared object as before.
    ZNTBundledApp* before = &ZNTBundledApp::shared();
    {
        ZNTBundledApp app;
        if (before != &app) { // no other application object registered
            EXPECT_EQ(&ZNTBundledApp::shared(), &app);
        }
        // A later object must not take over the shared role while an earlier one is alive.
        ZNTBundledApp second;
        EXPECT_NE(&ZNTBundledApp::shared(), &second);
    }
    EXPECT_EQ(&ZNTBundledApp::shared(), before);
}

namespace {

// Runs look-up with FOLVANE_RESOURCES unset, then puts it back.
template <typename LookUp>
FolderItem withoutTheVariable(LookUp lookUp)
{
    // An unset variable and one set to nothing both read back as an empty value, so this flag is
    // what keeps the restore from creating a variable that was not there.
    const bool wasSet = qEnvironmentVariableIsSet("FOLVANE_RESOURCES");
    const QByteArray previousValue = qgetenv("FOLVANE_RESOURCES");
    qunsetenv("FOLVANE_RESOURCES");
    // The look-up has to finish before the variable is put back, or it would see the old value
    // again.
    const FolderItem found = lookUp();
    if (wasSet)
        qputenv("FOLVANE_RESOURCES", previousValue);
    return found;
}

} // namespace

TEST(BundledApp, ResourceFolderComesFromTheVariableOrBesideTheProgramNeverTheCurrentFolder)
{
    // The candidate is worked out from the program's folder: /opt/folvane/bin goes up to
    // /opt/folvane, then down to share/folvane/resources.
    EXPECT_EQ(ZNTBundledApp::resourceFolderCandidates(QStringLiteral("/opt/folvane/bin")),
              QStringList({"/opt/folvane/share/folvane/resources"}))
        << "an installed program: no build's record beside it";
    // A relative program folder would depend on the current folder, so it yields no candidate.
    EXPECT_TRUE(ZNTBundledApp::resourceFolderCandidates(QStringLiteral("bin")).isEmpty());

    // One object serves all three blocks and must answer differently in each, so the folder cannot
    // be fixed at construction or after the first call.
    ZNTBundledApp app;
    {
        TestResources resources;
        EXPECT_EQ(app.resourceFolder().path(), resources.path());
    }
    {
        // A relative value is refused outright. The look-up does not go on to the build's record,
        // although the next block shows that the record can be found from this program.
        ScopedEnv relative("FOLVANE_RESOURCES", "resources");
        EXPECT_TRUE(app.resourceFolder().isNull());
    }
    {
        // Without the variable this test program, in the bin/ folder of a
        // build that may lie anywhere, finds the source tree's resources
        // through its build's record, whatever the current folder holds.
        QTemporaryDir elsewhere;
        // A decoy: a search relative to the current folder would find this resources folder,
        // complete with a language folder.
        QDir().mkpath(elsewhere.path() + QStringLiteral("/resources/en.lproj"));
        const QString previousFolder = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        const FolderItem found = withoutTheVariable([&] { return app.resourceFolder(); });
        // Restored before the temporary folder is removed at the end of the block, so the process
        // is not left in a deleted directory.
        QDir::setCurrent(previousFolder);
        // Canonical paths are compared because the two sides may spell the same folder
        // differently, for instance through a symbolic link.
        EXPECT_EQ(QFileInfo(found.path()).canonicalFilePath(),
                  QFileInfo(QStringLiteral(FV_SOURCE_DIR "/resources")).canonicalFilePath());
        EXPECT_FALSE(found.path().startsWith(elsewhere.path()));
    }
}

// A program in <prefix>/bin: the installed folder first, then the one its
// build recorded beside it; the record read as one absolute path.
TEST(BundledApp, ResourceFolderIsTheInstalledOneElseTheOneTheBuildRecorded)
{
    struct Row {
        const char* why;
        bool installed;                              // <prefix>/share/folvane/resources exists
        const char* record;                          // the record's bytes ("%s": the recorded folder); none: no record
        bool recordedExists;
        const char* expected;                        // "installed", "recorded" or "" (none)
    };
    const Row rows[] = {
        {"only the build's record", false, "%s\n", true, "recorded"},
        {"the installed folder comes first", true, "%s\n", true, "installed"},
        {"installed, no record", true, nullptr, false, "installed"},
        {"the recorded folder is gone", false, "%s\n", false, ""},
        {"a record without its line end, with spaces", false, "  %s  ", true, "recorded"},
        {"only the first line counts", false, "%s\n/elsewhere\n", true, "recorded"},
        {"a relative record names nothing", false, "resources\n", true, ""},
        {"an empty record", false, "", true, ""},
        {"neither", false, nullptr, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new prefix for each row, so no folder or record from an earlier row can satisfy a
        // later one.
        QTemporaryDir prefix;
        const QString bin = prefix.path() + QStringLiteral("/bin");
        const QString installed = prefix.path() + QStringLiteral("/share/folvane/resources");
        const QString recorded = prefix.path() + QStringLiteral("/source/resources");
        QDir().mkpath(bin);
        if (row.installed)
            QDir().mkpath(installed);
        if (row.recordedExists)
            QDir().mkpath(recorded);
        // A null record writes no file, while an empty string writes an empty one; the table has a
        // row for each. Elsewhere "%s" becomes this row's recorded folder, which is known only
        // now.
        if (row.record)
            writeFile(bin + QStringLiteral("/folvane-build-resources"),
                      QByteArray(row.record).replace("%s", recorded.toUtf8()));

        // The variable outranks both folders, so one inherited from the caller's environment would
        // hide what the row tests.
        const FolderItem found = withoutTheVariable([&] { return findResourceFolder(bin); });
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        const QString expected = row.expected == std::string_view("installed") ? installed
                               : row.expected == std::string_view("recorded")  ? recorded
                                                                               : QString();
        EXPECT_EQ(found.path(), expected);

        // The variable names the folder whatever lies beside the program.
        TestResources overridden;
        EXPECT_EQ(findResourceFolder(bin).path(), overridden.path());
    }
}

TEST(BundledApp, ResourcesAreFoundByNameTypeAndSubFolder)
{
    // The resource folder lies in a folder of its own, beside a file that a
    // name leaving the resource folder would reach.
    QTemporaryDir base;
    writeFile(base.path() + QStringLiteral("/escape"), "outside");
    QDir().mkpath(base.path() + QStringLiteral("/etc"));
    writeFile(base.path() + QStringLiteral("/etc/passwd"), "outside");
    // The root lies two levels below the temporary folder, so "../../escape" leads to the real
    // file base/escape and "../../etc" with "passwd" to base/etc/passwd. Because those files
    // exist, a null result shows that the name was refused, not that nothing was there.
    struct Resources {
        QString root;
        void add(const QString& rel, const QByteArray& bytes) const { writeFile(root + QLatin1Char('/') + rel, bytes); }
    } r{base.path() + QStringLiteral("/res/sub")};
    ScopedEnv env("FOLVANE_RESOURCES", r.root.toUtf8());
    r.add(QStringLiteral("unar"), "tool");
    r.add(QStringLiteral("FolvaneDB.sql"), "create table x(a);");
    r.add(QStringLiteral("DejaVu/bin/djvused"), "tool");
    r.add(QStringLiteral("en.lproj/help.html"), "<p>help</p>");
    r.add(QStringLiteral("fr.lproj/help.html"), "<p>aide</p>");
    const QString root = r.root;

    ZNTBundledApp app;
    // No fr-FR folder exists, so the preferred language has to be shortened to fr to reach
    // fr.lproj.
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr-FR")});
    struct Row { const char* why; const char* name; const char* type; const char* sub; const char* expected; };
    const Row rows[] = {
        {"a tool: empty type, the whole name", "unar", "", "", "unar"},
        {"name and type", "FolvaneDB", "sql", "", "FolvaneDB.sql"},
        {"a sub-folder of two levels", "djvused", "", "DejaVu/bin", "DejaVu/bin/djvused"},
        {"not among the resources", "lsar", "", "", nullptr},
        {"the wrong type", "FolvaneDB", "txt", "", nullptr},
        {"a folder", "DejaVu", "", "", "DejaVu"},
        {"only in a language folder: the preferred one", "help", "html", "", "fr.lproj/help.html"},
        {"a name that leaves the folder", "../../escape", "", "", nullptr},
        {"a sub-folder that leaves the folder", "passwd", "", "../../etc", nullptr},
        {"an absolute name", "/etc/passwd", "", "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const FolderItem item = app.resource(QString::fromUtf8(row.name), QString::fromUtf8(row.type), QString::fromUtf8(row.sub));
        // A null expectation means that no item may be found; otherwise the path must match in
        // full, which also shows which language folder was chosen.
        if (row.expected)
            EXPECT_EQ(item.path(), root + QLatin1Char('/') + QString::fromUtf8(row.expected));
        else
            EXPECT_TRUE(item.isNull()) << qPrintable(item.path());
    }

    EXPECT_EQ(app.textualResource(QStringLiteral("FolvaneDB"), QStringLiteral("sql"), QString()),
              QStringLiteral("create table x(a);"));
    EXPECT_EQ(app.textualResource(QStringLiteral("missing"), QStringLiteral("sql"), QString()), QString());

    // With no German folder, the general look-up falls back to English. The look-up for a named
    // language does not: asking for "de" gives nothing, though "fr_CA" may still be shortened to
    // "fr".
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("de")});
    EXPECT_EQ(app.resource(QStringLiteral("help"), QStringLiteral("html"), QString()).path(),
              root + QStringLiteral("/en.lproj/help.html"));
    EXPECT_TRUE(app.resourceLocalized(QStringLiteral("help"), QStringLiteral("html"), QString(), QStringLiteral("de")).isNull());
    EXPECT_EQ(app.resourceLocalized(QStringLiteral("help"), QStringLiteral("html"), QString(), QStringLiteral("fr_CA")).path(),
              root + QStringLiteral("/fr.lproj/help.html"));
}

TEST(BundledApp, LanguageFoldersAndTheirFallBack)
{
    TestResources r;
    r.addFolder(QStringLiteral("en.lproj"));
    r.addFolder(QStringLiteral("pt-BR.lproj"));
    r.addFolder(QStringLiteral("fr.lproj"));
    r.add(QStringLiteral("de.lproj"), "a file, not a language folder");
    const QString root = r.path();

    ZNTBundledApp app;
    // The names come back sorted, not in order of creation, and without the .lproj ending; the
    // plain file de.lproj is left out.
    EXPECT_EQ(app.availableLocalizations(), QStringList({"en", "fr", "pt-BR"}));
    struct Row { const char* language; const char* folder; };
    // Case is ignored, an underscore counts as a hyphen, and a region may be dropped: "fr-CA"
    // finds fr.lproj. The reverse does not hold, so "pt" does not find pt-BR.lproj. An empty
    // folder here means the resource root itself, which is the answer when no language matches.
    const Row rows[] = {
        {"fr", "/fr.lproj"}, {"FR", "/fr.lproj"}, {"fr-CA", "/fr.lproj"}, {"pt_BR", "/pt-BR.lproj"},
        {"pt", ""}, {"de", ""}, {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        EXPECT_EQ(app.resourceFolderLocalized(QString::fromUtf8(row.language)).path(), root + QString::fromUtf8(row.folder));
    }

    // Points the variable at a second folder while the first still exists; the same object must
    // now report no languages, so the earlier list may not be kept.
    TestResources empty;
    EXPECT_TRUE(app.availableLocalizations().isEmpty());
}

TEST(BundledApp, IconIsThePngWhenThereIsOne)
{
    TestResources r;
    ZNTBundledApp app;
    // With no icon file present the result is a null item.
    EXPECT_TRUE(app.bundleIconFile().isNull());
    r.add(QStringLiteral("Folvane.bmp"), "BM");
    EXPECT_EQ(app.bundleIconFile().name(), QStringLiteral("Folvane.bmp"));
    // Files added after the first look-up must count, so the bitmap found above may not be
    // remembered. Once all three types exist, the PNG wins.
    r.add(QStringLiteral("Folvane.jpg"), "jpg");
    r.add(QStringLiteral("Folvane.png"), "png");
    EXPECT_EQ(app.bundleIconFile().name(), QStringLiteral("Folvane.png"));
}

TEST(BundledApp, UserFoldersFollowTheXdgSettings)
{
    // Declared before the application object so that the temporary home is in place when paths are
    // first read, and is destroyed after it, once pending settings writes are done.
    FreshHome home;
    ZNTBundledApp app;
    EXPECT_EQ(app.preferencesFolder().path(), home.configFolder());
    EXPECT_EQ(app.userDocumentsFolder().path(), home.path() + QStringLiteral("/Documents"));
}
