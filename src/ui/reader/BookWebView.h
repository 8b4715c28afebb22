#pragma once
// BookWebView: the page view of the HTML pane: the engine's view of a book
// page (made by the web engine's module, WebEngineModule.h) filling this
// control, in the books' profile (BookWebEngine.h) with a request filter of
// its token: the page's requests reach that token's addresses and data:
// only.
//
// Every navigation, the view's own loads included, is first put to the
// navigationHandler (none: refused); a link that asks for a new window
// stays in this view and is put to the navigationHandler as a link clicked
// here (so the page shown is never replaced by one the engine made).
// Permissions the page asks for are refused. After each load the page's
// process collects its garbage. Its context menu and the Edit menu, while
// it has the focus, copy and select all, and nothing else. Keys the page
// does not use go on to the window (the reader's letter keys).
//
// Without the engine's module the control shows why, in place of the page,
// and says so once through the error-report service as it is made; loads
// then do nothing. Event-loop thread only.

#include "ui/reader/BookPageView.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/WebEngineModule.h"

#include <QWidget>

class QLabel;
class QMenu;

class BookWebView : public QWidget, public BookPageView, public MenuWindow {
    Q_OBJECT
public:
    // engine: the module's (none: the stand-in).
    BookWebView(const QString& token, QWidget* parent = nullptr);
    BookWebView(const QString& token, WebEngineModule::Engine* engine, QWidget* parent);

    QWidget* widget() override { return this; }
    void loadUrl(const QUrl& url) override;
    void loadHtml(const QString& html) override;

    const MenuHandlers& menuHandlers() const override { return mHandlers; }
    // The context menu: Copy and Select All; a new menu of the view's
    // (empty without the engine).
    QMenu* newContextMenu();

    // The engine's view (a QWebEngineView), none without the engine.
    QWidget* engineView() const { return mPage ? mPage->widget() : nullptr; }
    // What shows in place of the page without the engine (else none).
    QLabel* missingEngineLabel() const { return mMissing; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WebEngineModule::PageView* mPage = nullptr;     // a child of this control
    QLabel* mMissing = nullptr;
    MenuHandlers mHandlers;
};
