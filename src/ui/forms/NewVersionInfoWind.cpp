/*
 * Shows an update's description in a fixed-size modal dialog and passes on the user's choice. The
 * constructor lays out the controls and fills the viewer from the item it shares with the caller.
 * Both buttons close the window; the download button also sends the item's address to the
 * notification centre.
 */
#include "ui/forms/NewVersionInfoWind.h"

#include "base/ZNTBundledApp.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/controls/ScreenFit.h"
#include "ui/shared/NoticeViewer.h"
#include "ui/shared/AppShell.h"

#include <QPushButton>
#include <QTimer>

NewVersionInfoWind::NewVersionInfoWind(const std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem>& item, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , mmActiveInfo(item)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QString());
    setFixedSize(kWidth, kHeight);
    const auto& app = ZNTApplicationLib::ZNTBundledApp::shared();

    mBtnDownload = new QPushButton(app.localizedString(QStringLiteral("Download")), this);
    mBtnDownload->setObjectName(QStringLiteral("BtnDownload"));
    mBtnDownload->setGeometry(542, 508, 144, 20);
    mBtnDownload->setDefault(true);
    mBtnDownload->setAutoDefault(true);

    mBtnSkip = new QPushButton(app.localizedString(QStringLiteral("Skip this Version")), this);
    mBtnSkip->setObjectName(QStringLiteral("BtnSkip"));
    mBtnSkip->setGeometry(366, 508, 164, 20);
    // Without this the button would become the default when focused, and Return would skip instead
    // of download.
    mBtnSkip->setAutoDefault(false);

    mMoreInfoViewer = new NoticeViewer(false, this);
    mMoreInfoViewer->setObjectName(QStringLiteral("MoreInfoViewer"));
    mMoreInfoViewer->setGeometry(20, 20, 666, 476);

    setTabOrder(mBtnDownload, mBtnSkip);
    setTabOrder(mBtnSkip, mMoreInfoViewer);

    connect(mBtnDownload, &QPushButton::clicked, this, &NewVersionInfoWind::BtnDownload_Action);
    connect(mBtnSkip, &QPushButton::clicked, this, &NewVersionInfoWind::BtnSkip_Action);

    ScreenFit::centreOnScreen(this);

    if (!mmActiveInfo) {
        // Queued, so the constructor finishes and the caller has its pointer before the window
        // closes and deletes itself.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // As text: no base location, so nothing relative resolves to a file.
    mMoreInfoViewer->setHtml(mmActiveInfo->description());
}

// show() arrives here too, so a window without an item stays hidden until its queued close runs;
// hiding is passed on unchanged.
void NewVersionInfoWind::setVisible(bool visible)
{
    QDialog::setVisible(visible && mmActiveInfo != nullptr);
}

void NewVersionInfoWind::BtnDownload_Action()
{
    const QString url = mmActiveInfo ? mmActiveInfo->downloadUrlForActivePlatform() : QString();
    // With WA_DeleteOnClose the deletion waits for the event loop, so the window can still be the
    // sender below. A listener must not keep that pointer.
    close();
    if (AppShell* shell = AppShell::instance())
        if (auto* centre = shell->notificationCenter())
            centre->notify(QStringLiteral("downloadURLRequired"), QVariant::fromValue<QObject*>(this), url);
}

void NewVersionInfoWind::BtnSkip_Action()
{
    close();
}
