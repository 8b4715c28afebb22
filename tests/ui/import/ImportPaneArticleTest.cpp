// The import pane's article metadata from a PDF page: PDFs drawn at test
// time, the three scholarly services on one stand-in, and what the item
// takes from the record found or from the page.
#include "ImportPaneTestSupport.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"
#include "base/AppBaseTestSupport.h"

#include "core/Variant.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/import/BookFormShortView.h"
#include "ui/import/ImportArticleLookup.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The resolver's record and the expected request targets below spell this DOI out again, so change
// them together.
constexpr const char* kDoi = "10.1234/abc.5";

// One article page: a title at 20 pt, the authors, an abstract, the
// keywords and, when given, a DOI line.
struct ArticlePage {
    QString title;
    QString doi;
};

// A PDF of those pages, one article page each, drawn in DejaVu Serif.
QString writeArticle(const QString& path, const QList<ArticlePage>& pages)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the positions below are points on a
    // 500 by 400 page. The layout is set before the painter begins, so that the first page has it
    // too.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(500, 400), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The painter starts on a page of its own, so a new one is asked for from the second
        // article on. Two articles give two pages, with no blank one in front.
        if (p > 0)
            writer.newPage();
        double y = 30;
        // Draws one line and moves down by 24 points whatever the size of the text. The title's
        // baseline is at 30, the authors' at 54, and the DOI, when there is one, at 150.
        const auto line = [&](const QString& text, double size, bool bold, QColor colour = Qt::black) {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPointSizeF(size);
            font.setBold(bold);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QPointF(20, y), text);
            y += 24;
        };
        line(pages.at(p).title, 20, true);
        // The tests expect these authors, this abstract and these keywords back word for word.
        line(QStringLiteral("Ann Lee, Bo Chen"), 11, false);
        line(QStringLiteral("Abstract"), 10, true);
        line(QStringLiteral("Heat moves through graphene as phonons."), 10, false);
        line(QStringLiteral("Keywords: Graphene, phonons; heat"), 10, false);
        if (!pages.at(p).doi.isEmpty())
            line(QStringLiteral("doi:") + pages.at(p).doi, 8, false, QColor(0x80, 0x80, 0x80));
    }
    // Ending the painter completes the PDF, so whoever is given the path can read the whole file.
    painter.end();
    return path;
}

class ImportPaneArticle : public ImportPaneTest {
protected:
    void SetUp() override
    {
        ImportPaneTest::SetUp();
        // IEEE Xplore finds nothing, Springer nothing, the resolver a record
        // for the one DOI it knows.
        server.handler([this](const StandInServer::Request& request) -> std::optional<StandInServer::Answer> {
            const QByteArray target = request.target;
            // Any target not matched below keeps this 404, which is how the resolver answers a DOI
            // it does not know, such as "/10.9999/unknown.1".
            StandInServer::Answer answer = StandInServer::Answer::withStatus(404);
            // Both search services answer successfully with zero records, so the lookup moves on
            // because nothing was found and not because a request failed.
            if (target.startsWith("/api/v1/"))
                answer = StandInServer::Answer::ok(R"({"total_records":0,"articles":[]})", "application/json");
            else if (target.startsWith("/metadata/json"))
                answer = StandInServer::Answer::ok(R"({"result":[{"total":"0","start":"1","pageLength":"10"}],"records":[]})",
                                                   "application/json");
            else if (target == "/" + QByteArray(kDoi))
                answer = StandInServer::Answer::ok(R"({"type":"article-journal","title":"Phonon Heat in Graphene",)"
                                                   R"("author":[{"given":"Ann","family":"Lee"}],"DOI":"10.1234/abc.5",)"
                                                   R"("container-title":"Journal of Heat","abstract":"From the record."})",
                                                   "application/vnd.citationstyles.csl+json");
            // Read afresh for each request and applied to every answer, the 404 included, so a
            // test can hold up whichever service is asked first.
            answer.delayMs = delayMs.load();
            return answer;
        });
        // The three services' settings in a fresh home, with made-up keys.
        home = std::make_unique<FreshHome>();
        const QByteArray base = "<key>base</key><string>" + server.url(QString()).toUtf8() + "</string>";
        const QByteArray key = "<key>key</key><string>K</string>";
        writeFile(home->configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>doi</key><dict>" + base + "</dict><key>springer</key><dict>" + base + key
                        + "</dict><key>ieee</key><dict>" + base + key + "</dict></dict>"));
    }
    void TearDown() override
    {
        // The pane goes before the home whose settings its lookups use. A test that deleted the
        // pane itself has left the pointer null.
        if (pane)
            delete pane.data();
        home.reset();
        ImportPaneTest::TearDown();
    }
    // No pages means a file with a PDF's name and plain text inside. The title "Staged ..." is
    // what tests look for when nothing may have been applied, and the ISBN shows whether
    // identifiers already there are kept.
    DBResourceForImportRef pdfItem(const QString& name, const QList<ArticlePage>& pages)
    {
        const QString path = pages.isEmpty() ? writeFile(sourcePath(name), "not a PDF at all")
                                             : writeArticle(sourcePath(name), pages);
        auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Staged ") + name);
        item->setUid(QStringLiteral("u-") + name);
        item->setMetadataSourceType(QStringLiteral("FILE"));
        item->setFilesList({FolderItem(path)});
        item->setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780306406157"))});
        item->setLoaded(true);
        return item;
    }
    void select(int row) { selectRows({row}); }
    void setPage(int page)
    {
        QSlider* slider = pane->bookForm()->SliderPages();
        // A slider clamps its value to its maximum, so the range is widened first. This lets a
        // test ask for page 9 of a four-page file, and the range is not narrowed for a lower page.
        slider->setMaximum(qMax(slider->maximum(), page));
        slider->setValue(page);
    }
    // Analyses the selected row's item; whether an item changed.
    std::optional<bool> analyse()
    {
        // The spy is in place before the run starts, so its end cannot be missed. An empty result
        // means that nothing started or that no end came within 30 seconds, while false means a
        // run that ended without changing the item.
        QSignalSpy ended(pane->webLookups(), &ImportWebLookups::articleAnalysisEnded);
        pane->webLookups()->p_analyzePDFMetadata();
        if (!pane->webLookups()->isAnalyzingArticle())
            return std::nullopt;                     // nothing started
        if (!ended.wait(30000))
            return std::nullopt;
        return ended.first().first().toBool();
    }
    // Every request since the fixture was set up, so a test that analyses more than once compares
    // counts from before and after.
    QList<QByteArray> asked() const { return server.targets(); }

    StandInServer server;
    // Atomic because the handler reads it while a test may be setting it.
    std::atomic<int> delayMs{0};
    std::unique_ptr<FreshHome> home;
};

} // namespace

TEST(ArticleLookupSplitting, PiecesAreTrimmedAndEmptyOnesDropped)
{
    struct Row {
        const char* why;
        QString text;
        QStringList keywords;
    };
    // One separator is expected to serve for the whole text: a comma if there is one, else a
    // semicolon, else blanks. So "Graphene, phonons; heat" is cut at its comma alone and "phonons;
    // heat" stays whole.
    const Row rows[] = {
        {"commas before semicolons", "Graphene, phonons; heat", {"Graphene", "phonons; heat"}},
        {"semicolons alone", "a; b;; c", {"a", "b", "c"}},
        {"neither: blanks", "alpha  beta gamma", {"alpha", "beta", "gamma"}},
        {"nothing", "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ImportArticleLookup::splitKeywords(r.text), r.keywords);
    }
    // The commas leave "Ann Lee", "Bo Chen", a blank and an empty piece, and the last two are
    // dropped.
    EXPECT_EQ(ImportArticleLookup::splitAuthors(QStringLiteral("Ann Lee, Bo Chen, ,")), QStringList({"Ann Lee", "Bo Chen"}));
}

TEST_F(ImportPaneArticle, TheResolversRecordWithThePagesAbstractAndKeywords)
{
    // The page's title differs from the record's, so the title found at the end tells which of the
    // two was used.
    listItems({pdfItem(QStringLiteral("doi.pdf"), {{QStringLiteral("Phonons in Graphene Sheets"), QString::fromLatin1(kDoi)}})});
    select(0);
    const DBResourceForImportRef item = pane->bookForm()->book();
    ASSERT_EQ(analyse(), std::optional<bool>(true));
    // IEEE Xplore, then Springer, then the resolver.
    ASSERT_EQ(asked().size(), 3);
    // The slash of the DOI stays as it is here and in the resolver's path, but is written %2F in
    // Springer's query.
    EXPECT_EQ(asked().at(0), QByteArray("/api/v1/search/articles?doi=10.1234/abc.5&apikey=K"));
    EXPECT_TRUE(asked().at(1).startsWith("/metadata/json?q=doi:10.1234%2Fabc.5"));
    EXPECT_EQ(asked().at(2), QByteArray("/10.1234/abc.5"));

    EXPECT_EQ(item->title(), QStringLiteral("Phonon Heat in Graphene"));
    EXPECT_EQ(item->language(), QStringLiteral("en"));
    // The record has an abstract too, "From the record.", so this shows that the page's own one
    // wins.
    EXPECT_EQ(item->synopsis(), QStringLiteral("Heat moves through graphene as phonons."));
    EXPECT_EQ(item->keywords(), QStringList({"Graphene", "phonons; heat"}));
    EXPECT_FALSE(pane->controls().searchWheel->isVisible());
    // Looks the item up again by its uid, so the change has to show in the list and not just in
    // the form.
    const DBResourceForImportRef listed = listedAfterFilter(item->uid());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->title(), QStringLiteral("Phonon Heat in Graphene")) << "stored at once";
    EXPECT_EQ(listed->keywords(), QStringList({"Graphene", "phonons; heat"}));
}

TEST_F(ImportPaneArticle, WithoutARecordThePageFillsTheItem)
{
    struct Row {
        const char* why;
        QString doi;
        // With a DOI each of the three services is asked once: two find nothing and the resolver
        // answers 404. Without one there is nothing to ask for.
        int requests;
        QStringList identifiers;
    };
    const Row rows[] = {
        {"no DOI: nothing asked", QString(), 0, {"isbn|9780306406157"}},
        {"a DOI nobody knows", QStringLiteral("10.9999/unknown.1"), 3, {"isbn|9780306406157", "doi|10.9999/unknown.1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The server's log runs on over both rows, so the row's own requests are the difference.
        const qsizetype before = asked().size();
        listItems({pdfItem(QStringLiteral("page.pdf"), {{QStringLiteral("Phonons in Graphene Sheets"), r.doi}})});
        select(0);
        const DBResourceForImportRef item = pane->bookForm()->book();
        ASSERT_EQ(analyse(), std::optional<bool>(true));
        EXPECT_EQ(asked().size() - before, r.requests);
        EXPECT_EQ(item->title(), QStringLiteral("Phonons in Graphene Sheets"));
        EXPECT_EQ(item->authors(), QStringList({"Ann Lee", "Bo Chen"}));
        EXPECT_EQ(item->type(), bookTypeLabel("jrnalart"));
        EXPECT_EQ(item->language(), QStringLiteral("en"));
        EXPECT_EQ(item->keywords(), QStringList({"Graphene", "phonons; heat"}));
        // The staged ISBN stays first, and a DOI read from the page is added after it even though
        // no service knew it.
        EXPECT_EQ(pairTexts(item->identifiers()), r.identifiers);
        // The next row lists its items in a new pane, and its PDF is written over this one under
        // the same name.
        delete pane.data();
    }
}

TEST_F(ImportPaneArticle, PagesFilesAndRequestsThatChangeNothing)
{
    // No page has a DOI, so the results come from the pages alone and differ by title.
    const QList<ArticlePage> fourPages = {{QStringLiteral("First Page Title"), {}},
                                          {QStringLiteral("Second Page Title"), {}},
                                          {QStringLiteral("Third Page Title"), {}},
                                          {QStringLiteral("Fourth Page Title"), {}}};
    listItems({pdfItem(QStringLiteral("four.pdf"), fourPages), pdfItem(QStringLiteral("broken.pdf"), {})});
    select(0);
    const DBResourceForImportRef item = pane->bookForm()->book();
    // The slider's page is read.
    setPage(3);
    ASSERT_EQ(analyse(), std::optional<bool>(true));
    // Pages count from 1: slider value 3 is the third entry of the list.
    EXPECT_EQ(item->title(), QStringLiteral("Third Page Title"));
    // A page past the end changes nothing.
    item->setTitle(QStringLiteral("Kept"));
    setPage(9);
    // Had the slider clamped the value, a page that exists would be read and the check below would
    // test something else.
    ASSERT_EQ(pane->bookForm()->SliderPages()->value(), 9);
    // False and not empty: the analysis did run, and ended with nothing to apply.
    ASSERT_EQ(analyse(), std::optional<bool>(false));
    EXPECT_EQ(item->title(), QStringLiteral("Kept"));
    // A file that is no PDF inside changes nothing.
    select(1);
    const DBResourceForImportRef broken = pane->bookForm()->book();
    ASSERT_EQ(analyse(), std::optional<bool>(false));
    EXPECT_EQ(broken->title(), QStringLiteral("Staged broken.pdf"));
    EXPECT_TRUE(broken->type().isEmpty());
}

TEST_F(ImportPaneArticle, OneAnalysisAtATimeAndCancelledOnesApplyNothing)
{
    listItems({pdfItem(QStringLiteral("a.pdf"), {{QStringLiteral("Slow Article"), QString::fromLatin1(kDoi)}}),
          pdfItem(QStringLiteral("b.pdf"), {{QStringLiteral("Other Article"), {}}})});
    select(0);
    const DBResourceForImportRef item = pane->bookForm()->book();
    // Holds back the first service's answer for 5 seconds, which keeps the analysis under way
    // through the steps below.
    delayMs = 5000;
    QSignalSpy ended(pane->webLookups(), &ImportWebLookups::articleAnalysisEnded);
    pane->webLookups()->p_analyzePDFMetadata();
    ASSERT_TRUE(pane->webLookups()->isAnalyzingArticle());
    EXPECT_TRUE(pane->controls().searchWheel->isVisible());
    // Waits until the request has reached the server, so that the stop below meets one in flight.
    ASSERT_TRUE(server.waitForRequests(1, 20000));
    // A request meanwhile is ignored.
    pane->webLookups()->p_analyzePDFMetadata();
    // The second call must not end the first run. That it starts none of its own shows below, in
    // the single end signal and the single request.
    EXPECT_EQ(ended.size(), 0);
    // Stop ends it: nothing is applied, and no later answer reaches the item.
    pane->stopTask();
    // Checked without running the event loop: the stop has to take effect, and report its end,
    // before it returns.
    EXPECT_FALSE(pane->webLookups()->isAnalyzingArticle());
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(ended.first().first().toBool());
    EXPECT_FALSE(pane->controls().searchWheel->isVisible());
    EXPECT_TRUE(server.waitForClosedConnections(1)) << "the stopped request is given up";
    // Runs whatever was still queued, so that a late answer would have shown in the title by now.
    deliverQueued();
    EXPECT_EQ(item->title(), QStringLiteral("Staged a.pdf"));
    EXPECT_EQ(server.targets().size(), 1) << "no service after a stop";

    // A new selection cancels too.
    pane->webLookups()->p_analyzePDFMetadata();
    // A stopped run must not block the next one.
    ASSERT_TRUE(pane->webLookups()->isAnalyzingArticle());
    select(1);
    EXPECT_FALSE(pane->webLookups()->isAnalyzingArticle());
    EXPECT_EQ(item->title(), QStringLiteral("Staged a.pdf"));
}

// The pane closed, or deleted with no close first, while an analysis waits
// for its service: the run is given up, and its answer reaches neither the
// pane that went nor the item.
TEST_F(ImportPaneArticle, APaneThatGoesMidAnalysisGivesItUp)
{
    // Requests and closed connections add up on the one server over both rounds, so the first
    // round waits for 1 and the second for 2.
    int asked = 0;
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed, then deleted" : "deleted");
        listItems({pdfItem(QStringLiteral("a.pdf"), {{QStringLiteral("Slow Article"), QString::fromLatin1(kDoi)}})});
        select(0);
        // This shared reference keeps the item alive after its pane, so its title can still be
        // read at the end.
        const DBResourceForImportRef item = pane->bookForm()->book();
        ASSERT_TRUE(item);
        delayMs = 5000;
        pane->webLookups()->p_analyzePDFMetadata();
        ASSERT_TRUE(pane->webLookups()->isAnalyzingArticle());
        // Without this wait the pane could go before anything was sent, and there would be no
        // connection to see closed.
        ASSERT_TRUE(server.waitForRequests(++asked, 20000));
        if (closeFirst) {
            pane->close();
            EXPECT_TRUE(pane->isClosed());
        }
        delete pane.data();
        // Deleting the pane has to be enough to close the connection, whether or not it was closed
        // first.
        EXPECT_TRUE(server.waitForClosedConnections(asked, 20000)) << "the request is given up";
        deliverQueued();
        EXPECT_EQ(item->title(), QStringLiteral("Staged a.pdf"));
    }
}
