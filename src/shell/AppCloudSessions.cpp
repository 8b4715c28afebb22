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

bool isCloudType(qint64 type)
{
    return type == CloudStorage::kDropbox || type == CloudStorage::kGoogleDrive;
}

// Class membership, so that a subclass counts.
bool isOfType(const ZNTWSSessionCoreRef& session, qint64 type)
{
    if (type == CloudStorage::kDropbox)
        return dynamic_cast<ZNTDropBoxLib::ZNTDropboxSession*>(session.get()) != nullptr;
    if (type == CloudStorage::kGoogleDrive)
        return dynamic_cast<ZNTGoogleServicesLib::ZNTGoogleDriveSession*>(session.get()) != nullptr;
    return false;
}

QString serviceName(qint64 type)
{
    return type == CloudStorage::kDropbox ? QStringLiteral("Dropbox") : QStringLiteral("Google Drive");
}

// The last holder of a session lets it go on a worker: a Dropbox session
// revokes its token as it ends, waiting a bounded time for the service.
// hold: the event loop does not end before it is done.
void releaseOnWorker(ZNTWSSessionCoreRef session, bool hold)
{
    if (!session)
        return;
    QObject* holder = nullptr;
    if (hold && QCoreApplication::instance()) {
        holder = new QObject;
        HostingWindow::holdEventLoopWhile(holder);
    }
    QThreadPool::globalInstance()->start(ThreadHandOver::task([session = std::move(session), holder]() mutable {
        session.reset();
        if (holder)
            QMetaObject::invokeMethod(holder, &QObject::deleteLater, Qt::QueuedConnection);
    }));
}

// What the worker made of a type's settings: a session, or why not.
struct MadeSession {
    ZNTWSSessionCoreRef session;
    QString why;
};

} // namespace

App::CloudInstallation::CloudInstallation(App* application)
    : app(application)
    , replaced(CloudStorage::install(application))
{
}

App::CloudInstallation::~CloudInstallation()
{
    CloudStorage::install(replaced);
    app->mCloudWaiting.clear();
    for (ZNTWSSessionCoreRef& session : std::exchange(app->mCloudSessions, {}))
        releaseOnWorker(std::move(session), false);
}

void App::sessionFor(qint64 type, QWidget* window, SessionHandler then)
{
    cloudSessionGet(type, window, std::move(then));
}

// The browser shows once the session is there (signed in through the
// sheet when needed); without one nothing opens: the factory has said why.
bool App::displayImportBrowser(const AppDatabaseRef& library, ImportSource source, QWidget* window, const QSize& size)
{
    const qint64 type = typeOfLocation(source);
    if (!isCloudType(type) || !window)
        return false;
    QPointer<QWidget> over(window);
    cloudSessionGet(type, window, [library, over, size](const ZNTWSSessionCoreRef& session) {
        if (!session || !over)
            return;
        auto* browser = new WebServiceBrowserView(library);
        browser->displayInSheet(session, over, size);
    });
    return true;
}

std::shared_ptr<ZNTOAuth2> App::p_websessionAuthCreate(qint64 type)
{
    if (type == kDropbox)
        return ZNTDropBoxLib::ZNTDropboxSession::Settings::fromServiceSettings().credential();
    if (type == kGoogleDrive)
        return ZNTGoogleServicesLib::ZNTGoogleDriveSession::Settings::fromServiceSettings().credential();
    return nullptr;
}

void App::p_websessionAuthWrite(const std::shared_ptr<ZNTOAuth2>&, qint64)
{
}

qsizetype App::pp_cloudSessionIndex(qint64 type) const
{
    for (qsizetype i = 0; i < mCloudSessions.size(); ++i) {
        if (isOfType(mCloudSessions.at(i), type))
            return i;
    }
    return -1;
}

void App::cloudSessionGet(qint64 type, QWidget* window, SessionHandler then)
{
    if (window && then) {
        // Nothing reaches a window that has gone.
        then = [guard = QPointer<QWidget>(window), then = std::move(then)](const ZNTWSSessionCoreRef& session) {
            if (guard)
                then(session);
        };
    }
    const auto later = [this](SessionHandler handler, ZNTWSSessionCoreRef session) {
        if (handler)
            QMetaObject::invokeMethod(this, [handler, session] { handler(session); }, Qt::QueuedConnection);
    };
    if (!isCloudType(type)) {
        later(std::move(then), nullptr);
        return;
    }
    const qsizetype at = pp_cloudSessionIndex(type);
    auto waiting = mCloudWaiting.find(type);
    if (waiting != mCloudWaiting.end()) {
        waiting->append(std::move(then));            // its sign-in is under way
        return;
    }
    if (at >= 0 && mCloudSessions.at(at)->isAuthenticated()) {
        later(std::move(then), mCloudSessions.at(at));
        return;
    }
    mCloudWaiting.insert(type, {std::move(then)});
    QPointer<QWidget> over(window);
    if (at >= 0) {
        pp_cloudSignIn(type, mCloudSessions.at(at), over);
        return;
    }
    // The settings are files: the session is made on a worker.
    runOnWorker(
        this,
        [type]() {
            MadeSession made;
            const std::shared_ptr<ZNTOAuth2> record = p_websessionAuthCreate(type);
            if (!record || record->clientID().isEmpty()) {
                made.why = QStringLiteral("The service settings give no client id for %1 (its clientID entry).")
                               .arg(serviceName(type));
                return made;
            }
            if (type == kDropbox)
                made.session = std::make_shared<ZNTDropBoxLib::ZNTDropboxSession>(record);
            else
                made.session = std::make_shared<ZNTGoogleServicesLib::ZNTGoogleDriveSession>(record);
            if (!made.session->isValid()) {
                made.why = QStringLiteral("The service settings give no client secret for %1 (its clientSecret entry).")
                               .arg(serviceName(type));
                made.session.reset();
            }
            return made;
        },
        [this, type, over](MadeSession made) {
            if (!made.session) {
                reportError(ErrorReport{1, QStringLiteral("%1 cannot be used.").arg(serviceName(type)),
                                        QStringLiteral("App"), made.why});
                pp_cloudDeliver(type, nullptr);
                return;
            }
            // Cached before it is signed in, as one request's.
            mCloudSessions.append(made.session);
            pp_cloudSignIn(type, made.session, over);
        });
}

void App::pp_cloudSignIn(qint64 type, const ZNTWSSessionCoreRef& session, QWidget* window)
{
    QWidget* parent = window ? window->window() : p_frontWindow();
    auto* sheet = new PanelUtilsSheetWind(parent);
    auto* view = new WebServiceAuthenticationView(session);
    sheet->resize(view->size());
    sheet->embedView(view);
    sheet->setWindowTitle(QStringLiteral("%1 sign-in").arg(serviceName(type)));
    connect(sheet, &QDialog::finished, this, [this, type, session, sheet] {
        sheet->deleteLater();
        if (session->isAuthenticated()) {
            pp_cloudDeliver(type, session);
            return;
        }
        cloudSessionClose(type);
        pp_cloudDeliver(type, nullptr);
    });
    view->startAuthentication();
    // Modal over its window, which keeps running: the interface never waits.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void App::pp_cloudDeliver(qint64 type, const ZNTWSSessionCoreRef& session)
{
    const QList<SessionHandler> handlers = mCloudWaiting.take(type);
    for (const SessionHandler& handler : handlers) {
        if (handler)
            handler(session);
    }
}

void App::cloudSessionClose(qint64 type)
{
    const qsizetype at = pp_cloudSessionIndex(type);
    if (at < 0)
        return;
    releaseOnWorker(mCloudSessions.takeAt(at), true);
}

void App::pp_cloudSessionsRelease()
{
    for (ZNTWSSessionCoreRef& session : std::exchange(mCloudSessions, {}))
        releaseOnWorker(std::move(session), true);
}
