#include "services/conversion/AppBookExportThread.h"

#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"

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
        if (AppBookRef full = AppBook::bookExtendedInfo(book))
            mmExportList.append(std::move(full));
    }
}

void AppBookExportThread::setExportLocation(qint64 location)
{
    if (!isRunning())
        mmExportLocation = location;
}

void AppBookExportThread::setExportDestination(const FolderItem& folder)
{
    if (isRunning())
        return;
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

FolderItem AppBookExportThread::exportDestinationFolder() const
{
    const auto* folder = std::get_if<FolderItem>(&mmExportDestination);
    return folder ? *folder : FolderItem();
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
        ScopedErrorCapture capture;
        try {
            if (const auto* folder = std::get_if<FolderItem>(&mmExportDestination))
                pp_storeToLocal(*folder);
            else if (const auto* library = std::get_if<AppDatabaseRef>(&mmExportDestination))
                pp_storeInLibrary(*library);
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
    // Locations 0, 4 and 5 write something; the others are asked for nothing.
    const bool writes = mmExportLocation == 0 || mmExportLocation == 4 || mmExportLocation == 5;
    while (!mmExportList.isEmpty()) {
        checkStop();
        const AppBookRef book = mmExportList.takeLast();
        pp_reportItem(book, label);
        pp_handle(book, QStringLiteral("“%1” could not be exported to the folder."),
                  [&] { return !book->exportBook(folder, mmExportLocation).isNull() || !writes; });
    }
}
