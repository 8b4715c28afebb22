// LibraryViewerWind: the conversion and export jobs and the metadata export
// of the selected books.
//
// Every job takes its books the same way: the ids of the selection, in
// selection order, read in full on a new connection to the library, opened
// on a worker of the library's readers (the window never waits on it). The
// books and that connection then belong to the job's thread alone: the
// conversion stores its results through it (AppBookServices), the export
// copies books into the library through it. The window's own connection is
// never used off the interface thread.
//
// Conversion: the run step is the conversion thread's (last book first,
// each reported by title). Without a destination folder the results live
// in the run's private output folder, which goes when the run ends, so each
// result is stored (copied into the book's folder in the library and
// recorded as a new format) before the next book starts.
//
// Failures: the converters and the copies report through the error-report
// service; a run holds those reports back and makes one report at its end
// that names the books left without a result.
#include "ui/library/LibraryViewerWind.h"

#include "base/AppLocalization.h"
#include "base/ZNTBundledApp.h"
#include "services/AppBookFiles.h"
#include "services/AppBookServices.h"
#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppBookExportThread.h"
#include "core/ErrorReport.h"
#include "core/Overloaded.h"
#include "core/Variant.h"
#include "database/records/DBResourceFormat.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryFormats.h"
#include "platform/gui/OptionKey.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/CloudStorage.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/BookListAccess.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MetadataExport.h"
#include "export/AppBookMetadataExporter.h"
#include "export/MetadataExporterLib.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <exception>
#include <utility>

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString localized(const char* key)
{
    return app().localizedString(QString::fromUtf8(key));
}

const char* const kExportFolderPrompt = "Please, choose the folder where to export the selected books";

// The application's preferences and lists, which outlive every job.
std::shared_ptr<const AppPreference> sharedPreferences()
{
    AppShell* shell = AppShell::instance();
    return {shell ? shell->preferences() : nullptr, [](const AppPreference*) {}};
}

std::shared_ptr<const AppLocalizedLists> sharedLists()
{
    AppShell* shell = AppShell::instance();
    return {shell ? shell->localizedLists() : nullptr, [](const AppLocalizedLists*) {}};
}

QString quotedTitles(const QList<AppBookRef>& books)
{
    QStringList titles;
    for (const AppBookRef& book : books)
        titles.append(QStringLiteral("“%1”").arg(book->label()));
    return titles.join(QStringLiteral(", "));
}

} // namespace

// ---- What the jobs share

struct LibraryViewerWind::ConversionJob {
    AppDatabaseRef db;                               // the job's connection: the conversion thread's once it runs
    FolderItem destination;                          // none: the results become formats of their books
    std::shared_ptr<const AppPreference> preferences = sharedPreferences();
    std::shared_ptr<const AppLocalizedLists> lists = sharedLists();
    QPointer<ZNTProgressOpView> progress;

    // Stores a result as a new format of its book (worker thread).
    bool store(const AppBookRef& book, const FolderItem& file) const;
    // The run (worker thread): converts the thread's list, then reports the
    // books left without a result.
    void run(AppBookConversionThread& thread) const;
};

struct LibraryViewerWind::ExportJob {
    AppDatabaseRef db;                               // the job's connection: the export thread's once it runs
    QPointer<ZNTProgressOpView> progress;
};

int LibraryViewerWind::narrowedByAThird(int width)
{
    return int(double(width) - double(width) / 3.0);
}

ZNTProgressOpView* LibraryViewerWind::pp_showBusyOverlay(const QString& text)
{
    auto* view = new ZNTProgressOpView(0, QString());
    pp_floatingViewHandle(view, false);
    view->resize(narrowedByAThird(view->width()), view->height());
    view->setBackColor(QColor(0xDD, 0xDD, 0xEE));
    view->setAlpha(0.75);
    view->setWheelEnabled(true);
    view->displayCenteredWithin(this);
    view->updateInfo(text);
    return view;
}

QList<qint64> LibraryViewerWind::pp_selectedBookIDs() const
{
    QList<qint64> ids;
    if (!mCurBooksContainer)
        return ids;
    for (const AppBookRef& book : BookListAccess::books(mCurBooksContainer->itemsSelected())) {
        const qint64 id = BookListAccess::identity(*book).id;
        if (id > 0)
            ids.append(id);
    }
    return ids;
}

QList<AppBookRef> LibraryViewerWind::booksInOrder(AppDatabase& db, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return {};
    QHash<qint64, AppBookRef> byID;
    for (const AppBookRef& book : db.bookByIDs(ids))
        byID.insert(book->resource()->id(), book);
    QList<AppBookRef> books;
    for (qint64 id : ids)
        if (const AppBookRef book = byID.value(id))
            books.append(book);
    return books;
}

void LibraryViewerWind::pp_readBooksForJob(const QList<qint64>& ids, BooksForJob then)
{
    AppLibraryReaders* readers = mReaders.get();
    const FolderItem folder = mLibraryDB ? mLibraryDB->rootFolder() : mFolder;
    if (!readers) {
        then(nullptr, {});
        return;
    }
    // On a reader's thread, so that the window, which waits for its running
    // reads when it goes, is there when the answer is posted.
    readers->start([this, readers, folder, ids, then = std::move(then)](AppDatabase*) {
        AppDatabaseRef db = AppDatabase::openExisting(folder);
        QList<AppBookRef> books = db ? booksInOrder(*db, ids) : QList<AppBookRef>();
        QMetaObject::invokeMethod(
            this,
            [this, readers, then, db = std::move(db), books = std::move(books)] {
                if (mReaders.get() != readers || mClosed)
                    return;
                then(db, books);
            },
            Qt::QueuedConnection);
    });
}

// ---- Conversion

void LibraryViewerWind::pp_handleBooksConversion(const QString& target)
{
    if (!mCurBooksContainer || !mConversionThread || target.isEmpty())
        return;
    // One conversion at a time: the list of a running one cannot change.
    if (mConversionJob || mConversionThread->isRunning())
        return;
    FolderItem destination;
    if (ZNTPlatform::optionKeyDown())
        destination = app().localizedDialogChooseFolder(QString::fromLatin1(kExportFolderPrompt), QString(), this);
    mConversionThread->setDestination(destination); // none (also a cancelled dialog): new formats
    const QList<qint64> ids = pp_selectedBookIDs();
    auto job = std::make_shared<ConversionJob>();
    job->destination = mConversionThread->destination();
    mConversionJob = job;
    pp_readBooksForJob(ids, [this, job, target](const AppDatabaseRef& db, const QList<AppBookRef>& books) {
        if (mConversionJob != job)
            return;
        job->db = db;
        mConversionThread->setConversionList(target, books);
        if (mConversionThread->conversionList().isEmpty()) {
            mConversionJob.reset();
            app().localizedDialogAlert(
                QStringLiteral("Sorry, there is no book suitable for conversion to the specified format"),
                QStringLiteral("Please, check the book(s) in selection and try again"), QString(), this);
            return;
        }
        mConversionThread->start();
    });
}

void LibraryViewerWind::ConversionThread_Run()
{
    // The job and the thread are read once; from here on the run touches
    // only them (the window may be gone before the run ends).
    const std::shared_ptr<ConversionJob> job = mConversionJob;
    AppBookConversionThread* thread = mConversionThread;
    if (job && thread)
        job->run(*thread);
}

void LibraryViewerWind::ConversionJob::run(AppBookConversionThread& thread) const
{
    QList<AppBookRef> asked;
    for (const auto& [book, converter] : thread.conversionList())
        asked.prepend(book);                         // the order they are converted in
    if (asked.isEmpty())
        return;
    QSet<const AppBook*> done;
    thread.resultHandler = [this, &done](const AppBookRef& book, const FolderItem& file) {
        if (store(book, file))
            done.insert(book.get());
    };
    QList<ErrorReport> held;
    std::exception_ptr stop;
    {
        ScopedErrorCapture capture;
        try {
            thread.runConversions();
        } catch (...) {
            stop = std::current_exception();         // a kill: the run ends here
        }
        held = capture.reports();
    }
    thread.resultHandler = nullptr;
    if (stop)
        std::rethrow_exception(stop);                // a stopped job reports nothing more

    QList<AppBookRef> failed;
    for (const AppBookRef& book : std::as_const(asked))
        if (!done.contains(book.get()))
            failed.append(book);
    if (failed.isEmpty()) {
        for (const ErrorReport& report : std::as_const(held)) // what a conversion that went well still said
            reportError(report);
        return;
    }
    QString why = errorReportsText(held);
    if (why.isEmpty())                               // never the bare code in the alert
        why = app().localizedString(QStringLiteral("The conversion gave no file."));
    reportError(ErrorReport{AppBookConverter::kConversionFailed,
                            app().localizedFormat(QStringLiteral("These books could not be converted: ^0."),
                                                  {quotedTitles(failed)}),
                            QStringLiteral("LibraryViewerWind"), why});
}

bool LibraryViewerWind::ConversionJob::store(const AppBookRef& book, const FolderItem& file) const
{
    // With a destination, the run's copy in that folder is the result.
    if (!destination.isNull())
        return true;
    if (!db || file.isNull())
        return false;
    const auto format = std::make_shared<DBResourceFormat>(file, QString());
    const QString name = format->format();
    if (name.isEmpty())
        return false;
    const auto notStored = [&](const QString& why) {
        reportError(ErrorReport{AppBookConverter::kConversionFailed,
                                app().localizedFormat(QStringLiteral("“^0” could not be stored in the library: ^1"),
                                                      {file.name(), why}),
                                QStringLiteral("LibraryViewerWind")});
        return false;
    };
    // The library copies a book's files one by one; a package (a folder:
    // a Rich Text Directory) it cannot take, and the result would be left
    // where it was made, which goes with the run.
    if (file.isFolder())
        return notStored(app().localizedString(
            QStringLiteral("a package (a folder of files) cannot be copied into a book's folder.")));
    // The result lies in the run's output folder, which goes with the run:
    // it is copied into the book's folder in the library even when the
    // preferences keep new files where they are (the defaults copy).
    const bool copies = !preferences || preferences->copyFiles() || book->isStoredInLibrary();
    const std::shared_ptr<const AppPreference> rules = copies ? preferences : nullptr;
    try {
        if (AppBookFiles(rules).bookRootInLibrary(book, true).isNull())
            return false;
        AppBook::FormatList formats{format};
        if (!AppBookServices(rules, lists).bookAddFileFormats(book, formats, db))
            return false;
        // A copy that failed leaves the format at the result, which is about
        // to go: the format goes again, its stored row with it.
        for (const DBResourceFormatRef& added : book->availableFormats()) {
            if (added->format().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (AppBook::fileForFormat(added, db->rootFolder()).path() != file.path())
                return true;
            LibraryFormats(*db).removeBookFormats({book->removeFormat(name, false)});
            return notStored(app().localizedString(QStringLiteral("it could not be copied into the book's folder.")));
        }
        return false;
    } catch (const std::exception& e) {
        reportError(ErrorReport{AppBookConverter::kConversionFailed, QString::fromUtf8(e.what()),
                                QStringLiteral("LibraryViewerWind")});
        return false;
    }
}

void LibraryViewerWind::ConversionThread_Begin()
{
    if (mConversionJob)
        mConversionJob->progress = pp_showBusyOverlay(localized("Begin Conversion..."));
}

void LibraryViewerWind::ConversionThread_UpdateUI(const AppBookConversionThread::Report& report)
{
    ZNTProgressOpView* view = mConversionJob ? mConversionJob->progress.data() : nullptr;
    if (!view || view->isClosed())
        return;
    std::visit(Overloaded{
                   [&](const AppBookConversionThread::Converting& converting) {
                       view->updateInfo(QStringLiteral("Converting ") + converting.title + QStringLiteral("..."));
                   },
               },
               report);
}

void LibraryViewerWind::ConversionThread_Finished()
{
    pp_conversionEnded();
}

void LibraryViewerWind::ConversionThread_Killed()
{
    pp_conversionEnded();
}

void LibraryViewerWind::pp_conversionEnded()
{
    const std::shared_ptr<ConversionJob> job = std::exchange(mConversionJob, nullptr);
    if (job && job->progress && !job->progress->isClosed())
        pp_floatingViewHandle(job->progress, true);
}

// ---- Export

void LibraryViewerWind::pp_beginExportAsync(qint64 location)
{
    pp_clearFocus();
    if (mExportJob || !mAppBookExporter || mAppBookExporter->isRunning() || !mCurBooksContainer || !mLibraryDB)
        return;
    using Location = AppLocalization::wellKnownExportLocations;
    const auto is = [location](Location kind) { return location == qint64(kind); };
    if (is(Location::Dropbox) || is(Location::GoogleDrive)) {
        pp_beginCloudExport(location);
        return;
    }
    FolderItem folder;
    const bool intoLibrary = is(Location::AppLibrary);
    if (!intoLibrary) {
        folder = app().localizedDialogChooseFolder(QString::fromLatin1(kExportFolderPrompt), QString(), this);
        if (folder.isNull() || !folder.isFolder())
            return;
    }
    auto job = std::make_shared<ExportJob>();
    mExportJob = job;
    pp_runExport(job, pp_selectedBookIDs(), location, [intoLibrary, folder](AppBookExportThread& thread, const AppDatabaseRef& db) {
        if (intoLibrary)
            thread.setExportDestination(db);
        else
            thread.setExportDestination(folder);
    });
}

void LibraryViewerWind::pp_beginCloudExport(qint64 location)
{
    CloudStorage* storage = CloudStorage::instance();
    if (!storage) {
        pp_notAvailableYet("Copying books to cloud storage is not available yet.");
        return;
    }
    const QList<qint64> ids = pp_selectedBookIDs();
    // The job is taken now: a second request waits for the sign-in and the run.
    auto job = std::make_shared<ExportJob>();
    mExportJob = job;
    storage->sessionFor(CloudStorage::typeOfLocation(location), this,
                        [this, job, ids, location](const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session) {
                            if (mExportJob != job)
                                return;
                            if (!session || !mAppBookExporter || mAppBookExporter->isRunning()) {
                                mExportJob = nullptr;     // not signed in: nothing to copy
                                return;
                            }
                            pp_runExport(job, ids, location,
                                         [session](AppBookExportThread& thread, const AppDatabaseRef&) {
                                             thread.setExportDestination(session);
                                         });
                        });
}

void LibraryViewerWind::pp_runExport(const std::shared_ptr<ExportJob>& job, const QList<qint64>& ids, qint64 location,
                                     const ExportDestination& destination)
{
    auto* view = new ZNTProgressOpView(ids.size(), QString());
    view->displayCenteredWithin(this);
    pp_floatingViewHandle(view, false);
    job->progress = view;
    pp_readBooksForJob(ids, [this, job, location, destination](const AppDatabaseRef& db, const QList<AppBookRef>& books) {
        if (mExportJob != job)
            return;
        if (!db) {
            pp_exportEnded();
            reportError(ErrorReport{1, localized("The books could not be exported."), QStringLiteral("LibraryViewerWind"),
                                    localized("The library could not be opened.")});
            return;
        }
        job->db = db;
        mAppBookExporter->setExportList(books);
        mAppBookExporter->setExportLocation(location);
        destination(*mAppBookExporter, db);
        mAppBookExporter->start();
    });
}

void LibraryViewerWind::AppBookExporter_UpdateUI(const AppBookExportThread::Report& report)
{
    ZNTProgressOpView* view = mExportJob ? mExportJob->progress.data() : nullptr;
    if (!view || view->isClosed())
        return;
    std::visit(Overloaded{
                   [&](const AppBookExportThread::CopyingItem& item) {
                       view->updateInfo(app().localizedFormat(QStringLiteral("Copying ^0 to ^1\u2026"),
                                                              {item.book ? item.book->label() : QString(),
                                                               item.destination}));
                       view->increment();
                   },
               },
               report);
}

void LibraryViewerWind::AppBookExporter_Finished()
{
    pp_exportEnded();
}

void LibraryViewerWind::AppBookExporter_Killed()
{
    pp_exportEnded();
}

void LibraryViewerWind::pp_exportEnded()
{
    const std::shared_ptr<ExportJob> job = std::exchange(mExportJob, nullptr);
    if (job && job->progress && !job->progress->isClosed())
        pp_floatingViewHandle(job->progress, true);
}

// ---- Metadata export

qint64 LibraryViewerWind::metadataExportType(const QString& key)
{
    static const struct {
        const char* key;
        qint64 type;
    } kTypes[] = {{"md_export_comma", 1}, {"md_export_tab", 2}, {"md_export_bibtex", 3}, {"md_export_html", 4}};
    for (const auto& t : kTypes)
        if (key.compare(QLatin1String(t.key), Qt::CaseInsensitive) == 0)
            return t.type;
    return 0;
}

void LibraryViewerWind::pp_handleMetadataExport(const QString& key)
{
    const qint64 type = metadataExportType(key);
    if (!mCurBooksContainer || type == 0)
        return;
    const QList<qint64> ids = pp_selectedBookIDs();
    if (ids.isEmpty())
        return;
    // The job reads the books itself, on its own connection.
    p_booksMetadataExportAs(ids, type, mLibraryDB);
}

void LibraryViewerWind::booksMetadataExportAs(const QList<qint64>& ids, qint64 type)
{
    p_booksMetadataExportAs(ids, type, mLibraryDB);
}

void LibraryViewerWind::p_booksMetadataExportAs(const QList<qint64>& ids, qint64 type, const AppDatabaseRef& library)
{
    if (mMetadataExport || ids.isEmpty() || !library || mClosed)
        return;
    MetadataExport* running = MetadataExport::begin(ids, type, library, this);
    if (!running)
        return;
    mMetadataExport = running;
    if (ZNTProgressOpView* view = running->progressView()) {
        pp_floatingViewHandle(view, false);
        const QPointer<ZNTProgressOpView> shown = view;
        running->endedHandler = [this, shown](const AppMetadataExportJob::Outcome&) {
            if (shown && !shown->isClosed())
                pp_floatingViewHandle(shown, true);
        };
    }
}
