/*
 * Runs one metadata export from the save dialog to the final message, on the event-loop thread
 * around a job that works elsewhere. begin() collects the request, the constructor wires the job's
 * handlers to the progress view, and only then is the job started. A finished and a killed job
 * both arrive in pp_ended(), which reads the outcome to tell them apart and schedules the object's
 * deletion.
 */
#include "ui/shared/MetadataExport.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Overloaded.h"
#include "export/MetadataExporterLib.h"
#include "export/AppBookMetadataExporter.h"
#include "library/AppDatabase.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/GuardedCall.h"

#include <QWidget>

MetadataExport* MetadataExport::begin(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                                      const AppDatabaseRef& library, QWidget* window)
{
    if (ids.isEmpty() || !library)
        return nullptr;
    const QString suggested = MetadataExporterLib::createDefaultFileName(type, library.get());
    const FolderItem file = bundledApp().localizedDialogSave(QString(), suggested, window);
    if (file.isNull())
        return nullptr;
    if (!MetadataExporterLib::exporterForFormat(type))
        return nullptr;
    AppMetadataExportJob::Request request;
    request.library = library->rootFolder();
    request.ids = ids;
    request.type = type;
    request.destination = file;
    auto* running = new MetadataExport(window, request);
    // The caller can set endedHandler only on the returned object, so after this start.
    running->mJob->start();
    return running;
}

MetadataExport::MetadataExport(QWidget* window, const AppMetadataExportJob::Request& request)
    : QObject(window)
    , mWindow(window)
    , mJob(new AppMetadataExportJob(this))
{
    mJob->setRequest(request);
    // Without a window mView stays null and the object has no parent, so deleteLater() in
    // pp_ended() is what frees it.
    if (window) {
        auto* view = new ZNTProgressOpView(request.ids.size(), bundledApp().localizedString(QStringLiteral("Exporting metadata…")));
        view->setStopHandler([this] { stop(); }, bundledApp().localizedString(QStringLiteral("Stop")));
        view->displayCenteredWithin(window);
        mView = view;
    }
    mJob->reportHandler = [this](const AppMetadataExportJob::Report& report) {
        std::visit(Overloaded{
                       [&](const AppMetadataExportJob::Progress& progress) {
                           // The view can close before the job ends; later reports are then
                           // dropped while the export goes on.
                           if (!mView || mView->isClosed())
                               return;
                           mView->updateProgress(progress.done);
                           mView->updateInfo(bundledApp().localizedFormat(
                               QStringLiteral("Exported ^0 of ^1 books…"),
                               {QString::number(progress.done), QString::number(progress.total)}));
                       },
                   },
                   report);
    };
    mJob->finishedHandler = [this] { runGuarded(QStringLiteral("metadata export"), [this] { pp_ended(); }); };
    mJob->killedHandler = mJob->finishedHandler;
}

MetadataExport::~MetadataExport()
{
    // The handlers go first: a kill reported from here would otherwise enter pp_ended() on an
    // object being destroyed.
    if (mJob) {
        mJob->clearReportHandlers();
        if (mJob->isRunning())
            mJob->kill();
    }
    if (mView && !mView->isClosed())
        mView->close();
}

void MetadataExport::stop()
{
    if (!mEnded && mJob->isRunning())
        mJob->kill();
}

void MetadataExport::pp_ended()
{
    if (mEnded)
        return;
    // Set before the handler and the alert run, so a second end report, or a stop() meanwhile,
    // does nothing.
    mEnded = true;
    const AppMetadataExportJob::Outcome outcome = mJob->outcome();
    if (endedHandler)
        endedHandler(outcome);
    if (mView && !mView->isClosed())
        mView->close();
    if (!outcome.written && !outcome.stopped) {
        const QString name = mJob->request().destination.name();
        bundledApp().localizedDialogAlert(
            bundledApp().localizedFormat(QStringLiteral("The metadata could not be exported to “^0”."), {name}),
            outcome.reason, QString(), mWindow.data());
    }
    // Deferred because this runs inside a handler held by the job, which is a child and would be
    // destroyed along with this object.
    deleteLater();
}
