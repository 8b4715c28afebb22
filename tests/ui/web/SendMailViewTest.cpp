// The mail sheet offscreen: when Send is enabled, what Cancel, a failure
// and a success do to the sheet, the controls' places and focus order, and
// an interface that stays live while a large book goes to a stand-in SMTP
// server.
#include "ui/web/SendMailView.h"

#include "core/SettingsWriter.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBResourceFormat.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "services/MailTransport.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include "support/MailStandIns.h"
#include "ui/web/MailSheetSupport.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a new fixture object, and with it its own temporary folder, library, preferences
// and recording transport. Views made within one test share the preferences, so an address stored
// by one view can be offered by the next.
class SendMailSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(mRoot.isValid());
        // The variables are redirected before the library and preferences are created, so that
        // whatever is looked up through them later lands under mRoot.
        mConfig.emplace("XDG_CONFIG_HOME", (mRoot.path() + QStringLiteral("/config")).toUtf8());
        mHome.emplace("HOME", mRoot.path().toUtf8());
        QDir().mkpath(mRoot.path() + QStringLiteral("/tmp"));
        mTemp.emplace("TMPDIR", (mRoot.path() + QStringLiteral("/tmp")).toUtf8());
        const QString folder = mRoot.path() + QStringLiteral("/Library");
        QDir().mkpath(folder + QStringLiteral("/Books"));
        QDir().mkpath(folder + QStringLiteral("/Covers"));
        mLibrary = std::make_shared<AppDatabase>();
        ASSERT_TRUE(mLibrary->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        mPreferences = std::make_shared<AppPreference>();
        // The lambda holds a pointer to this fixture and only notes the file name. TearDown has to
        // remove it, or the static player would outlive the object it points to.
        SendMailView::testOnlySetSoundPlayer([this](const QString& file) { played << file; });
        mTransport.emplace(mRoot.path() + QStringLiteral("/transport"));
    }
    void TearDown() override
    {
        SendMailView::testOnlySetSoundPlayer(nullptr);
        MailTransport::testOnlySetTimeLimit(0);
        // TearDown runs before the members are destroyed, so pending settings are written out
        // while the temporary folder and the redirected environment still exist.
        SettingsWriter::waitForPending();
    }

    MailServices services() const { return MailServices{AppBookServices(mPreferences, nullptr), mPreferences}; }
    // A stored book whose one file holds bytes (none: its file is missing).
    AppBookRef book(const QString& title, const std::optional<QByteArray>& bytes = QByteArray("book"))
    {
        // The checks in the helpers that return a value are EXPECT, because gtest allows ASSERT
        // only in functions returning void. A failed store is therefore reported, and the test
        // goes on with an empty reference.
        AppBookRef made = storedMailBook(*mLibrary, mRoot.path() + QStringLiteral("/sources"), title, bytes);
        EXPECT_TRUE(made);
        return made;
    }
    // The view of one book, once its file was looked for.
    std::unique_ptr<SendMailView> viewOf(const AppBookRef& book)
    {
        // The spy can be attached only after the constructor returns, so this relies on
        // targetChecked being emitted later, from the event loop that wait() runs. For a null book
        // there is no wait at all.
        auto view = std::make_unique<SendMailView>(book, services());
        if (book) {
            QSignalSpy checked(view.get(), &SendMailView::targetChecked);
            EXPECT_TRUE(checked.wait(20'000));
        }
        return view;
    }

    // Members are destroyed in reverse order: the transport, preferences and library go first,
    // then the environment is restored, and the folder they all used is removed last.
    QTemporaryDir mRoot;
    std::optional<ScopedEnv> mConfig, mHome, mTemp;
    AppDatabaseRef mLibrary;
    std::shared_ptr<AppPreference> mPreferences;
    // Optional so that a test can swap in another transport. emplace() destroys the old one before
    // it builds the new one, so the two never overlap.
    std::optional<RecordingTransport> mTransport;
    QStringList played;
};

// Whether a square of picture holds a pixel darker than the square's corner.
bool holdsDarkerPixels(const QImage& picture, const QRect& square)
{
    // The top left pixel serves as the background. With a corner of 240, a grey of 199 counts as
    // darker and 200 does not; a corner of 40 or less can never give true. The square is in the
    // picture's own pixels and must lie inside it.
    const int corner = qGray(picture.pixel(square.topLeft()));
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (qGray(picture.pixel(x, y)) < corner - 40)
                return true;
    // QRect's bottom() and right() are the last row and column inside the square, hence the <= in
    // both loops.
    return false;
}

} // namespace

TEST_F(SendMailSheet, SendIsEnabledOnlyForOneWholeAddressAndATarget)
{
    // Stored before any view exists, so that each view starts with exactly one row in its address
    // list, which the picked entry relies on.
    mPreferences->recentEmailAddressesAdd(QStringLiteral("kept@example.org"));
    // List holds both books, the one with a file and the one without, and its row still expects
    // Send to be enabled. A single book without a file expects the opposite.
    enum Target { OneBook, NoBook, FileMissing, List };
    // Typed goes through key events, Set replaces the whole text in one call, and Picked takes the
    // stored row with the Down key and ignores the row's text.
    enum class Entry { Typed, Set, Picked };
    struct Row {
        const char* why;
        Target target;
        Entry entry;
        QString text;
        bool enabled;
    };
    const Row rows[] = {
        {"empty", OneBook, Entry::Typed, QString(), false},
        {"well-formed", OneBook, Entry::Typed, QStringLiteral("reader@example.org"), true},
        {"malformed", OneBook, Entry::Typed, QStringLiteral("reader@example"), false},
        {"two addresses", OneBook, Entry::Typed, QStringLiteral("a@b.c d@e.f"), false},
        {"an address among words", OneBook, Entry::Typed, QStringLiteral("mail a@b.cd please"), false},
        {"a line break after the address", OneBook, Entry::Set, QStringLiteral("a@b.cd\nBcc: e@f.gh"), false},
        {"a picked row", OneBook, Entry::Picked, QString(), true},
        {"no book: never", NoBook, Entry::Typed, QStringLiteral("reader@example.org"), false},
        {"no file on disk: never", FileMissing, Entry::Typed, QStringLiteral("reader@example.org"), false},
        {"a list", List, Entry::Typed, QStringLiteral("reader@example.org"), true},
    };
    const AppBookRef withFile = book(QStringLiteral("Dune"));
    const AppBookRef withoutFile = book(QStringLiteral("Gone"), std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<SendMailView> view;
        switch (row.target) {
        case OneBook: view = viewOf(withFile); break;
        case NoBook: view = viewOf(nullptr); break;
        case FileMissing: view = viewOf(withoutFile); break;
        // Built without waiting for targetChecked, unlike the single books from viewOf.
        case List: view = std::make_unique<SendMailView>(QList<AppBookRef>{withFile, withoutFile}, services()); break;
        }
        view->show();
        // The target has already been looked for in the single book rows, so here it is the empty
        // address that keeps Send disabled.
        EXPECT_FALSE(view->BtnSend()->isEnabled()) << "disabled at start";
        ASSERT_EQ(view->ComboAddress()->count(), 1);
        EXPECT_EQ(view->ComboAddress()->itemText(0), QStringLiteral("kept@example.org"));
        switch (row.entry) {
        case Entry::Typed: QTest::keyClicks(view->ComboAddress()->lineEdit(), row.text); break;
        case Entry::Set: view->ComboAddress()->setEditText(row.text); break;
        case Entry::Picked:
            view->ComboAddress()->setFocus();
            QTest::keyClick(view->ComboAddress(), Qt::Key_Down);
            EXPECT_EQ(view->ComboAddress()->currentText(), QStringLiteral("kept@example.org"));
            break;
        }
        EXPECT_EQ(view->BtnSend()->isEnabled(), row.enabled);
        // Rows with an enabled Send stop here and never start a send. All rows share one
        // transport, so ran() below stays meaningful for each later row.
        if (row.enabled)
            continue;
        // A disabled Send sends nothing, whatever is clicked.
        QTest::mouseClick(view->BtnSend(), Qt::LeftButton);
        // A disabled button swallows the click, so the slot is also called directly to show that
        // the view itself refuses to send.
        view->pp_send();
        EXPECT_FALSE(view->isSending());
        EXPECT_FALSE(mTransport->ran());
    }
}

TEST_F(SendMailSheet, TheControlsTheirPlacesAndTheirOrder)
{
    MailSheetOver shown(new SendMailView(book(QStringLiteral("Dune")), services()));
    SendMailView* view = shown.view;
    ASSERT_TRUE(spinUntil([&] { return view->hasTarget(); })) << "Send takes part in the focus chain once enabled";
    EXPECT_EQ(view->size(), QSize(SendMailView::kWidth, SendMailView::kHeight));
    EXPECT_EQ(view->LabelAddress()->text(), QStringLiteral("To:"));
    EXPECT_EQ(view->LabelAddress1()->text(), QStringLiteral("Message (Optional):"));
    EXPECT_EQ(view->CheckSendMetaInfo()->text(), QStringLiteral("Include Book Metadata"));
    EXPECT_FALSE(view->CheckSendMetaInfo()->isChecked());
    EXPECT_TRUE(view->CheckSendMetaInfo()->isVisible());
    EXPECT_EQ(view->BtnSend()->text(), QStringLiteral("Send"));
    EXPECT_EQ(view->BtnCancel()->text(), QStringLiteral("Cancel"));
    // In a dialog, Qt lets Return press a default or autoDefault button. With both off, Return in
    // the address field cannot send or cancel by accident.
    EXPECT_FALSE(view->BtnSend()->isDefault() || view->BtnSend()->autoDefault());
    EXPECT_FALSE(view->BtnCancel()->isDefault() || view->BtnCancel()->autoDefault());
    // Send ends at 335 + 88 = 423, the same right edge as the message area (20 + 403). Cancel ends
    // at 331, which leaves 4 pixels between the buttons.
    EXPECT_EQ(view->BtnSend()->geometry(), QRect(335, 290, 88, 28));
    EXPECT_EQ(view->BtnCancel()->geometry(), QRect(243, 290, 88, 28));
    EXPECT_EQ(view->TextBody()->geometry(), QRect(20, 88, 403, 168));

    // Focus: address, check box, message, Send, Cancel.
    shown.sheet->activateWindow();
    // Widgets get keyboard focus only in an active window. Without this wait focusWidget() could
    // be null and the Tab keys below would have no receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.sheet));
    view->ComboAddress()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return view->ComboAddress()->hasFocus(); }));
    // A whole address is needed because Tab skips disabled widgets: with Send disabled, Cancel
    // would come fourth.
    QTest::keyClicks(view->ComboAddress()->lineEdit(), QStringLiteral("a@b.cd"));
    // Five entries in the end: the starting widget and one after each of four Tabs.
    QList<QWidget*> order{QApplication::focusWidget()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget();
    }
    // An editable combo box and its line edit share the focus, so either one may be reported.
    EXPECT_TRUE(order.value(0) == view->ComboAddress() || order.value(0) == view->ComboAddress()->lineEdit());
    EXPECT_EQ(order.value(1), view->CheckSendMetaInfo()) << (order.value(1) ? order.value(1)->metaObject()->className() : "none");
    EXPECT_EQ(order.value(2), view->TextBody());
    EXPECT_EQ(order.value(3), view->BtnSend());
    EXPECT_EQ(order.value(4), view->BtnCancel());

    // The sheet grows: the message area with it, the buttons keep to the corner.
    shown.sheet->resize(543, 428);
    // The new layout may arrive only with later events, so the first check waits and those after
    // it read the settled result. 100 pixels more each way make the message 503 by 268 and move
    // Send from (335, 290) to (435, 390).
    EXPECT_TRUE(spinUntil([&] { return view->TextBody()->geometry() == QRect(20, 88, 503, 268); }));
    EXPECT_EQ(view->BtnSend()->geometry(), QRect(435, 390, 88, 28));
    EXPECT_EQ(view->CheckSendMetaInfo()->geometry(), QRect(20, 364, 503, 20));
    shown.sheet->resize(SendMailView::kWidth, SendMailView::kHeight);
    EXPECT_TRUE(spinUntil([&] { return view->TextBody()->geometry() == QRect(20, 88, 403, 168); })) << "back to its design";

    const QImage picture = view->grab().toImage();
    saveScreenshot(picture, QStringLiteral("send_mail_sheet"));
    // grab() renders in device pixels, so a ratio of 2 doubles both sides of the picture.
    EXPECT_EQ(picture.size(), QSize(SendMailView::kWidth, SendMailView::kHeight) * picture.devicePixelRatio());
    // The failure test looks at this same square during a send and expects dark pixels there.
    // Together the two checks tie those pixels to the wheel.
    EXPECT_FALSE(holdsDarkerPixels(picture, QRect(20, 292, 24, 24))) << "no wheel while idle";
    // Also shows that the helper does find dark pixels in this picture, so the result above does
    // not come from a blank one.
    EXPECT_TRUE(holdsDarkerPixels(picture, QRect(20, 14, 60, 17))) << "the label's text";

    // The list form has no check box.
    MailSheetOver list(new SendMailView(QList<AppBookRef>{book(QStringLiteral("Emma"))}, services()));
    // A list of one book is still list mode; the constructor used decides, not the number of
    // books.
    EXPECT_TRUE(list.view->isListMode());
    EXPECT_FALSE(list.view->CheckSendMetaInfo()->isVisible());
    saveScreenshot(list.view, QStringLiteral("send_mail_sheet_list"));
    // No view for an empty list: no sheet shows.
    SendMailSheets sheets([this] { return services(); });
    EXPECT_EQ(sheets.newSendMailView(QList<AppBookRef>{}), nullptr);
}

TEST_F(SendMailSheet, CancelClosesTheSheet)
{
    MailSheetOver shown(new SendMailView(book(QStringLiteral("Dune")), services()));
    QTest::mouseClick(shown.view->BtnCancel(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return shown.closed; }));
    EXPECT_FALSE(mTransport->ran());
    EXPECT_TRUE(played.isEmpty());

    // A view held by another window closes alone; the window stays.
    QWidget window;
    window.show();
    auto* view = new SendMailView(book(QStringLiteral("Emma")), services(), &window);
    // A child added to a window that is already showing stays hidden until it is shown itself.
    // Without this call the isVisible() check after Cancel would pass for the wrong reason.
    view->show();
    QTest::mouseClick(view->BtnCancel(), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SendMailSheet, CancelDuringASendKillsTheTransport)
{
    ScopedErrorRecorder recorder;
    const QString folder = mRoot.path() + QStringLiteral("/hanging");
    // The script writes its process id beside itself, then exec turns that same process into
    // sleep. The id in the file is thus the id of the process that hangs, with no shell left in
    // between.
    const QString hanging = writeFile(folder + QStringLiteral("/sendmail"),
                                      "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
    QFile::setPermissions(hanging, QFile::permissions(hanging) | QFile::ExeOwner);
    setMailTransport(hanging);
    MailSheetOver shown(new SendMailView(book(QStringLiteral("Dune")), services()));
    SendMailView* view = shown.view;
    ASSERT_TRUE(spinUntil([&] { return view->hasTarget(); }));
    QTest::keyClicks(view->ComboAddress()->lineEdit(), QStringLiteral("reader@example.org"));
    QTest::mouseClick(view->BtnSend(), Qt::LeftButton);
    // The shell creates the file before echo fills it, so the wait is for content and not just for
    // the file to exist.
    ASSERT_TRUE(spinUntil([&] { return !readFile(folder + QStringLiteral("/pid")).trimmed().isEmpty(); }, 60'000));
    const QString pid = QString::fromLatin1(readFile(folder + QStringLiteral("/pid")).trimmed());
    // Shows that the process was alive before Cancel; otherwise its absence later would prove
    // nothing.
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/") + pid));

    QTest::mouseClick(view->BtnCancel(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return shown.closed; }));
    // A killed child keeps its /proc entry until its parent has collected its exit status, so this
    // waits for the cleanup as well as the kill.
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(QStringLiteral("/proc/") + pid); }, 20'000)) << "the transport was killed";
    EXPECT_TRUE(recorder.reports().isEmpty()) << "a cancelled send says nothing";
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(mPreferences->recentEmailAddresses().isEmpty());
}

TEST_F(SendMailSheet, AFailureKeepsTheSheetAndItsTexts)
{
    ScopedErrorRecorder recorder;
    // Replaces the transport from SetUp with one that fails. Its text has to come back unchanged
    // as the explanation of the single error report.
    mTransport.emplace(mRoot.path() + QStringLiteral("/transport"), 1, "no route to the smarthost");
    MailSheetOver shown(new SendMailView(book(QStringLiteral("Dune")), services()));
    SendMailView* view = shown.view;
    ASSERT_TRUE(spinUntil([&] { return view->hasTarget(); }));
    QTest::keyClicks(view->ComboAddress()->lineEdit(), QStringLiteral("reader@example.org"));
    QTest::keyClicks(view->TextBody(), QStringLiteral("Read this."));
    // Attached before the click, so that the end of the send cannot be missed.
    QSignalSpy ended(view, &SendMailView::sendEnded);
    QTest::mouseClick(view->BtnSend(), Qt::LeftButton);
    // No event loop is run between the click and these checks, so the view has to enter its
    // sending state within the click itself.
    EXPECT_TRUE(view->isSending());
    EXPECT_FALSE(view->BtnSend()->isEnabled());
    EXPECT_TRUE(view->BtnCancel()->isEnabled());
    EXPECT_TRUE(view->ProgressWheel()->isVisible());
    const QImage sending = view->grab().toImage();
    saveScreenshot(sending, QStringLiteral("send_mail_sheet_sending"));
    EXPECT_TRUE(holdsDarkerPixels(sending, QRect(20, 292, 24, 24))) << "the wheel turns";
    ASSERT_TRUE(ended.wait(60'000));
    // The first argument of sendEnded tells whether the send succeeded.
    EXPECT_FALSE(ended.first().first().toBool());

    EXPECT_FALSE(shown.closed);
    EXPECT_EQ(view->ComboAddress()->currentText(), QStringLiteral("reader@example.org"));
    EXPECT_EQ(view->TextBody()->toPlainText(), QStringLiteral("Read this."));
    EXPECT_TRUE(view->BtnSend()->isEnabled()) << "it can be sent again";
    EXPECT_FALSE(view->ProgressWheel()->isVisible());
    EXPECT_TRUE(played.isEmpty());
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().first().explanation, QStringLiteral("no route to the smarthost"));
    EXPECT_TRUE(mPreferences->recentEmailAddresses().isEmpty()) << "recorded only after success";
}

TEST_F(SendMailSheet, ASuccessPlaysTheSoundClosesAndIsOfferedNextTime)
{
    MailSheetOver shown(new SendMailView(book(QStringLiteral("Dune")), services()));
    SendMailView* view = shown.view;
    ASSERT_TRUE(spinUntil([&] { return view->hasTarget(); }));
    QTest::keyClicks(view->ComboAddress()->lineEdit(), QStringLiteral("Reader@Example.org"));
    view->CheckSendMetaInfo()->click();
    QTest::mouseClick(view->BtnSend(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shown.closed; }, 60'000));
    ASSERT_EQ(played.size(), 1);
    EXPECT_TRUE(played.first().endsWith(QStringLiteral("/sendbymailSent.wav"))) << played.first().toStdString();
    EXPECT_TRUE(QFile::exists(played.first()));
    // With sendmail's -t the recipients are read from the message headers, which is why the
    // address is looked for in the To line and not among the arguments. -oi keeps a line with a
    // single dot from ending the message.
    EXPECT_EQ(mTransport->arguments(), QStringList({QStringLiteral("-t"), QStringLiteral("-oi")}));
    EXPECT_TRUE(readFile(mTransport->message()).contains("To: Reader@Example.org\n"));

    // A new view on the same preferences must list the address first, with its capitals as typed.
    const auto next = viewOf(book(QStringLiteral("Emma")));
    ASSERT_GE(next->ComboAddress()->count(), 1);
    EXPECT_EQ(next->ComboAddress()->itemText(0), QStringLiteral("Reader@Example.org"));
}

TEST_F(SendMailSheet, TheInterfaceStaysLiveWhileALargeBookGoesOut)
{
    if (!SmtpStandIn::available())
        GTEST_SKIP() << "msmtp or python3-aiosmtpd is not installed";
    const QString received = mRoot.path() + QStringLiteral("/received");
    QDir().mkpath(received);
    // The server stops reading a megabyte into the body: most of the book
    // is still to be written while it waits, so an interface that wrote the
    // body itself would be stuck until the server reads on.
    SmtpStandIn server(received, SmtpStandIn::Answer::MidwayUntilReleased);
    ASSERT_NE(server.port(), 0) << server.error().toStdString();
    // The configuration goes into mRoot, which SetUp made the home folder, so the user's own msmtp
    // settings stay out of the test.
    ASSERT_TRUE(SmtpStandIn::configureMsmtp(mRoot.path(), server.port()));
    setMailTransport(ToolRunner::toolPath(QStringLiteral("msmtp")));

    MailSheetOver shown(new SendMailView(book(QStringLiteral("Large"), distinctBytes(50 * 1024 * 1024)), services()));
    SendMailView* view = shown.view;
    ASSERT_TRUE(spinUntil([&] { return view->hasTarget(); }));
    QTest::keyClicks(view->ComboAddress()->lineEdit(), QStringLiteral("reader@example.org"));

    // How long the interface waits between ticks is mail_bench's; here: it
    // ticks and takes a click while the body is only partly received.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    QPushButton other(QStringLiteral("Other"));
    other.resize(80, 30);
    other.show();
    QSignalSpy clicked(&other, &QPushButton::clicked);
    ScopedErrorRecorder recorder;
    QSignalSpy ended(view, &SendMailView::sendEnded);
    QTest::mouseClick(view->BtnSend(), Qt::LeftButton);
    ticker.start();
    // Also stops when the send ends early, so that a failure shows up at once and does not use up
    // the ten minute limit.
    ASSERT_TRUE(spinUntil([&] { return server.midway() || !ended.isEmpty(); }, 600'000));
    // Only ticks after the server has paused count. Those from before say nothing about the time
    // when the body is stuck.
    const int held = ticks;
    // Posted, not sent: handled only by an event loop that runs.
    const QPoint middle = other.rect().center();
    // postEvent takes ownership of the events, so they must be on the heap and are not deleted
    // here. The press lists the left button as held and the release lists none, as with a real
    // click.
    QCoreApplication::postEvent(&other, new QMouseEvent(QEvent::MouseButtonPress, middle, other.mapToGlobal(middle),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&other, new QMouseEvent(QEvent::MouseButtonRelease, middle, other.mapToGlobal(middle),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_TRUE(spinUntil([&] { return ticks >= held + 2 && clicked.size() == 1; }))
        << "the interface ticks and takes a click while the send is in flight";
    // Has to be checked before release(), since after that the server is free to read on.
    EXPECT_FALSE(server.resumed()) << "the interface was live only once the server read the rest of the body";
    EXPECT_TRUE(ended.isEmpty()) << "the send waited for the server";
    // From here the server reads the rest. Without this call the send would stay stuck and the
    // next wait would run to its limit.
    server.release();
    ASSERT_TRUE(spinUntil([&] { return !ended.isEmpty(); }, 600'000));
    ticker.stop();
    // Reports go into the test output before success is checked, so a failed send shows its cause
    // as well as a false flag.
    for (const ErrorReport& report : recorder.reports())
        ADD_FAILURE() << report.message.toStdString() << ": " << report.explanation.toStdString();
    EXPECT_TRUE(ended.first().first().toBool());
    EXPECT_TRUE(spinUntil([&] { return shown.closed; }));
    const QStringList messages = server.messages(1);
    ASSERT_EQ(messages.size(), 1);
    // The message holds headers besides the book, so a complete one must be larger than the book's
    // 52,428,800 bytes.
    EXPECT_GT(QFileInfo(messages.first()).size(), 50 * 1024 * 1024) << "the whole book went out";
    EXPECT_EQ(played.size(), 1);
}
