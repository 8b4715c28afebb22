#pragma once
// WebServiceBrowserView: the cloud import browser. A library window asks
// the cloud storage for a signed-in Dropbox or Google Drive session, makes
// one browser with its library and calls displayInSheet: the browser lists
// every file of the account as a staged row (DBResourceForImport in its own
// AppImportDatabase), lets the person filter, search, edit, merge and
// delete the rows, and downloads the chosen files and imports them.
//
// Layout (designed 1078 x 616, following its sheet): a 51-high header (the
// service icon, "Import Books from ^0 Storage", the search field, Options,
// Import, Close), the account and space lines, the list, and a 28-high bar
// with "Total Books: N, Selected: S, Edited: E".
//
// Nothing waits on the event loop. The sheet shows at once with the
// placeholders; the account and the listing come from a worker, the
// listing page by page (each page's files staged in one transaction and
// appended, folders left out). The remote search (Return with Alt), the
// remote deletion (Delete in a menu with Alt, after a confirmation) and the
// downloads run on workers too. Closing cancels whatever runs (the session
// ends its request at once) and never waits for it.
//
// Rows: the title, then in brackets the extension of a single file in
// capitals and the size the store gave ("na" without one), after a 22 x 22
// kind icon: "mycollection" (several files), "mypdf", "mycomics",
// "mybooks" (e-books) or "mytext".
//
// Import (the Import button: the selected rows; the row menu's Import: one
// row): the import job reads the rows by downloading each remote file of
// each row into "<library>/Downloads" (a free name beside a taken one, so
// two remote files of one name stay two), and hands each row's book over
// as its files came: the job sets aside the possible duplicates for the
// duplicates manager and stores the rest with the preference copyFiles
// (off: the books name their files in Downloads), the books downloaded so
// far while the next ones download, in the rows' order.
// The downloads take the session's transfer (resumes, validators, limits);
// with copyFiles on they are stages of the library's synced copies and are
// not synced themselves (FileSaver::Durability::Staged), with it off they
// are the books' files and are.
// Stop ends the current download at once; the books downloaded so far are
// imported. Rows whose file could not be found, downloaded or stored are
// listed once at the end and stay; the browser closes when every chosen row
// went in (or to the duplicates manager).
//
// Event-loop thread only; Qt owns the browser through its sheet.

#include "library/AppDatabaseRef.h"
#include "platform/gui/ZNTContainerControl.h"
#include "services/import/AppImportJob.h"
#include "staging/AppImportDatabase.h"
#include "staging/DBResourceForImport.h"
#include "ui/import/ImportTuning.h"
#include "ui/shared/MenuItem.h"
#include "webservices/core/ZNTWSSessionCore.h"

#include <QPointer>
#include <QSet>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>

class AppImportStaging;
class BookFormShortView;
class BottomHeaderView;
class QLabel;
class QPushButton;
class QTimer;
class TopHeaderView;
class ZNTButtonIconView;
class ZNTControlLocks;
class ZNTCoreList;
class ZNTProgressOpView;
class ZNTSearchField;

class WebServiceBrowserView : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{1078, 616};
    static constexpr int kRowHeight = 24;
    struct Worker;                                   // one run on a thread of its own (WebServiceBrowserWorker.h)

    explicit WebServiceBrowserView(const AppDatabaseRef& library, QWidget* parent = nullptr);
    ~WebServiceBrowserView() override;

    // Sizes the browser (an invalid size: the parent's), puts it into a
    // window-modal sheet over parent and shows it, then takes session.
    // Nothing without a session or a parent.
    void displayInSheet(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session, QWidget* parent, const QSize& size);
    // Posts "importcloudViewClosed" and closes the sheet (in a library
    // window: the browser alone). Whatever runs is cancelled.
    void dismiss();

    ZNTWebServicesCoreLib::ZNTWSSessionCoreRef currentSession() const { return mActiveSession; }
    // Only a signed-in Dropbox or Google Drive session is kept (none
    // otherwise); the header and the list follow.
    void setCurrentSession(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session);

    // ---- The list
    // What a row shows.
    struct RowLook {
        QString text;
        QString iconName;
        int textOffset = 0;                          // where the text starts: past the icon
    };
    static RowLook rowLookFor(const DBResourceForImport& item, int rowHeight);
    // The size part of a row's first cloud entry; "na" when it has none.
    static QString remoteLengthOf(const DBResourceForImport& item);
    DBResourceForImportRef itemAt(int row) const;
    // Stores the form's edits, then lists the staged rows matching key
    // (every row for the empty key), without asking the store.
    void p_booksForKey(const QString& key);
    // The search field's Return: a filter, or with Alt a search of the store.
    void search(const QString& text);
    void resetSearch();
    // Writes the edits of the rows the form shows; true when one was
    // written. A row whose edit cannot be written stays in edit mode and is
    // reported.
    bool p_checkForChanges();
    void p_updateReport();
    // The selected rows leave the list and the staging database; with
    // remote, their files are also deleted from the store after a
    // confirmation (on a worker; failures reported once by name).
    void p_deleteSelection(bool remote);
    // Merges the selected rows into the first selected one.
    void p_mergeSelection();
    // ---- The form
    void p_editSelection(bool all);
    void p_displayBookResource(const QList<DBResourceForImportRef>& items);
    // ---- Import
    // The selected rows, or one row (the row menu).
    void p_doImport();
    void p_doImportRow(int row);
    // Stop (the overlay's button, Escape): the download under way ends.
    void stopTask();

    // The Google Drive query of a remote search for text: title+contains+
    // the text quoted, "\" and "'" escaped, the rest percent-encoded.
    static QString driveTitleQuery(const QString& text);

    // ---- State, for the window and tests
    bool isClosed() const { return mClosed; }
    bool isListing() const { return mListing; }
    bool isBusy() const;                             // a search, a deletion or an import runs
    // The last worker's end (set on the worker as it returns).
    bool workerEnded() const;
    qint64 selectedCount() const { return mSelectedCount; }
    qint64 editedCount() const { return mEdited.size(); }
    QStringList lastProblems() const { return mLastProblems; }
    bool isDownloading() const;                      // an import's downloads under way
    int tasksEnded() const { return mTasksEnded; }
    std::shared_ptr<AppImportDatabase> tempDB() const { return mTempDB; }
    BookFormShortView* bookForm() const { return mBookForm; }
    QWidget* bookFormFrame() const { return mBookFormHost; }
    const QList<DBResourceForImportRef>& editingList() const { return mEditingList; }
    MenuItemRef optionsMenu() const { return mOptionsItems; }
    // The row menu of the current row (what the list's context menu shows).
    MenuItemRef rowMenu();
    bool rowMenuAction(const MenuItem& chosen);
    bool optionsMenuAction(const MenuItem& chosen);
    // Import options for the next import (tests; the preferences otherwise).
    void testOnlySetImportOptions(const ImportTuning& tuning) { mTuning = tuning; }
    AppImportJob* importJob() const { return mImportJob; }

    ZNTCoreList* ListBrowser() const { return mListBrowser; }
    ZNTSearchField* ZNTSearchImportList() const { return mSearchImportList; }
    ZNTButtonIconView* ZNTButtonImport() const { return mButtonImport; }
    ZNTButtonIconView* ZNTButtonOptions() const { return mButtonOptions; }
    ZNTButtonIconView* ZNTButtonClose() const { return mButtonClose; }
    QLabel* AppIcon() const { return mAppIcon; }
    QLabel* LabelBooksImport() const { return mLabelBooksImport; }
    QLabel* LabelAccountName() const { return mLabelAccountName; }
    QLabel* LabelBytes() const { return mLabelBytes; }
    QLabel* LabelListReport() const { return mLabelListReport; }
    ZNTProgressOpView* progressView() const { return mProgView; }
    QPushButton* stopButton() const { return mStopButton; }

Q_SIGNALS:
    void listingEnded();                             // the last page staged
    void taskEnded();                                // a search, deletion or import ended

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ImportRun;

    void pp_makeControls();
    void pp_sessionChanged();
    void pp_startListing();
    void pp_stagePage(quint64 generation, QList<DBResourceForImportRef> items, bool last);
    // On a worker: each page's files staged and listed on the event loop
    // (false stops the listing once the worker is cancelled); then the end,
    // with why the session ended the listing early (empty: it did not).
    static std::function<bool(const QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef>&)>
    pp_pageHandler(Worker& worker, QPointer<WebServiceBrowserView> self, quint64 generation);
    static void pp_listingEnd(Worker& worker, QPointer<WebServiceBrowserView> self, quint64 generation,
                              const QString& endedEarly);
    void pp_drainPending();
    void pp_appendRows(const QList<DBResourceForImportRef>& items);
    void pp_removeRows(QList<int> rows);
    bool pp_paintCell(QPainter& painter, const QSize& size, qint64 row);
    void pp_cancelWorker();
    void pp_startWorker(std::function<void(Worker&)> body);
    void pp_remoteSearch(const QString& text);
    void pp_remoteDelete(const QList<DBResourceForImportRef>& items);
    void pp_showProgress(bool show);
    void pp_showStoring();                           // the overlay's text once the downloads ended
    void pp_setBusy(bool busy);
    void pp_startImport(QList<DBResourceForImportRef> items, bool oneRow);
    void pp_importEnded(const AppImportJob::Outcome& outcome);
    void pp_slideStep();
    void pp_showContextMenu(const QPoint& inViewport);
    void pp_taskDone();

    ZNTWebServicesCoreLib::ZNTWSSessionCoreRef mActiveSession;
    AppDatabaseRef mSourceDB;
    std::shared_ptr<AppImportDatabase> mTempDB;
    std::unique_ptr<AppImportStaging> mStaging;
    BookFormShortView* mBookForm = nullptr;
    QPointer<QWidget> mBookFormHost;
    QList<DBResourceForImportRef> mEditingList;
    QSet<QString> mEdited;                           // uids of rows whose edits were written
    qint64 mSelectedCount = 0;
    QStringList mLastProblems;
    int mTasksEnded = 0;
    bool mClosed = false;
    bool mListing = false;
    bool mBusy = false;
    bool mRemovingRows = false;
    quint64 mListGeneration = 0;                     // pages of an older listing or search are dropped
    std::shared_ptr<Worker> mWorker;                 // the last worker started
    QList<DBResourceForImportRef> mPending;          // files of the listing not staged yet
    quint64 mPendingGeneration = 0;
    bool mPendingLast = false;                       // the listing's last page came
    bool mDrainArmed = false;
    std::unique_ptr<ImportRun> mImport;
    ImportTuning mTuning;
    QPointer<QWidget> mHostWindow;
    QTimer* mSlideTimer = nullptr;
    int mSlideTarget = 0;
    bool mSlideIn = false;

    ZNTControlLocks* mLocks = nullptr;
    TopHeaderView* mTopHeaderView1 = nullptr;
    ZNTSearchField* mSearchImportList = nullptr;
    QLabel* mAppIcon = nullptr;
    QLabel* mLabelBooksImport = nullptr;
    ZNTButtonIconView* mButtonClose = nullptr;
    ZNTButtonIconView* mButtonImport = nullptr;
    ZNTButtonIconView* mButtonOptions = nullptr;
    BottomHeaderView* mBottomHeaderView1 = nullptr;
    ZNTCoreList* mListBrowser = nullptr;
    QLabel* mLabelAccountName = nullptr;
    QLabel* mLabelBytes = nullptr;
    QLabel* mLabelListReport = nullptr;
    ZNTProgressOpView* mProgView = nullptr;
    QPushButton* mStopButton = nullptr;
    MenuItemRef mOptionsItems;
    MenuItemRef mRowItems;
    AppImportJob* mImportJob = nullptr;
};
