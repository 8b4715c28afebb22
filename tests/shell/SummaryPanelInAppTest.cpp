// The detached summary in a real library window of the running
// application: a link's "summaryview" opens it centred, a second one
// replaces its item, and its close button closes it, with Alt asking the
// window for the item's form (the window's library as sender).
#include "shell/AppShellTestSupport.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/forms/BookSummaryDetachedView.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/FloatingViews.h"

#include <QPointer>

namespace {

// The forms a library window is asked for, recorded instead of shown.
class RecordedForms final : public LibraryForms {
public:
    // Takes the floating views, host and siblings from the forms the window has at this moment, so
    // it is built before it replaces them: openWindow() makes it in the argument of
    // testOnlySetForms().
    RecordedForms(LibraryViewerWind& window, QStringList& calls)
        : LibraryForms(&window, window.floatingViews(), window.forms().host(), window.forms().siblings()), mCalls(calls)
    {
    }
    void showCollectionForm(const QList<AppBookCollectionRef>& c, const QList<AppBookRef>&) override
    {
        // Only the first collection is named; an empty list or a null first entry is noted as
        // "collectionForm()".
        mCalls << QStringLiteral("collectionForm(%1)").arg(c.value(0) ? c.value(0)->collection()->title() : QString());
    }
    void showContributorForm(const AppBookContributorRef& contributor) override
    {
        mCalls << QStringLiteral("contributorForm(%1)").arg(contributor ? contributor->contributor()->name() : QString());
    }

private:
    // The fixture's own list, shared with ClosesHeard, so notices and forms stand in one order.
    QStringList& mCalls;
};

// Notes the panels' closes and form requests, ahead of the windows that answer them.
class ClosesHeard final : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    explicit ClosesHeard(QStringList& calls) : mCalls(calls) {}
    // Returning false leaves the notice to the window: in the Alt test its form is still asked for
    // after "dataeditingneeded" has been noted here.
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant&) override
    {
        // The sender is reduced to whether it holds an AppDatabase, so a line reads
        // "dataeditingneeded(library)" or "windclosed(other)" and can be compared as text.
        if (name == QLatin1String("windclosed") || name == QLatin1String("dataeditingneeded"))
            mCalls << name + u'(' + (variantObject<AppDatabase>(sender) ? QStringLiteral("library") : QStringLiteral("other")) + u')';
        return false;
    }

private:
    QStringList& mCalls;
};

class SummaryInTheApp : public RunningAppFixture {
protected:
    // Saves the records through a connection of its own before the window opens the same folder.
    // ASSERT_ macros need a void function, so a failed step here is reported and the rest still
    // runs.
    LibraryViewerWind* openWindow()
    {
        // Added before the window is made, so that a notice is noted ahead of the form the window
        // answers it with; the Alt test compares that order.
        app.notificationCenter()->add(&heard);
        folder = home.path() + QStringLiteral("/Summaries");
        QDir().mkpath(folder);
        auto db = std::make_shared<AppDatabase>();
        EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        harbour = std::make_shared<AppBookCollection>(QStringLiteral("Harbour Tales"));
        harbour->setDescription(QStringLiteral("Stories of the quay."));
        heron = std::make_shared<AppBookCollection>(QStringLiteral("Heron Quartet"));
        heron->setDescription(QStringLiteral("Four books."));
        // Gets no description, unlike the other two: with nothing to summarise, a request for it
        // ends in the form.
        bare = std::make_shared<AppBookCollection>(QStringLiteral("Bare"));
        for (const auto& c : {harbour, heron, bare})
            EXPECT_TRUE(LibraryCollections(*db).updateCollections(c));
        author = std::make_shared<AppBookContributor>(QStringLiteral("Ada Marsh"));
        author->description = QStringLiteral("Writes of tides.");
        EXPECT_TRUE(LibraryContributors(*db).updateContributors(author));
        auto* window = new LibraryViewerWind(FolderItem(folder), QString());
        window->testOnlySetForms(new RecordedForms(*window, calls));
        // The panel's expected place is worked out from this size, which is why the central widget
        // is waited for until it has it.
        window->setBounds(QRect(QPoint(0, 0), QSize(1206, 742)));
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->currentLibrary() != nullptr; }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->centralWidget()->size() == QSize(1206, 742); }, 20000));
        QTest::qWait(200);
        return window;
    }
    // The window itself is the sender, passed as a plain QObject pointer; the data is the item to
    // summarise.
    void request(LibraryViewerWind* window, const QVariant& data)
    {
        app.notificationCenter()->notify(QStringLiteral("summaryview"), QVariant::fromValue<QObject*>(window), data);
    }
    static BookSummaryDetachedView* panelOf(QWidget* window) { return window->findChild<BookSummaryDetachedView*>(); }
    // Reads the item the panel holds, not the text it draws. Requests carry the inner record,
    // while the panel is expected to hold an AppBookCollection; anything else gives an empty
    // title.
    static QString titleShown(BookSummaryDetachedView* panel)
    {
        const auto c = variantObject<AppBookCollection>(panel->data());
        return c ? c->collection()->title() : QString();
    }
    QString folder;
    QStringList calls;                               // the closes and form requests heard, the forms asked for
    // Declared after calls, whose reference it keeps, so it is built after the list and destroyed
    // before it.
    ClosesHeard heard{calls};
    AppBookCollectionRef harbour, heron, bare;
    AppBookContributorRef author;
};

} // namespace

TEST_F(SummaryInTheApp, ALinksRequestOpensOneCentredPanelThatTakesTheNextItem)
{
    LibraryViewerWind* window = openWindow();
    request(window, objectVariant(harbour->collection()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOf(window) != nullptr; }, 20000));
    QPointer<BookSummaryDetachedView> panel = panelOf(window);
    // The panel is 660 x 534, so its corner is at (1206 - 660) / 2 = 273 and (742 - 534) / 2 =
    // 104.
    EXPECT_EQ(panel->geometry(), QRect(273, 104, 660, 534)) << "centred in 1206 x 742";
    EXPECT_EQ(titleShown(panel), QStringLiteral("Harbour Tales"));
    deliverQueued();                                 // drawn as shown
    saveScreenshot(panel, QStringLiteral("summary_panel"));

    request(window, objectVariant(heron->collection()));
    // Asked through the pointer taken for the first item, so it is that same panel that has to
    // change; a second panel would fail the count below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return titleShown(panel) == QStringLiteral("Heron Quartet"); }, 20000));
    EXPECT_EQ(window->findChildren<BookSummaryDetachedView*>().size(), 1);

    // A plain click: the panel goes, and only "windclosed" is posted.
    calls.clear();
    QTest::mouseClick(panel->BtnClose(), Qt::LeftButton);
    // A widget given to deleteLater() goes only when its deferred delete is delivered, so it is
    // delivered here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(calls, QStringList{QStringLiteral("windclosed(other)")});

    // Nothing to summarise: the form instead.
    request(window, objectVariant(bare->collection()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.contains(QStringLiteral("collectionForm(Bare)")); }, 20000));
    EXPECT_EQ(panelOf(window), nullptr);
}

TEST_F(SummaryInTheApp, AltClickOnAContributorAsksTheWindowForItsForm)
{
    LibraryViewerWind* window = openWindow();
    // A second wrapper around the author's record, so the item requested is not the object that
    // was saved.
    auto link = std::make_shared<AppBookContributor>(author->contributor());
    request(window, objectVariant(link));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOf(window) != nullptr; }, 20000));
    QPointer<BookSummaryDetachedView> panel = panelOf(window);
    EXPECT_EQ(panel->ownerLibrary(), window->currentLibrary()) << "the window's own library";
    calls.clear();
    // The click carries no modifier; Alt comes from this override alone. It is global state, so it
    // is put back right after the click and cannot reach later tests.
    ZNTPlatform::testOnlySetOptionKeyDown(true);
    QTest::mouseClick(panel->BtnClose(), Qt::LeftButton);
    ZNTPlatform::testOnlySetOptionKeyDown(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    // The whole list is compared, so order counts too: the close, then the request with the
    // library as sender, then the form.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("windclosed(other)"), QStringLiteral("dataeditingneeded(library)"),
                                          QStringLiteral("contributorForm(Ada Marsh)")}));
}
