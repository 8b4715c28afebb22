/*
 * Copies the listed books to the one destination held in a variant: a folder, a library or a cloud
 * session. The setters fill the list, export kind and destination while the thread is idle, and
 * onRun() picks the store method from the variant's current alternative. Each store method drains
 * the shared list from its end and checks for a stop before every book. Error reports are captured
 * for the whole run, and library and folder copies add an inner capture per book.
 */
#include "services/conversion/AppBookExportThread.h"

#include "http/Fetcher.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookFolder.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include <QScopeGuard>
#include <exception>

QString errorReportsText(const QList<ErrorReport>& reports)
{
    QStringList lines;
    for (const ErrorReport& report : reports) {
        lines.append(report.message);
        if (!report.explanation.isEmpty())
            lines.append(report.explanation);
    }
    return lines.join(u'\n');
}

void AppBookExportThread::setExportList(const QList<AppBookRef>& books)
{
    if (isRunning())
        return;
    mmExportList.clear();
    for (const AppBookRef& book : books) {
        // A book whose full form comes back null is not added, so the store methods can
        // dereference every entry put in here.
        if (AppBookRef full = AppBook::bookExtendedInfo(book))
            mmExportList.append(std::move(full));
    }
}

void AppBookExportThread::setExportLocation(ExportKind location)
{
    if (!isRunning())
        mmExportLocation = location;
}

void AppBookExportThread::setExportDestination(const FolderItem& folder)
{
    if (isRunning())
        return;
    // An unsuitable item clears the destination instead of keeping the previous one; a run started
    // then copies nothing and leaves the list as it was. The other two overloads do the same with
    // null.
    if (!folder.isNull() && folder.isFolder())
        mmExportDestination = folder;
    else
        mmExportDestination = std::monostate();
}

void AppBookExportThread::setExportDestination(const AppDatabaseRef& library)
{
    if (isRunning())
        return;
    if (library)
        mmExportDestination = library;
    else
        mmExportDestination = std::monostate();
}

void AppBookExportThread::setExportDestination(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
{
    if (isRunning())
        return;
    if (session)
        mmExportDestination = session;
    else
        mmExportDestination = std::monostate();
}

ZNTWebServicesCoreLib::ZNTWSSessionCoreRef AppBookExportThread::exportDestinationSession() const
{
    const auto* session = std::get_if<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>(&mmExportDestination);
    return session ? *session : nullptr;
}

void AppBookExportThread::kill()
{
    // The stop request goes first: when the cancelled upload returns false, pp_uploadFiles() finds
    // stopRequested() true and leaves its loop instead of noting a failure.
    ZNTTypedGUIThread::kill();
    // The upload under way ends now rather than at the next book; the run's
    // progress handler catches one that starts just after this.
    if (const auto* session = std::get_if<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>(&mmExportDestination))
        (*session)->cancel();
}

QString AppBookExportThread::remoteLabel(const ZNTWebServicesCoreLib::ZNTWSSessionCore& session)
{
    // Casting pointers, not references, lets a session of another store yield null and fall
    // through to the empty label, on which pp_storeToRemote() does nothing.
    if (dynamic_cast<const ZNTDropBoxLib::ZNTDropboxSession*>(&session))
        return QStringLiteral("DropBox");
    if (dynamic_cast<const ZNTGoogleServicesLib::ZNTGoogleDriveSession*>(&session))
        return QStringLiteral("Google Drive");
    return QString();
}

AppDatabaseRef AppBookExportThread::exportDestinationLibrary() const
{
    const auto* library = std::get_if<AppDatabaseRef>(&mmExportDestination);
    return library ? *library : nullptr;
}

void AppBookExportThread::onRun()
{
    if (mmExportList.isEmpty())
        return;
    QList<ErrorReport> held;
    std::exception_ptr stop;
    {
        // This block must close before pp_reportHeld() runs, or the reports sent there would be
        // captured again instead of going out.
        ScopedErrorCapture capture;
        try {
            if (const auto* folder = std::get_if<FolderItem>(&mmExportDestination))
                pp_storeToLocal(*folder);
            else if (const auto* library = std::get_if<AppDatabaseRef>(&mmExportDestination))
                pp_storeInLibrary(*library);
            else if (const auto* session = std::get_if<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>(&mmExportDestination))
                pp_storeToRemote(*session);
        } catch (...) {
            stop = std::current_exception();         // a kill: what was held is still told
        }
        held = capture.reports();
    }
    pp_reportHeld(held);
    if (stop)
        std::rethrow_exception(stop);
}

void AppBookExportThread::pp_reportHeld(const QList<ErrorReport>& held)
{
    if (held.size() == 1) {
        reportError(held.first());
        return;
    }
    if (held.isEmpty())
        return;
    reportError(ErrorReport{1, QStringLiteral("%1 books could not be copied.").arg(held.size()),
                            QStringLiteral("AppBookExportThread"), errorReportsText(held)});
}

void AppBookExportThread::pp_reportItem(const AppBookRef& book, const QString& label)
{
    updateUI(CopyingItem{book, label});
}

void AppBookExportThread::pp_handle(const AppBookRef& book, const QString& failure, const std::function<bool()>& step)
{
    bool done = false;
    QList<ErrorReport> held;
    QString details;
    {
        // Takes the step's reports away from the run's own capture. The block ends before anything
        // is sent on, so what reportError() gets below lands in the capture opened by onRun() and
        // waits there for the end of the run.
        ScopedErrorCapture capture;
        done = step();
        held = capture.reports();
        details = capture.messages();
    }
    if (!done) {
        reportError(ErrorReport{1, failure.arg(book->label()), QStringLiteral("AppBookExportThread"), details});
        return;
    }
    for (const ErrorReport& report : std::as_const(held)) // a step that succeeded says what it said
        reportError(report);
}

void AppBookExportThread::pp_storeInLibrary(const AppDatabaseRef& library)
{
    AppBookFiles files;
    // The destination library stores the new locations, within the copy:
    // a store that fails undoes the copies.
    files.setFormatStore([library](const AppBookRef& book) { return library->updateBookFormats(book); });
    while (!mmExportList.isEmpty()) {
        checkStop();
        // Taken off before the copy, so a book that is skipped or fails is not tried again. With
        // A, B, C and a stop noticed at the second check, C is gone while A and B stay listed.
        const AppBookRef book = mmExportList.takeLast();
        const QString name = library->dbName();
        if (book->isStoredInLibrary())
            continue;
        pp_reportItem(book, name);
        pp_handle(book, QStringLiteral("“%1” could not be copied into the library."),
                  [&] { return files.bookCopyToLibrary(book, true); });
    }
}

void AppBookExportThread::pp_storeToLocal(const FolderItem& folder)
{
    const QString label = folder.name();
    // The folder styles write something; the others are asked for nothing.
    const bool writes = exportWritesIntoFolder(mmExportLocation);
    if (mmExportLocation == ExportKind::CalibreFolder)
        AppBookFolder::removeUnfinishedExports(folder); // folders a killed run was making
    const bool formatFiles = mmExportLocation == ExportKind::DiskFolder;
    FolderExportTally tally;
    while (!mmExportList.isEmpty()) {
        checkStop();
        const AppBookRef book = mmExportList.takeLast();
        pp_reportItem(book, label);
        pp_handle(book, QStringLiteral("“%1” could not be exported to the folder."), [&] {
            // A null result is a failure only for a kind that writes; for the others the second
            // half lets the step succeed.
            return !book->exportBook(folder, mmExportLocation, formatFiles ? &tally : nullptr).isNull() || !writes;
        });
    }
    if (formatFiles)
        updateUI(FilesPlaced{tally.copied, tally.present, label});
}

void AppBookExportThread::pp_storeToRemote(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
{
    const QString label = remoteLabel(*session);
    // Tested before the cast, whose result is used without a null check: a store given a label in
    // remoteLabel() must also be a ZNTWSCloudSession.
    if (label.isEmpty())
        return;
    auto* cloud = dynamic_cast<ZNTWebServicesCoreLib::ZNTWSCloudSession*>(session.get());
    // A kill that came while no upload was under way finds the next one here
    // (the fetcher's thread, as its bytes go).
    cloud->setTransferProgress([this, cloud](qint64, qint64) {
        if (stopRequested())
            cloud->cancel();
    });
    // The handler holds this thread and a raw session pointer, and the session may outlive the
    // run. The guard clears the handler on every way out, including the exception from
    // checkStop().
    const auto restore = qScopeGuard([cloud] { cloud->setTransferProgress(nullptr); });
    while (!mmExportList.isEmpty()) {
        checkStop();
        const AppBookRef book = mmExportList.takeLast();
        pp_reportItem(book, label);
        const QStringList failures = pp_uploadFiles(*cloud, book);
        checkStop();                                 // a cancelled upload is no failure of the book
        // Passing both strings to one arg() call fills the places in a single pass, so a title
        // that itself contains %2 stays as written.
        if (!failures.isEmpty())
            reportError(ErrorReport{1, QStringLiteral("“%1” could not be copied to %2.").arg(book->label(), label),
                                    QStringLiteral("AppBookExportThread"), failures.join(u'\n')});
    }
}

QStringList AppBookExportThread::pp_uploadFiles(ZNTWebServicesCoreLib::ZNTWSCloudSession& session, const AppBookRef& book)
{
    QStringList failures;
    for (const DBResourceFormatRef& format : book->availableFormats()) {
        checkStop();
        const FolderItem file = AppBook::fileForFormat(format, FolderItem());
        if (file.isNull())
            continue;                                // a format without its file: nothing to send
        if (session.upload(file, true, nullptr))
            continue;
        // After a stop request the failure is put down to the cancel; the caller's checkStop()
        // then ends the run before any failures are reported.
        if (stopRequested())
            break;
        QString reason = session.errorText();
        // The session's own words come first. Without them a positive status such as 403 is quoted
        // as the service's answer, and zero or a negative one is worded by fetchStatusText().
        if (reason.isEmpty()) {
            const qint64 status = session.error();
            reason = status > 0 ? QStringLiteral("“%1”: the service answered %2.").arg(file.name()).arg(status)
                                : QStringLiteral("“%1” was not sent. %2").arg(file.name(), HTTP::fetchStatusText(status));
        }
        failures.append(reason);
    }
    return failures;
}
