#pragma once
// AppMetadataExportJob: a metadata export of books chosen by id, on a worker,
// into one file. The run opens a read-only connection of its own to the
// library (never the window's), reads the books in full by id, in the order
// of the ids, kChunk at a time, and streams each run of them through the
// exporter of the type (the comma- and tab-separated tables read only their
// fields, straight from the rows: BookTableRows, the same text) into the one
// writer's file at the destination (core/FileSaver.h), which is committed
// only when every book was written and is on the disk: a failure or a stop
// leaves no new file and an old one whole.
//
// Reports: Progress after each run of books (books written, of all). The
// end is the base's one Finished (or Killed after stop()); outcome() then
// says what came of it, read on the owning thread:
//   written     the file is in place;
//   stopped     the run was stopped (nothing written);
//   otherwise   reason says why in words: the library could not be opened,
//               no exporter for the type, a book that cannot be read (its
//               id, or its uid when it has no metadata), the file refused.
//
// States: Idle (setRequest takes effect) -> Running (setRequest ignored) ->
// Idle. Threads: setRequest, outcome on the owning thread; the run on the
// worker. Everything the run touches (connection, books, exporter, file) is
// its own.

#include "core/FolderItem.h"
#include "core/ZNTTypedGUIThread.h"

#include <QList>
#include <QString>
#include <functional>
#include <variant>

class AppDatabase;
class QIODevice;
namespace MetadataExporterLib {
class AppBookMetadataTable;
}

struct AppMetadataExportProgress {
    qint64 done = 0;
    qint64 total = 0;
};
using AppMetadataExportReport = std::variant<AppMetadataExportProgress>;

class AppMetadataExportJob : public ZNTCoreThreadLib::ZNTTypedGUIThread<AppMetadataExportReport> {
public:
    using Progress = AppMetadataExportProgress;
    using Report = AppMetadataExportReport;

    static constexpr qsizetype kChunk = 500;

    struct Request {
        FolderItem library;                          // the library's folder
        QList<qint64> ids;                           // the books, in the order they are written
        qint64 type = 0;                             // MetadataExporterLib::bookMetadataExportTypes
        FolderItem destination;                      // the file written
    };
    struct Outcome {
        bool written = false;
        bool stopped = false;
        QString reason;                              // why nothing was written (not for a stop)
    };

    explicit AppMetadataExportJob(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}
    ~AppMetadataExportJob() override { killAndWait(); } // the run uses the members

    void setRequest(const Request& request);         // ignored while running
    const Request& request() const { return mRequest; }
    // What the last run came to; valid once its Finished or Killed is handled.
    const Outcome& outcome() const { return mOutcome; }

    // Called on the worker after each run of books is reported, before the
    // next safe point: a test holds the run there to stop it at a known place.
    std::function<void()> testOnlyAfterRun;

protected:
    void onRun() override;
    void onKilled() override;

private:
    void pp_run();
    // The comma- or tab-separated table of the request's books onto file,
    // from the library's rows; the reason of a failure, empty on success.
    QString pp_writeTable(const MetadataExporterLib::AppBookMetadataTable& table, AppDatabase& library, QIODevice& file);

    Request mRequest;
    Outcome mOutcome;                                // written by the run, read after its end
};
