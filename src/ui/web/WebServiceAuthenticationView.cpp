/*
 * Signs a cloud session in through the external web browser and swaps the resulting code for a
 * token. startAuthentication starts a loopback sign-in and opens its address; the code then
 * arrives from the loopback or is pasted into the field, and both ways meet in pp_exchange. The
 * exchange runs on a worker and reports to pp_exchanged, which closes the sheet on success or
 * begins a new sign-in on failure. mDismissed, mExchanging and the run number decide which late
 * reports still count, so they must be set before anything is cancelled or closed.
 */
#include "ui/web/WebServiceAuthenticationView.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/WorkerCall.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/shared/NoticeViewer.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/UrlOpener.h"
#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/cloud/ZNTGoogleDriveSession.h"
#include "webservices/core/ZNTOAuth2LoopbackSignIn.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <atomic>

using ZNTWebServicesCoreLib::ZNTOAuth2LoopbackSignIn;
using ZNTWebServicesCoreLib::ZNTWSCloudSession;

namespace {

// The cloud sessions this sheet signs in; none for any other.
std::shared_ptr<ZNTWSCloudSession> signableSession(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
{
    // A missing or invalid session, or one of another type, gives null. pp_beginSignIn relies on
    // this: a session that is not the Dropbox one must be the Google Drive one.
    if (!session || !session->isValid())
        return nullptr;
    if (std::dynamic_pointer_cast<ZNTDropBoxLib::ZNTDropboxSession>(session)
        || std::dynamic_pointer_cast<ZNTGoogleServicesLib::ZNTGoogleDriveSession>(session))
        return std::static_pointer_cast<ZNTWSCloudSession>(session);
    return nullptr;
}

} // namespace

WebServiceAuthenticationView::WebServiceAuthenticationView(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session,
                                                           QWidget* parent)
    : QWidget(parent)
    , mCurrentSession(signableSession(session))
{
    resize(kWidth, kHeight);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    mViewer = new NoticeViewer(false, this);
    mWheel = new ZNTProgressWheel(this);
    mField = new QLineEdit(this);
    mField->setAlignment(Qt::AlignCenter);
    QFont small = mField->font();
    // Scales the platform's font instead of fixing a size: 13 points become 11.
    small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
    mField->setFont(small);
    mField->setPlaceholderText(localizedText("Insert Authorization Token"));
    mField->setEchoMode(QLineEdit::Normal);
    mField->installEventFilter(this);
    mAuthenticate = new QPushButton(localizedText("Authorize"), this);
    mAuthenticate->setEnabled(false);
    // With autoDefault off, moving the focus does not change which button Return presses;
    // pp_codeChanged alone moves the default between the two.
    mAuthenticate->setAutoDefault(false);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setAutoDefault(false);
    mCancel->setDefault(true);
    setTabOrder(mViewer, mCancel);
    setTabOrder(mCancel, mField);
    setTabOrder(mField, mAuthenticate);

    connect(mField, &QLineEdit::textChanged, this, [this] { pp_codeChanged(); });
    connect(mAuthenticate, &QPushButton::clicked, this, [this] { p_completeAuthentication(mField->text()); });
    connect(mCancel, &QPushButton::clicked, this, [this] { p_dismiss(); });
    // A widget resized while hidden gets its resize event later, when shown, so the children are
    // placed here once by hand.
    pp_layOut();
    mWheel->hide();

    if (!mCurrentSession) {
        // Nothing to sign in: the sheet, once shown, closes by itself.
        mDismissed = true;
        mField->hide();
        QMetaObject::invokeMethod(this, [this] { PanelUtilsSheetWind::closeSheetOf(this); }, Qt::QueuedConnection);
    }
}

WebServiceAuthenticationView::~WebServiceAuthenticationView()
{
    // However the sheet went, nothing of this sign-in goes on.
    if (mExchanging && mCurrentSession) {
        // The flag exists whenever mExchanging is set, since pp_exchange sets up both. The worker
        // holds its own references to the flag and the session, so both outlive this view for as
        // long as it needs them.
        mExchangeCancelled->store(true);
        mCurrentSession->cancel();
    }
}

void WebServiceAuthenticationView::startAuthentication()
{
    if (mDismissed || !mCurrentSession)
        return;
    // The browser is opened here and not in pp_beginSignIn, so the restarts after a refusal or a
    // failed exchange show a fresh address without opening another page by themselves.
    if (pp_beginSignIn())
        UrlOpener::openExternal(QUrl(mStartURL));
}

bool WebServiceAuthenticationView::pp_beginSignIn()
{
    quint16 port = 0;
    auto* dropbox = dynamic_cast<ZNTDropBoxLib::ZNTDropboxSession*>(mCurrentSession.get());
    auto* drive = dynamic_cast<ZNTGoogleServicesLib::ZNTGoogleDriveSession*>(mCurrentSession.get());
    port = dropbox ? dropbox->settings().loopbackPort : drive->settings().loopbackPort;
    // The old sign-in is destroyed before the next one starts, because both are made for the same
    // configured port.
    mSignIn.reset();
    auto signIn = std::make_unique<ZNTOAuth2LoopbackSignIn>(port);
    mStartURL.clear();
    // When the loopback does not start, the address stays empty. That makes pp_showNotice explain
    // the failure and the return value false, so no browser is opened.
    if (signIn->start()) {
        mStartURL = dropbox ? ZNTDropBoxLib::ZNTDropboxSession::createAuthenticationURL(dropbox, *signIn)
                            : ZNTGoogleServicesLib::ZNTGoogleDriveSession::createAuthenticationURL(drive, *signIn);
    }
    // This raw pointer is compared with mSignIn and not followed. It lets the handler tell its own
    // sign-in from one that has since replaced it.
    ZNTOAuth2LoopbackSignIn* current = signIn.get();
    signIn->setFinishedHandler(this, [this, current](const ZNTOAuth2LoopbackSignIn::Outcome& outcome) {
        if (mSignIn.get() != current || mDismissed)
            return;                                  // an earlier sign-in's end
        pp_updateWheel();
        if (outcome.state == ZNTOAuth2LoopbackSignIn::State::Received && !mExchanging) {
            // Filling the field enables Authorize through pp_codeChanged; pp_exchange disables it
            // again right after.
            mField->setText(outcome.code);
            pp_exchange(outcome.code);
        } else if (outcome.state == ZNTOAuth2LoopbackSignIn::State::Refused) {
            // Not from inside the ending sign-in's own report: it is replaced.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (mDismissed)
                        return;
                    // The new sign-in is set up before the alert opens, so nothing of this view is
                    // needed once the alert returns.
                    pp_beginSignIn();
                    pp_failed(localizedText("The sign-in was declined in the web browser."));
                },
                Qt::QueuedConnection);
        }
    });
    // Must come before pp_updateWheel, which reads the state of mSignIn to decide whether the
    // wheel shows.
    mSignIn = std::move(signIn);
    pp_showNotice();
    pp_updateWheel();
    return !mStartURL.isEmpty();
}

void WebServiceAuthenticationView::pp_showNotice()
{
    const bool dropbox = dynamic_cast<ZNTDropBoxLib::ZNTDropboxSession*>(mCurrentSession.get()) != nullptr;
    const QString service = dropbox ? QStringLiteral("Dropbox") : QStringLiteral("Google Drive");
    QString html = QStringLiteral("<h3>") + bundledApp().localizedFormat(QStringLiteral("Sign in to ^0"), {service})
                   + QStringLiteral("</h3>");
    if (mStartURL.isEmpty()) {
        html += QStringLiteral("<p>") + localizedText("The sign-in could not wait for the web browser to come back.")
                + QStringLiteral("</p>");
    } else {
        // Escaped because the address goes into both the link target and the visible text; the "&"
        // between its query parts would otherwise be read as markup.
        const QString address = mStartURL.toHtmlEscaped();
        html += QStringLiteral("<p>")
                + localizedText("Sign-in continues in your web browser. Sign in there and allow access: this sheet "
                                "closes by itself when the browser comes back.")
                + QStringLiteral("</p><p>") + localizedText("If no browser opened, open this address:")
                + QStringLiteral("<br><a href=\"") + address + QStringLiteral("\">") + address
                + QStringLiteral("</a></p><p>")
                + localizedText("If the browser shows a code, or the address it ended on cannot be reached, paste "
                                "the code or the whole address below and click Authorize.")
                + QStringLiteral("</p>");
    }
    mViewer->setHtml(html);
}

// Takes either a bare code or the whole address the browser ended on. A bare "c9" has no http or
// https scheme and is used as it stands. An address with the query "state=s1&code=c9" yields c9 if
// the current sign-in's state is s1; a different or missing state, or a missing code, ends in the
// alert and leaves the sign-in waiting.
void WebServiceAuthenticationView::p_completeAuthentication(const QString& text)
{
    QString code = text.trimmed();
    if (code.isEmpty() || mExchanging || mDismissed || !mCurrentSession)
        return;
    const QUrl address(code);
    if (address.isValid() && (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))) {
        // The address the browser ended on: its code counts only with this sign-in's state.
        const QUrlQuery query(address);
        const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        if (!mSignIn || state.isEmpty() || state != mSignIn->state() || code.isEmpty()) {
            pp_failed(localizedText("The address is not the one this sign-in sent the browser to."));
            return;
        }
    }
    if (mSignIn)
        mSignIn->cancel();                           // the loopback brings no second code
    pp_exchange(code);
}

void WebServiceAuthenticationView::pp_exchange(const QString& code)
{
    mExchanging = true;
    // Numbers the exchange so that its result can be matched later. If run 3 is under way and the
    // sheet is dismissed, the counter becomes 4 and the result of run 3 is ignored in
    // pp_exchanged.
    const quint64 run = ++mExchangeRun;
    mAuthenticate->setEnabled(false);
    pp_updateWheel();
    // The worker gets copies of the session pointer, the code and the flag, and does not touch the
    // view, which may be gone before the request ends.
    const std::shared_ptr<ZNTWSCloudSession> session = mCurrentSession;
    // A cancel that comes before the worker has begun would find no
    // operation to end: the worker then does not begin.
    mExchangeCancelled = std::make_shared<std::atomic<bool>>(false);
    // Each exchange has a flag of its own, so cancelling one cannot stop a later one.
    const std::shared_ptr<std::atomic<bool>> cancelled = mExchangeCancelled;
    struct Result {
        bool authenticated = false;
        qint64 status = 0;
    };
    runOnWorker(
        this,
        [session, code, cancelled]() {
            Result result;
            if (cancelled->load())
                return result;
            result.authenticated = session->acquireToken(code);
            // Read on the worker straight after the attempt, so the status handed back belongs to
            // this exchange.
            result.status = session->error();
            return result;
        },
        [this, run](const Result& result) { pp_exchanged(run, result.authenticated, result.status); });
}

void WebServiceAuthenticationView::pp_exchanged(quint64 run, bool authenticated, qint64 status)
{
    if (run != mExchangeRun || mDismissed)
        return;                                      // cancelled: the sheet is going
    // Cleared before the two updates below, as both the Authorize button and the wheel depend on
    // it.
    mExchanging = false;
    pp_codeChanged();
    pp_updateWheel();
    // Listeners hear the outcome before the view closes or starts over.
    Q_EMIT exchangeEnded(authenticated);
    if (authenticated) {
        // Set before the sign-in is cancelled, so that a report caused by the cancel is ignored by
        // the finished handler.
        mDismissed = true;
        if (mSignIn)
            mSignIn->cancel();
        // A view that is not held in a sheet closes itself instead.
        if (!PanelUtilsSheetWind::closeSheetOf(this))
            close();
        return;
    }
    pp_beginSignIn();                                // a sign-in serves one exchange: the loopback waits again
    pp_failed(QStringLiteral("Error Code: ") + QString::number(status));
}

void WebServiceAuthenticationView::pp_failed(const QString& explanation)
{
    // The alert is modal: what follows it must not need this view.
    bundledApp().localizedDialogAlert(QStringLiteral("Sorry, authentication failed"), explanation, QString(), nullptr);
}

void WebServiceAuthenticationView::p_dismiss()
{
    // The work of cancelling is done once, but a repeated call still goes on to the closing below.
    if (!mDismissed) {
        mDismissed = true;
        // Makes the result of a running exchange out of date. The flag then stops a worker that
        // has not begun, while the session's cancel ends a request already under way.
        ++mExchangeRun;
        if (mExchanging && mCurrentSession) {
            mExchangeCancelled->store(true);
            mCurrentSession->cancel();
        }
        mExchanging = false;
        if (mSignIn)
            mSignIn->cancel();
        pp_updateWheel();
    }
    if (PanelUtilsSheetWind::closeSheetOf(this))
        return;
    QWidget* holder = window();
    // In a library window the view goes alone; any other window goes with it.
    if (holder == this || holder->inherits("LibraryViewerWind"))
        close();
    else
        holder->close();
}

// Return presses Cancel while the field is empty and Authorize once it holds text. During an
// exchange Authorize stays disabled whatever is typed.
void WebServiceAuthenticationView::pp_codeChanged()
{
    const bool code = !mField->text().isEmpty();
    mAuthenticate->setEnabled(code && !mExchanging);
    mAuthenticate->setDefault(code);
    mCancel->setDefault(!code);
}

void WebServiceAuthenticationView::pp_updateWheel()
{
    // The wheel shows while a token is being fetched or the loopback still waits for the browser,
    // and not after dismissal.
    const bool waiting = !mDismissed
                         && (mExchanging
                             || (mSignIn && mSignIn->outcome().state == ZNTOAuth2LoopbackSignIn::State::Waiting));
    mWheel->setVisible(waiting);
    if (waiting)
        mWheel->raise();
}

bool WebServiceAuthenticationView::eventFilter(QObject* watched, QEvent* event)
{
    // Return is taken here before the field and the window see it; otherwise it could also press
    // the default button, which is Cancel while the field is empty.
    if (watched == mField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            p_completeAuthentication(mField->text());
            return true;                             // consumed, even with an empty field
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WebServiceAuthenticationView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through the button, so Escape and a click on Cancel take the same path to
        // p_dismiss.
        mCancel->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WebServiceAuthenticationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pp_layOut();
}

void WebServiceAuthenticationView::pp_layOut()
{
    // The viewer follows every side; the field and the buttons keep their
    // distance to the right and bottom edges; the wheel stays put.
    const int w = width();
    const int h = height();
    // Positions are written as offsets from the design size. At kWidth the viewer is 624 wide and
    // the field starts at 20; with 100 more pixels the viewer grows to 724, while the field keeps
    // its width and moves to 120.
    mViewer->setGeometry(20, 0, w - (kWidth - 624), h - (kHeight - 558));
    mWheel->setGeometry(315, 262, 34, 34);
    mField->setGeometry(w - (kWidth - 20), h - (kHeight - 570), 624, 22);
    mAuthenticate->setGeometry(w - (kWidth - 324), h - (kHeight - 604), 163, 20);
    mCancel->setGeometry(w - (kWidth - 499), h - (kHeight - 604), 145, 20);
}
