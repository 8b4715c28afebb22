#pragma once
// AppWindowMenu: the application's two sections of the Window menu, one of
// library windows (after one separator; the first nine numbered Cmd+1 to
// Cmd+9 in menu order) and one of browser windows (each after a separator
// of its own). A window in front is checked, and listed when it is not yet;
// a window that closes leaves its section. Choosing an item shows, raises
// and activates its window. The menu is the menu bar's "WindowMenu"; with
// none, nothing happens.
//
// Event-loop thread only. Owned by the application object.

#include <QString>
#include <QtGlobal>

class LibraryViewerWind;
class MenuItem;
class QWidget;

class AppWindowMenu {
public:
    // The library window in front: checked alone, and listed (its library's
    // name, else its title) when it is not yet.
    void libraryWindowInFront(LibraryViewerWind* window);
    // A library window closed: when it was listed it leaves the section (and
    // the section's separator with the last one). True when it was the last
    // library window listed; its item then stays when lastStays (the
    // application quits with it).
    bool libraryWindowClosed(LibraryViewerWind* window, bool lastStays);
    void browserWindowInFront(QWidget* window);
    void browserWindowClosed(QWidget* window);

    // The library windows listed.
    qint64 libraryWindowCount() const { return mLibraryWindowCount; }

private:
    enum class Section { libraries, browsers };
    // Lists window after its section's separator (one for the library
    // section, one a window for the browsers'); nothing when it is listed.
    // True when it was listed now.
    bool p_inFront(Section section, QWidget* window, const QString& text);
    // Removes window's item and, withSeparator, the separator of its section
    // above it (a browser's own; the libraries' with their last window).
    static void p_removeItem(MenuItem& menu, Section section, const QWidget* window, bool withSeparator);
    static bool p_chosen(MenuItem& item);
    static void p_renumberLibraryWindowItems(MenuItem& menu);

    qint64 mLibraryWindowCount = 0;
};
