#pragma once
// What the application-object tests share: a listener that records what
// reaches it, the open library windows, and a fixture
// with a fresh home, the answerer, the system's opener and the quit
// recorded, and a Window menu as the menu bar builds it.

#include "support/SizedScreen.h"
#include "support/DialogAnswerer.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "base/AppBaseTestSupport.h"

#include "base/AppFileTypes.h"
#include "shell/App.h"
#include "core/gui/DialogService.h"
#include "core/gui/OptionKey.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/HostingWindow.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/UrlOpener.h"
#include "websharing/WebSharingSettings.h"

#include "ui/shared/WebWindows.h"

#include <QTcpServer>

#include <QApplication>
#include <QTest>

class Recorder : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        names.append(name);
        senders.append(sender);
        this->data.append(data);
        return false;
    }
    qsizetype count(const QString& name) const { return names.count(name); }
    QStringList names;
    QVariantList senders;
    QVariantList data;
};

inline QList<LibraryViewerWind*> libraryWindows()
{
    QList<LibraryViewerWind*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<LibraryViewerWind*>(w); l && !l->testAttribute(Qt::WA_WState_Hidden) && l->isVisible())
            windows.append(l);
    return windows;
}

class AppFixture : public ::testing::Test {
protected:
    // What the program's start-up has done before the application opens.
    void SetUp() override
    {
        AppFileTypes::initialize();
        scrubWindowMenu();
        previousDialogs = DialogService::install(answerer);
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        HostingWindow::testOnlySetQuitHook([this](int status) {
            ++quits;
            exitStatus = status;
        });
        ZNTPlatform::testOnlySetOptionKeyDown(false);
        // The windows' design sizes need a screen larger than the offscreen
        // platform's own (800 x 800); a run on a sized screen keeps its own.
        if (!SizedScreen::inChild())
            ScreenFit::testOnlySetAvailableArea(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        ScreenFit::testOnlySetAvailableArea(std::nullopt);
        if (app.preferences())
            app.preferences()->setQuitOnClosure(false);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<LibraryViewerWind*>(w) || w->isWindow())
                w->close();
        // A closed library window goes once its settings are written.
        (void)spinUntil([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<LibraryViewerWind*>(w))
                    return false;
            return true;
        });
        scrubWindowMenu();
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        HostingWindow::testOnlySetQuitHook(nullptr);
        UrlOpener::testOnlySetOpener(nullptr);
        DialogService::install(previousDialogs);
    }
    // The Window menu as built: its two fixed items only (the menu bar is
    // one for the whole program, and outlives each test's application).
    static void scrubWindowMenu()
    {
        const MenuItemRef menu = MainMenuBar::shared().find(QStringLiteral("WindowMenu"));
        while (menu && menu->count() > 2)
            menu->removeAt(menu->count() - 1);
    }
    QString documents() const { return home.path() + QStringLiteral("/Documents"); }
    QString library() const { return documents() + QStringLiteral("/Folvane Library"); }
    void start()
    {
        app.bindMenuHandlers();
        app.Event_Open();
    }
    static bool waitForLibraryWindows(int count)
    {
        return QTest::qWaitFor([count] {
            int loaded = 0;
            for (LibraryViewerWind* w : libraryWindows())
                loaded += w->currentLibrary() ? 1 : 0;
            return loaded >= count;
        }, 15000);
    }
    // The library window on folder once its library has loaded; none when
    // none comes.
    static LibraryViewerWind* waitForLibraryWindowOn(const FolderItem& folder)
    {
        LibraryViewerWind* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (LibraryViewerWind* w : libraryWindows())
                if (w->currentLibrary() && w->libraryFolder().path() == folder.path())
                    found = w;
            return found != nullptr;
        }, 15000);
        return found;
    }
    FreshHome home;
    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();
    std::shared_ptr<DialogService> previousDialogs;
    QList<QUrl> opened;
    int quits = 0;
    int exitStatus = 0;                              // of the last quit
    App app;
};

// Web windows that only note what they are asked, installed for their life
// (the application's own would fetch from the network).
class RecordingWebWindows final : public WebWindows {
public:
    RecordingWebWindows() { mReplaced = WebWindows::install(this); }
    ~RecordingWebWindows() override { WebWindows::install(mReplaced); }
    bool displayURL(const QString& address) override
    {
        shown.append(address);
        return true;
    }
    void doDownload(const QString& url, const FolderItem&) override { downloads.append(url); }
    void doCheckForUpdates() override { ++checks; }
    QStringList shown;
    QStringList downloads;
    int checks = 0;

private:
    WebWindows* mReplaced = nullptr;
};

// The application started on a fresh home with its default library open,
// sharing set to this computer on a free port, and every notification
// recorded.
class RunningAppFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        WebSharingSettings settings;
        settings.preferencesFolder = home.configFolder();
        settings.port = freePort(); // a stored 0 reads as the default port, which a test beside this one may hold
        QDir().mkpath(home.configFolder());
        ASSERT_TRUE(settings.save(nullptr));
        start();
        ASSERT_TRUE(waitForLibraryWindows(1));
        app.preferences()->setQuitOnClosure(false);
        app.notificationCenter()->add(&recorder);
    }
    // A port of this computer that no one listens on now.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        return probe.serverPort();
    }
    void TearDown() override
    {
        app.notificationCenter()->remove(&recorder);
        AppFixture::TearDown();
    }
    Recorder recorder;
};
