#pragma once
// ZNTWSCloudSession: what the cloud-store sessions share on top of the
// session core: the sign-in through the browser with PKCE over the
// loopback, the tokens and their renewal, the authorised request under the
// session's rules, the judging and logging of replies, and the streamed
// transfers. Each store's session derives from it and says only where its
// token host is, how its requests look and what its replies mean.
//
// Sign-in:
//   1. the session's createAuthenticationURL calls p_beginSignIn with a
//      started ZNTOAuth2LoopbackSignIn: the record keeps its verifier and
//      redirect address (both needed for the exchange);
//   2. acquireToken(code) asks the store's session for the exchange's
//      pairs in its order (p_codeExchange, given the sign-in's verifier,
//      redirect and the client secret), posts them to p_tokenAddress() and
//      keeps the access token, its type and lifetime and the refresh
//      token. An authenticated session answers true and sends nothing; an
//      invalid one, an empty code or pairs refused: false, -50, nothing
//      sent. A sign-in serves one exchange, whatever the answer; a refused
//      exchange leaves no token.
// Tokens live in the record, in memory only. An access token is renewed
// with the refresh token when less than kRenewAheadSeconds of it are
// left, or once after a 401 (the request is then sent once more); a
// renewal refused empties the tokens, and the session is no longer
// authenticated. isAuthenticated() is true for a live token or one that
// the refresh token can renew.
//
// Requests (p_call, the transfers): "Authorization: Bearer <token>" is the
// only place the token goes. Each starts the status at 0; a failure leaves
// the HTTP status, or the fetcher's code (no answer, -6 cancelled); a
// token that could not be renewed gives 401 without a request.
// A reply is read as JSON: empty or blank is an empty object; one that is
// not JSON is none, and one debug entry of three lines in the session's
// category: "A JSON Exception <number> has occurred!", the parser's
// message, the reply cut to kMaxLoggedReplyBytes; the token, the refresh
// token, the code, the verifier and the client secret are written "***"
// wherever they would stand.
//
// Transfers are streamed (WSTransfer): a download goes into a temporary
// file that takes its name only when whole and not empty; an upload is
// read from its file as the connection takes it. Neither has a total
// time-out, only a limit of silence (the session's; see the constructor).
//
// Threads: as the session core: every request blocks its worker; one
// operation at a time (p_operation()); cancel() from any thread. The
// options (errorText, progress, download durability, idle limit) and isAuthenticated() may be
// used from any thread.

#include "webservices/core/WSPagedListing.h"
#include "webservices/core/WSTransfer.h"
#include "webservices/core/ZNTOAuth2LoopbackSignIn.h"
#include "webservices/core/ZNTWSSessionCore.h"

#include <QMutex>

class QLoggingCategory;

namespace ZNTApplicationLib {
class ServiceSettings;
}

namespace ZNTWebServicesCoreLib {

class ZNTWSCloudSession : public ZNTWSSessionCore {
public:
    static constexpr qint64 kRenewAheadSeconds = 60;
    // HTTP's numbers for the session's own failures, so that a caller reads
    // them as it reads the server's: a request sent without a token (none
    // could be had or renewed), and a 2xx answer that is not what was asked.
    static constexpr qint64 kStatusUnauthorized = 401;
    static constexpr qint64 kStatusNotAcceptable = 406;
    static constexpr qint64 kMaxLoggedReplyBytes = 1024;

    // What every cloud client reads from its entry of the service settings
    // (the user's file overriding the program's entry by entry): authBase
    // (the sign-in page), apiBase (the commands), clientID and clientSecret
    // (the program's OAuth2 client), loopbackPort (where the browser comes
    // back; 0 any free port). A base without a scheme is https.
    struct ClientSettings {
        QString authBase;
        QString apiBase;
        QString clientID;
        QString clientSecret;
        quint16 loopbackPort = 0;

        // A record with the client id and secret, no token.
        std::shared_ptr<ZNTOAuth2> credential() const;
        // The entries above from service's entry of all.
        void readCommon(const ZNTApplicationLib::ServiceSettings& all, const QString& service);
    };

    // A token that is live, or that the refresh token can renew.
    bool isAuthenticated() const override;
    // true when the session holds a token afterwards (see above).
    bool acquireToken(const QString& code) override;

    // Why the last operation refused its argument, or why the last listing
    // ended before the service said it was whole; empty otherwise.
    QString errorText() const;
    // Told the bytes of a transfer as they go (fetcher's thread).
    void setTransferProgress(WSTransfer::Progress progress);
    // How the downloads from here on reach the disk: Staged (the default:
    // a download can be fetched again, and a caller that keeps it, as the
    // library copying it in, syncs its own copy), which takes its name
    // without waiting for the disk; Synced for files that are kept where
    // they come (a library that takes them in place). The transfer itself
    // (resumes, validators, limits) is the same.
    void setDownloadDurability(FileSaver::Durability durability);
    // The silence a transfer bears before it ends (-3).
    void testOnlySetTransferIdleLimit(int milliseconds);

protected:
    // idleLimitMs: the silence a transfer bears.
    ZNTWSCloudSession(const QString& clientID, const QString& clientSecret, int idleLimitMs);
    ZNTWSCloudSession(const std::shared_ptr<const ZNTOAuth2>& record, int idleLimitMs);

    struct Reply {
        qint64 status = 0;                            // HTTP status, or the fetcher's code
        QByteArray body;
        JsonItem json;                                // the body read as JSON; none when it is not
        bool succeeded() const { return status >= 200 && status < 300; }
        bool ok() const { return succeeded() && json.isObject(); }
    };
    struct PendingSignIn {
        QString verifier;                             // empty: no loopback sign-in asked for the code
        QString redirect;
        QString secret;
    };

    // The address of the store's token exchange and renewal.
    virtual QString p_tokenAddress() const = 0;
    // The pairs that exchange code, in the store's order; none refuses it.
    virtual QList<Pair> p_codeExchange(const QString& code, const PendingSignIn& pending) const = 0;
    // Where the session's debug lines go.
    virtual const QLoggingCategory& p_log() const = 0;

    // --- sign-in --------------------------------------------------------
    // Keeps signIn's verifier and redirect for the exchange.
    void p_beginSignIn(const ZNTOAuth2LoopbackSignIn& signIn);
    // address, then the pairs as a query, each value percent-encoded.
    static QString p_signInAddress(const QString& address, QList<Pair> pairs);

    // --- tokens ---------------------------------------------------------
    // Renews the token when it is near its end; false when a renewal
    // failed (the tokens are gone).
    bool p_freshToken();
    bool p_renew();
    void p_forgetTokens();
    QString p_currentToken() const;
    void p_authorise(HTTP::FetchRequest& request) const;

    // --- requests -------------------------------------------------------
    // request under the session's rules (renewal, one retry after a 401,
    // the status), its reply read as JSON. timeout in seconds.
    Reply p_call(HTTP::FetchRequest request, qint64 timeout);
    // Sends request with the token through send, which gives the status
    // of what it sent: renewed first when near its end, and once more
    // after a 401 with a renewed token. false when no token could be had:
    // nothing sent.
    bool p_sendRenewing(HTTP::FetchRequest& request, const std::function<qint64(const HTTP::FetchRequest&)>& send);
    JsonItem p_parse(const QByteArray& body);
    QString p_masked(const QString& text) const;
    // A page's failure as the session's status: 406 for a 2xx that is no JSON.
    void p_pageFailed(const Reply& reply);
    // Counts a page of a listing (WSPagedListing) whose answer names next;
    // whether to ask for that page. A listing ended early leaves 406 and
    // says why in errorText().
    bool p_followPage(WSPagedListing& listing, qsizetype entries, const QString& next);
    void p_setErrorText(const QString& text);

    // --- transfers ------------------------------------------------------
    WSTransfer p_transfer();
    // The file at path as request's body, under the rules of p_call; the
    // status left as the outcome's.
    WSTransfer::Outcome p_uploadFile(HTTP::FetchRequest request, const QString& path);
    // request's content into destination (a folder: under name; see
    // p_downloadInto), replacing a taken name (overwrite) or taking the
    // first free one beside it. length: the content's size as the item's
    // record gives it (0: unknown), which a coded answer may not decode
    // past. The file written, or none: a failure, an empty content, a
    // cancel or a kill of the run leaves nothing.
    FolderItem p_downloadFile(HTTP::FetchRequest request, const FolderItem& destination, const QString& name,
                              quint64 length, bool overwrite);

    // base and path joined ("https://h/" and "/x" give "https://h/x").
    static QString p_address(const QString& base, const QString& path);
    // An address as a URL; one without a scheme is https.
    static QUrl p_url(const QString& address);

    mutable QMutex mRecordMutex;                      // guards the record's tokens against isAuthenticated()

private:
    PendingSignIn pp_pendingSignIn() const;

    mutable QMutex mOptionsMutex;
    QString mErrorText;                               // guarded by mOptionsMutex
    WSTransfer::Progress mProgress;                   // guarded by mOptionsMutex
    FileSaver::Durability mDownloadDurability = FileSaver::Durability::Staged; // guarded by mOptionsMutex
    int mIdleLimitMs;                                 // guarded by mOptionsMutex
};

} // namespace ZNTWebServicesCoreLib
