// The import pane's import: the Import button's two commands, the copy
// thread's body and reports, and what follows its end.
#include "ui/import/BooksImportView.h"

#include "base/AppPreference.h"
#include "core/ErrorReport.h"
#include "core/Variant.h"
#include "core/ZNTGUIThread.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppLibraryReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/import/BooksImportRun.h"
#include "ui/import/ImportTexts.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/DuplicateBooksManaging.h"

#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <vector>

namespace {

const QString kMetadataImport = QStringLiteral("metadataimport");
const QString kCopyCount = QStringLiteral("copycount");
const QString kTitle = QStringLiteral("title");

// Books per transaction: the progress moves at each commit, so a batch
// stays small.
constexpr int kImportBatch = 32;
constexpr int kDuplicateReaders = 4;
// Items copied per turn of the event loop before an import.
constexpr qsizetype kCopySlice = 100;

QString nameOfItem(const DBResourceForImportRef& item)
{
    const FolderItem file = item ? item->file() : FolderItem();
    return !file.isNull() ? file.path() : item ? item->title() : QString();
}

} // namespace

void BooksImportView::p_doImport(bool selectedOnly)
{
    if (isTaskRunning() || !mSourceDB)
        return;
    if (selectedOnly && mListImport->selectedCount() == 0)
        return;                                      // the command needs a selection
    pp_checkForChanges();
    auto run = std::make_unique<ImportRun>();
    for (int row = 0; row < mListImport->count(); ++row) {
        if (selectedOnly && !mListImport->isSelected(row))
            continue;
        if (const DBResourceForImportRef item = itemAt(row))
            run->originals.append(item);
    }
    pp_startImport(std::move(run));
}

// Copies of the chosen items are made, then the copy thread starts.
void BooksImportView::pp_startImport(std::unique_ptr<ImportRun> run)
{
    if (run->originals.isEmpty())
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

// Starts the copy thread on the chosen items.
void BooksImportView::pp_importBooksAsync(std::unique_ptr<ImportRun> run)
{
    AppBooksImportOptions options;
    if (AppShell* shell = AppShell::instance(); shell && shell->preferences())
        options.copyFiles = shell->preferences()->copyFiles();
    options.batchSize = kImportBatch;
    if (mAdjustOptions)
        mAdjustOptions(options);
    run->options = options;
    run->road = std::make_unique<AppBooksImport>(mSourceDB, options);
    run->libraryFolder = mSourceDB->rootFolder();
    run->recorded = false;
    mRun = std::move(run);
    pp_setBusy(true);
    mCopyThread->start();
}

// On the copy thread: the items become books, the books the library may
// already hold are set aside, the others go the import road.
void BooksImportView::pp_copyRun()
{
    ImportRun& run = *mRun;
    const qsizetype count = run.items.size();
    std::vector<AppBookRef> books(size_t(count), nullptr);
    {
        QThreadPool pool;
        pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        for (qsizetype i = 0; i < count; ++i) {
            pool.start([&run, &books, i] {
                const DBResourceForImportRef& item = run.items.at(i);
                try {
                    if (!item->loaded())
                        item->loadBook();            // an item never read is read before it is stored
                    const AppBookRef book = item->toAppBook();
                    if (book && book->isValid())
                        books[size_t(i)] = book;
                } catch (const std::exception&) {
                }
            });
        }
        pool.waitForDone();
    }
    if (run.stop)
        return;

    // The duplicate checks on read-only connections of their own. The
    // library's check starts from the stored titles that contain the new
    // title; the titles are read once, and only a book whose title some
    // stored title contains (letter case aside) is asked about.
    std::vector<QList<AppBookRef>> duplicates(static_cast<size_t>(count));
    if (!run.libraryFolder.isNull()) {
        QString titles;                              // folded, one a line
        if (const auto reader = AppLibraryReaders::openReader(run.libraryFolder)) {
            const QHash<qint64, BookListFields> fields =
                AppLibraryReaders::listFields(*reader, {}, AppLibraryReaders::Parts());
            for (const BookListFields& field : fields)
                titles += field.title.toCaseFolded() + QLatin1Char('\n');
        }
        const auto mayHaveDuplicates = [&titles](const QString& title) {
            if (title.isEmpty())
                return false;
            const QString folded = title.toCaseFolded();
            return folded.contains(QLatin1Char('\n')) || titles.contains(folded);
        };
        QThreadPool pool;
        const int readers = qBound(1, QThread::idealThreadCount(), kDuplicateReaders);
        pool.setMaxThreadCount(readers);
        std::atomic<qsizetype> next{0};
        for (int r = 0; r < readers; ++r) {
            pool.start([&] {
                std::shared_ptr<AppDatabase> reader;
                for (qsizetype i = next++; i < count; i = next++) {
                    const AppBookRef& book = books[size_t(i)];
                    if (!book || !book->book() || !mayHaveDuplicates(book->book()->title()))
                        continue;
                    if (!reader)
                        reader = AppLibraryReaders::openReader(run.libraryFolder);
                    if (reader)
                        duplicates[size_t(i)] = reader->checkBookForPossibleDuplicates(book->book());
                }
            });
        }
        pool.waitForDone();
    }

    // From the last row to the first, as the library stores a list.
    QList<AppBookRef> toStore;
    QList<AppBooksImportFailure> unmade;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const AppBookRef& book = books[size_t(i)];
        if (!book) {
            unmade.append({nameOfItem(run.items.at(i)), importText(QStringLiteral("No book could be made from it"))});
            continue;
        }
        run.indexOfBook.insert(book.get(), int(i));
        if (!duplicates[size_t(i)].isEmpty()) {
            QVariantList like;
            for (const AppBookRef& stored : duplicates[size_t(i)])
                like.append(objectVariant(stored));
            run.duplicates.append(Pair(objectVariant(book), like));
            run.setAside.append(int(i));
        } else {
            toStore.append(book);
        }
    }
    if (!toStore.isEmpty()) {
        mCopyThread->updateUI({Pair(kMetadataImport, qint64(toStore.size()))});
        if (run.options.copyFiles)
            mCopyThread->updateUI({Pair(kCopyCount, qint64(toStore.size()))});
        const AppBooksImport::Progress progress = [this](int, int, const QString& title) {
            mCopyThread->updateUI({Pair(kTitle, title)});
        };
        run.result = run.road->importBooks(toStore, progress, &run.stop);
    }
    run.result.failures = unmade + run.result.failures;
}

// One report: the first of its keys that the pane knows.
void BooksImportView::pp_copyUpdateUI(const Dictionary& values)
{
    if (mClosed || !mProgView)
        return;
    const QVariant metadata = values.value(kMetadataImport);
    if (metadata.isValid()) {
        pp_showProgressInfo(importText(QStringLiteral("Importing Metadata for ^0 books into database..."),
                                         {QString::number(metadata.toLongLong())}));
        return;
    }
    const QVariant steps = values.value(kCopyCount);
    if (steps.isValid()) {
        mProgView->updateMaximum(steps.toLongLong());
        return;
    }
    const QVariant title = values.value(kTitle);
    if (title.isValid()) {
        static const QString copying = importText(QStringLiteral("Copying ^0\u2026"));
        pp_showProgressInfo(ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(copying, {title.toString()}));
        pp_progressStep();
    }
}

// The import date (the time before the first store) goes through the
// window's own library settings, so that every holder of the library sees it.
void BooksImportView::pp_recordImportDate()
{
    const QList<AppBookRef>& stored = mRun->result.stored;
    if (stored.isEmpty() || !mSourceDB)
        return;
    if (const auto settings = mSourceDB->dbSettings()) {
        // Set here, written to the file on a worker; a failure is reported
        // even when the pane has closed meanwhile.
        settings->setLastImportDate(mRun->result.importStarted);
        AppDatabaseSettings::writeInBackground(settings, nullptr, [settings](bool written) {
            if (!written)
                reportError(ErrorReport{settings->error(),
                                        importText(QStringLiteral("The library's settings could not be saved.")),
                                        QStringLiteral("AppDatabaseSettings")});
        });
    }
    mSourceDB->adoptBooks(stored);
}

void BooksImportView::pp_announceImport()
{
    const QList<AppBookRef>& stored = mRun->result.stored;
    if (stored.isEmpty() || !mSourceDB)
        return;
    QVariantList books;
    for (const AppBookRef& book : stored)
        books.append(objectVariant(book));
    if (AppShell* shell = AppShell::instance(); shell && shell->notificationCenter())
        shell->notificationCenter()->notify(QStringLiteral("importBooks"), objectVariant(mSourceDB), books);
}

// A pane closed during its import: what was stored is recorded and
// announced all the same, with no window of the pane's.
void BooksImportView::pp_recordImport()
{
    if (mRun->recorded)
        return;
    mRun->recorded = true;
    pp_recordImportDate();
    pp_announceImport();
}

void BooksImportView::pp_importBooksPostProc()
{
    if (mClosed || mRun->recorded)
        return;
    mRun->recorded = true;
    p_handleProgressGUI(false, 0);
    update();
    pp_recordImportDate();
    QPointer<BooksImportView> self(this);
    if (!mRun->duplicates.isEmpty()) {
        if (DuplicateBooksManaging* managing = DuplicateBooksManaging::instance())
            managing->showDuplicates(mRun->duplicates, mSourceDB, false, window());
        if (!self)
            return;
    }
    pp_announceImport();
    const AppBooksImportResult& result = mRun->result;
    if (!result.failures.isEmpty()) {
        QStringList lines;
        for (const AppBooksImportFailure& failure : result.failures)
            lines.append(failure.file + QStringLiteral(": ") + failure.reason);
        mLastProblems = lines;
        ErrorReport report{0, importText(QStringLiteral("Some books could not be imported.")),
                           QStringLiteral("BooksImportView")};
        report.explanation = lines.join(QLatin1Char('\n'));
        reportError(report);
    }
    if (!self || mClosed)
        return;
    ++mTasksEnded;

    // The rows that went in, or to the duplicates manager, leave; the pane
    // closes when that is every chosen row.
    QSet<const DBResourceForImport*> went;
    for (const AppBookRef& book : result.stored) {
        const int index = mRun->indexOfBook.value(book.get(), -1);
        if (index >= 0)
            went.insert(mRun->originals.at(index).get());
    }
    for (const int index : std::as_const(mRun->setAside))
        went.insert(mRun->originals.at(index).get());
    pp_setBusy(false);
    if (went.size() == mRun->originals.size() && !mRun->oneRow) {
        dismiss();
        return;
    }
    if (mRun->oneRow && went.contains(mRun->originals.first().get()))
        pp_moveCurrentRowOff(mRun->originals.first().get());
    pp_removeRowsOf(went);
    mSelectedCount = mListImport->selectedCount();
    mButtonImport->setEnabled(mListImport->count() > 0);
    p_updateReport();
    if (mListImport->count() == 0)
        dismiss();
}
