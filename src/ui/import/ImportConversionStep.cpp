// The import pane's conversion of the selected books into another format
// (see the header): the step asks for the folder and takes the selected
// rows; the run is an ImportConversionJob; its end becomes rows after the
// existing ones and one list of what was not converted.
#include "ui/import/ImportConversionStep.h"

#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportStaging.h"
#include "staging/DBResourceForImport.h"
#include "staging/ImportScanSession.h"
#include "ui/import/ImportRows.h"
#include "ui/import/ImportTexts.h"

#include <QPointer>
#include <QWidget>

ImportConversionStep::ImportConversionStep(QWidget* pane, Host& host, ImportScanSession& session, ImportRows& rows,
                                           ZNTCoreList& list)
    : QObject(pane), mPane(pane), mHost(host), mSession(session), mRows(rows), mList(list),
      mJob(new ImportConversionJob(*this, this))
{
}

ImportConversionStep::~ImportConversionStep() = default;

bool ImportConversionStep::isConverting() const
{
    return mSession.state() == ImportScanSession::State::Converting;
}

void ImportConversionStep::conversionBegan(qint64 books)
{
    if (mHost.isClosed() || !isConverting())
        return;
    mHost.p_handleProgressGUI(true, books);
    if (mHost.showsProgress())
        mHost.pp_showProgressInfo(importText(QStringLiteral("Begin Conversion...")));
}

void ImportConversionStep::conversionConverting(const QString& title)
{
    if (!mHost.isClosed() && mHost.showsProgress())
        mHost.pp_showProgressInfo(QStringLiteral("Converting ") + title + QStringLiteral("..."));
}

void ImportConversionStep::conversionNoneSuitable()
{
    mSession.endConversion();
    mHost.pp_setBusy(false);
    mHost.p_updateReport();
    ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(
        QStringLiteral("Sorry, there is no book suitable for conversion to the specified format"),
        QStringLiteral("Please, check the book(s) in selection and try again"), QString(), mPane->window());
}

void ImportConversionStep::pp_handleBooksConversion(const QString& format)
{
    using ZNTApplicationLib::ZNTBundledApp;
    if (mHost.isClosed() || format.isEmpty())
        return;
    // A second run would share the thread with the running one (its folder
    // and its list); and while the list is busy, its rows are not settled.
    const auto refuse = [this] {
        ZNTBundledApp::shared().localizedDialogAlert(
            QStringLiteral("The books cannot be converted while another task runs."),
            QStringLiteral("Please wait until it ends, then try again."), QString(), mPane->window());
    };
    if (mHost.isTaskRunning()) {
        refuse();
        return;
    }
    if (mList.selectedCount() == 0)
        return;
    AppBookConversionThread* thread = mJob->thread();

    // The pane deletes the step as it goes: a step still here is a pane still here.
    QPointer<ImportConversionStep> self(this);
    const FolderItem folder = ZNTBundledApp::shared().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the folder where to export the selected books"), QString(), nullptr);
    if (!self || mHost.isClosed())
        return;                                      // the pane went while the dialog was open
    // Anything but a folder is a cancel (the thread would keep its old folder).
    thread->setDestination(folder.isFolder() ? folder : FolderItem());
    if (thread->destination().isNull())
        return;
    if (mHost.isTaskRunning()) {
        refuse();
        return;
    }

    QList<DBResourceForImportRef> items;
    for (int row = 0; row < mList.count(); ++row) {
        if (!mList.isSelected(row))
            continue;
        if (const DBResourceForImportRef item = mRows.itemAt(row))
            items.append(item);
    }
    if (items.isEmpty())
        return;
    mSession.beginConversion();
    mHost.pp_setBusy(true);
    mJob->start(format, items);
}

// Finished and Killed alike: the files converted so far become rows after
// the existing ones, in the order of their source rows.
void ImportConversionStep::conversionEnded(const ImportConversionJob::Outcome& outcome)
{
    if (mHost.isClosed())
        return;
    mSession.endConversion();
    mHost.p_UITaskDone();
    if (mHost.isClosed())
        return;                                      // the list was emptied meanwhile: the pane went
    mRows.append(mSession.stageNow(outcome.converted));
    mHost.p_updateReport();                          // the report counts the new rows too

    QStringList lines = outcome.lines;
    for (const AppImportProblem& problem : mSession.staging()->takeProblems())
        lines.append(problem.path + QStringLiteral(": ") + problem.reason);
    if (lines.isEmpty())
        return;
    for (const ErrorReport& report : outcome.reports) {
        lines.append(report.message);
        if (!report.explanation.isEmpty())
            lines.append(report.explanation);
    }
    mHost.setLastProblems(lines);
    ErrorReport report{0, importText(QStringLiteral("Some books could not be converted.")),
                       QStringLiteral("BooksImportView")};
    report.explanation = lines.join(QLatin1Char('\n'));
    reportError(report);
}

void ImportConversionStep::pp_stopConversion(bool closing)
{
    if (closing) {
        mJob->abandon();
        mSession.endConversion();
        return;
    }
    if (!isConverting())
        return;
    if (mJob->stop()) {                              // still making the books: nothing started
        mSession.endConversion();
        mHost.pp_setBusy(false);
        mHost.p_updateReport();
    }
}
