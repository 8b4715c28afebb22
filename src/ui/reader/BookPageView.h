#pragma once
// BookPageView: what the HTML pane needs of the control that shows one page
// ("PageViewer"): load an address, show a page source, and ask the pane
// before it goes anywhere. BookWebView is the real one (the web engine);
// tests put a recording one in its place. Event-loop thread only.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

class BookPageView {
public:
    // How a navigation came about.
    enum class Navigation {
        Asked,       // the pane's own load (loadUrl, loadHtml)
        LinkClicked, // the reader followed a link (a new-window one too)
        Other,       // anything the page did by itself (a refresh, a form, a redirect)
    };
    // Answers whether the view may go to url; mainFrame is false for a frame
    // inside the page.
    using NavigationHandler = std::function<bool(const QUrl& url, Navigation how, bool mainFrame)>;

    virtual ~BookPageView() = default;

    virtual QWidget* widget() = 0;
    virtual void loadUrl(const QUrl& url) = 0;
    // A page source shown with no base address.
    virtual void loadHtml(const QString& html) = 0;

    NavigationHandler navigationHandler;
};
