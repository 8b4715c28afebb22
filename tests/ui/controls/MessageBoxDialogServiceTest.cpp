// The program's dialog service: alerts as application-modal message boxes.
#include "support/ScreenshotSupport.h"
#include "ui/controls/MessageBoxDialogService.h"
#include "support/SizedScreen.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Checks how alerts and file requests become Qt dialogs, partly on boxes built but not run, and
// partly through the blocking calls showAlert, ask and chooseFiles. For a blocking call, a test
// first queues a timer callback that finds the open dialog from inside its event loop and answers
// it; the call then returns and the results are checked. Tests that depend on the screen's size
// hand themselves to SizedScreen, and their checks run only in its child. The file dialog test
// shares the process's home, working folder and remembered folder, so its steps depend on their
// order.
TEST(MessageBoxDialogService, AnAlertIsAMessageBoxWithItsIconTextAndExplanation)
{
    struct Row { const char* why; DialogService::AlertIcon icon; QMessageBox::Icon expected; };
    const Row rows[] = {
        {"stop", DialogService::AlertIcon::Stop, QMessageBox::Critical},
        {"caution", DialogService::AlertIcon::Caution, QMessageBox::Warning},
        {"note", DialogService::AlertIcon::Note, QMessageBox::Information},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // alertBox returns the box without running it and leaves it to the caller to delete, so
        // its properties can be read with no modal loop.
        const std::unique_ptr<QMessageBox> box(
            MessageBoxDialogService::alertBox({r.icon, QStringLiteral("The file is damaged."), QStringLiteral("-108")}));
        EXPECT_EQ(box->icon(), r.expected);
        EXPECT_EQ(box->text(), QStringLiteral("The file is damaged."));
        EXPECT_EQ(box->informativeText(), QStringLiteral("-108"));
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_TRUE(box->detailedText().isEmpty());
    }
    DialogService::Alert withDetails{DialogService::AlertIcon::Stop, QStringLiteral("The collection could not be removed"),
                                     QStringLiteral("The library cannot be written: it is read-only.")};
    withDetails.details = QStringLiteral("Status code: 8");
    const std::unique_ptr<QMessageBox> box(MessageBoxDialogService::alertBox(withDetails));
    EXPECT_EQ(box->detailedText(), QStringLiteral("Status code: 8")) << "the code behind Show Details";
}

TEST(MessageBoxDialogService, ShowAlertReturnsWhenTheBoxIsDismissed)
{
    QString seen;
    // Answers for the person: the box is the active modal widget once shown.
    std::function<void()> answer = [&] {
        // There is no active modal widget until the box is up, so a call that comes too early
        // falls through to the timer below.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // Queues itself again until the box appears. The callback has to be a named std::function
        // to refer to itself, and it is captured by reference, so it must outlive the blocking
        // call.
        QTimer::singleShot(0, answer);
    };
    // Must be queued before showAlert, which blocks: the timer fires inside the box's own event
    // loop, the only place from which the box can still be answered.
    QTimer::singleShot(0, answer);
    MessageBoxDialogService().showAlert({DialogService::AlertIcon::Stop, QStringLiteral("Stop."), QStringLiteral("1")});
    EXPECT_EQ(seen, QStringLiteral("Stop."));
    // The box must be gone, not just answered, by the time showAlert returns.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST(MessageBoxDialogService, AskAnswersTheButtonPressedAmongTwoThreeOrFour)
{
    struct Row {
        const char* press;                      // the caption the person presses
        const char* alternate;                  // the third button's caption; empty: none
        const char* other;                      // the fourth button's caption; empty: none
        DialogService::Answer expected;
        // Action and cancel are there in each row, and each non-empty caption of the other two
        // adds a button: "More Info..." with "Later" makes 2 + 2 = 4.
        int buttons;
    };
    const Row rows[] = {
        {"Download", "More Info...", "", DialogService::Answer::Action, 3},
        {"Skip this Version", "More Info...", "", DialogService::Answer::Cancel, 3},
        {"More Info...", "More Info...", "", DialogService::Answer::Alternate, 3},
        {"Skip this Version", "", "", DialogService::Answer::Cancel, 2},
        {"Later", "More Info...", "Later", DialogService::Answer::Other, 4},
        {"More Info...", "More Info...", "Later", DialogService::Answer::Alternate, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.press);
        int buttons = 0;
        std::function<void()> answer = [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Counted while the box is open, because ask returns the answer alone.
                buttons = int(box->buttons().size());
                // The button is picked by its caption, so the row proves that the caption pressed
                // leads to the expected answer, wherever the platform's style places the button.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QLatin1String(r.press)) {
                        button->click();
                        return;
                    }
                return;
            }
            QTimer::singleShot(0, answer);
        };
        QTimer::singleShot(0, answer);
        DialogService::Alert alert{DialogService::AlertIcon::Caution, QStringLiteral("A new version."), QString()};
        alert.actionCaption = QStringLiteral("Download");
        alert.cancelCaption = QStringLiteral("Skip this Version");
        alert.alternateCaption = QString::fromLatin1(r.alternate);
        alert.otherCaption = QString::fromLatin1(r.other);
        EXPECT_EQ(MessageBoxDialogService().ask(alert), r.expected);
        EXPECT_EQ(buttons, r.buttons);
    }
}

// An alert that names eighty files fits the screen, title bar included: the
// first names show, the whole list is in the details, which scroll, shown or
// not.
TEST(MessageBoxDialogService, ALongListGoesInTheDetailsAndTheAlertFitsTheScreen)
{
    // Outside the child, the test only starts one run for each size and returns. Everything below
    // runs in the child, against a screen of that size.
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    const auto drawn = SizedScreen::drawnFrame;
    QStringList names;
    for (int i = 1; i <= 80; ++i)
        names << QStringLiteral("/home/reader/Incoming/Books from the old laptop/book number %1 of the pile.epub: "
                                "the file is damaged")
                     .arg(i);
    // The explanation is eighty long lines, far more than the box may show, so it has to be
    // shortened there and kept whole in the details.
    const std::unique_ptr<QMessageBox> box(MessageBoxDialogService::alertBox(
        {DialogService::AlertIcon::Stop, QStringLiteral("Some files were not added to the list."), names.join(u'\n')}));
    // Shown without exec(), so the test keeps control and can measure the box, open its details
    // and measure again.
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QApplication::processEvents();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(drawn(box.get()))) << drawn(box.get()).y() << "+" << drawn(box.get()).height();
    EXPECT_TRUE(box->informativeText().startsWith(names.first())) << "the first names show";
    // Five line breaks at most means six lines at most, however many files are named.
    EXPECT_LE(box->informativeText().count(u'\n'), 5);
    for (const QString& name : names)
        EXPECT_TRUE(box->detailedText().contains(name)) << name.toStdString();

    // Shown, the details scroll inside the box, which still fits.
    QPushButton* showDetails = nullptr;
    // Qt adds its details button with the action role, so the role finds it whatever its caption;
    // the caption test is a second way to recognise it.
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (box->buttonRole(button) == QMessageBox::ActionRole || button->text().contains(QStringLiteral("Details")))
            showDetails = button;
    ASSERT_TRUE(showDetails);
    showDetails->click();
    QApplication::processEvents();
    auto* details = box->findChild<QTextEdit*>();
    ASSERT_TRUE(details && details->isVisible());
    // A maximum above 0 means the text is taller than its view, so the box did not grow to hold
    // all eighty lines.
    EXPECT_GT(details->verticalScrollBar()->maximum(), 0) << "the list scrolls";
    QApplication::processEvents();
    // Measured a second time because opening the details makes the box taller.
    EXPECT_TRUE(area.contains(drawn(box.get()))) << drawn(box.get()).y() << "+" << drawn(box.get()).height();
    // The height in the name keeps the pictures from the two screen sizes apart.
    saveScreenshot(box.get(), QStringLiteral("alert_long_list_%1").arg(area.height()));
}

// An alert whose message names a title of pages, or one word of thousands
// of letters, fits the screen with its message readable: its first lines
// show whole, and the whole message is in the details.
TEST(MessageBoxDialogService, ALongMessageGoesInTheDetailsAndTheAlertFitsTheScreen)
{
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}});
        return;
    }
    struct Row { const char* why; QString message; };
    // Each row strains the layout differently: 400 times 27 characters gives a title of 10,800
    // that can wrap at spaces, 3000 letters in a row offer no space to wrap at, and the last mixes
    // right-to-left scripts with emoji.
    const Row rows[] = {
        {"a title of pages",
         QStringLiteral("Extraction of ") + QStringLiteral("A Very Long Title Of Words ").repeated(400) + QStringLiteral("failed!")},
        {"one word of thousands", QStringLiteral("Extraction of ") + QString(3000, u'x') + QStringLiteral(" failed!")},
        {"right to left, emoji", QStringLiteral("הספר לא נשמר 📚 كتاب لا يمكن حفظه ").repeated(200)},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::unique_ptr<QMessageBox> box(MessageBoxDialogService::alertBox(
            {DialogService::AlertIcon::Stop, r.message, QStringLiteral("The disk is full.")}));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QApplication::processEvents();
        const QRect drawn = SizedScreen::drawnFrame(box.get());
        EXPECT_TRUE(area.contains(drawn)) << drawn.width() << "x" << drawn.height();
        // The name Qt itself gives the label that holds a message box's main text.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        // heightForWidth gives the height that the wrapped text needs at the label's present
        // width. More than the label has would mean that lines are lost at the bottom.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the message's lines are cut off";
        // The minimum width covers the widest piece that cannot be wrapped, which is what the one
        // long word puts to the test.
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "the message's line runs past the box";
        EXPECT_TRUE(box->detailedText().contains(r.message)) << "the whole message in the details";
        // Only the message is too long here, so the short explanation must come through unchanged.
        EXPECT_EQ(box->informativeText(), QStringLiteral("The disk is full."));
        saveScreenshot(box.get(), QStringLiteral("alert-long-message-%1").arg(int(&r - rows)));
    }
}

// An alert stands centred over the window it belongs to: the one it names,
// else the one the person is in; with no window at all, in the screen's
// middle; never in a corner of the screen. At both screen sizes.
TEST(MessageBoxDialogService, AnAlertIsCentredOverTheWindowItBelongsTo)
{
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Row { const char* why; bool windowShown; bool named; };
    const Row rows[] = {
        {"the window it names", true, true},
        {"no window named: the one the person is in", true, false},
        {"no window at all: the screen's middle", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Walk Books"));
        // Placed off centre so that the two possible answers differ. In an area 1280 wide starting
        // at 0, the window begins at 640 and is 426 wide, so its middle is near 853 while the
        // screen's is near 640.
        window.setGeometry(QRect(area.left() + area.width() / 2, area.top() + 120, area.width() / 3, area.height() / 2));
        if (r.windowShown) {
            window.show();
            window.activateWindow();
            // The row that names no window relies on this one being active, so the alert must not
            // be raised before activation has arrived.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        const QPoint centre = r.windowShown ? SizedScreen::drawnFrame(&window).center() : area.center();
        QRect placed;
        QImage seen;
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may be the active modal widget before it is visible, and its frame means
            // nothing until then.
            if (!box || !box->isVisible()) {
                QTimer::singleShot(10, answer);
                return;
            }
            // Its size settles as it shows, and it is placed again after.
            (void)QTest::qWaitFor([&] {
                // The wait's result is dropped on purpose: if the box never gets within 2 of the
                // centre, the callback still records the frame and closes the box, and the check
                // after showAlert fails with the position in its message.
                return (SizedScreen::drawnFrame(box).center() - centre).manhattanLength() <= 2;
            }, 5000);
            // Recorded before the click, since the box cannot be measured once showAlert has
            // returned.
            placed = SizedScreen::drawnFrame(box);
            // The screen as a person sees it: the window, and the alert over it.
            seen = QImage(SizedScreen::screen().size(), QImage::Format_RGB32);
            // The picture is put together by hand from grabs of the two windows, the alert last so
            // that it lies on top.
            seen.fill(Qt::darkGray);
            QPainter painter(&seen);
            if (window.isVisible())
                painter.drawPixmap(window.geometry().topLeft(), window.grab());
            painter.drawPixmap(box->geometry().topLeft(), box->grab());
            box->button(QMessageBox::Ok)->click();
        };
        QTimer::singleShot(0, answer);
        DialogService::Alert alert{DialogService::AlertIcon::Stop, QStringLiteral("The book could not be saved."),
                                   QStringLiteral("The disk is full.")};
        if (r.named)
            alert.window = &window;
        MessageBoxDialogService().showAlert(alert);
        // A default QRect is invalid, so this fails if the callback never reached the box.
        ASSERT_TRUE(placed.isValid());
        EXPECT_LE((placed.center() - centre).manhattanLength(), 2)
            << "at " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(area.contains(placed));
        saveScreenshot(seen, QStringLiteral("alert-centred-%1-%2").arg(area.height()).arg(int(&r - rows)));
    }
}

// File dialogs start in the folder the last one answered, while it exists,
// else in Documents; never in the folder the program was started from.
TEST(MessageBoxDialogService, FileDialogsStartInTheLastFolderUsedElseDocuments)
{
    using FileDialogKind = DialogService::FileDialogKind;
    // A home of its own and another working folder, both put back after.
    struct Restore {
        // The members read the home and the working folder as the object is created, and the
        // destructor puts them back however the test ends, including the early return of a failed
        // ASSERT. Both belong to the whole process and would otherwise leak into later tests.
        QByteArray home = qgetenv("HOME");
        QString current = QDir::currentPath();
        ~Restore()
        {
            qputenv("HOME", home);
            QDir::setCurrent(current);
        }
    } restore;
    QTemporaryDir documentsHome;
    // Must come before the Documents folder is looked up, because QStandardPaths derives that
    // folder from HOME here.
    qputenv("HOME", documentsHome.path().toUtf8());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    QTemporaryDir elsewhere;
    // Makes the working folder differ from Documents, so a dialog that fell back to it would be
    // noticed.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const auto startsIn = [](FileDialogKind kind) {
        DialogService::FileRequest request;
        request.kind = kind;
        const std::unique_ptr<QFileDialog> dialog(MessageBoxDialogService::fileDialog(request));
        // Canonical paths on both sides of each comparison, so that a temporary folder reached
        // through a symbolic link still matches.
        return QDir(dialog->directory()).canonicalPath();
    };
    // The person's answer, given from inside the dialog's loop.
    const auto answer = [](FileDialogKind kind, const QString& chosen) {
        // Queued before chooseFiles blocks, and holding its own copy of the path.
        QTimer::singleShot(0, [chosen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    dialog->setDirectory(QFileInfo(chosen).absolutePath());
                    dialog->selectFile(chosen);
                    // QFileDialog::accept is protected but QDialog's is public. The call is
                    // virtual, so the file dialog's own version still runs.
                    static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
                }
        });
        DialogService::FileRequest request;
        request.kind = kind;
        request.suggestedName = QStringLiteral("Export.bib");
        // A new service for each answer, while startsIn uses no service object at all: the
        // remembered folder has to outlive the service that learned it.
        MessageBoxDialogService service;
        return service.chooseFiles(request);
    };
    const QString canonicalDocuments = QDir(documents).canonicalPath();
    // Has to run before the first answer, after which the remembered folder takes the place of
    // Documents.
    for (FileDialogKind kind : {FileDialogKind::ChooseFiles, FileDialogKind::Save, FileDialogKind::ChooseFolder})
        EXPECT_EQ(startsIn(kind), canonicalDocuments) << "before any answer: Documents, not the working folder";

    QTemporaryDir used;
    const QString book = used.filePath(QStringLiteral("book.epub"));
    // The file has to exist, as a dialog for opening files accepts only existing ones.
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // value(0) yields an empty string for an empty list, so a cancelled dialog fails the
    // comparison instead of reading out of range.
    ASSERT_EQ(answer(FileDialogKind::ChooseFiles, book).value(0), book);
    const QString usedFolder = QDir(used.path()).canonicalPath();
    for (FileDialogKind kind : {FileDialogKind::ChooseFiles, FileDialogKind::Save, FileDialogKind::ChooseFolder})
        EXPECT_EQ(startsIn(kind), usedFolder) << "the chosen file's folder";

    // A folder chosen is where the next starts; once gone, Documents again.
    {
        // The inner scope deletes the folder at its closing brace, which sets up the last check.
        QTemporaryDir chosenFolder;
        const QString folder = chosenFolder.path();
        EXPECT_FALSE(answer(FileDialogKind::ChooseFolder, folder).isEmpty());
        EXPECT_EQ(startsIn(FileDialogKind::Save), QDir(folder).canonicalPath());
    }
    // The fallback is Documents and not the folder remembered before, although that one still
    // exists.
    EXPECT_EQ(startsIn(FileDialogKind::ChooseFiles), canonicalDocuments);
}
