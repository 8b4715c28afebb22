/*
 * Runs one network job, a file download or an update check, behind a small progress dialog.
 * shared() hands out the open window through a global pointer; doDownload and doCheckForUpdates
 * set mBusy and start a helper object, whose signals or handlers move the bar and the text. A
 * job's end goes through pp_finish, which sets mClosing, gives up the global pointer and closes
 * the dialog. A close that arrives without mClosing set makes closeEvent destroy both helpers
 * first, so they report nothing more.
 */
#include "ui/web/DownloadURLWind.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/controls/ScreenFit.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/AppUpdatesChecker.h"
#include "webservices/core/ZNTHTTPDownloader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using ZNTWebServicesCoreLib::ZNTHTTPDownloader;

namespace {

// A QPointer, so it also turns null when the window is destroyed without pp_finish or closeEvent,
// for instance together with its parent.
QPointer<DownloadURLWind> gOpenDownloadWindow;
QString gDownloadWindowFeed;
bool gDownloadWindowLoopbackHttp = false;

QString downloadKilobytes(qint64 bytes)
{
    // One decimal and a dot in whatever locale: 1536 bytes give "1.5".
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1);
}

} // namespace

DownloadURLWind* DownloadURLWind::shared(QWidget* parent)
{
    if (!gOpenDownloadWindow) {
        gOpenDownloadWindow = new DownloadURLWind(parent ? parent : QApplication::activeWindow());
        gOpenDownloadWindow->show();
    }
    return gOpenDownloadWindow;
}

DownloadURLWind* DownloadURLWind::openWindow()
{
    return gOpenDownloadWindow;
}

void DownloadURLWind::testOnlyUseFeed(const QString& address)
{
    // Read by the constructor, so a window already open keeps the feed it was made with.
    gDownloadWindowFeed = address;
}

void DownloadURLWind::testOnlyAllowLoopbackHttp(bool allow)
{
    gDownloadWindowLoopbackHttp = allow;
}

DownloadURLWind::DownloadURLWind(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Closing deletes the dialog from the event loop, not inside close(), so a slot that has
    // called pp_finish can still use the members until it returns.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DownloadURLWind"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString());
    setFixedSize(kWidth, kHeight);

    mURLDownloader = new ZNTHTTPDownloader(this);
    mURLDownloader->setObjectName(QStringLiteral("URLDownloader"));
    mURLDownloader->testOnlyAllowLoopbackHttp(gDownloadWindowLoopbackHttp);

    mBtnAbort = new QPushButton(bundledApp().localizedString(QStringLiteral("Abort")), this);
    mBtnAbort->setObjectName(QStringLiteral("BtnAbort"));
    mBtnAbort->setGeometry(kWidth - 20 - 109, kHeight - 20 - 20, 109, 20);
    mBtnAbort->setEnabled(false);
    // Neither default nor auto-default, so Return does not stop a job by accident.
    mBtnAbort->setAutoDefault(false);
    mBtnAbort->setDefault(false);

    mProgressDld = new QProgressBar(this);
    mProgressDld->setObjectName(QStringLiteral("ProgressDld"));
    mProgressDld->setGeometry(20, 46, 560, 20);
    mProgressDld->setRange(0, 100);
    mProgressDld->setValue(0);
    mProgressDld->setTextVisible(false);

    mProgressInfo = new QLabel(QStringLiteral("--"), this);
    mProgressInfo->setObjectName(QStringLiteral("ProgressInfo"));
    mProgressInfo->setGeometry(20, 20, 560, 17);
    mProgressInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    mAppUpdatesChecker = new AppUpdatesChecker(this, gDownloadWindowFeed);
    mAppUpdatesChecker->setObjectName(QStringLiteral("AppUpdatesChecker"));
    // A replaced feed is enough to allow loopback http here; the separate switch need not be set
    // for the check.
    mAppUpdatesChecker->testOnlyAllowLoopbackHttp(gDownloadWindowLoopbackHttp || !gDownloadWindowFeed.isEmpty());
    mAppUpdatesChecker->setSender(this);
    mAppUpdatesChecker->beginHandler = [this] { AppUpdatesChecker_Begin(); };
    mAppUpdatesChecker->updateUIHandler = [this](const Dictionary&) { mProgressDld->repaint(); };
    mAppUpdatesChecker->finishedHandler = [this] { pp_finish(); };
    mAppUpdatesChecker->killedHandler = [this] { pp_finish(); };

    connect(mURLDownloader, &ZNTHTTPDownloader::begin, this, &DownloadURLWind::URLDownloader_begin);
    connect(mURLDownloader, &ZNTHTTPDownloader::progress, this, &DownloadURLWind::URLDownloader_progress);
    connect(mURLDownloader, &ZNTHTTPDownloader::complete, this, &DownloadURLWind::URLDownloader_complete);
    connect(mURLDownloader, &ZNTHTTPDownloader::aborted, this, &DownloadURLWind::URLDownloader_abort);
    connect(mURLDownloader, &ZNTHTTPDownloader::failed, this, &DownloadURLWind::URLDownloader_failed);
    connect(mBtnAbort, &QPushButton::clicked, this, &DownloadURLWind::BtnAbort_Action);

    ScreenFit::centreOnScreen(this);
}

void DownloadURLWind::doDownload(const QString& url, const FolderItem& destination)
{
    if (mBusy || mClosing)
        return;
    mURLDownloader->setDownloadUrl(url);
    // The downloader judges the address: a refused one reads back empty, and the window closes
    // without having become busy.
    if (mURLDownloader->downloadUrl().isEmpty()) {
        pp_finish();
        return;
    }
    // Never set back to false: a window serves one job, and the next job needs the fresh window
    // that shared() makes after this one has closed.
    mBusy = true;
    mURLDownloader->setDestinationFolder(destination);
    mURLDownloader->download();
    // A server may keep the first byte back: the person can stop it from now.
    mBtnAbort->setEnabled(mURLDownloader->isRunning());
}

void DownloadURLWind::doCheckForUpdates()
{
    if (mBusy || mClosing)
        return;
    mBusy = true;
    mAppUpdatesChecker->doCheck();
}

void DownloadURLWind::p_showProgress(const QString& fileName, const QString& received, const QString& total)
{
    // The key uses ^0, ^2 and ^3; the empty string fills ^1 so that the two figures land on their
    // numbers.
    mProgressInfo->setText(bundledApp().localizedFormat(QStringLiteral("Downloading ^0 (^2 of ^3 KB)..."),
                                                 {fileName, QString(), received, total}));
}

void DownloadURLWind::URLDownloader_begin(const QString& fileName)
{
    mBtnAbort->setEnabled(true);
    p_showProgress(fileName, QStringLiteral("0"), QStringLiteral("0"));
}

void DownloadURLWind::URLDownloader_progress(const QString& fileName, qint64 received, qint64 total)
{
    if (total != 0) {
        // Truncated, not rounded: 1023 of 1024 bytes is 99.9 per cent and shows as 99. The test
        // for 0 above also keeps this division defined.
        mProgressDld->setValue(static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0));
        p_showProgress(fileName, downloadKilobytes(received), downloadKilobytes(total));
    } else {
        // No length announced: the bar stays indeterminate for the rest.
        mProgressDld->setMaximum(0);
        p_showProgress(fileName, downloadKilobytes(received), QStringLiteral("n/a"));
    }
}

void DownloadURLWind::URLDownloader_complete(const FolderItem& file, qint64)
{
    // Finishing first gives up the global pointer, so an observer of the notification that asks
    // shared() for another download gets a new window and not this closing one.
    pp_finish();
    if (file.isNull())                       // the downloader reports only a file it has renamed whole
        return;
    if (AppShell* shell = AppShell::instance())
        if (auto* centre = shell->notificationCenter())
            centre->notify(QStringLiteral("downloadURLCompleted"), QVariant::fromValue<QObject*>(mURLDownloader),
                           QVariant::fromValue(file));
}

void DownloadURLWind::URLDownloader_abort()
{
    pp_finish();
}

void DownloadURLWind::URLDownloader_failed(qint64, const QString& text)
{
    const QString message = bundledApp().localizedFormat(QStringLiteral("The download of ^0 failed."),
                                                  {mURLDownloader->remoteFileName()});
    // The alert comes before pp_finish because it takes this window as its own, which must still
    // be open then.
    bundledApp().localizedDialogAlert(message, text, QString(), this);
    pp_finish();
}

void DownloadURLWind::BtnAbort_Action()
{
    // Once mClosing is set the helpers may already be deleted and null, so this test has to stay
    // ahead of their use.
    if (mClosing)
        return;
    // Stopping does not close the window directly: the checker's killed handler or the
    // downloader's aborted signal does, through pp_finish.
    if (mAppUpdatesChecker->isRunning())
        mAppUpdatesChecker->kill();
    else
        mURLDownloader->abort();
}

void DownloadURLWind::AppUpdatesChecker_Begin()
{
    // The minimum is 0 as well, and an empty range makes Qt draw the bar as busy without a
    // percentage.
    mProgressDld->setMaximum(0);
    mProgressInfo->setText(bundledApp().localizedString(QStringLiteral("Check For Updates...")));
    // The check may take the feed's whole time-out: it can be stopped.
    mBtnAbort->setEnabled(true);
}

void DownloadURLWind::pp_finish()
{
    // Must be set before close(): closeEvent reads it to tell a job's own end from a close from
    // outside. Without it the helpers would be deleted there, possibly while one of them is still
    // emitting the signal that led here.
    mClosing = true;
    // The comparison keeps a window that is not the shared one from clearing another's entry.
    if (gOpenDownloadWindow == this)
        gOpenDownloadWindow = nullptr;                      // the next job gets a fresh window
    close();
}

void DownloadURLWind::closeEvent(QCloseEvent* event)
{
    if (!mClosing) {
        // Closed from outside (the application quitting, the window
        // manager): the job ends here, leaving no file and telling nothing.
        mClosing = true;
        if (gOpenDownloadWindow == this)
            gOpenDownloadWindow = nullptr;
        // The connections go before the object, so a signal emitted while the downloader is being
        // destroyed cannot re-enter this half-closed window.
        mURLDownloader->disconnect(this);
        delete mURLDownloader;                // ends its transfer; nothing is left
        mURLDownloader = nullptr;
        mAppUpdatesChecker->clearReportHandlers();
        delete mAppUpdatesChecker;            // stops its run; what it found is dropped
        mAppUpdatesChecker = nullptr;
    }
    QDialog::closeEvent(event);
}

void DownloadURLWind::reject()
{
    // QDialog::closeEvent calls reject() on a visible dialog, so this branch also serves ordinary
    // closing. Without it the base could not hide the dialog and the close would be refused.
    if (mClosing) {
        QDialog::reject();
        return;
    }
    if (mBusy)
        BtnAbort_Action();                    // the job's end closes the window
    else
        pp_finish();
}
