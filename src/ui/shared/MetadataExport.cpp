#include "ui/shared/MetadataExport.h"

#include "base/ZNTBundledApp.h"
#include "core/Overloaded.h"
#include "export/MetadataExporterLib.h"
#include "export/AppBookMetadataExporter.h"
#include "library/AppDatabase.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/GuardedCall.h"

#include <QWidget>

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

} // namespace

MetadataExport* MetadataExport::begin(const QList<qint64>& ids, qint64 type, const AppDatabaseRef& library,
                                      QWidget* window)
{
    if (ids.isEmpty() || !library)
        return nullptr;
    const QString suggested = MetadataExporterLib::createDefaultFileName(type, library.get());
    const FolderItem file = app().localizedDialogSave(QString(), suggested, window);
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
    running->mJob->start();
    return running;
}

MetadataExport::MetadataExport(QWidget* window, const AppMetadataExportJob::Request& request)
    : QObject(window)
    , mWindow(window)
    , mJob(new AppMetadataExportJob(this))
{
    mJob->setRequest(request);
    if (window) {
        auto* view = new ZNTProgressOpView(request.ids.size(), app().localizedString(QStringLiteral("Exporting metadata…")));
        view->setStopHandler([this] { stop(); }, app().localizedString(QStringLiteral("Stop")));
        view->displayCenteredWithin(window);
        mView = view;
    }
    mJob->reportHandler = [this](const AppMetadataExportJob::Report& report) {
        std::visit(Overloaded{
                       [&](const AppMetadataExportJob::Progress& progress) {
                           if (!mView || mView->isClosed())
                               return;
                           mView->updateProgress(progress.done);
                           mView->updateInfo(app().localizedFormat(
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
    mEnded = true;
    const AppMetadataExportJob::Outcome outcome = mJob->outcome();
    if (endedHandler)
        endedHandler(outcome);
    if (mView && !mView->isClosed())
        mView->close();
    if (!outcome.written && !outcome.stopped) {
        const QString name = mJob->request().destination.name();
        app().localizedDialogAlert(
            app().localizedFormat(QStringLiteral("The metadata could not be exported to “^0”."), {name}),
            outcome.reason, QString(), mWindow.data());
    }
    deleteLater();
}
