// The cloud browser's import: the chosen rows' remote files downloaded by
// the import job's read in parts (on a thread of its own), each book handed
// to the job as its files came, so that the job stores the books downloaded
// so far while the next ones download; the progress overlay with its Stop,
// and the end (duplicates, failures, rows).
#include "ui/import/WebServiceBrowserView.h"
#include "ui/import/WebServiceBrowserImportRun.h"

#include "http/Fetcher.h"
#include "base/AppPreference.h"
#include "core/Overloaded.h"
#include "core/ThreadHandOver.h"
#include "library/AppDatabase.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportScreening.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/import/ImportTexts.h"
#include "ui/import/ImportViewShared.h"
#include "ui/import/WebServiceBrowserWorker.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/DuplicateBooksManaging.h"
#include "staging/ImportCloudItem.h"
#include "staging/ImportItemBooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QPushButton>

using ZNTWebServicesCoreLib::ZNTWSFolderitemRef;

namespace {

// The overlay's bytes change at most this often.
constexpr qint64 kBytesIntervalMs = 100;

// Whole kilobytes, rounded down: 1023 bytes give "0", 2048 give "2". A negative count, as for an
// unknown size, gives "0".
QString kilobytes(qint64 bytes)
{
    return QString::number(qMax<qint64>(bytes, 0) / 1024);
}

} // namespace

// Takes the selected rows in list order and skips a row without an item. As this is not a one-row
// import, the browser closes itself at the end if every item went in.
void WebServiceBrowserView::p_doImport()
{
    QList<DBResourceForImportRef> items;
    for (int row = 0; row < mListBrowser->count(); ++row) {
        if (mListBrowser->isSelected(row)) {
            if (const DBResourceForImportRef item = itemAt(row))
                items.append(item);
        }
    }
    pp_startImport(items, false);
}

// Imports this row whatever the selection is. The true marks a one-row import, after which
// pp_importEnded keeps the browser open even though everything chosen went in.
void WebServiceBrowserView::p_doImportRow(int row)
{
    if (const DBResourceForImportRef item = itemAt(row))
        pp_startImport({item}, true);
}

// Prepares the run on the event-loop thread, then gives the job a read that runs on its own
// thread. The two sides meet only in ImportRun::Shared and in work posted back; pp_importEnded
// closes the run.
void WebServiceBrowserView::pp_startImport(QList<DBResourceForImportRef> items, bool oneRow)
{
    // Without a library or a session nothing can be imported: the rows stay.
    if (items.isEmpty() || isBusy() || mClosed || !mSourceDB || !mActiveSession)
        return;
    p_checkForChanges();
    pp_cancelWorker();                               // a listing under way ends here
    mImport = std::make_unique<ImportRun>();
    mImport->originals = items;
    mImport->oneRow = oneRow;
    QList<DBResourceForImportRef> copies;
    int files = 0;
    // The read changes only these copies, so the rows' own items stay untouched while they are on
    // screen. Both lists keep the same order, because an index into the copies is later used on
    // the originals.
    for (const DBResourceForImportRef& item : items) {
        auto copy = std::static_pointer_cast<DBResourceForImport>(item->clone());
        // A failed clone still takes its place as an empty item; leaving it out would shift every
        // later index against the originals.
        copies.append(copy ? copy : std::make_shared<DBResourceForImport>());
        files += int(ImportCloudItem::locations(*item).size());
    }
    FolderItem root = mSourceDB->rootFolder();
    if (root.isNull()) {
        if (AppShell* shell = AppShell::instance())
            root = shell->documentsFolder();
    }
    const QString downloads = QDir(root.path()).filePath(QStringLiteral("Downloads"));

    // Held by the read as well as by mImport, so the flags and lists outlive the run's reset.
    const std::shared_ptr<ImportRun::Shared> shared = mImport->shared;
    const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef session = mActiveSession;
    // The read only passes this pointer on. It is tested inside the posted work, where the view
    // may be gone by then.
    QPointer<WebServiceBrowserView> self(this);
    const QString service = BrowserWorker::serviceName(session);

    AppImportJob::Request request = importJobRequest(mSourceDB, mTuning, QStringLiteral("WebServiceBrowserView"));
    // Copied under the lock, since the read appends to the same list from its own thread.
    request.readFailures = [shared] {
        QMutexLocker locker(&shared->mutex);
        return shared->failures;
    };
    // Copied into the library (where each copy is synced as the library
    // takes it), the downloads are only stages: they need not wait for the
    // disk. Books that keep naming their files in Downloads are taken in
    // there: those files are synced as they are written.
    const FileSaver::Durability durability =
        request.options.copyFiles ? FileSaver::Durability::Staged : FileSaver::Durability::Synced;
    // Each item gives one book at most, and none when a file fails.
    request.readInPartsAtMost = copies.size();
    request.readInParts = [shared, session, copies, downloads, self, service, durability,
                           files](const AppImportJob::Request::Give& give, const std::atomic_bool& jobStop) {
        // Widgets may be touched on the application's thread only, so everything the read shows
        // goes through here.
        const auto post = [](auto work) {
            ThreadHandOver::invoke(QCoreApplication::instance(), std::move(work));
        };
        const auto fail = [&](const QString& file, const QString& reason) {
            QMutexLocker locker(&shared->mutex);
            shared->failures.append({file, reason});
        };
        // Null for a session of another kind: its files still download, but without byte counts
        // and without a durability setting.
        auto* cloud = dynamic_cast<ZNTWebServicesCoreLib::ZNTWSCloudSession*>(session.get());
        const auto setProgress = [cloud](ZNTWebServicesCoreLib::WSTransfer::Progress progress) {
            if (cloud)
                cloud->setTransferProgress(std::move(progress));
        };
        if (cloud)
            cloud->setDownloadDurability(durability);
        QDir().mkpath(downloads);
        const FolderItem folder(downloads);
        auto lastShown = std::make_shared<QElapsedTimer>();
        auto shownMutex = std::make_shared<QMutex>();
        int done = 0;
        QElapsedTimer barShown;
        // Two ways to end: shared->stop is set by stopTask while files download, jobStop by the
        // job itself.
        const auto stopped = [&] { return shared->stop || jobStop; };
        for (qsizetype i = 0; i < copies.size() && !stopped(); ++i) {
            const DBResourceForImportRef& copy = copies.at(i);
            QList<FolderItem> downloaded;
            bool whole = true;
            for (const ImportCloudItem::Location& location : ImportCloudItem::locations(*copy)) {
                const QString name = location.name;
                // Set anew for each file, because it carries that file's name. The timer and its
                // lock are shared with the loop below, so both keep to one interval.
                setProgress([self, name, lastShown, shownMutex, post](qint64 bytes, qint64 total) {
                    {
                        QMutexLocker locker(shownMutex.get());
                        // A timer never started is not valid, so the first report passes. With
                        // reports at 0, 40 and 120 ms, those at 0 and 120 are shown.
                        if (lastShown->isValid() && lastShown->elapsed() < kBytesIntervalMs)
                            return;
                        lastShown->start();
                    }
                    post([self, name, bytes, total] {
                        // The texts fill ^0 to ^3 by position, the empty one standing for ^1,
                        // which the sentence does not use. 2048 of 10240 bytes read "2 of 10 KB".
                        if (self && self->mProgView)
                            self->mProgView->progInfo()->setText(
                                importText(QStringLiteral("Downloading ^0 (^2 of ^3 KB)..."),
                                           {name, QString(), kilobytes(bytes), kilobytes(total)}));
                    });
                });
                // Its name shown as it begins, unless a text was shown less
                // than a tenth of a second ago (each repaints the rows too).
                bool showName = false;
                {
                    QMutexLocker locker(shownMutex.get());
                    if (!lastShown->isValid() || lastShown->elapsed() >= kBytesIntervalMs) {
                        // Restarting the timer here also holds back the file's first byte reports
                        // for a tenth of a second.
                        lastShown->start();
                        showName = true;
                    }
                }
                if (showName) {
                    post([self, name] {
                        if (self && self->mProgView)
                            self->mProgView->progInfo()->setText(importText(QStringLiteral("Downloading ^0 (^2 of ^3 KB)..."),
                                                                            {name, QString(), QStringLiteral("0"), QStringLiteral("?")}));
                    });
                }
                const ZNTWSFolderitemRef remote = BrowserWorker::remoteRecord(session, location);
                // Without a remote record nothing is downloaded; the null file then takes the same
                // failure path as a failed download.
                const FolderItem file = remote ? session->download(remote, folder, false) : FolderItem();
                // Tested before the null check: a cancelled download may come back null too and
                // would otherwise be listed as a failure.
                if (stopped()) {
                    whole = false;                   // stopped: no failure, the row stays
                    break;
                }
                if (file.isNull()) {
                    const qint64 status = session->error();
                    fail(name, BrowserWorker::remoteFileGone(status)
                                   ? importText(QStringLiteral("The file is no longer in ^0."), {service})
                                   : importText(QStringLiteral("The download failed. ^0"), {HTTP::fetchStatusText(status)}));
                    whole = false;
                    // Leaves this item's remaining files alone, since a book is made only from a
                    // complete set. The loop goes on with the next item.
                    break;
                }
                // A downloaded file is screened as a found one is; a refused one goes.
                if (const std::optional<QString> problem = AppImportScreening::fileProblem(file)) {
                    fail(name, *problem);
                    QFile::remove(file.path());
                    whole = false;
                    break;
                }
                downloaded.append(file);
                ++done;
                // The bar repaints the overlay and the rows under it at once:
                // it moves every tenth of a second and at the last file.
                if (!barShown.isValid() || barShown.elapsed() >= kBytesIntervalMs || done == files) {
                    barShown.start();
                    post([self, done] {
                        if (self && self->mProgView)
                            self->mProgView->updateProgress(done);
                    });
                }
            }
            // Reached after a break as well, so no later transfer of this session reports under
            // this file's name.
            setProgress({});
            if (!whole)
                continue;
            copy->setFilesList(downloaded);
            // An item without any file location arrives here with an empty list; it makes no book
            // and is listed as a failure.
            const AppBookRef book = copy->filesList().isEmpty() ? nullptr : ImportItemBooks::toAppBook(*copy);
            if (!book) {
                fail(copy->title(), importText(QStringLiteral("No book could be made from it")));
                continue;
            }
            {
                QMutexLocker locker(&shared->mutex);
                // The n-th entry belongs to the n-th book given, so append and give must stay
                // paired and in this order. If item 1 of items 0, 1 and 2 fails, the list is 0, 2,
                // and the job's position 1 means item 2.
                shared->rowOfBook.append(i);
            }
            give(book);                              // stored while the next ones download
        }
        if (cloud)
            cloud->setDownloadDurability(FileSaver::Durability::Staged); // the session's own again
        // Cleared before the post, because pp_showStoring does nothing while it is set. From here
        // on stopTask turns to the job instead of the session.
        shared->reading = false;
        post([self] {
            if (self)
                self->pp_showStoring();
        });
    };

    pp_setBusy(true);
    // At least 1, so that the bar has a range even when the items name no files.
    mProgView = new ZNTProgressOpView(qMax(files, 1), QString(), mListBrowser);
    mProgView->setBackColor(QColor(0x55, 0x55, 0x55));
    mProgView->displayCenteredWithin(mListBrowser);
    mProgView->show();
    pp_showProgress(true);
    mImportJob->reportHandler = [this](const AppImportJob::Report& report) {
        // Reports that come after the run has ended are ignored.
        if (!mImport)
            return;
        if (const auto* done = std::get_if<AppImportJob::BookDone>(&report))
            mImport->booksDone = done->done;
        else if (const auto* storing = std::get_if<AppImportJob::Storing>(&report)) {
            // Storing reports add up, while BookDone above brings the running total. After batches
            // of 3 and 2 and a done count of 4, one book is left.
            mImport->booksGoingIn += storing->books;
            pp_showStoring();
        }
    };
    // A job that does not start brings no end to wait for, so the overlay, the run and the busy
    // state are undone here.
    if (!mImportJob->start(std::move(request))) {
        pp_showProgress(false);
        mImport.reset();
        pp_setBusy(false);
    }
}

// True while the read is at work; false again once the last file is through, even if the job is
// still storing books.
bool WebServiceBrowserView::isDownloading() const
{
    return mImport && mImport->shared->reading;
}

void WebServiceBrowserView::pp_showStoring()
{
    // While the downloads go on, the overlay follows them; once they end,
    // it tells how many of the books downloaded are still going in.
    if (!mImport || !mProgView || mImport->shared->reading)
        return;
    const qint64 left = mImport->booksGoingIn - mImport->booksDone;
    if (left > 0)
        mProgView->progInfo()->setText(importText(QStringLiteral("Importing Metadata for ^0 books into database..."),
                                                  {QString::number(left)}));
}

// To show, mProgView must exist already, as the Stop button is placed by it. Hiding also works
// when there is no overlay.
void WebServiceBrowserView::pp_showProgress(bool show)
{
    if (!show) {
        if (mProgView) {
            mProgView->close();
            mProgView->deleteLater();
            // Cleared at once although the deletion waits for the event loop: texts already posted
            // test this pointer and skip the closing overlay.
            mProgView = nullptr;
        }
        mStopButton->hide();
    } else if (mProgView) {
        // The overlay's position is relative to the list, the button's to this view. An overlay
        // 300 wide at x 100 has its centre at 249, so an 88 wide button starts at 205.
        const QRect overlay(mListBrowser->mapTo(this, mProgView->pos()), mProgView->size());
        const QSize button = mStopButton->sizeHint().expandedTo(QSize(88, 26));
        mStopButton->setGeometry(overlay.center().x() - button.width() / 2, overlay.bottom() + 8, button.width(),
                                 button.height());
        mStopButton->show();
        mStopButton->raise();
    }
    mSearchImportList->setVisible(!show);
    mLabelListReport->setVisible(!show);
}

// Ends whichever work is under way, tested in this order: the downloads, then the job's storing,
// then a listing. While files download the job itself is not stopped, so books already handed over
// can still be stored.
void WebServiceBrowserView::stopTask()
{
    if (mImport && mImport->shared->reading) {
        // Set before the cancel, so that the download it breaks off finds the flag and is not
        // counted as a failure.
        mImport->shared->stop = true;
        if (mActiveSession)
            mActiveSession->cancel();
        return;
    }
    if (mImportJob->isRunning()) {
        mImportJob->stop();
        return;
    }
    if (mWorker)
        mWorker->cancel();
}

void WebServiceBrowserView::pp_importEnded(const AppImportJob::Outcome& outcome)
{
    pp_showProgress(false);
    // Moved out first: mImport is null from here on, so late reports are ignored, while the run's
    // items live until this method returns.
    const std::unique_ptr<ImportRun> run = std::move(mImport);
    if (!run || mClosed)
        return;
    QList<qsizetype> rowOfBook;
    {
        QMutexLocker locker(&run->shared->mutex);
        rowOfBook = run->shared->rowOfBook;
    }
    // The items that need no second try, stored or set aside as duplicates. The bare pointers
    // serve as identity only; run->originals keeps the items alive.
    QSet<const DBResourceForImport*> went;
    for (const QList<qsizetype>* positions : {&outcome.storedAt, &outcome.setAsideAt}) {
        for (const qsizetype position : *positions) {
            // The job counts books in the order given; rowOfBook turns that into the item's index.
            // A position without an entry is skipped.
            if (position >= 0 && position < rowOfBook.size())
                went.insert(run->originals.at(rowOfBook.at(position)).get());
        }
    }
    mLastProblems = AppImportJob::failureLines(outcome.failures);
    pp_setBusy(false);
    ++mTasksEnded;
    // Showing the duplicates and the signal below both run other code that may close or delete
    // this view, hence the test after each.
    QPointer<WebServiceBrowserView> self(this);
    if (!outcome.setAside.isEmpty()) {
        if (DuplicateBooksManaging* managing = DuplicateBooksManaging::instance())
            managing->showDuplicates(outcome.setAside, mSourceDB, false, window());
        if (!self || mClosed)
            return;
    }
    Q_EMIT taskEnded();
    if (!self || mClosed)
        return;
    // If 2 of 3 chosen items went in, the browser stays open with the third row, ready for another
    // try.
    if (went.size() == run->originals.size() && !run->oneRow) {
        dismiss();
        return;
    }
    QList<int> rows;
    QList<DBResourceForImportRef> gone;
    // Rows are found again by item, not by the numbers they had at the start, and all are
    // collected before the first one is removed, since a removal shifts those below it.
    for (int row = 0; row < mListBrowser->count(); ++row) {
        const DBResourceForImportRef item = itemAt(row);
        if (item && went.contains(item.get())) {
            rows.append(row);
            gone.append(item);
        }
    }
    if (!gone.isEmpty() && mTempDB)
        mTempDB->removeResources(gone);
    pp_removeRows(rows);
    // Counted again after the removal, because the removed rows may have been selected.
    mSelectedCount = mListBrowser->selectedCount();
    if (mBookForm && !gone.isEmpty())
        p_editSelection(false);
    p_updateReport();
}
