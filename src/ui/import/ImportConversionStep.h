#pragma once
// ImportConversionStep: the import pane's conversion of its selected rows
// (the "convert" entries of the options and list menus), apart from the
// pane's list and its other tasks. The pane makes one with its list and
// asks it through these calls; the run itself is an ImportConversionJob,
// whose Host this step is.
//
// Converts the books of the selected rows to format (a file extension:
// "epub", "azw3", "odt", "rtf", "rtfd", "html") into a folder the person
// picks; when the run ends, each converted file becomes a new row, in the
// order of its source row (the source items are not changed).
//  - refused with a message while a conversion (or any other task of the
//    pane) runs: the running one keeps its books and its folder;
//  - a cancelled folder dialog does nothing;
//  - when no selected book can reach format, an alert says so;
//  - the work is an ImportConversionJob on ConversionThread, never on
//    the event loop; the
//    converters write into the run's private temporary folder, which
//    goes after the copies; each copy into the chosen folder is checked
//    and takes a free name beside an existing file (never overwrites);
//  - the books that were not converted, and why, are listed in one
//    message after the run;
//  - Stop (or Escape) ends the run at once, a running tool too: the
//    files converted so far still become rows, and a stop is no failure;
//  - closing the pane stops the run without waiting for it: its
//    temporary folder goes with it and no half-written file stays.
//
// What it asks in turn: of its pane (Host), the overlay, the busy state,
// the end of a task and the problems it lists; of the session, its one
// state and the staging of the converted files; of the rows, the selected
// items and the new rows; of the list, its selection.
//
// Event-loop thread only; the pane owns it (its QObject parent) and deletes
// it before the rows, the session and the pane's own part go.

#include "ui/import/ImportConversionJob.h"

#include <QObject>
#include <QStringList>

class AppBookConversionThread;
class ImportRows;
class ImportScanSession;
class QWidget;
class ZNTCoreList;

class ImportConversionStep : public QObject, private ImportConversionJob::Host {
public:
    // What the step asks of its pane; it outlives the step.
    class Host {
    public:
        virtual ~Host() = default;
        // Once closed, nothing more is shown or listed.
        virtual bool isClosed() const = 0;
        // Any task of the pane (a scan, an import, a conversion): a new
        // conversion is refused meanwhile.
        virtual bool isTaskRunning() const = 0;
        // The overlay over the list: shown with a bar of maximum steps, or
        // gone; whether it shows; its text.
        virtual void p_handleProgressGUI(bool show, qint64 maximum) = 0;
        virtual bool showsProgress() const = 0;
        virtual void pp_showProgressInfo(const QString& text) = 0;
        // The list and Import disabled while the run lasts (busy), enabled again.
        virtual void pp_setBusy(bool busy) = 0;
        virtual void p_updateReport() = 0;
        // The end of a task: the overlay goes, the list is enabled again, the
        // next queued scan starts; the pane may close.
        virtual void p_UITaskDone() = 0;
        // The problems of the run ("file: reason"), as the pane's
        // lastProblems lists them.
        virtual void setLastProblems(const QStringList& lines) = 0;
    };

    // A child of pane (the alerts' window), asking host, session, rows and list.
    ImportConversionStep(QWidget* pane, Host& host, ImportScanSession& session, ImportRows& rows,
                         ZNTCoreList& list);
    ~ImportConversionStep() override;

    // Converts the selected rows' books to format (see above).
    void pp_handleBooksConversion(const QString& format);
    // From a request's start until its end was handled (its books being
    // made, the run, the end).
    bool isConverting() const;
    AppBookConversionThread* ConversionThread() const { return mJob->threadIfMade(); }
    // Stop keeps the files converted so far; closing lets the run go.
    void pp_stopConversion(bool closing);

private:
    // What the conversion job reports: the overlay, the end of its run.
    void conversionBegan(qint64 books) override;
    void conversionConverting(const QString& title) override;
    void conversionNoneSuitable() override;
    void conversionEnded(const ImportConversionJob::Outcome& outcome) override;

    QWidget* const mPane;
    Host& mHost;
    ImportScanSession& mSession;
    ImportRows& mRows;
    ZNTCoreList& mList;
    ImportConversionJob* mJob = nullptr;             // the step's child
};
