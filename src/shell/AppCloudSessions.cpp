// The application's cloud sessions: made, signed in, handed to the windows
// and let go (see App.h, "Cloud storage").
#include "shell/App.h"

#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "core/WorkerCall.h"
#include "ui/shared/HostingWindow.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/import/WebServiceBrowserView.h"
#include "ui/web/WebServiceAuthenticationView.h"
#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include <QPointer>
#include <QThreadPool>

using ZNTWebServicesCoreLib::ZNTOAuth2;
using ZNTWebServicesCoreLib::ZNTWSSessionCoreRef;

namespace {

// The gate for requests: serviceName() and the making of a session treat whatever is not Dropbox
// as Google Drive, so another service has to be turned away here first.
bool isCloudService(CloudService service)
{
    return service == CloudService::Dropbox || service == CloudService::GoogleDrive;
}

// Class membership, so that a subclass counts.
bool isOfService(const ZNTWSSessionCoreRef& session, CloudService service)
{
    if (service == CloudService::Dropbox)
        return dynamic_cast<ZNTDropBoxLib::ZNTDropboxSession*>(session.get()) != nullptr;
    if (service == CloudService::GoogleDrive)
        return dynamic_cast<ZNTGoogleServicesLib::ZNTGoogleDriveSession*>(session.get()) != nullptr;
    return false;
}

QString serviceName(CloudService service)
{
    return service == CloudService::Dropbox ? QStringLiteral("Dropbox") : QStringLiteral("Google Drive");
}

// The last holder of a session lets it go on a worker: a Dropbox session
// revokes its token as it ends, waiting a bounded time for the service.
// hold: the event loop does not end before it is done.
void releaseOnWorker(ZNTWSSessionCoreRef session, bool hold)
{
    if (!session)
        return;
    // Stays null when no hold is asked for or no application object exists; the worker then has
    // nothing to delete.
    QObject* holder = nullptr;
    if (hold && QCoreApplication::instance()) {
        holder = new QObject;
        HostingWindow::holdEventLoopWhile(holder);
    }
    // The reference is moved into the task, so none stays behind with the caller; the lambda is
    // mutable because reset() changes its captured copy.
    QThreadPool::globalInstance()->start(ThreadHandOver::task([session = std::move(session), holder]() mutable {
        session.reset();
        // Queued only after reset() has returned, so the hold outlasts the session's end. The
        // holder belongs to the thread that made it, hence deleteLater there and not a delete on
        // the worker.
        if (holder)
            QMetaObject::invokeMethod(holder, &QObject::deleteLater, Qt::QueuedConnection);
    }));
}

// What the worker made of a service's settings: a session, or why not.
struct MadeSession {
    ZNTWSSessionCoreRef session;
    // Filled only when session is null; the text goes into the error report.
    QString why;
};

} // namespace

App::CloudInstallation::CloudInstallation(App* application)
    : app(application)
    , replaced(CloudStorage::install(application))
{
}

// Puts back the storage that the constructor replaced, before the sessions go. Requests still
// waiting are dropped without their handlers being called, and the event loop is not held for the
// sessions.
App::CloudInstallation::~CloudInstallation()
{
    CloudStorage::install(replaced);
    app->mCloudWaiting.clear();
    for (ZNTWSSessionCoreRef& session : std::exchange(app->mCloudSessions, {}))
        releaseOnWorker(std::move(session), false);
}

void App::sessionFor(CloudService service, QWidget* window, SessionHandler then)
{
    cloudSessionGet(service, window, std::move(then));
}

// The browser shows once the session is there (signed in through the
// sheet when needed); without one nothing opens: the factory has said why.
bool App::displayImportBrowser(const AppDatabaseRef& library, ImportSource source, QWidget* window, const QSize& size)
{
    const CloudService service = serviceOf(source);
    if (!isCloudService(service) || !window)
        return false;
    QPointer<QWidget> over(window);
    cloudSessionGet(service, window, [library, over, size](const ZNTWSSessionCoreRef& session) {
        // Signing in can take long enough for the window to close, so it is checked again before a
        // view is made for it.
        if (!session || !over)
            return;
        auto* browser = new WebServiceBrowserView(library);
        browser->displayInSheet(session, over, size);
    });
    // True says that the request was taken, not that a browser opened: the sign-in may still fail
    // or be cancelled.
    return true;
}

std::shared_ptr<ZNTOAuth2> App::p_websessionAuthCreate(CloudService service)
{
    if (service == CloudService::Dropbox)
        return ZNTDropBoxLib::ZNTDropboxSession::Settings::fromServiceSettings().credential();
    if (service == CloudService::GoogleDrive)
        return ZNTGoogleServicesLib::ZNTGoogleDriveSession::Settings::fromServiceSettings().credential();
    return nullptr;
}

void App::p_websessionAuthWrite(const std::shared_ptr<ZNTOAuth2>&, CloudService)
{
}

// Index of the first cached session of the service, or -1. It holds only until mCloudSessions
// changes.
qsizetype App::pp_cloudSessionIndex(CloudService service) const
{
    for (qsizetype i = 0; i < mCloudSessions.size(); ++i) {
        if (isOfService(mCloudSessions.at(i), service))
            return i;
    }
    return -1;
}

// Answers from the cache, joins a sign-in under way, or starts one. The handler gets a null
// session on failure and is not called at all once the window it was given for has gone.
void App::cloudSessionGet(CloudService service, QWidget* window, SessionHandler then)
{
    if (window && then) {
        // Nothing reaches a window that has gone.
        then = [guard = QPointer<QWidget>(window), then = std::move(then)](const ZNTWSSessionCoreRef& session) {
            if (guard)
                then(session);
        };
    }
    // Queued, so that a handler never runs inside the caller's own call, even when the answer is
    // known at once.
    const auto later = [this](SessionHandler handler, ZNTWSSessionCoreRef session) {
        if (handler)
            QMetaObject::invokeMethod(this, [handler, session] { handler(session); }, Qt::QueuedConnection);
    };
    if (!isCloudService(service)) {
        later(std::move(then), nullptr);
        return;
    }
    const qsizetype at = pp_cloudSessionIndex(service);
    auto waiting = mCloudWaiting.find(service);
    // An entry in mCloudWaiting marks a request in progress, and this must be looked at before the
    // cache: a session is cached before it is signed in. Two Dropbox requests in a row thus share
    // one sheet, and both handlers get the same session.
    if (waiting != mCloudWaiting.end()) {
        waiting->append(std::move(then));            // its sign-in is under way
        return;
    }
    if (at >= 0 && mCloudSessions.at(at)->isAuthenticated()) {
        later(std::move(then), mCloudSessions.at(at));
        return;
    }
    // Inserted even for an empty handler, since it is the key that makes later requests wait.
    mCloudWaiting.insert(service, {std::move(then)});
    QPointer<QWidget> over(window);
    // Cached but not authenticated: the same session is signed in again, without reading the
    // settings.
    if (at >= 0) {
        pp_cloudSignIn(service, mCloudSessions.at(at), over);
        return;
    }
    // The settings are files: the session is made on a worker.
    runOnWorker(
        this,
        [service]() {
            // Works on locals only and touches none of App's members; the result travels back in
            // made.
            MadeSession made;
            const std::shared_ptr<ZNTOAuth2> record = p_websessionAuthCreate(service);
            if (!record || record->clientID().isEmpty()) {
                made.why = QStringLiteral("The service settings give no client id for %1 (its clientID entry).")
                               .arg(serviceName(service));
                return made;
            }
            if (service == CloudService::Dropbox)
                made.session = std::make_shared<ZNTDropBoxLib::ZNTDropboxSession>(record);
            else
                made.session = std::make_shared<ZNTGoogleServicesLib::ZNTGoogleDriveSession>(record);
            if (!made.session->isValid()) {
                made.why = QStringLiteral("The service settings give no client secret for %1 (its clientSecret entry).")
                               .arg(serviceName(service));
                // A null session is how the second function recognises the failure.
                made.session.reset();
            }
            return made;
        },
        [this, service, over](MadeSession made) {
            if (!made.session) {
                reportError(ErrorReport{1, QStringLiteral("%1 cannot be used.").arg(serviceName(service)),
                                        QStringLiteral("App"), made.why});
                // Also removes the waiting entry; left there, it would make every later request
                // for the service wait for good.
                pp_cloudDeliver(service, nullptr);
                return;
            }
            // Cached before it is signed in, as one request's.
            mCloudSessions.append(made.session);
            pp_cloudSignIn(service, made.session, over);
        });
}

void App::pp_cloudSignIn(CloudService service, const ZNTWSSessionCoreRef& session, QWidget* window)
{
    // The window may have gone while the worker ran; p_frontWindow() then gives the parent.
    QWidget* parent = window ? window->window() : p_frontWindow();
    auto* sheet = new PanelUtilsSheetWind(parent);
    auto* view = new WebServiceAuthenticationView(session);
    sheet->resize(view->size());
    sheet->embedView(view);
    sheet->setWindowTitle(QStringLiteral("%1 sign-in").arg(serviceName(service)));
    // Connected before the authentication starts, so an early finish is not missed. The session is
    // captured by value, because the reference passed in may point into mCloudSessions, which
    // cloudSessionClose() changes.
    connect(sheet, &QDialog::finished, this, [this, service, session, sheet] {
        sheet->deleteLater();
        // The session's state decides, not the dialog's result code: closing the sheet after a
        // completed sign-in still counts as success.
        if (session->isAuthenticated()) {
            pp_cloudDeliver(service, session);
            return;
        }
        // Taken out of the cache before the handlers hear of it, so one that asks again starts
        // with a new session.
        cloudSessionClose(service);
        pp_cloudDeliver(service, nullptr);
    });
    view->startAuthentication();
    // Modal over its window, which keeps running: the interface never waits.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void App::pp_cloudDeliver(CloudService service, const ZNTWSSessionCoreRef& session)
{
    // Taken out before any handler runs: a handler may call cloudSessionGet() for the same
    // service, which would otherwise append to an entry already being delivered.
    const QList<SessionHandler> handlers = mCloudWaiting.take(service);
    for (const SessionHandler& handler : handlers) {
        if (handler)
            handler(session);
    }
}

void App::cloudSessionClose(CloudService service)
{
    const qsizetype at = pp_cloudSessionIndex(service);
    if (at < 0)
        return;
    // Leaves the cache at once, while its end runs on a worker with the event loop held.
    releaseOnWorker(mCloudSessions.takeAt(at), true);
}

void App::pp_cloudSessionsRelease()
{
    // The exchange empties the member first, so the loop walks a list of its own.
    for (ZNTWSSessionCoreRef& session : std::exchange(mCloudSessions, {}))
        releaseOnWorker(std::move(session), true);
}
