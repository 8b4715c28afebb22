#pragma once
// What the tests of the embedded browser share: pages served from a folder
// on 127.0.0.1, pages made of coloured link blocks to click, and waiting for
// a page or clicking where the page has drawn.

#include "WebResultsTestSupport.h"
#include "http/FolderServer.h"
#include "support/TestSupport.h"
#include "ui/web/WebBrowserView.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

// A block link at (10, top), 120 x 30, of colour (as "#rrggbb").
inline QByteArray linkBlock(const char* id, const QByteArray& href, int top, const char* colour,
                            const char* target = nullptr)
{
    return QByteArray("<a id='") + id + "' href='" + href + "'" + (target ? QByteArray(" target='") + target + "'" : QByteArray())
         + " style='position:absolute;left:10px;top:" + QByteArray::number(top)
         + "px;width:120px;height:30px;display:block;background:" + colour + "'>" + id + "</a>";
}

// A page titled title whose body holds body (margins off).
inline QByteArray titledPage(const QByteArray& title, const QByteArray& body = QByteArray())
{
    return "<html><head><title>" + title + "</title></head><body style='margin:0'><h1>" + title + "</h1>" + body
         + "</body></html>";
}

// The engine's view of a browser pane (the module's QWebEngineView).
inline QWebEngineView* engineView(WebBrowserView* browser)
{
    return qobject_cast<QWebEngineView*>(browser->webView());
}

// The page named ending has loaded and reported its title.
inline bool waitForPage(WebBrowserView* browser, const QString& ending, const QString& title)
{
    return QTest::qWaitFor([&] { return browser->url().toString().endsWith(ending) && browser->title() == title; },
                           20000);
}

// A click where the page has drawn colour (the page is on screen by then).
inline bool clickPainted(WebBrowserView* browser, QPoint at, QRgb colour)
{
    QWebEngineView* view = engineView(browser);
    if (!QTest::qWaitFor([&] { return nearColour(view->grab().toImage().pixel(at), colour, 10); }, 20000))
        return false;
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// What a script in the page answers, as text (empty after 20 s without one).
inline QString evaluateInPage(WebBrowserView* browser, const QString& script)
{
    QString answer;
    bool done = false;
    engineView(browser)->page()->runJavaScript(script, [&](const QVariant& value) {
        answer = value.toString();
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 20000);
    return answer;
}

// A folder of pages served over HTTP on 127.0.0.1.
class PageFolder {
public:
    PageFolder()
    {
        mServer = std::make_unique<HTTP::FolderServer>(mDir.path());
        mServer->setPort(0);
        mListening = mDir.isValid() && mServer->listen();
    }
    bool isListening() const { return mListening; }
    void put(const QString& name, const QByteArray& page) { writeFile(mDir.filePath(name), page); }
    QString url(const QString& name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/").arg(mServer->serverPort()) + name;
    }

private:
    QTemporaryDir mDir;
    std::unique_ptr<HTTP::FolderServer> mServer;
    bool mListening = false;
};
