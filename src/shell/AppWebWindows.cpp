#include "shell/AppWebWindows.h"

#include "ui/shared/UrlOpener.h"
#include "ui/web/WebBrowserWind.h"

#include <QUrl>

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
    , mChecker(std::make_unique<AppUpdatesChecker>())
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
    if (const std::optional<QRect> frame = mSavedFrame ? mSavedFrame() : std::nullopt; frame && frame->isValid())
        window->setGeometry(*frame);
    bringToFront(window);
    return true;
}

void AppWebWindows::doDownload(const QString& url, const FolderItem&)
{
    const QUrl address(url, QUrl::StrictMode);
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        UrlOpener::openExternal(address);
}

void AppWebWindows::doCheckForUpdates()
{
    mChecker->doCheck();
}

void AppWebWindows::testOnlyUseFeed(const QString& address)
{
    mChecker = std::make_unique<AppUpdatesChecker>(nullptr, address);
    mChecker->testOnlyAllowLoopbackHttp(true);
}
