// The program's dialog service: alerts as application-modal message boxes.
#include "ui/controls/MessageBoxDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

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
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        QTimer::singleShot(0, answer);
    };
    QTimer::singleShot(0, answer);
    MessageBoxDialogService().showAlert({DialogService::AlertIcon::Stop, QStringLiteral("Stop."), QStringLiteral("1")});
    EXPECT_EQ(seen, QStringLiteral("Stop."));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST(MessageBoxDialogService, AskAnswersTheButtonPressedAmongTwoOrThree)
{
    struct Row {
        const char* press;                      // the caption the person presses
        const char* alternate;                  // the third button's caption; empty: none
        DialogService::Answer expected;
        int buttons;
    };
    const Row rows[] = {
        {"Download", "More Info...", DialogService::Answer::Action, 3},
        {"Skip this Version", "More Info...", DialogService::Answer::Cancel, 3},
        {"More Info...", "More Info...", DialogService::Answer::Alternate, 3},
        {"Skip this Version", "", DialogService::Answer::Cancel, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.press);
        int buttons = 0;
        std::function<void()> answer = [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                buttons = int(box->buttons().size());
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
        EXPECT_EQ(MessageBoxDialogService().ask(alert), r.expected);
        EXPECT_EQ(buttons, r.buttons);
    }
}
