/*
 * Builds the import pane's controls and carries control between the scan session, the row model
 * and the progress overlay. A request enters through display(): records from a web search are
 * staged at once, while other sources become a scan or read that the session starts or queues, as
 * dropped items do. The session reports back through its host callbacks: progress goes to the
 * overlay, and the end goes to p_UITaskDone(), which starts the next queued scan or settles the
 * rows, the alerts and whether the pane stays. mClosed is the shared guard: pp_eventClose() sets
 * it before it stops any task, and the progress and end reports test it. The pieces refer to one
 * another, so the order in which they are made and deleted matters.
 */
#include "ui/import/BooksImportView.h"

#include "base/AppLocalization.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/FirstPolish.h"
#include "core/Overloaded.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/ZNTException.h"
#include "core/ZNTGUIThread.h"
#include "core/gui/PictureUtilities.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportItemBooks.h"
#include "staging/ImportScanSession.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/import/BooksImportRun.h"
#include "ui/import/ImportTexts.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <utility>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace {

// The overlay's text and bar change at most this often.
constexpr int kInfoIntervalMs = 100;

} // namespace

BooksImportView::BooksImportView(const AppDatabaseRef& library, QWidget* parent)
    : ZNTContainerControl(parent), mSourceDB(library)
{
    // pp_makeControls lays the controls out from this size, and their locks then carry the edge
    // distances along when display() resizes the pane.
    resize(800, 520);
    // The session comes before the controls, because the rows model and the conversion step made
    // there are handed mSession.
    mSession = new ImportScanSession(library, *this, this);
    mRun = std::make_unique<ImportRun>();
    pp_makeControls();
    setAcceptDrops(true);
    openOnFirstShow(this, [this] { pp_eventOpen(); });
}

BooksImportView::Controls BooksImportView::controls() const
{
    // The braces fill Controls by position, so this order must stay that of the struct's members.
    // The progress entry is null while no overlay is up.
    return {mListImport, mButtonImport, mButtonOptions, mButtonClose, mSearchImportList, mLabelListReport,
            mLabelBooksImport, mProgView, mStopButton, mImportMenu, mProgressSearch};
}

BooksImportView::~BooksImportView()
{
    // A pane that was closed before it is destroyed has mClosed set already, and this call returns
    // at once. One destroyed while still open has its tasks ended here, before pp_releaseSession
    // takes the data they work on.
    pp_eventClose();
    pp_releaseSession();
    // The pieces report to the pane and the rows read the session: each
    // goes here, before what it points to, rather than among the pane's
    // children once the pane's own part is gone.
    delete std::exchange(mWeb, nullptr);
    delete std::exchange(mConversion, nullptr);
    // The list lets go of the model before the model is deleted, so that it never holds a pointer
    // to a dead one.
    mListImport->setRowModel(nullptr);
    delete std::exchange(mRows, nullptr);
    delete std::exchange(mSession, nullptr);
}

// Freeing a thousand items with their records, an import's books and the
// session database in memory is work for a worker, not for the event loop
// closing the sheet. The rows only drop their references first, so that
// the worker's are the last; nothing of the pane uses them any more (its
// tasks ended in pp_eventClose), and an item still held elsewhere (an open
// form) keeps itself and the database alive wherever it is let go.
void BooksImportView::pp_releaseSession()
{
    // A parcel for the worker. The session's part is a shared_ptr<void>: the pane needs no
    // knowledge of its type, and the pointer still destroys the object with the deleter it was
    // created with.
    struct Leftovers {
        QList<DBResourceForImportRef> items;
        QList<DBResourceForImportRef> editing;
        std::unique_ptr<ImportRun> run;
        std::shared_ptr<void> session;
    };
    auto leftovers = std::make_shared<Leftovers>();
    if (mRows) {
        mListImport->changeHandler = nullptr;        // nothing of the pane runs on the rows' going
        // The editing list is copied before setEditing({}) empties it; the other way round its
        // items could lose their last reference here, on the event loop.
        leftovers->items = mRows->takeHeld();
        leftovers->editing = mRows->editing();
        mRows->setEditing({});
        mRows->clear();
    }
    leftovers->run = std::move(mRun);
    leftovers->session = mSession->release();
    // The parcel is moved into the task, not copied, so this function keeps no reference to it.
    // The reset on the worker is then the one that frees the contents.
    QThreadPool::globalInstance()->start(
        ThreadHandOver::task([leftovers = std::move(leftovers)]() mutable { leftovers.reset(); }));
}

// The order of creation counts: the web look-ups take the Options button, the wheel, the list and
// the rows, and the conversion step takes the session, the rows and the list, so each of these
// must exist first.
void BooksImportView::pp_makeControls()
{
    mLocks = ZNTControlLocks::of(this);
    using L = ZNTControlLocks;
    const int w = width();
    const int h = height();

    mTopHeaderView1 = new TopHeaderView(this);
    mTopHeaderView1->setGeometry(0, 0, w, kHeaderHeight);
    mLocks->setLocks(mTopHeaderView1, L::left | L::top | L::right);

    mAppIcon = new QLabel(this);
    mAppIcon->setGeometry(4, 4, 48, 48);
    mLocks->setLocks(mAppIcon, L::left | L::top);

    mLabelBooksImport = new QLabel(importText(QStringLiteral("Import Books")), this);
    mLabelBooksImport->setGeometry(60, 18, 260, 20);
    QFont titleFont = mLabelBooksImport->font();
    titleFont.setPointSize(14);
    mLabelBooksImport->setFont(titleFont);
    mLabelBooksImport->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLocks->setLocks(mLabelBooksImport, L::left | L::top);

    // From the right: close, import, options, then the wheel and the search field.
    int right = w - 8;
    // right moves leftwards by each control's width plus a gap. With w = 800 it starts at 792,
    // which puts Close at 760, Import at 716, Options at 672, the search field at 464 and the
    // wheel at 442.
    mButtonClose = new ZNTButtonIconView(this);
    mButtonClose->setGeometry(right - 32, 12, 32, 32);
    right -= 32 + 4;
    mButtonImport = new ZNTButtonIconView(this);
    mButtonImport->setGeometry(right - 40, 12, 40, 32);
    right -= 40 + 4;
    mButtonOptions = new ZNTButtonIconView(this);
    mButtonOptions->setGeometry(right - 40, 12, 40, 32);
    right -= 40 + 8;
    mSearchImportList = new ZNTSearchField(this);
    mSearchImportList->setGeometry(right - 200, 17, 200, 22);
    mSearchImportList->live = false;
    mSearchImportList->hide();
    right -= 200 + 6;
    mProgressSearch = new ZNTProgressWheel(this);
    mProgressSearch->setGeometry(right - 16, 20, 16, 16);
    mProgressSearch->hide();
    // The casts give the braced list one element type, which a range-for over pointers to
    // different classes needs.
    for (QWidget* control : {static_cast<QWidget*>(mButtonClose), static_cast<QWidget*>(mButtonImport),
                             static_cast<QWidget*>(mButtonOptions), static_cast<QWidget*>(mSearchImportList),
                             static_cast<QWidget*>(mProgressSearch)})
        mLocks->setLocks(control, L::top | L::right);

    mButtonClose->setStyle(ZNTButtonIconView::kStylePush);
    mButtonClose->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_close"), QStringLiteral("png")));
    mButtonClose->setToolTip(importText(QStringLiteral("Close")));
    mButtonClose->actionHandler = [this](QAction*) { dismiss(); };

    // Import: its menu's two entries.
    mButtonImport->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_add-N"), QStringLiteral("tiff")),
                            ZNTControlDrawing::resourcePicture(QStringLiteral("tb_add-P"), QStringLiteral("tiff")));
    mButtonImport->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    mImportMenu = new QMenu(this);
    mImportMenu->addAction(importText(QStringLiteral("Import")))->setData(QStringLiteral("import"));
    mImportMenu->addAction(importText(QStringLiteral("Import Selection Only")))->setData(QStringLiteral("importselected"));
    mButtonImport->setMenu(mImportMenu);
    // Nothing is listed yet. pp_setBusy, pp_handOver and p_UITaskDone enable the button again from
    // the list's row count.
    mButtonImport->setEnabled(false);
    mButtonImport->actionHandler = [this](QAction* action) {
        if (!action)
            return;
        // The entry is recognised by its data string and not by its label, so a translated label
        // changes nothing.
        const QString tag = action->data().toString();
        if (tag.compare(QLatin1String("import"), Qt::CaseInsensitive) == 0)
            p_doImport(false);
        else if (tag.compare(QLatin1String("importselected"), Qt::CaseInsensitive) == 0)
            p_doImport(true);
    };

    mButtonOptions->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_options"), QStringLiteral("png")));
    mButtonOptions->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    mButtonOptions->setEnabled(false);

    mListImport = new ZNTCoreList(this);
    // The rows model is the list's child, but the destructor deletes it itself, before the session
    // it reads.
    mRows = new ImportRows(mSession, mListImport);
    mListImport->setRowModel(mRows);
    mWeb = new ImportWebLookups({this, mListImport, mButtonOptions, mProgressSearch}, *this, *mRows);
    // The list takes what the header and the bottom bar leave: at a height of 520 that is 520 - 56
    // - 28 = 436.
    mListImport->setGeometry(0, kHeaderHeight, w, h - kHeaderHeight - kBottomHeight);
    mLocks->setLocks(mListImport, L::left | L::top | L::right | L::bottom);
    mListImport->setHeaderHidden(true);
    mListImport->setSelectionType(ZNTCoreList::SelectionType::multiple);
    mListImport->setDefaultRowHeight(kRowHeight);
    mListImport->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mListImport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListImport->setDragEnabled(false);
    mListImport->setDropIndicatorShown(false);
    QFont listFont = mListImport->font();
    listFont.setPointSize(11);
    mListImport->setFont(listFont);
    // The column is tested first, so pp_paintCell is reached for column 0 only.
    mListImport->cellBackgroundPaintHandler = [this](ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column) {
        return column == 0 && pp_paintCell(g.painter, g.size, row);
    };
    // Lets eventFilter see the list's resizes and move the overlay and the Stop button along.
    mListImport->installEventFilter(this);
    pp_wireItemHandlers();
    pp_makeMenus();

    mBottomHeaderView1 = new BottomHeaderView(this);
    mBottomHeaderView1->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    mLocks->setLocks(mBottomHeaderView1, L::left | L::right | L::bottom);
    mLabelListReport = new QLabel(this);
    mLabelListReport->setGeometry(8, h - kBottomHeight + 6, w - 16, 16);
    mLabelListReport->setAlignment(Qt::AlignCenter);
    QFont small = mLabelListReport->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mLabelListReport->setFont(small);
    mLocks->setLocks(mLabelListReport, L::left | L::right | L::bottom);

    // Stop is a child of the pane and not of the overlay or the list, which is why
    // pp_placeStopButton has to map coordinates and p_handleProgressGUI has to show, raise and
    // hide it separately.
    mStopButton = new QPushButton(importText(QStringLiteral("Stop")), this);
    // In a dialog a push button is auto-default otherwise, and Return could then press Stop.
    mStopButton->setAutoDefault(false);
    mStopButton->hide();
    connect(mStopButton, &QPushButton::clicked, this, [this] { stopTask(); });

    for (QWidget* overHeader : {static_cast<QWidget*>(mAppIcon), static_cast<QWidget*>(mLabelBooksImport),
                                static_cast<QWidget*>(mButtonClose), static_cast<QWidget*>(mButtonImport),
                                static_cast<QWidget*>(mButtonOptions), static_cast<QWidget*>(mSearchImportList),
                                static_cast<QWidget*>(mProgressSearch), static_cast<QWidget*>(mLabelListReport)})
        overHeader->raise();

    mSearchImportList->searchHandler = [this] { p_booksForKey(mSearchImportList->text()); };
    // An empty key stands for no search. The first row is selected afterwards, if there is one,
    // and the focus is cleared only when it lies inside this pane, so a field in another window
    // keeps it.
    mSearchImportList->resetHandler = [this] {
        p_booksForKey(QString());
        if (mListImport->count() > 0)
            mListImport->setSelected(0, true);
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    };

    mConversion = new ImportConversionStep(this, *this, *mSession, *mRows, *mListImport);
    mImportJob = new AppImportJob(this);
    // The job reports through these two handlers: the first while it runs, the second once with
    // its outcome.
    mImportJob->reportHandler = [this](const AppImportJob::Report& report) { pp_importReport(report); };
    mImportJob->endedHandler = [this](const AppImportJob::Outcome& outcome) { pp_importBooksPostProc(outcome); };
}

// ---- The session's scans

void BooksImportView::scanClearsRows()
{
    // The flag keeps selection handling quiet while rows go. The rollback puts back the value
    // found here on every way out, so a removal nested in another does not switch handling on too
    // early.
    const QScopedValueRollback<bool> removing(mRemovingRows, true);
    mRows->leaveAll();
}

void BooksImportView::scanStarting()
{
    pp_setBusy(true);
}

void BooksImportView::scanEnded()
{
    // A scan's end takes the general task-end path, which also removes the overlay and starts what
    // is queued.
    p_UITaskDone();
}

void BooksImportView::otherLibraryUnreadable()
{
    if (!mClosed)
        dismiss();
}

// ---- Opening and closing

void BooksImportView::pp_eventOpen()
{
    // Without an icon file the label stays empty and the rest of the opening goes on.
    const FolderItem iconFile = ZNTApplicationLib::ZNTBundledApp::shared().bundleIconFile();
    if (!iconFile.isNull())
        mAppIcon->setPixmap(QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(QImage(iconFile.path()), 48, 48)));
    // Paired with the remove() in pp_eventClose. Both tolerate a missing shell or notification
    // centre.
    if (AppShell* shell = AppShell::instance(); shell && shell->notificationCenter())
        shell->notificationCenter()->add(this);
    mLabelListReport->setText(importText(QStringLiteral("Total Books: ^0, Selected: ^1, Edited: ^2"),
                                         {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
}

void BooksImportView::closeEvent(QCloseEvent* event)
{
    // The tasks end before the base class handles the event. If the pane is deleted on closing,
    // the destructor's own call to pp_eventClose then finds mClosed set.
    pp_eventClose();
    ZNTContainerControl::closeEvent(event);
}

// Every task is stopped and awaited; what an import stored by then is
// recorded and announced, without the pane.
void BooksImportView::pp_eventClose()
{
    if (mClosed)
        return;
    // Set before the stops below, since a task being stopped may still report: scanProgress and
    // p_UITaskDone then return at once instead of touching the overlay or starting a queued scan.
    mClosed = true;
    mSession->close();
    mConversion->pp_stopConversion(true);
    mWeb->pp_cancelArticleAnalysis();
    mWeb->pp_cleanupResultsView();
    if (mImportJob->isRunning())
        mImportJob->finishNow();                     // what went in is recorded and announced
    if (AppShell* shell = AppShell::instance(); shell && shell->notificationCenter())
        shell->notificationCenter()->remove(this);
}

bool BooksImportView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mHostWindow && !mClosed) {
        // While something runs, Escape is taken from the window, because a dialog would otherwise
        // close itself on that key. With nothing running the event passes on and the window reacts
        // as usual.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && (isTaskRunning() || mWeb->isAnalyzingArticle())) {
            stopTask();
            return true;
        }
        // A child widget gets no close event of its own when its window closes, so the pane learns
        // of it here. The event is not consumed, and the window goes on closing.
        if (event->type() == QEvent::Close)
            pp_eventClose();
    }
    if (watched == mListImport && event->type() == QEvent::Resize)
        pp_placeStopButton();
    if (watched == mListImport->viewport() && !mClosed && pp_listViewportEvent(event))
        return true;
    return ZNTContainerControl::eventFilter(watched, event);
}

void BooksImportView::keyPressEvent(QKeyEvent* event)
{
    // The same rule as in eventFilter, for a key that reaches the pane itself. Accepting the event
    // keeps it from travelling on to the parent.
    if (event->key() == Qt::Key_Escape && (isTaskRunning() || mWeb->isAnalyzingArticle())) {
        stopTask();
        event->accept();
        return;
    }
    ZNTContainerControl::keyPressEvent(event);
}

void BooksImportView::dismiss()
{
    // A running import is not cut short from here; stopTask is the way to end it, and the pane can
    // be dismissed afterwards.
    if (mImportJob->isRunning())
        return;
    mSession->stop();
    // A pane in its own sheet closes the sheet; one embedded in a window
    // closes itself and leaves the window open.
    if (mInSheet && mHostWindow && window() == mHostWindow) {
        // The pane is closed through its window: eventFilter sees the window's Close event and
        // runs pp_eventClose.
        mHostWindow->close();
        return;
    }
    close();
}

// Edits posted back by the web look-ups' views and editors.
bool BooksImportView::handleNotification(const QString& name, const QVariant& sender, const QVariant& data)
{
    // mClosed is tested first, so a closed pane does not reach the look-ups.
    return !mClosed && mWeb->applyPostedEdit(name, sender, data);
}

// ---- Display and the session begin

void BooksImportView::display(const ImportRequest& request, QWidget* parent, const QSize& size, bool inSheet)
{
    if (!parent)
        return;
    resize(size.isValid() ? size : parent->size());
    mInSheet = inSheet;
    // The two branches differ in what deletes the pane: embedded, it carries WA_DeleteOnClose
    // itself; in a sheet, the sheet carries it and takes the pane with it.
    if (!inSheet) {
        setParent(parent);
        setAttribute(Qt::WA_DeleteOnClose);
        move(0, 0);
        show();
        mHostWindow = parent->window();
    } else {
        const QString title = importText(QStringLiteral("Import Books"));
        QDialog* sheet = nullptr;
        if (AppShell* shell = AppShell::instance())
            sheet = shell->windowFormCreate(title, this, QColor(Qt::black), parent);
        // Without a shell, or when the shell gives no sheet, the pane makes a sheet of its own, at
        // its own size.
        if (!sheet) {
            auto* own = new PanelUtilsSheetWind(parent);
            own->resize(this->size());
            own->embedView(this);
            ZNTGUIUtilities::colorForLabelsInView(this, QColor(Qt::black));
            sheet = own;
        }
        // Sheets are windows with a title bar here, and the sheet maker leaves the title to us.
        sheet->setWindowTitle(title);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        mHostWindow = sheet;
        // show() returns at once, unlike exec(), so the session can begin below while the sheet is
        // up.
        sheet->show();
    }
    // Installed before the session begins, so that Escape and the window's closing are noticed
    // from the first scan on.
    if (mHostWindow)
        mHostWindow->installEventFilter(this);
    if (!pp_importSessionBegin(request))
        dismiss();
}

bool BooksImportView::pp_importSessionBegin(const ImportRequest& request)
{
    using Where = ImportSource;
    const Where kind = request.kind;
    // A file search finds its own files, whatever source came with it.
    if (kind == Where::SpotlightEBooks || kind == Where::SpotlightPDF || kind == Where::SpotlightComics)
        return scanForImport(AppLocalization::createSpotlightQuery(kind));
    // Each alternative of the source has its own overload: no source begins nothing, a folder goes
    // on by its kind, and records count only for a web search.
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [&](const FolderItem& folder) { return pp_beginWithFolder(kind, folder); },
                          [&](const ImportRequest::Records& records) {
                              return kind == Where::WebSearch && pp_handOver(records);
                          },
                      },
                      request.source);
}

bool BooksImportView::pp_beginWithFolder(ImportSource kind, const FolderItem& folder)
{
    using Where = ImportSource;
    switch (kind) {
    case Where::WebSearch:
        return false;                                // the web search hands over records, never a folder
    case Where::AppLibrary:
        // Anything but Refused counts as begun, so a read that had to be queued answers true as
        // well.
        return mSession->readOtherLibrary(folder) != ImportScanSession::Start::Refused;
    case Where::CalibreFolder:
    case Where::BookPackages:
    case Where::OPFFolder:
        return !folder.isNull() && scanForCalibreImport(folder, kind);
    default:
        // Every remaining kind is scanned as a plain folder or file, with subfolders, and replaces
        // the rows listed instead of adding to them.
        return !folder.isNull() && scanForImport(folder, false, true);
    }
}

// Books handed over as e-book records: one row per record with a title.
bool BooksImportView::pp_handOver(const ImportRequest::Records& records)
{
    // The items are gathered first and staged in one call after the loop, so the early return on a
    // gap leaves both the session and the list untouched.
    QList<DBResourceForImportRef> items;
    for (const ZNTEBookLib::ZNTEBookRef& record : records) {
        if (!record)
            return false;                            // a gap in the records: nothing is listed
        if (const DBResourceForImportRef item = ImportItemBooks::createWithBook(record)) {
            // The record already holds the book's data, so the item is marked as read and does not
            // count among those still to be read.
            item->setLoaded(true);
            items.append(item);
        }
    }
    mRows->append(mSession->stageNow(items));
    mButtonImport->setEnabled(mListImport->count() > 0);
    if (mListImport->count() > 0)
        p_updateReport();
    // False when there was no record or none gave an item; display() then dismisses the pane.
    return mListImport->count() > 0;
}

// ---- Entry points

bool BooksImportView::pp_scanAsked(ImportScanSession::Start start, const QString& lookedIn)
{
    if (start == ImportScanSession::Start::Refused)
        return false;
    // A new request cancels the memory of an earlier Stop, which would otherwise silence the
    // notice that nothing was found.
    mStopAsked = false;
    // A search adds an empty name. pp_sayNothingFound leaves it out of the text, but it makes this
    // list non-empty, so a search without results is announced too.
    mScansLookedIn.append(lookedIn);
    return true;
}

bool BooksImportView::scanForImport(const FolderItem& item, bool append, bool recursive)
{
    return pp_scanAsked(mSession->scanFolder(item, append, recursive), item.name());
}

bool BooksImportView::scanForCalibreImport(const FolderItem& folder, ImportSource source)
{
    // Rows listed stay, those of a scan still running too: a drop made
    // during a scan waits for it, and counting the rows now would miss them.
    return pp_scanAsked(mSession->scanBookFolders(folder, source, true), folder.name());
}

bool BooksImportView::scanForImport(const QString& query)
{
    return pp_scanAsked(mSession->scanQuery(query), QString());
}

bool BooksImportView::scanForImport(const QStringList& extensions)
{
    return pp_scanAsked(mSession->scanExtensions(extensions), QString());
}

void BooksImportView::dropItems(const QList<FolderItem>& items)
{
    // Items that are null or no longer exist are passed over without a message, and the rest still
    // go in.
    for (const FolderItem& item : items) {
        if (item.isNull() || !item.exists())
            continue;
        // The name is matched anywhere and in any case: a folder "My Calibre Books" is read as
        // book folders, while a file "calibre.epub" is scanned like any other file. Both ways
        // append to the rows.
        if (item.isFolder() && item.name().contains(QLatin1String("calibre"), Qt::CaseInsensitive))
            scanForCalibreImport(item, ImportSource::OPFFolder);
        else
            scanForImport(item, true, true);
    }
}

void BooksImportView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void BooksImportView::dropEvent(QDropEvent* event)
{
    // dragEnterEvent accepts any drag with URLs; the choice is made here, where only local files
    // and folders are kept. If none is left, the drop is not accepted.
    QList<FolderItem> items;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            items.append(FolderItem(url.toLocalFile()));
    }
    if (items.isEmpty())
        return;
    event->acceptProposedAction();
    dropItems(items);
}

bool BooksImportView::isTaskRunning() const
{
    return mSession->isBusy();
}

bool BooksImportView::isImporting() const
{
    return mSession->state() == ImportScanSession::State::Importing;
}

// The rows of items leave the list, the items the session.
void BooksImportView::pp_removeRowsOf(const QSet<qint64>& ids)
{
    const QScopedValueRollback<bool> removing(mRemovingRows, true);
    mRows->leaveIds(ids);
}

void BooksImportView::stopTask()
{
    // Set before the stops, so that p_UITaskDone finds it when the stopped scan ends and closes an
    // empty pane without saying that no books were found.
    mStopAsked = true;
    // Every kind of task is told to stop, without asking first which one is running.
    mWeb->pp_cancelArticleAnalysis();
    mSession->stop();
    mImportJob->stop();                              // after the book being stored
    mConversion->pp_stopConversion(false);
}

// ---- Found books

// The scan's progress on the overlay.
void BooksImportView::scanProgress(const ImportScan::Progress& progress)
{
    if (mClosed)
        return;
    std::visit(Overloaded{
                   [&](const ImportScan::Began& began) {
                       // The number of files is not known yet, so the overlay starts with a
                       // maximum of 0; a Counted report brings the real total.
                       p_handleProgressGUI(true, 0);
                       if (mProgView && !began.info.isNull())
                           pp_showProgressInfo(began.info);
                   },
                   [&](const ImportScan::Info& info) {
                       if (mProgView)
                           pp_showProgressInfo(info.text);
                   },
                   [&](const ImportScan::Counted& counted) {
                       if (!mProgView)
                           return;
                       mProgView->updateMaximum(counted.total);
                       mProgView->updateProgress(0);
                       // Steps still pending belong to the time before the total was known. They
                       // are dropped before pp_showProgressInfo runs, which would add them to the
                       // bar just set to 0.
                       mPendingSteps = 0;
                       pp_showProgressInfo(counted.info);
                   },
                   [&](const ImportScan::Stepped& stepped) {
                       if (!mProgView)
                           return;
                       // A step without text moves the bar only and leaves a text that is still
                       // waiting in place.
                       if (!stepped.info.isNull())
                           mPendingInfo = stepped.info;
                       pp_progressStep();
                   },
               },
               progress);
}

void BooksImportView::p_threadItemFound(const DBResourceForImportRef& item)
{
    mRows->append(mSession->stageNow({item}));
}

DBResourceForImportRef BooksImportView::itemAt(int row) const
{
    return mRows->itemAt(row);
}

// ---- Progress overlay and the end of a task

void BooksImportView::p_handleProgressGUI(bool show, qint64 maximum)
{
    if (show) {
        mProgView = new ZNTProgressOpView(maximum, QString(), mListImport);
        // An invalid timer lets the first text of this overlay through without waiting out the
        // interval.
        mInfoTimer.invalidate();
        mPendingInfo = QString();
        mPendingSteps = 0;
        mProgView->setBackColor(QColor(0x55, 0x55, 0x55));
        mProgView->displayCenteredWithin(mListImport);
        mProgView->show();
        pp_placeStopButton();
        mStopButton->show();
        mStopButton->raise();
    } else if (mProgView) {
        // All overlays directly under the list go, not just the one in mProgView, which holds the
        // latest only. deleteLater leaves the deletion to the event loop, so an overlay whose own
        // event led here is not destroyed under its feet.
        for (auto* overlay : mListImport->findChildren<ZNTProgressOpView*>(Qt::FindDirectChildrenOnly)) {
            overlay->close();
            overlay->deleteLater();
        }
        // From here on a delayed update that is still armed finds no overlay and does nothing.
        mProgView = nullptr;
        mStopButton->hide();
        mListImport->viewport()->update();
    }
    // The search field and the report give way to the overlay and return with its end; they follow
    // mProgView and not the show argument.
    const bool overlay = mProgView != nullptr;
    mSearchImportList->setVisible(!overlay);
    mLabelListReport->setVisible(!overlay);
    if (!overlay)
        mSearchImportList->update();
}

// The overlay's text, at most every kInfoIntervalMs (a walk or an import
// reports many books a second; each text repaints the overlay at once).
void BooksImportView::pp_showProgressInfo(const QString& text)
{
    // A null text leaves the pending one alone: the call then only tries to show what has
    // gathered.
    if (!text.isNull())
        mPendingInfo = text;
    // Within the interval nothing is drawn; one delayed call is armed for the time left. With a
    // text shown at 0 ms, one arriving at 30 ms arms a call 70 ms later, and others at 50 and 90
    // ms just replace the pending text, so the last one appears at about 100 ms.
    if (mInfoTimer.isValid() && mInfoTimer.elapsed() < kInfoIntervalMs) {
        if (!mInfoArmed) {
            mInfoArmed = true;
            QTimer::singleShot(kInfoIntervalMs - int(mInfoTimer.elapsed()), this, [this] {
                // Cleared before the call below, so that this call can arm another one if it still
                // falls within the interval.
                mInfoArmed = false;
                if (mProgView && (!mPendingInfo.isNull() || mPendingSteps > 0))
                    pp_showProgressInfo(QString());
            });
        }
        return;
    }
    mInfoTimer.start();
    if (!mProgView)
        return;
    // The label repaints with the next frame (updateInfo would repaint the
    // translucent overlay, and the list under it, at once).
    if (!mPendingInfo.isNull()) {
        mProgView->progInfo()->setText(std::exchange(mPendingInfo, QString()));
        mProgView->update();
    }
    // All steps gathered since the last update go in at once, capped at the maximum: at 40 of 45
    // with 7 pending, the bar goes to 45 and not 47. The exchange resets the count so that no step
    // is added twice.
    if (mPendingSteps > 0)
        mProgView->updateProgress(qMin(mProgView->progressValue() + std::exchange(mPendingSteps, 0),
                                       mProgView->progressMaximum()));
}

// One step of the overlay's bar, shown with its text (the bar repaints at once too).
void BooksImportView::pp_progressStep()
{
    ++mPendingSteps;
    pp_showProgressInfo(QString());
}

void BooksImportView::pp_placeStopButton()
{
    if (!mProgView)
        return;
    mProgView->displayCenteredWithin(mListImport);
    // The overlay's position is relative to the list, the button's to the pane, hence the mapping.
    const QRect overlay(mListImport->mapTo(this, mProgView->pos()), mProgView->size());
    const QSize button = mStopButton->sizeHint().expandedTo(QSize(88, 26));
    // The button is centred under the overlay. An overlay from x = 300 that is 200 wide has its
    // centre at 399, so a button 88 wide starts at 355.
    mStopButton->setGeometry(overlay.center().x() - button.width() / 2, overlay.bottom() + 8, button.width(),
                             button.height());
}

void BooksImportView::pp_setBusy(bool busy)
{
    // Only the viewport is disabled. The overlay is a child of the list itself, and disabling the
    // list would disable the overlay with it.
    mListImport->viewport()->setEnabled(!busy);
    mListImport->setFocusPolicy(busy ? Qt::NoFocus : Qt::StrongFocus);
    mButtonImport->setEnabled(!busy && mListImport->count() > 0);
    // Options is only ever switched off here, because its state when idle depends on the selection
    // and not on the row count.
    if (busy)
        mButtonOptions->setEnabled(false);
}

void BooksImportView::p_UITaskDone()
{
    if (mClosed)
        return;
    // Comes before the row counts below, which decide whether Import is enabled and whether the
    // pane closes.
    mSession->flushFound();
    p_handleProgressGUI(false, 0);
    if (mProgressSearch->isVisible())
        mProgressSearch->hide();
    pp_setBusy(false);
    ++mTasksEnded;
    // Items dropped together wait in the queue: their problems gather in
    // the staging and are shown once, when the last of them has ended.
    if (mSession->hasQueued() && mSession->startNextQueued())
        return;
    // The rows and their totals first: the alert stands over them.
    mButtonImport->setEnabled(mListImport->count() > 0);
    // From here on the enabled Import button stands for a list that has rows.
    if (mButtonImport->isEnabled()) {
        mListImport->viewport()->update();
        p_updateReport();
    }
    const QPointer<BooksImportView> alive(this);
    if (pp_showProblems(importText(QStringLiteral("Some files were not added to the list."))))
        mScansTold = true;
    if (!alive || mClosed)
        return;
    // Both notes are taken and reset in one go, so the next scan starts with a clean account even
    // when the pane stays open.
    const QStringList lookedIn = std::exchange(mScansLookedIn, {});
    const bool told = std::exchange(mScansTold, false);
    if (mButtonImport->isEnabled())
        return;
    // Scans that listed nothing and said nothing (no file refused, no stop
    // asked) say so before the pane goes.
    if (!lookedIn.isEmpty() && !told && !mStopAsked) {
        // The pane may be closed or deleted by the time the alert returns, so the pointer is
        // checked before mClosed is read.
        const QPointer<BooksImportView> self(this);
        pp_sayNothingFound(lookedIn);
        if (!self || mClosed)
            return;
    }
    dismiss();
}

void BooksImportView::pp_sayNothingFound(const QStringList& lookedIn)
{
    // Names are quoted, and empty or repeated ones dropped: two folders called "Comics" and a
    // search give a single “Comics”. With no name left the alert carries no explanation.
    QStringList names;
    for (const QString& name : lookedIn)
        if (!name.isEmpty() && !names.contains(name))
            names.append(QString(QChar(0x201C)) + name + QChar(0x201D));
    const QString explanation =
        names.isEmpty() ? QString()
                        : importText(QStringLiteral("^0 holds no book of a format this program imports."),
                                     {names.join(QStringLiteral(", "))});
    ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(QStringLiteral("No books were found."),
                                                                    explanation, QString(), nullptr);
}

// The problems of the task, listed once; true when there were any.
bool BooksImportView::pp_showProblems(const QString& message)
{
    const QList<AppImportProblem> problems = mSession->staging()->takeProblems();
    if (problems.isEmpty())
        return false;
    QStringList lines;
    for (const AppImportProblem& problem : problems)
        lines.append(problem.path + QStringLiteral(": ") + problem.reason);
    // Kept before the report goes out, so that lastProblems() already answers with these lines
    // while it is being shown.
    mLastProblems = lines;
    ErrorReport report{0, message, QStringLiteral("BooksImportView")};
    report.explanation = lines.join(QLatin1Char('\n'));
    reportError(report);
    return true;
}
