// The web-sharing settings dialog: what it saves, what it refuses, and the
// certificate it makes.
#include "ui/web/WebSharingDialog.h"

#include "support/DialogAnswerer.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class WebSharingDialogTest : public ::testing::Test {
protected:
    // Defaults with the preferences folder moved to the test's temporary folder. The tests take
    // the settings and certificate paths from such an object too, so they look where the dialog
    // writes, and the files go away with mDir.
    WebSharingSettings initial() const
    {
        WebSharingSettings settings;
        settings.preferencesFolder = mDir.path();
        return settings;
    }
    // A file that cannot be opened reads as empty, so a missing certificate fails the checks for
    // its contents.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir mDir;
};

TEST_F(WebSharingDialogTest, ThisComputerOnlyIsTheDefaultAndSaves)
{
    WebSharingDialog dialog(initial());
    EXPECT_FALSE(dialog.testOnlyNetworkButton()->isChecked());
    EXPECT_FALSE(dialog.testOnlyUser()->isEnabled());
    EXPECT_EQ(dialog.testOnlyPort()->value(), 8080);
    // 8181 differs from the default 8080, so the value read back from disk must have come from the
    // field.
    dialog.testOnlyPort()->setValue(8181);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const WebSharingSettings saved = WebSharingSettings::load(mDir.path());
    EXPECT_EQ(saved.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(saved.port, 8181);
    EXPECT_FALSE(saved.sharesOnNetwork());
}

TEST_F(WebSharingDialogTest, TheNetworkNeedsAUserAndAPasswordAndKeepsOnlyItsHash)
{
    WebSharingDialog dialog(initial());
    dialog.testOnlyNetworkButton()->setChecked(true);
    dialog.testOnlyAddresses()->setCurrentText(QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(dialog.testOnlyUser()->isEnabled());
    dialog.accept();
    // A refused accept() leaves three marks: the result is not Accepted, the message tells why,
    // and no settings file is written. The same dialog is then completed and accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.message(), QStringLiteral("Sharing on the network needs a user name and a password."));
    EXPECT_FALSE(QFile::exists(initial().settingsFile()));

    dialog.testOnlyUser()->setText(QStringLiteral("reader"));
    dialog.testOnlyPassword()->setText(QStringLiteral("s3cret phrase"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The raw bytes are searched, so the clear password would be found under whatever key it
    // stood; passwordMatches shows that it still works, not how it is kept.
    const QByteArray file = read(initial().settingsFile());
    EXPECT_FALSE(file.contains("s3cret")) << file.constData();
    const WebSharingSettings saved = WebSharingSettings::load(mDir.path());
    EXPECT_TRUE(saved.sharesOnNetwork());
    EXPECT_EQ(saved.user, QStringLiteral("reader"));
    EXPECT_TRUE(saved.passwordMatches("s3cret phrase"));

    // Opened again, an empty password field keeps the stored one.
    WebSharingDialog again(saved);
    EXPECT_TRUE(again.testOnlyNetworkButton()->isChecked());
    EXPECT_TRUE(again.testOnlyPassword()->text().isEmpty());
    again.accept();
    EXPECT_TRUE(WebSharingSettings::load(mDir.path()).passwordMatches("s3cret phrase"));
}

TEST_F(WebSharingDialogTest, MakesACertificateOffTheInterfaceThread)
{
    WebSharingDialog dialog(initial());
    dialog.testOnlyNetworkButton()->setChecked(true);
    // The spy is set up before the click, so the signal cannot slip by. wait() runs the event loop
    // while the certificate is made; the signal's first argument tells whether that worked.
    QSignalSpy made(&dialog, &WebSharingDialog::certificateMade);
    dialog.testOnlyMakeCertificate()->click();
    ASSERT_TRUE(made.wait(30'000));
    EXPECT_TRUE(made.first().first().toBool()) << qPrintable(dialog.message());
    const QString path = initial().certificatePath();
    const QByteArray pem = read(path);
    EXPECT_TRUE(pem.contains("BEGIN CERTIFICATE"));
    EXPECT_TRUE(pem.contains("PRIVATE KEY"));
    // The file holds the private key beside the certificate, so neither group nor others may read
    // or write it: the mask of those four rights must come out empty.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(WebSharingDialogTest, TheCertificateIsChosenThroughTheApplicationsFileDialog)
{
    // The application's file dialogs start where the last one ended (else
    // Documents); a dialog of its own started in the working folder.
    const auto answerer = std::make_shared<Answerer>();
    const QString chosen = mDir.filePath(QStringLiteral("server.pem"));
    answerer->files = {chosen};
    // install() returns the service that was in place before. It is put back right after the click
    // and ahead of the ASSERT, which would leave the test early when it fails.
    const auto before = DialogService::install(answerer);
    WebSharingDialog dialog(initial());
    dialog.testOnlyNetworkButton()->setChecked(true);
    QTest::mouseClick(dialog.testOnlyBrowse(), Qt::LeftButton);
    DialogService::install(before);
    ASSERT_EQ(answerer->requests.size(), 1);
    EXPECT_EQ(answerer->requests.first().kind, DialogService::FileDialogKind::ChooseFiles);
    EXPECT_TRUE(answerer->requests.first().filter.contains(QStringLiteral("*.pem")));
    EXPECT_EQ(dialog.testOnlyCertificate()->text(), chosen);
}
