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
// The engine's page is made once the engine can make it: at once when its
// module is loaded and the books' profile made; otherwise the control waits
// for its window's first paint, then for the module's libraries to load on
// a worker (BookWebEngine::whenPaintedAndLoaded), and makes the profile (the
// engine's start) on a later turn of the event loop, so that a window
// holding it shows first, and the page on a turn after that
// (BookWebEngine::kStepGapMs later). Until then
// the control shows its parent's background, takes the focus the page
// would take (the page gets it once made), and the last load asked of it
// (loadUrl or loadHtml) is kept and made once the page is there.
//
// Without the engine's module the control shows why, in place of the page,
// and says so once through the error-report service as it learns it; loads
// then do nothing. Event-loop thread only.

#include "ui/reader/BookPageView.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/WebEngineModule.h"

#include <QWidget>
#include <variant>

class QLabel;
class QMenu;

class BookWebView : public QWidget, public BookPageView, public MenuWindow {
    Q_OBJECT
public:
    // Where the engine comes from: asked with a context, it calls then on the
    // event loop with the engine (nullptr: none), while the context lives.
    using EngineSource =
        std::function<void(QObject* context, std::function<void(WebEngineModule::Engine* engine)> then)>;

    // The books' engine: its page now when it is ready, else once loaded.
    BookWebView(const QString& token, QWidget* parent = nullptr);
    // engine's page now (none: the stand-in).
    BookWebView(const QString& token, WebEngineModule::Engine* engine, QWidget* parent);
    // The page once source gives the engine.
    BookWebView(const QString& token, const EngineSource& source, QWidget* parent);

    QWidget* widget() override { return this; }
    void loadUrl(const QUrl& url) override;
    void loadHtml(const QString& html) override;

    const MenuHandlers& menuHandlers() const override { return mHandlers; }
    // The context menu: Copy and Select All; a new menu of the view's
    // (empty without the engine).
    QMenu* newContextMenu();

    // The engine's view (a QWebEngineView), none without the engine or
    // while it is awaited.
    QWidget* engineView() const { return mPage ? mPage->widget() : nullptr; }
    // What shows in place of the page without the engine (else none).
    QLabel* missingEngineLabel() const { return mMissing; }
    // Whether the engine is still awaited.
    bool isAwaitingEngine() const { return mAwaitingEngine; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pp_bindEditCommands();
    void pp_awaitEngine(const EngineSource& source);
    void pp_makePage(WebEngineModule::Engine* engine);

    const QString mToken;
    WebEngineModule::PageView* mPage = nullptr;     // a child of this control
    bool mAwaitingEngine = false;
    std::variant<std::monostate, QUrl, QString> mPendingLoad; // the last load asked while awaited
    QLabel* mMissing = nullptr;
    MenuHandlers mHandlers;
};
