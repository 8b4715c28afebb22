/*
 * Builds the sharing form from a copy of the settings, turns the fields back into settings on
 * demand, and saves them on OK. settings() starts from the stored copy and overlays the fields,
 * and both saving and certificate making begin from its result. A certificate is made on a worker
 * thread that gets its own copy of the settings; while mMaking is set, a second run is refused and
 * the button stays disabled.
 */
#include "ui/web/WebSharingDialog.h"
#include "core/FileAccessWatch.h"
#include "core/ThreadHandOver.h"
#include "core/gui/DialogService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

WebSharingDialog::WebSharingDialog(const WebSharingSettings& settings, QWidget* parent)
    : QDialog(parent)
    , mSettings(settings)
{
    setWindowTitle(tr("Web Sharing"));
    auto* layout = new QVBoxLayout(this);
    // Both radio buttons have the dialog as parent, and Qt makes such siblings mutually exclusive.
    // With different parents, both could be on at once.
    mLocal = new QRadioButton(tr("This computer only"), this);
    mNetwork = new QRadioButton(tr("The network, on this address:"), this);
    mAddresses = new QComboBox(this);
    // The computer's own addresses, and every one of them at once.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            mAddresses->addItem(address.toString());
    mAddresses->addItem(QStringLiteral("0.0.0.0"));
    auto* where = new QHBoxLayout;
    where->addWidget(mNetwork);
    where->addWidget(mAddresses, 1);
    layout->addWidget(mLocal);
    layout->addLayout(where);

    auto* form = new QFormLayout;
    mPort = new QSpinBox(this);
    mPort->setRange(1, 65535);
    // Port 0 counts as not set and shows the default; the spin box would otherwise clamp it to 1,
    // the bottom of its range.
    mPort->setValue(mSettings.port == 0 ? WebSharingSettings::kDefaultPort : mSettings.port);
    form->addRow(tr("Port:"), mPort);
    mUser = new QLineEdit(mSettings.user, this);
    form->addRow(tr("User:"), mUser);
    mPassword = new QLineEdit(this);
    mPassword->setEchoMode(QLineEdit::Password);
    // The field starts empty even when a password is stored; the placeholder is the only sign of
    // it.
    mPassword->setPlaceholderText(mSettings.hasPassword() ? tr("(unchanged)") : QString());
    form->addRow(tr("Password:"), mPassword);
    mCertificate = new QLineEdit(mSettings.certificateFile, this);
    mCertificate->setPlaceholderText(tr("(made by Folvane)"));
    mBrowse = new QPushButton(tr("Choose..."), this);
    mMake = new QPushButton(tr("Make One"), this);
    auto* certificate = new QHBoxLayout;
    certificate->addWidget(mCertificate, 1);
    certificate->addWidget(mBrowse);
    certificate->addWidget(mMake);
    form->addRow(tr("Certificate:"), certificate);
    layout->addLayout(form);

    mMessage = new QLabel(this);
    mMessage->setWordWrap(true);
    layout->addWidget(mMessage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    const bool network = mSettings.sharesOnNetwork();
    mLocal->setChecked(!network);
    mNetwork->setChecked(network);
    if (network) {
        // A saved address may belong to an interface that is now down. It is added to the list
        // because setCurrentText() on a non-editable box ignores unknown text, and OK would then
        // save whichever address came first.
        if (mAddresses->findText(mSettings.address) < 0)
            mAddresses->addItem(mSettings.address);
        mAddresses->setCurrentText(mSettings.address);
    }

    connect(mLocal, &QRadioButton::toggled, this, &WebSharingDialog::p_updateEnabled);
    connect(mNetwork, &QRadioButton::toggled, this, &WebSharingDialog::p_updateEnabled);
    connect(mBrowse, &QPushButton::clicked, this, [this] {
        // Through the application's dialogs: they start in the folder last
        // used (else Documents), never in the shell's working folder.
        DialogService::FileRequest request;
        request.prompt = tr("Certificate");
        request.filter = tr("Certificates (*.pem *.p12 *.pfx)");
        request.window = this;
        const auto dialogs = DialogService::installed();
        // Without an installed dialog service, or when nothing is chosen, the list is empty and
        // the field keeps its text.
        const QStringList chosen = dialogs ? dialogs->chooseFiles(request) : QStringList();
        if (!chosen.isEmpty())
            mCertificate->setText(chosen.first());
    });
    connect(mMake, &QPushButton::clicked, this, &WebSharingDialog::p_makeCertificate);
    connect(buttons, &QDialogButtonBox::accepted, this, &WebSharingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &WebSharingDialog::reject);
    // The buttons were set before their signals were connected, so the first enabling has to be
    // done by hand.
    p_updateEnabled();
}

WebSharingDialog::~WebSharingDialog()
{
    // mMaking is null unless a run is pending. Closing the dialog during one blocks here until the
    // worker has ended.
    if (mMaking)
        mMaking->wait();
}

void WebSharingDialog::p_updateEnabled()
{
    const bool network = mNetwork->isChecked();
    for (QWidget* field : {static_cast<QWidget*>(mAddresses), static_cast<QWidget*>(mUser),
                           static_cast<QWidget*>(mPassword), static_cast<QWidget*>(mCertificate),
                           static_cast<QWidget*>(mBrowse), static_cast<QWidget*>(mMake)})
        field->setEnabled(network);
    // Overrides what the loop set for this button: with the network chosen but a certificate in
    // the making, it stays disabled.
    mMake->setEnabled(network && !mMaking);
}

WebSharingSettings WebSharingDialog::settings() const
{
    WebSharingSettings settings = mSettings;
    // Choosing this computer only replaces the address alone; user, password and certificate are
    // still carried over, so they survive a switch to local and back.
    settings.address = mNetwork->isChecked() ? mAddresses->currentText() : QStringLiteral("127.0.0.1");
    // The spin box range of 1 to 65535 fits quint16, so the cast loses nothing.
    settings.port = quint16(mPort->value());
    settings.user = mUser->text().trimmed();
    if (!mPassword->text().isEmpty())
        settings.setPassword(mPassword->text());
    settings.certificateFile = mCertificate->text().trimmed();
    return settings;
}

QString WebSharingDialog::message() const
{
    return mMessage->text();
}

void WebSharingDialog::p_show(const QString& message)
{
    mMessage->setText(message);
}

void WebSharingDialog::accept()
{
    const WebSharingSettings chosen = settings();
    // hasPassword() is asked of the merged settings, so either a stored password or one just typed
    // is enough.
    if (chosen.sharesOnNetwork() && (chosen.user.isEmpty() || !chosen.hasPassword())) {
        p_show(tr("Sharing on the network needs a user name and a password."));
        return;
    }
    QString why;
    // The dialog's one small file, saved as the person presses OK: the
    // dialog stays open with the reason when it cannot be written.
    const FileAccessWatch::Allowance savedOnOK;
    if (!chosen.save(&why)) {
        p_show(tr("The settings could not be saved: %1").arg(why));
        return;
    }
    // Taken over only after the write succeeded; after a failure, settings() still builds on the
    // earlier values.
    mSettings = chosen;
    QDialog::accept();
}

void WebSharingDialog::p_makeCertificate()
{
    if (mMaking)
        return;
    WebSharingSettings target = settings();
    target.certificateFile.clear();                  // made into the preferences folder
    // The worker and the finished handler share ownership of both results, so these stay valid
    // whichever of the two lets go last.
    auto why = std::make_shared<QString>();
    auto made = std::make_shared<bool>(false);
    // The outcome reaches the event loop through the thread's end (marked).
    mMaking = QThread::create([target, why, made] {
        *made = target.makeCertificate(why.get());
        ThreadHandOver::give(made.get());
    });
    p_show(tr("Making a certificate..."));
    p_updateEnabled();
    // With the dialog as context, the handler runs on the dialog's thread and is dropped if the
    // dialog is destroyed first.
    connect(mMaking, &QThread::finished, this, [this, target, why, made] {
        // Pairs with give() in the worker and comes before the results are read.
        ThreadHandOver::take(made.get());
        mMaking->deleteLater();
        // Must be cleared before p_updateEnabled() below, which would otherwise leave the button
        // disabled.
        mMaking = nullptr;
        if (*made) {
            // An empty field matches the cleared certificateFile in target, so a later OK saves
            // settings that refer to the new certificate, not to a file named earlier.
            mCertificate->clear();
            p_show(tr("A certificate was made: %1").arg(target.certificatePath()));
        } else {
            p_show(*why);
        }
        p_updateEnabled();
        Q_EMIT certificateMade(*made);
    });
    // Started last, once the handler is connected, so even a very quick run cannot finish
    // unnoticed.
    mMaking->start();
}
