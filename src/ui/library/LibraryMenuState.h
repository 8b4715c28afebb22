#pragma once
// LibraryMenuState: the entries of the shared menu bar a library window
// serves while it is in front: which entry runs which of the window's
// commands (the command table), and the enabling pass that enables, checks
// and retitles them after the window's selection, view, organise-by type
// and library.
//
// The table binds every entry of entries() to a command the window hands in
// (Commands); the dispatched entries all go to its dispatcher with the entry
// itself. The pass reads only the Facts the window gathers, and writes the
// shared bar's entries (then syncs their actions, so a shortcut finds them
// right). Nothing here reads the library or waits.
//
// Event-loop thread only. Absent entries (a bar without them) are skipped.

#include "core/gui/ZNTViewableItem.h"
#include "ui/shared/MenuCommands.h"

#include <QStringList>
#include <functional>

class ZNTViewableItemCollector;

class LibraryMenuState {
public:
    // The window's commands the entries run. dispatch gets the entries
    // whose command its tag names (false: a tag it does not know).
    struct Commands {
        std::function<bool(MenuItem& entry)> dispatch;
        std::function<void(const QString& type)> organizeBy;          // View > Organize By
        std::function<void()> newCollectionFromSelection;
        std::function<void()> backup;                                 // File > Back Up
        std::function<void()> optimize;
        std::function<void()> selectAll;
        std::function<void()> toggleWebServer;
        std::function<void(qint64 view)> showView;                    // 0 the shelf, 1 the list
        std::function<void()> toggleDrawer;
    };
    // What the pass reads of its window.
    struct Facts {
        ZNTViewableItemCollector* books = nullptr;  // the books view in front; none
        bool shelfInFront = false;
        bool listInFront = false;
        ZNTViewableItemRef firstSelected;           // of several selected, the first chosen
        bool hasLibrary = false;
        bool collectionsListed = false;             // Add To Collection has entries
        QString organizeType;                       // the side bar's organise-by type
    };

    // The entry names the table binds, in binding order.
    static const QStringList& entries();
    // Binds every entry of entries() in handlers to commands.
    static void bind(MenuHandlers& handlers, const Commands& commands);
    // The enabling pass over the shared bar.
    static void enable(const Facts& facts);
};
