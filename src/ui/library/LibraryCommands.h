#pragma once
// LibraryCommands: the commands of a library window's menus. The dispatcher
// reads the tag an entry carries (the menu bar's entries, the contextual
// menus' and the Add To Collection entries) and starts its command on the
// sibling piece that owns it; the menu bar's own commands (Back Up, Select
// All) are here too, and this piece is the host of the window's command
// table (LibraryMenuState): the view switch and the drawer go on to the
// window. Web sharing's toggle is here, for the menu and the toolbar. It also runs the enabling pass when the window serves
// the menu bar (a shortcut fires with no menu shown).
//
// Paths come from stored records: nothing is ever launched from here; a
// file's folder is shown instead of the file.
//
// The commands hold nothing that runs: a call acts at once, or opens a
// dialog and acts on its answer. A child of its window.
//
// Event-loop thread only.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "ui/library/BooksView.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/LibraryPieceRef.h"
#include "ui/shared/MenuCommands.h"

#include <QList>
#include <QObject>

class LibraryBookActions;
class LibraryBookJobs;
class LibraryBookOpenings;
class LibraryCardsCalls;
class LibraryForms;
class LibraryListRequestsCalls;
class LibraryLookups;
class LibrarySideBarCalls;
class QWidget;
class ZNTShelfView;
class ZNTViewableItemCollector;

// What the window's other pieces call on its commands.
class LibraryCommandsCalls {
public:
    // Edit Metadata for Selection: several stored books in the form of a
    // selection (their values gathered on a worker), one in its own form.
    virtual void editSelectedBooks() = 0;
    // Web sharing: starts this library's server or stops whatever is shared.
    virtual void toggleWebServer() = 0;

protected:
    ~LibraryCommandsCalls() = default;
};

class LibraryCommands : public QObject, public LibraryCommandsCalls, public LibraryMenuState::Host {
public:
    // What the commands ask of their window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front; none before a library is bound.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
        // The selection changed without the view reporting it.
        virtual void selectionChanged(ZNTViewableItemCollector* view) = 0;
        // No control of the window keeps the keyboard focus.
        virtual void clearKeyboardFocus() = 0;
        // The library in use (none before one is bound) and its folder.
        virtual AppDatabaseRef currentLibrary() const = 0;
        virtual FolderItem libraryFolder() const = 0;
        // The view switch and the drawer (the menu bar's).
        virtual void showView(BooksView view) = 0;
        virtual void toggleDrawer() = 0;
        // Closed, perhaps not yet deleted; the enabling pass over the window.
        virtual bool isClosed() const = 0;
        virtual void enableMenuItems() = 0;
    };

    // The sibling pieces whose commands the entries start.
    struct Siblings {
        LibraryPieceRef<LibraryForms> forms;
        LibraryPieceRef<LibraryLookups> lookups;
        LibraryPieceRef<LibraryBookOpenings> openings;
        LibraryPieceRef<LibrarySideBarCalls> sideBar;
        LibraryPieceRef<LibraryBookJobs> jobs;
        LibraryPieceRef<LibraryBookActions> actions;
        LibraryPieceRef<LibraryCardsCalls> cards;
        LibraryPieceRef<LibraryListRequestsCalls> requests;
    };

    // The window's members the commands read; they outlive this.
    struct Widgets {
        QWidget* window = nullptr;                  // the dialogs' parent, the menu bar's window
        QWidget* content = nullptr;                 // the language chooser's
        ZNTShelfView* shelf = nullptr;
    };

    // host and siblings: the window's; all outlive this; window is its parent.
    LibraryCommands(const Widgets& widgets, Host& host, const Siblings& siblings, QObject* window);
    ~LibraryCommands() override;

    // Binds the entries of the window's command table in handlers to these
    // commands and the siblings'.
    void bindMenuCommands(MenuHandlers& handlers);

    // The dispatcher: acts on the entry's tag; false only for a tag it does not know.
    bool p_handleMenuAction(MenuItem& item);
    void editSelectedBooks() override;
    void toggleWebServer() override;
    // The ids of the selected books of the container in front, in selection
    // order (items that are no stored book left out).
    QList<qint64> selectedBookIDs() const;
    // The enabling pass now, when the window serves the menu bar.
    void menusFollow();

    // The command table's commands (LibraryMenuState::Host).
    bool runMenuEntry(MenuItem& entry) override;
    void backUp() override;                          // application-modal; a cancelled dialog starts nothing
    void selectAll() override;
    void showView(BooksView view) override;
    void toggleDrawer() override;

private:
    const Widgets mWidgets;
    Host& mHost;
    const Siblings mSiblings;
};
