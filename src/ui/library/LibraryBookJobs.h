#pragma once
// LibraryBookJobs: the jobs a library window runs over chosen books: the
// conversion to another format, the copy (export) into a folder, the
// library or a cloud store, the metadata export, and the references list.
// The runs themselves are the services' (AppBookConversionThread,
// AppBookExportThread, MetadataExport, AppCitation); this class prepares
// them and shows each one's progress.
//
// Each job reads its books in full on a connection to the library of its
// own, opened on a worker of the window's readers, and hands the books with
// that connection to its thread: the connection serves one thread at a time
// and is never the window's. Each job shows one progress view of its own,
// registered with the window's floating views, and closes that one when its
// thread reports the end. One book's failure does not stop the others; the
// failures of a run are reported once, when it ends (through the
// error-report service). A request made while the same job is being
// prepared or runs is ignored.
//
// States: unbound (no library: nothing starts) -> bound (setLibrary) ->
// released (release(): the threads are stopped, a thread still running
// after a bounded wait belongs to the application, nothing reaches the
// window any more). A child of its window; the threads are its children.
//
// The entry points are virtual so that a test can stand in for the jobs of
// a window (testOnlySetBookJobs) and see the requests.
//
// Event-loop thread only, except the run steps, which run on the threads.

#include "base/ExportKind.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppBookExportThread.h"
#include "ui/shared/MetadataExport.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class AppLibraryReaders;
class FloatingViews;
class QWidget;

class LibraryBookJobs : public QObject {
public:
    // How long release() waits for a running thread.
    static constexpr int kCloseWaitMs = 3000;

    // window: the dialogs' parent and where progress views are centred;
    // views: the window's floating views, which outlive this.
    LibraryBookJobs(QWidget* window, FloatingViews& views);
    ~LibraryBookJobs() override;

    // The library the jobs work on and the readers that read their books.
    void setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers);
    // Stops the jobs (see the states above); the drop of a window.
    void release();

    // ids: books of the library, in the order the jobs take them.
    // The books into the format target: new formats of the books, or (Alt
    // held, a folder chosen) files in that folder.
    virtual void convert(const QList<qint64>& ids, const QString& target);
    // The books copied by kind: DiskFolder, AppFolder, CalibreFolder into a
    // folder chosen (files, this application's layout, a Calibre-style
    // layout), AppLibrary into the library; Dropbox and GoogleDrive into the
    // cloud store (the session from the installed CloudStorage, signed in
    // through its sheet over the window when needed; without one nothing is
    // copied).
    virtual void exportBooks(const QList<qint64>& ids, ExportKind kind);
    // The metadata export of ids as type (MetadataExport: the save dialog,
    // then a job with a connection of its own under a progress view with
    // Stop); library none: the bound one.
    virtual void exportMetadata(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                                const AppDatabaseRef& library = nullptr);
    // The references of books in a style: request a Pair (style, to the
    // clipboard) or the style alone, to a file the person chooses. The
    // books are read in full and the citation engine runs on a worker; a
    // failure of the engine is shown.
    virtual void references(const QList<AppBookRef>& books, const QVariant& request);

    bool conversionActive() const { return mConversionJob != nullptr; }
    bool exportActive() const { return mExportJob != nullptr; }
    // The metadata export under way (one at a time); none.
    MetadataExport* metadataExport() const { return mMetadataExport.data(); }
    // None once released and handed to the application.
    AppBookConversionThread* conversionThread() const { return mConversionThread; }
    AppBookExportThread* exportThread() const { return mExportThread; }

    // The type of a metadata export command ("md_export_comma" comma-separated,
    // "md_export_tab" tab-separated, "md_export_bibtex" BibTeX, "md_export_html"
    // HTML); none for any other key.
    static MetadataExporterLib::bookMetadataExportTypes metadataExportType(const QString& key);
    // The suggested name of a references file: the library's name and the
    // style's name as the menu shows it ("Work - APA.rtf"); the style's
    // identifier where the styles are not listed.
    static QString referencesFileName(const QString& libraryName, const QString& style);

private:
    struct ConversionJob;
    struct ExportJob;
    using ExportDestination = std::function<void(AppBookExportThread& thread, const AppDatabaseRef& db)>;

    void pp_bindThreads();
    bool pp_wanted(AppLibraryReaders* readers) const { return !mReleased && mReaders == readers; }
    void pp_readForJob(const QList<qint64>& ids,
                       std::function<void(const AppDatabaseRef& db, const QList<AppBookRef>& books)> then);
    void pp_conversionReported(const AppBookConversionThread::Report& report);
    void pp_conversionEnded();
    void pp_beginCloudExport(const QList<qint64>& ids, ExportKind kind);
    // Shows job's progress, reads the books of ids and starts the export
    // thread on them with kind and what destination writes.
    void pp_runExport(const std::shared_ptr<ExportJob>& job, const QList<qint64>& ids, ExportKind kind,
                      const ExportDestination& destination);
    void pp_exportReported(const AppBookExportThread::Report& report);
    void pp_exportEnded(bool finished);          // finished: the run was not stopped
    void pp_referencesReady(const QString& rtf, const QString& reason, const QString& target); // target none: the clipboard

    QWidget* const mWindow;
    FloatingViews& mViews;
    AppDatabaseRef mLibrary;
    AppLibraryReaders* mReaders = nullptr;           // the window's
    bool mReleased = false;
    AppBookConversionThread* mConversionThread = nullptr;
    AppBookExportThread* mExportThread = nullptr;
    std::shared_ptr<ConversionJob> mConversionJob;   // from the request to the run's end
    std::shared_ptr<ExportJob> mExportJob;
    QPointer<MetadataExport> mMetadataExport;         // a child of the window while it runs
};
