#include "ui/web/WebBrowserView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// What a page asks for besides its navigations: the standard schemes, and
// what the page makes itself.
class WebBrowserRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (WebBrowserView::isStandardUrl(url) || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
            return;
        info.block(true);
    }
};

} // namespace

// The page of one browser view: navigations to other schemes are cancelled
// and told to the view; windows the page opens are not made.
class WebBrowserPage final : public QWebEnginePage {
public:
    WebBrowserPage(QWebEngineProfile* profile, WebBrowserView* owner)
        : QWebEnginePage(profile, owner)
        , mOwner(owner)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (WebBrowserView::isStandardUrl(url))
            return true;
        const QString scheme = url.scheme().toLower();
        if (!isMainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("about")))
            return true;                             // a frame the page fills itself
        if (mOwner)
            mOwner->pp_nonStandardCancelled(url);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<WebBrowserView> mOwner;
};

WebBrowserView::WebBrowserView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mView = new QWebEngineView(this);
    mView->setPage(new WebBrowserPage(profile(), this));
    mView->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(mView);
    connect(mView->page(), &QWebEnginePage::titleChanged, this, [this] { pp_reportTitle(); });
    connect(mView->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        pp_reportTitle();
        Q_EMIT loadFinished(ok);
    });
}

QWebEngineProfile* WebBrowserView::profile()
{
    static QPointer<QWebEngineProfile> shared;
    if (shared)
        return shared;
    // No storage name: off the record, nothing written to disk.
    shared = new QWebEngineProfile(QCoreApplication::instance());
    shared->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    shared->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = shared->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    shared->setUrlRequestInterceptor(new WebBrowserRequestFilter(shared));
    QObject::connect(shared, &QWebEngineProfile::downloadRequested, shared,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return shared;
}

bool WebBrowserView::isStandardUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool WebBrowserView::displayURL(const QString& url)
{
    const QUrl address(url.trimmed());
    if (url.trimmed().isEmpty() || !isStandardUrl(address))
        return false;
    mView->load(address);
    return true;
}

void WebBrowserView::nextPage()
{
    mView->page()->triggerAction(QWebEnginePage::Forward);
}

void WebBrowserView::previousPage()
{
    mView->page()->triggerAction(QWebEnginePage::Back);
}

qint64 WebBrowserView::navCapabilities() const
{
    const QWebEngineHistory* history = mView->page()->history();
    qint64 moves = 0;
    if (history->canGoBack())
        moves |= toFirst | toPrevious;
    if (history->canGoForward())
        moves |= toLast | toNext;
    return moves;
}

QUrl WebBrowserView::url() const
{
    return mView->url();
}

QString WebBrowserView::title() const
{
    return mView->title();
}

void WebBrowserView::pp_reportTitle()
{
    const QString shown = mView->title();
    if (titleChangedHandler)
        titleChangedHandler(shown);
    Q_EMIT titleChanged(shown);
}

void WebBrowserView::pp_nonStandardCancelled(const QUrl& url)
{
    if (urlNonStandardCancelLoadHandler)
        urlNonStandardCancelLoadHandler(url.toString());
}
