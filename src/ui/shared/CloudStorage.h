#pragma once
// CloudStorage: how a window reaches the user's cloud storage (the sessions
// live in the shell, which installs the application's one; before that
// instance() is none and copying to or importing from cloud storage does
// nothing).
//
// Services: CloudService's Dropbox and GoogleDrive; any other has no session.
//
// sessionFor(service, window, then): then runs on the event loop, later,
// never inside the call, with the signed-in session of that service, or
// with none (another service, no client configured, the user did not sign
// in).
// The session is made on first use and kept for the run; while it is not
// signed in, the sign-in sheet shows window-modal over window, and then
// runs when the sheet has closed. then does not run once window is gone.
//
// displayImportBrowser(library, source, window, size): the cloud import
// browser of source (Dropbox, GoogleDrive) for library over window; false
// when there is none to show (nothing opens).
//
// Event-loop thread only. The sessions block their caller: use them on
// workers (the export thread, a browser's workers).

#include "base/CloudService.h"
#include "base/ExportKind.h"
#include "base/ImportSource.h"
#include "library/AppDatabaseRef.h"
#include "ui/shared/InstalledInterface.h"
#include "webservices/core/ZNTWSSessionCore.h"

#include <functional>

class QSize;
class QWidget;

class CloudStorage : public InstalledInterface<CloudStorage> {
public:
    using SessionHandler = std::function<void(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)>;

    virtual ~CloudStorage() = default;

    virtual void sessionFor(CloudService service, QWidget* window, SessionHandler then) = 0;
    virtual bool displayImportBrowser(const AppDatabaseRef& library, ImportSource source, QWidget* window,
                                      const QSize& size) = 0;

    // The service of an export into the cloud store or an import from it
    // (Dropbox, GoogleDrive); None for any other.
    static CloudService serviceOf(ExportKind kind);
    static CloudService serviceOf(ImportSource source);
};
