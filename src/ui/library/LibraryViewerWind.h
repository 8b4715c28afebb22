#pragma once
// LibraryViewerWind: the window in which one library is browsed; one per
// open library. This class is its frame: opening a library (three
// constructors and pp_initWithDB, which restores the state the library saved),
// activation, closing (saving that state again) and the Ctrl+Shift shortcuts,
// the layout of its 25 members (the toolbar and its buttons among them), the
// switch between the cover shelf and the book list, the book-form drawer, the
// status line (the title) and the registry of the views that float over it
// (FloatingViews). It wires the pieces that own one job each: the side bar
// (LibrarySideBar: its rows, filter, menus and writes), the list requests to
// its AppDatabaseTask (LibraryListRequests: serials, stale reports, the quick
// search), the book jobs (LibraryBookJobs), the web look-ups and mail
// (LibraryLookups), the imports of what is dropped on it
// (LibraryDropImport), the cards, panels and placard (LibraryCards), the
// metadata forms and advanced search (LibraryForms), the views' reads (the
// rows answered as ids, the count, the reads ahead: LibraryViewReads), the
// book menu, marks
// and removal (LibraryBookActions), the shelf's and list's events
// (LibraryBookEvents), what the commands open (LibraryBookOpenings), the
// menus' command dispatcher and the menu bar's commands (LibraryCommands)
// and the toolbar's handlers (LibraryToolbar),
// through the Host each of them declares: the window is every piece's host
// (LibraryWindowHost, the one interface it implements), and a piece calls
// the siblings it needs straight (LibraryPieceRef), not through the window.
//
// Lifetimes: the pieces are members of the window (std::unique_ptr, their
// parent the window), declared last, after everything of the window they
// point to, and each after the siblings it calls: C++ destroys them in the
// reverse order, after the destructor's body and before Qt deletes the
// window's children (its widgets, its task), so every piece goes before
// whatever it points to. The one pair that ask each other, the side bar
// (whose writes run on the book actions' writer) and the book actions (which
// ask the side bar's collections only while a menu is built, never from a
// report), have the side bar declared last, so that it goes first.
//
// Opening never touches the database on the event-loop thread: the window
// prepares the connector (file names; the empty marker file), reads the small
// settings file for its title and frame, and hands the connector to its
// AppDatabaseTask, which opens (or creates from the script) the database on
// its worker. When the load has succeeded the window posts "libraryLoaded"
// (data its AppDatabase), binds the library (pp_initWithDB), shows itself and
// posts "windfront" (data the library folder). The book count is read on a
// worker of the library's readers.
//
// States: loading (no library) -> bound (library, shown), or -> closed. A load
// that fails reports the failure once and closes the window; a library that
// is none or invalid closes it too. Closing: the notification
// centre forgets the window first; a running list query is killed without
// waiting, a running backup or optimisation goes on, its task handed to the
// application until it reports; the conversion and export threads and the
// search timer are stopped and waited for (a bounded wait, after which a
// thread still running is handed to the application too); the state is saved
// to "info.plist"; "windclosed" is posted. Nothing reports to a closed window.
// A window deleted on close is deleted once its settings write has ended
// (written, or refused with its folder gone): nothing of it lands in the
// library's folder after the window is gone. Until then it stays hidden and
// closed (isClosed()), and nothing brings it back.
//
// Coordinates: members are placed in the content area (the central widget,
// below the menu bar), designed at 1206 x 742; bounds() is the window's
// position with the content's size, as the library and the preferences store
// it. Bounds are restored fitted to the screen the window opens on (its
// frame inside the available area); positions where the platform lets a
// program place its windows (not Wayland).
//
// Every piece can be replaced by a stand-in (testOnlySet...), made by the
// test with its host and siblings through its constructor (those of the
// piece it replaces): the siblings that call it reach it through its
// place. Tests see the calls through them and never subclass the window.
//
// Event-loop thread only.

#include "core/FolderItem.h"
#include "core/ZNTNotificationCenter.h"
#include "library/AppDatabaseRef.h"
#include "database/records/AppDatabaseSettings.h"
#include "core/Pair.h"
#include "library/AppDatabaseTask.h"
#include "model/book/AppExchangeFile.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/MetadataExport.h"
#include "ui/library/BooksView.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryPopoverPlacement.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibraryWindowHost.h"
#include "ui/shared/ReportView.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class AppImportJob;
namespace LibraryFileCheck {
class Run;
}
class LibraryBookActions;
class LibraryBookIDList;
class LibraryBookEvents;
class LibraryBookJobs;
class LibraryCards;
class LibraryCommands;
class LibraryForms;
class LibraryBookOpenings;
class LibraryDropImport;
class LibraryLookups;
class LibraryToolbar;
class LibraryViewReads;
struct Pair;
class AppLibraryReaders;
class AppLibraryWriter;
class BottomHeaderView;
class LibraryCoverLoader;
class ListBooks;
class QDialog;
class QDrag;
class QLabel;
class QMimeData;
class QSlider;
class QTimer;
class ReportView;
class SegmentedControl;
class TopHeaderView;
class ZNTButtonIconView;
class ZNTProgressOpView;
class ZNTProgressWheel;
class ZNTSearchField;
class ZNTShelfView;
class ZNTSideBarList;
class ZNTSQLiteDBConnector;
class ZNTViewableItemCollector;
namespace ZNTMacWindows {
class ZNTNSPopover;
}

// A small drawn picture that takes the clicks made on it (the slider's end icons).
class LibraryIconCanvas : public QWidget {
    Q_OBJECT
public:
    explicit LibraryIconCanvas(QWidget* parent = nullptr);
    QImage backdrop() const { return mBackdrop; }
    void setBackdrop(const QImage& picture);
    std::function<void()> openHandler;
    std::function<bool(int x, int y)> mouseDownHandler; // true: the release comes here too
    std::function<void(int x, int y)> mouseUpHandler;   // in the canvas's coordinates

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage mBackdrop;
    bool mTaken = false;
};

class LibraryViewerWind : public QMainWindow,
                          public ZNTCoreNotificationLib::ZNTNotificationListener,
                          public MenuWindow,
                          public LibraryWindowHost {
    Q_OBJECT
public:
    // The design size of the content area and its limits.
    static constexpr int kDefaultWidth = 1206;
    static constexpr int kDefaultHeight = 742;
    static constexpr int kMinimumWidth = 916;
    static constexpr int kMinimumHeight = 504;
    static constexpr int kMaximumSize = 32000;
    static constexpr int kDrawerWidth = 240;

    // The kinds by which a floating view is looked up (floatingViews().active).
    using enum FloatingViews::Kind;

    // Opens the library kept in folder; customName, when not empty, becomes
    // the library's name once it is loaded. A folder that is none or no
    // folder closes the window (it deletes itself).
    LibraryViewerWind(const FolderItem& folder, const QString& customName, QWidget* parent = nullptr);
    // Opens the library of a connector its caller prepared (file and
    // creation script): shown at once, loaded on the task thread like the
    // folder's. A connector that is none leaves the window without a library.
    LibraryViewerWind(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName,
                      QWidget* parent = nullptr);
    // Lays a window out for a database already connected.
    explicit LibraryViewerWind(const AppDatabaseRef& database, QWidget* parent = nullptr);
    ~LibraryViewerWind() override;

    AppDatabaseRef currentLibrary() const override { return mLibraryDB; }
    FolderItem libraryFolder() const override { return mFolder; }
    bool isClosed() const override { return mClosed; } // closed, perhaps not yet deleted
    FolderItem databaseFile() const;
    AppDatabaseTask* databaseTask() const { return mTask; }
    quint64 totalBooksCount() const { return mReads->booksCount(); }
    QString currentFilterBooks() const { return mRequests ? mRequests->filter() : QString(); }
    ZNTViewableItemCollector* currentBooksContainer() const { return mCurBooksContainer; }
    ReportView* bookDetails() const override { return mmBookDetails; }

    // The window's position with the content area's size.
    QRect bounds() const;
    void setBounds(const QRect& bounds);
    // The shelf's scale (1.0 the largest covers): the size slider's value / 100.
    double shelfScale() const;
    void setShelfScale(double scale);

    // The members, by name (objectName): none for a name that is no member.
    QObject* member(const QString& name) const;
    // The members, named as designed: one set for the shell, benchmarks and
    // tests (each none before the members are built; the task is databaseTask()).
    struct Controls {
        TopHeaderView* LibraryToolbarView = nullptr;
        ZNTSearchField* ZNTSearchLibrary = nullptr;
        SegmentedControl* ViewAsControl = nullptr;
        SegmentedControl* BtnBooksDetail = nullptr;
        SegmentedControl* BtnDBInfo = nullptr;
        QLabel* LabelDBPerformance = nullptr;
        SegmentedControl* BtnBookEditMetadata = nullptr;
        QSlider* SliderSize = nullptr;
        SegmentedControl* BtnWebServer = nullptr;
        SegmentedControl* BtnAdvancedSearch = nullptr;
        LibraryIconCanvas* SmallerIcon = nullptr;
        LibraryIconCanvas* BiggerIcon = nullptr;
        ZNTProgressWheel* ProgressWindows = nullptr;
        ZNTSideBarList* ListOrganizer = nullptr;
        ZNTShelfView* LibraryTeque = nullptr;
        BottomHeaderView* BottomList = nullptr;
        ZNTButtonIconView* ZNTButtonToggleSearch = nullptr;
        ZNTButtonIconView* ZNTButtonOptions = nullptr;
        ListBooks* ListResources = nullptr;
        ZNTSearchField* ZNTSearchLists = nullptr;
        ZNTMacWindows::ZNTNSPopover* PopoverMac = nullptr;
    };
    const Controls& controls() const { return mControls; }

    // The notifications a library window answers (LibraryViewerWindNotifications.cpp):
    // names compared without letter case; each acts only when its sender is
    // this window, its library or the application's active library window,
    // as the name asks, and answers true when it was meant for this window.
    // "appWantsOpenLibrary" compares canonical paths; "bookFileDropped"
    // waits in a queue while the database task runs, never blocking.
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;

    const MenuHandlers& menuHandlers() const override { return mMenuHandlers; }
    // The menu command dispatcher and the menu bar's commands (LibraryCommands).
    LibraryCommands& commands() const { return *mCommands; }
    // The menu-enabling pass (LibraryMenuState) over what the window shows:
    // the entries that hang on the selection, the active book, the library
    // and the view.
    void enableMenuItems() override;

    // --- The books' pieces (wired in LibraryViewerWindActions.cpp): the
    // book menu, marks, removal and the writer (LibraryBookActions); the
    // shelf's and list's events, drags out and the library's changes
    // (LibraryBookEvents); the reader, imports, dialogs and drags they open
    // (LibraryBookOpenings). Each a child, made with the members.
    LibraryBookActions& bookActions() const { return *mActions; }
    LibraryBookEvents& bookEvents() const { return *mEvents; }
    LibraryBookOpenings& bookOpenings() const { return *mOpenings; }
    // Put events or openings (a child of this window from now, made with
    // the host and siblings of the window's own) in place of the window's
    // own, which go; a test sees the calls through them.
    void testOnlySetBookEvents(LibraryBookEvents* events);
    void testOnlySetBookOpenings(LibraryBookOpenings* openings);

    // --- Used by the toolbar, the menus and the shortcuts
    void showView(BooksView view) override;
    void toggleDrawer() override;
    void p_guiHandleReportDisplay(bool searchShown);
    // The Ctrl+Shift shortcuts ("1" drawer, "2" book form, "3" view switch);
    // key is the digit's text, modifiers those of the key event.
    bool pp_guiHandleKeyPressedWithModifiers(const QString& key, Qt::KeyboardModifiers modifiers);

    // --- The views that float over the window; each change closes the popover first.
    FloatingViews& floatingViews() { return mFloatingViews; }

    // --- The side bar and the list requests, for the shell, benchmarks and tests
    // The side bar (its rows, filter, menus and writes); none before the members are built.
    LibrarySideBar* sideBar() const { return mSideBar.get(); }
    // The list requests to the database task (the side bar's, the searches',
    // backups and optimisations); none before the members are built.
    LibraryListRequests* listRequests() const { return mRequests.get(); }
    // The rows of a long list answered as ids, shown by the view in front
    // (rows()); none before a library is bound.
    LibraryBookIDList* bookRows() const { return mReads->rows(); }

    // A "png" picture of the application's resources; null when missing.
    static QImage p_imageResource(const QString& name);

    // The digit ("1" to "9", "0") a key event stands for whatever symbol the
    // layout gives it with Shift; empty for other keys.
    static QString digitKeyOf(const QKeyEvent* event);

    // Builds the frame without a library: a caller that installs stand-ins
    // for pieces (tests) binds one afterwards, when they are in place.
    struct FrameOnly {};
    explicit LibraryViewerWind(FrameOnly, QWidget* parent = nullptr);

    // Binds the window to an opened database and restores its saved state.
    void pp_initWithDB(const AppDatabaseRef& database);

protected:
    void p_post(const QString& name, const QVariant& data);

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- The toolbar's handlers are the toolbar's (LibraryToolbar); the
    // side bar's bottom strip draws its splitter line.
    void BottomList_Paint(QPainter& painter);

    // --- The side bar (LibrarySideBar; what it asks in LibraryViewerWindOrganizer.cpp)
    // The side bar's width changed: the toolbar and the books view follow.
    void ListOrganizer_Resized();
    // --- The books' pieces wired to the window, the drops on its views to
    // their import (LibraryViewerWindActions.cpp).
    void pp_bindBookPieces();
    void pp_acceptDrops();                           // the drop import takes the drops on the views
    // --- The information cards, the floating panels, the start placard and
    // the drawer's book (LibraryCards); the metadata forms, the advanced
    // search and the filters they ask for (LibraryForms).
public:
    LibraryCards& cards() const { return *mCards; }
    LibraryForms& forms() const { return *mForms; }
    // The toolbar's handlers (LibraryToolbar): the search field, the view
    // switch, the buttons, web sharing and the size slider.
    // Put cards or forms (a child of this window from now, made with the
    // host and siblings of the window's own) in place of the window's own,
    // which go; a test sees the requests through them.
    void testOnlySetCards(LibraryCards* cards);
    void testOnlySetForms(LibraryForms* forms);

protected:
    MenuHandlers mMenuHandlers;                  // the window's command handlers, by entry name

    // --- The book jobs (conversion, export, metadata export, references) of
    // the selected books, in selection order (LibraryBookJobs).
public:
    LibraryBookJobs& bookJobs() const { return *mJobs; }
    // Puts jobs (a child of this window from now) in place of the window's
    // own, which go; a test sees the requests through it.
    void testOnlySetBookJobs(LibraryBookJobs* jobs);

    // --- The identifier sheet, web look-ups, buying and mail (LibraryLookups);
    // its search goes with the window's workers when the window closes.
public:
    LibraryLookups& lookups() const { return *mLookups; }
    // Puts lookups (a child of this window from now, made with the
    // siblings of the window's own) in place of the window's own, which go;
    // a test sees the requests through it.
    void testOnlySetLookups(LibraryLookups* lookups);

    // --- Drag and drop: books dragged out (LibraryBookEvents); what is
    // dropped on the shelf or the list is imported (LibraryDropImport).
public:
    LibraryDropImport& dropImport() const { return *mDropImport; }
    // Put a drop import, list requests or a side bar made by a test (with
    // a host of its own in front of the window, the siblings of the
    // window's own) in place of the window's own, which go. The requests
    // are made here, on the window's task, with the observers of the
    // window's own; the new side bar is bound to the
    // window's library, the drop import takes the drops on its views.
    void testOnlySetDropImport(LibraryDropImport* drops);
    void testOnlySetListRequests(LibraryListRequests::Host& host);
    void testOnlySetSideBar(LibrarySideBar::Host& host);

private:
    void p_setUp();
    // The database task with what its worker runs around a load; made by the
    // constructor that opens a folder before the members, so that the
    // library opens on the worker while the window is built (else by the
    // members' table).
    void pp_makeTask();
    void pp_buildMembers();
    void p_loadFinished(const AppDatabaseTask::Outcome& outcome);
    // The saved bounds and scale: from the preferences with Alt held or when
    // the library has no bounds; otherwise the library's.
    struct SavedFrame {
        std::optional<QRect> bounds;
        int scale = 100;
    };
    SavedFrame pp_savedFrame(const std::shared_ptr<class AppDatabaseSettings>& settings) const;
    // The window's size for a content area of contentSize (within the limits).
    QSize pp_windowSizeFor(const QSize& contentSize) const;
    // Saves the state on a worker; written (or refused) runs once that write
    // has ended, while the window lives. False when nothing was written.
    bool pp_saveState(std::function<void()> written);
    void pp_releaseWorkers();
    bool pp_isBooksList() const;

    FolderItem mFolder;
    AppDatabaseRef mLibraryDB;
    std::shared_ptr<LibraryFileCheck::Run> mDamageCheck; // the check of its file, while it runs
    ZNTViewableItemCollector* mCurBooksContainer = nullptr;
    FloatingViews mFloatingViews;
    QPointer<ReportView> mmBookDetails;

    QWidget* mContent = nullptr;                     // the content area every member is placed in
    QHash<QString, QObject*> mMembers;
    Controls mControls;                              // the members, as designed
    AppDatabaseTask* mTask = nullptr;

    // The library's own connections for the views (covers, list rows, count).
    std::unique_ptr<AppLibraryReaders> mReaders;
    std::unique_ptr<LibraryCoverLoader> mCoverLoader; // reads through mReaders: goes first
    bool mClosed = false;

    void pp_bindSideBar();
    void pp_makeSideBar(LibrarySideBar::Host& host);
    void pp_bindListRequests();

    // --- What the pieces ask of the window (LibraryWindowHost), by job.
    // The books view in front and the books it shows (LibraryViewerWindOrganizer.cpp).
    ZNTViewableItemCollector* booksInFront() override { return mCurBooksContainer; }
    bool clearBooks(bool rowSelected) override;
    void selectedBooks(std::function<void(const QList<AppBookRef>& books)> done) override;
    void showListBooks(const AppDatabaseTask::Outcome& outcome) override;
    void showImportedBooks(const QList<qint64>& ids) override;
    void filterBegins() override;
    // The selection, the status line and the menus following (LibraryViewerWindActions.cpp).
    void selectionChanged(ZNTViewableItemCollector* view) override;
    void statusFollows() override;
    void booksRemoved() override;
    void writeEnded() override;
    void organizeTypeChanged(const QString& type) override;
    bool runMenuEntry(MenuItem& entry) override;
    // The busy overlay and the task's runs (LibraryViewerWindOrganizer.cpp).
    void showBusyOverlay() override;
    void closeBusyOverlay() override;
    void runBegins(qint64 task) override;            // the busy overlay of a run of the task
    void runEnded(qint64 task, bool killed) override;
    void taskIdle() override;
    void libraryLoaded(const AppDatabaseTask::Outcome& outcome) override;
    // The load settles what a closed program left: the window shows at
    // once, the overlay with its progress (done of total).
    void loadRecovering(qint64 done, qint64 total) override;
    bool databaseBusy() override;
    // The imports (LibraryViewerWindActions.cpp).
    AppDatabaseRef libraryForImport() override;
    void importStarting() override;
    QSize windowSize() override;
    void beep() override;
    void importFurther(const QList<FolderItem>& items) override;
    // What the toolbar asks (LibraryViewerWindToolbar.cpp).
    void clearKeyboardFocus() override;

    // --- The pieces, last (see Lifetimes above): each declared after the
    // siblings it calls, so that it is destroyed before them. Each a child
    // of the window, made in p_setUp (the list requests with the task).
    std::unique_ptr<LibraryBookOpenings> mOpenings;  // the reader, the imports, the dialogs, the drag run
    std::unique_ptr<LibraryDropImport> mDropImport;  // -> openings
    std::unique_ptr<LibraryLookups> mLookups;        // -> openings
    std::unique_ptr<LibraryListRequests> mRequests;  // the requests to the task and their reports
    std::unique_ptr<LibraryForms> mForms;            // -> requests
    std::unique_ptr<LibraryCards> mCards;            // -> forms
    // The views' reads on mReaders: the id rows, the count; -> cards
    std::unique_ptr<LibraryViewReads> mReads;
    std::unique_ptr<LibraryBookJobs> mJobs;
    // The book menu, marks, removal and the writer of the side bar's writes
    // and its own; -> side bar, while a menu is built.
    std::unique_ptr<LibraryBookActions> mActions;
    std::unique_ptr<LibrarySideBar> mSideBar;        // -> requests, forms, cards, actions
    std::unique_ptr<LibraryBookEvents> mEvents;      // -> actions, openings, forms, side bar, reads
    // -> forms, lookups, openings, side bar, jobs, actions, cards, requests
    std::unique_ptr<LibraryCommands> mCommands;
    std::unique_ptr<LibraryToolbar> mToolbar;        // -> side bar, requests, cards, commands
};

