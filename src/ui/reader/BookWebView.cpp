#include "ui/reader/BookWebView.h"

#include "ui/reader/BookWebEngine.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineProfile>
#include <QTimer>

#include <utility>

class BookWebView::Page final : public QWebEnginePage {
public:
    Page(BookWebView* view, const QString& token) : QWebEnginePage(BookWebEngine::profile(), view), mView(view)
    {
        setUrlRequestInterceptor(BookWebEngine::newInterceptor(token, this));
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
        using N = BookPageView::Navigation;
        N how = N::Other;
        if (type == NavigationTypeTyped)
            how = N::Asked;
        else if (type == NavigationTypeLinkClicked)
            how = N::LinkClicked;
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
        explicit NewWindowCatcher(Page* page) : QWebEnginePage(BookWebEngine::profile(), page), mPage(page)
        {
            setUrlRequestInterceptor(BookWebEngine::newInterceptor(QString(), this));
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
        if (mView->navigationHandler && mView->navigationHandler(url, BookPageView::Navigation::LinkClicked, true))
            load(url);
    }

    BookWebView* const mView;
};

BookWebView::BookWebView(const QString& token, QWidget* parent) : QWebEngineView(parent)
{
    mPage = new Page(this, token);
    setPage(mPage);
    // Every page is a new document: what the one before left is collected
    // now, a little at a time, not all at once while a later page loads.
    connect(mPage, &QWebEnginePage::loadFinished, this, [this](bool) { BookWebEngine::collectGarbage(mPage); });
    // A page of a book is read, not edited: the Edit menu copies and selects.
    mHandlers.bind(QStringLiteral("EditCopy"), [this] {
        triggerPageAction(QWebEnginePage::Copy);
        return true;
    });
    mHandlers.bind(QStringLiteral("EditSelectAll"), [this] {
        triggerPageAction(QWebEnginePage::SelectAll);
        return true;
    });
    for (const char* name : {"EditCut", "EditPaste", "EditClear"})
        mHandlers.bind(QLatin1String(name), [] { return true; });
}

BookWebView::~BookWebView()
{
    // The page goes before the view that it draws into.
    delete mPage;
}

void BookWebView::loadUrl(const QUrl& url)
{
    load(url);
}

void BookWebView::loadHtml(const QString& html)
{
    setHtml(html);
}

QMenu* BookWebView::newContextMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(pageAction(QWebEnginePage::Copy));
    menu->addAction(pageAction(QWebEnginePage::SelectAll));
    return menu;
}

void BookWebView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = newContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
