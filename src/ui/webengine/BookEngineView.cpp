#include "ui/webengine/BookEngineView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <utility>

using WebEngineModule::kBookScheme;
using WebEngineModule::Navigation;
using WebEngineModule::PageAction;

namespace {

WebEngineModule::BookFileResolver& bookResolver()
{
    static WebEngineModule::BookFileResolver resolver;
    return resolver;
}

QPointer<QWebEngineProfile>& sharedBookProfile()
{
    static QPointer<QWebEngineProfile> shared;
    return shared;
}

bool isBookScheme(const QUrl& url, QLatin1String scheme)
{
    return url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

class BookSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const auto [path, type] = bookResolver() ? bookResolver()(job->requestUrl())
                                                 : std::pair<QString, QByteArray>();
        if (path.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The engine reads the opened file on its own thread; the job owns it.
        auto* device = new QFile(path, job);
        if (!device->open(QIODevice::ReadOnly)) {
            delete device;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(type, device);
    }
};

// One page's filter: what its view's requestHandler lets through.
class BookRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    BookRequestInterceptor(WebEngineModule::PageView* view, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), mView(view)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const bool allowed = mView ? mView->requestHandler && mView->requestHandler(url)
                                   : isBookScheme(url, QLatin1String("data"));
        info.block(!allowed);
    }

private:
    WebEngineModule::PageView* const mView;          // none: data: only
};

// The whole profile's filter, under every page's own: whatever page of the
// books' profile asks (one the engine made itself included), nothing but
// the books' scheme and data: is ever fetched.
class BookProfileFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        info.block(!isBookScheme(url, kBookScheme) && !isBookScheme(url, QLatin1String("data")));
    }
};

// Asks the page's process to collect what earlier pages left (each page is
// a new document): a little after every page rather than much at once
// while a later page loads.
void collectGarbage(QWebEnginePage* page)
{
    if (page)
        page->runJavaScript(QStringLiteral("typeof gc === 'function' && gc()"), QWebEngineScript::ApplicationWorld);
}

} // namespace

class BookEngineView::Page final : public QWebEnginePage {
public:
    explicit Page(BookEngineView* view) : QWebEnginePage(BookEngineView::profile(), view), mView(view)
    {
        setUrlRequestInterceptor(new BookRequestInterceptor(view, this));
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        Navigation how = Navigation::Other;
        if (type == NavigationTypeTyped)
            how = Navigation::Asked;
        else if (type == NavigationTypeLinkClicked)
            how = Navigation::LinkClicked;
        return mView->navigationHandler && mView->navigationHandler(url, how, isMainFrame);
    }

    // A new window is never made, nor is this page handed to the engine for
    // one: the engine would put the new window's document in this page's
    // place, a document outside this page's request filter (and a refused
    // link would leave the reader on an empty page). A page of its own
    // catches the new window's first navigation instead, and this page
    // follows it as a link clicked here.
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(this); }

private:
    // The stand-in for a new window: shown nowhere, it loads nothing (every
    // navigation refused, every request but data: blocked) and goes after
    // its first navigation, or with its page.
    class NewWindowCatcher final : public QWebEnginePage {
    public:
        explicit NewWindowCatcher(Page* page) : QWebEnginePage(BookEngineView::profile(), page), mPage(page)
        {
            setUrlRequestInterceptor(new BookRequestInterceptor(nullptr, this));
        }

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
        {
            if (isMainFrame && !std::exchange(mFollowed, true)) {
                QTimer::singleShot(0, mPage, [page = mPage, url] { page->followNewWindowLink(url); });
                deleteLater();
            }
            return false;
        }

    private:
        Page* const mPage;
        bool mFollowed = false;
    };

    // A link that asked for a new window, as if clicked in this page.
    void followNewWindowLink(const QUrl& url)
    {
        if (mView->navigationHandler && mView->navigationHandler(url, Navigation::LinkClicked, true))
            load(url);
    }

    BookEngineView* const mView;
};

BookEngineView::BookEngineView(QWidget* parent) : EnginePageView(parent)
{
    mPage = new Page(this);
    setPage(mPage);
    // Every page is a new document: what the one before left is collected
    // now, a little at a time, not all at once while a later page loads.
    connect(mPage, &QWebEnginePage::loadFinished, this, [this](bool) { collectGarbage(mPage); });
}

BookEngineView::~BookEngineView()
{
    // The page goes before the view that it draws into.
    delete mPage;
}

void BookEngineView::trigger(PageAction action)
{
    switch (action) {
    case PageAction::Copy:
        triggerPageAction(QWebEnginePage::Copy);
        break;
    case PageAction::SelectAll:
        triggerPageAction(QWebEnginePage::SelectAll);
        break;
    case PageAction::Back:
        triggerPageAction(QWebEnginePage::Back);
        break;
    case PageAction::Forward:
        triggerPageAction(QWebEnginePage::Forward);
        break;
    case PageAction::Cut:
    case PageAction::Paste:
    case PageAction::DeleteSelection:
        break;                                       // a page of a book is read, not edited
    }
}

QMenu* BookEngineView::newContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(pageAction(QWebEnginePage::Copy));
    menu->addAction(pageAction(QWebEnginePage::SelectAll));
    return menu;
}

void BookEngineView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = newContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BookEngineView::registerScheme()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    QWebEngineUrlScheme scheme{QByteArray(kBookScheme.data(), kBookScheme.size())};
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure origin per token. Not a local scheme: local pages may not load
    // each other once file access is off; what a page reaches is the
    // interceptor's to say.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void BookEngineView::setResolver(WebEngineModule::BookFileResolver resolver)
{
    bookResolver() = std::move(resolver);
}

bool BookEngineView::hasProfile()
{
    return !sharedBookProfile().isNull();
}

QWebEngineProfile* BookEngineView::profile()
{
    QPointer<QWebEngineProfile>& shared = sharedBookProfile();
    if (shared)
        return shared;
    // Off the record (no name): nothing of a book is kept on disk.
    auto* made = new QWebEngineProfile(QCoreApplication::instance());
    made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    made->setSpellCheckEnabled(false);
    QWebEngineSettings* settings = made->settings();
    using S = QWebEngineSettings;
    for (const S::WebAttribute off :
         {S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
          S::PluginsEnabled, S::PdfViewerEnabled, S::LocalContentCanAccessFileUrls, S::LocalContentCanAccessRemoteUrls,
          S::LocalStorageEnabled, S::XSSAuditingEnabled, S::HyperlinkAuditingEnabled, S::AutoLoadIconsForPage,
          S::TouchIconsEnabled, S::FullScreenSupportEnabled, S::ScreenCaptureEnabled, S::WebGLEnabled,
          S::Accelerated2dCanvasEnabled, S::DnsPrefetchEnabled, S::NavigateOnDropEnabled})
        settings->setAttribute(off, false);
    settings->setAttribute(S::PlaybackRequiresUserGesture, true);
    settings->setAttribute(S::AutoLoadImages, true);
    // Links of other schemes (mailto) clicked by the reader reach the page's
    // navigation check, which hands them to the system or drops them.
    settings->setUnknownUrlSchemePolicy(S::AllowUnknownUrlSchemesFromUserInteraction);
    made->installUrlSchemeHandler(QByteArray(kBookScheme.data(), kBookScheme.size()), new BookSchemeHandler(made));
    made->setUrlRequestInterceptor(new BookProfileFilter(made));
    QObject::connect(made, &QWebEngineProfile::downloadRequested, made,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    shared = made;
    return made;
}
