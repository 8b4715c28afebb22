#pragma once
// WebWindows: the downloader and browser windows as the application uses
// them: showing an address inside the application, downloading a file, and
// the update check. The shell installs its own until the downloader and
// browser windows exist; that one shows web addresses (http, https, mailto
// only) in the user's browser, hands a download's address to the user's
// browser too, and runs the update check (AppUpdatesChecker), which posts
// "appUpdateFound" when it ends.
//
// Event-loop thread only.

#include "core/FolderItem.h"

#include <QString>

class WebWindows {
public:
    virtual ~WebWindows() = default;

    static WebWindows* instance();
    // Installs windows (none removes them) and returns the ones replaced.
    static WebWindows* install(WebWindows* windows);

    // Shows address; false (nothing shown) when it cannot be shown.
    virtual bool displayURL(const QString& address) = 0;
    // Downloads url into destination (none: the downloads folder).
    virtual void doDownload(const QString& url, const FolderItem& destination) = 0;
    // Starts an update check; returns at once.
    virtual void doCheckForUpdates() = 0;
};
