/*
 * Builds a browser window whose toolbar and page view are joined through callbacks. Toolbar items
 * and plain key presses turn into page moves on the view, and the view answers with history and
 * title changes that rebuild the history menu, retitle the window and set the navigation buttons.
 * A list shared by the whole process holds the open windows in order of activation; construction,
 * activation, closing and destruction each update it, and frontmost reads its end. Activation and
 * closing are also announced through the shell's notification centre.
 */
#include "ui/web/WebBrowserWind.h"

#include "core/ZNTNotificationCenter.h"
#include "ui/controls/ScreenFit.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/BrowserWindow.h"
#include "ui/shared/MenuItem.h"
#include "ui/shared/NavigationToolbars.h"
#include "ui/shared/ToolbarReader.h"
#include "ui/web/WebBrowserView.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <utility>

namespace {

// Open browser windows, the one last made active last.
QList<QPointer<WebBrowserWind>>& openWindows()
{
    static QList<QPointer<WebBrowserWind>> windows;
    return windows;
}

// Takes the window's old entry out before appending it, so it stands in the list once. Entries
// whose window is gone are dropped on the way: A, B, null with A moved gives B, A.
void moveToFront(WebBrowserWind* window)
{
    QList<QPointer<WebBrowserWind>>& windows = openWindows();
    windows.removeAll(QPointer<WebBrowserWind>(window));
    windows.removeAll(QPointer<WebBrowserWind>());
    windows.append(window);
}

// The toolbar's tag of an item, read as text.
bool tagged(const QAction* item, const char* tag)
{
    return item && item->data().toString().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

} // namespace

// A refused address deletes the window at once. The constructor has already put it in the open
// list by then, and the destructor takes it out again, so frontmost cannot return it.
WebBrowserWind* WebBrowserWind::create(const QString& url, QWidget* parent)
{
    auto* window = new WebBrowserWind(parent);
    if (!window->displayURL(url)) {
        delete window;
        return nullptr;
    }
    return window;
}

WebBrowserWind* WebBrowserWind::frontmost()
{
    // Null entries are dropped first, so the last entry is a living window or the list is empty.
    QList<QPointer<WebBrowserWind>>& windows = openWindows();
    windows.removeAll(QPointer<WebBrowserWind>());
    return windows.isEmpty() ? nullptr : windows.last().data();
}

WebBrowserWind::WebBrowserWind(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Web Browser"));
    BrowserWindow::declare(this);

    mToolbar = new ToolbarReader(this);
    mToolbar->setObjectName(QStringLiteral("ToolbarWebBrowsing"));
    mToolbar->setFloatable(false);
    mToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, mToolbar);
    connect(mToolbar, &QToolBar::actionTriggered, this, [this](QAction* item) { ToolbarWebBrowsing_Action(item); });

    mView = new WebBrowserView(this);
    mView->setObjectName(QStringLiteral("WebBrowserView1"));
    mView->setMinimumSize(kMinimumContentSize);
    mView->setFocusPolicy(Qt::TabFocus);
    setCentralWidget(mView);
    mView->historyChangedHandler = [this](const WebBrowserView::History&) { WebBrowserView1_HistoryChanged(); };
    mView->titleChangedHandler = [this](const QString& title) { WebBrowserView1_TitleChanged(title); };

    auto* closing = new QAction(this);
    closing->setObjectName(QStringLiteral("FileClose"));
    closing->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(QKeySequence::Close)});
    closing->setShortcutContext(Qt::WindowShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);

    ToolbarWebBrowsing_Open();
    // The toolbar's height is added on top of the content height: a hint of 40 gives 838 x 956.
    // The toolbar has to be filled before this, or its size hint would not count its items.
    resize(kContentSize.width(), kContentSize.height() + mToolbar->sizeHint().height());
    layout()->activate();
    // Taller than many screens as designed: fitted as it shows, and again
    // when its page view has the window made anew.
    ScreenFit::keepOnScreenWhenShown(this);
    // A new window counts as frontmost from here on, even before it is shown or activated.
    moveToFront(this);
}

WebBrowserWind::~WebBrowserWind()
{
    // Covers windows deleted without an accepted close, which Event_Close has not taken out of the
    // list.
    openWindows().removeAll(QPointer<WebBrowserWind>(this));
    delete mHistoryMenu.data();
}

bool WebBrowserWind::displayURL(const QString& url)
{
    return mView->displayURL(url);
}

// ---- Toolbar

void WebBrowserWind::ToolbarWebBrowsing_Open()
{
    AppLocalization::setupNavToolbarForWebBrowsing(mToolbar);
}

void WebBrowserWind::ToolbarWebBrowsing_Action(QAction* item)
{
    // The history menu's entries reach the toolbar's signal too: only the
    // toolbar's own items are commands.
    if (!item || !mToolbar->items().contains(item))
        return;
    // Tags are compared without regard to case. An item with another tag, such as the history
    // button, falls through and does nothing here.
    if (tagged(item, "go_first"))
        mView->firstPage();
    else if (tagged(item, "go_prev"))
        mView->previousPage();
    else if (tagged(item, "go_next"))
        mView->nextPage();
    else if (tagged(item, "go_last"))
        mView->lastPage();
}

void WebBrowserWind::ToolbarWebBrowsing_DropDownMenuAction(QAction* item, QAction* chosen)
{
    // The item is the history button captured when the menu was built, and the chosen entry
    // carries its address as UTF-8 bytes.
    if (tagged(item, "go_history") && chosen)
        mView->displayURL(QString::fromUtf8(chosen->data().toByteArray()));
}

void WebBrowserWind::WebBrowserView1_HistoryChanged()
{
    QAction* button = mToolbar->dropDownButton();
    if (!button)
        return;
    // The menu is built anew from the whole history at each change, so entries and their order
    // cannot drift from the view's own.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("HistoryMenu"));
    for (const auto& entry : mView->history()) {
        QAction* page = menu->addAction(MenuItem::literal(entry->label()));   // a title or address, "&" and all
        // An entry without content carries empty bytes, so choosing it hands the view an empty
        // address.
        page->setData(entry->content().value_or(QByteArray()));
    }
    connect(menu, &QMenu::triggered, this,
            [this, button](QAction* chosen) { ToolbarWebBrowsing_DropDownMenuAction(button, chosen); });
    mToolbar->setDropDownMenu(button, menu);
    // The old menu goes after the toolbar has the new one. With deleteLater it lives until control
    // is back in the event loop, so a history change set off by a choice in that menu does not
    // destroy it while its signal is still running.
    if (QMenu* replaced = mHistoryMenu.data())
        replaced->deleteLater();
    mHistoryMenu = menu;
}

void WebBrowserWind::WebBrowserView1_TitleChanged(const QString& title)
{
    setWindowTitle(title);
    pp_toggleNavButtonsOnOff();
}

void WebBrowserWind::pp_toggleNavButtonsOnOff()
{
    // The capabilities are a bit mask. With toFirst and toPrevious set, the first two buttons are
    // enabled and the last two disabled; a button the toolbar does not have is skipped.
    const qint64 moves = mView->navCapabilities();
    const struct {
        const char* name;
        qint64 bit;
    } buttons[] = {{"ToolItemFirstPage", WebBrowserView::toFirst},
                   {"ToolItemPrevPage", WebBrowserView::toPrevious},
                   {"ToolItemNextPage", WebBrowserView::toNext},
                   {"ToolItemLastPage", WebBrowserView::toLast}};
    for (const auto& button : buttons)
        if (QAction* item = mToolbar->itemNamed(QLatin1String(button.name)))
            item->setEnabled((moves & button.bit) != 0);
}

// ---- Keys, activation and closing

bool WebBrowserWind::Event_KeyDown(QKeyEvent* event)
{
    // Shift is left out of the test on purpose of letter case: the key code is the same for "w"
    // and "W".
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_W: mView->firstPage(); return true;
    case Qt::Key_A: mView->previousPage(); return true;
    case Qt::Key_D: mView->nextPage(); return true;
    case Qt::Key_Z: mView->lastPage(); return true;
    default: return false;
    }
}

void WebBrowserWind::keyPressEvent(QKeyEvent* event)
{
    // Keys reach the window when the page (or another control) left them.
    if (Event_KeyDown(event))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool WebBrowserWind::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QMainWindow::event(event);
}

void WebBrowserWind::Event_Activate()
{
    moveToFront(this);
    pp_post(QStringLiteral("windfront"));
}

void WebBrowserWind::closeEvent(QCloseEvent* event)
{
    // The base class handles the event first, because its accepted state decides whether the
    // window really closes. A refused close posts nothing and keeps the window in the list.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Event_Close();
}

void WebBrowserWind::Event_Close()
{
    // A further close event finds the flag set and returns, so "windclosed" is posted once per
    // window.
    if (std::exchange(mClosedPosted, true))
        return;
    // Leaves the list before the post, so an observer that calls frontmost gets another window or
    // none.
    openWindows().removeAll(QPointer<WebBrowserWind>(this));
    pp_post(QStringLiteral("windclosed"));
}

void WebBrowserWind::pp_post(const QString& name)
{
    // Without a shell or a notification centre the post is dropped silently. The window itself is
    // the sender and still exists here, since deletion on close follows the close event.
    AppShell* shell = AppShell::instance();
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(name, QVariant::fromValue(static_cast<QObject*>(this)), QVariant());
}
