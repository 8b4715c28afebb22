#pragma once
// AppBookExportThread: copies the files of the books chosen in a library
// window, in the background, to one of three kinds of destination:
//  - a library database (AppDatabase): every book whose main file lies
//    outside the library gets its files copied into its book folder there
//    (AppBookFiles::bookCopyToLibrary, copy mode) and the library's format
//    records rewritten to point at them (AppDatabase::updateBookFormats, as
//    the copy's format store, so a failed store undoes the copies);
//  - a folder: each book is handed to its own export (AppBook::exportBook)
//    with the export location (0 the format files, 4 the application's
//    book package, 5 a Calibre-style book folder; the others write nothing);
//  - a cloud store's session (ZNTWSSessionCore, signed in): every existing
//    file of each book's formats (AppBook::availableFormats, the main one
//    first) is uploaded into the top folder of the account, replacing a
//    file of the same name. Dropbox ("DropBox") and Google Drive ("Google
//    Drive") only: a session of another store does nothing and leaves the
//    list as it was. A format without its file is skipped; an upload that
//    fails is reported for its book (the file and the reason: the status,
//    or what the session said, a file too large for one upload) and the
//    next file follows. kill() also cancels the upload under way, so
//    nothing more is sent once the run stops (a Drive item that the
//    cancelled upload had made is deleted by the session).
//
// The run step takes the books from the end of the list (the last first),
// removing each before handling it, with checkStop() between books. Each
// book handled is reported once before its files are written (CopyingItem:
// the book and the destination's label, the library's name or the folder's
// last path element). A library book already stored in the
// library is skipped without a report. A book whose copy or export fails is
// reported once with its title (what the copy itself reported becomes that
// report's explanation), and the run goes on. The format files' export
// gives every book its own copy (a file byte for byte another book's too)
// and reports how many files it copied (FilesPlaced) before it ends. The reports of a run reach the
// error-report service when it ends (also when it is stopped): one failure
// as it is, several in one report that lists them.
//
// States: Idle (the setters take effect) -> Running (every setter is
// ignored; that refusal is the only guard of the data the worker reads).
// Threads: setters on the owning thread; the run on the worker.

#include "core/ErrorReport.h"
#include "core/ZNTTypedGUIThread.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "webservices/core/ZNTWSSessionCore.h"

#include <QList>
#include <functional>
#include <variant>

namespace ZNTWebServicesCoreLib {
class ZNTWSCloudSession;
}

// Reports held back during a run, as text: each one's message, then its
// explanation when it has one, one a line (the explanation of a summary).
QString errorReportsText(const QList<ErrorReport>& reports);

// What the run reports to the owner, before each book's files are written.
struct AppBookExportCopyingItem {
    AppBookRef book;                                 // as the run took it from the list
    QString destination;                             // the library's name, the store's label or the folder's last path element
};
// The format files' export into a folder, once every book was handled (not
// after a stop): the files it copied and those an earlier export had left.
struct AppBookExportFilesPlaced {
    qint64 copied = 0;
    qint64 present = 0;
    QString destination;                             // the folder's last path element
};
using AppBookExportReport = std::variant<AppBookExportCopyingItem, AppBookExportFilesPlaced>;

class AppBookExportThread : public ZNTCoreThreadLib::ZNTTypedGUIThread<AppBookExportReport> {
public:
    using CopyingItem = AppBookExportCopyingItem;
    using FilesPlaced = AppBookExportFilesPlaced;
    using Report = AppBookExportReport;

    explicit AppBookExportThread(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}
    ~AppBookExportThread() override { killAndWait(); } // the run uses the members

    // The thread's own list, not a copy.
    QList<AppBookRef>& exportList() { return mmExportList; }
    // Empties the list and appends the full form of each book
    // (AppBook::bookExtendedInfo) in order; none are left out. Ignored while running.
    void setExportList(const QList<AppBookRef>& books);

    void setExportLocation(ExportKind location); // stored as given; ignored while running

    // The destination: a folder, a library, a cloud session, or none.
    // Ignored while running; an item that is not a folder, a null library
    // or a null session stores none.
    void setExportDestination(const FolderItem& folder);
    void setExportDestination(const AppDatabaseRef& library);
    void setExportDestination(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session);
    AppDatabaseRef exportDestinationLibrary() const;
    ZNTWebServicesCoreLib::ZNTWSSessionCoreRef exportDestinationSession() const;
    bool hasExportDestination() const { return !std::holds_alternative<std::monostate>(mmExportDestination); }

    // Also ends the upload under way (a session's cancel, any thread).
    void kill() override;

    // The label of a cloud destination: "DropBox", "Google Drive"; empty
    // for a session of another store.
    static QString remoteLabel(const ZNTWebServicesCoreLib::ZNTWSSessionCore& session);

protected:
    void onRun() override;

private:
    void pp_storeInLibrary(const AppDatabaseRef& library);
    void pp_storeToLocal(const FolderItem& folder);
    void pp_storeToRemote(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session);
    // Uploads book's existing files; the reasons of those that failed, one a line.
    QStringList pp_uploadFiles(ZNTWebServicesCoreLib::ZNTWSCloudSession& session, const AppBookRef& book);
    void pp_reportItem(const AppBookRef& book, const QString& label);
    static void pp_reportHeld(const QList<ErrorReport>& held);
    // Runs step (true: done) with the reports it makes held back; when it
    // fails, one report for the book: failure (%1 its title), with the held
    // reports as explanation.
    static void pp_handle(const AppBookRef& book, const QString& failure, const std::function<bool()>& step);

    QList<AppBookRef> mmExportList;
    ExportKind mmExportLocation = ExportKind::DiskFolder;
    std::variant<std::monostate, FolderItem, AppDatabaseRef, ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>
        mmExportDestination;
};
