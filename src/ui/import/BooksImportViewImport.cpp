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

void BooksImportView::p_doImport(bool selectedOnly)
{
    if (isTaskRunning() || !mSourceDB)
        return;
    if (selectedOnly && mListImport->selectedCount() == 0)
        return;                                      // the command needs a selection
    mRows->storeEdits();
    auto run = std::make_unique<ImportRun>();
    if (selectedOnly) {
        for (int row = 0; row < mListImport->count(); ++row) {
            if (mListImport->isSelected(row))
                run->ids.append(mRows->idAt(row));
        }
    } else {
        run->ids = mRows->ids();
    }
    pp_importBooksAsync(std::move(run));
}

// Starts the import job on the chosen rows' items, the last row first, as
// the library stores a list. The job reads the items from the session
// database on its worker (new ones it may change: the rows keep theirs).
void BooksImportView::pp_importBooksAsync(std::unique_ptr<ImportRun> run)
{
    if (run->ids.isEmpty() || !mSession->database())
        return;
    if (mSession->beginImport() != ImportScanSession::Start::Started)
        return;
    AppImportJob::Request request = importJobRequest(mSourceDB, mTuning, QStringLiteral("BooksImportView"));
    request.itemIds = QList<qint64>(run->ids.crbegin(), run->ids.crend());
    request.readItems = [database = mSession->database()](const QList<qint64>& ids) {
        return database->resourcesWithIds(ids);
    };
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
    const qsizetype count = run.ids.size();
    QSet<qint64> went;
    for (const QList<qsizetype>* positions : {&outcome.storedAt, &outcome.setAsideAt}) {
        for (const qsizetype position : *positions) {
            if (position >= 0 && position < count)
                went.insert(run.ids.at(count - 1 - position));
        }
    }
    pp_setBusy(false);
    if (went.size() == count && !run.oneRow) {
        dismiss();
        return;
    }
    if (run.oneRow && went.contains(run.ids.first()))
        pp_moveCurrentRowOff(run.ids.first());
    pp_removeRowsOf(went);
    mSelectedCount = mListImport->selectedCount();
    mButtonImport->setEnabled(mListImport->count() > 0);
    p_updateReport();
    if (mListImport->count() == 0)
        dismiss();
}
