// The preferences, new-version and about windows: their frames, what they
// show, what they store and post, and where their links may go.
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "base/AppBaseTestSupport.h"

#include "base/AppPreference.h"
#include "core/gui/DialogService.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/forms/AppAboutWind.h"
#include "ui/forms/NewVersionInfoWind.h"
#include "ui/shared/NoticeViewer.h"
#include "ui/forms/PreferencesWind.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/UrlOpener.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

// The shell as the windows see it: a centre whose first listener records,
// real preferences in a fresh home, a fixed current library folder.
class TestShell final : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    // Registers the recorder with its own centre and then becomes the application's shell.
    // install() hands back the shell it displaced, which the destructor puts back, so shells made
    // and destroyed in nested order leave the outermost one in place.
    TestShell()
    {
        centre.add(this);
        replaced = AppShell::install(this);
    }
    ~TestShell() override { AppShell::install(replaced); }
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return &centre; }
    AppPreference* preferences() override { return &prefs; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return nullptr; }
    // Empty until a test assigns current. The OK test sets it to decide which chosen folder counts
    // as a change.
    FolderItem documentsFolder() override { return current; }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef&) override { return false; }
    bool WebServerStop() override { return true; }
    bool WebServerActive() override { return false; }
    void showWebSharingSettings(QWidget* parent) override { sharingAskedBy.append(parent); }
    // Each post adds one entry to all four lists, so within one run of posts the same index
    // describes the same post. A test that clears a list between rounds can then use first() for
    // that round's post.
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        names.append(name);
        senders.append(sender.value<QObject*>());
        // Visibility has to be sampled here, while the post is being delivered: later the window
        // may be closed or destroyed. A sender that is no widget gives a null cast and is recorded
        // as not visible.
        const auto* widget = qobject_cast<QWidget*>(sender.value<QObject*>());
        senderVisible.append(widget && widget->isVisible());
        // The parameter hides the member of the same name, hence this->.
        this->data.append(data);
        return true;
    }
    ZNTCoreNotificationLib::ZNTNotificationCenter centre;
    AppPreference prefs;
    FolderItem current;
    QStringList names;
    QList<QObject*> senders;
    QList<bool> senderVisible;
    QVariantList data;
    QList<QWidget*> sharingAskedBy;
    AppShell* replaced = nullptr;
};

// Stands in for the folder dialog with scripted answers, returned at once without any user. Each
// request records its prompt and takes the next answer. With answers {"/a", ""} the first call
// returns {"/a"}, the second an empty list, and so does a third, because an exhausted script also
// counts as a cancel.
class FolderAnswerer final : public DialogService {
public:
    void showAlert(const Alert&) override {}
    QStringList chooseFiles(const FileRequest& request) override
    {
        prompts.append(request.prompt);
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    }
    QStringList prompts;
    QStringList answers;                        // "" cancels
};

// Member order matters: home comes before shell, so the preferences inside the shell are created
// when the fresh home already exists, and they are destroyed before it. Googletest builds a new
// fixture for each test, so no recorded post or opened link carries over from one test to the
// next.
class FormsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = DialogService::install(dialogs);
        // Links that would leave the application end up in opened and are reported as a success,
        // so no browser starts. The lambda holds this, which is why TearDown must remove it before
        // the fixture goes.
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // Windows are closed while the shell, the dialogs and the opener are still installed,
        // since closing or destroying a window may still reach them.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        // Carries out pending deleteLater() calls now. Without it the windows could outlive the
        // fixture's shell, or a shared window could still exist when the next test asks for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UrlOpener::testOnlySetOpener(nullptr);
        DialogService::install(previous);
    }
    FreshHome home;
    TestShell shell;
    std::shared_ptr<FolderAnswerer> dialogs = std::make_shared<FolderAnswerer>();
    std::shared_ptr<DialogService> previous;
    QList<QUrl> opened;
};

// A widget's own geometry is relative to its parent; mapping its corner to the window makes nested
// controls comparable with one table of window coordinates. For example, the path label is
// expected at (60, 109), which is 12 right of and 12 below the corner (48, 97) of the box around
// it.
QRect frameInWindow(const QWidget* control)
{
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

// An update item with the given notes and a single download, for the platform "unix". Its address
// is what the Download button is expected to post.
std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> releaseWithNotes(const QString& html)
{
    auto item = std::make_shared<ZNTAppUpdaterLib::ZNTAppUpdateItem>();
    item->setDescription(html);
    Dictionary download = Dictionary::create();
    download.setValue(QStringLiteral("platform"), QStringLiteral("unix"));
    download.setValue(QStringLiteral("url"), QStringLiteral("https://dl.example/Folvane-2.5.0.tar.gz"));
    item->data().setValue(QStringLiteral("downloads"), QVariantList{QVariant::fromValue(download)});
    return item;
}

} // namespace

// Goes through the window in three states: as first opened on new preferences, after clicks on its
// switches, and reopened on changed preferences. The later steps rely on the state the earlier
// ones leave behind.
TEST_F(FormsFixture, PreferencesPlacesEveryControlAndShowsTheStoredValues)
{
    PreferencesWind* window = PreferencesWind::showShared();
    ASSERT_TRUE(window);
    EXPECT_EQ(PreferencesWind::showShared(), window) << "one at a time";
    EXPECT_EQ(window->size(), QSize(594, 344));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Preferences"));
    // The text is read from buttons and labels. The group box is neither, so its text stays empty
    // and its row expects "".
    struct Row {
        QWidget* control;
        QRect frame;
        const char* text;
    };
    const Row rows[] = {
        {window->CheckQuitOnClosure(), {20, 20, 554, 20}, "Quit On Last Library Closure"},
        {window->LabelDataFolder(), {20, 65, 546, 20}, "Folvane Data Folder Location"},
        {window->GroupBox1(), {48, 97, 391, 65}, ""},
        {window->LabelAppDataPath(), {60, 109, 367, 40}, "na"},
        {window->BtnChangeDataLocation(), {451, 97, 123, 20}, "Change\u2026"},
        {window->CheckCopyBooksToLibrary(), {20, 174, 554, 20}, "Copy books to the folder in use when adding to the library"},
        {window->CheckCopyAndModifyName(), {59, 206, 507, 20}, "Rename associated file(s) according to title"},
        {window->CheckCopyAndTrash(), {59, 238, 515, 20}, "Move Originals To Trash"},
        {window->CheckUpdatesAtStartup(), {20, 270, 546, 20}, "Check For Updates Every Launch"},
        {window->BtnWebSharing(), {20, 304, 150, 20}, "Web Sharing\u2026"},
        {window->BtnCancel(), {379, 304, 103, 20}, "Cancel"},
        {window->BtnOK(), {494, 304, 80, 20}, "OK"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(qPrintable(r.control->objectName()));
        EXPECT_EQ(frameInWindow(r.control), r.frame);
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(r.control))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(r.control))
            text = label->text();
        // The narrow literals hold the ellipsis as several bytes, so they must be decoded as
        // UTF-8; Latin-1 would turn it into other characters.
        EXPECT_EQ(text, QString::fromUtf8(r.text));
    }
    EXPECT_TRUE(window->BtnOK()->isDefault());
    // A new preferences file: quit on closure and copying on, so the copy's sub-options are enabled.
    EXPECT_TRUE(window->CheckQuitOnClosure()->isChecked());
    EXPECT_TRUE(window->CheckCopyBooksToLibrary()->isChecked());
    EXPECT_TRUE(window->CheckCopyAndTrash()->isEnabled());
    EXPECT_TRUE(window->CheckCopyAndModifyName()->isEnabled());
    saveScreenshot(window, QStringLiteral("a2-preferences"));

    // The copy switch disables its two sub-options, and enables them again.
    QTest::mouseClick(window->CheckCopyAndTrash(), Qt::LeftButton, {}, QPoint(5, 10));
    // Taken after the click, so the later comparison is with a value the user has just changed,
    // not with the default.
    const bool trash = window->CheckCopyAndTrash()->isChecked();
    // The point (5, 10) is on the box at the left edge, halfway down the 20 high control. A click
    // without a point goes to the middle of the widget, which in a control 554 wide can lie beyond
    // the text, where a check box does not react.
    QTest::mouseClick(window->CheckCopyBooksToLibrary(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(window->CheckCopyAndTrash()->isEnabled());
    EXPECT_FALSE(window->CheckCopyAndModifyName()->isEnabled());
    EXPECT_EQ(window->CheckCopyAndTrash()->isChecked(), trash) << "values stay as they are";
    QTest::mouseClick(window->CheckCopyBooksToLibrary(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(window->CheckCopyAndTrash()->isEnabled());
    EXPECT_TRUE(window->CheckCopyAndModifyName()->isEnabled());

    // The web sharing's settings come from the shell.
    QTest::mouseClick(window->BtnWebSharing(), Qt::LeftButton);
    EXPECT_EQ(shell.sharingAskedBy, QList<QWidget*>{window});

    // A stored library folder is shown; copying off opens with its options disabled.
    window->close();
    // showShared() returns the existing window while there is one, so the closed window must
    // really be destroyed before the next call can build one from the changed preferences.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell.prefs.setDefaultLibrary(FolderItem(home.path()));
    shell.prefs.setCopyFiles(false);
    PreferencesWind* again = PreferencesWind::showShared();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->LabelAppDataPath()->text(), home.path());
    EXPECT_FALSE(again->CheckCopyAndTrash()->isEnabled());
    EXPECT_FALSE(again->CheckCopyAndModifyName()->isEnabled());
}

// First checks that Cancel leaves the file and the recorder untouched, then runs OK once per row.
// The current folder stays the same throughout, so each row is judged against the same path.
TEST_F(FormsFixture, PreferencesOkStoresAndPostsOnlyAnotherFolderCancelStoresNothing)
{
    const QString prefsFile = home.configFolder() + QStringLiteral("/quernfield.folvane.prefs.plist");
    shell.current = FolderItem(home.path() + QStringLiteral("/Current"));
    const QString other = home.path() + QStringLiteral("/Other");
    QDir().mkpath(other);

    // Cancel after a folder and switches changed: nothing stored, nothing posted.
    shell.prefs.write();
    home.settle();                                   // the settings files are written on a worker
    // The bytes on disc are the reference, read after the worker has finished; reading sooner
    // could catch the file before it is written.
    const QByteArray stored = readFile(prefsFile);
    PreferencesWind* window = PreferencesWind::showShared();
    // The answer must be in place before the click, because the dialog is answered during the
    // click itself.
    dialogs->answers = {other};
    QTest::mouseClick(window->BtnChangeDataLocation(), Qt::LeftButton);
    // value(0) gives an empty string if no dialog was asked for, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(dialogs->prompts.value(0), QStringLiteral("Change Folvane Data Folder Location"));
    EXPECT_EQ(window->LabelAppDataPath()->text(), other);
    QTest::mouseClick(window->CheckQuitOnClosure(), Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseClick(window->BtnCancel(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PreferencesWind::sharedInstance());
    // A write started by mistake would run on the worker. Waiting for it keeps the comparison from
    // passing merely because it came too early.
    home.settle();
    EXPECT_EQ(readFile(prefsFile), stored);
    EXPECT_TRUE(shell.names.isEmpty());

    struct Row {
        const char* why;
        QStringList answers;                    // what the folder dialog answers, in turn
        bool posts;
    };
    // The third row differs from the current folder only in case, "/current" against "/Current",
    // and counts as another folder. In the fourth, the second dialog is cancelled after a first
    // choice, and OK must then post nothing: the cancel withdraws the earlier choice.
    const Row rows[] = {
        {"no change", {}, false},
        {"the current folder", {shell.current.path()}, false},
        {"the current folder in other letters", {home.path() + QStringLiteral("/current")}, true},
        {"chosen, then cancelled", {other, QString()}, false},
        {"another folder", {other}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.names.clear();
        shell.data.clear();
        shell.senders.clear();
        PreferencesWind* w = PreferencesWind::showShared();
        dialogs->answers = r.answers;
        // One call per scripted answer, the cancelled one included, so the script is used up
        // before OK.
        for (qsizetype i = 0; i < r.answers.size(); ++i)
            w->BtnChangeDataLocation_Action();
        // Flipping the switch makes each round store a value different from the last, so a missing
        // write can't pass unnoticed. Starting from the default of true, the five rounds store
        // false, true, false, true, false.
        const bool quit = !w->CheckQuitOnClosure()->isChecked();
        w->CheckQuitOnClosure()->setChecked(quit);
        QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
        EXPECT_EQ(shell.names, r.posts ? QStringList{QStringLiteral("libraryLocationchanged")} : QStringList());
        if (r.posts) {
            EXPECT_EQ(shell.data.first().value<FolderItem>().path(), r.answers.first());
            // Compared before the deferred deletion below, while the window still exists.
            EXPECT_EQ(shell.senders.first(), w);
        }
        // A separate object, so the value isn't just read back from the shell's own preferences in
        // memory.
        AppPreference reread;
        EXPECT_EQ(reread.quitOnClosure(), quit) << "stored and written";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(PreferencesWind::sharedInstance()) << "closed";
    }
}

// Shows notes with two pictures and two links, then closes such windows in three ways: by Return,
// by Escape, and by having no item to show.
TEST_F(FormsFixture, NewVersionWindowDownloadsOrSkipsAndLoadsNothingFromTheNotes)
{
    // A stand-in host for the notes' picture: it must never be asked.
    QTcpServer host;
    // Port 0 lets the system choose a free port; the number chosen is then put into the picture's
    // address in the notes.
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&host, &QTcpServer::newConnection, [&] { ++connections; });
    const QString notes = QStringLiteral("<h2>Folvane 2.5</h2><p>Faster shelves.</p><img src=\"http://127.0.0.1:%1/p.png\">"
                                         "<img src=\"file:///etc/passwd\"><p><a href=\"https://example.org/notes\">more</a>"
                                         " <a href=\"other.html\">local</a></p>")
                              .arg(host.serverPort());
    auto* window = new NewVersionInfoWind(releaseWithNotes(notes));
    window->show();
    deliverQueued();                                 // its layout settled
    EXPECT_EQ(window->size(), QSize(706, 548));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_EQ(frameInWindow(window->BtnDownload()), QRect(542, 508, 144, 20));
    EXPECT_EQ(frameInWindow(window->BtnSkip()), QRect(366, 508, 164, 20));
    EXPECT_EQ(frameInWindow(window->MoreInfoViewer()), QRect(20, 20, 666, 476));
    EXPECT_EQ(window->BtnDownload()->text(), QStringLiteral("Download"));
    EXPECT_EQ(window->BtnSkip()->text(), QStringLiteral("Skip this Version"));
    EXPECT_TRUE(window->MoreInfoViewer()->toPlainText().contains(QStringLiteral("Faster shelves.")));
    EXPECT_EQ(connections, 0);
    // A lower bound, so asking twice for the same picture doesn't fail the test. One picture is on
    // the local host and the other is a file, so both kinds of address are covered.
    EXPECT_GE(window->MoreInfoViewer()->refusedLoads(), 2) << "both pictures refused";
    saveScreenshot(window, QStringLiteral("a2-newversion"));

    // Links: https to the browser, nothing else, never inside.
    const QUrl before = window->MoreInfoViewer()->source();
    EXPECT_TRUE(window->MoreInfoViewer()->followLink(QUrl(QStringLiteral("https://example.org/notes"))));
    // A relative link is refused here, although the about window follows one to its own page.
    EXPECT_FALSE(window->MoreInfoViewer()->followLink(QUrl(QStringLiteral("other.html"))));
    EXPECT_FALSE(window->MoreInfoViewer()->followLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_EQ(window->MoreInfoViewer()->source(), before);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/notes"))});

    // Return is Download: the window is closed when the post arrives.
    QTest::keyClick(window, Qt::Key_Return);
    // ASSERT rather than EXPECT, because the lines below take first() of the recorded lists, which
    // must not be empty.
    ASSERT_EQ(shell.names, QStringList{QStringLiteral("downloadURLRequired")});
    EXPECT_EQ(shell.data.first().toString(), QStringLiteral("https://dl.example/Folvane-2.5.0.tar.gz"));
    // This is the value recorded during delivery, so it proves the order: the window is hidden
    // first and posts afterwards.
    EXPECT_FALSE(shell.senderVisible.first());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Escape is Skip: closed, nothing posted.
    QPointer<NewVersionInfoWind> skipped = new NewVersionInfoWind(releaseWithNotes(QStringLiteral("<p>x</p>")));
    skipped->show();
    QTest::keyClick(skipped, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A QPointer becomes null when its object is destroyed, so this shows that the window is gone
    // and not just hidden.
    EXPECT_FALSE(skipped);
    // The one name is still the Download post from above; the list was not cleared.
    EXPECT_EQ(shell.names.size(), 1);

    // No item: closes at once.
    QPointer<NewVersionInfoWind> empty = new NewVersionInfoWind(nullptr);
    empty->show();
    EXPECT_FALSE(empty->isVisible());
    // Here the event loop is left to remove the window by itself, instead of forcing the deferred
    // deletion as above.
    EXPECT_TRUE(spinUntil([&] { return empty.isNull(); })) << "the window goes";
}

// The resources and the version are set up before the window is first shown, since its icon, texts
// and page are filled from them. The last part repeats the opening with the icon removed.
TEST_F(FormsFixture, AboutShowsTheVersionCopyrightAndSendsOnlyWebAndMailLinksOut)
{
    TestResources resources;
    QFile::copy(QStringLiteral(FV_SOURCE_DIR "/resources/Folvane.png"), resources.path() + QStringLiteral("/Folvane.png"));
    resources.add(QStringLiteral("acknowledments.html"),
                  "<html><body><p>Thanks.</p><a href=\"https://example.org/\">site</a></body></html>");
    resources.add(QStringLiteral("second.html"), "<html><body><p>Second page.</p></body></html>");
    // The doubled backslashes put the two characters \n into the strings file. Reading the file
    // turns them into line breaks, so the label is expected to show three lines.
    resources.add(QStringLiteral("en.lproj/localizable.strings"), "\"Copyright\" = \"One\\nTwo\\nThree\";\n");
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4.1"));

    AppAboutWind* window = AppAboutWind::showShared();
    EXPECT_EQ(AppAboutWind::showShared(), window) << "one window, brought to the front";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About Folvane"));
    EXPECT_EQ(window->size(), QSize(500, 660));
    EXPECT_EQ(frameInWindow(window->AppIcon()), QRect(122, 14, 256, 256));
    EXPECT_EQ(frameInWindow(window->LabelMainInfo()), QRect(20, 282, 460, 20));
    EXPECT_EQ(frameInWindow(window->LabelCopyrightInfo()), QRect(20, 595, 460, 45));
    EXPECT_EQ(frameInWindow(window->InfoViewer()), QRect(20, 314, 460, 260));
    EXPECT_EQ(window->LabelMainInfo()->text(), QStringLiteral("2.4.1"));
    EXPECT_TRUE(window->LabelMainInfo()->font().bold());
    EXPECT_EQ(window->LabelCopyrightInfo()->text(), QStringLiteral("One\nTwo\nThree"));
    EXPECT_TRUE(window->InfoViewer()->toPlainText().contains(QStringLiteral("Thanks.")));
    EXPECT_FALSE(window->icon().isNull());
    deliverQueued();
    saveScreenshot(window, QStringLiteral("a2-about"));

    // handled is what followLink() returns, and toSystem says whether the link reached the opener.
    // They are separate because a page of the application's own is handled without going out, as
    // the step after the table shows.
    struct Row {
        const char* url;
        bool handled;
        bool toSystem;
    };
    // The upper-case FILE row checks that spelling makes no difference: QUrl lowers the scheme
    // when it parses the address.
    const Row rows[] = {
        {"https://example.org/page", true, true},
        {"mailto:support@example.org", true, true},
        {"javascript:alert(1)", false, false},
        {"file:///etc/passwd", false, false},
        {"FILE:///etc/hostname", false, false},
        {"custom-scheme://x", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        opened.clear();
        const QUrl source = window->InfoViewer()->source();
        EXPECT_EQ(window->InfoViewer()->followLink(QUrl(QString::fromLatin1(r.url))), r.handled);
        EXPECT_EQ(opened.size(), r.toSystem ? 1 : 0);
        EXPECT_EQ(window->InfoViewer()->source(), source) << "the viewer stays on its page";
    }
    // The application's own file loads inside.
    opened.clear();
    // The relative name refers to the second page added to the resources above, so the viewer
    // changes its page and the opener is not called.
    EXPECT_TRUE(window->InfoViewer()->followLink(QUrl(QStringLiteral("second.html"))));
    EXPECT_TRUE(window->InfoViewer()->toPlainText().contains(QStringLiteral("Second page.")));
    EXPECT_TRUE(opened.isEmpty());

    // Without an icon the canvas is black.
    window->close();
    // Both steps must precede the next showShared(): the old window has to be destroyed, or it
    // would be returned with its icon loaded, and the picture has to be gone before the new one
    // looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(resources.path() + QStringLiteral("/Folvane.png"));
    AppAboutWind* bare = AppAboutWind::showShared();
    EXPECT_TRUE(bare->icon().isNull());
    const QImage canvas = bare->AppIcon()->grab().toImage();
    // The point (128, 128) is the middle of the 256 by 256 canvas, away from any edge.
    EXPECT_EQ(canvas.pixelColor(128, 128), QColor(Qt::black));
}
