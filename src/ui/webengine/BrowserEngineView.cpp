#include "ui/webengine/BrowserEngineView.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

using WebEngineModule::LoadStatus;
using WebEngineModule::Navigation;
using WebEngineModule::PageAction;

namespace {

bool hasScheme(const QUrl& url, const char* scheme)
{
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

// What a page asks for besides its navigations: the standard schemes, and
// what the page makes itself.
class BrowserRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const bool standard = url.isValid() && (hasScheme(url, "http") || hasScheme(url, "https"));
        info.block(!standard && !hasScheme(url, "data") && !hasScheme(url, "blob"));
    }
};

// A javascript: link runs in the page without asking for a navigation, and
// an about: link puts the engine's blocked page in place of the one shown
// without asking either: the page's own scripts stay, such links do nothing.
// The address is read as the engine's address parser reads it (tabs and line
// breaks dropped anywhere, controls and spaces around it stripped, the
// scheme without regard to case), so "java&#x09;script:" is refused too.
// Runs in a world of its own, so a page can neither see nor remove it.
constexpr const char* kLinkGuardScript = R"JS(
(function () {
    function guard(event) {
        var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
        if (!link)
            return;
        var address = String(link.getAttribute('href')).replace(/[\t\n\r]/g, '')
                          .replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
        var scheme = /^([a-z][a-z0-9+.\-]*):/i.exec(address);
        if (scheme && /^(javascript|about)$/i.test(scheme[1]))
            event.preventDefault();
    }
    addEventListener('click', guard, true);
    addEventListener('auxclick', guard, true);
})();
)JS";

// The page of one browser view: navigations go to the view's handler; a
// window the page asks for is this page.
class BrowserPage final : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile* profile, BrowserEngineView* owner) : QWebEnginePage(profile, owner), mOwner(owner)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame && (hasScheme(url, "data") || hasScheme(url, "about")))
            return true;                             // a frame the page fills itself
        const Navigation how = type == NavigationTypeTyped         ? Navigation::Asked
                             : type == NavigationTypeLinkClicked ? Navigation::LinkClicked
                                                                 : Navigation::Other;
        return mOwner->navigationHandler && mOwner->navigationHandler(url, how, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    BrowserEngineView* const mOwner;
};

LoadStatus loadStatusOf(QWebEngineLoadingInfo::LoadStatus status)
{
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return LoadStatus::Started;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return LoadStatus::Succeeded;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return LoadStatus::Stopped;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    return LoadStatus::Failed;
}

} // namespace

BrowserEngineView::BrowserEngineView(QWidget* parent) : EnginePageView(parent)
{
    setPage(new BrowserPage(profile(), this));
    QWebEnginePage* shown = page();
    connect(shown, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (loadingHandler)
            loadingHandler(loadStatusOf(info.status()), info.url(), info.errorCode(), info.errorString());
    });
    connect(shown, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (urlChangedHandler)
            urlChangedHandler(url);
    });
    connect(shown, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (progressHandler)
            progressHandler(percent);
    });
    connect(shown, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (titleChangedHandler)
            titleChangedHandler(title);
    });
}

void BrowserEngineView::trigger(PageAction action)
{
    switch (action) {
    case PageAction::Copy:
        page()->triggerAction(QWebEnginePage::Copy);
        break;
    case PageAction::Cut:
        page()->triggerAction(QWebEnginePage::Cut);
        break;
    case PageAction::Paste:
        page()->triggerAction(QWebEnginePage::Paste);
        break;
    case PageAction::SelectAll:
        page()->triggerAction(QWebEnginePage::SelectAll);
        break;
    case PageAction::DeleteSelection:
        page()->runJavaScript(QStringLiteral("document.execCommand('delete')"), QWebEngineScript::ApplicationWorld);
        break;
    case PageAction::Back:
        page()->triggerAction(QWebEnginePage::Back);
        break;
    case PageAction::Forward:
        page()->triggerAction(QWebEnginePage::Forward);
        break;
    }
}

QMenu* BrowserEngineView::newContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(pageAction(QWebEnginePage::Copy));
    menu->addAction(pageAction(QWebEnginePage::SelectAll));
    return menu;
}

QWebEngineProfile* BrowserEngineView::profile()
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
    // A page that fails to load leaves the one shown (the first failure is
    // told in an alert): no error page of the engine's is made a page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    shared->setUrlRequestInterceptor(new BrowserRequestFilter(shared));
    QObject::connect(shared, &QWebEngineProfile::downloadRequested, shared,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineScript guard;
    guard.setName(QStringLiteral("folvane-link-guard"));
    guard.setSourceCode(QString::fromLatin1(kLinkGuardScript));
    guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
    guard.setWorldId(QWebEngineScript::ApplicationWorld);
    guard.setRunsOnSubFrames(true);
    shared->scripts()->insert(guard);
    return shared;
}
