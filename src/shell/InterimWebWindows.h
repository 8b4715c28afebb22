#pragma once
// InterimWebWindows: the application's web windows until the downloader and
// browser windows exist. Addresses are shown in the user's browser (http,
// https and mailto only, through UrlOpener); a download's https address is
// handed to the user's browser, which downloads it; the update check runs
// the AppUpdatesChecker, which posts "appUpdateFound" when it ends.
// Event-loop thread only.

#include "ui/shared/AppUpdatesChecker.h"
#include "ui/shared/WebWindows.h"

#include <QObject>
#include <memory>

class InterimWebWindows final : public WebWindows {
public:
    InterimWebWindows();
    ~InterimWebWindows() override;

    bool displayURL(const QString& address) override;
    void doDownload(const QString& url, const FolderItem& destination) override;
    void doCheckForUpdates() override;

    AppUpdatesChecker* checker() const { return mChecker.get(); }
    // Tests: the feed at address, served over plain HTTP on 127.0.0.1.
    void testOnlyUseFeed(const QString& address);

private:
    std::unique_ptr<AppUpdatesChecker> mChecker;
};
