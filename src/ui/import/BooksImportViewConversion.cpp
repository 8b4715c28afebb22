// The import pane's conversion of the selected books into another format
// (see BooksImportView.h): the pane asks for the folder and takes the
// selected rows; the run is an ImportConversionJob; its end becomes rows
// after the existing ones and one list of what was not converted.
#include "ui/import/BooksImportView.h"

#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportScanSession.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/import/ImportTexts.h"

#include <QPointer>

bool BooksImportView::isConverting() const
{
    return mSession->state() == ImportScanSession::State::Converting;
}

void BooksImportView::pp_makeConversionJob()
{
    mConversion = new ImportConversionJob(*this, this);
}

void BooksImportView::conversionBegan(qint64 books)
{
    if (mClosed || !isConverting())
        return;
    p_handleProgressGUI(true, books);
    if (mProgView)
        pp_showProgressInfo(importText(QStringLiteral("Begin Conversion...")));
}

void BooksImportView::conversionConverting(const QString& title)
{
    if (!mClosed && mProgView)
        pp_showProgressInfo(QStringLiteral("Converting ") + title + QStringLiteral("..."));
}

void BooksImportView::conversionNoneSuitable()
{
    mSession->endConversion();
    pp_setBusy(false);
    p_updateReport();
    ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(
        QStringLiteral("Sorry, there is no book suitable for conversion to the specified format"),
        QStringLiteral("Please, check the book(s) in selection and try again"), QString(), window());
}

void BooksImportView::pp_handleBooksConversion(const QString& format)
{
    using ZNTApplicationLib::ZNTBundledApp;
    if (mClosed || format.isEmpty())
        return;
    // A second run would share the thread with the running one (its folder
    // and its list); and while the list is busy, its rows are not settled.
    const auto refuse = [this] {
        ZNTBundledApp::shared().localizedDialogAlert(
            QStringLiteral("The books cannot be converted while another task runs."),
            QStringLiteral("Please wait until it ends, then try again."), QString(), window());
    };
    if (isTaskRunning()) {
        refuse();
        return;
    }
    if (mListImport->selectedCount() == 0)
        return;
    AppBookConversionThread* thread = mConversion->thread();

    QPointer<BooksImportView> self(this);
    const FolderItem folder = ZNTBundledApp::shared().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the folder where to export the selected books"), QString(), nullptr);
    if (!self || mClosed)
        return;                                      // the pane went while the dialog was open
    // Anything but a folder is a cancel (the thread would keep its old folder).
    thread->setDestination(folder.isFolder() ? folder : FolderItem());
    if (thread->destination().isNull())
        return;
    if (isTaskRunning()) {
        refuse();
        return;
    }

    QList<DBResourceForImportRef> items;
    for (int row = 0; row < mListImport->count(); ++row) {
        if (!mListImport->isSelected(row))
            continue;
        if (const DBResourceForImportRef item = itemAt(row))
            items.append(item);
    }
    if (items.isEmpty())
        return;
    mSession->beginConversion();
    pp_setBusy(true);
    mConversion->start(format, items);
}

// Finished and Killed alike: the files converted so far become rows after
// the existing ones, in the order of their source rows.
void BooksImportView::conversionEnded(const ImportConversionJob::Outcome& outcome)
{
    if (mClosed)
        return;
    mSession->endConversion();
    p_UITaskDone();
    if (mClosed)
        return;                                      // the list was emptied meanwhile: the pane went
    mRows->append(mSession->stageNow(outcome.converted));
    p_updateReport();                                // the report counts the new rows too

    QStringList lines = outcome.lines;
    for (const AppImportProblem& problem : mSession->staging()->takeProblems())
        lines.append(problem.path + QStringLiteral(": ") + problem.reason);
    if (lines.isEmpty())
        return;
    for (const ErrorReport& report : outcome.reports) {
        lines.append(report.message);
        if (!report.explanation.isEmpty())
            lines.append(report.explanation);
    }
    mLastProblems = lines;
    ErrorReport report{0, importText(QStringLiteral("Some books could not be converted.")),
                       QStringLiteral("BooksImportView")};
    report.explanation = lines.join(QLatin1Char('\n'));
    reportError(report);
}

void BooksImportView::pp_stopConversion(bool closing)
{
    if (closing) {
        mConversion->abandon();
        mSession->endConversion();
        return;
    }
    if (!isConverting())
        return;
    if (mConversion->stop()) {                       // still making the books: nothing started
        mSession->endConversion();
        pp_setBusy(false);
        p_updateReport();
    }
}
