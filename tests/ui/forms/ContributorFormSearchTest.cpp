// The contributor form's options menu and web searches, offscreen: the
// menu's entries and tags; the encyclopedia page posted with the Alt state
// (none found: nothing); the web search's quoted name; the background
// searches on a copy carrying the typed name (the results window applies to
// the copy, Cancel leaves the record; nothing found: no window; one at a
// time; a popover stays open until one ends); the author look-ups filling
// description, web page and portrait (a name the services do not know
// changes nothing); and a look-up overtaken by another contributor or by
// the close fills nothing.
#include "ui/forms/BookContributorView.h"

#include "AuthorServicesStandIn.h"
#include "FormsLibrarySupport.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "support/DialogAnswerer.h"
#include "support/PrintQString.h"
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/ContributorWebLookup.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/WebResultsViews.h"
#include "websearch/RemoteSearchTestSupport.h"
#include "websearch/UnreachableStandIn.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using Answer = StandInServer::Answer;

namespace {

// The results window's panel, installed while it lives: it remembers the
// target it was given and, once shown, applies a description to it as the
// real panel would ("contributorChanged" with the target), then closes its
// window.
class ApplyingResultsViews : public WebResultsViews {
public:
    // Installing returns the views that were in place, and the destructor puts them back, so a
    // test holds this object in a local variable for as long as the form may ask for a results
    // window.
    ApplyingResultsViews() : mReplaced(install(this)) {}
    ~ApplyingResultsViews() override { install(mReplaced); }
    QWidget* newMetadataView(bool) override
    {
        // Counted at creation, so a test can tell that one window came and, after a search without
        // results, that no second one did.
        ++shown;
        auto* panel = new QWidget;
        panel->resize(660, 534);
        // The zero timer fires after control is back in the event loop, when the caller has the
        // panel and has named its target. The panel is the timer's context, so a panel destroyed
        // earlier cancels the call. The lambda uses this object as well, which must therefore
        // outlive it.
        QTimer::singleShot(0, panel, [this, panel] {
            // A target that is empty or of another type is left alone, and the window still
            // closes.
            if (const auto target = variantObject<AppBookContributor>(mTarget)) {
                target->description = QStringLiteral("Applied from the web.");
                // The description is written before the message goes out, because whoever hears it
                // reads the target as it then is. The pair holds the target on the left and
                // nothing on the right: no picture comes with it.
                if (AppShell::instance())
                    AppShell::instance()->notificationCenter()->notify(QStringLiteral("contributorChanged"), QVariant(),
                                                                       Pair(mTarget, QVariant()).toVariant());
            }
            panel->window()->close();
        });
        return panel;
    }
    // Kept in a member and read when the timer fires, so it does not matter that the target is
    // given after the panel was made.
    void setActiveTarget(QWidget*, const QVariant& target) override { mTarget = target; }
    void displayCoversFound(QWidget*, const QList<QImage>&) override {}
    void displayDataFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&, bool) override {}
    void displayItemsFound(QWidget*, const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>&) override {}
    QWidget* newBuyingView() override { return nullptr; }
    void displayOffersFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&) override {}

    int shown = 0;

private:
    QVariant mTarget;
    // Not owned: the destructor installs it again and never deletes it.
    WebResultsViews* mReplaced;
};

class ContributorFormSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This contributor lives in memory and is not stored in the library. Its name and the
        // description "Kept." are what later checks compare with to show that the record was left
        // alone.
        contributor = std::make_shared<AppBookContributor>(QStringLiteral("Ann Lee"));
        contributor->description = QStringLiteral("Kept.");
        form = new BookContributorView(library.db);
        form->setCurrentContributor(contributor);
        form->show();
        // A fatal failure here makes gtest skip the test body, which would otherwise type into a
        // window that is not there. TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // A test starts once the form has no work pending, so nothing left from showing the
        // contributor can land on top of what the test types.
        QTRY_VERIFY_WITH_TIMEOUT(!form->workPending(), 10000);
    }
    void TearDown() override
    {
        // The override is static and outlives the form. Without this reset the Alt state of one
        // test would carry over into the next.
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        // The form goes while the library and the shell, members of this class, still exist. The
        // wait comes after it, so that no look-up worker runs on into the next test.
        delete form;
        EXPECT_TRUE(ContributorWebLookup::testOnlyWaitForWorkers(20000));
    }

    // The menu's action of tag.
    QAction* entry(const char* tag) const
    {
        // Separators carry an empty tag, so asking for "" would give the first separator and not a
        // missing entry.
        for (QAction* action : form->ZNTButtonOptions()->menu()->actions())
            if (action->data().toString() == QLatin1String(tag))
                return action;
        // The failure is recorded and null returned. The form's handler accepts null and does
        // nothing, so choose() on a missing entry fails the test without a crash.
        ADD_FAILURE() << "no entry " << tag;
        return nullptr;
    }
    // The handler is called directly, so no menu has to be opened and clicked.
    void choose(const char* tag) { form->ZNTButtonOptions_Action(entry(tag)); }
    void type(const QString& name)
    {
        // With the old name selected the first key replaces it. An empty name sends no key at all,
        // which is why it needs the separate clear below.
        form->TextTitle()->selectAll();
        QTest::keyClicks(form->TextTitle(), name);
        if (name.isEmpty())
            form->TextTitle()->clear();
    }
    // Runs a look-up command to its end.
    void lookUp(const QString& tag)
    {
        // Called past the menu, because the author look-up tags are not among its nine entries and
        // entry() would report them missing.
        form->p_searchOnCloud(tag);
        QTRY_VERIFY_WITH_TIMEOUT(!form->webLookup()->isRunning(), 30000);
        deliverQueued();                             // the look-up's posts land
    }
    QString description() const { return form->TextSynopsis()->TextEditor()->toPlainText(); }
    // Label and address are joined in one text, such as "GoodReads|" followed by the address, so
    // one comparison covers both. "none" means that the label shows no page.
    QString page() const
    {
        const DBLocationRef location = form->LabelWeb1()->location();
        return location ? location->label() + u'|' + QString::fromUtf8(location->content().value_or(QByteArray())) : QStringLiteral("none");
    }
    QList<QuietShell::Post> posted() const { return shell.posts; }

    QuietShell shell{QStringLiteral("showURLRequired")};
    FormsLibrary library{QStringLiteral("Lib")};
    AppBookContributorRef contributor;
    // Made in SetUp and deleted in TearDown. It has no parent that would delete it.
    BookContributorView* form = nullptr;
};

} // namespace

TEST_F(ContributorFormSearch, TheMenuHoldsItsNineEntriesForAnAuthorAndAPublisher)
{
    struct Entry { const char* text; const char* tag; };
    // A text of "-" stands for a separator: its text is not compared, while its tag must be empty.
    const Entry expected[] = {
        {"Search On Web", "searchweb"}, {"-", ""}, {"Search Metadata On Web", "webmeta"}, {"Search On Wikipedia", "searchwikipedia"},
        {"-", ""}, {"Search Image On Web", "searchweb_image"}, {"-", ""}, {"Export Form", "export"}, {"Import Form", "import"},
    };
    for (const char* role : {"aut", "pbl"}) {
        SCOPED_TRACE(role);
        // A new contributor is shown on the same form for each role, so the menu is also checked
        // after a switch from author to publisher.
        auto shown = std::make_shared<AppBookContributor>(QStringLiteral("Ann Lee"));
        shown->role = QString::fromLatin1(role);
        form->setCurrentContributor(shown);
        EXPECT_EQ(form->ZNTButtonOptions()->style(), ZNTButtonIconView::kStyleMenuBelow);
        ASSERT_TRUE(form->ZNTButtonOptions()->menu());
        const QList<QAction*> actions = form->ZNTButtonOptions()->menu()->actions();
        // Fatal on a mismatch, since the loop below reads indexes 0 to 8.
        ASSERT_EQ(actions.size(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const bool separator = QLatin1String(expected[i].text) == QLatin1String("-");
            EXPECT_EQ(actions.at(i)->isSeparator(), separator);
            if (!separator)
                EXPECT_EQ(actions.at(i)->text(), QString::fromLatin1(expected[i].text));
            EXPECT_EQ(actions.at(i)->data().toString(), QString::fromLatin1(expected[i].tag));
        }
    }
    // Export and import ask for a folder and a form file (cancelled here: nothing more).
    auto dialogs = std::make_shared<Answerer>();
    const std::shared_ptr<DialogService> previous = DialogService::install(dialogs);
    choose("export");
    choose("import");
    // The former service is put back before the next ASSERT, which returns from the test when it
    // fails and would leave this one installed for later tests.
    DialogService::install(previous);
    ASSERT_EQ(dialogs->requests.size(), 2);
    EXPECT_EQ(dialogs->requests.at(0).kind, DialogService::FileDialogKind::ChooseFolder);
    EXPECT_EQ(dialogs->requests.at(0).prompt, QStringLiteral("Export Form"));
    EXPECT_EQ(dialogs->requests.at(1).kind, DialogService::FileDialogKind::ChooseFiles);
    EXPECT_EQ(dialogs->requests.at(1).prompt, QStringLiteral("Import Form"));
    EXPECT_FALSE(dialogs->requests.at(1).multiple);

    // Nothing runs for a nil item or a form without a contributor.
    form->ZNTButtonOptions_Action(nullptr);
    // The entry chosen next starts a look-up when a contributor is shown, so a look-up that is not
    // running afterwards shows that the missing contributor stopped it.
    form->setCurrentContributor(nullptr);
    choose("searchwikipedia");
    EXPECT_FALSE(form->webLookup()->isRunning());
}

TEST_F(ContributorFormSearch, AnEncyclopediaPageFoundIsPostedWithTheAltState)
{
    AuthorServicesStandIn services;
    struct Row { const char* why; const char* answer; bool alt; bool posts; };
    const Row rows[] = {
        {"found, Alt up: the application's browser", "info_two_pages.json", false, true},
        {"found, Alt down: the system's browser", "info_two_pages.json", true, true},
        {"not found: nothing", "info_first_title_missing.json", false, false},
    };
    // Typed but never saved: the contributor is still "Ann Lee", so "Ann%20Leigh" in a request can
    // come from the name field alone.
    type(QStringLiteral("Ann Leigh"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        // Set before the entry is chosen, because the request goes out from there.
        services.server.fallback(Answer::ok(readFile(QStringLiteral(FV_SOURCE_DIR "/tests/webservices/mediawiki/data/") + QLatin1String(r.answer)),
                                            "application/json"));
        ZNTPlatform::testOnlySetOptionKeyDown(r.alt);
        choose("searchwikipedia");
        // Checked before the event loop runs again, so the wheel must be shown by the command
        // itself.
        EXPECT_TRUE(form->ProgressSearch()->isVisible()) << "the wheel turns meanwhile";
        QTRY_VERIFY_WITH_TIMEOUT(!form->webLookup()->isRunning(), 30000);
        deliverQueued();                             // the look-up's posts land
        EXPECT_FALSE(form->ProgressSearch()->isVisible());
        // Fatal on a mismatch, as first() on an empty list is not allowed. The not-found row
        // expects zero posts.
        ASSERT_EQ(posted().size(), r.posts ? 1 : 0);
        if (r.posts) {
            EXPECT_EQ(posted().first().sender.value<QObject*>(), form);
            // The left half is the page's address and the right half the Alt state. Both found
            // rows expect the same address, and the right half goes from false to true with the
            // key.
            const Pair pair = posted().first().data.value<Pair>();
            EXPECT_EQ(pair.left.toString(), QStringLiteral("https://de.encyclopedia.example/wiki/Nil"));
            EXPECT_EQ(pair.right.toBool(), r.alt);
        }
        // Also checked for the row that posts nothing, which shows that the service was asked and
        // the silence comes from its answer.
        EXPECT_TRUE(services.server.targets().last().contains("Ann%20Leigh")) << "the typed name";
    }
}

TEST_F(ContributorFormSearch, TheWebSearchAsksForTheTypedNameInQuotes)
{
    TestResources resources;
    // The plugin prints the address to open with the query appended, so the address posted shows
    // exactly what the form handed over, quotes and encoding included.
    resources.add(QStringLiteral("websearchplugin/googleSearch.fvsrch"),
                  "// Folvane WebSearch Plugin\nprint('https://search.test/?q=' + query);\n");
    struct Row { const char* typed; const char* address; };
    // "Ann Leigh" goes out inside double quotes: each quote becomes %22 and the space %20. An
    // empty name still searches, for the two quotes alone, which gives %22%22.
    const Row rows[] = {{"Ann Leigh", "https://search.test/?q=%22Ann%20Leigh%22"}, {"", "https://search.test/?q=%22%22"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        shell.posts.clear();
        type(QString::fromUtf8(r.typed));
        choose("searchweb");
        EXPECT_FALSE(form->ProgressSearch()->isVisible()) << "no wheel for the web search";
        // The address is posted some time after the command returns. The list was cleared for this
        // row, so the earlier row's post cannot satisfy the wait.
        QTRY_COMPARE_WITH_TIMEOUT(posted().size(), 1, 30000);
        EXPECT_EQ(posted().first().data.value<Pair>().left.toString(), QString::fromLatin1(r.address));
    }
}

TEST_F(ContributorFormSearch, BackgroundSearchesRunOnACopyCarryingTheTypedName)
{
    ApplyingResultsViews views;
    // Holds the first search open until the test has looked at the running state. It is atomic
    // because the search's work reads it on another thread while the test writes it.
    std::atomic<bool> held{true};
    std::atomic<int> found{1};
    auto search = std::make_unique<AppRemoteMDSearch>();
    RemoteSearchTest::Recorder recorder([&](RemoteSearchAdapter, RemoteSearchWork& work) {
        // A stop request ends the loop too, so a search that is stopped while still held does not
        // spin for ever.
        while (held.load() && !work.stopRequested())
            QThread::msleep(1);
        for (int i = found.exchange(0); i > 0; --i)    // one record for the whole first search
            work.records.append(RemoteSearchTest::markerRecord(QStringLiteral("found")));
    });
    // The adapters are set while the test still owns the search: the timer takes it over on the
    // next line.
    search->setAdapters(recorder.adaptersFor(*search));
    // The form is given this timer and the test does not delete it. The pointer is kept to watch
    // the search.
    auto* timer = new AppRemoteMDSearchTimer(std::move(search));
    form->testOnlySetSearchTimer(timer);

    type(QStringLiteral("Ann Leigh"));
    choose("webmeta");
    ASSERT_TRUE(timer->isRunning());
    EXPECT_TRUE(form->ProgressSearch()->isVisible());
    // Fatal on null, since the checks below read through the copy.
    ASSERT_TRUE(form->searchCopy());
    EXPECT_NE(form->searchCopy(), contributor);
    EXPECT_EQ(form->searchCopy()->contributor()->name(), QStringLiteral("Ann Leigh"));
    // The sort form is made anew from the typed name: "Ann Leigh" gives "Leigh, Ann", not the
    // record's "Lee, Ann".
    EXPECT_EQ(form->searchCopy()->contributor()->sort(), QStringLiteral("Leigh, Ann"));
    EXPECT_EQ(form->searchCopy()->contributor()->owner(), library.db) << "owned by the library";
    EXPECT_EQ(contributor->contributor()->name(), QStringLiteral("Ann Lee")) << "the record is not renamed";
    EXPECT_EQ(timer->lastSearchTarget(), 6);
    // Holding a reference keeps this copy alive, so a new copy could not turn up at the same
    // address and pass for it below.
    const AppBookContributorRef first = form->searchCopy();
    choose("searchweb_image");
    EXPECT_EQ(form->searchCopy(), first) << "dropped while one runs";
    // The image search asks for target 4, as seen further down, so a 6 here shows that the second
    // command never started a search.
    EXPECT_EQ(timer->lastSearchTarget(), 6);

    held = false;
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isRunning() && views.shown == 1, 20000);
    // The text arrives later than the window: the panel's zero timer has to fire and its message
    // has to reach the form.
    QTRY_COMPARE_WITH_TIMEOUT(description(), QStringLiteral("Applied from the web."), 10000);
    EXPECT_FALSE(form->ProgressSearch()->isVisible());
    EXPECT_EQ(contributor->description, QStringLiteral("Kept.")) << "applied to the copy, shown in the controls";
    EXPECT_EQ(contributor->contributor()->name(), QStringLiteral("Ann Lee"));

    // Nothing found: no window.
    choose("searchweb_image");
    EXPECT_EQ(timer->lastSearchTarget(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isRunning(), 20000);
    // Its end is told on the timer's next poll, which then stops.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isPolling(), 20000);
    deliverQueued();
    EXPECT_EQ(views.shown, 1);
    EXPECT_FALSE(form->ProgressSearch()->isVisible());

    // Cancel must leave the name, the sort form and the description as SetUp made them, although
    // the controls show the typed name and the applied text.
    form->p_dismiss();                                // Cancel
    EXPECT_EQ(contributor->contributor()->name(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(contributor->contributor()->sort(), QStringLiteral("Lee, Ann"));
    EXPECT_EQ(contributor->description, QStringLiteral("Kept."));
}

TEST_F(ContributorFormSearch, AuthorRecordsFillDescriptionWebPageAndPortrait)
{
    AuthorServicesStandIn services;
    // Kept to compare cache keys: copies of one QImage share a key and a newly made image has
    // another.
    const QImage headerBefore = form->headerIconPicture();
    type(QStringLiteral("Jean Dupont"));
    // Segment 1 removes the web page. It starts disabled, so finding it enabled later is the
    // look-up's doing.
    ASSERT_FALSE(form->BtnLocation()->segment(1).enabled);
    lookUp(QStringLiteral("searchlibrarything"));
    const QStringList lines = description().split(u'\n');
    ASSERT_EQ(lines.size(), 6) << description().toStdString();
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("Jean Dupont")));
    EXPECT_EQ(lines.mid(1, 3), (QStringList{"Nationality:French;  Belgian", "Education:", "Awards:Prix A; Prix B"}));
    EXPECT_EQ(page(), QStringLiteral("LibraryThing|") + services.base() + QStringLiteral("/author/dupontjean"));
    EXPECT_TRUE(form->BtnLocation()->segment(1).enabled) << "a page to remove";
    EXPECT_TRUE(form->ContributorCover()->image().isNull()) << "LibraryThing leaves the portrait";
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Jean Dupont")) << "the name is not touched";

    lookUp(QStringLiteral("searchgoodreads"));
    // The six lines of the first look-up are gone: a look-up replaces the description and does not
    // add to it.
    EXPECT_FALSE(description().contains(u'\n')) << "the summary alone";
    EXPECT_TRUE(description().startsWith(QLatin1String("Jean Dupont"))) << description().toStdString();
    EXPECT_EQ(page(), QStringLiteral("GoodReads|") + services.base() + QStringLiteral("/gr/77"));
    EXPECT_EQ(form->ContributorCover()->image().size(), QSize(30, 40)) << "the portrait in the well";
    EXPECT_EQ(form->ContributorCover()->toolTip(), QStringLiteral("30 x 40 pxl"));
    EXPECT_NE(form->headerIconPicture().cacheKey(), headerBefore.cacheKey()) << "the header follows the portrait";
    saveScreenshot(form, "contributor_form_goodreads_fill");

    // Names the services do not know, or a failing service: nothing changes.
    const QString shownDescription = description();
    const QString shownPage = page();
    // The key stays the same while the well holds the same image data, so even an equal picture
    // set again would be noticed.
    const qint64 shownPortrait = form->ContributorCover()->image().cacheKey();
    for (const auto& [name, tag] : {std::pair{"Nobody", "searchgoodreads"}, std::pair{"Nobody", "searchlibrarything"},
                                    std::pair{"Zed Ross", "searchlibrarything"}}) {
        SCOPED_TRACE(name);
        // Typing alters the name field alone, which is not among the three values compared below.
        type(QString::fromLatin1(name));
        lookUp(QString::fromLatin1(tag));
        EXPECT_EQ(description(), shownDescription);
        EXPECT_EQ(page(), shownPage);
        EXPECT_EQ(form->ContributorCover()->image().cacheKey(), shownPortrait);
    }
}

TEST_F(ContributorFormSearch, ALookUpOverTakenByAnotherContributorOrTheCloseFillsNothing)
{
    AuthorServicesStandIn services(1500);
    struct Row {
        const char* why;
        std::function<void(BookContributorView&)> leave;
    };
    // The close comes last because the form is not shown again after it. The second row starts
    // with Bo Stone on the form, from the first, so an empty description is right for both.
    const Row rows[] = {
        {"another contributor shown",
         [](BookContributorView& f) { f.setCurrentContributor(std::make_shared<AppBookContributor>(QStringLiteral("Bo Stone"))); }},
        {"the form closed", [](BookContributorView& f) { f.p_dismiss(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Both rows share one server, so requests are counted from here: the first row goes from 0
        // to 1 and the second from 1 to 2.
        const int asked = int(services.server.targets().size());
        type(QStringLiteral("Slow Lee"));
        form->p_searchOnCloud(QStringLiteral("searchgoodreads"));
        // The form is left once the request has reached the server, so the look-up is overtaken
        // under way and not before it began.
        ASSERT_TRUE(services.server.waitForRequests(asked + 1));
        EXPECT_TRUE(form->ProgressSearch()->isVisible());
        // Sent while the first look-up runs. Had it been accepted or queued, the count at the end
        // would be higher than asked + 1.
        form->p_searchOnCloud(QStringLiteral("searchlibrarything"));
        r.leave(*form);
        // Read straight after leaving, without running the event loop: showing another contributor
        // or closing ends the look-up at once.
        EXPECT_FALSE(form->webLookup()->isRunning()) << "ended with what it was for";
        EXPECT_FALSE(form->ProgressSearch()->isVisible());
        EXPECT_TRUE(ContributorWebLookup::testOnlyWaitForWorkers(5000));
        deliverQueued();                             // what the ended workers queued has landed
        EXPECT_EQ(description(), QString()) << "Bo Stone has none; the record found would have given one";
        EXPECT_TRUE(form->ContributorCover()->image().isNull());
        EXPECT_EQ(services.server.targets().size(), asked + 1) << "the second look-up was dropped, nothing asked after";
    }
}

TEST_F(ContributorFormSearch, APopoverStaysUntilABackgroundSearchEnds)
{
    auto search = std::make_unique<AppRemoteMDSearch>();
    RemoteSearchTest::Recorder recorder;                // finds nothing
    search->setAdapters(recorder.adaptersFor(*search));
    auto* timer = new AppRemoteMDSearchTimer(std::move(search));
    form->testOnlySetSearchTimer(timer);

    form->p_EditLocation();
    QTRY_VERIFY_WITH_TIMEOUT(form->PopoverMac()->isShown(), 10000);
    deliverQueued();                                 // no search runs: only something queued could close it
    EXPECT_TRUE(form->PopoverMac()->isShown()) << "no search, no completion to close it";

    choose("webmeta");
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isRunning(), 20000);
    // Even a search without results closes the popover. This is waited for separately, since the
    // end of a search is told on a later poll of the timer than the one that finds it stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!form->PopoverMac()->isShown(), 10000);
}

TEST_F(ContributorFormSearch, AMetadataSearchThatReachedNoServiceSaysSoWithTheReason)
{
    // The application's GoodReads adapter and a session of that service on
    // a stand-in; the search's requests give up after 1 s.
    StandInServer server;
    // The session's base address is the local server's, with the port it was given, so no request
    // leaves the machine.
    const auto session = std::make_shared<ZNTGoodReadsLib::ZNTGoodReadsSession>(
        QStringLiteral("made-up"), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    auto search = std::make_unique<AppRemoteMDSearch>(QList<RemoteSearchSession>{session});
    search->setRequestTimeout(1);
    auto* timer = new AppRemoteMDSearchTimer(std::move(search));
    form->testOnlySetSearchTimer(timer);
    type(QStringLiteral("Ann Leigh"));
    // Runs the command once for each way a service can fail. The last argument tells when a search
    // is still busy: polling counts as well as running, because the result is announced by a poll
    // after the search has stopped.
    RemoteSearchTest::expectUnreachableSaid(
        server, RemoteSearchTest::unreachableRows(StandInServer::Answer::withStatus(404)), [&] { choose("webmeta"); },
        [timer] { return timer->isRunning() || timer->isPolling(); });
    EXPECT_FALSE(form->ProgressSearch()->isVisible());
}
