#pragma once
// WebSharingDialog: the settings of the library's web sharing: this
// computer only, or one of its addresses (then a user, a password and a
// certificate: the user's file, or one made here); and the port. The
// preferences window opens it; saving writes WebSharingSettings to its file
// in the preferences folder (the shell then applies them to a server that
// is running). The password is never shown or kept: a new one
// replaces the stored hash, an empty field keeps it.
//
// Event-loop thread only. Making a certificate runs openssl on a thread of
// its own; the dialog shows the outcome when it is done. Failures are shown
// in the dialog (a line under the fields); accept() refuses settings that
// cannot share (the network without a user or a password).

#include "websharing/WebSharingSettings.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QThread;

class WebSharingDialog : public QDialog {
    Q_OBJECT

public:
    explicit WebSharingDialog(const WebSharingSettings& settings, QWidget* parent = nullptr);
    ~WebSharingDialog() override;

    // The settings as the fields give them now.
    WebSharingSettings settings() const;
    // The message of the last refusal or failure; empty when none.
    QString message() const;

    // Checks the fields and saves them; the dialog closes only when both succeed.
    void accept() override;

    // Tests: the fields.
    QRadioButton* testOnlyNetworkButton() const { return mNetwork; }
    QComboBox* testOnlyAddresses() const { return mAddresses; }
    QSpinBox* testOnlyPort() const { return mPort; }
    QLineEdit* testOnlyUser() const { return mUser; }
    QLineEdit* testOnlyPassword() const { return mPassword; }
    QLineEdit* testOnlyCertificate() const { return mCertificate; }
    QPushButton* testOnlyMakeCertificate() const { return mMake; }
    QPushButton* testOnlyBrowse() const { return mBrowse; }

Q_SIGNALS:
    void certificateMade(bool made);

private:
    void p_updateEnabled();
    void p_makeCertificate();
    void p_show(const QString& message);

    WebSharingSettings mSettings;
    QRadioButton* mLocal = nullptr;
    QRadioButton* mNetwork = nullptr;
    QComboBox* mAddresses = nullptr;
    QSpinBox* mPort = nullptr;
    QLineEdit* mUser = nullptr;
    QLineEdit* mPassword = nullptr;
    QLineEdit* mCertificate = nullptr;
    QPushButton* mBrowse = nullptr;
    QPushButton* mMake = nullptr;
    QLabel* mMessage = nullptr;
    QThread* mMaking = nullptr;
};
