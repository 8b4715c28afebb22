#pragma once
// AppWebWindows: the web windows the application installs. An address is
// shown in the application's own browser window: the frontmost one when a
// browser window is open (brought to the front), else a new one on the
// frame saved last (the preference webWindowCoord), not modal. An address
// the browser does not take (WebBrowserView's rule 1) opens no window; an
// open one stays as it was.
//
// Until the download window exists, a download's https address is handed to
// the user's browser, and the update check runs the AppUpdatesChecker,
// which posts "appUpdateFound" when it ends.
// Event-loop thread only.

#include "ui/shared/AppUpdatesChecker.h"
#include "ui/shared/WebWindows.h"

#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class AppWebWindows final : public WebWindows {
public:
    // savedFrame: the frame a new browser window takes, none for the default.
    explicit AppWebWindows(std::function<std::optional<QRect>()> savedFrame);
    ~AppWebWindows() override;

    bool displayURL(const QString& address) override;
    void doDownload(const QString& url, const FolderItem& destination) override;
    void doCheckForUpdates() override;

    AppUpdatesChecker* checker() const { return mChecker.get(); }
    // Tests: the feed at address, served over plain HTTP on 127.0.0.1.
    void testOnlyUseFeed(const QString& address);

private:
    std::function<std::optional<QRect>()> mSavedFrame;
    std::unique_ptr<AppUpdatesChecker> mChecker;
};
