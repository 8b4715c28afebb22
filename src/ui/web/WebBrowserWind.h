#pragma once
// WebBrowserWind: the application's own web browser window: a browser pane
// (WebBrowserView) over the whole content area under a navigation toolbar
// (ToolbarReader, filled by setupNavToolbarForWebBrowsing): first,
// previous, next and last page, and a drop-down of every page recorded in
// the pane's history, oldest first, each titled as when it was recorded.
//
// The window: content 838 x 916 (at least 200 x 200; fitted to the screen
// as it shows), titled "Web Browser"
// until the first page names itself, then with each page's title; close,
// minimise and zoom buttons; not modal. It declares itself a browser window
// (BrowserWindow), posts "windfront" when it becomes active and
// "windclosed" when it closes (sender the window, no data; the application
// stores its frame then), and is deleted after closing.
//
// The navigation buttons follow the pane's navCapabilities at each title
// change (all enabled until the first one); the history button and the
// spacer keep theirs. Keys: Ctrl+W closes; W, A, D and Z (either letter
// case, without Ctrl, Alt or Meta) go to the first, previous, next and last
// page, but only when the page leaves the key unused (typing in a page's
// field never navigates).
//
// Only the pane decides what loads (WebBrowserView's rule 1): the window
// handles no address itself. Event-loop thread only.

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <optional>

class QAction;
class QKeyEvent;
class ToolbarReader;
class WebBrowserView;

class WebBrowserWind : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{838, 916};
    static constexpr QSize kMinimumContentSize{200, 200};

    // A new window on url, not shown yet; none (nothing made) when the pane
    // does not take the address (WebBrowserView::displayURL).
    static WebBrowserWind* create(const QString& url, QWidget* parent = nullptr);
    // The browser window last made active, else the one last made; none
    // when no browser window is open.
    static WebBrowserWind* frontmost();

    explicit WebBrowserWind(QWidget* parent = nullptr);
    ~WebBrowserWind() override;

    // Hands url to the pane; its answer.
    bool displayURL(const QString& url);

    ToolbarReader* ToolbarWebBrowsing() const { return mToolbar; }
    WebBrowserView* WebBrowserView1() const { return mView; }
    QMenu* historyMenu() const { return mHistoryMenu; }

protected:
    void ToolbarWebBrowsing_Action(QAction* item);
    void ToolbarWebBrowsing_DropDownMenuAction(QAction* item, QAction* chosen);
    void ToolbarWebBrowsing_Open();
    void WebBrowserView1_HistoryChanged();
    void WebBrowserView1_TitleChanged(const QString& title);
    // True when the key was the window's.
    bool Event_KeyDown(QKeyEvent* event);
    void Event_Activate();
    void Event_Close();

    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void pp_toggleNavButtonsOnOff();
    void pp_post(const QString& name);

    ToolbarReader* mToolbar = nullptr;
    WebBrowserView* mView = nullptr;
    QPointer<QMenu> mHistoryMenu;
    bool mClosedPosted = false;
};
