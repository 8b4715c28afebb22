/*
 * Shows addresses in a browser window, reusing the frontmost one, and passes downloads and update
 * checks to the shared download window. The saved frame is asked for as a new window opens, not
 * when this object is made.
 */
#include "shell/AppWebWindows.h"

#include "ui/controls/ScreenFit.h"
#include "ui/web/DownloadURLWind.h"
#include "ui/web/WebBrowserWind.h"

namespace {

void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

AppWebWindows::AppWebWindows(std::function<std::optional<QRect>()> savedFrame)
    : mSavedFrame(std::move(savedFrame))
{
}

AppWebWindows::~AppWebWindows() = default;

bool AppWebWindows::displayURL(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    if (WebBrowserWind* front = WebBrowserWind::frontmost()) {
        if (!front->displayURL(address))
            return false;
        bringToFront(front);
        return true;
    }
    WebBrowserWind* window = WebBrowserWind::create(address);
    if (!window)
        return false;
    // An empty std::function throws when called, hence the test before it. No frame, or an invalid
    // one, leaves the window's own geometry. Placed before bringToFront, so the window first
    // appears where it belongs.
    if (const std::optional<QRect> frame = mSavedFrame ? mSavedFrame() : std::nullopt; frame && frame->isValid())
        ScreenFit::restoreGeometry(window, *frame);  // fitted to the screen it opens on
    bringToFront(window);
    return true;
}

void AppWebWindows::doDownload(const QString& url, const FolderItem& destination)
{
    DownloadURLWind::shared()->doDownload(url, destination);
}

void AppWebWindows::doCheckForUpdates()
{
    DownloadURLWind::shared()->doCheckForUpdates();
}

void AppWebWindows::testOnlyUseFeed(const QString& address)
{
    DownloadURLWind::testOnlyUseFeed(address);
}
