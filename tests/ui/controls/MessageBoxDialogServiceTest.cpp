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
    }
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
