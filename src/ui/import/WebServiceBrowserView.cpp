// The cloud import browser: its controls, the header and the listing from
// the session (on a worker, page by page), the rows and their painting, the
// filter and the remote search, the menus, the deletion and the short form.
// The import is WebServiceBrowserImport.cpp.
#include "ui/import/WebServiceBrowserView.h"
#include "ui/import/WebServiceBrowserImportRun.h"
#include "model/book/AppBookKinds.h"
#include "staging/ImportCloudItem.h"

#include "core/ErrorReport.h"
#include "core/WorkerCall.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBook.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "staging/AppImportStaging.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/import/BookFormShortView.h"
#include "ui/import/ImportTexts.h"
#include "ui/import/ImportViewShared.h"
#include "ui/import/WebServiceBrowserWorker.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

using ZNTWebServicesCoreLib::ZNTWSFolderitemRef;
using ZNTWebServicesCoreLib::ZNTWSSessionCoreRef;

namespace {

constexpr int kHeaderHeight = 51;
constexpr int kBottomHeight = 28;
// Pixels the list's width changes by on each timer tick while the short form comes in or goes out.
constexpr int kBrowserSlideStep = 50;

// Menu tags are variants holding either a text key or a book object, so a tag that is not text
// answers false here instead of being turned into a string and compared.
bool browserTagIs(const QVariant& tag, const char* key)
{
    return variantIsText(tag) && tag.toString().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// Mebibytes with one decimal.
QString browserMegabytes(quint64 bytes)
{
    // 1572864 bytes give "1.5". The arithmetic is in double, so part of a mebibyte is not cut off
    // before the rounding to one decimal.
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1);
}

} // namespace

// ---- Building

WebServiceBrowserView::WebServiceBrowserView(const AppDatabaseRef& library, QWidget* parent)
    : ZNTContainerControl(parent)
{
    resize(kDesignSize);
    // The scratch database comes first because the staging object is built on it. The library is
    // kept in mSourceDB when it is valid; otherwise mSourceDB stays null, and p_updateReport then
    // leaves the Import button disabled while browsing and editing go on.
    mTempDB = AppImportDatabase::create();
    if (library && library->isValid())
        mSourceDB = library;
    mStaging = std::make_unique<AppImportStaging>(mTempDB, QString());
    pp_makeControls();
    // The library's value lists come from a worker.
    if (mSourceDB && !mSourceDB->rootFolder().isNull()) {
        // The folder is copied into the worker's lambda, which opens a reader of its own, so the
        // lists are read without touching mSourceDB from another thread. With no reader, empty
        // lists come back. By the time the result arrives the view may have been closed, hence the
        // mClosed test.
        const FolderItem folder = mSourceDB->rootFolder();
        runOnWorker(
            this,
            [folder] {
                const auto reader = AppLibraryReaders::openReader(folder);
                return reader ? AppImportDatabase::readLibraryLists(*reader) : AppImportDatabase::LibraryLists();
            },
            [this](AppImportDatabase::LibraryLists lists) {
                if (mTempDB && !mClosed)
                    mTempDB->initLists(lists);
            });
    }
}

// The list is a child widget, so QWidget destroys it after this body has run and the members are
// gone. Its changeHandler captures this, and a selection change during that teardown would run on
// a half destroyed view; clearing the handler prevents it.
WebServiceBrowserView::~WebServiceBrowserView()
{
    mClosed = true;
    pp_cancelWorker();
    if (mImportJob && mImportJob->isRunning())
        mImportJob->release();
    if (mListBrowser)
        mListBrowser->changeHandler = nullptr;
}

void WebServiceBrowserView::pp_makeControls()
{
    mLocks = ZNTControlLocks::of(this);
    using L = ZNTControlLocks;
    const int w = kDesignSize.width();

    mTopHeaderView1 = new TopHeaderView(this);
    mTopHeaderView1->setGeometry(0, 0, w, kHeaderHeight);
    mLocks->setLocks(mTopHeaderView1, L::left | L::top | L::right);

    mSearchImportList = new ZNTSearchField(this);
    mSearchImportList->setGeometry(772, 14, 178, 22);
    mSearchImportList->live = false;
    mSearchImportList->setToolTip(importText(QStringLiteral("Press Option Key to perform a search on remote archive")));
    mLocks->setLocks(mSearchImportList, L::top | L::right);

    mAppIcon = new QLabel(this);
    mAppIcon->setGeometry(6, 9, 32, 32);
    mAppIcon->setPixmap(QPixmap::fromImage(
        ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(QStringLiteral("Folvane")), 32, 32)));
    mLocks->setLocks(mAppIcon, L::left | L::top);

    mLabelBooksImport = new QLabel(importText(QStringLiteral("Import Books")), this);
    mLabelBooksImport->setGeometry(49, 15, 434, 20);
    mLabelBooksImport->setStyleSheet(QStringLiteral("color: black"));
    mLocks->setLocks(mLabelBooksImport, L::left | L::top);

    mButtonClose = new ZNTButtonIconView(this);
    mButtonClose->setGeometry(1040, 9, 32, 32);
    mButtonClose->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_close"), QStringLiteral("png")));
    mButtonClose->setToolTip(importText(QStringLiteral("Close")));
    mButtonClose->actionHandler = [this](QAction*) { dismiss(); };

    mButtonImport = new ZNTButtonIconView(this);
    mButtonImport->setGeometry(1001, 9, 32, 32);
    mButtonImport->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_add-N"), QStringLiteral("tiff")),
                            ZNTControlDrawing::resourcePicture(QStringLiteral("tb_add-P"), QStringLiteral("tiff")));
    mButtonImport->setToolTip(importText(QStringLiteral("Import")));
    mButtonImport->setEnabled(false);
    mButtonImport->actionHandler = [this](QAction*) { runGuarded(QStringLiteral("cloud import"), [this] { p_doImport(); }); };

    mButtonOptions = new ZNTButtonIconView(this);
    mButtonOptions->setGeometry(962, 9, 32, 32);
    mButtonOptions->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_options"), QStringLiteral("png")));
    mButtonOptions->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    mButtonOptions->setEnabled(false);
    for (QWidget* control : {static_cast<QWidget*>(mButtonClose), static_cast<QWidget*>(mButtonImport),
                             static_cast<QWidget*>(mButtonOptions)})
        mLocks->setLocks(control, L::top | L::right);

    mBottomHeaderView1 = new BottomHeaderView(this);
    mBottomHeaderView1->setGeometry(0, kDesignSize.height() - kBottomHeight, w, kBottomHeight);
    mLocks->setLocks(mBottomHeaderView1, L::left | L::right | L::bottom);

    mListBrowser = new ZNTCoreList(this);
    mListBrowser->setGeometry(0, 86, 1077, 503);
    mLocks->setLocks(mListBrowser, L::left | L::top | L::right | L::bottom);
    mListBrowser->setHeaderHidden(true);
    mListBrowser->setSelectionType(ZNTCoreList::SelectionType::multiple);
    mListBrowser->setDefaultRowHeight(kRowHeight);
    mListBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mListBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListBrowser->setDragEnabled(false);
    // The return value tells the list whether the cell was painted here. Columns other than the
    // first, and rows without an item, answer false.
    mListBrowser->cellBackgroundPaintHandler = [this](ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column) {
        return column == 0 && pp_paintCell(g.painter, g.size, row);
    };
    // Opens the active row in the short form. While pp_removeRows is at work the row numbers are
    // shifting, so the handler stays quiet then; the methods that remove rows bring the form and
    // the counts up to date themselves afterwards.
    mListBrowser->changeHandler = [this] {
        if (!mRemovingRows)
            p_editSelection(false);
    };
    // Refreshes the report when the number of selected rows differs from the last one known.
    // Comparing with mSelectedCount also spares a second refresh when p_editSelection has already
    // recorded the new number.
    mListBrowser->selectionChangeHandler = [this] {
        if (mRemovingRows || mSelectedCount == mListBrowser->selectedCount())
            return;
        mSelectedCount = mListBrowser->selectedCount();
        p_updateReport();
    };
    // The Delete key passes false and so touches the list alone. Deleting from the service as well
    // is reached through the menus, with the Option key down.
    mListBrowser->keyActionDeleteHandler = [this] { p_deleteSelection(false); };
    mListBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mListBrowser, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        runGuarded(QStringLiteral("cloud list menu"), [&] { pp_showContextMenu(position); });
    });

    const auto whiteBold = [](QLabel* label) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: white"));
    };
    mLabelAccountName = new QLabel(this);
    mLabelAccountName->setGeometry(6, 63, 263, 16);
    whiteBold(mLabelAccountName);
    mLocks->setLocks(mLabelAccountName, L::left | L::top);
    mLabelBytes = new QLabel(this);
    mLabelBytes->setGeometry(737, 63, 331, 16);
    mLabelBytes->setAlignment(Qt::AlignCenter);
    whiteBold(mLabelBytes);
    mLocks->setLocks(mLabelBytes, L::top | L::right);

    mLabelListReport = new QLabel(this);
    mLabelListReport->setGeometry(6, 593, 1058, 14);
    QFont small = mLabelListReport->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mLabelListReport->setFont(small);
    mLabelListReport->setStyleSheet(QStringLiteral("color: black"));
    mLocks->setLocks(mLabelListReport, L::left | L::right | L::bottom);

    // These controls and the header bars are siblings, so stacking order alone decides which is
    // seen and clicked. Raising them keeps them above the bars they sit on.
    for (QWidget* over : {static_cast<QWidget*>(mSearchImportList), static_cast<QWidget*>(mAppIcon),
                          static_cast<QWidget*>(mLabelBooksImport), static_cast<QWidget*>(mButtonClose),
                          static_cast<QWidget*>(mButtonImport), static_cast<QWidget*>(mButtonOptions),
                          static_cast<QWidget*>(mLabelListReport)})
        over->raise();

    mSearchImportList->searchHandler = [this] {
        runGuarded(QStringLiteral("cloud search"), [this] { search(mSearchImportList->text()); });
    };
    mSearchImportList->resetHandler = [this] { resetSearch(); };

    // The options menu, built once.
    mOptionsItems = MenuItem::create(QString());
    // The texts passed here become the entries' tags, and optionsMenuAction picks the action by
    // comparing them. A changed tag has to be changed there too, and for "merge" also in
    // p_updateReport, which looks that entry up to enable it.
    mOptionsItems->append(AppMenuResources::menuEditBook(QStringLiteral("editmulti")));
    mOptionsItems->append(
        MenuItem::create(importText(QStringLiteral("Merge Selection In A Single Book")), QStringLiteral("merge")));
    mOptionsItems->append(MenuItem::separator());
    mOptionsItems->append(AppMenuResources::menuDelete(QStringLiteral("delete")));
    mOptionsItems->append(MenuItem::separator());
    mButtonOptions->setMenu(mOptionsItems->menu());
    mButtonOptions->actionHandler = [this](QAction* chosen) {
        runGuarded(QStringLiteral("cloud options"), [&] {
            if (const MenuItem* entry = importMenuEntryOf(mOptionsItems, chosen))
                optionsMenuAction(*entry);
        });
    };

    mStopButton = new QPushButton(importText(QStringLiteral("Stop")), this);
    mStopButton->setAutoDefault(false);
    mStopButton->hide();
    connect(mStopButton, &QPushButton::clicked, this, [this] { stopTask(); });

    // One timer serves both directions of the slide. pp_slideStep reads mSlideIn and mSlideTarget
    // on each tick, so whoever starts the timer has to set these two first, or a slide under way
    // would go on to the old target.
    mSlideTimer = new QTimer(this);
    mSlideTimer->setTimerType(Qt::PreciseTimer);
    mSlideTimer->setInterval(1);
    connect(mSlideTimer, &QTimer::timeout, this, [this] { pp_slideStep(); });

    mImportJob = new AppImportJob(this);
    mImportJob->reportHandler = [this](const AppImportJob::Report&) {};
    mImportJob->endedHandler = [this](const AppImportJob::Outcome& outcome) { pp_importEnded(outcome); };

    mLabelAccountName->setText(importText(QStringLiteral("User Name: ^0"), {QStringLiteral("--")}));
    mLabelBytes->setText(
        importText(QStringLiteral("Free Bytes/Total Bytes (MB): ^0/^1"), {QStringLiteral("0.0"), QStringLiteral("0.0")}));
    // Has to stay at the end: it reads the list, the report label and both buttons, and isBusy()
    // goes through mImportJob, which is created just above.
    p_updateReport();
}

void WebServiceBrowserView::paintEvent(QPaintEvent*)
{
    // Static, so the picture is looked up once for the process and shared by later views. If that
    // lookup gives a null image it stays null, and the grey fill is used from then on.
    static const QImage backdrop = ZNTControlDrawing::resourcePicture(QStringLiteral("bookFormBck"), QStringLiteral("jpg"));
    QPainter painter(this);
    if (backdrop.isNull())
        painter.fillRect(rect(), QColor(0x55, 0x55, 0x55));
    else
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(backdrop));
}

// ---- Sheet and closing

void WebServiceBrowserView::displayInSheet(const ZNTWSSessionCoreRef& session, QWidget* parent, const QSize& size)
{
    // Without a session or a parent nothing is shown and no error is raised. An invalid size means
    // the parent's size; the view is resized before the sheet is made, because the sheet takes its
    // own size from the view.
    if (!session || !parent)
        return;
    resize(size.isValid() ? size : parent->size());
    auto* sheet = new PanelUtilsSheetWind(parent);
    sheet->resize(this->size());
    sheet->embedView(this);
    sheet->setWindowTitle(importText(QStringLiteral("Import Books")));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    mHostWindow = sheet;
    // The filter is in place before the sheet is shown, so a close by the window manager reaches
    // eventFilter from the start. The session is set last: that starts the listing, whose rows
    // then arrive in a sheet already on screen.
    sheet->installEventFilter(this);
    sheet->show();
    setCurrentSession(session);
}

// The notification goes out while the view is still whole, and an import under way is asked to
// stop. mClosed is set before the sheet is closed on purpose: eventFilter sees that close too, and
// with mClosed still false it would refuse it while an import is ending. A second call returns at
// the first test.
void WebServiceBrowserView::dismiss()
{
    if (mClosed)
        return;
    if (AppShell* shell = AppShell::instance(); shell && shell->notificationCenter())
        shell->notificationCenter()->notify(QStringLiteral("importcloudViewClosed"), QVariant::fromValue(static_cast<QObject*>(this)));
    if (mImportJob->isRunning())
        stopTask();                                  // the download under way ends; what came is stored
    mClosed = true;
    pp_cancelWorker();
    // The sheet is closed when the view still sits in it; in another window, or standing alone,
    // the view closes itself.
    if (mHostWindow && window() == mHostWindow) {
        mHostWindow->close();
        return;
    }
    close();
}

void WebServiceBrowserView::closeEvent(QCloseEvent* event)
{
    mClosed = true;
    pp_cancelWorker();
    ZNTContainerControl::closeEvent(event);
}

bool WebServiceBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet closed by its window (Escape, the window manager).
    if (watched == mHostWindow && event->type() == QEvent::Close && !mClosed) {
        // While an import is held in mImport the first close just asks it to stop and leaves the
        // sheet open; closing again once it has ended goes through. A search or a remote deletion
        // does not hold the sheet back: it is cancelled below.
        if (isBusy() && mImport) {
            stopTask();
            event->ignore();
            return true;
        }
        mClosed = true;
        pp_cancelWorker();
    }
    return ZNTContainerControl::eventFilter(watched, event);
}

void WebServiceBrowserView::keyPressEvent(QKeyEvent* event)
{
    // Escape during a task stops the task, and the event is accepted here so that it does not
    // travel on to the sheet and close it.
    if (event->key() == Qt::Key_Escape && isBusy()) {
        stopTask();
        event->accept();
        return;
    }
    ZNTContainerControl::keyPressEvent(event);
}

// ---- Workers

bool WebServiceBrowserView::isBusy() const
{
    // mBusy covers remote searches and remote deletions, the job covers imports. The first listing
    // is not counted (it sets mListing instead), so rows can be selected, edited and filtered
    // while more are still coming in.
    return mBusy || mImportJob->isRunning();
}

bool WebServiceBrowserView::workerEnded() const
{
    return !mWorker || mWorker->ended.load();
}

// One worker at a time: the previous one is told to stop before its place is taken. Cancelling
// does not recall what it has already posted, which is why a new listing or search also raises
// mListGeneration before it comes here.
void WebServiceBrowserView::pp_startWorker(std::function<void(Worker&)> body)
{
    if (mWorker)
        mWorker->cancel();
    mWorker = BrowserWorker::start(mActiveSession, std::move(body));
}

void WebServiceBrowserView::pp_cancelWorker()
{
    if (mWorker)
        mWorker->cancel();
    ++mListGeneration;                               // pages still on their way are dropped
    mListing = false;
}

// ---- Session, header and listing

void WebServiceBrowserView::setCurrentSession(const ZNTWSSessionCoreRef& session)
{
    // A session that is null, not signed in, or neither Dropbox nor Drive is kept as null. The
    // header then shows its placeholders and no listing starts. An accepted session lists from the
    // beginning, even when it is the same one as before.
    const bool accepted = session && session->isAuthenticated() && (BrowserWorker::dropbox(session) || BrowserWorker::drive(session));
    mActiveSession = accepted ? session : nullptr;
    pp_sessionChanged();
}

void WebServiceBrowserView::pp_sessionChanged()
{
    const QString noName = importText(QStringLiteral("User Name: ^0"), {QStringLiteral("--")});
    const QString noSpace =
        importText(QStringLiteral("Free Bytes/Total Bytes (MB): ^0/^1"), {QStringLiteral("0.0"), QStringLiteral("0.0")});
    // Reset first, so that the former account's name and space do not stand under the new service
    // while the account is still being fetched. If the fetch gives nothing, these placeholders
    // simply remain.
    mLabelAccountName->setText(noName);
    mLabelBytes->setText(noSpace);
    if (!mActiveSession) {
        mLabelBooksImport->setText(importText(QStringLiteral("Import Books")));
        p_updateReport();
        return;
    }
    const QString picture = BrowserWorker::dropbox(mActiveSession) ? QStringLiteral("dropbox") : QStringLiteral("googledrive");
    mAppIcon->setPixmap(QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(
        ZNTControlDrawing::resourcePicture(picture, QStringLiteral("png")), mAppIcon->width(), mAppIcon->height())));
    mLabelBooksImport->setText(
        importText(QStringLiteral("Import Books from ^0 Storage"), {BrowserWorker::serviceName(mActiveSession)}));
    p_updateReport();
    pp_startListing();
}

// Runs in two steps on the worker: the account for the header, then the files page by page. The
// generation taken here travels with each page, and pp_stagePage drops the page if another listing
// or a cancel has raised mListGeneration in the meantime. The session is captured too, since the
// GUI thread may replace mActiveSession while the worker runs.
void WebServiceBrowserView::pp_startListing()
{
    mListBrowser->removeAll();
    const quint64 generation = ++mListGeneration;
    mListing = true;
    QPointer<WebServiceBrowserView> self(this);
    const ZNTWSSessionCoreRef session = mActiveSession;
    pp_startWorker([self, session, generation](Worker& worker) {
        const auto account = session->account();
        struct Header {
            bool known = false;
            QString name;
            quint64 free = 0;
            quint64 total = 0;
        } header;
        if (account) {
            header = {true, account->displayName(), account->freeBytes(), account->totalBytes()};
        }
        // The posted part sets labels and so belongs to the GUI thread. It runs later, when the
        // view may be gone or closed; the QPointer and mClosed are therefore tested inside it and
        // not before posting.
        worker.post([self, header] {
            if (!self || self->mClosed || !header.known)
                return;
            self->mLabelAccountName->setText(importText(QStringLiteral("User Name: ^0"), {header.name}));
            self->mLabelBytes->setText(importText(QStringLiteral("Free Bytes/Total Bytes (MB): ^0/^1"),
                                                  {browserMegabytes(header.free), browserMegabytes(header.total)}));
        });
        const auto eachPage = pp_pageHandler(worker, self, generation);
        // Fetching the account may have taken a while, so a stop is honoured before the first page
        // is asked for. No end is posted on this way out, so this run emits no listingEnded.
        if (worker.stopped())
            return;
        QString endedEarly;
        if (auto* dropbox = BrowserWorker::dropbox(session)) {
            dropbox->allFiles(true, false, eachPage);
            endedEarly = dropbox->errorText();
        } else if (auto* drive = BrowserWorker::drive(session)) {
            drive->allFiles(true, false, eachPage);
            endedEarly = drive->errorText();
        }
        pp_listingEnd(worker, self, generation, endedEarly);
    });
}

// Builds the callback the session calls for each page, on the worker's thread. Files are turned
// into items there and posted to the view; a page that yields none posts nothing. The result is
// false once the worker was stopped, so that paging can end. The callback holds the worker by
// reference and must not outlive the body that asked for it.
std::function<bool(const QList<ZNTWSFolderitemRef>&)>
WebServiceBrowserView::pp_pageHandler(Worker& worker, QPointer<WebServiceBrowserView> self, quint64 generation)
{
    return [&worker, self, generation](const QList<ZNTWSFolderitemRef>& page) {
        QList<DBResourceForImportRef> items = BrowserWorker::stagedFiles(page);
        if (!items.isEmpty()) {
            worker.post([self, generation, items] {
                if (self)
                    self->pp_stagePage(generation, items, false);
            });
        }
        return !worker.stopped();
    };
}

// The end travels as an empty page marked last, through the same queue as the real pages. It is
// therefore noticed after their rows have been staged, and a listing that found no files still
// comes to a proper end.
void WebServiceBrowserView::pp_listingEnd(Worker& worker, QPointer<WebServiceBrowserView> self, quint64 generation,
                                          const QString& endedEarly)
{
    worker.post([self, generation, endedEarly] {
        if (self)
            self->pp_stagePage(generation, {}, true);
        // What was listed stays; the person is told why there is no more.
        if (!endedEarly.isEmpty()) {
            reportError(ErrorReport{0, importText(QStringLiteral("Not every file could be listed.")),
                                    QStringLiteral("WebServiceBrowserView"), endedEarly});
        }
    });
}

// A page may hold thousands of files: they are staged a slice per turn of
// the event loop, each slice one transaction, so that nothing holds the
// loop; the pages keep their order.
void WebServiceBrowserView::pp_stagePage(quint64 generation, QList<DBResourceForImportRef> items, bool last)
{
    if (mClosed || generation != mListGeneration)
        return;
    // First page of a newer run: leftovers of the former one are thrown away together with its end
    // mark, which would otherwise end the new listing early.
    if (mPendingGeneration != generation) {
        mPending.clear();
        mPendingLast = false;
        mPendingGeneration = generation;
    }
    mPending += items;
    // The end mark sticks until the drain has emptied the queue. mDrainArmed keeps a single timer
    // pending however many pages arrive before it fires; without it each page would start a chain
    // of drains of its own.
    mPendingLast = mPendingLast || last;
    if (!mDrainArmed) {
        mDrainArmed = true;
        QTimer::singleShot(0, this, [this] { pp_drainPending(); });
    }
}

// Takes up to 100 items per turn and arms itself again while some are left: 250 waiting items go
// as 100, 100 and 50, with the event loop running in between. The queue is checked against
// mListGeneration on each turn, so a cancel between two slices discards the rest.
void WebServiceBrowserView::pp_drainPending()
{
    constexpr qsizetype kStageSlice = 100;
    mDrainArmed = false;
    if (mClosed || mPendingGeneration != mListGeneration) {
        mPending.clear();
        return;
    }
    if (!mPending.isEmpty()) {
        const qsizetype take = qMin(kStageSlice, mPending.size());
        const QList<DBResourceForImportRef> found = mPending.first(take);
        mPending.remove(0, take);
        pp_appendRows(mStaging->stageItems(found));
        p_updateReport();
    }
    if (!mPending.isEmpty()) {
        mDrainArmed = true;
        QTimer::singleShot(0, this, [this] { pp_drainPending(); });
        return;
    }
    // Reached with an empty queue, which may just mean that the next page is not here yet; the end
    // mark tells the two apart. pp_remoteSearch set mBusy for its run and pp_startListing did not,
    // so the shared end frees the list again after a search.
    if (mPendingLast) {
        mPendingLast = false;
        mListing = false;
        if (mBusy)
            pp_taskDone();
        Q_EMIT listingEnded();
    }
}

void WebServiceBrowserView::pp_appendRows(const QList<DBResourceForImportRef>& items)
{
    if (items.isEmpty())
        return;
    ZNTCoreListModel* rows = mListBrowser->rows();
    // The new rows start at the old row count: with 40 rows present, three items are tagged at
    // rows 40 to 42. The tag is the row's one link to its book, and itemAt reads it back.
    const int first = rows->rowCount();
    // The painting draws each row from its item: the cells hold no text.
    rows->addRows(QList<QStringList>(items.size(), QStringList{QString()}));
    for (int i = 0; i < items.size(); ++i)
        rows->setRowTag(first + i, objectVariant(items.at(i)));
}

// Null for a row out of range, so callers may pass the list's active index unchecked, even when it
// is -1 because nothing is active.
DBResourceForImportRef WebServiceBrowserView::itemAt(int row) const
{
    if (row < 0 || row >= mListBrowser->count())
        return nullptr;
    return variantObject<DBResourceForImport>(mListBrowser->rows()->rowTag(row));
}

// Works from the bottom up, so that a removal does not shift the rows still to go, and takes
// neighbouring rows in one call. Rows 3, 4, 5 and 7 become 7, 5, 4, 3 after sorting, which gives
// two removals: one row at 7, then three rows from 3.
void WebServiceBrowserView::pp_removeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    const QScopedValueRollback<bool> removing(mRemovingRows, true);
    for (int i = 0; i < rows.size();) {
        const int last = rows.at(i);
        int first = last;
        for (++i; i < rows.size() && rows.at(i) == first - 1; ++i)
            first = rows.at(i);
        mListBrowser->rows()->removeRows(first, last - first + 1);
    }
}

// ---- Rows

QString WebServiceBrowserView::remoteLengthOf(const DBResourceForImport& item)
{
    // The size text of the book's first file; "na" when there is no location or it carries no
    // size.
    const auto location = ImportCloudItem::location(item.urls().value(0));
    return location && !location->size.isEmpty() ? location->size : QStringLiteral("na");
}

WebServiceBrowserView::RowLook WebServiceBrowserView::rowLookFor(const DBResourceForImport& item, int rowHeight)
{
    RowLook look;
    QString extension;
    // A book with several formats gets the collection picture and no extension, as one file's
    // extension would not speak for the others. The size shown is still that of its first file.
    if (item.hasMultipleFormats()) {
        look.iconName = QStringLiteral("mycollection");
    } else {
        // A Drive id has no extension: the file's name has.
        const auto location = ImportCloudItem::location(item.urls().value(0));
        const QString name = location ? location->name : QString();
        const qsizetype dot = name.lastIndexOf(u'.');
        // A name whose only dot comes first, such as ".notes", has no extension by this test, and
        // neither has one without a dot; the item's own format is used for both. "Guide.pdf" with
        // the title Guide and no known size reads "Guide (PDF na)" and gets the pdf picture.
        extension = dot > 0 ? name.mid(dot + 1) : item.formatExtension();
        const QString dotted = u'.' + extension.toLower();
        if (extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            look.iconName = QStringLiteral("mypdf");
        else if (!extension.isEmpty() && AppBookKinds::isComicBookExtension(dotted))
            look.iconName = QStringLiteral("mycomics");
        else if (!extension.isEmpty() && AppBookKinds::isEBookExtension(dotted))
            look.iconName = QStringLiteral("mybooks");
        else
            look.iconName = QStringLiteral("mytext");
    }
    look.text = item.title() + QStringLiteral(" (") + (extension.isEmpty() ? QString() : extension.toUpper() + u' ')
                + remoteLengthOf(item) + u')';
    look.textOffset = rowHeight + 2;
    return look;
}

bool WebServiceBrowserView::pp_paintCell(QPainter& painter, const QSize& size, qint64 row)
{
    const DBResourceForImportRef item = itemAt(int(row));
    if (!item)
        return false;
    const int h = mListBrowser->defaultRowHeight() > 0 ? mListBrowser->defaultRowHeight() : kRowHeight;
    const RowLook look = rowLookFor(*item, h);
    const bool selected = mListBrowser->isSelected(row);
    if (selected)
        painter.fillRect(QRect(QPoint(0, 0), size), mListBrowser->palette().color(QPalette::Highlight));
    // The text moves right only when there is a picture to make room for; with a null icon it
    // starts at the cell's left edge.
    int offset = 0;
    const QImage icon = importRowIcon(look.iconName, h - 2);
    if (!icon.isNull()) {
        painter.drawImage(QPoint(0, 0), icon);
        offset = look.textOffset;
    }
    painter.setFont(mListBrowser->font());
    painter.setPen(mListBrowser->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // A cell narrower than the icon would give a negative width, for the rectangle and for the
    // elision alike, so it is held at zero.
    const QRect area(offset, 0, std::max(0, size.width() - offset), size.height());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(mListBrowser->font()).elidedText(look.text, Qt::ElideRight, area.width()));
    return true;
}

// ---- Report line

void WebServiceBrowserView::p_updateReport()
{
    mLabelListReport->setText(importText(QStringLiteral("Total Books: ^0, Selected: ^1, Edited: ^2"),
                                         {QString::number(mListBrowser->count()), QString::number(mSelectedCount),
                                          QString::number(mEdited.size())}));
    const bool idle = !isBusy();
    // Importing needs a selection, the library to import into and a session to download from.
    // Editing, merging and deleting work on the staged books, so the options menu asks just for a
    // selection and no running task.
    mButtonImport->setEnabled(idle && mSelectedCount > 0 && mSourceDB && mActiveSession);
    mButtonOptions->setEnabled(idle && mSelectedCount > 0);
    if (mButtonOptions->isEnabled()) {
        for (const MenuItemRef& entry : mOptionsItems->children()) {
            if (browserTagIs(entry->tag, "merge")) {
                // Merging needs a second book to fold in, so one selected row is not enough.
                // sync() follows the change to the entry's flag, since the menu was built once and
                // is used again.
                entry->enabled = mSelectedCount > 1;
                entry->sync();
                break;
            }
        }
    }
}

// ---- Filter and search

bool WebServiceBrowserView::p_checkForChanges()
{
    // Writes the books opened in the short form back to the scratch database. Unchanged ones
    // simply leave edit mode. The result says whether at least one was written, which
    // p_displayBookResource uses to decide if the form's value lists need refreshing.
    if (!mTempDB)
        return false;
    bool written = false;
    QStringList refused;
    QList<DBResourceForImportRef> kept;
    while (!mEditingList.isEmpty()) {
        const DBResourceForImportRef item = mEditingList.takeLast();
        if (!item->contentsChanged()) {
            item->exitEditMode();
            continue;
        }
        if (mTempDB->updateResource(item)) {
            written = true;
            mEdited.insert(item->uid());
            item->exitEditMode();
        } else {
            refused.append(item->title());
            // Items are taken from the end, so prepending restores their order: of A, B, C with B
            // and C refused, C goes in first, then B before it, leaving B, C. They are collected
            // apart from mEditingList because putting them back there at once would keep the loop
            // from ending.
            kept.prepend(item);                      // stays in edit mode, its edit tracked
        }
    }
    mEditingList = kept;
    if (!refused.isEmpty()) {
        ErrorReport report{mTempDB->error(), importText(QStringLiteral("Some edits could not be saved.")),
                           QStringLiteral("WebServiceBrowserView")};
        report.explanation = refused.join(QLatin1Char('\n'));
        reportError(report);
    }
    return written;
}

// Pending edits are written before the query, so that the filter finds books by what was just
// typed. The rows are then rebuilt from the scratch database, not from the service.
void WebServiceBrowserView::p_booksForKey(const QString& key)
{
    p_checkForChanges();
    mListBrowser->removeAll();
    if (mTempDB)
        pp_appendRows(mTempDB->resourcesForKey(key));
}

void WebServiceBrowserView::search(const QString& text)
{
    if (isBusy() || mClosed)
        return;
    // The Option key chooses where to look: down, the service is searched; up, the books already
    // staged are filtered.
    if (ZNTPlatform::optionKeyDown())
        pp_remoteSearch(text);
    else
        p_booksForKey(text);
}

void WebServiceBrowserView::resetSearch()
{
    if (isBusy() || mClosed)
        return;
    p_booksForKey(QString());
    if (mListBrowser->count() > 0)
        mListBrowser->setSelected(0, true);
    // Takes the keyboard focus away when it lies inside this view, and leaves a focused widget
    // elsewhere alone.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

// The value stands between single quotes, so quotes and backslashes in the text are escaped,
// backslashes first; the other way round the backslash added before a quote would be doubled.
// Percent encoding comes last: it's becomes it\'s, and the result is title+contains+'it%5C%27s'.
QString WebServiceBrowserView::driveTitleQuery(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return QStringLiteral("title+contains+'") + QString::fromLatin1(escaped.toUtf8().toPercentEncoding()) + u'\'';
}

// Edits are written before the rows go, then the hits come in through the same page handler and
// drain as a listing. Only the rows are cleared here, not the scratch database. The count is
// zeroed before pp_setBusy because that call redraws the report. The list stays disabled until
// pp_drainPending reaches the end mark and calls pp_taskDone.
void WebServiceBrowserView::pp_remoteSearch(const QString& text)
{
    if (!mActiveSession)
        return;
    p_checkForChanges();
    mListBrowser->removeAll();
    mSelectedCount = 0;
    pp_setBusy(true);
    QPointer<WebServiceBrowserView> self(this);
    const ZNTWSSessionCoreRef session = mActiveSession;
    const quint64 generation = ++mListGeneration;
    mListing = true;
    pp_startWorker([self, session, generation, text](Worker& worker) {
        const auto eachPage = pp_pageHandler(worker, self, generation);
        QString endedEarly;
        if (auto* dropbox = BrowserWorker::dropbox(session)) {
            dropbox->search(text, QString(), false, eachPage);
            endedEarly = dropbox->errorText();
        } else if (auto* drive = BrowserWorker::drive(session)) {
            drive->search(driveTitleQuery(text), false, eachPage);
            endedEarly = drive->errorText();
        }
        pp_listingEnd(worker, self, generation, endedEarly);
    });
}

void WebServiceBrowserView::pp_setBusy(bool busy)
{
    mBusy = busy;
    // Disabling the viewport stops clicks on the rows but leaves the scroll bars usable. mBusy is
    // set before the report is refreshed, since the buttons there depend on isBusy().
    mListBrowser->viewport()->setEnabled(!busy);
    p_updateReport();
}

// The view is idle and the task counted before the signal goes out, so a receiver may look at the
// state or start the next task straight away.
void WebServiceBrowserView::pp_taskDone()
{
    pp_setBusy(false);
    ++mTasksEnded;
    Q_EMIT taskEnded();
}

// ---- Menus

MenuItemRef WebServiceBrowserView::rowMenu()
{
    const DBResourceForImportRef item = itemAt(int(mListBrowser->activeItemIndex()));
    if (!item)
        return nullptr;
    // Built anew for each use, because the edit entry carries the active row's book as its tag.
    // Null, and so no menu, when no row is active.
    mRowItems = MenuItem::create(QString());
    mRowItems->append(AppMenuResources::menuEditBook(objectVariant(item)));
    mRowItems->append(AppMenuResources::menuImportInLibrary(QStringLiteral("import")));
    mRowItems->append(MenuItem::separator());
    mRowItems->append(AppMenuResources::menuDelete(QStringLiteral("delete")));
    return mRowItems;
}

void WebServiceBrowserView::pp_showContextMenu(const QPoint& inViewport)
{
    if (mClosed || isBusy())
        return;
    const MenuItemRef menu = rowMenu();
    if (!menu)
        return;
    // For a scroll area Qt gives the requested position in the viewport's coordinates, so the
    // viewport and not the list has to map it to the screen.
    QAction* chosen = ZNTMenuPopup::popUp(menu->menu(), mListBrowser->viewport()->mapToGlobal(inViewport));
    if (const MenuItem* entry = importMenuEntryOf(menu, chosen))
        rowMenuAction(*entry);
}

bool WebServiceBrowserView::rowMenuAction(const MenuItem& chosen)
{
    // A tag holding a book is the edit entry; the others carry text. Import takes the active row
    // alone, while delete takes the whole selection. False means the entry was not one of these.
    if (const auto item = variantObject<DBResourceForImport>(chosen.tag)) {
        p_displayBookResource({item});
        return true;
    }
    if (browserTagIs(chosen.tag, "import")) {
        p_doImportRow(int(mListBrowser->activeItemIndex()));
        return true;
    }
    if (browserTagIs(chosen.tag, "delete")) {
        p_deleteSelection(ZNTPlatform::optionKeyDown());
        return true;
    }
    return false;
}

bool WebServiceBrowserView::optionsMenuAction(const MenuItem& chosen)
{
    if (browserTagIs(chosen.tag, "editmulti"))
        p_editSelection(true);
    else if (browserTagIs(chosen.tag, "merge"))
        p_mergeSelection();
    else if (browserTagIs(chosen.tag, "delete"))
        p_deleteSelection(ZNTPlatform::optionKeyDown());
    else
        return false;
    return true;
}

// ---- Deleting and merging

void WebServiceBrowserView::p_deleteSelection(bool remote)
{
    // Removes the selected rows and their staged books, and on request the files at the service.
    // Rows and items are gathered first, since removing rows changes both the numbering and the
    // selection.
    if (isBusy())
        return;
    QList<int> rows;
    QList<DBResourceForImportRef> items;            // top row first
    for (int row = 0; row < mListBrowser->count(); ++row) {
        if (!mListBrowser->isSelected(row))
            continue;
        rows.append(row);
        if (const DBResourceForImportRef item = itemAt(row)) {
            items.append(item);
            if (mEditingList.removeAll(item) > 0)
                item->exitEditMode();               // its edit would bring it back
        }
    }
    if (rows.isEmpty())
        return;
    bool deleteRemote = false;
    if (remote && mActiveSession) {
        // Files are counted, not rows: a merged book can stand for several remote files, and the
        // wording of the question follows that number. With no remote file behind the selection
        // there is no question.
        qsizetype files = 0;
        for (const DBResourceForImportRef& item : std::as_const(items))
            files += ImportCloudItem::locations(*item).size();
        if (files > 0) {
            const QString message = files > 1
                ? importText(QStringLiteral("Are you sure you want to delete these files from ^0?"), {BrowserWorker::serviceName(mActiveSession)})
                : importText(QStringLiteral("Are you sure you want to delete this file from ^0?"), {BrowserWorker::serviceName(mActiveSession)});
            deleteRemote = ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogConfirm(
                message, QStringLiteral("Delete"), QStringLiteral("Cancel"), QString(), this);
        }
    }
    pp_removeRows(rows);
    if (mTempDB)
        mTempDB->removeResources(items);
    mSelectedCount = 0;
    // An open form may be showing a book that has just gone. Displaying an empty list closes it
    // and slides the list back to full width.
    if (mBookForm)
        p_displayBookResource({});
    p_updateReport();
    if (deleteRemote)
        pp_remoteDelete(items);
}

void WebServiceBrowserView::pp_remoteDelete(const QList<DBResourceForImportRef>& items)
{
    QList<ImportCloudItem::Location> locations;
    // The locations are collected here on the GUI thread, so the worker deals with its own copy
    // and not with the items.
    for (const DBResourceForImportRef& item : items)
        locations += ImportCloudItem::locations(*item);
    pp_setBusy(true);
    QPointer<WebServiceBrowserView> self(this);
    const ZNTWSSessionCoreRef session = mActiveSession;
    const QString service = BrowserWorker::serviceName(session);
    pp_startWorker([self, session, locations, service](Worker& worker) {
        QStringList failed;
        for (const ImportCloudItem::Location& location : locations) {
            // A stop is honoured between two files. Those not yet tried are left out of the
            // failure list, which names files whose remote record was not found or whose deletion
            // was refused.
            if (worker.stopped())
                break;
            const ZNTWSFolderitemRef remote = BrowserWorker::remoteRecord(session, location);
            if (!remote || !session->deleteFolderItem(remote))
                failed.append(location.name);
        }
        worker.post([self, failed, service] {
            if (!failed.isEmpty()) {
                ErrorReport report{0, importText(QStringLiteral("Some files could not be deleted from ^0."), {service}),
                                   QStringLiteral("WebServiceBrowserView")};
                report.explanation = failed.join(QLatin1Char('\n'));
                reportError(report);
            }
            if (self && !self->mClosed)
                self->pp_taskDone();
        });
    });
}

void WebServiceBrowserView::p_mergeSelection()
{
    // The active row's book receives the others, and the walk goes downwards from it: with row 2
    // active and 2, 4 and 5 selected, the books of 4 and 5 are folded into that of row 2, in this
    // order. Nothing changes when no selected row follows.
    const int first = int(mListBrowser->activeItemIndex());
    const DBResourceForImportRef receiving = itemAt(first);
    if (!receiving || isBusy())
        return;
    QList<int> rows;
    QList<DBResourceForImportRef> merged;
    for (int row = first + 1; row < mListBrowser->count(); ++row) {
        if (!mListBrowser->isSelected(row))
            continue;
        const DBResourceForImportRef other = itemAt(row);
        if (!other)
            continue;
        receiving->merge(*other);
        // A folded book leaves the tracked edits, or the next p_checkForChanges would write it
        // again after its removal from the scratch database.
        if (mEditingList.removeAll(other) > 0)
            other->exitEditMode();
        rows.append(row);
        merged.append(other);
    }
    if (merged.isEmpty())
        return;
    if (mTempDB) {
        mTempDB->removeResources(merged);
        mTempDB->updateResource(receiving);
    }
    pp_removeRows(rows);
    mListBrowser->viewport()->update();
    // Opens the receiving book with its merged contents and counts the selection afresh, as the
    // change handlers were silent while the rows went.
    p_editSelection(false);
}

// ---- The short form

void WebServiceBrowserView::p_editSelection(bool all)
{
    // With all set, each selected book goes to the form together; otherwise just the active one
    // does, while the count still covers the whole selection: three selected rows give a count of
    // 3 and one book to edit. With no active row the list stays empty, which closes the form.
    QList<DBResourceForImportRef> items;
    mSelectedCount = 0;
    if (mListBrowser->activeItemIndex() >= 0) {
        if (all) {
            for (int row = 0; row < mListBrowser->count(); ++row) {
                if (mListBrowser->isSelected(row)) {
                    if (const DBResourceForImportRef item = itemAt(row))
                        items.append(item);
                }
            }
            mSelectedCount = items.size();
        } else {
            mSelectedCount = mListBrowser->selectedCount();
            if (const DBResourceForImportRef item = itemAt(int(mListBrowser->activeItemIndex())))
                items.append(item);
        }
    }
    p_displayBookResource(items);
}

void WebServiceBrowserView::p_displayBookResource(const QList<DBResourceForImportRef>& items)
{
    // Edits of the books shown so far are written before the form turns to others or closes. Later
    // the form would hold other contents, and its value lists would miss what was just typed.
    const bool written = p_checkForChanges();
    if (items.isEmpty()) {
        if (mBookForm) {
            mBookForm->close();
            if (QWidget* frame = mBookFormHost) {
                // The frame leaves the locks before it goes, so that no layout rule is kept for a
                // deleted widget. It is hidden at once but deleted through the event loop, which
                // lets a handler still running inside the form finish. The form lives in the
                // frame's scroll area and goes with it.
                mLocks->remove(frame);
                frame->hide();
                frame->deleteLater();
            }
            mBookForm = nullptr;
            mSlideIn = false;
            mSlideTarget = width() - mListBrowser->x();
            mSlideTimer->start();
        }
        p_updateReport();
        return;
    }
    // A row still in edit mode from a refused write keeps its place.
    for (const DBResourceForImportRef& item : items) {
        if (!mEditingList.contains(item))
            mEditingList.append(item);
    }
    if (!mBookForm) {
        mBookForm = new BookFormShortView(this);
        const QRect list = mListBrowser->geometry();
        // The list shrinks to the width the form leaves free, not below zero. The frame is put at
        // its final place straight away, 2 pixels right of where the list's edge will come to
        // rest; the list slides away from under it.
        mSlideTarget = qMax(0, width() - BookFormShortView::kDesignSize.width());
        auto* frame = new QScrollArea(this);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setWidgetResizable(true);
        frame->setGeometry(mSlideTarget + list.left() + 2, list.top(), BookFormShortView::kDesignSize.width(), list.height());
        mBookForm->setMinimumHeight(BookFormShortView::kDesignSize.height());
        frame->setWidget(mBookForm);
        mBookFormHost = frame;
        ZNTGUIUtilities::colorForLabelsInView(mBookForm, QColor(0xFF, 0xFF, 0xFF));
        frame->show();
        frame->raise();
        mLocks->setLocks(frame, ZNTControlLocks::top | ZNTControlLocks::bottom | ZNTControlLocks::right);
        mSlideIn = true;
        mSlideTimer->start();
        // A new form gets its value lists before the books. An open one gets them again only if
        // edits were written, because these may have added values.
        mBookForm->initDynamicLists(mTempDB.get());
        mBookForm->edit(items);
    } else {
        if (written)
            mBookForm->initDynamicLists(mTempDB.get());
        mBookForm->edit(items);
    }
    p_updateReport();
}

// One step of the slide, clamped so that the last one lands on the target. From 1077 to 800 the
// widths are 1027, 977, 927, 877, 827 and 800. Only an exact hit stops the timer, so without qMax
// and qMin it could step past the target and run on.
void WebServiceBrowserView::pp_slideStep()
{
    QRect list = mListBrowser->geometry();
    const int now = list.width();
    const int next = mSlideIn ? qMax(mSlideTarget, now - kBrowserSlideStep) : qMin(mSlideTarget, now + kBrowserSlideStep);
    list.setWidth(next);
    mListBrowser->setGeometry(list);
    if (next == mSlideTarget) {
        mSlideTimer->stop();
        mListBrowser->viewport()->update();
        // The progress overlay is centred on the list, whose width has just changed, so it is
        // placed again once the slide has come to rest.
        if (mProgView) {
            mProgView->displayCenteredWithin(mListBrowser);
            pp_showProgress(true);                   // the Stop button under the overlay again
        }
    }
}
