/*
 * Signs a cloud-store client in with OAuth 2, keeps its token fresh and runs its calls and file
 * transfers. p_beginSignIn stores verifier and redirect, acquireToken trades the code for tokens,
 * and p_sendRenewing authorises a request, renewing the token ahead of its end or once after a
 * 401. p_call, p_uploadFile and p_downloadFile go through it and leave their status in
 * libraryError, 0 for success. mRecordMutex guards the OAuth record and mOptionsMutex the transfer
 * options and error text; the record's lock is released before anything is sent.
 */
#include "webservices/core/ZNTWSCloudSession.h"

#include "base/ServiceSettings.h"

#include <QFileDevice>
#include <QLoggingCategory>
#include <limits>

namespace ZNTWebServicesCoreLib {

using ZNTWebServiceUtilities::methodTypes;

// ---- settings ----------------------------------------------------------------

std::shared_ptr<ZNTOAuth2> ZNTWSCloudSession::ClientSettings::credential() const
{
    // Makes a new record at each call, so sessions given separate results do not share tokens.
    return std::make_shared<ZNTOAuth2>(clientID, clientSecret);
}

void ZNTWSCloudSession::ClientSettings::readCommon(const ZNTApplicationLib::ServiceSettings& all, const QString& service)
{
    authBase = all.text(service, QStringLiteral("authBase"));
    apiBase = all.text(service, QStringLiteral("apiBase"));
    clientID = all.text(service, QStringLiteral("clientID"));
    clientSecret = all.text(service, QStringLiteral("clientSecret"));
    const qint64 port = all.text(service, QStringLiteral("loopbackPort")).toLongLong();
    // Text that is no number reads as 0, and 0 lets the listener take any free port. Without the
    // range test 70000 would be cut to 4464 by the narrowing.
    loopbackPort = port > 0 && port <= 65535 ? quint16(port) : 0;
}

// ---- construction ----------------------------------------------------------------

ZNTWSCloudSession::ZNTWSCloudSession(const QString& clientID, const QString& clientSecret, int idleLimitMs)
    : ZNTWSSessionCore(clientID, clientSecret), mIdleLimitMs(idleLimitMs)
{
}

ZNTWSCloudSession::ZNTWSCloudSession(const std::shared_ptr<const ZNTOAuth2>& record, int idleLimitMs)
    : ZNTWSSessionCore(record), mIdleLimitMs(idleLimitMs)
{
}

QString ZNTWSCloudSession::p_address(const QString& base, const QString& path)
{
    QString url = base;
    // All closing slashes go, and path must bring its own: h/v1// with /files gives h/v1/files.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url + path;
}

QUrl ZNTWSCloudSession::p_url(const QString& address)
{
    // Only an address without a scheme gets https; one that names http keeps it.
    return ZNTWebServiceUtilities::toUrl(address.contains(QLatin1String("://")) ? address : QStringLiteral("https://") + address);
}

// ---- sign-in -----------------------------------------------------------------------

QString ZNTWSCloudSession::p_signInAddress(const QString& address, QList<Pair> pairs)
{
    // The list was passed by value, so changing the values here leaves the caller's pairs as they
    // were.
    for (Pair& pair : pairs)
        pair.right = ZNTWebServiceUtilities::queryValue(pair.right.toString());
    return ZNTWebServiceUtilities::prepareGetCommand(address, pairs);
}

// Call it after signIn.start() has succeeded: before that redirectUri() is empty, which
// pp_pendingSignIn() reads as no sign-in under way. The session must already have its record.
void ZNTWSCloudSession::p_beginSignIn(const ZNTOAuth2LoopbackSignIn& signIn)
{
    // The exchange must prove it is the one that asked.
    QMutexLocker lock(&mRecordMutex);
    mOAuthSession->setCodeVerifier(signIn.codeVerifier());
    mOAuthSession->setRedirectURI(signIn.redirectUri());
}

ZNTWSCloudSession::PendingSignIn ZNTWSCloudSession::pp_pendingSignIn() const
{
    QMutexLocker lock(&mRecordMutex);
    PendingSignIn pending;
    if (!mOAuthSession)
        return pending;
    // The redirect address marks a pending sign-in. The record keeps its verifier after an
    // exchange, so without this test an old verifier would go out with an unrelated code. The
    // secret is handed over either way.
    if (!mOAuthSession->redirectURI().isEmpty()) {
        pending.verifier = mOAuthSession->codeVerifier();
        pending.redirect = mOAuthSession->redirectURI();
    }
    pending.secret = mOAuthSession->clientSecret();
    return pending;
}

bool ZNTWSCloudSession::acquireToken(const QString& code)
{
    const auto operation = p_operation();
    // A session already signed in does not spend the code.
    if (isAuthenticated())
        return true;
    // An invalid session, an empty code and a p_codeExchange() that returns no pairs all end the
    // same way: bad argument, nothing sent.
    const QList<Pair> pairs = isValid() && !code.isEmpty() ? p_codeExchange(code, pp_pendingSignIn()) : QList<Pair>();
    if (pairs.isEmpty()) {
        libraryError = kStatusBadArgument;
        return false;
    }
    const JsonItem reply = p_sendCommand(p_tokenAddress(), methodTypes::POST, 60, pairs);
    QMutexLocker lock(&mRecordMutex);
    // A sign-in serves one exchange, whatever the answer; its verifier stays
    // known, so that no log line can show it.
    mOAuthSession->setRedirectURI(QString());
    // A reply that is no object, or has no access token, leaves this empty and counts as a failed
    // sign-in, whatever its status was.
    const QString token = reply.isObject() ? ZNTWSObject::textOf(reply.value(QStringLiteral("access_token"))) : QString();
    if (token.isEmpty()) {
        mOAuthSession->resetToken();
        return false;
    }
    mOAuthSession->setCurrentToken(token);
    mOAuthSession->setUsedCode(code);
    mOAuthSession->setValueForKey(QStringLiteral("token_type"), ZNTWSObject::textOf(reply.value(QStringLiteral("token_type"))));
    mOAuthSession->setCurrentTokenTTL(ZNTWSObject::integerOf(reply.value(QStringLiteral("expires_in"))));
    mOAuthSession->setValueForKey(QStringLiteral("refresh_token"),
                                  ZNTWSObject::textOf(reply.value(QStringLiteral("refresh_token"))));
    // The record judges the stored values, so receiving a token is not by itself enough for true.
    return mOAuthSession->isAuthenticated();
}

// ---- tokens ------------------------------------------------------------------------

bool ZNTWSCloudSession::isAuthenticated() const
{
    QMutexLocker lock(&mRecordMutex);
    if (!mOAuthSession)
        return false;
    // An expired access token still counts while a refresh token stands beside it, because the
    // next request can renew it without the user.
    return mOAuthSession->isAuthenticated()
           || (!mOAuthSession->currentToken().isEmpty() && !mOAuthSession->refreshToken().isEmpty());
}

void ZNTWSCloudSession::p_forgetTokens()
{
    QMutexLocker lock(&mRecordMutex);
    mOAuthSession->resetToken();
    // Cleared apart from the access token, so that a later p_renew() returns false at once without
    // asking the service.
    mOAuthSession->setValueForKey(QStringLiteral("refresh_token"), QString());
}

bool ZNTWSCloudSession::p_freshToken()
{
    std::optional<double> left;
    bool renewable = false;
    {
        QMutexLocker lock(&mRecordMutex);
        if (!mOAuthSession || mOAuthSession->currentToken().isEmpty())
            return true;                              // nothing to renew: the service judges
        left = mOAuthSession->tokenSecondsLeft();
        renewable = !mOAuthSession->refreshToken().isEmpty();
    }
    // Renewal needs a known end of life, too little time left and a refresh token. In the other
    // cases the present token is sent as it is, and a 401 can still lead to p_renew(). The result
    // is false only when a renewal was tried and failed.
    if (!left || *left >= double(kRenewAheadSeconds) || !renewable)
        return true;
    return p_renew();
}

bool ZNTWSCloudSession::p_renew()
{
    QList<Pair> pairs{Pair(QStringLiteral("grant_type"), QStringLiteral("refresh_token"))};
    QString secret;
    {
        // Everything needed is copied out under the lock, which must be free again while the
        // request is on the network.
        QMutexLocker lock(&mRecordMutex);
        if (!mOAuthSession || mOAuthSession->refreshToken().isEmpty())
            return false;
        pairs.append(Pair(QStringLiteral("refresh_token"), mOAuthSession->refreshToken()));
        pairs.append(Pair(QStringLiteral("client_id"), mOAuthSession->clientID()));
        secret = mOAuthSession->clientSecret();
    }
    // A client without a secret leaves the parameter out instead of sending it empty.
    if (!secret.isEmpty())
        pairs.append(Pair(QStringLiteral("client_secret"), secret));
    const JsonItem reply = p_sendCommand(p_tokenAddress(), methodTypes::POST, 60, pairs);
    const QString token = reply.isObject() ? ZNTWSObject::textOf(reply.value(QStringLiteral("access_token"))) : QString();
    if (token.isEmpty()) {
        // A refresh token the service refuses will not work later either.
        p_forgetTokens();
        return false;
    }
    QMutexLocker lock(&mRecordMutex);
    mOAuthSession->setCurrentToken(token);
    mOAuthSession->setCurrentTokenType(ZNTWSObject::textOf(reply.value(QStringLiteral("token_type"))));
    mOAuthSession->setCurrentTokenTTL(ZNTWSObject::integerOf(reply.value(QStringLiteral("expires_in"))));
    mOAuthSession->setRefreshToken(ZNTWSObject::textOf(reply.value(QStringLiteral("refresh_token"))));
    return true;
}

QString ZNTWSCloudSession::p_currentToken() const
{
    QMutexLocker lock(&mRecordMutex);
    return mOAuthSession ? mOAuthSession->currentToken() : QString();
}

void ZNTWSCloudSession::p_authorise(HTTP::FetchRequest& request) const
{
    const QString token = p_currentToken();
    // Header names ignore case, so any spelling is removed. After a renewal the same request comes
    // through here again and must carry the new token alone.
    request.headers.removeIf([](const auto& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
    request.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()});
}

// ---- requests ------------------------------------------------------------------------

bool ZNTWSCloudSession::p_sendRenewing(HTTP::FetchRequest& request,
                                       const std::function<qint64(const HTTP::FetchRequest&)>& send)
{
    // False means that nothing was sent, for want of a token. True says only that send ran; its
    // result is in whatever send captured.
    if (!p_freshToken())
        return false;
    p_authorise(request);
    // One renewal at most. With 401, a good renewal and then 200, send runs twice and its second
    // result replaces the first; a second 401 stands. If the renewal fails, the first 401 remains
    // the result.
    if (send(request) == kStatusUnauthorized && p_renew()) {
        p_authorise(request);                         // the same request once more, with the new token
        send(request);
    }
    return true;
}

ZNTWSCloudSession::Reply ZNTWSCloudSession::p_call(HTTP::FetchRequest request, qint64 timeout)
{
    const auto operation = p_operation();
    Reply reply;
    // Cleared first, so an earlier call's error cannot be taken for this one's.
    libraryError = 0;
    request.timeoutMs = WSRequestSlot::timeoutMilliseconds(timeout);
    HTTP::FetchResult result;
    const bool sent = p_sendRenewing(request, [&](const HTTP::FetchRequest& r) {
        result = p_fetch(r);
        return result.status;
    });
    if (!sent) {
        reply.status = kStatusUnauthorized;           // the renewal was refused: no token to send
        libraryError = reply.status;
        return reply;
    }
    reply.status = result.status;
    reply.body = result.body;
    // The reply keeps the true status while libraryError holds failures only: 200 gives 200 and 0,
    // 404 gives 404 in both.
    libraryError = result.succeeded() ? 0 : result.status;
    if (result.status > 0)
        reply.json = p_parse(result.body);            // an error's object too; a reply that is none is logged
    return reply;
}

JsonItem ZNTWSCloudSession::p_parse(const QByteArray& body)
{
    // A blank body, as a 204 has, becomes an empty object, so callers can look up keys without a
    // special case.
    if (body.trimmed().isEmpty())
        return JsonItem::object();
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(body, &failure);
    if (!failure.isError())
        return item;                                  // "null" too: a revocation answers it
    const QString reply = QString::fromUtf8(body.left(kMaxLoggedReplyBytes));
    // The text is masked before it is logged, since a reply may hold a token. Message and reply go
    // into one arg() call, which fills both places in a single pass, so a %3 inside the message is
    // not taken for a place to fill.
    qCDebug(p_log()).noquote() << p_masked(QStringLiteral("A JSON Exception %1 has occurred!\n%2\n%3")
                                               .arg(failure.code)
                                               .arg(failure.message, reply));
    return JsonItem();
}

QString ZNTWSCloudSession::p_masked(const QString& text) const
{
    QMutexLocker lock(&mRecordMutex);
    return mOAuthSession ? mOAuthSession->masked(text) : text;
}

void ZNTWSCloudSession::p_pageFailed(const Reply& reply)
{
    // A page can fail although its request succeeded, when its content is unusable; it then needs
    // an error of its own, as the reply's status would read as success.
    libraryError = reply.succeeded() ? kStatusNotAcceptable : reply.status;
}

bool ZNTWSCloudSession::p_followPage(WSPagedListing& listing, qsizetype entries, const QString& next)
{
    if (listing.follow(entries, next))
        return true;
    // Without a failure text the listing has simply ended: the result is false but libraryError
    // stays as it was.
    if (!listing.failure().isEmpty()) {
        libraryError = kStatusNotAcceptable;
        p_setErrorText(listing.failure());
    }
    return false;
}

// ---- options ------------------------------------------------------------------------

QString ZNTWSCloudSession::errorText() const
{
    QMutexLocker lock(&mOptionsMutex);
    return mErrorText;
}

void ZNTWSCloudSession::p_setErrorText(const QString& text)
{
    QMutexLocker lock(&mOptionsMutex);
    mErrorText = text;
}

void ZNTWSCloudSession::setTransferProgress(WSTransfer::Progress progress)
{
    QMutexLocker lock(&mOptionsMutex);
    // Read when p_transfer() sets up a transfer, so it takes effect with the next one.
    mProgress = std::move(progress);
}

void ZNTWSCloudSession::setDownloadDurability(FileSaver::Durability durability)
{
    QMutexLocker lock(&mOptionsMutex);
    mDownloadDurability = durability;
}

void ZNTWSCloudSession::testOnlySetTransferIdleLimit(int milliseconds)
{
    QMutexLocker lock(&mOptionsMutex);
    mIdleLimitMs = milliseconds;
}

// ---- transfers ------------------------------------------------------------------------

WSTransfer ZNTWSCloudSession::p_transfer()
{
    // The cancel test captures this, so the transfer must not outlive the session.
    WSTransfer transfer(p_requestSlot(), [this] { return p_cancelRequested(); });
    QMutexLocker lock(&mOptionsMutex);
    transfer.setIdleLimit(mIdleLimitMs);
    transfer.setProgress(mProgress);
    return transfer;
}

WSTransfer::Outcome ZNTWSCloudSession::p_uploadFile(HTTP::FetchRequest request, const QString& path)
{
    const auto operation = p_operation();
    libraryError = 0;
    WSTransfer transfer = p_transfer();
    WSTransfer::Outcome outcome;
    const bool sent = p_sendRenewing(request, [&](const HTTP::FetchRequest& r) {
        // The same transfer serves a repeat after a 401, and the later outcome overwrites the
        // earlier.
        outcome = transfer.upload(r, path);
        return outcome.status;
    });
    if (!sent)
        outcome.status = kStatusUnauthorized;
    libraryError = outcome.succeeded() ? 0 : outcome.status;
    return outcome;
}

FolderItem ZNTWSCloudSession::p_downloadFile(HTTP::FetchRequest request, const FolderItem& destination, const QString& name,
                                             quint64 length, bool overwrite)
{
    // A length of 0, or one too large for qint64 that would turn negative, sets no expected size.
    if (length > 0 && length <= quint64(std::numeric_limits<qint64>::max()))
        request.expectedBytes = qint64(length);
    const auto operation = p_operation();
    libraryError = 0;
    // The token is renewed before the destination is touched, so a refused renewal begins no file.
    // p_sendRenewing() checks again when the content is written.
    if (!p_freshToken()) {
        libraryError = kStatusUnauthorized;
        return FolderItem();
    }
    const auto writeContent = [&](QFileDevice& file) {
        WSTransfer transfer = p_transfer();
        WSTransfer::Outcome outcome;
        p_sendRenewing(request, [&](const HTTP::FetchRequest& r) {
            file.resize(0);                           // a retry after a 401 starts the file over
            outcome = transfer.download(r, file);
            return outcome.status;
        });
        libraryError = outcome.succeeded() ? 0 : outcome.status;
        // An empty answer is no file.
        return outcome.succeeded() && outcome.bytes > 0;
    };
    FileSaver::Durability durability = FileSaver::Durability::Staged;
    {
        // Copied out so the options lock is free during the download, where p_transfer() takes it
        // again.
        QMutexLocker lock(&mOptionsMutex);
        durability = mDownloadDurability;
    }
    return p_downloadInto(destination, name, overwrite ? ExistingTarget::Replace : ExistingTarget::FreeName, writeContent,
                          durability);
}

} // namespace ZNTWebServicesCoreLib
