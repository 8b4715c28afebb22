#pragma once
// LibraryMenuState: the entries of the shared menu bar a library window
// serves while it is in front: which entry runs which of the window's
// commands (the command table), and the enabling pass that enables, checks
// and retitles them after the window's selection, view, organise-by type
// and library.
//
// The table binds every entry of entries() to a command of its Host (the
// window's commands, LibraryCommands) or of a sibling piece (Organize By and
// New Collection from Selection the side bar's, Optimize the list
// requests'); the dispatched entries all go to the dispatcher with the
// entry itself. The pass reads only the Facts the window gathers, and writes the
// shared bar's entries (then syncs their actions, so a shortcut finds them
// right). Nothing here reads the library or waits.
//
// Event-loop thread only. Absent entries (a bar without them) are skipped.

#include "core/gui/ZNTViewableItem.h"
#include "ui/library/BooksView.h"
#include "ui/library/LibraryPieceRef.h"
#include "ui/shared/MenuCommands.h"

#include <QStringList>

class LibraryListRequestsCalls;
class LibrarySideBarCalls;
class ZNTViewableItemCollector;

class LibraryMenuState {
public:
    // The window's commands the entries run.
    class Host {
    public:
        virtual ~Host() = default;
        // The entries whose command their tag names (false: a tag it does not know).
        virtual bool runMenuEntry(MenuItem& entry) = 0;
        virtual void backUp() = 0;                                    // File > Back Up
        virtual void selectAll() = 0;
        virtual void toggleWebServer() = 0;
        virtual void showView(BooksView view) = 0;
        virtual void toggleDrawer() = 0;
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
    // The sibling pieces whose commands the entries run.
    struct Siblings {
        LibraryPieceRef<LibrarySideBarCalls> sideBar;
        LibraryPieceRef<LibraryListRequestsCalls> requests;
    };
    // Binds every entry of entries() in handlers to a command of host or
    // siblings, which outlive them.
    static void bind(MenuHandlers& handlers, Host& host, const Siblings& siblings);
    // The enabling pass over the shared bar.
    static void enable(const Facts& facts);
};
