// The citation engine's style listing: how a line becomes a style, and how
// the engine is run (once, on a worker, with a time-out, never a shell, and
// only when the listing is asked for: a menu of styles only waits for it).
#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/OptionKey.h"
#include "support/TestSupport.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/CitationStyles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Joins each style as identifier|name, so that {"apa|APA"} is enough to check both fields and
// their order, and a failed comparison prints readable text.
QStringList styleTexts(const QList<CitationStyle>& styles)
{
    QStringList out;
    for (const CitationStyle& s : styles)
        out.append(s.identifier + QLatin1Char('|') + s.name);
    return out;
}

// Fake engines written at test time, named by FOLVANE_CITATION_ENGINE.
class FakeEngine : public ::testing::Test {
protected:
    // The styles object is shared by the whole process, so it is reset on both sides of each test;
    // otherwise a listing kept by one test would answer the next without a run.
    void SetUp() override { CitationStyles::shared().testOnlyReset(); }
    void TearDown() override
    {
        CitationStyles::shared().testOnlyReset();
        qunsetenv("FOLVANE_CITATION_ENGINE");
    }
    // Writes a shell script as the engine in its own folder and points the environment variable at
    // it. The last call wins, and the script has to be marked executable before anything starts
    // it.
    QString engine(const QString& folderName, const QByteArray& script)
    {
        const QString folder = dir.path() + QLatin1Char('/') + folderName;
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/FolvaneCitationEngine");
        writeFile(path, "#!/bin/sh\n" + script);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("FOLVANE_CITATION_ENGINE", path.toUtf8());
        return path;
    }
    QString runsFile() const { return dir.path() + QStringLiteral("/runs"); }
    // Shell line that appends one line to the runs file each time the script starts. It goes first
    // in a script, so that a run that later exits with an error is counted too.
    QByteArray countRun() const { return "echo run >> '" + runsFile().toUtf8() + "'\n"; }
    int runs() const { return readFile(runsFile()).count('\n'); }
    // Waits with the event loop turning, for at most 10 seconds. It tells only that a listing is
    // kept, so a run that fails uses up the whole wait and gives false.
    static bool waitListed()
    {
        return QTest::qWaitFor([] { return CitationStyles::shared().listed().has_value(); }, 10000);
    }
    // Each test gets a new fixture and so a new folder, which is why the count of runs starts from
    // nothing; the folder is removed with the fixture.
    QTemporaryDir dir;
};

// A shell that answers nothing but its notification centre, where it listens to itself. Entry i of
// names belongs to entry i of data.
class RecordingShell : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    RecordingShell() { centre.add(this); }
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return &centre; }
    AppPreference* preferences() override { return nullptr; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return nullptr; }
    FolderItem documentsFolder() override { return {}; }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef&) override { return false; }
    bool WebServerStop() override { return false; }
    bool WebServerActive() override { return false; }
    bool handleNotification(const QString& name, const QVariant&, const QVariant& data) override
    {
        names.append(name);
        // The parameter hides the member of the same name, hence this->.
        this->data.append(data);
        return true;
    }
    ZNTCoreNotificationLib::ZNTNotificationCenter centre;
    QStringList names;
    QVariantList data;
};

} // namespace

TEST(CitationStyles, ReadsNameAndIdentifierFromEachLine)
{
    struct Row {
        const char* why;
        const char* listing;
        QStringList styles;
    };
    // A style needs both values from one line, and fields are parted by tabs only. "Name:APA
    // Identifier:apa" is therefore one field with no identifier of its own, and gives no style. A
    // value ends at the next colon, so "Chicago: Notes" becomes "Chicago".
    const Row rows[] = {
        {"name, identifier, version", "Name:APA\tIdentifier:apa\tVers:7\n", {"apa|APA"}},
        {"identifier first", "Identifier:apa\tName:APA\n", {"apa|APA"}},
        {"only a name", "Name:APA\n", {}},
        {"not completed from the next line", "Name:APA\nIdentifier:apa\n", {}},
        {"the later identifier", "Identifier:one\tIdentifier:two\tName:N\n", {"two|N"}},
        {"empty values", "Name:\tIdentifier:\n", {}},
        {"a colon in a name cuts it", "Name:Chicago: Notes\tIdentifier:chicago\n", {"chicago|Chicago"}},
        {"keys in any case", "NAME:MLA\tiDeNtIfIeR:mla\n", {"mla|MLA"}},
        {"empty output", "", {}},
        {"no tabs", "Name:APA Identifier:apa\n", {}},
        {"two lines", "Name:A\tIdentifier:a\nName:B\tIdentifier:b\n", {"a|A", "b|B"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(styleTexts(CitationStyles::parseListing(QByteArray(r.listing))), r.styles);
    }
}

TEST_F(FakeEngine, OneRunServesEveryCallAndFillsTheGivenItemWithoutWaiting)
{
    engine(QStringLiteral("engine"), countRun() + "printf 'Name:APA\\tIdentifier:apa\\tVers:7\\nName:MLA\\tIdentifier:mla\\n'\n");
    const MenuItemRef given = MenuItem::create(QStringLiteral("References"));
    // A child that is there beforehand shows that styles are appended after what the item holds
    // and do not replace it.
    given->append(MenuItem::create(QStringLiteral("kept")));
    const MenuItemRef returned = AppMenuResources::menuCitations(given);
    const MenuItemRef fresh = AppMenuResources::menuCitations(MenuItemRef());
    EXPECT_EQ(returned, given);
    EXPECT_EQ(given->count(), 1) << "the call does not wait for the engine";
    EXPECT_EQ(fresh->text, QStringLiteral("List Of References From Selection With Style"));
    EXPECT_FALSE(CitationStyles::shared().isRunning()) << "a menu of styles runs no engine by itself";
    EXPECT_EQ(CitationStyles::shared().runCount(), 0);
    CitationStyles::shared().listAhead();
    // The second call comes while the first run is still going or already listed, and must not
    // start another.
    CitationStyles::shared().listAhead();
    ASSERT_TRUE(waitListed());
    // Gives callbacks that are still queued a turn before the children are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs(), 1) << "two calls, one run";
    // The kept child plus APA and MLA.
    ASSERT_EQ(given->count(), 3);
    EXPECT_EQ(given->child(0)->text, QStringLiteral("kept"));
    EXPECT_EQ(given->child(1)->text, QStringLiteral("APA"));
    EXPECT_EQ(given->child(1)->tag.toString(), QStringLiteral("apa"));
    EXPECT_EQ(fresh->count(), 2);
    EXPECT_TRUE(fresh->enabled);

    // Later calls build from the kept listing, at once.
    AppMenuResources::menuCitations(given);
    // Three children plus two styles. No events are processed between the call and this check, so
    // the styles must have been added inside the call.
    EXPECT_EQ(given->count(), 5) << "twice on one item lists every style twice";
    EXPECT_EQ(runs(), 1);

    // Choosing a style posts one notification with the Option key's state.
    RecordingShell shell;
    // install hands back the shell it replaces. That one is put back before the ASSERT below,
    // which may leave the test early while the installed shell is a local object.
    AppShell* before = AppShell::install(&shell);
    ZNTPlatform::testOnlySetOptionKeyDown(true);
    // Child 2 is MLA, after "kept" and APA, so the pair below must carry "mla" on its left and the
    // forced Option state on its right.
    EXPECT_TRUE(given->child(2)->actionHandler(*given->child(2)));
    ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
    AppShell::install(before);
    ASSERT_EQ(shell.names, QStringList{"refsListCreationRequired"});
    const Pair pair = shell.data.first().value<Pair>();
    EXPECT_EQ(pair.left.toString(), QStringLiteral("mla"));
    EXPECT_EQ(pair.right.toBool(), true);
}

TEST_F(FakeEngine, AFailedRunIsTriedAgainByTheNextCall)
{
    const QString flag = dir.path() + QStringLiteral("/second");
    // The first run finds no flag file, creates it and exits with 1; the second finds it and
    // prints a style. One script thus gives a failure followed by a success.
    engine(QStringLiteral("engine"), countRun() + "if [ -e '" + flag.toUtf8() + "' ]; then printf 'Name:A\\tIdentifier:a\\n'; exit 0; fi\n"
                                     "touch '" + flag.toUtf8() + "'; exit 1\n");
    const MenuItemRef item = AppMenuResources::menuCitations(MenuItemRef());
    CitationStyles::shared().listAhead();
    // Waits for the end of the run and not for a listing, because a failed run leaves none.
    EXPECT_TRUE(QTest::qWaitFor([] { return !CitationStyles::shared().isRunning(); }, 10000));
    EXPECT_FALSE(CitationStyles::shared().listed());
    EXPECT_EQ(item->count(), 0);
    EXPECT_TRUE(item->enabled) << "never disabled";
    const MenuItemRef again = AppMenuResources::menuCitations(MenuItemRef());
    // Nothing is listed and nothing is running, so this starts the second run, which serves both
    // the new item and the one left waiting by the failure.
    CitationStyles::shared().listAhead();
    ASSERT_TRUE(waitListed());
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(again->count(), 1);
    EXPECT_EQ(item->count(), 1) << "the first item waited for the good run";
}

TEST_F(FakeEngine, AHangingEngineIsStoppedByTheTimeOut)
{
    // exec puts sleep in the place of the shell, so stopping the engine's process stops the sleep
    // itself and leaves no child behind.
    engine(QStringLiteral("engine"), "exec sleep 30\n");
    CitationStyles::shared().testOnlySetTimeout(300);
    const MenuItemRef item = AppMenuResources::menuCitations(MenuItemRef());
    CitationStyles::shared().listAhead();
    EXPECT_TRUE(CitationStyles::shared().isRunning()) << "the call never waits on the engine";
    // The script sleeps for 30 seconds and the wait lasts 10, so the run can end in time only by
    // being stopped.
    EXPECT_TRUE(QTest::qWaitFor([] { return !CitationStyles::shared().isRunning(); }, 10000));
    EXPECT_FALSE(CitationStyles::shared().listed());
    EXPECT_EQ(item->count(), 0);
}

TEST_F(FakeEngine, AnEngineInAFolderWithShellCharactersRunsAndNothingElse)
{
    // The folder name holds a space, double quotes and a command substitution. A shell given this
    // path would split it or run touch, leaving a file named x in the current folder.
    const QString path = engine(QStringLiteral("a \"$(touch x)\""), "printf 'Name:A\\tIdentifier:a\\n'\n");
    const QString cwd = QDir::currentPath();
    // Moves into the temporary folder so that a stray x would land there. The old folder is
    // restored before the ASSERT, which could otherwise return with the process still moved.
    QDir::setCurrent(dir.path());
    AppMenuResources::menuCitations(MenuItemRef());
    CitationStyles::shared().listAhead();
    const bool listed = waitListed();
    QDir::setCurrent(cwd);
    ASSERT_TRUE(listed) << qPrintable(path);
    EXPECT_EQ(CitationStyles::shared().listed()->size(), 1);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/x")));
    EXPECT_FALSE(QFile::exists(cwd + QStringLiteral("/x")));
}

TEST_F(FakeEngine, WithoutAnEngineNothingIsAppended)
{
    qputenv("FOLVANE_CITATION_ENGINE", (dir.path() + QStringLiteral("/missing")).toUtf8());
    const MenuItemRef item = AppMenuResources::menuCitations(MenuItemRef());
    CitationStyles::shared().listAhead();
    // Checked straight after the call: with no file at the path, no run is left going.
    EXPECT_FALSE(CitationStyles::shared().isRunning());
    EXPECT_EQ(item->count(), 0);
    EXPECT_TRUE(item->enabled);
}

// Who asks how: whenListed starts a run, onceListed only waits for one, and
// listAhead starts one unless the styles are listed or a run is going.
TEST_F(FakeEngine, OnlyWhenListedAndListAheadStartARun)
{
    engine(QStringLiteral("engine"), countRun() + "printf 'Name:A\\tIdentifier:a\\n'\n");
    CitationStyles& styles = CitationStyles::shared();
    QStringList heard;
    // Makes a callback that records who was answered and with which styles. It keeps a reference
    // to heard, so heard must outlive the callbacks.
    const auto note = [&heard](const char* who) {
        return [&heard, who](const QList<CitationStyle>& listed) {
            heard.append(QString::fromLatin1(who) + QLatin1Char(':') + styleTexts(listed).join(QLatin1Char(',')));
        };
    };
    styles.onceListed(nullptr, note("waiting"));
    // Lets queued work through first, so that a run or an answer set off by onceListed would show
    // in the checks below.
    deliverQueued();
    EXPECT_FALSE(styles.isRunning());
    EXPECT_EQ(styles.runCount(), 0);
    EXPECT_TRUE(heard.isEmpty());

    styles.whenListed(nullptr, note("asking"));
    EXPECT_EQ(styles.runCount(), 1);
    styles.listAhead();
    EXPECT_EQ(styles.runCount(), 1) << "a run is going";
    ASSERT_TRUE(waitListed());
    QCoreApplication::processEvents();
    // The run started by "asking" also answers "waiting", which registered earlier and so comes
    // first.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("waiting:a|A"), QStringLiteral("asking:a|A")}));

    styles.listAhead();
    styles.onceListed(nullptr, note("late"));
    EXPECT_EQ(styles.runCount(), 1) << "listed: no run again";
    // No events are processed after onceListed, so the callback must have run inside the call.
    EXPECT_EQ(heard.last(), QStringLiteral("late:a|A")) << "answered at once";
    EXPECT_EQ(runs(), 1);
}
