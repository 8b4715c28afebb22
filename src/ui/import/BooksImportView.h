#pragma once
// BooksImportView: the import pane. A library window makes one per import
// (with its library) and calls display(): the pane shows itself in a sheet
// over the window (or embedded in it), finds the books of one source, stages
// each in its own in-memory import database (AppImportDatabase), lists them,
// and imports all or the selected ones into the library.
//
// Sources (display's ImportRequest: its kind, and its source):
//   Folder, RTFDPackage,     a folder or a single file (a FolderItem)
//   HTMLFolder
//   CalibreFolder,           a Calibre-style library, a folder of book
//   BookPackages, OPFFolder  packages, an OPF book folder (a FolderItem)
//   AppLibrary               another library of the application (its
//                            folder), read on a worker, read-only
//   SpotlightEBooks, -PDF,   the file search for e-books, PDF, comics (no
//   -Comics                  source; one given is ignored)
//   WebSearch                books handed over by a web search (the records)
//   Dropbox, GoogleDrive     never reach the pane (the cloud browser); taken
//                            as a folder, as any other
// A source that does not fit its kind (records for a folder kind, a folder
// for the web search's, none for either) begins nothing: the pane closes.
// Files and folders dropped on the pane join the list: each dropped item is
// scanned in turn (a folder named like "calibre" as a Calibre library) and
// its books appended; a drop during a scan waits for it.
//
// Layout (the pane follows its sheet): a 56-high header (icon, "Import
// Books", search field, Options, Import, Close), the list, and a 28-high
// bar with the report "Total Books: N, Selected: S, Edited: E" (E: the items
// whose fields were changed; showing an item in the form changes nothing).
//
// Tasks: one background task at a time (a scan, the other library's read,
// the import, a conversion): the session (ImportScanSession) holds the one
// state and queues the scans asked for meanwhile. While one runs, the progress overlay covers the list with a
// Stop button; Stop or Escape ends it: a scan keeps the rows found so far, an
// import stops after the book it is storing (each book whole or absent). The
// list and Import are disabled meanwhile. Found books are staged in batches
// (one transaction each); files that give no book, files already in the
// session and files inside the open library are not staged: their reasons
// are listed once, after the scan. A scan that ends with an empty list
// closes the pane.
//
// Import (the Import button: "Import" takes every row, "Import Selection
// Only" the selected ones): the chosen rows' ids go to the import job, which
// reads its own copies of their items from the session database
// (AppImportJob), the last row first, with the duplicate check and the
// preference copyFiles: items never read are read first, books the library
// may already hold are set aside, the others stored. The job records the
// import date, posts one "importBooks" and reports the failures once; the
// pane shows the set-aside books to the duplicates manager and lists the
// failures. The pane closes when every chosen row went in or to the
// duplicates manager; otherwise the rows that went in leave the list and
// the rest stays.
//
// Closing (dismiss, the close button, or the window that holds the pane)
// stops the running task and waits for it; no report reaches a closed pane.
// dismiss does nothing while an import runs.
//
// Pieces: the scan session (ImportScanSession), the conversion step
// (ImportConversionStep, which runs its ImportConversionJob), the rows
// model and the web look-ups each own one job; the pane itself is the
// session's, the conversion step's and the look-ups' Host (the overlay, the
// busy state, a task's end; the form and whether the pane closed), set when
// each is made. The rows model takes the session's staged items straight
// from the session, and the look-ups and the conversion step ask the rows
// for their items. The pane's destructor deletes them, each before what it
// points to (the look-ups, which read the rows, and the conversion step,
// which reads the rows and the session, then the rows, which read the
// session, then the session), never after the pane.
//
// Event-loop thread only; Qt owns the pane through its parent (the sheet
// or the window). The pane is a listener of the application's notification
// centre from its opening to its closing.

#include "base/ImportSource.h"
#include "core/FolderItem.h"
#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "staging/AppBooksFinderReport.h"
#include "services/import/AppImportJob.h"
#include "staging/AppImportDatabase.h"
#include "staging/ImportScanSession.h"
#include "library/AppDatabaseRef.h"
#include "model/book/ImportRequest.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/import/ImportConversionStep.h"
#include "ui/import/ImportRows.h"
#include "ui/import/ImportTuning.h"
#include "ui/import/ImportWebLookups.h"
#include "ui/shared/MenuItem.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

class AppBooksBrowserThread;
class AppRemoteMDSearchTimer;
class AppBooksDiscoverSpotlightThread;
class AppImportStaging;
class BookFormShortView;
class BottomHeaderView;
class DBResourceForImport;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TopHeaderView;
class ZNTButtonIconView;
class ZNTControlLocks;
class ZNTCoreList;
class ZNTProgressOpView;
class ZNTProgressWheel;
class ZNTSearchField;
namespace ZNTEBookLib {
class ZNTEBooksFinder;
class ZNTEBook;
}
namespace ZNTMacWindows {
class ZNTNSPopover;
}

class BooksImportView : public ZNTContainerControl,
                        public ZNTCoreNotificationLib::ZNTNotificationListener,
                        private ImportScanSession::Host,
                        private ImportConversionStep::Host,
                        private ImportWebLookups::Host {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 56;
    static constexpr int kBottomHeight = 28;
    static constexpr int kRowHeight = 24;

    // The pane for importing into library (none: a pane that stages but
    // cannot import).
    explicit BooksImportView(const AppDatabaseRef& library, QWidget* parent = nullptr);
    ~BooksImportView() override;

    // Shows the pane over parent (nothing without one) at size (an invalid
    // size: the parent's size), in a sheet when inSheet, else embedded at the
    // parent's top-left; then begins the session the request names. A
    // session that cannot begin dismisses the pane again.
    void display(const ImportRequest& request, QWidget* parent, const QSize& size, bool inSheet);
    // Stops the running scan and closes the pane (or the sheet that holds
    // it); nothing while an import runs.
    void dismiss();

    // Entry points; each answers whether its finder started (or, for the
    // other library, whether its read started). A request made while a task
    // runs is queued and answers true.
    bool scanForImport(const FolderItem& item, bool append, bool recursive);
    bool scanForCalibreImport(const FolderItem& folder, ImportSource source);
    bool scanForImport(const QString& query);            // the file search
    bool scanForImport(const QStringList& extensions);   // the find command under the home folder
    // Drop: every item, each scanned in turn and appended.
    void dropItems(const QList<FolderItem>& items);
    // One item, staged and listed at once: the road of books made elsewhere.
    void p_threadItemFound(const DBResourceForImportRef& item);

    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;

    // ---- Import
    void p_doImport(bool selectedOnly);
    // Stop (the overlay's button, Escape): ends the running task.
    void stopTask();
    bool isTaskRunning() const override;
    bool isImporting() const;

    // ---- Rows
    // What a row shows: the title with its formats and languages, the kind
    // icon's name ("multiformat", "mybooks", "mypdf", "mycomics"), whether
    // the "info" icon shows (the item was read), and where the text starts.
    struct RowLook {
        QString text;
        QString iconName;
        bool info = false;
        int textOffset = 0;
    };
    static RowLook rowLookFor(const DBResourceForImport& item, int rowHeight, const std::function<QString(const QString&)>& languageName);
    RowLook rowLook(int row) const;
    std::shared_ptr<DBResourceForImport> itemAt(int row) const;
    // The row of the item of that id in the session; -1 when it is not listed.
    int rowOfId(qint64 id) const { return mRows->rowOfId(id); }
    void p_booksForKey(const QString& key);
    void p_updateReport() override;

    // ---- State, for the window and tests
    AppDatabaseRef sourceDB() const { return mSourceDB; }
    // The session: its finders, staging, database and state.
    ImportScanSession* session() const { return mSession; }
    std::shared_ptr<AppImportDatabase> tempDB() const { return mSession->database(); }
    qint64 selectedCount() const { return mSelectedCount; }
    // The reasons of the last task's problems ("file: reason"), as listed.
    QStringList lastProblems() const { return mLastProblems; }
    bool isClosed() const override { return mClosed; }
    int tasksEnded() const { return mTasksEnded; }
    // Import options for the next import (tests; the preferences otherwise).
    void testOnlySetImportOptions(const ImportTuning& tuning) { mTuning = tuning; }
    AppImportJob* importJob() const { return mImportJob; }

    // The pane's controls, for tests (made once the
    // pane is; none before).
    struct Controls {
        ZNTCoreList* list = nullptr;
        ZNTButtonIconView* importButton = nullptr;
        ZNTButtonIconView* optionsButton = nullptr;
        ZNTButtonIconView* closeButton = nullptr;
        ZNTSearchField* search = nullptr;
        QLabel* report = nullptr;                     // "Total Books: N, ..."
        QLabel* title = nullptr;                      // "Import Books"
        ZNTProgressOpView* progress = nullptr;        // the overlay over the list
        QPushButton* stop = nullptr;                  // the overlay's Stop
        QMenu* importMenu = nullptr;                  // Import's two entries
        ZNTProgressWheel* searchWheel = nullptr;      // the web look-ups' wheel
    };
    Controls controls() const;
    AppBooksBrowserThread* BooksBrowserThread() const { return mSession->browserThread(); }

    // ---- Showing, editing, merging and deleting items (BooksImportViewItems.cpp)
    // The list's own events reach these: a change of the selection and a
    // double click show the first selected item (p_editSelection(false)),
    // Delete removes the selection, selected rows dragged onto a row merge
    // into that row's item.
    //
    // Slides form in at the pane's right while the list narrows to the pane's
    // width less the form's (never below 0); none slides the list back over
    // the whole width. The slide is an animation on the event loop; rows are
    // drawn without icons while it runs; a new slide first ends the running
    // one at its end geometry.
    void p_DisplayView(BookFormShortView* form);
    // Stores the edits of the items shown so far, then hands items to the
    // short form (made and slid in on first use; none or an empty list closes
    // it and slides the list back), then refreshes the report. Items never
    // read are read on a worker first; the form takes the items when they
    // arrive (itemsShown).
    void p_displayBookResource(const QList<std::shared_ptr<DBResourceForImport>>& items);
    // Shows the selection: all, every selected item; else the first selected
    // one. mSelectedCount counts every selected row. Showing changes no item.
    void p_editSelection(bool all) override;
    // Merges the selected items into the item of row (-1: the selection's
    // anchor, the row clicked first): each selected item whose file's format
    // the receiving item lacks gives it its files and fills its empty values;
    // an item in another language (both languages known) joins as translated
    // copies in its own language instead, one of each language and format.
    // Merged items leave the list and the session; the receiving item is
    // stored at once.
    void p_createMergedBook(int row);
    // Removes the selected rows and their items from the session, then closes
    // the form (its pending edits stored first) and refreshes the report.
    void p_deleteSelection();
    // A drag over the list is over row (-1: none): the drop highlight follows.
    void p_dragOverRow(int row);
    // Rows of this list dropped on row (-1: on no row): the highlight goes,
    // and the selection merges into the row's item.
    void p_dropOnRow(int row);
    BookFormShortView* bookForm() const override { return mBookForm; }
    QWidget* bookFormFrame() const { return mBookFormHost; }
    bool isTransitioning() const { return mTransitioning; }
    const QList<std::shared_ptr<DBResourceForImport>>& editingList() const { return mRows->editing(); }
    int lastDragOverRow() const { return int(mmLastDragOverRow); }
    // Whether items handed to the form are still being read.
    bool isLoadingItems() const { return mItemsLoading > 0; }

Q_SIGNALS:
    // The form took the items of the last p_displayBookResource (also when
    // it closed for none).
    void itemsShown();
    // A slide ended at its end geometry.
    void slideFinished();

private:
    void pp_wireItemHandlers();                      // called once the list exists
    void pp_slideStep();
    void pp_finishSlide();
    void pp_showItems(const QList<std::shared_ptr<DBResourceForImport>>& items, bool listsChanged);
    bool pp_listViewportEvent(QEvent* event);        // drags of rows from and onto the list
    int pp_rowAtViewport(const QPoint& position) const;
    QTimer* mSlideTimer = nullptr;
    int mSlideTarget = 0;                            // the list's width at the slide's end
    bool mSlideIn = false;
    quint64 mShowRequest = 0;                        // the last p_displayBookResource with items
    int mItemsLoading = 0;                           // reads of items on the worker, not yet answered
    QPoint mRowPressPosition;                        // a press on a selected row, maybe a drag's start
    int mRowPressRow = -1;
    // The form's frame beside the list: the form scrolls in it when the list
    // is lower than the form's design.
    QPointer<QWidget> mBookFormHost;
    bool mRemovingRows = false;                      // rows leave the list: no selection handling meanwhile
    // ---- end of showing, editing, merging and deleting

public:
    // ---- Options and context menus (BooksImportViewMenus.cpp)
    // The options menu is one entry tree for the pane's life, shown by the
    // Options button; its entries are enabled by tag from the selection
    // (BooksImportMenuRules) each time the report line is updated, and its
    // conversion entry (tag "conversion_anchor") is rebuilt in place. The
    // list's context menu is built for the current row when asked for. A
    // chosen entry goes to the command its tag names:
    //   "editmulti", "merge", "delete", ("convert", extension)   options
    //   the item, a file, ("showurl", address), "import",
    //   "delete", ("convert", extension)                         context
    //   "webcover", "webmeta" (p_webSearch), "searchweb",
    //   "addreview", "editReview", "citationdata_edit",
    //   "pdfmetaextractor"                                       options
    void ZNTButtonOptions_Open();
    void ZNTButtonOptions_Action(const MenuItem* chosen);
    // Fills base with the current row's menu; false (nothing added) when no
    // row carries an item.
    bool ListImport_ConstructContextualMenu(const MenuItemRef& base);
    // True when the entry's command was handled.
    bool ListImport_ContextualMenuAction(const MenuItem& chosen);
    MenuItemRef optionsMenu() const { return mOptionsItems; }
    // The last context menu shown (kept while it is open).
    MenuItemRef contextMenu() const { return mContextItems; }

private:
    void pp_makeMenus();                             // called once the list exists
    void pp_applyOptionsStates();                    // from the report update
    void pp_showContextMenu(const QPoint& inViewport);
    void pp_importCurrentRow();
    void pp_moveCurrentRowOff(qint64 imported);
    MenuItemRef mOptionsItems;
    MenuItemRef mContextItems;
    // ---- end of options and context menus

public:
    // ---- Conversion (ImportConversionStep): the "convert" entries of the
    // options and list menus convert the selected rows into another format;
    // the converted files become new rows. Stop and closing end its run.
    ImportConversionStep* conversion() const { return mConversion; }

private:
    bool showsProgress() const override { return mProgView != nullptr; }
    void setLastProblems(const QStringList& lines) override { mLastProblems = lines; }
    ImportConversionStep* mConversion = nullptr;     // the pane's child (made with the list), gone before the rows
    // ---- end of conversion

public:
    // ---- Web look-ups (ImportWebLookups): the metadata search and its
    // results view, the web-search plugin, the popover editors, the floating
    // reviews panel, the edits those post back (handleNotification) and the
    // article metadata of a PDF page, for the item the form shows. A new
    // selection, Stop and closing end what runs there.
    ImportWebLookups* webLookups() const { return mWeb; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pp_makeControls();
    void pp_eventOpen();
    void pp_eventClose();
    bool pp_importSessionBegin(const ImportRequest& request);
    bool pp_beginWithFolder(ImportSource kind, const FolderItem& folder);
    bool pp_handOver(const ImportRequest::Records& records);
    void pp_placeStopButton();
    void pp_showProgressInfo(const QString& text) override; // a null text: only what is pending
    void pp_progressStep();

    // What the session reports of its scans: the overlay, the rows that
    // go before a scan, the busy state and the end (the rows it staged go
    // to the rows model straight).
    void scanProgress(const ImportScan::Progress& progress) override;
    void scanClearsRows() override;
    void scanStarting() override;
    void scanEnded() override;
    void otherLibraryUnreadable() override;
    void p_handleProgressGUI(bool show, qint64 maximum) override;
    void p_UITaskDone() override;
    void pp_setBusy(bool busy) override;
    bool pp_showProblems(const QString& message);
    // A scan asked: true when it started or was queued; lookedIn names the
    // folder or file it reads (empty for a search).
    bool pp_scanAsked(ImportScanSession::Start start, const QString& lookedIn);
    void pp_sayNothingFound(const QStringList& lookedIn);

    // Import
    void pp_importReport(const AppImportJob::Report& report);
    void pp_importBooksPostProc(const AppImportJob::Outcome& outcome);

    bool pp_paintCell(QPainter& painter, const QSize& size, qint64 row);

    // ---- Closing (i1c): the session's items, database and runs are freed
    // on a worker when the pane goes; rows that leave an open pane go in
    // one removal per run of rows and one write of the session database.
    void pp_releaseSession();
    void pp_removeRowsOf(const QSet<qint64>& ids);

    AppDatabaseRef mSourceDB;
    ImportScanSession* mSession = nullptr;           // the pane's child, made first, gone last of the pieces
    ImportWebLookups* mWeb = nullptr;                // the pane's child (made with the list), gone before the rows
    BookFormShortView* mBookForm = nullptr;
    ImportRows* mRows = nullptr;                     // the list's items and row model (the list's child), gone before the session
    qint64 mSelectedCount = 0;
    bool mTransitioning = false;
    ZNTProgressOpView* mProgView = nullptr;
    qint64 mmLastDragOverRow = -1;

    // The import run: the chosen rows' ids, written before the job starts,
    // read when it has ended.
    struct ImportRun;
    std::unique_ptr<ImportRun> mRun;
    void pp_importBooksAsync(std::unique_ptr<ImportRun> run);
    ImportTuning mTuning;

    QStringList mLastProblems;
    QStringList mScansLookedIn;                      // the scans asked since the list last ended one
    bool mScansTold = false;                         // of them, one listed its refused files
    bool mStopAsked = false;                         // since the last scan asked
    bool mClosed = false;
    bool mInSheet = false;
    QString mPendingInfo;                            // the overlay's next text
    QElapsedTimer mInfoTimer;                        // since the overlay's text last changed
    bool mInfoArmed = false;
    qint64 mPendingSteps = 0;                        // bar steps not shown yet
    int mTasksEnded = 0;
    QPointer<QWidget> mHostWindow;                   // the sheet or window holding the pane

    ZNTControlLocks* mLocks = nullptr;
    TopHeaderView* mTopHeaderView1 = nullptr;
    QLabel* mAppIcon = nullptr;
    QLabel* mLabelBooksImport = nullptr;
    ZNTSearchField* mSearchImportList = nullptr;
    ZNTProgressWheel* mProgressSearch = nullptr;
    ZNTButtonIconView* mButtonOptions = nullptr;
    ZNTButtonIconView* mButtonImport = nullptr;
    ZNTButtonIconView* mButtonClose = nullptr;
    QMenu* mImportMenu = nullptr;
    ZNTCoreList* mListImport = nullptr;
    BottomHeaderView* mBottomHeaderView1 = nullptr;
    QLabel* mLabelListReport = nullptr;
    QPushButton* mStopButton = nullptr;
    AppImportJob* mImportJob = nullptr;
};
