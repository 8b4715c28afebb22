/*
 * Passes page and download addresses to UrlOpener, and keeps one update checker, made at
 * construction, that a test can replace.
 */
#include "shell/InterimWebWindows.h"

#include "ui/shared/UrlOpener.h"

#include <QUrl>

InterimWebWindows::InterimWebWindows()
    : mChecker(std::make_unique<AppUpdatesChecker>())
{
}

InterimWebWindows::~InterimWebWindows() = default;

bool InterimWebWindows::displayURL(const QString& address)
{
    if (address.isEmpty())
        return false;
    return UrlOpener::openExternal(QUrl(address, QUrl::StrictMode));
}

void InterimWebWindows::doDownload(const QString& url, const FolderItem&)
{
    const QUrl address(url, QUrl::StrictMode);
    // Any other scheme, http included, is dropped without a word to the caller.
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        UrlOpener::openExternal(address);
}

void InterimWebWindows::doCheckForUpdates()
{
    mChecker->doCheck();
}

void InterimWebWindows::testOnlyUseFeed(const QString& address)
{
    // Destroys the former checker: a pointer taken earlier from checker() must be fetched again.
    mChecker = std::make_unique<AppUpdatesChecker>(nullptr, address);
    mChecker->testOnlyAllowLoopbackHttp(true);
}
