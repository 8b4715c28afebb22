// The cloud import browser over the stores' stand-ins: its headers, the
// listing page by page (files only), the rows as drawn, the filter and the
// remote search, deleting rows and remote files, the short form, and the
// import into a real library (downloads, failures, duplicates, Stop).
#include "CloudBrowserTestSupport.h"

#include "core/gui/DialogService.h"
#include "core/gui/PictureUtilities.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "core/gui/OptionKey.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportReasons.h"
#include "support/SizedScreen.h"
#include "support/DialogAnswerer.h"
#include "support/DiskFaults.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/import/BookFormShortView.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ZNTWebServicesCoreLib::ZNTWSSessionCoreRef;

namespace {

// Alt held for the length of a scope.
struct OptionKeyHeld {
    // The destructor passes nullopt, not false, so no forced state of the key outlives the scope,
    // even when a failed assertion leaves the test early.
    OptionKeyHeld() { ZNTPlatform::testOnlySetOptionKeyDown(true); }
    ~OptionKeyHeld() { ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt); }
};

// Answers every confirmation with one fixed reply while it lives, and keeps the questions asked
// for the test to read. The service that was installed before is put back at the end of the scope,
// so scopes may be nested but must end in reverse order.
struct AnswererInstalled {
    explicit AnswererInstalled(bool confirm) : answerer(std::make_shared<Answerer>())
    {
        answerer->confirmAnswer = confirm;
        previous = DialogService::install(answerer);
    }
    ~AnswererInstalled() { DialogService::install(previous); }
    std::shared_ptr<Answerer> answerer;
    std::shared_ptr<DialogService> previous;
};

// Builds a staged row without a store. Each entry has the form path#size#name, such as
// "/dune.epub#2.4 MB#dune.epub", and the size may be empty.
DBResourceForImportRef cloudRow(const QString& title, const QStringList& entries)
{
    auto item = std::make_shared<DBResourceForImport>(title);
    item->setMetadataSourceType(DBResourceForImport::kDropbox);
    item->setUrls(entries);
    return item;
}

// Every text a label takes while it is watched, with the time it came:
// looked at before each event the event-loop thread delivers (each text
// posted to the label comes in an event of its own) and once at the end.
class LabelTexts : public QObject {
public:
    struct Seen {
        QString text;
        // When the text was noticed, which is at the next event and so may be a little after it
        // was set.
        qint64 atMs = 0;
    };
    LabelTexts()
    {
        // Started before the filter goes in, so no text can be stamped by a clock that is not
        // running.
        clock.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~LabelTexts() override { QCoreApplication::instance()->removeEventFilter(this); }
    // The label watched from now on (it may come and go).
    void watch(QLabel* label) { mLabel = label; }
    QList<Seen> startingWith(const QString& start)
    {
        // The newest text may have come in the last event delivered, with no later event to make
        // the filter look; without this it would be missed.
        look();
        QList<Seen> found;
        for (const Seen& s : std::as_const(mSeen)) {
            if (s.text.startsWith(start))
                found.append(s);
        }
        return found;
    }

    QElapsedTimer clock;

protected:
    // Installed on the application, so it runs before the receiver handles the event and sees what
    // the previous event left behind. Returning false lets the event go on; true would swallow it
    // and stall the import being watched.
    bool eventFilter(QObject*, QEvent*) override
    {
        look();
        return false;
    }

private:
    void look()
    {
        // Only a change is recorded, so the same text set twice running counts once. The emptiness
        // check must come before last(), which needs an element.
        if (mLabel && (mSeen.isEmpty() || mSeen.last().text != mLabel->text()))
            mSeen.append({mLabel->text(), clock.elapsed()});
    }

    // Becomes null when the label is deleted, so look() skips a label that has gone with its
    // overlay.
    QPointer<QLabel> mLabel;
    QList<Seen> mSeen;
};

} // namespace

// ---- Headers and listing

TEST_F(CloudBrowserTest, ADropboxAccountIsListedFilesOnlyUnderItsHeader)
{
    // The browser at its design size (1078 wide) needs a screen that holds it.
    if (!SizedScreen::inChild()) {
        // The outer run only starts the test again on a 1920 by 1080 screen and returns; the
        // checks below run in that child.
        SizedScreen::runEach({{1920, 1080}});
        return;
    }
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    dropbox.addFolder(QStringLiteral("/books"));
    dropbox.addFile(QStringLiteral("/books/dune.epub"), "epub bytes");
    dropbox.addFolder(QStringLiteral("/books/old"));
    dropbox.addFile(QStringLiteral("/books/old/paper.pdf"), "pdf bytes");
    dropbox.addFile(QStringLiteral("/comics/x.cbz"), "cbz bytes");
    // The listing arrives from a worker, so rows and counts may be read only after waitListed().
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    EXPECT_EQ(browser->LabelBooksImport()->text(), QStringLiteral("Import Books from Dropbox Storage"));
    EXPECT_EQ(browser->LabelAccountName()->text(), QStringLiteral("User Name: Ada Reader"));
    EXPECT_EQ(browser->LabelBytes()->text(), QStringLiteral("Free Bytes/Total Bytes (MB): 1024.0/2048.0"));
    // The files come from three folders at two depths, and the titles are their names without the
    // extension. The added folders /books and /books/old must leave no row.
    EXPECT_EQ(browserTitles(), (QStringList{"dune", "paper", "x"})) << "no folder rows";
    EXPECT_EQ(browser->tempDB()->resourcesForKey(QString()).size(), 3) << "every row staged";
    EXPECT_EQ(browser->LabelListReport()->text(), QStringLiteral("Total Books: 3, Selected: 0, Edited: 0"));
    EXPECT_FALSE(browser->ZNTButtonImport()->isEnabled());
    saveScreenshot(browser, QStringLiteral("browser-dropbox"));
    const QImage shot = browser->grab().toImage();
    // The backdrop behind the white account line, the list's white rows below it.
    EXPECT_NE(shot.pixelColor(600, 70), QColor(Qt::white));
    EXPECT_EQ(browser->AppIcon()->pixmap().isNull(), false);
}

TEST_F(CloudBrowserTest, AListingThatWouldNeverEndIsEndedAndThePersonToldWhy)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    for (const char* path : {"/a.epub", "/b.epub", "/c.epub"})
        dropbox.addFile(QString::fromLatin1(path), "epub bytes");
    // With one file a page, the first page brings a and the second b. Its cursor leads back to
    // itself, so c is never reached, and a listing that simply followed cursors would go round for
    // ever.
    dropbox.pageSize = 1;
    dropbox.lieAboutMore = true;                    // the second page names its own cursor again
    const auto errors = std::make_shared<ErrorReportRecorder>();
    // The sink is shared by the whole process, so the earlier one is kept and put back once the
    // listing is over. The recorder stays readable afterwards because the test holds it too.
    const auto previousSink = installErrorReportSink(errors);
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    installErrorReportSink(previousSink);
    EXPECT_EQ(browserTitles(), (QStringList{"a", "b"})) << "what was listed stays";
    // One report for the whole listing. The check is fatal because first() needs an element.
    ASSERT_EQ(errors->reports().size(), 1);
    EXPECT_EQ(errors->reports().first().message, QStringLiteral("Not every file could be listed."));
    EXPECT_TRUE(errors->reports().first().explanation.startsWith(QStringLiteral("Dropbox's listing was ended after 2 pages")))
        << qPrintable(errors->reports().first().explanation);
}

TEST_F(CloudBrowserTest, ADriveAccountAndNoAccountHaveTheirHeaders)
{
    DriveStandIn standIn;
    // The store tells the total and the used bytes, and the header shows what is free: (1048576000
    // - 104857600) / 1048576 = 900.0 of 1000.0 MB.
    standIn.answer("GET", "/drive/v2/about",
                   jsonAnswer(R"({"kind":"drive#about","rootFolderId":"0AR","quotaBytesTotal":"1048576000",
                                  "quotaBytesUsed":"104857600","user":{"displayName":"Bo Drive"}})"));
    standIn.answer("GET", "/drive/v2/files",
                   jsonAnswer(drivePage({driveFile("f1", "Dune.epub", R"("fileSize":"2516582")")})));
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    EXPECT_EQ(browser->LabelBooksImport()->text(), QStringLiteral("Import Books from Google Drive Storage"));
    EXPECT_EQ(browser->LabelAccountName()->text(), QStringLiteral("User Name: Bo Drive"));
    EXPECT_EQ(browser->LabelBytes()->text(), QStringLiteral("Free Bytes/Total Bytes (MB): 900.0/1000.0"));
    EXPECT_EQ(browserTitles(), QStringList{"Dune"});
    // The size is worked out from bytes: 2516582 / 1048576 is just under 2.4 and is shown with two
    // decimals as 2.40 MB.
    EXPECT_EQ(WebServiceBrowserView::rowLookFor(*browser->itemAt(0), 24).text, QStringLiteral("Dune (EPUB 2.40 MB)"))
        << "a Drive file's extension comes from its name";
    saveScreenshot(browser, QStringLiteral("browser-drive"));
    // The first browser has to be gone before openBrowser() makes the second, or the checks below
    // could read the old account's header.
    browser->window()->close();
    delete browser.data();

    // A session that is not signed in: the browser opens with no account.
    DropboxStandIn unsigned_;
    openBrowser(unsigned_.session());
    EXPECT_EQ(browser->LabelBooksImport()->text(), QStringLiteral("Import Books"));
    EXPECT_EQ(browser->LabelAccountName()->text(), QStringLiteral("User Name: --"));
    EXPECT_EQ(browser->LabelBytes()->text(), QStringLiteral("Free Bytes/Total Bytes (MB): 0.0/0.0"));
    EXPECT_EQ(browser->ListBrowser()->count(), 0);
    EXPECT_FALSE(browser->ZNTButtonImport()->isEnabled());
    // Without a signed-in session not one request may go out, so there is also no listing to wait
    // for.
    EXPECT_TRUE(unsigned_.server.requests().isEmpty());
    saveScreenshot(browser, QStringLiteral("browser-no-account"));
}

TEST_F(CloudBrowserTest, TheFirstPageIsShownBeforeTheRestArrivesAndClosingEndsTheListing)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    // Five padded digits make the order by name the order by number, so book00000 is first. At 500
    // a page the listing has 20 pages, far more than could be over before the browser is closed.
    for (int i = 0; i < 10000; ++i)
        dropbox.addFile(QStringLiteral("/lib/book%1.epub").arg(i, 5, 10, QLatin1Char('0')), "b");
    dropbox.pageSize = 500;
    dropbox.holdLaterPages = true;
    openBrowser(standIn.signedIn());
    // The first page's rows show while the second page is held back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->ListBrowser()->count() >= 500; }, 20000));
    EXPECT_TRUE(browser->isListing());
    // Exactly one page: the second is held at the server, so the count cannot move between the
    // wait and this check.
    EXPECT_EQ(browser->ListBrowser()->count(), 500);
    EXPECT_EQ(browser->itemAt(0)->title(), QStringLiteral("book00000"));
    EXPECT_TRUE(browser->window()->isVisible());
    // Closing mid-listing ends the worker; no page is asked for after it.
    browser->dismiss();
    // The browser may delete itself once dismissed, so the pointer is tested before workerEnded()
    // is called on it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !browser || browser->workerEnded(); }, 5000));
    // Counted before the held page is released. If the worker were still running, that page would
    // let it go on to the 18 after it; the one extra request allowed below covers a held page that
    // was not yet counted.
    const qsizetype asked = standIn.server.requests().size();
    dropbox.holdLaterPages = false;
    waitOut(100);                                    // a page asked after the end would have come in by now
    EXPECT_LE(standIn.server.requests().size(), asked + 1) << "at most the page that was held";
}

// ---- Rows

TEST(CloudBrowserRows, ARowShowsItsKindSizeAndExtension)
{
    // rowLookFor() needs only an item, so these cases run without a browser or a server.
    struct Row {
        const char* what;
        DBResourceForImportRef item;
        const char* text;
        const char* icon;
    };
    // The extension is shown in capitals and only for a single file. Two files show the first
    // one's size, not the sum: 2.4 MB and 3 MB give "2.4 MB". An empty size becomes "na", and a
    // name without a dot leaves the size alone in the brackets. Extensions with no picture of
    // their own, and names without one, share the text icon.
    const Row rows[] = {
        {"an EPUB", cloudRow(QStringLiteral("Dune"), {QStringLiteral("/dune.epub#2.4 MB#dune.epub")}),
         "Dune (EPUB 2.4 MB)", "mybooks"},
        {"two files",
         cloudRow(QStringLiteral("Dune"), {QStringLiteral("/dune.epub#2.4 MB#dune.epub"), QStringLiteral("/dune.pdf#3 MB#dune.pdf")}),
         "Dune (2.4 MB)", "mycollection"},
        {"a PDF in capitals", cloudRow(QStringLiteral("Paper"), {QStringLiteral("/paper.PDF#1 MB#paper.PDF")}),
         "Paper (PDF 1 MB)", "mypdf"},
        {"a comic", cloudRow(QStringLiteral("Strip"), {QStringLiteral("/strip.cbz#9 MB#strip.cbz")}),
         "Strip (CBZ 9 MB)", "mycomics"},
        {"no size", cloudRow(QStringLiteral("Notes"), {QStringLiteral("/notes.epub##notes.epub")}), "Notes (EPUB na)",
         "mybooks"},
        {"another extension", cloudRow(QStringLiteral("Sheet"), {QStringLiteral("/sheet.xyz#1 Kb#sheet.xyz")}),
         "Sheet (XYZ 1 Kb)", "mytext"},
        {"no extension", cloudRow(QStringLiteral("README"), {QStringLiteral("/README#1 Kb#README")}), "README (1 Kb)",
         "mytext"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const WebServiceBrowserView::RowLook look = WebServiceBrowserView::rowLookFor(*r.item, 24);
        EXPECT_EQ(look.text, QString::fromUtf8(r.text));
        EXPECT_EQ(look.iconName, QString::fromLatin1(r.icon));
        // The offset does not depend on the icon or the text, so the titles of all rows line up.
        // The drawing test below looks for the first dark pixel at this same place.
        EXPECT_EQ(look.textOffset, 26);
    }
}

TEST_F(CloudBrowserTest, ARowIsDrawnWithItsIconAtTheCornerAndItsTextPastIt)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    // A body of 2516582 bytes, so the size the store reports comes out as the 2.40 MB checked at
    // the end.
    dropbox.addFile(QStringLiteral("/dune.epub"), QByteArray(2516582, 'x'));
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    ASSERT_EQ(browser->ListBrowser()->count(), 1);
    QWidget* viewport = browser->ListBrowser()->viewport();
    const QImage rows = viewport->grab().toImage();
    saveScreenshot(viewport, QStringLiteral("browser-row"));
    const QImage icon = ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(QStringLiteral("mybooks")), 22, 22);
    ASSERT_FALSE(icon.isNull());
    // visualRect() is in the viewport's coordinates, and the picture was grabbed from the
    // viewport, so the cell's corner can be used as a pixel position without conversion.
    const QRect cell = browser->ListBrowser()->visualRect(browser->ListBrowser()->model()->index(0, 0));
    int iconMatches = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            // Only fully opaque icon pixels are compared; a translucent one is blended with the
            // row behind it and would not equal the picture's own colour.
            if (icon.pixelColor(x, y).alpha() == 255 && rows.pixelColor(cell.left() + x, cell.top() + y) == icon.pixelColor(x, y))
                ++iconMatches;
        }
    }
    // Out of 484 pixels at most. The bound is well above chance yet leaves room for an icon with
    // large transparent parts.
    EXPECT_GT(iconMatches, 100) << "the icon at the cell's corner";
    // Text (dark pixels) starts at 26, none between the icon and it.
    int firstInk = -1;
    // Columns are scanned from left to right, starting just past the 22-pixel icon, and the first
    // one holding a dark pixel ends the search. If there is none before 200, firstInk stays -1 and
    // the lower bound below fails.
    for (int x = 23; x < 200 && firstInk < 0; ++x) {
        // The cell's top rows are left out, so a line along its edge is not taken for text.
        for (int y = cell.top() + 4; y < cell.top() + 20; ++y) {
            if (rows.pixelColor(cell.left() + x, y).lightness() < 128) {
                firstInk = x;
                break;
            }
        }
    }
    // Nothing may be drawn before 26, and the first letter may start up to four pixels later,
    // since glyphs have some blank space at their left.
    EXPECT_GE(firstInk, 26);
    EXPECT_LE(firstInk, 30);
    EXPECT_EQ(WebServiceBrowserView::rowLookFor(*browser->itemAt(0), 24).text, QStringLiteral("dune (EPUB 2.40 MB)"));
}

// ---- Search

TEST_F(CloudBrowserTest, ReturnFiltersAndWithAltSearchesTheStore)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    dropbox.addFile(QStringLiteral("/dune.epub"), "a");
    dropbox.addFile(QStringLiteral("/emma.epub"), "b");
    dropbox.addFile(QStringLiteral("/dune messiah.pdf"), "c");
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    // The requests made by the listing itself; whatever comes on top of them was caused by the
    // search.
    const qsizetype asked = standIn.server.requests().size();

    browser->search(QStringLiteral("emma"));
    EXPECT_EQ(browserTitles(), QStringList{"emma"});
    EXPECT_EQ(standIn.server.requests().size(), asked) << "a filter asks nothing";

    browser->resetSearch();
    EXPECT_EQ(browserTitles().size(), 3);
    // Resetting brings back all rows and also selects the first.
    EXPECT_TRUE(browser->ListBrowser()->isSelected(0));

    {
        // Alt is let go as soon as search() returns, before the task is waited for, so the key has
        // to be read during the call and not when the answer comes.
        OptionKeyHeld alt;
        browser->search(QStringLiteral("dune"));
    }
    ASSERT_TRUE(waitTasks(1));
    ASSERT_EQ(standIn.requestsTo("/2/files/search_v2").size(), 1);
    EXPECT_TRUE(standIn.bodiesTo("/2/files/search_v2").first().contains("\"query\":\"dune\""));
    // The rows are now the store's answer, in place of the earlier listing: emma is gone without
    // any filter.
    EXPECT_EQ(browserTitles(), (QStringList{"dune", "dune messiah"}));
}

TEST_F(CloudBrowserTest, ADriveSearchQuotesAndEscapesTheText)
{
    struct Row {
        const char* typed;
        const char* query;
    };
    // Two layers of escaping, in this order: first a backslash goes before each quote or
    // backslash, so the text cannot end the quoted string early, then the result is
    // percent-encoded. O'Brien becomes O\'Brien and then O%5C%27Brien. The ampersand must become
    // %26, or it would end the q parameter. The quotes around the text stay as they are.
    const Row rows[] = {
        {"dune", "title+contains+'dune'"},
        {"O'Brien & co", "title+contains+'O%5C%27Brien%20%26%20co'"},
        {"a\\b", "title+contains+'a%5C%5Cb'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(WebServiceBrowserView::driveTitleQuery(QString::fromUtf8(r.typed)), QString::fromLatin1(r.query));
    }
    DriveStandIn standIn;
    standIn.answer("GET", "/drive/v2/about", jsonAnswer(R"({"kind":"drive#about","rootFolderId":"0AR"})"));
    standIn.answer("GET", "/drive/v2/files", jsonAnswer(drivePage({driveFile("f1", "O'Brien.epub")})));
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    // Drops the requests of the listing, so that the one left to look at is the search.
    standIn.forget();
    {
        OptionKeyHeld alt;
        browser->search(QStringLiteral("O'Brien & co"));
    }
    ASSERT_TRUE(waitTasks(1));
    const QList<StandInServer::Request> sent = standIn.recent();
    ASSERT_EQ(sent.size(), 1);
    // The same text as in the table, now on the wire: nothing between driveTitleQuery() and the
    // request may encode it a second time.
    EXPECT_TRUE(sent.first().target.contains("q=title+contains+'O%5C%27Brien%20%26%20co'")) << sent.first().target.constData();
}

// ---- Deleting

TEST_F(CloudBrowserTest, DeleteTakesRowsAndWithAltTheRemoteFilesAfterAsking)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        dropbox.addFile(QStringLiteral("/%1.epub").arg(QLatin1String(name)), "x");
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    const qsizetype asked = standIn.server.requests().size();

    // The Delete key on three rows: they go, nothing is asked of the store.
    select({0, 2, 4});
    browser->ListBrowser()->setFocus();
    // Rows 0, 2 and 4 are a, c and e. The selection has gaps, so removing rows one by one with
    // indexes that are not adjusted would take the wrong ones.
    QTest::keyClick(browser->ListBrowser(), Qt::Key_Delete);
    EXPECT_EQ(browserTitles(), (QStringList{"b", "d", "f", "g"}));
    // The rows must leave the staging database too, or the next filter would bring them back.
    EXPECT_EQ(browser->tempDB()->resourcesForKey(QString()).size(), 4);
    EXPECT_EQ(standIn.server.requests().size(), asked);
    EXPECT_EQ(browser->LabelListReport()->text(), QStringLiteral("Total Books: 4, Selected: 0, Edited: 0"));

    // Alt-Delete on two, cancelled: the rows go, no file does.
    {
        // Alt is released first and the answerer goes after it, as scopes end in reverse order;
        // both last through the question, which is asked inside p_deleteSelection().
        AnswererInstalled cancel(false);
        OptionKeyHeld alt;
        select({0, 1});
        browser->p_deleteSelection(true);
        // Fatal, because the question's text is read from the first entry next.
        ASSERT_EQ(cancel.answerer->confirmations.size(), 1);
        EXPECT_EQ(cancel.answerer->confirmations.first().message,
                  QStringLiteral("Are you sure you want to delete these files from Dropbox?"));
    }
    // Rows 0 and 1 were b and d. A refusal only spares the remote files; the rows are taken from
    // the list all the same.
    EXPECT_EQ(browserTitles(), (QStringList{"f", "g"}));
    waitOut(50);                                     // a deletion asked would have come in by now
    EXPECT_EQ(standIn.server.requests().size(), asked);

    // Confirmed: both deleted, the top row's first.
    {
        AnswererInstalled confirm(true);
        // These are now f and g, the last two. Alt is not held here: the argument alone is enough
        // to ask for the remote files.
        select({0, 1});
        browser->p_deleteSelection(true);
        ASSERT_EQ(confirm.answerer->confirmations.size(), 1);
    }
    ASSERT_TRUE(waitTasks(1));
    QStringList deleted;
    // The bodies are in the order they arrived, so the comparison below checks the order of the
    // deletions as well as the paths.
    for (const QByteArray& body : standIn.bodiesTo("/2/files/delete"))
        deleted.append(QJsonDocument::fromJson(body).object().value(QStringLiteral("path")).toString());
    EXPECT_EQ(deleted, (QStringList{"/f.epub", "/g.epub"}));
    EXPECT_TRUE(browserTitles().isEmpty());
}

// ---- Editing

TEST_F(CloudBrowserTest, EditsInTheFormSurviveAFilterAndEditMultiWritesEveryRow)
{
    // The browser at its design size (1078 wide) needs a screen that holds it.
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1920, 1080}});
        return;
    }
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    for (const char* name : {"alpha", "beta", "gamma"})
        dropbox.addFile(QStringLiteral("/%1.epub").arg(QLatin1String(name)), "x");
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());

    select({1});
    browser->p_editSelection(false);
    ASSERT_TRUE(browser->bookForm());
    // The form takes its 553 points from the list, leaving 1078 - 553 = 525. The width is waited
    // for, because it need not be reached when p_editSelection() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->ListBrowser()->width() == 1078 - 553; }, 5000));
    // The frame starts 2 points after the list, at 527, and so ends at 527 + 553 = 1080, 2 beyond
    // the browser's 1078.
    EXPECT_EQ(browser->bookFormFrame()->geometry(), QRect(527, 86, 553, 503)) << "beside the list, its last 2 points past the edge";
    EXPECT_EQ(browser->bookFormFrame()->geometry().top(), 86);
    QLineEdit* title = browser->bookForm()->TextTitle();
    title->setFocus();
    title->selectAll();
    // Typed as keys and left with Tab, so the edit goes through the field's own signals as a
    // person's would; setText() would not raise textEdited().
    QTest::keyClicks(title, QStringLiteral("Beta Edited"));
    QTest::keyClick(title, Qt::Key_Tab);
    saveScreenshot(browser, QStringLiteral("browser-form"));
    // Neither the file's name nor its first title holds this word, so the row is found only if the
    // typed title was stored before the filter ran. The match ignores case.
    browser->search(QStringLiteral("edited"));
    EXPECT_EQ(browserTitles(), QStringList{"Beta Edited"});
    EXPECT_EQ(browser->editedCount(), 1);

    browser->resetSearch();
    ASSERT_EQ(browserTitles().size(), 3);
    select({0, 1, 2});
    browser->p_editSelection(true);
    ASSERT_EQ(browser->editingList().size(), 3);
    // The publisher is set on the items being edited, without going through the form, so nothing
    // has written it to the staging database at this point.
    for (const DBResourceForImportRef& item : browser->editingList())
        item->setPublisher(QStringLiteral("Ace"));
    // Asking for a key has to write the pending edits before it reads the rows. In the other order
    // none of the three would match "Ace".
    browser->p_booksForKey(QStringLiteral("Ace"));
    EXPECT_EQ(browserTitles().size(), 3) << "three rows written";
    // Rows are counted, not edits: beta was changed twice and counts once.
    EXPECT_EQ(browser->editedCount(), 3);
}

// ---- Import

class CloudImportTest : public CloudBrowserTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloudImportTest, ChosenFilesAreDownloadedAndImportedAndAFailureIsListed)
{
    // True copies each book into the library; false leaves it in Downloads, with the library
    // pointing at it there.
    const bool copyFiles = GetParam();
    shell->prefs.setCopyFiles(copyFiles);
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    // Real EPUBs, since a download is screened before it is imported and plain filler would be
    // refused.
    const QByteArray dune = bytesOf(epub(QStringLiteral("dune.epub"), QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")}));
    const QByteArray emma = bytesOf(epub(QStringLiteral("emma.epub"), QStringLiteral("Emma"), {QStringLiteral("Jane Austen")}));
    dropbox.addFile(QStringLiteral("/a/dune.epub"), dune);
    dropbox.addFile(QStringLiteral("/b/emma.epub"), emma);
    // Fails at the store, while torn.epub fails only after it has come down. The two cover both
    // places where a row can drop out.
    dropbox.addFile(QStringLiteral("/c/gone.epub"), "x", 404);
    // Downloaded whole, but cut short: screened as a found file is, refused.
    dropbox.addFile(QStringLiteral("/d/torn.epub"), dune.left(dune.size() / 2));
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    const auto errors = std::make_shared<ErrorReportRecorder>();
    const auto previousSink = installErrorReportSink(errors);
    select({0, 1, 2, 3});
    ASSERT_TRUE(browser->ZNTButtonImport()->isEnabled());
    QTest::mouseClick(browser->ZNTButtonImport(), Qt::LeftButton);
    ASSERT_TRUE(waitTasks(1));
    // Handles what the finished task still had queued for this thread before the recorder is taken
    // away; a report that came later would go to the previous sink.
    QApplication::processEvents();
    installErrorReportSink(previousSink);

    // The stored titles are those of the rows, taken from the file names: "dune", not the "Dune"
    // written inside the book.
    EXPECT_EQ(storedTitles(), (QStringList{"dune", "emma"}));
    // The two books are announced together in one post that carries both, not one post for each.
    ASSERT_EQ(shell->posts.size(), 1) << "one importBooks";
    EXPECT_EQ(shell->posts.first().data.toList().size(), 2);
    EXPECT_EQ(browser->lastProblems().size(), 2);
    // The problems follow the order of the rows, so gone.epub is first. value() keeps a short list
    // from crashing the test after the size check, which is not fatal.
    EXPECT_TRUE(browser->lastProblems().value(0).startsWith(QStringLiteral("gone.epub: ")));
    EXPECT_EQ(browser->lastProblems().value(1), QStringLiteral("torn.epub: ") + AppImportReasons::damaged());
    ASSERT_EQ(errors->reports().size(), 1) << "the failures listed once";
    // The browser stays open because rows are left in it; it closes itself only when every row
    // went in.
    ASSERT_TRUE(browser && !browser->isClosed());
    EXPECT_EQ(browserTitles(), (QStringList{"gone", "torn"}));

    const QString downloads = QDir(folder()).filePath(QStringLiteral("Downloads"));
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/torn.epub"))) << "a refused download is removed";
    EXPECT_EQ(bytesOf(downloads + QStringLiteral("/dune.epub")), dune);
    EXPECT_EQ(bytesOf(downloads + QStringLiteral("/emma.epub")), emma);
    // Follows each stored format to its location, to see which file the library will really open.
    const QVariantList where = column(QStringLiteral("SELECT l.data FROM resourceFormat f JOIN location l ON l.id = f.locationID "
                                                     "ORDER BY f.id"));
    ASSERT_EQ(where.size(), 2) << "a format per book, pointing at its file";
    for (const QVariant& value : where) {
        const QString data = value.toString();
        // The path must lie in Downloads exactly when copying is off. The comparison of two
        // booleans covers both settings in one line.
        EXPECT_EQ(data.contains(QStringLiteral("/Downloads/")), !copyFiles) << data.toStdString();
    }
}

TEST_P(CloudImportTest, DownloadsWaitForTheDiskOnlyWhenTheBooksKeepThem)
{
    // Copied into the library, a download is only a stage: a disk under
    // Downloads whose syncs fail does not stop it. A book that keeps naming
    // its file in Downloads has that file synced, and the failed sync
    // fails the row.
    const bool copyFiles = GetParam();
    shell->prefs.setCopyFiles(copyFiles);
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    QByteArray dune;
    int failedSyncs = 0;
    // Fills in dune and failedSyncs. A fatal failure inside a helper returns only from the helper,
    // so the wrapper is needed to stop this test as well.
    ASSERT_NO_FATAL_FAILURE(importDuneWhileSyncsFailUnder(standIn, dropbox, QStringLiteral("Downloads"), dune, failedSyncs));
    const QString downloads = QDir(folder()).filePath(QStringLiteral("Downloads"));
    if (copyFiles) {
        // The disk was set to fail and was not even asked: with copying on, no sync is tried under
        // Downloads. A count above 0 would mean the import waits for the disk twice for each book.
        EXPECT_EQ(failedSyncs, 0);
        EXPECT_EQ(storedTitles(), QStringList{"dune"});
        EXPECT_EQ(bytesOf(downloads + QStringLiteral("/dune.epub")), dune);
    } else {
        // Shows that the row was refused because of a sync that was really tried, and not for some
        // other reason.
        EXPECT_GT(failedSyncs, 0);
        EXPECT_TRUE(storedTitles().isEmpty());
        ASSERT_EQ(browser->lastProblems().size(), 1);
        EXPECT_TRUE(browser->lastProblems().first().startsWith(QStringLiteral("dune.epub: ")));
        EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/dune.epub"))) << "nothing left of it";
        EXPECT_EQ(browserTitles(), QStringList{"dune"}) << "the row stays";
    }
}

TEST_F(CloudBrowserTest, ADownloadIsSyncedAsTheLibraryTakesItsCopy)
{
    // The download waited for no disk; the library's copy of it does, so
    // that no book the library says it holds is lost at a power cut: a
    // disk under the library's books whose syncs fail refuses the book,
    // and its row stays.
    shell->prefs.setCopyFiles(true);
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    QByteArray dune;
    int failedSyncs = 0;
    // The same helper as in the test above, with the fault moved to the library's own folder.
    ASSERT_NO_FATAL_FAILURE(importDuneWhileSyncsFailUnder(standIn, dropbox, QStringLiteral("Books"), dune, failedSyncs));
    EXPECT_GT(failedSyncs, 0) << "the library's copy was synced";
    EXPECT_TRUE(storedTitles().isEmpty());
    ASSERT_EQ(browser->lastProblems().size(), 1);
    const QString problem = browser->lastProblems().first();
    // The text names the step that failed, which tells this refusal apart from one at the
    // download.
    EXPECT_TRUE(problem.contains(QStringLiteral("dune.epub: ")) && problem.contains(QStringLiteral("(flushing the copy)")))
        << qPrintable(problem);
    EXPECT_EQ(browserTitles(), QStringList{"dune"}) << "the row stays";
}

// Runs each CloudImportTest once with false and once with true. The function gives the runs
// readable names; they must differ and use only characters that googletest allows in a test name.
INSTANTIATE_TEST_SUITE_P(CopyFiles, CloudImportTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("copied") : std::string("leftInDownloads"); });

TEST_F(CloudBrowserTest, TwoRemoteFilesOfOneNameBecomeTwoLocalFiles)
{
    // With copying off the books go on using the files in Downloads, so a second book.epub written
    // over the first would lose a stored book.
    shell->prefs.setCopyFiles(false);
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    const QByteArray first = bytesOf(epub(QStringLiteral("1.epub"), QStringLiteral("First Book")));
    const QByteArray second = bytesOf(epub(QStringLiteral("2.epub"), QStringLiteral("Second Book")));
    dropbox.addFile(QStringLiteral("/a/book.epub"), first);
    dropbox.addFile(QStringLiteral("/b/book.epub"), second);
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    select({0, 1});
    browser->p_doImport();
    ASSERT_TRUE(waitTasks(1));
    const QString downloads = QDir(folder()).filePath(QStringLiteral("Downloads"));
    QStringList found;
    // Compared by content, because the local name given to the second file is not fixed here. If
    // one had overwritten the other, one of the two contents would be absent.
    QSet<QByteArray> contents;
    for (const QString& name : QDir(downloads).entryList(QDir::Files, QDir::Name)) {
        found.append(name);
        contents.insert(bytesOf(downloads + u'/' + name));
    }
    EXPECT_EQ(found.size(), 2) << found.join(u',').toStdString();
    EXPECT_TRUE(contents.contains(first));
    EXPECT_TRUE(contents.contains(second));
    // The browser may already be deleted or only closed, so the pointer is tested first.
    EXPECT_TRUE(!browser || browser->isClosed()) << "every row went in";
}

TEST_F(CloudBrowserTest, APossibleDuplicateGoesToTheDuplicatesManager)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    const QString path = epub(QStringLiteral("dune.epub"), QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")});
    dropbox.addFile(QStringLiteral("/dune.epub"), bytesOf(path));
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    select({0});
    browser->p_doImport();
    ASSERT_TRUE(waitTasks(1));
    ASSERT_EQ(storedTitles().size(), 1);
    // Only the browser goes; the library keeps the book, so the second import meets a Dune with
    // the same title and author.
    delete browser.data();

    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    select({0});
    browser->p_doImport();
    ASSERT_TRUE(waitTasks(1));
    // The second copy is shown to the person to decide on and is not stored, so the library still
    // has one book.
    EXPECT_EQ(duplicates->shown.size(), 1);
    EXPECT_EQ(storedTitles().size(), 1);
}

TEST_F(CloudBrowserTest, StopEndsALargeDownloadAndImportsWhatCameBefore)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    // The second file stalls on its way, so the stop below always lands in the middle of a
    // download, however fast the machine is.
    ASSERT_NO_FATAL_FAILURE(importASmallThenAStalledBig(standIn, dropbox, 100 * 1024 * 1024));
    ASSERT_TRUE(browser->progressView());
    // The second request shows that the small file is finished and the big one has begun. A stop
    // before that would test something else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.requestsTo("/2/files/download").size() == 2; }, 20000));
    deliverQueued();                                 // drawn as it stands
    saveScreenshot(browser, QStringLiteral("browser-download"));
    QTest::mouseClick(browser->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitTasks(1));
    EXPECT_EQ(storedTitles(), QStringList{"a"}) << "the staged title";
    ASSERT_TRUE(browser && !browser->isClosed());
    EXPECT_EQ(browserTitles(), QStringList{"big"}) << "the stopped row stays";
    // The stopped row is listed neither as imported nor as failed, so it can simply be imported
    // again.
    EXPECT_TRUE(browser->lastProblems().isEmpty()) << "a stop is no failure";
    const QString downloads = QDir(folder()).filePath(QStringLiteral("Downloads"));
    // Hidden files are included, so a partial download kept under a name with a leading dot would
    // be found too.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{"a.epub"}) << "nothing half-written";
}

// The books are stored as they come: the first row's book is in the library
// while the second row's file is still downloading, and a stop then leaves
// that book stored whole, the stopped row in place and nothing half-written.
TEST_F(CloudBrowserTest, EachBookIsStoredWhileTheNextOneDownloads)
{
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    ASSERT_NO_FATAL_FAILURE(importASmallThenAStalledBig(standIn, dropbox, 8 * 1024 * 1024));
    // Waited for before Stop is pressed. If the books were stored only after all downloads, this
    // would time out, as the second one does not finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedTitles() == QStringList{"a"}; }, 20000))
        << "the first book went in during the second download";
    // Read right after the first book turned up, to show that the second download is still going
    // and the book did not go in at its end.
    EXPECT_TRUE(browser->isDownloading());
    EXPECT_EQ(standIn.requestsTo("/2/files/download").size(), 2);
    QTest::mouseClick(browser->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitTasks(1));
    EXPECT_EQ(storedTitles(), QStringList{"a"});
    // Although the book was stored during the run, it is announced once. The post holds one book,
    // as the stopped row adds nothing to it.
    ASSERT_EQ(shell->posts.size(), 1) << "one importBooks";
    EXPECT_EQ(shell->posts.first().data.toList().size(), 1);
    ASSERT_TRUE(browser && !browser->isClosed());
    EXPECT_EQ(browserTitles(), QStringList{"big"});
    EXPECT_TRUE(browser->lastProblems().isEmpty());
    const QString downloads = QDir(folder()).filePath(QStringLiteral("Downloads"));
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{"a.epub"}) << "nothing half-written";
}

// Each text the overlay takes repaints it and the rows under it: many small
// files downloading one after another change it at most every tenth of a
// second, not once a file, and the last file's name is among those told.
TEST_F(CloudBrowserTest, ManySmallDownloadsChangeTheOverlaysTextAtMostEveryTenthOfASecond)
{
    shell->prefs.setCopyFiles(true);
    DropboxStandIn standIn;
    FakeDropbox dropbox(standIn);
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        dropbox.addFile(QStringLiteral("/small/note%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                        QByteArray("A short note, number ") + QByteArray::number(i) + '\n');
    // The whole listing comes as one page, so all 40 rows are there to select.
    dropbox.pageSize = kFiles;
    openBrowser(standIn.signedIn());
    ASSERT_TRUE(waitListed());
    ASSERT_EQ(browser->ListBrowser()->count(), kFiles);
    browser->ListBrowser()->selectAll();
    // Lets the browser take in the new selection before the import reads it.
    QApplication::processEvents();
    // Made before the import, so its clock also covers the start. The label can be watched only
    // after p_doImport(), which creates the overlay it belongs to.
    LabelTexts texts;
    browser->p_doImport();
    ASSERT_TRUE(browser->progressView());
    texts.watch(browser->progressView()->progInfo());
    ASSERT_TRUE(waitTasks(1));
    EXPECT_EQ(storedTitles().size(), kFiles);
    const QList<LabelTexts::Seen> downloading = texts.startingWith(QStringLiteral("Downloading "));
    ASSERT_FALSE(downloading.isEmpty()) << "the downloads were told";
    // One text at the start, then at most one in each tenth of a second
    // that passed until the last one came.
    const qint64 tenths = downloading.last().atMs / 100;
    EXPECT_LE(downloading.size(), 1 + tenths + 1)
        << downloading.size() << " texts in " << downloading.last().atMs << " ms";
}
