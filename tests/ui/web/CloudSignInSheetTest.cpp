// The cloud sign-in sheet offscreen, as the session factory shows it: the
// browser (the test opener) is handed the sign-in page, the loopback
// brings the code back and the exchange runs on a worker; the code field
// as the fallback; failures, Cancel and the controls.
#include "ui/web/WebServiceAuthenticationView.h"

#include "ui/controls/ZNTProgressWheel.h"
#include "ui/shared/NoticeViewer.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/web/CloudTestBrowser.h"
#include "webservices/cloud/CloudTestSupport.h"
#include "webservices/core/ZNTOAuth2LoopbackSignIn.h"

#include "support/DialogAnswerer.h"
#include "support/ScreenshotSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The sheet over a window, made and shown as the factory does.
class SheetOver {
public:
    explicit SheetOver(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
    {
        // The window is shown before the sheet is made over it, since the sheet is later shown
        // window-modal to a parent already on screen.
        window.resize(900, 800);
        window.show();
        sheet = new PanelUtilsSheetWind(&window);
        view = new WebServiceAuthenticationView(session);
        // The sheet takes its size from the view before embedding it. The frames test further down
        // expects the view to measure 664 by 644 once shown.
        sheet->resize(view->size());
        sheet->embedView(view);
        // Connected before the sign-in starts, so that a sheet that finishes early is still
        // recorded in closed.
        QObject::connect(sheet, &QDialog::finished, [this] { closed = true; });
        // The opener is called within this call: the first test reads browser.opened right after
        // the constructor, without waiting. A test browser must therefore exist before a SheetOver
        // is made.
        view->startAuthentication();
        sheet->setWindowModality(Qt::WindowModal);
        sheet->show();
    }

    // The window is the sheet's Qt parent, so the sheet goes when the window does. The QPointers
    // below turn null if Qt deletes their objects, instead of dangling.
    QWidget window;
    QPointer<PanelUtilsSheetWind> sheet;
    QPointer<WebServiceAuthenticationView> view;
    // Set by the sheet's finished signal and never reset, so a test can poll it after the sheet
    // has gone from the screen.
    bool closed = false;
};

class CloudSignInSheet : public ::testing::Test {
protected:
    // install() hands back the service it replaces. It is kept here so that TearDown can put it
    // back for the tests that follow.
    void SetUp() override { mReplaced = DialogService::install(answerer); }
    void TearDown() override { DialogService::install(mReplaced); }

    // Counts exchanges as they reach the store, not as they are answered: the Cancel test sees 1
    // while the answer is still being held back.
    int tokenRequests() const { return int(standIn.requestsTo("/oauth2/token").size()); }

    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();
    DropboxStandIn standIn;

private:
    std::shared_ptr<DialogService> mReplaced;
};

} // namespace

TEST_F(CloudSignInSheet, TheBrowserSignsInAndTheSheetClosesWithATokenHeld)
{
    CloudTestBrowser browser;
    const auto session = standIn.session();
    SheetOver shown(session);
    ASSERT_EQ(browser.opened.size(), 1) << "the sign-in page went to the browser";
    const QUrl page = browser.opened.first();
    EXPECT_EQ(page.path(), QStringLiteral("/oauth2/authorize"));
    EXPECT_EQ(page.toString(), shown.view->startURL());
    EXPECT_TRUE(shown.view->HTMLAuthorizationViewer()->toHtml().contains(QStringLiteral("web browser")));
    EXPECT_TRUE(shown.view->ProgressWheel1()->isVisible()) << "waiting for the browser";

    // Nothing is typed or clicked in this test. The redirect, the exchange and the closing all
    // take place during this wait.
    ASSERT_TRUE(spinUntil([&] { return shown.closed; }));
    EXPECT_TRUE(session->isAuthenticated());
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(valueOf(formPairs(standIn.bodiesTo("/oauth2/token").first()), "code"), QStringLiteral("made-up-code"));
    EXPECT_TRUE(answerer->alerts.isEmpty());
}

TEST_F(CloudSignInSheet, ARefusedExchangeShowsItsStatusAndTheLoopbackWaitsAgain)
{
    // The refusing route is set before the sheet opens, because the test browser brings the code
    // back by itself as soon as the sign-in starts.
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(R"({"error":"invalid_grant"})", 400));
    CloudTestBrowser browser;
    const auto session = standIn.session();
    SheetOver shown(session);
    // Copied now, because the view replaces its address once the exchange has failed.
    const QString first = shown.view->startURL();
    ASSERT_TRUE(spinUntil([&] { return !answerer->alerts.isEmpty(); }));
    EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("Sorry, authentication failed"));
    EXPECT_EQ(answerer->alerts.first().explanation, QStringLiteral("Error Code: 400"));
    EXPECT_FALSE(shown.closed) << "the sheet stays";
    EXPECT_EQ(shown.view->TextField1()->text(), QStringLiteral("made-up-code")) << "the code stays in the field";
    EXPECT_TRUE(shown.view->BtnAuthenticate()->isEnabled());
    EXPECT_FALSE(session->isAuthenticated());
    // The first sign-in has already taken its code, so trying again needs a new one with its own
    // address.
    EXPECT_NE(shown.view->startURL(), first) << "a new sign-in waits on the loopback";
    EXPECT_TRUE(shown.view->ProgressWheel1()->isVisible());

    // The browser comes back to the new sign-in, and the store now accepts.
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply(kCloudAccessToken)));
    // The test opens the new page itself, through the same test browser, which again returns with
    // the code.
    UrlOpener::openExternal(QUrl(shown.view->startURL()));
    ASSERT_TRUE(spinUntil([&] { return shown.closed; }));
    EXPECT_TRUE(session->isAuthenticated());
    // Still the one alert from the refused exchange: the successful one added none.
    EXPECT_EQ(answerer->alerts.size(), 1);
}

TEST_F(CloudSignInSheet, APastedAddressIsExchangedOnlyWithThisSignInsState)
{
    struct Row {
        const char* why;
        bool rightState;
        int exchanges;
        bool closes;
    };
    const Row rows[] = {
        {"this sign-in's state: exchanged, signed in", true, 1, true},
        {"another state: refused, nothing sent", false, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        standIn.forget();
        const int before = tokenRequests();
        answerer->alerts.clear();
        // In this mode the browser brings no code back, so a code can come only from the field.
        CloudTestBrowser browser(CloudTestBrowser::Mode::Stays);
        const auto session = standIn.session();
        SheetOver shown(session);
        // The sheet's own address supplies the redirect address and the state. The pasted text
        // then looks like what a browser's address bar would show, the redirect address followed
        // by ?code=pasted-code&state= and the state.
        const QUrlQuery asked(QUrl(shown.view->startURL()));
        const QString state = r.rightState ? asked.queryItemValue(QStringLiteral("state")) : QStringLiteral("forged");
        const QString pasted = asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                               + QStringLiteral("?code=pasted-code&state=") + state;
        QTest::keyClicks(shown.view->TextField1(), pasted);
        QTest::keyClick(shown.view->TextField1(), Qt::Key_Return);
        // The wait ends on either outcome and its result is not checked here. The row decides
        // below whether it should have been the closing or the alert.
        spinUntil([&] { return shown.closed || !answerer->alerts.isEmpty(); });
        EXPECT_EQ(shown.closed, r.closes);
        EXPECT_EQ(tokenRequests() - before, r.exchanges);
        EXPECT_EQ(session->isAuthenticated(), r.closes);
        if (r.exchanges) {
            EXPECT_EQ(valueOf(formPairs(standIn.bodiesTo("/oauth2/token").last()), "code"), QStringLiteral("pasted-code"));
        } else {
            ASSERT_EQ(answerer->alerts.size(), 1);
            EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("Sorry, authentication failed"));
        }
    }
}

TEST_F(CloudSignInSheet, AuthorizeIsEnabledAndDefaultExactlyWithACode)
{
    CloudTestBrowser browser(CloudTestBrowser::Mode::Stays);
    SheetOver shown(standIn.session());
    WebServiceAuthenticationView& view = *shown.view;
    const QRect frames[] = {view.HTMLAuthorizationViewer()->geometry(), view.ProgressWheel1()->geometry(),
                            view.TextField1()->geometry(), view.BtnAuthenticate()->geometry(), view.BtnCancel()->geometry()};
    // In the order of frames: page text, wheel, field, Authorize, Cancel. The wheel is centred on
    // the page text: 315 + 17 = 332 is half of 664, and 262 + 17 = 279 is half of 558. The field
    // and Cancel both end at 644, which leaves 20 on the right as on the left.
    const QRect expected[] = {{20, 0, 624, 558}, {315, 262, 34, 34}, {20, 570, 624, 22}, {324, 604, 163, 20}, {499, 604, 145, 20}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frames[i], expected[i]) << "control " << i;
    EXPECT_EQ(view.size(), QSize(664, 644));
    EXPECT_EQ(view.TextField1()->placeholderText(), QStringLiteral("Insert Authorization Token"));
    saveScreenshot(shown.sheet, QStringLiteral("cloud-sign-in-sheet"));

    struct Step {
        const char* why;
        std::function<void()> act;
        bool enabled;
    };
    // The steps build on each other: each one starts with the field as the step before left it.
    const Step steps[] = {
        {"at first: disabled, Cancel the default", [] {}, false},
        {"a letter typed", [&] { QTest::keyClicks(view.TextField1(), QStringLiteral("c")); }, true},
        {"erased again", [&] { QTest::keyClick(view.TextField1(), Qt::Key_Backspace); }, false},
        {"Return in the empty field does nothing", [&] { QTest::keyClick(view.TextField1(), Qt::Key_Return); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        s.act();
        EXPECT_EQ(view.BtnAuthenticate()->isEnabled(), s.enabled);
        // The default moves with the enabled state, so exactly one of the two buttons is the
        // default at each step.
        EXPECT_EQ(view.BtnAuthenticate()->isDefault(), s.enabled);
        EXPECT_EQ(view.BtnCancel()->isDefault(), !s.enabled);
    }
    EXPECT_FALSE(view.isExchanging());
    EXPECT_EQ(tokenRequests(), 0);
    // Return was pressed while Cancel was the default button, so a sheet still open shows that the
    // key did not set Cancel off.
    EXPECT_FALSE(shown.closed);
}

TEST_F(CloudSignInSheet, CancelDuringASlowExchangeClosesAtOnceAndLeavesNoToken)
{
    StandInAnswer slow = jsonAnswer(tokenReply(kCloudAccessToken));
    // Three seconds leave time to watch the wheel turn and to press Cancel before the answer is
    // sent.
    slow.delayMs = 3000;
    standIn.server.route("POST", "/oauth2/token", slow);
    CloudTestBrowser browser;
    const auto session = standIn.session();
    SheetOver shown(session);
    ASSERT_TRUE(spinUntil([&] { return tokenRequests() == 1; })) << "the exchange reached the store";
    ASSERT_TRUE(spinUntil([&] { return shown.view->isExchanging(); }));
    // The sheet stays live while the store takes its time: the wheel turns.
    const int step = shown.view->ProgressWheel1()->step();
    // The wheel can advance only if the interface thread keeps handling events, so a new step
    // shows that the exchange does not block it.
    ASSERT_TRUE(spinUntil([&] { return shown.view->ProgressWheel1()->step() != step; }));
    saveScreenshot(shown.sheet, QStringLiteral("cloud-sign-in-sheet-exchanging"));

    QTest::mouseClick(shown.view->BtnCancel(), Qt::LeftButton);
    // No events are spun between the click and this check, so the sheet has to close within the
    // handling of the click itself.
    EXPECT_TRUE(shown.closed) << "closed at once, not when the store answers";
    EXPECT_FALSE(shown.sheet->isVisible());
    // Waiting for the connection to close comes before the token check: once it is closed, the
    // delayed reply can no longer bring a token.
    ASSERT_TRUE(standIn.server.waitForClosedConnections(1)) << "the exchange was ended";
    EXPECT_FALSE(session->isAuthenticated());
    EXPECT_TRUE(answerer->alerts.isEmpty());
}

TEST_F(CloudSignInSheet, ASessionOfNoCloudStoreClosesTheSheetWithoutAsking)
{
    CloudTestBrowser browser;
    // A plain core session has no store behind it and so no sign-in page to open. The closing is
    // waited for, as it need not happen within the constructor.
    SheetOver shown(std::make_shared<ZNTWebServicesCoreLib::ZNTWSSessionCore>(kCloudClientID, kCloudClientSecret));
    ASSERT_TRUE(spinUntil([&] { return shown.closed; }));
    EXPECT_TRUE(browser.opened.isEmpty());
}
