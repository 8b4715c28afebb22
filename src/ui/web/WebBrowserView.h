#pragma once
// WebBrowserView: the embedded web browser of the application's own views
// (the store pages of the web results): a QWebEngineView filling the view,
// with the history of the pages loaded in it.
//
// What a page may do (store pages are outside input):
//  1. Only http and https load, as the page shown or as anything it asks
//     for (data: and blob: too, which the page makes itself). A link or a
//     redirect to any other scheme (file:, a store application's own
//     scheme, mailto: ...) is cancelled: the page shown stays, and
//     UrlNonStandardCancelLoad tells the owner the address.
//  2. One off-the-record profile for every such view: nothing is stored on
//     disk (no cookies, cache or history kept), local pages may not read
//     file: or remote addresses, there are no downloads, no plugins, and
//     every permission a page asks for is refused. It is not the reader's:
//     book pages and web pages never share an engine profile.
//  3. A page that opens a window of its own opens nothing.
//
// Events, raised on the event-loop thread:
//  - TitleChanged (titleChangedHandler): a page has loaded (or named
//    itself), after the history recorded it; navCapabilities is up to date.
//  - UrlNonStandardCancelLoad (urlNonStandardCancelLoadHandler): a load of
//    the address was cancelled as in rule 1.
// The engine's switches are the process's (WebEngineProcess::prepare).
// Event-loop thread only; Qt owns the view through its parent.

#include <QUrl>
#include <QWidget>
#include <functional>

class QWebEngineProfile;
class QWebEngineView;

class WebBrowserView : public QWidget {
    Q_OBJECT
public:
    // The bits of navCapabilities.
    enum NavCapability : qint64 { toFirst = 1, toLast = 2, toPrevious = 4, toNext = 8 };

    explicit WebBrowserView(QWidget* parent = nullptr);

    // Loads url and answers true; an empty address, or one that is not
    // http or https, loads nothing and answers false.
    bool displayURL(const QString& url);
    void nextPage();
    void previousPage();
    // The moves the history allows from the page shown: toFirst and
    // toPrevious with a page before it, toLast and toNext with one after
    // it; 0 without a page or with one page.
    qint64 navCapabilities() const;

    QUrl url() const;
    QString title() const;
    QWebEngineView* webView() const { return mView; }

    // Whether rule 1 lets url load.
    static bool isStandardUrl(const QUrl& url);
    // The profile every browser view uses (rule 2), made on first use.
    static QWebEngineProfile* profile();

    std::function<void(const QString& title)> titleChangedHandler;
    std::function<void(const QString& url)> urlNonStandardCancelLoadHandler;

Q_SIGNALS:
    // After the handler of the same name.
    void titleChanged(const QString& title);
    void loadFinished(bool ok);

private:
    friend class WebBrowserPage;
    void pp_reportTitle();
    void pp_nonStandardCancelled(const QUrl& url);

    QWebEngineView* mView = nullptr;
};
