// Web Sharing settings saved in their window while the library is shared
// take effect at once: a visitor's raw socket meets the new server.
#include "shell/AppShellTestSupport.h"

#include "core/Variant.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/forms/PreferencesWind.h"
#include "ui/web/WebSharingDialog.h"
#include "websharing/AppWebServerSession.h"
#include "websharing/WebSharingSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

// The raw client of the server tests, compiled here too rather than copied.
#include "http/ServerHarness.cpp"

namespace {

// What the test types into the settings window.
struct Typed {
    quint16 port = 0;
    QString user;
    QString password;
    QString certificate;
};

// A port nothing listens on now.
class WebSharingSettingsTest : public RunningAppFixture {
protected:
    void TearDown() override
    {
        if (PreferencesWind* prefs = PreferencesWind::sharedInstance())
            prefs->close();
        RunningAppFixture::TearDown();
    }

    // The session of the last status posted.
    std::shared_ptr<AppWebServerSession> lastPosted() const
    {
        for (qsizetype i = recorder.names.size() - 1; i >= 0; --i)
            if (recorder.names.at(i) == QStringLiteral("wsstatuschanged"))
                return variantObject<AppWebServerSession>(recorder.data.at(i));
        return nullptr;
    }
    qsizetype posts() const { return recorder.count(QStringLiteral("wsstatuschanged")); }
    // Waits for a status posted after `after` posts.
    bool waitForPost(qsizetype after)
    {
        return QTest::qWaitFor([&] { return posts() > after; }, 20000);
    }

    // Opens Preferences, clicks Web Sharing and fills the settings window
    // with key strokes and clicks, then OK. The message the window showed
    // when it refused the settings (then it is cancelled); empty when saved.
    QString saveInSettingsWindow(const Typed& typed)
    {
        PreferencesWind* prefs = PreferencesWind::showShared();
        EXPECT_TRUE(prefs);
        if (!prefs)
            return QStringLiteral("no preferences window");
        QString refused;
        bool filled = false;
        // The window is modal: it is filled from the event loop it runs.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            WebSharingDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<WebSharingDialog*>(w); d && d->isVisible())
                    dialog = d;
            if (!dialog || filled)
                return;
            filled = true;
            poll.stop();
            QTest::mouseClick(dialog->testOnlyNetworkButton(), Qt::LeftButton);
            QTest::keyClick(dialog->testOnlyAddresses(), Qt::Key_End); // every address: 0.0.0.0
            retype(dialog->testOnlyPort(), QString::number(typed.port));
            retype(dialog->testOnlyUser(), typed.user);
            retype(dialog->testOnlyPassword(), typed.password);
            retype(dialog->testOnlyCertificate(), typed.certificate);
            auto* box = dialog->findChild<QDialogButtonBox*>();
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (dialog->isVisible()) {
                refused = dialog->message();
                dialog->reject();
            }
        });
        poll.start();
        QTest::mouseClick(prefs->BtnWebSharing(), Qt::LeftButton);
        poll.stop();
        EXPECT_TRUE(filled) << "the settings window was shown";
        return refused;
    }
    static void retype(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
};

} // namespace

TEST_F(WebSharingSettingsTest, SavedSettingsReachAVisitorAtOnce)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(app.WebServerStart(window->currentLibrary()));
    ASSERT_TRUE(waitForPost(0));
    const auto session = lastPosted();
    ASSERT_TRUE(session && session->isRunning());
    ASSERT_EQ(session->IPAddress(), QStringLiteral("127.0.0.1"));
    const MenuItemRef item = MainMenuBar::shared().find(QStringLiteral("SharingWebServerON"));
    ASSERT_TRUE(item);

    // The network, a user, a password and the user's certificate.
    QTemporaryDir certificateFolder;
    WebSharingSettings maker;
    maker.preferencesFolder = certificateFolder.path();
    QString why;
    ASSERT_TRUE(maker.makeCertificate(&why)) << qPrintable(why);
    const quint16 port = freePort();
    const qsizetype before = posts();
    ASSERT_EQ(saveInSettingsWindow({port, QStringLiteral("reader"), QStringLiteral("open sesame"),
                                    maker.certificatePath()}),
              QString());
    ASSERT_TRUE(waitForPost(before)) << "the server restarted with the saved settings";
    ASSERT_TRUE(session->isRunning()) << qPrintable(session->errorMessage());
    EXPECT_EQ(session->IPAddress(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(session->port(), port);
    EXPECT_TRUE(answerer->alerts.isEmpty());
    // The switches show what is in effect.
    EXPECT_EQ(item->text, QStringLiteral("Turn Web Server (0.0.0.0) Off"));
    EXPECT_EQ(window->controls().BtnWebServer->segment(0).helpTag, QStringLiteral("Turn Web Server (0.0.0.0) Off"));

    // A visitor: plain HTTP gets no page, TLS without the password 401, with it 200.
    {
        RawClient plain(port);
        plain.send(get("/"));
        const auto reply = plain.read(false, 3000);
        EXPECT_TRUE(!reply || reply->status != 200);
    }
    {
        RawClient tls(port, true);
        ASSERT_TRUE(tls.connected());
        const auto reply = tls.exchange(get("/"));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
    }
    {
        RawClient tls(port, true);
        ASSERT_TRUE(tls.connected());
        const auto reply =
            tls.exchange(get("/", "Authorization: Basic " + QByteArray("reader:open sesame").toBase64() + "\r\n"));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }

    // A port another program holds: the server stops and says why, and the
    // switches show it off.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const qsizetype beforeTaken = posts();
    ASSERT_EQ(saveInSettingsWindow({taken.serverPort(), QStringLiteral("reader"), QString(),
                                    maker.certificatePath()}),
              QString());
    ASSERT_TRUE(waitForPost(beforeTaken));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(app.WebServerActive());
    ASSERT_EQ(answerer->alerts.size(), 1);
    EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("The web server cannot be started."));
    EXPECT_TRUE(answerer->alerts.first().explanation.contains(QString::number(taken.serverPort())))
        << qPrintable(answerer->alerts.first().explanation);
    EXPECT_EQ(item->text, QStringLiteral("Turn Web Server On"));
    EXPECT_EQ(window->controls().BtnWebServer->segment(0).helpTag, QStringLiteral("Turn Web Server On"));
    EXPECT_FALSE(RawClient(port, true).connected()) << "the earlier server is gone";
}
