#pragma once
// BookWebView: the page view of the HTML pane over the web engine, in the
// books' profile (BookWebEngine.h) with a request interceptor of its token:
// the page's requests reach that token's addresses and data: only.
//
// Every navigation, the view's own loads included, is first put to the
// navigationHandler (none: refused); a link that asks for a new window
// stays in this view: a hidden stand-in page catches its navigation, which
// is put to the navigationHandler as a link clicked here (so the page shown
// is never replaced by one the engine made). Permissions the page
// asks for are refused. After each load the page's process collects its
// garbage. Its context menu and the Edit menu, while it has
// the focus, copy and select all, and nothing else. Keys the page does not
// use go on to the window (the reader's letter keys). Event-loop thread only.

#include "ui/reader/BookPageView.h"
#include "ui/shared/MenuCommands.h"

#include <QWebEngineView>

class QMenu;

class BookWebView : public QWebEngineView, public BookPageView, public MenuWindow {
    Q_OBJECT
public:
    BookWebView(const QString& token, QWidget* parent = nullptr);
    ~BookWebView() override;

    QWidget* widget() override { return this; }
    void loadUrl(const QUrl& url) override;
    void loadHtml(const QString& html) override;

    const MenuHandlers& menuHandlers() const override { return mHandlers; }
    // The context menu: Copy and Select All; a new menu of the view's.
    QMenu* newContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Page;
    Page* mPage = nullptr;
    MenuHandlers mHandlers;
};
