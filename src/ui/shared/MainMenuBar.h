#pragma once
// MainMenuBar: the application's one menu bar, as a menu model. Six menus
// (File, Edit, Sharing, View, Window, Help) and 81 entries below them, 12 of
// them separators; every menu and entry has a name found once in the whole
// bar, and code reaches entries only by name (find()). Built once, on first
// use, with the built-in English texts and shortcuts; the shell's
// localisation pass and the windows change it afterwards. Every window shows
// this same model (MenuBarView). find() answers the bar's own menus and
// entries from an index of their names, not by walking the bar: windows ask
// for dozens of entries on every change of selection, and a menu of every
// collection can hold thousands of entries. An entry no longer where the
// index saw it (taken out, renamed) and one added later are found by the
// walk.
//
// The six special entries (AppAbout, AppVisitHomePage, AppDonate,
// AppCheckUpdates, PreferencesItem, FileQuit) stay where they are built (the
// Help, Edit and File menus): there is no application menu here.
//
// Event-loop thread only.

#include "ui/shared/MenuItem.h"

#include <QHash>

class MainMenuBar {
public:
    // The one bar; built on the first call.
    static MainMenuBar& shared();

    const MenuItemRef& root() const { return mRoot; }  // its children are the six menus
    MenuItemRef find(const QString& name) const;       // none when no entry has it

    // A new bar, not the shared one (tests compare a fresh one).
    MainMenuBar();
    MainMenuBar(const MainMenuBar&) = delete;
    MainMenuBar& operator=(const MainMenuBar&) = delete;

private:
    MenuItemRef mRoot;
    QHash<QString, std::weak_ptr<MenuItem>> mBuilt;    // by case-folded name: the menus and entries built here
};
