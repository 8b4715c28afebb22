// The import pane's import: the Import button's two commands, the chosen
// items handed to the import job, its progress on the overlay, and the
// pane's own part of the end (the duplicates manager, the rows).
#include "ui/import/BooksImportView.h"

#include "base/AppPreference.h"
#include "core/Overloaded.h"
#include "staging/AppImportDatabase.h"
#include "staging/ImportScanSession.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/import/BooksImportRun.h"
#include "ui/import/ImportTexts.h"
#include "ui/import/ImportViewShared.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/DuplicateBooksManaging.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

// Items copied per turn of the event loop before an import.
constexpr qsizetype kCopySlice = 100;

} // namespace

void BooksImportView::p_doImport(bool selectedOnly)
{
    if (isTaskRunning() || !mSourceDB)
        return;
    if (selectedOnly && mListImport->selectedCount() == 0)
        return;                                      // the command needs a selection
    mRows->storeEdits();
    auto run = std::make_unique<ImportRun>();
    for (int row = 0; row < mListImport->count(); ++row) {
        if (selectedOnly && !mListImport->isSelected(row))
            continue;
        if (const DBResourceForImportRef item = itemAt(row))
            run->originals.append(item);
    }
    pp_startImport(std::move(run));
}

// Copies of the chosen items are made, then the import job starts.
void BooksImportView::pp_startImport(std::unique_ptr<ImportRun> run)
{
    if (run->originals.isEmpty())
        return;
    if (mSession->beginImport() != ImportScanSession::Start::Started)
        return;
    mPreparing = std::move(run);
    pp_setBusy(true);
    pp_copyChosenItems();
}

// The worker reads copies of the chosen items (the rows keep theirs), made
// a slice per turn of the event loop.
void BooksImportView::pp_copyChosenItems()
{
    if (!mPreparing || mClosed)
        return;
    ImportRun& run = *mPreparing;
    const qsizetype end = qMin(run.originals.size(), run.items.size() + kCopySlice);
    for (qsizetype i = run.items.size(); i < end; ++i) {
        const DBResourceForImportRef& item = run.originals.at(i);
        auto copy = std::static_pointer_cast<DBResourceForImport>(item->clone());
        if (copy)
            copy->setReviews(item->reviews());
        else
            copy = std::make_shared<DBResourceForImport>();  // makes no book: listed as a failure
        run.items.append(copy);
    }
    if (run.items.size() < run.originals.size()) {
        QTimer::singleShot(0, this, [this] { pp_copyChosenItems(); });
        return;
    }
    pp_importBooksAsync(std::exchange(mPreparing, nullptr));
}

// Starts the import job on the chosen items, the last row first, as the
// library stores a list.
void BooksImportView::pp_importBooksAsync(std::unique_ptr<ImportRun> run)
{
    AppImportJob::Request request = importJobRequest(mSourceDB, mAdjustOptions, QStringLiteral("BooksImportView"));
    request.items = QList<DBResourceForImportRef>(run->items.crbegin(), run->items.crend());
    mRun = std::move(run);
    pp_setBusy(true);
    if (!mImportJob->start(std::move(request))) {
        mSession->endImport();
        pp_setBusy(false);
        return;
    }
    if (!mClosed)
        p_handleProgressGUI(true, 0);
}

void BooksImportView::pp_importReport(const AppImportJob::Report& report)
{
    if (mClosed || !mProgView)
        return;
    std::visit(Overloaded{
                   [&](const AppImportJob::Checking& checking) {
                       pp_showProgressInfo(importText(QStringLiteral("Looking for books the library holds (^0 of ^1)..."),
                                                      {QString::number(checking.done), QString::number(checking.total)}));
                       mProgView->updateMaximum(checking.total);
                       mProgView->updateProgress(checking.done);
                   },
                   [&](const AppImportJob::Storing& storing) {
                       pp_showProgressInfo(importText(QStringLiteral("Importing Metadata for ^0 books into database..."),
                                                      {QString::number(storing.books)}));
                       // The check's bar gives way: the copies' bar, or the wheel.
                       mProgView->updateMaximum(storing.copying ? storing.books : 0);
                       mProgView->updateProgress(0);
                   },
                   [&](const AppImportJob::BookDone& done) {
                       static const QString copying = importText(QStringLiteral("Copying ^0\u2026"));
                       pp_showProgressInfo(ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(copying, {done.title}));
                       pp_progressStep();
                   },
               },
               report);
}

// The job has recorded and announced what it stored: the pane shows the
// books set aside to the duplicates manager, lists the failures and lets
// go of the rows that went in (or to the manager); it closes when that is
// every chosen row.
void BooksImportView::pp_importBooksPostProc(const AppImportJob::Outcome& outcome)
{
    if (mClosed || !mRun)
        return;
    mSession->endImport();
    p_handleProgressGUI(false, 0);
    update();
    QPointer<BooksImportView> self(this);
    if (!outcome.setAside.isEmpty()) {
        if (DuplicateBooksManaging* managing = DuplicateBooksManaging::instance())
            managing->showDuplicates(outcome.setAside, mSourceDB, false, window());
        if (!self || mClosed)
            return;
    }
    if (!outcome.failures.isEmpty())
        mLastProblems = AppImportJob::failureLines(outcome.failures);
    ++mTasksEnded;

    // The job had the items last row first.
    const ImportRun& run = *mRun;
    const qsizetype count = run.originals.size();
    QSet<const DBResourceForImport*> went;
    for (const QList<qsizetype>* positions : {&outcome.storedAt, &outcome.setAsideAt}) {
        for (const qsizetype position : *positions) {
            if (position >= 0 && position < count)
                went.insert(run.originals.at(count - 1 - position).get());
        }
    }
    pp_setBusy(false);
    if (went.size() == count && !run.oneRow) {
        dismiss();
        return;
    }
    if (run.oneRow && went.contains(run.originals.first().get()))
        pp_moveCurrentRowOff(run.originals.first().get());
    pp_removeRowsOf(went);
    mSelectedCount = mListImport->selectedCount();
    mButtonImport->setEnabled(mListImport->count() > 0);
    p_updateReport();
    if (mListImport->count() == 0)
        dismiss();
}
