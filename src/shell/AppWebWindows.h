#pragma once
// AppWebWindows: the web windows the application installs. An address is
// shown in the application's own browser window: the frontmost one when a
// browser window is open (brought to the front), else a new one on the
// frame saved last (the preference webWindowCoord), fitted to the screen it
// opens on, not modal. An address
// the browser does not take (WebBrowserView's rule 1) opens no window; an
// open one stays as it was.
//
// A download and the update check run in the download window
// (DownloadURLWind), one job at a time: it posts "downloadURLCompleted" or
// "appUpdateFound" when its job ends.
// Event-loop thread only.

#include "ui/shared/WebWindows.h"

#include <QRect>
#include <functional>
#include <optional>

class AppWebWindows final : public WebWindows {
public:
    // savedFrame: the frame a new browser window takes, none for the default.
    explicit AppWebWindows(std::function<std::optional<QRect>()> savedFrame);
    ~AppWebWindows() override;

    bool displayURL(const QString& address) override;
    void doDownload(const QString& url, const FolderItem& destination) override;
    void doCheckForUpdates() override;

    // Tests: the feed at address, served over plain HTTP on 127.0.0.1
    // (download windows made afterwards).
    void testOnlyUseFeed(const QString& address);

private:
    std::function<std::optional<QRect>()> mSavedFrame;
};
