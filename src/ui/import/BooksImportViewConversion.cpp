// The import pane's conversion of the selected books into another format
// (see BooksImportView.h). A request goes:
//   ask for the folder -> the selected items become books (a slice per turn
//   of the event loop) -> the thread keeps the books a converter takes to
//   the format -> Begin (overlay) -> the run, on the conversion thread ->
//   Finished or Killed: the converted files become rows, the failures are
//   listed once.
// The run's state lives in a ConversionRun that the worker and the pane
// share: the worker writes its results there, the pane reads them only once
// the run's end report has arrived (that report is the worker's last act),
// so no lock is needed. Nothing the worker touches belongs to the pane, so a
// closing pane can let a run go without waiting for it.

#include "ui/import/BooksImportView.h"

#include "base/ZNTBundledApp.h"
#include "services/conversion/AppBookConversionThread.h"
#include "core/ErrorReport.h"
#include "core/Overloaded.h"
#include "core/Variant.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportScanSession.h"
#include "staging/DBResourceForImport.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/import/ImportTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Making the books reads each item's cover file: a selection of many rows is
// made a slice of this many milliseconds per turn of the event loop.
constexpr qint64 kPrepareSliceMs = 20;

bool sameBook(const AppBookRef& a, const AppBookRef& b)
{
    return a.get() == b.get();
}

bool containsBook(const QList<AppBookRef>& books, const AppBookRef& book)
{
    return std::any_of(books.cbegin(), books.cend(), [&book](const AppBookRef& other) { return sameBook(other, book); });
}

} // namespace

struct BooksImportView::ConversionRun {
    QString format;                                  // the target, a file extension
    QList<DBResourceForImportRef> items;             // the selected rows' items, in row order
    QList<AppBookRef> books;                         // items[i] made into a book (prepared a slice at a time)
    QList<AppBookRef> sources;                       // the books handed to the thread, in row order
    bool ended = false;                              // the end was handled, or the run was given up

    // Written on the worker, read after the end report.
    QList<AppBookRef> done;                          // sources whose converted file reached the folder
    QList<DBResourceForImportRef> found;             // those files as staging takes them, in the order written
    QStringList unreadable;                          // converted files that gave no book
    QList<ErrorReport> reports;                      // the run's failures, held back

    // The file of the item a book was made from (its title when it has none).
    QString nameOf(const AppBookRef& book) const
    {
        for (qsizetype i = 0; i < books.size() && i < items.size(); ++i) {
            if (!sameBook(books.at(i), book))
                continue;
            const FolderItem file = items.at(i)->file();
            return file.isNull() ? items.at(i)->title() : file.path();
        }
        return book ? book->label() : QString();
    }
};

bool BooksImportView::isConverting() const
{
    return mSession->state() == ImportScanSession::State::Converting;
}

void BooksImportView::pp_makeConversionThread()
{
    if (mConversionThread)
        return;
    mConversionThread = new AppBookConversionThread(this);
    mConversionThread->beginHandler = [this] { pp_conversionBegin(); };
    mConversionThread->reportHandler = [this](const AppBookConversionThread::Report& report) {
        pp_conversionUpdateUI(report);
    };
    mConversionThread->finishedHandler = [this] { pp_conversionEnded(false); };
    mConversionThread->killedHandler = [this] { pp_conversionEnded(true); };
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
    pp_makeConversionThread();

    QPointer<BooksImportView> self(this);
    const FolderItem folder = ZNTBundledApp::shared().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the folder where to export the selected books"), QString(), nullptr);
    if (!self || mClosed)
        return;                                      // the pane went while the dialog was open
    // Anything but a folder is a cancel (the thread would keep its old folder).
    mConversionThread->setDestination(folder.isFolder() ? folder : FolderItem());
    if (mConversionThread->destination().isNull())
        return;
    if (isTaskRunning()) {
        refuse();
        return;
    }

    auto run = std::make_shared<ConversionRun>();
    run->format = format;
    for (int row = 0; row < mListImport->count(); ++row) {
        if (!mListImport->isSelected(row))
            continue;
        if (const DBResourceForImportRef item = itemAt(row))
            run->items.append(item);
    }
    if (run->items.isEmpty())
        return;
    mConversionRun = run;
    mSession->beginConversion();
    pp_setBusy(true);
    pp_conversionPrepare();
}

void BooksImportView::pp_conversionPrepare()
{
    const std::shared_ptr<ConversionRun> run = mConversionRun;
    if (!run || run->ended || mClosed)
        return;
    QElapsedTimer slice;
    slice.start();
    while (run->books.size() < run->items.size()) {
        run->books.append(run->items.at(run->books.size())->toAppBook());
        if (run->books.size() < run->items.size() && slice.elapsed() >= kPrepareSliceMs) {
            QTimer::singleShot(0, this, [this, run] {
                if (mConversionRun == run)
                    pp_conversionPrepare();
            });
            return;
        }
    }

    mConversionThread->setConversionList(run->format, run->books);
    for (const AppBookConversionThread::Conversion& pair : mConversionThread->conversionList())
        run->sources.append(pair.first);
    if (run->sources.isEmpty()) {
        run->ended = true;
        mSession->endConversion();
        pp_setBusy(false);
        p_updateReport();
        ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(
            QStringLiteral("Sorry, there is no book suitable for conversion to the specified format"),
            QStringLiteral("Please, check the book(s) in selection and try again"), QString(), window());
        return;
    }

    // The worker's side: it writes only into run.
    AppBookConversionThread* thread = mConversionThread;
    thread->resultHandler = [run](const AppBookRef& book, const FolderItem& file) {
        run->done.append(book);
        // Read here, off the event loop: a book's metadata and cover take a while.
        const AppBookRef converted = AppBook::bookForFile(file, true);
        if (converted && converted->book() && converted->book()->title().isEmpty())
            converted->book()->setTitle(file.name());
        const DBResourceForImportRef item = converted ? AppImportStaging::itemForBook(converted) : nullptr;
        if (item)
            run->found.append(item);
        else
            run->unreadable.append(file.path());
    };
    thread->runHandler = [thread, run] {
        ScopedErrorCapture capture;                  // listed once, after the run
        try {
            thread->runConversions();
        } catch (...) {
            run->reports = capture.reports();        // a stop unwinds through here
            throw;
        }
        run->reports = capture.reports();
    };
    thread->start();
}

void BooksImportView::pp_conversionBegin()
{
    if (mClosed || !isConverting())
        return;
    p_handleProgressGUI(true, mConversionRun->sources.size());
    if (mProgView)
        pp_showProgressInfo(importText(QStringLiteral("Begin Conversion...")));
}

void BooksImportView::pp_conversionUpdateUI(const AppBookConversionThread::Report& report)
{
    if (mClosed || !mProgView)
        return;
    std::visit(Overloaded{
                   [&](const AppBookConversionThread::Converting& converting) {
                       pp_showProgressInfo(QStringLiteral("Converting ") + converting.title + QStringLiteral("..."));
                   },
               },
               report);
}

// Finished and Killed alike: the files converted so far become rows after
// the existing ones, in the order of their source rows (the worker wrote
// them from the last source back to the first).
void BooksImportView::pp_conversionEnded(bool killed)
{
    const std::shared_ptr<ConversionRun> run = mConversionRun;
    if (mClosed || !run || run->ended)
        return;
    run->ended = true;
    mSession->endConversion();
    p_UITaskDone();
    if (mClosed)
        return;                                      // the list was emptied meanwhile: the pane went

    const QList<DBResourceForImportRef> inRowOrder(run->found.crbegin(), run->found.crend());
    pp_appendRows(mSession->stageNow(inRowOrder));
    p_updateReport();                                // the report counts the new rows too

    // What was not converted: on a stop, the books never attempted stay in
    // the thread's list and are no failure.
    QList<AppBookRef> notAttempted;
    if (killed) {
        for (const AppBookConversionThread::Conversion& pair : mConversionThread->conversionList())
            notAttempted.append(pair.first);
    }
    QStringList lines;
    for (const AppBookRef& book : std::as_const(run->sources)) {
        if (!containsBook(run->done, book) && !containsBook(notAttempted, book))
            lines.append(run->nameOf(book) + QStringLiteral(": ") + importText(QStringLiteral("not converted")));
    }
    if (killed && run->reports.isEmpty())
        lines.clear();                               // only the book the stop interrupted
    for (const QString& path : std::as_const(run->unreadable))
        lines.append(path + QStringLiteral(": ") + importText(QStringLiteral("converted, but not readable as a book")));
    for (const AppImportProblem& problem : mSession->staging()->takeProblems())
        lines.append(problem.path + QStringLiteral(": ") + problem.reason);
    if (lines.isEmpty())
        return;
    for (const ErrorReport& report : std::as_const(run->reports)) {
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
    const std::shared_ptr<ConversionRun> run = mConversionRun;
    if (!closing) {
        if (!isConverting())
            return;
        if (mConversionThread->isRunning()) {
            mConversionThread->kill();               // its Killed lists what was converted so far
            return;
        }
        run->ended = true;                           // still making the books: nothing started
        mSession->endConversion();
        pp_setBusy(false);
        p_updateReport();
        return;
    }
    if (run)
        run->ended = true;
    mSession->endConversion();
    mConversionRun.reset();
    if (!mConversionThread || !mConversionThread->isRunning())
        return;
    // The run ends at its next safe point (a running tool is ended too); its
    // temporary folder goes as it unwinds and its copies into the folder are
    // whole or absent. Nothing waits for it: the thread leaves the pane and
    // deletes itself at its end report (the application's, if it quits first).
    std::exchange(mConversionThread, nullptr)->handOverToApplication();
}
