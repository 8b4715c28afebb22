// LibraryBookJobs: the conversion and export jobs, the metadata export and
// the references list of a library window's books.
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
#include "ui/library/LibraryBookJobs.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/Overloaded.h"
#include "core/Pair.h"
#include "core/RtfReader.h"
#include "core/Variant.h"
#include "core/WorkerCall.h"
#include "core/gui/DialogService.h"
#include "database/records/AppDatabaseSettings.h"
#include "database/records/DBResourceFormat.h"
#include "export/AppBookMetadataExporter.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryFormats.h"
#include "core/gui/OptionKey.h"
#include "services/AppBookFiles.h"
#include "services/AppBookServices.h"
#include "services/AppCitation.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/library/LibraryBookReads.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/CitationStyles.h"
#include "model/book/AppFileNames.h"
#include "ui/shared/CloudStorage.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MetadataExport.h"

#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QWidget>
#include <exception>
#include <utility>

namespace {

QString jobsLocalized(const char* key)
{
    return bundledApp().localizedString(QString::fromUtf8(key));
}

const char* const kExportFolderPrompt = "Please, choose the folder where to export the selected books";

// The application's preferences and lists, which outlive every job.
std::shared_ptr<const AppPreference> jobsPreferences()
{
    AppShell* shell = AppShell::instance();
    return {shell ? shell->preferences() : nullptr, [](const AppPreference*) {}};
}

std::shared_ptr<const AppLocalizedLists> jobsLists()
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

void jobsAlert(const QString& message, const QString& explanation, QWidget* window)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    alert.message = message;
    alert.explanation = explanation;
    alert.window = window;
    if (auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
}

} // namespace

struct LibraryBookJobs::ConversionJob {
    AppDatabaseRef db;                               // the job's connection: the conversion thread's once it runs
    FolderItem destination;                          // none: the results become formats of their books
    std::shared_ptr<const AppPreference> preferences = jobsPreferences();
    std::shared_ptr<const AppLocalizedLists> lists = jobsLists();
    QPointer<ZNTProgressOpView> progress;

    // Stores a result as a new format of its book (worker thread).
    bool store(const AppBookRef& book, const FolderItem& file) const;
    // The run (worker thread): converts the thread's list, then reports the
    // books left without a result.
    void run(AppBookConversionThread& thread) const;
};

struct LibraryBookJobs::ExportJob {
    AppDatabaseRef db;                               // the job's connection: the export thread's once it runs
    QPointer<ZNTProgressOpView> progress;
    std::optional<AppBookExportThread::FilesPlaced> placed; // the format files' export, once done
};

// ---- Binding and release

LibraryBookJobs::LibraryBookJobs(QWidget* window, FloatingViews& views)
    : QObject(window)
    , mWindow(window)
    , mViews(views)
    , mConversionThread(new AppBookConversionThread(this))
    , mExportThread(new AppBookExportThread(this))
{
    mConversionThread->setObjectName(QStringLiteral("ConversionThread"));
    mExportThread->setObjectName(QStringLiteral("AppBookExporter"));
    mExportThread->setExportLocation(ExportKind::DiskFolder);
    pp_bindThreads();
}

LibraryBookJobs::~LibraryBookJobs()
{
    release();
}

void LibraryBookJobs::pp_bindThreads()
{
    const auto guarded = [](const char* what, std::function<void()> work) {
        return [what, work = std::move(work)] { runGuarded(QString::fromLatin1(what), work); };
    };
    mConversionThread->beginHandler = guarded("conversion", [this] {
        if (mConversionJob)
            mConversionJob->progress = mViews.showBusyOverlay(mWindow, jobsLocalized("Begin Conversion..."));
    });
    mConversionThread->finishedHandler = guarded("conversion", [this] { pp_conversionEnded(); });
    mConversionThread->killedHandler = guarded("conversion", [this] { pp_conversionEnded(); });
    mConversionThread->reportHandler = [this](const AppBookConversionThread::Report& report) {
        runGuarded(QStringLiteral("conversion"), [&] { pp_conversionReported(report); });
    };
    mExportThread->finishedHandler = guarded("export", [this] { pp_exportEnded(true); });
    mExportThread->killedHandler = guarded("export", [this] { pp_exportEnded(false); });
    mExportThread->reportHandler = [this](const AppBookExportThread::Report& report) {
        runGuarded(QStringLiteral("export"), [&] { pp_exportReported(report); });
    };
}

void LibraryBookJobs::setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers)
{
    mLibrary = library;
    mReaders = readers;
}

void LibraryBookJobs::release()
{
    if (mReleased)
        return;
    mReleased = true;
    for (ZNTCoreThreadLib::ZNTGUIThread* thread : {static_cast<ZNTCoreThreadLib::ZNTGUIThread*>(mConversionThread),
                                                   static_cast<ZNTCoreThreadLib::ZNTGUIThread*>(mExportThread)}) {
        if (!thread)
            continue;
        // Only the reports are silenced: the run may still be using its own handler.
        thread->clearReportHandlers();
        if (!thread->isRunning())
            continue;
        thread->kill();
        // One that outlives the window belongs to the application until it
        // ends; nothing it reports reaches the window.
        if (!thread->wait(kCloseWaitMs))
            thread->handOverToApplication();
    }
    // A metadata export stops: nothing of it is written.
    if (mMetadataExport) {
        mMetadataExport->endedHandler = nullptr;
        mMetadataExport->stop();
    }
    if (mConversionThread && mConversionThread->parent() != this)
        mConversionThread = nullptr;
    if (mExportThread && mExportThread->parent() != this)
        mExportThread = nullptr;
}

void LibraryBookJobs::pp_readForJob(const QList<qint64>& ids,
                                    std::function<void(const AppDatabaseRef& db, const QList<AppBookRef>& books)> then)
{
    AppLibraryReaders* readers = mReaders;
    const FolderItem folder = mLibrary ? mLibrary->rootFolder() : FolderItem();
    LibraryBookReads::readForJob(readers, this, folder, ids, [this, readers] { return pp_wanted(readers); },
                                 std::move(then));
}

// ---- Conversion

void LibraryBookJobs::convert(const QList<qint64>& ids, const QString& target)
{
    if (mReleased || !mConversionThread || target.isEmpty())
        return;
    // One conversion at a time: the list of a running one cannot change.
    if (mConversionJob || mConversionThread->isRunning())
        return;
    FolderItem destination;
    if (ZNTPlatform::optionKeyDown())
        destination = bundledApp().localizedDialogChooseFolder(QString::fromLatin1(kExportFolderPrompt), QString(), mWindow);
    mConversionThread->setDestination(destination); // none (also a cancelled dialog): new formats
    auto job = std::make_shared<ConversionJob>();
    job->destination = mConversionThread->destination();
    mConversionJob = job;
    pp_readForJob(ids, [this, job, target](const AppDatabaseRef& db, const QList<AppBookRef>& books) {
        if (mConversionJob != job)
            return;
        job->db = db;
        mConversionThread->setConversionList(target, books);
        if (mConversionThread->conversionList().isEmpty()) {
            mConversionJob.reset();
            bundledApp().localizedDialogAlert(
                QStringLiteral("Sorry, there is no book suitable for conversion to the specified format"),
                QStringLiteral("Please, check the book(s) in selection and try again"), QString(), mWindow);
            return;
        }
        // The run touches only the job and the thread (the window may be
        // gone before it ends).
        AppBookConversionThread* thread = mConversionThread;
        thread->runHandler = [job, thread] { job->run(*thread); };
        thread->start();
    });
}

void LibraryBookJobs::ConversionJob::run(AppBookConversionThread& thread) const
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
        why = bundledApp().localizedString(QStringLiteral("The conversion gave no file."));
    reportError(ErrorReport{statusNumber(AppBookConverter::Status::ConversionFailed),
                            bundledApp().localizedFormat(QStringLiteral("These books could not be converted: ^0."),
                                                  {quotedTitles(failed)}),
                            QStringLiteral("LibraryViewerWind"), why});
}

bool LibraryBookJobs::ConversionJob::store(const AppBookRef& book, const FolderItem& file) const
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
        reportError(ErrorReport{statusNumber(AppBookConverter::Status::ConversionFailed),
                                bundledApp().localizedFormat(QStringLiteral("“^0” could not be stored in the library: ^1"),
                                                      {file.name(), why}),
                                QStringLiteral("LibraryViewerWind")});
        return false;
    };
    // The library copies a book's files one by one; a package (a folder:
    // a Rich Text Directory) it cannot take, and the result would be left
    // where it was made, which goes with the run.
    if (file.isFolder())
        return notStored(bundledApp().localizedString(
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
            return notStored(bundledApp().localizedString(QStringLiteral("it could not be copied into the book's folder.")));
        }
        return false;
    } catch (const std::exception& e) {
        reportError(ErrorReport{statusNumber(AppBookConverter::Status::ConversionFailed), QString::fromUtf8(e.what()),
                                QStringLiteral("LibraryViewerWind")});
        return false;
    }
}

void LibraryBookJobs::pp_conversionReported(const AppBookConversionThread::Report& report)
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

void LibraryBookJobs::pp_conversionEnded()
{
    const std::shared_ptr<ConversionJob> job = std::exchange(mConversionJob, nullptr);
    if (job && job->progress && !job->progress->isClosed())
        mViews.handle(job->progress, true);
}

// ---- Export

void LibraryBookJobs::exportBooks(const QList<qint64>& ids, ExportKind kind)
{
    if (mReleased || mExportJob || !mExportThread || mExportThread->isRunning() || !mLibrary)
        return;
    if (kind == ExportKind::Dropbox || kind == ExportKind::GoogleDrive) {
        pp_beginCloudExport(ids, kind);
        return;
    }
    FolderItem folder;
    const bool intoLibrary = kind == ExportKind::AppLibrary;
    if (!intoLibrary) {
        folder = bundledApp().localizedDialogChooseFolder(QString::fromLatin1(kExportFolderPrompt), QString(), mWindow);
        if (folder.isNull() || !folder.isFolder())
            return;
    }
    auto job = std::make_shared<ExportJob>();
    mExportJob = job;
    pp_runExport(job, ids, kind, [intoLibrary, folder](AppBookExportThread& thread, const AppDatabaseRef& db) {
        if (intoLibrary)
            thread.setExportDestination(db);
        else
            thread.setExportDestination(folder);
    });
}

void LibraryBookJobs::pp_beginCloudExport(const QList<qint64>& ids, ExportKind kind)
{
    CloudStorage* storage = CloudStorage::instance();
    if (!storage)
        return;
    // The job is taken now: a second request waits for the sign-in and the run.
    auto job = std::make_shared<ExportJob>();
    mExportJob = job;
    storage->sessionFor(CloudStorage::serviceOf(kind), mWindow,
                        [this, job, ids, kind](const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session) {
                            if (mExportJob != job)
                                return;
                            if (!session || !mExportThread || mExportThread->isRunning()) {
                                mExportJob = nullptr;     // not signed in: nothing to copy
                                return;
                            }
                            pp_runExport(job, ids, kind,
                                         [session](AppBookExportThread& thread, const AppDatabaseRef&) {
                                             thread.setExportDestination(session);
                                         });
                        });
}

void LibraryBookJobs::pp_runExport(const std::shared_ptr<ExportJob>& job, const QList<qint64>& ids, ExportKind kind,
                                   const ExportDestination& destination)
{
    auto* view = new ZNTProgressOpView(ids.size(), QString());
    view->displayCenteredWithin(mWindow);
    mViews.handle(view, false);
    job->progress = view;
    pp_readForJob(ids, [this, job, kind, destination](const AppDatabaseRef& db, const QList<AppBookRef>& books) {
        if (mExportJob != job)
            return;
        if (!db) {
            pp_exportEnded(false);
            reportError(ErrorReport{1, jobsLocalized("The books could not be exported."), QStringLiteral("LibraryViewerWind"),
                                    jobsLocalized("The library could not be opened.")});
            return;
        }
        job->db = db;
        mExportThread->setExportList(books);
        mExportThread->setExportLocation(kind);
        destination(*mExportThread, db);
        mExportThread->start();
    });
}

void LibraryBookJobs::pp_exportReported(const AppBookExportThread::Report& report)
{
    if (!mExportJob)
        return;
    ZNTProgressOpView* view = mExportJob->progress.data();
    std::visit(Overloaded{
                   [&](const AppBookExportThread::CopyingItem& item) {
                       if (!view || view->isClosed())
                           return;
                       view->updateInfo(bundledApp().localizedFormat(QStringLiteral("Copying ^0 to ^1\u2026"),
                                                                  {item.book ? item.book->label() : QString(),
                                                                   item.destination}));
                       view->increment();
                   },
                   [&](const AppBookExportThread::FilesPlaced& placed) { mExportJob->placed = placed; },
               },
               report);
}

void LibraryBookJobs::pp_exportEnded(bool finished)
{
    const std::shared_ptr<ExportJob> job = std::exchange(mExportJob, nullptr);
    if (job && job->progress && !job->progress->isClosed())
        mViews.handle(job->progress, true);
    if (!finished || !job || !job->placed)
        return;
    // The format files' export says what it wrote (a book it could not
    // export was told on its own).
    const AppBookExportThread::FilesPlaced& placed = *job->placed;
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Note;
    alert.message = bundledApp().localizedFormat(placed.copied == 1 ? QStringLiteral("^0 file was written to “^1”.")
                                                                    : QStringLiteral("^0 files were written to “^1”."),
                                                 {QString::number(placed.copied), placed.destination});
    if (placed.present > 0)
        alert.explanation = bundledApp().localizedFormat(
            placed.present == 1 ? QStringLiteral("^0 was in the folder already, from an earlier export.")
                                : QStringLiteral("^0 were in the folder already, from an earlier export."),
            {QString::number(placed.present)});
    alert.window = mWindow;
    if (const auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
}

// ---- Metadata export

MetadataExporterLib::bookMetadataExportTypes LibraryBookJobs::metadataExportType(const QString& key)
{
    using namespace MetadataExporterLib;
    static const struct {
        const char* key;
        bookMetadataExportTypes type;
    } kTypes[] = {{"md_export_comma", commaSeparated}, {"md_export_tab", tabSeparated},
                  {"md_export_bibtex", bibTeX}, {"md_export_html", html}};
    for (const auto& t : kTypes)
        if (key.compare(QLatin1String(t.key), Qt::CaseInsensitive) == 0)
            return t.type;
    return none;
}

void LibraryBookJobs::exportMetadata(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                                     const AppDatabaseRef& library)
{
    const AppDatabaseRef from = library ? library : mLibrary;
    if (mMetadataExport || ids.isEmpty() || !from || mReleased)
        return;
    // The job reads the books itself, on its own connection.
    MetadataExport* running = MetadataExport::begin(ids, type, from, mWindow);
    if (!running)
        return;
    mMetadataExport = running;
    if (ZNTProgressOpView* view = running->progressView()) {
        mViews.handle(view, false);
        const QPointer<ZNTProgressOpView> shown = view;
        running->endedHandler = [this, shown](const AppMetadataExportJob::Outcome&) {
            if (shown && !shown->isClosed())
                mViews.handle(shown, true);
        };
    }
}

// ---- References

QString LibraryBookJobs::referencesFileName(const QString& libraryName, const QString& style)
{
    QString shown = style;
    for (const CitationStyle& listed : CitationStyles::shared().listed().value_or(QList<CitationStyle>()))
        if (listed.identifier == style && !listed.name.isEmpty())
            shown = ZNTApplicationLib::ZNTBundledApp::shared().localizedString(listed.name);
    QStringList parts = {libraryName.trimmed(), shown.trimmed()};
    parts.removeAll(QString());
    return AppFileNames::safeFileName(parts.join(QStringLiteral(" - ")) + QStringLiteral(".rtf"));
}

void LibraryBookJobs::references(const QList<AppBookRef>& books, const QVariant& request)
{
    if (mReleased || !mLibrary || books.isEmpty())
        return;
    QString style = request.toString();
    bool toClipboard = false;
    if (Pair::isPair(request)) {
        const Pair pair = request.value<Pair>();
        style = pair.left.toString();
        toClipboard = pair.right.toBool();
    }
    if (style.isEmpty())
        return;
    QString target;
    if (!toClipboard) {
        DialogService::FileRequest save;
        save.kind = DialogService::FileDialogKind::Save;
        save.suggestedName = referencesFileName(mLibrary->libraryName(), style);
        save.window = mWindow;
        const auto dialogs = DialogService::installed();
        const QStringList chosen = dialogs ? dialogs->chooseFiles(save) : QStringList();
        if (chosen.isEmpty())
            return;
        target = chosen.first();
    }
    // Read in full on a reader, in the order given.
    AppLibraryReaders* readers = mReaders;
    LibraryBookReads::readInFull(readers, this, books, [this, readers] { return pp_wanted(readers); },
                                 [this, style, target](const QList<AppBookRef>& full) {
                                     if (full.isEmpty())
                                         return;
                                     AppCitation().bookCitationAsync(full, style, this,
                                                                     [this, target](const AppCitation::Result& result) {
                                                                         pp_referencesReady(result.rtf, result.reason,
                                                                                            target);
                                                                     });
                                 });
}

void LibraryBookJobs::pp_referencesReady(const QString& rtf, const QString& reason, const QString& target)
{
    if (rtf.isEmpty()) {
        jobsAlert(jobsLocalized("The references could not be made."), reason, mWindow);
        return;
    }
    if (target.isEmpty()) {
        auto* data = new QMimeData;
        const QByteArray bytes = rtf.toLatin1();    // RTF is 7-bit text
        data->setData(QStringLiteral("text/rtf"), bytes);
        data->setData(QStringLiteral("application/rtf"), bytes);
        data->setText(RtfReader::toPlainText(rtf));
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    // Saved on a worker; a failure is shown when it is known.
    const QByteArray bytes = rtf.toLatin1();
    runOnWorker(
        this,
        [target, bytes] {
            QString error;
            return ZNTCoreLib::zntSaveFile(FolderItem(target), bytes, &error) ? QString() : error;
        },
        [this](const QString& error) {
            if (!error.isNull())
                jobsAlert(jobsLocalized("The references could not be saved."), error, mWindow);
        });
}
