// The detached summary in a real library window of the running
// application: a link's "summaryview" opens it centred, a second one
// replaces its item, and its close button closes it, with Alt asking the
// window for the item's form (the window's library as sender).
#include "shell/AppShellTestSupport.h"
#include "support/ScreenshotSupport.h"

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
#include "ui/library/LibraryViewerWind.h"

#include <QPointer>

namespace {

// A library window that records the forms it is asked for and the panels' closes.
class SummaryWind final : public LibraryViewerWind {
public:
    using LibraryViewerWind::LibraryViewerWind;
    void p_displayCollectionForm(const QList<AppBookCollectionRef>& c, const QList<AppBookRef>&) override
    {
        calls << QStringLiteral("collectionForm(%1)").arg(c.value(0) ? c.value(0)->collection()->title() : QString());
    }
    void p_displayContributorForm(const AppBookContributorRef& contributor) override
    {
        calls << QStringLiteral("contributorForm(%1)").arg(contributor ? contributor->contributor()->name() : QString());
    }
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        if (name == QLatin1String("windclosed") || name == QLatin1String("dataeditingneeded"))
            calls << name + u'(' + (variantObject<AppDatabase>(sender) ? QStringLiteral("library") : QStringLiteral("other")) + u')';
        return LibraryViewerWind::handleNotification(name, sender, data);
    }
    QStringList calls;
};

class SummaryInTheApp : public RunningAppFixture {
protected:
    SummaryWind* openWindow()
    {
        folder = home.path() + QStringLiteral("/Summaries");
        QDir().mkpath(folder);
        auto db = std::make_shared<AppDatabase>();
        EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        harbour = std::make_shared<AppBookCollection>(QStringLiteral("Harbour Tales"));
        harbour->setDescription(QStringLiteral("Stories of the quay."));
        heron = std::make_shared<AppBookCollection>(QStringLiteral("Heron Quartet"));
        heron->setDescription(QStringLiteral("Four books."));
        bare = std::make_shared<AppBookCollection>(QStringLiteral("Bare"));
        for (const auto& c : {harbour, heron, bare})
            EXPECT_TRUE(LibraryCollections(*db).updateCollections(c));
        author = std::make_shared<AppBookContributor>(QStringLiteral("Ada Marsh"));
        author->description = QStringLiteral("Writes of tides.");
        EXPECT_TRUE(LibraryContributors(*db).updateContributors(author));
        auto* window = new SummaryWind(FolderItem(folder), QString());
        window->setBounds(QRect(QPoint(0, 0), QSize(1206, 742)));
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->currentLibrary() != nullptr; }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->centralWidget()->size() == QSize(1206, 742); }, 20000));
        QTest::qWait(200);
        return window;
    }
    void request(SummaryWind* window, const QVariant& data)
    {
        app.notificationCenter()->notify(QStringLiteral("summaryview"), QVariant::fromValue<QObject*>(window), data);
    }
    static BookSummaryDetachedView* panelOf(QWidget* window) { return window->findChild<BookSummaryDetachedView*>(); }
    static QString titleShown(BookSummaryDetachedView* panel)
    {
        const auto c = variantObject<AppBookCollection>(panel->data());
        return c ? c->collection()->title() : QString();
    }
    QString folder;
    AppBookCollectionRef harbour, heron, bare;
    AppBookContributorRef author;
};

} // namespace

TEST_F(SummaryInTheApp, ALinksRequestOpensOneCentredPanelThatTakesTheNextItem)
{
    SummaryWind* window = openWindow();
    request(window, objectVariant(harbour->collection()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOf(window) != nullptr; }, 20000));
    QPointer<BookSummaryDetachedView> panel = panelOf(window);
    EXPECT_EQ(panel->geometry(), QRect(273, 104, 660, 534)) << "centred in 1206 x 742";
    EXPECT_EQ(titleShown(panel), QStringLiteral("Harbour Tales"));
    QTest::qWait(300);
    saveScreenshot(panel, QStringLiteral("summary_panel"));

    request(window, objectVariant(heron->collection()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titleShown(panel) == QStringLiteral("Heron Quartet"); }, 20000));
    EXPECT_EQ(window->findChildren<BookSummaryDetachedView*>().size(), 1);

    // A plain click: the panel goes, and only "windclosed" is posted.
    window->calls.clear();
    QTest::mouseClick(panel->BtnClose(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(window->calls, QStringList{QStringLiteral("windclosed(other)")});

    // Nothing to summarise: the form instead.
    request(window, objectVariant(bare->collection()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->calls.contains(QStringLiteral("collectionForm(Bare)")); }, 20000));
    EXPECT_EQ(panelOf(window), nullptr);
}

TEST_F(SummaryInTheApp, AltClickOnAContributorAsksTheWindowForItsForm)
{
    SummaryWind* window = openWindow();
    auto link = std::make_shared<AppBookContributor>(author->contributor());
    request(window, objectVariant(link));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOf(window) != nullptr; }, 20000));
    QPointer<BookSummaryDetachedView> panel = panelOf(window);
    EXPECT_EQ(panel->ownerLibrary(), window->currentLibrary()) << "the window's own library";
    window->calls.clear();
    ZNTPlatform::testOnlySetOptionKeyDown(true);
    QTest::mouseClick(panel->BtnClose(), Qt::LeftButton);
    ZNTPlatform::testOnlySetOptionKeyDown(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(window->calls, (QStringList{QStringLiteral("windclosed(other)"), QStringLiteral("dataeditingneeded(library)"),
                                          QStringLiteral("contributorForm(Ada Marsh)")}));
}
