#include "shell/AppWindowMenu.h"

#include "library/AppDatabase.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuItem.h"

#include <QApplication>
#include <QWidget>

namespace {

MenuItemRef windowMenu()
{
    return MainMenuBar::shared().find(QStringLiteral("WindowMenu"));
}

QLatin1String separatorTag(bool librarySection)
{
    return librarySection ? QLatin1String("beginlibwind") : QLatin1String("beginwebwind");
}

// The window an item of the Window menu stands for; none for other items.
// Only pointers still among the top-level widgets are answered, so a tag
// left behind by a window that went without a word is never followed.
QWidget* windowOf(const MenuItem& item)
{
    if (item.isSeparator())
        return nullptr;
    QObject* tagged = item.tag.value<QObject*>();
    if (!tagged)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget == tagged)
            return widget;
    return nullptr;
}

bool taggedWith(const MenuItem& item, const QObject* window)
{
    return !item.isSeparator() && item.tag.canConvert<QObject*>() && item.tag.value<QObject*>() == window;
}

// Checks the item of window and unchecks the others; true when window is
// listed.
bool checkOnly(MenuItem& menu, const QObject* window)
{
    bool listed = false;
    for (qsizetype i = 0; i < menu.count(); ++i) {
        const MenuItemRef item = menu.child(i);
        item->checked = taggedWith(*item, window);
        listed = listed || item->checked;
        item->sync();
    }
    return listed;
}

} // namespace

void AppWindowMenu::libraryWindowInFront(LibraryViewerWind* window)
{
    if (!window)
        return;
    QString text;
    if (const AppDatabaseRef library = window->currentLibrary())
        text = library->libraryName();
    if (text.isEmpty())
        text = window->windowTitle();
    if (!p_inFront(Section::libraries, window, text))
        return;
    if (const MenuItemRef menu = windowMenu())
        p_renumberLibraryWindowItems(*menu);
}

bool AppWindowMenu::libraryWindowClosed(LibraryViewerWind* window, bool lastStays)
{
    const MenuItemRef menu = windowMenu();
    if (!menu || !window)
        return false;
    bool listed = false;
    for (const MenuItemRef& item : menu->children())
        listed = listed || taggedWith(*item, window);
    if (!listed)
        return false;
    --mLibraryWindowCount;
    const bool last = mLibraryWindowCount == 0;
    if (last && lastStays)
        return true;
    p_removeItem(*menu, Section::libraries, window, last);
    p_renumberLibraryWindowItems(*menu);
    return last;
}

void AppWindowMenu::browserWindowInFront(QWidget* window)
{
    if (!window || !p_inFront(Section::browsers, window, window->windowTitle()))
        return;
    if (const MenuItemRef menu = windowMenu())
        menu->rebuildMenu();
}

void AppWindowMenu::browserWindowClosed(QWidget* window)
{
    const MenuItemRef menu = windowMenu();
    if (!menu || !window)
        return;
    p_removeItem(*menu, Section::browsers, window, true);
    menu->rebuildMenu();
}

bool AppWindowMenu::p_inFront(Section section, QWidget* window, const QString& text)
{
    const MenuItemRef menu = windowMenu();
    if (!menu || checkOnly(*menu, window))
        return false;
    const bool libraries = section == Section::libraries;
    if (!libraries || mLibraryWindowCount == 0) {
        MenuItemRef separator = MenuItem::separator();
        separator->tag = QString(separatorTag(libraries));
        menu->append(separator);
    }
    if (libraries)
        ++mLibraryWindowCount;
    MenuItemRef item = MenuItem::create(MenuItem::literal(text), QVariant::fromValue<QObject*>(window));
    item->checked = true;
    item->actionHandler = &AppWindowMenu::p_chosen;
    menu->append(item);
    return true;
}

void AppWindowMenu::p_removeItem(MenuItem& menu, Section section, const QWidget* window, bool withSeparator)
{
    qsizetype at = menu.count() - 1;
    while (at >= 0 && !taggedWith(*menu.child(at), window))
        --at;
    if (at < 0)
        return;
    menu.removeAt(at);
    if (!withSeparator)
        return;
    // The nearest of the section's separators above the item is its own: a
    // browser's stands right above it, the libraries' above all of theirs
    // (browser sections may stand between).
    const QLatin1String tag = separatorTag(section == Section::libraries);
    for (qsizetype i = at - 1; i >= 0; --i) {
        const MenuItemRef item = menu.child(i);
        if (item->isSeparator() && item->tag.toString() == tag) {
            menu.removeAt(i);
            return;
        }
    }
}

bool AppWindowMenu::p_chosen(MenuItem& item)
{
    if (QWidget* window = windowOf(item)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return true;
}

void AppWindowMenu::p_renumberLibraryWindowItems(MenuItem& menu)
{
    // Digits follow the items' order, so no two windows ever share one.
    int number = 0;
    for (const MenuItemRef& item : menu.children()) {
        if (!qobject_cast<LibraryViewerWind*>(windowOf(*item)))
            continue;
        ++number;
        item->shortcut = number < 10 ? QStringLiteral("Cmd+") + QString::number(number) : QString();
        item->sync();
    }
    menu.rebuildMenu();
}
