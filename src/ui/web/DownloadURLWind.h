#pragma once
// DownloadURLWind: the small progress window of the two network jobs the
// person waits for: downloading one file (a new version of the program)
// and checking the update feed. The application uses one window at a time
// (shared()); it closes itself when its job ends and tells the outcome on
// the application's notification centre.
//
// 600 x 124, modal to the window it was opened over (window-modal: the
// other windows stay usable), movable, no title, a close button but no
// minimise or zoom button, not resizable, centred on the main screen.
// Controls (left, top, w x h):
//   ProgressInfo   20, 20, 560 x 17   "--" until a job says what it does
//   ProgressDld    20, 46, 560 x 20   per cent (maximum 100), or indeterminate
//   BtnAbort      471, 84, 109 x 20   "Abort"; enabled from the moment a job starts
// Escape is Abort (without a job it closes the window). Closed from outside
// (its close button, the application quitting), it ends its job quietly: no
// file is left and nothing is posted.
//
// Jobs (one per window; a second one asked while one runs is ignored):
//  Download (doDownload): the downloader (ZNTHTTPDownloader) fetches the
//   address into the folder (none: Documents).
//   - an address the downloader refuses closes the window; nothing posted;
//   - requested: Abort enabled, before any byte has come; the head of
//     each answer has the downloader's head limit (30 s) to come whole;
//   - begin: "Downloading <name> (0 of 0 KB)...";
//   - progress with a total: the bar at received * 100 / total, truncated,
//     the text with both figures in kilobytes with one decimal; without a
//     total: the bar indeterminate for the rest of the download, "n/a" as
//     the total;
//   - complete: the window closes, then "downloadURLCompleted" (sender the
//     downloader, data the file) when the file is there;
//   - aborted (Abort pressed): the window closes; nothing posted;
//   - failed: an alert "The download of <name> failed." with the reason,
//     then the window closes; nothing posted.
//  Update check (doCheckForUpdates): AppUpdatesChecker, whose sender is
//   the window. Begin: "Check For Updates...", the bar indeterminate, Abort
//   enabled (it kills the check). Finished or killed: the window closes,
//   then the checker posts "appUpdateFound" (the item, or none).
// The texts are keys of the default localisation table.
//
// Event-loop thread only; nothing here waits on the network or a file.

#include "core/FolderItem.h"

#include <QDialog>
#include <QString>

class AppUpdatesChecker;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ZNTWebServicesCoreLib {
class ZNTHTTPDownloader;
}

class DownloadURLWind : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 124;

    // The open window, or a new one, shown, when none is open: window-modal
    // over parent (none: the active window). A closed window is gone: the
    // next call makes a fresh one.
    static DownloadURLWind* shared(QWidget* parent = nullptr);
    // The open window; none when none is open.
    static DownloadURLWind* openWindow();

    // Downloads url into destination (none: the Documents folder).
    void doDownload(const QString& url, const FolderItem& destination = FolderItem());
    // Starts the update check; returns at once.
    void doCheckForUpdates();
    // Whether a job has been started in this window.
    bool isBusy() const { return mBusy; }

    // None once the window has been closed from outside.
    ZNTWebServicesCoreLib::ZNTHTTPDownloader* downloader() const { return mURLDownloader; }
    AppUpdatesChecker* updatesChecker() const { return mAppUpdatesChecker; }

    // Tests: the windows made afterwards read the feed at address (plain
    // http allowed on 127.0.0.1) and download plain http from 127.0.0.1
    // too; an empty address puts the configured feed back.
    static void testOnlyUseFeed(const QString& address);
    static void testOnlyAllowLoopbackHttp(bool allow);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;                   // Escape: Abort

private:
    explicit DownloadURLWind(QWidget* parent = nullptr);

    void URLDownloader_begin(const QString& fileName);
    void URLDownloader_progress(const QString& fileName, qint64 received, qint64 total);
    void URLDownloader_complete(const FolderItem& file, qint64 status);
    void URLDownloader_abort();
    void URLDownloader_failed(qint64 status, const QString& text);
    void BtnAbort_Action();
    void AppUpdatesChecker_Begin();
    void pp_finish();                         // closes the window for good
    void p_showProgress(const QString& fileName, const QString& received, const QString& total);

    ZNTWebServicesCoreLib::ZNTHTTPDownloader* mURLDownloader = nullptr;
    QPushButton* mBtnAbort = nullptr;
    QProgressBar* mProgressDld = nullptr;
    QLabel* mProgressInfo = nullptr;
    AppUpdatesChecker* mAppUpdatesChecker = nullptr;
    bool mBusy = false;
    bool mClosing = false;                    // set by pp_finish: the only close let through
};
