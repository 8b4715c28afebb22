#pragma once
// MetadataExport: the metadata export command. Given the ids of books (in
// the order they are to be written), an export type and their library:
//  1. no ids: nothing happens;
//  2. the save dialog (modal within the window) proposes the suggested name
//     (MetadataExporterLib::createDefaultFileName); a cancel ends it;
//  3. a type without an exporter ends it (nothing written);
//  4. the export job (AppMetadataExportJob) runs on a worker with a
//     connection of its own, under a progress view over the window's
//     content (books written of all) with a Stop button;
//  5. at its end the view closes; a failure is shown once, naming the file
//     and the reason (a stop asked by the person is no failure and shows
//     nothing). A failed or stopped export leaves no new file and an old
//     one whole.
// Only the dialog, the view and the message run on the interface thread.
//
// The export object lives while its job runs: it deletes itself after its
// end (its parent, the window, may delete it before: the job is then
// stopped and awaited). Event-loop thread only.

#include "export/AppMetadataExportJob.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabaseRef.h"
#include "core/FolderItem.h"
#include "ui/controls/ZNTProgressOpView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class MetadataExport : public QObject {
    Q_OBJECT
public:
    // Runs the command (steps 1 to 4); the export under way, or none when
    // nothing was started. window: the dialog's, the view's and the
    // message's window; none: the application's, and no view.
    static MetadataExport* begin(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                                 const AppDatabaseRef& library, QWidget* window);
    ~MetadataExport() override;

    ZNTProgressOpView* progressView() const { return mView; }
    AppMetadataExportJob* job() const { return mJob; }
    FolderItem destination() const { return mJob->request().destination; }
    // Asks the job to stop (the Stop button does the same).
    void stop();

    // Called once at the end, before the view closes and any message shows.
    std::function<void(const AppMetadataExportJob::Outcome& outcome)> endedHandler;

private:
    MetadataExport(QWidget* window, const AppMetadataExportJob::Request& request);
    void pp_ended();

    QPointer<QWidget> mWindow;
    AppMetadataExportJob* mJob = nullptr;            // a child
    QPointer<ZNTProgressOpView> mView;
    bool mEnded = false;
};
