#pragma once
// WebServiceAuthenticationView: the sign-in sheet of a cloud store (Dropbox
// or Google Drive). The user signs in in the web browser; the provider
// sends the browser back to a loopback listener of ours (state and PKCE,
// ZNTOAuth2LoopbackSignIn), and the code it brings is exchanged for a
// token at once. The provider's pages never show inside the program: they
// refuse embedded viewers.
//
// 664 x 644, anchored on all sides. Controls (left, top, width x height):
//   HTMLAuthorizationViewer  20, 0, 624 x 558   all sides   a NoticeViewer: sign-in
//                                                           continues in the browser,
//                                                           the sign-in address as a link
//   ProgressWheel1           315, 262, 34 x 34  top, left   turns while waiting
//   TextField1               20, 570, 624 x 22  right, bottom  the code field (fallback):
//                                                           cue "Insert Authorization Token"
//   BtnAuthenticate          324, 604, 163 x 20 right, bottom  "Authorize"
//   BtnCancel                499, 604, 145 x 20 right, bottom  "Cancel", the cancel key
// Authorize is enabled and the default button exactly when the field has
// text (Cancel is the default otherwise). Return in the field submits its
// text and is consumed; an empty field does nothing.
//
// The code field takes a code the provider showed, or the whole address
// the browser ended on ("http://127.0.0.1:<port>/?code=C&state=S"): its
// code is taken and its state must be this sign-in's, else it is refused
// without a request. Either is exchanged with the sign-in's verifier and
// redirect, like the loopback's code.
//
// States: Constructed -> (startAuthentication) Waiting: the loopback
// listens, the browser was handed the sign-in page -> Exchanging (a code
// came back, or was submitted): the exchange runs on a worker, the sheet
// stays live and the wheel turns -> success: the sheet closes;
// failure: the alert "Sorry, authentication failed" / "Error Code: N" (N
// the status this exchange left), the code stays in the field and a new
// sign-in waits on the loopback (a sign-in serves one exchange).
// Cancel (the button, the cancel key or the sheet closing) ends the wait
// and the exchange at once (the session's cancel) and leaves the session
// without a token. A session of another kind, none, or an invalid one:
// the view dismisses itself at once and nothing is asked.
//
// Event-loop thread only. The view holds the session while it lives; the
// worker of an exchange holds it until the exchange has ended.

#include "webservices/core/ZNTWSSessionCore.h"

#include <QWidget>
#include <atomic>
#include <memory>

class NoticeViewer;
class QLineEdit;
class QPushButton;
class ZNTProgressWheel;

namespace ZNTWebServicesCoreLib {
class ZNTOAuth2LoopbackSignIn;
class ZNTWSCloudSession;
}

class WebServiceAuthenticationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 664;
    static constexpr int kHeight = 644;

    explicit WebServiceAuthenticationView(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session,
                                          QWidget* parent = nullptr);
    ~WebServiceAuthenticationView() override;

    // Starts the loopback sign-in and hands the sign-in page to the user's
    // browser (UrlOpener). Once, after the view is in its sheet.
    void startAuthentication();
    // The sign-in page the browser was given; empty before.
    QString startURL() const { return mStartURL; }
    bool isExchanging() const { return mExchanging; }

    // Exchanges code (a code, or a redirect address; see above).
    void p_completeAuthentication(const QString& code);
    // Ends the wait and any exchange, and closes the sheet.
    void p_dismiss();

    NoticeViewer* HTMLAuthorizationViewer() const { return mViewer; }
    ZNTProgressWheel* ProgressWheel1() const { return mWheel; }
    QLineEdit* TextField1() const { return mField; }
    QPushButton* BtnAuthenticate() const { return mAuthenticate; }
    QPushButton* BtnCancel() const { return mCancel; }

Q_SIGNALS:
    // The exchange has ended: authenticated or not (tests, the factory).
    void exchangeEnded(bool authenticated);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pp_layOut();
    void pp_codeChanged();
    // A new loopback sign-in and its page; false when none could start.
    bool pp_beginSignIn();
    void pp_showNotice();
    void pp_exchange(const QString& code);
    void pp_exchanged(quint64 run, bool authenticated, qint64 status);
    void pp_failed(const QString& explanation);
    void pp_endWaiting();
    void pp_updateWheel();

    std::shared_ptr<ZNTWebServicesCoreLib::ZNTWSCloudSession> mCurrentSession;
    std::unique_ptr<ZNTWebServicesCoreLib::ZNTOAuth2LoopbackSignIn> mSignIn;
    QString mStartURL;
    bool mExchanging = false;
    std::shared_ptr<std::atomic<bool>> mExchangeCancelled; // the running exchange's, read by its worker
    quint64 mExchangeRun = 0;                        // the answer of an earlier (cancelled) exchange is dropped
    bool mDismissed = false;

    NoticeViewer* mViewer = nullptr;
    ZNTProgressWheel* mWheel = nullptr;
    QLineEdit* mField = nullptr;
    QPushButton* mAuthenticate = nullptr;
    QPushButton* mCancel = nullptr;
};
