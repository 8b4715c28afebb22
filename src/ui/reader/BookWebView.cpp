#include "ui/reader/BookWebView.h"

#include "ui/reader/BookWebEngine.h"

#include <QLabel>
#include <QMenu>

using WebEngineModule::PageAction;

BookWebView::BookWebView(const QString& token, QWidget* parent) : BookWebView(token, BookWebEngine::engine(), parent)
{
}

BookWebView::BookWebView(const QString& token, WebEngineModule::Engine* engine, QWidget* parent) : QWidget(parent)
{
    if (engine) {
        mPage = engine->newBookPage(this);
        mPage->requestHandler = [token](const QUrl& url) { return BookWebEngine::isRequestAllowed(url, token); };
        mPage->navigationHandler = [this](const QUrl& url, WebEngineModule::Navigation how, bool mainFrame) {
            using N = BookPageView::Navigation;
            const N asked = how == WebEngineModule::Navigation::Asked         ? N::Asked
                          : how == WebEngineModule::Navigation::LinkClicked ? N::LinkClicked
                                                                            : N::Other;
            return navigationHandler && navigationHandler(url, asked, mainFrame);
        };
        // The page takes the focus for this control (keys, the Edit menu).
        setFocusProxy(mPage->widget());
    } else {
        mMissing = new QLabel(QStringLiteral("Web pages cannot be shown.\n") + WebEngineModule::loadError(), this);
        mMissing->setObjectName(QStringLiteral("MissingEngine"));
        mMissing->setAlignment(Qt::AlignCenter);
        mMissing->setWordWrap(true);
        WebEngineModule::reportMissing(QStringLiteral("BookWebView"));
    }
    if (QWidget* shown = mPage ? mPage->widget() : mMissing)
        shown->setGeometry(rect());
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

void BookWebView::loadUrl(const QUrl& url)
{
    if (mPage)
        mPage->load(url);
}

void BookWebView::loadHtml(const QString& html)
{
    if (mPage)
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
