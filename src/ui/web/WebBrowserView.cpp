#include "ui/web/WebBrowserView.h"

#include "base/ZNTBundledApp.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/shared/UrlOpener.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <utility>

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

bool isScheme(const QUrl& url, const char* scheme)
{
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

// Until a document names itself the engine reports its address as its
// title ("host:port/path", the scheme left out): no title of the page.
bool isAddressTitle(const QString& title, const QUrl& url)
{
    if (url.isEmpty())
        return false;
    QString shown = url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo);
    if (shown.startsWith(QLatin1String("//")))
        shown.remove(0, 2);
    QString bare = shown;
    if (bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    return title == url.toString() || title == shown || title == bare;
}

} // namespace

// The page of one browser view: navigations to other schemes are cancelled
// and told to the view; a window the page asks for is this page.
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
        if (!isMainFrame && (isScheme(url, "data") || isScheme(url, "about")))
            return true;                             // a frame the page fills itself
        return !(mOwner && mOwner->HTMLViewer1_CancelLoad(url)) && WebBrowserView::isStandardUrl(url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    QPointer<WebBrowserView> mOwner;
};

WebBrowserView::WebBrowserView(QWidget* parent)
    : QWidget(parent)
{
    resize(300, 200);
    mView = new QWebEngineView(this);
    mView->setObjectName(QStringLiteral("HTMLViewer1"));
    mView->setPage(new WebBrowserPage(profile(), this));
    mView->setContextMenuPolicy(Qt::NoContextMenu);

    mBottom = new BottomHeaderView(this);
    mBottom->setObjectName(QStringLiteral("BottomHeaderView1"));
    // The label and the bar lie on the pane, in front of the bottom bar.
    mLabelURL = new QLabel(QStringLiteral("--"), this);
    mLabelURL->setObjectName(QStringLiteral("LabelURL"));
    QFont small = mLabelURL->font();
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 2));
    mLabelURL->setFont(small);
    mLabelURL->setTextInteractionFlags(Qt::NoTextInteraction);
    mLabelURL->setWordWrap(false);
    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("ProgressLoad"));
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    mProgress->setTextVisible(false);
    mProgress->hide();
    pp_layout();

    QWebEnginePage* page = mView->page();
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { pp_loadingChanged(info); });
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { pp_documentAddress(url); });
    connect(page, &QWebEnginePage::loadProgress, this, [this](int percent) { HTMLViewer1_DocumentProgressChanged(percent); });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) { HTMLViewer1_TitleChanged(title); });
    pp_bindEditCommands();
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
    // A page that fails to load leaves the one shown (the first failure is
    // told in an alert): no error page of the engine's is made a page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    shared->setUrlRequestInterceptor(new WebBrowserRequestFilter(shared));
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

bool WebBrowserView::isStandardUrl(const QUrl& url)
{
    return url.isValid() && (isScheme(url, "http") || isScheme(url, "https"));
}

// ---- Operations for hosts

bool WebBrowserView::displayURL(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return false;
    const QUrl address(text);
    if (HTMLViewer1_CancelLoad(address) || !isStandardUrl(address))
        return false;
    mView->load(address);
    return true;
}

void WebBrowserView::firstPage()
{
    if (!mHistoryLocations.isEmpty())
        displayURL(QString::fromUtf8(mHistoryLocations.first()->content().value_or(QByteArray())));
}

void WebBrowserView::lastPage()
{
    if (!mHistoryLocations.isEmpty())
        displayURL(QString::fromUtf8(mHistoryLocations.last()->content().value_or(QByteArray())));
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
    const qint64 last = mHistoryLocations.size() - 1;
    if (mmCurLocationIdx < 0 || last <= 0)
        return 0;
    if (mmCurLocationIdx == 0)
        return toLast | toNext;
    if (mmCurLocationIdx == last)
        return toFirst | toPrevious;
    return kAllMoves;
}

QUrl WebBrowserView::url() const
{
    return mView->url();
}

QString WebBrowserView::title() const
{
    return mView->title();
}

// ---- The engine's events

void WebBrowserView::pp_loadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        HTMLViewer1_DocumentBegin(info.url());
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        HTMLViewer1_DocumentComplete();
        Q_EMIT loadFinished(true);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        HTMLViewer1_DocumentComplete();
        Q_EMIT loadFinished(false);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        HTMLViewer1_DocumentComplete();
        // What the engine shows for a failure is no page of the history.
        mLastRequiredUrl.clear();
        HTMLViewer1_Error(info.errorCode(), info.errorString());
        Q_EMIT loadFinished(false);
        break;
    }
}

void WebBrowserView::HTMLViewer1_DocumentBegin(const QUrl& url)
{
    // A load that rule 1 cancels begins nothing.
    if (!isStandardUrl(url))
        return;
    mLoadingUrl = url.toString();
    mLabelURL->show();
    mProgress->show();
}

void WebBrowserView::pp_documentAddress(const QUrl& url)
{
    // The engine tells a new document's address when the document replaces
    // the one shown (its start reports the address shown until then).
    if (!isStandardUrl(url))
        return;
    mLoadingUrl = url.toString();
    mLastRequiredUrl = mLoadingUrl;
}

void WebBrowserView::HTMLViewer1_DocumentProgressChanged(int percent)
{
    if (mLoadingUrl.isEmpty())
        return;
    mLabelURL->setText(mLoadingUrl);
    mProgress->setValue(qBound(0, percent, 100));
}

void WebBrowserView::HTMLViewer1_DocumentComplete()
{
    mProgress->setValue(mProgress->maximum());
    mLabelURL->hide();
    mProgress->hide();
}

void WebBrowserView::HTMLViewer1_Error(int code, const QString& message)
{
    Q_UNUSED(code)
    if (!mHistoryLocations.isEmpty() || mErrorShown)
        return;
    mErrorShown = true;
    // After the engine's event: the alert waits for a person.
    const QString shown = message.isEmpty() ? QStringLiteral("The page could not be loaded.") : message;
    QTimer::singleShot(0, this, [shown] {
        ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(shown, QString(), QString(), nullptr);
    });
}

void WebBrowserView::HTMLViewer1_TitleChanged(const QString& title)
{
    pp_handleTitleChanged(title);
}

bool WebBrowserView::HTMLViewer1_CancelLoad(const QUrl& url)
{
    if (isStandardUrl(url))
        return false;
    pp_nonStandard(url);
    return true;
}

void WebBrowserView::pp_nonStandard(const QUrl& url)
{
    if (urlNonStandardCancelLoadHandler) {
        urlNonStandardCancelLoadHandler(url.toString());
        return;
    }
    if (isScheme(url, "mailto"))
        UrlOpener::openExternal(url);
}

// ---- The history

void WebBrowserView::pp_handleTitleChanged(const QString& title)
{
    if (!mLastRequiredUrl.isEmpty() && !isAddressTitle(title, QUrl(mLastRequiredUrl))
        && !isAddressTitle(title, mView->url())) {
        const QString url = std::exchange(mLastRequiredUrl, QString());
        pp_handleUrlLoaded(title, url);
        mLabelURL->setText(url);
    }
    if (titleChangedHandler)
        titleChangedHandler(title);
    Q_EMIT titleChanged(title);
}

void WebBrowserView::pp_handleUrlLoaded(const QString& title, const QString& url)
{
    if (url.isEmpty())
        return;
    const QByteArray bytes = url.toUtf8();
    for (qsizetype i = 0; i < mHistoryLocations.size(); ++i) {
        if (mHistoryLocations.at(i)->content() == bytes) {
            mmCurLocationIdx = i;
            return;
        }
    }
    auto entry = std::make_shared<ZNTCoreLib::ZNTDataReference>(bytes, QString(ZNTCoreLib::ZNTDataReference::kUrlType));
    entry->setLabel(title);
    mHistoryLocations.append(entry);
    mmCurLocationIdx = mHistoryLocations.size() - 1;
    if (historyChangedHandler)
        historyChangedHandler(mHistoryLocations);
    Q_EMIT historyChanged();
}

// ---- Layout and commands

void WebBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pp_layout();
}

void WebBrowserView::pp_layout()
{
    const int w = width();
    const int h = height();
    const int barTop = qMax(0, h - kBottomHeight);
    mView->setGeometry(0, 0, w, barTop);
    mBottom->setGeometry(0, barTop, w, h - barTop);
    const int progressLeft = qMax(0, w - kProgressWidth - 8);
    mLabelURL->setGeometry(8, barTop + 1, qMax(0, progressLeft - 16), kBottomHeight - 2);
    mProgress->setGeometry(progressLeft, barTop + 5, kProgressWidth, kBottomHeight - 10);
    mLabelURL->raise();
    mProgress->raise();
}

void WebBrowserView::pp_bindEditCommands()
{
    const auto bindAction = [this](const char* name, QWebEnginePage::WebAction action) {
        mHandlers.bind(QLatin1String(name), [this, action] {
            mView->page()->triggerAction(action);
            return true;
        });
    };
    bindAction("EditCopy", QWebEnginePage::Copy);
    bindAction("EditCut", QWebEnginePage::Cut);
    bindAction("EditPaste", QWebEnginePage::Paste);
    bindAction("EditSelectAll", QWebEnginePage::SelectAll);
    mHandlers.bind(QStringLiteral("EditClear"), [this] {
        mView->page()->runJavaScript(QStringLiteral("document.execCommand('delete')"), QWebEngineScript::ApplicationWorld);
        return true;
    });
}
