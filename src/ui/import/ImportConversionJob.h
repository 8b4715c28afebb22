#pragma once
// ImportConversionJob: the conversion of import items into another format,
// as one job of the import pane. A run goes:
//   start -> the items become books (a slice per turn of the event loop) ->
//   the thread keeps the books a converter takes to the format -> began ->
//   the run, on the conversion thread -> ended (Finished or Killed alike).
// The thread writes into the folder set on thread() beforehand; each
// converted file is read into a new import item on the worker, in the order
// of the source items. The run's state is shared with the worker: the
// worker writes its results into it, the job reads them only once the run's
// end report has arrived (that report is the worker's last act), so no lock
// is needed. Nothing the worker touches belongs to the job, so a closing
// owner can let a run go without waiting for it (abandon).
//
// The job reports to its Host: exactly one of conversionNoneSuitable (no
// book can reach the format; nothing ran) and conversionEnded per start,
// unless abandoned or stopped while the books are still being made (stop
// answers true then). Event-loop thread.

#include "services/conversion/AppBookConversionThread.h"
#include "core/ErrorReport.h"
#include "staging/DBResourceForImport.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class ImportConversionJob : public QObject {
public:
    // What a run gave.
    struct Outcome {
        QList<DBResourceForImportRef> converted;     // the converted files as items, in the order of their sources
        QStringList lines;                           // "file: reason" of the books not converted or not readable
        QList<ErrorReport> reports;                  // the run's failures, held back
        bool killed = false;
    };

    // Whom a run reports to (the pane's conversion step, a test's stand-in);
    // it outlives the job. Calls come on the event loop, from the job.
    class Host {
    public:
        virtual ~Host() = default;
        // The run began on the thread with this many books.
        virtual void conversionBegan(qint64 books) = 0;
        // The thread took the book of that title.
        virtual void conversionConverting(const QString& title) = 0;
        // No book can reach the format: nothing ran.
        virtual void conversionNoneSuitable() = 0;
        virtual void conversionEnded(const Outcome& outcome) = 0;
    };

    explicit ImportConversionJob(Host& host, QObject* parent = nullptr);
    ~ImportConversionJob() override;

    // The conversion thread, made at the first call (its destination is
    // the folder the next run writes into).
    AppBookConversionThread* thread();
    AppBookConversionThread* threadIfMade() const { return mThread; }
    // A run of items into format (a file extension) into the thread's
    // destination. Requires !isRunning().
    void start(const QString& format, const QList<DBResourceForImportRef>& items);
    // From start until its end was handled (or it was given up).
    bool isRunning() const;
    // Stop: a running thread is killed (its end lists what was converted
    // so far); a run still making its books ends at once: true then.
    bool stop();
    // The owner goes: the run ends at its next safe point without anyone
    // waiting for it; nothing more is reported.
    void abandon();

private:
    struct Run;
    void pp_prepare();
    void pp_begin();
    void pp_ended(bool killed);

    Host& mHost;
    AppBookConversionThread* mThread = nullptr;
    std::shared_ptr<Run> mRun;                       // the running (or last) run; shared with the worker
};
