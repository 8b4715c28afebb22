#include "ui/reader/BookWebView.h"

#include "ui/reader/BookWebEngine.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <utility>

using WebEngineModule::PageAction;

BookWebView::BookWebView(const QString& token, QWidget* parent) : QWidget(parent), mToken(token)
{
    pp_bindEditCommands();
    if (WebEngineModule::Engine* ready = BookWebEngine::engineIfReady())
        pp_makePage(ready);
    else
        pp_awaitEngine(BookWebEngine::whenPaintedAndLoaded);
}

BookWebView::BookWebView(const QString& token, WebEngineModule::Engine* engine, QWidget* parent)
    : QWidget(parent), mToken(token)
{
    pp_bindEditCommands();
    pp_makePage(engine);
}

BookWebView::BookWebView(const QString& token, const EngineSource& source, QWidget* parent)
    : QWidget(parent), mToken(token)
{
    pp_bindEditCommands();
    pp_awaitEngine(source);
}

void BookWebView::pp_bindEditCommands()
{
    // A page of a book is read, not edited: the Edit menu copies and selects.
    mHandlers.bind(QStringLiteral("EditCopy"), [this] {
        if (mPage)
            mPage->trigger(PageAction::Copy);
        return true;
    });
    mHandlers.bind(QStringLiteral("EditSelectAll"), [this] {
        if (mPage)
            mPage->trigger(PageAction::SelectAll);
        return true;
    });
    for (const char* name : {"EditCut", "EditPaste", "EditClear"})
        mHandlers.bind(QLatin1String(name), [] { return true; });
}

void BookWebView::pp_awaitEngine(const EngineSource& source)
{
    BookWebEngine::bookPageAsked();
    mAwaitingEngine = true;
    // The focus the page would take as its window opens is held here, and
    // handed to the page once it is made.
    setFocusPolicy(Qt::StrongFocus);
    // Asked on the next turn: the window holding this control is built and
    // its pane's worker started first (a thread's start waits while the
    // engine's libraries load).
    QTimer::singleShot(0, this, [this, source] {
        source(this, [this](WebEngineModule::Engine* engine) {
            if (!mAwaitingEngine)
                return;
            if (!engine || engine->hasBookProfile()) {
                pp_makePage(engine);
                return;
            }
            // The engine's own start (its profile) and the first page's
            // (its document and page process) each hold the event loop a
            // while: they go on turns of their own, paints and keys between.
            engine->makeBookProfile();
            QTimer::singleShot(BookWebEngine::kStepGapMs, this, [this, engine] {
                if (mAwaitingEngine)
                    pp_makePage(engine);
            });
        });
    });
}

void BookWebView::pp_makePage(WebEngineModule::Engine* engine)
{
    BookWebEngine::bookPageAsked();
    mAwaitingEngine = false;
    const bool focused = hasFocus();
    setFocusPolicy(Qt::NoFocus);
    if (engine) {
        mPage = engine->newBookPage(this);
        mPage->requestHandler = [token = mToken](const QUrl& url) { return BookWebEngine::isRequestAllowed(url, token); };
        mPage->navigationHandler = [this](const QUrl& url, WebEngineModule::Navigation how, bool mainFrame) {
            using N = BookPageView::Navigation;
            const N asked = how == WebEngineModule::Navigation::Asked         ? N::Asked
                          : how == WebEngineModule::Navigation::LinkClicked ? N::LinkClicked
                                                                            : N::Other;
            return navigationHandler && navigationHandler(url, asked, mainFrame);
        };
        // The page takes the focus for this control (keys, the Edit menu).
        setFocusProxy(mPage->widget());
        if (focused)
            mPage->widget()->setFocus(Qt::OtherFocusReason);
    } else {
        mMissing = new QLabel(QStringLiteral("Web pages cannot be shown.\n") + WebEngineModule::loadError(), this);
        mMissing->setObjectName(QStringLiteral("MissingEngine"));
        mMissing->setAlignment(Qt::AlignCenter);
        mMissing->setWordWrap(true);
        WebEngineModule::reportMissing(QStringLiteral("BookWebView"));
    }
    if (QWidget* shown = mPage ? mPage->widget() : mMissing) {
        shown->setGeometry(rect());
        // Made after this control was shown, it shows by itself.
        shown->show();
    }
    // What was asked while the engine was awaited: its last load.
    if (auto* url = std::get_if<QUrl>(&mPendingLoad))
        loadUrl(*url);
    else if (auto* html = std::get_if<QString>(&mPendingLoad))
        loadHtml(*html);
    mPendingLoad = {};
}

void BookWebView::loadUrl(const QUrl& url)
{
    if (mAwaitingEngine)
        mPendingLoad = url;
    else if (mPage)
        mPage->load(url);
}

void BookWebView::loadHtml(const QString& html)
{
    if (mAwaitingEngine)
        mPendingLoad = html;
    else if (mPage)
        mPage->setHtml(html);
}

QMenu* BookWebView::newContextMenu()
{
    return mPage ? mPage->newContextMenu(this) : new QMenu(this);
}

void BookWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (QWidget* shown = mPage ? mPage->widget() : mMissing)
        shown->setGeometry(rect());
}
