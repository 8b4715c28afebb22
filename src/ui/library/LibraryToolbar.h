#pragma once
// LibraryToolbar: what a library window's toolbar does when its controls
// are used: the search field's search and reset, the view switch, the
// buttons (book form drawer, library overview, edit metadata, web sharing),
// the cover size slider and its end icons, and the web-sharing button
// following the application's server. The window builds and places the
// controls and attaches their handlers to this piece's calls; the view
// switch and the drawer stay the window's, asked through the Host.
//
// The toolbar holds nothing that runs: a call acts at once. Unbound (no
// library: setLibrary) the overview opens nothing. A child of its window.
//
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "ui/library/BooksView.h"
#include "ui/library/LibraryPieceRef.h"

#include <QObject>

class FloatingViews;
class LibraryCardsCalls;
class LibraryCommandsCalls;
class LibraryListRequestsCalls;
class LibrarySideBarCalls;
class QSlider;
class QVariant;
class QWidget;
class SegmentedControl;
class TopHeaderView;
class ZNTSearchField;
class ZNTShelfView;
class ZNTSideBarList;
class ZNTViewableItemCollector;
namespace ZNTMacWindows {
class ZNTNSPopover;
}

class LibraryToolbar : public QObject {
public:
    // What the toolbar asks of its window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front; none before a library is bound.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
        // The view switch and the drawer.
        virtual void showView(BooksView view) = 0;
        virtual void toggleDrawer() = 0;
        // No control of the window keeps the keyboard focus.
        virtual void clearKeyboardFocus() = 0;
    };

    // The sibling pieces the toolbar calls: a search deselects the side
    // bar's row and asks the requests; the overview is a card; Edit
    // Metadata and web sharing's toggle are commands.
    struct Siblings {
        LibraryPieceRef<LibrarySideBarCalls> sideBar;
        LibraryPieceRef<LibraryListRequestsCalls> requests;
        LibraryPieceRef<LibraryCardsCalls> cards;
        LibraryPieceRef<LibraryCommandsCalls> commands;
    };

    // The window's members the toolbar reads and changes; they outlive this.
    struct Widgets {
        TopHeaderView* toolbar = nullptr;
        ZNTSearchField* search = nullptr;
        SegmentedControl* viewAs = nullptr;
        SegmentedControl* overview = nullptr;
        SegmentedControl* webServer = nullptr;
        QSlider* size = nullptr;
        ZNTShelfView* shelf = nullptr;
        ZNTSideBarList* sideBarList = nullptr;
        ZNTMacWindows::ZNTNSPopover* popover = nullptr;
    };

    // views: the window's floating views; host and siblings: the window's.
    // All outlive this; window is its parent.
    LibraryToolbar(const Widgets& widgets, FloatingViews& views, Host& host, const Siblings& siblings,
                   QObject* window);
    ~LibraryToolbar() override;

    void setLibrary(const AppDatabaseRef& library);

    // The search field: a text searches (Alt held: the descriptions too),
    // an empty one selects My Library; its reset goes back to My Library.
    void ZNTSearchLibrary_Search();
    void ZNTSearchLibrary_Reset();
    // The view switch: its look as it opens; a click shows that view.
    void ViewAsControl_Open();
    void ViewAsControl_Action(qint64 index);
    // A one-segment button's picture and help, as it opens.
    void buttonOpen(SegmentedControl* button, const QString& picture, const QString& help);
    void BtnBooksDetail_Action(qint64 index);
    // The library overview as a card below the button; a shown one closes.
    void BtnDBInfo_Action(qint64 index);
    void BtnBookEditMetadata_Action(qint64 index);
    // The web-sharing button: its look as it opens; a click starts this
    // library's server or stops whatever is shared (the commands' toggle).
    void BtnWebServer_Open();
    void BtnWebServer_Action(qint64 index);
    // A "wsstatuschanged" notification's data: the button follows the
    // server (another library's disables it while it runs).
    void webServerStatusChanged(const QVariant& data);
    // The slider gives the shelf its scale while the shelf is in front.
    void SliderSize_ValueChanged();
    // A release on an end icon takes the slider to that end.
    void endIconMouseUp(QWidget* canvas, int x, int y, bool toMaximum);

private:
    const Widgets mWidgets;
    FloatingViews& mViews;
    Host& mHost;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
};
