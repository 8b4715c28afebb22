// The Dropbox session: settings, sign-in, tokens, the command transport
// and the account. Reading and writing files: ZNTDropboxSessionFiles.cpp.
#include "webservices/cloud/ZNTDropboxSession.h"

#include "base/ServiceSettings.h"

#include <QLoggingCategory>
#include <QThread>

// The replies that are not JSON (QT_LOGGING_RULES="folvane.webservices.dropbox.debug=true").
Q_LOGGING_CATEGORY(lcDropbox, "folvane.webservices.dropbox", QtInfoMsg)

namespace ZNTDropBoxLib {

using namespace ZNTWebServicesCoreLib;
using ZNTWebServiceUtilities::methodTypes;

QByteArray asciiJsonObject(const QList<Pair>& pairs)
{
    JsonItem object = JsonItem::object();
    for (const Pair& pair : pairs)
        object.setValue(pair.left.toString(), pair.right);
    const QString text = QString::fromUtf8(object.toJson());
    QByteArray ascii;
    ascii.reserve(text.size() + 16);
    for (const QChar c : text) {
        // Only inside strings: the writer escapes what JSON needs, the rest is ours.
        if (c.unicode() > 0x7E)
            ascii += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
        else
            ascii += char(c.unicode());
    }
    return ascii;
}

// ---- settings ----------------------------------------------------------------

ZNTDropboxSession::Settings ZNTDropboxSession::Settings::fromServiceSettings(const ZNTApplicationLib::ServiceSettings& all)
{
    const QString service(kServiceName);
    Settings settings;
    settings.authBase = all.text(service, QStringLiteral("authBase"));
    settings.tokenBase = all.text(service, QStringLiteral("tokenBase"));
    settings.apiBase = all.text(service, QStringLiteral("apiBase"));
    settings.contentBase = all.text(service, QStringLiteral("contentBase"));
    settings.clientID = all.text(service, QStringLiteral("clientID"));
    settings.clientSecret = all.text(service, QStringLiteral("clientSecret"));
    const qint64 port = all.text(service, QStringLiteral("loopbackPort")).toLongLong();
    settings.loopbackPort = port > 0 && port <= 65535 ? quint16(port) : 0;
    return settings;
}

ZNTDropboxSession::Settings ZNTDropboxSession::Settings::fromServiceSettings()
{
    return fromServiceSettings(ZNTApplicationLib::ServiceSettings::webServices());
}

std::shared_ptr<ZNTOAuth2> ZNTDropboxSession::Settings::credential() const
{
    return std::make_shared<ZNTOAuth2>(clientID, clientSecret);
}

// ---- construction --------------------------------------------------------------

ZNTDropboxSession::ZNTDropboxSession(const QString& appKey, const QString& appSecret)
    : ZNTWSSessionCore(appKey, appSecret), mSettings(Settings::fromServiceSettings())
{
}

ZNTDropboxSession::ZNTDropboxSession(const std::shared_ptr<const ZNTOAuth2>& record)
    : ZNTWSSessionCore(record), mSettings(Settings::fromServiceSettings())
{
}

ZNTDropboxSession::ZNTDropboxSession(const std::shared_ptr<const ZNTOAuth2>& record, const Settings& settings)
    : ZNTWSSessionCore(record), mSettings(settings)
{
}

ZNTDropboxSession::~ZNTDropboxSession()
{
    const auto operation = p_operation();
    QString token;
    {
        QMutexLocker lock(&mRecordMutex);
        if (mOAuthSession)
            token = mOAuthSession->currentToken();
    }
    if (token.isEmpty())
        return;
    // Not through the slot, and without its worker-only wait: this may run
    // on any thread, at quit too, and gives the service a bounded moment.
    HTTP::FetchRequest request = pp_commandRequest(pp_url(mSettings.apiBase, QStringLiteral("/2/auth/token/revoke")), {});
    request.timeoutMs = kRevokeOnEndMs;
    const HTTP::FetchJobRef job = HTTP::Fetcher::shared().start(request);
    if (!job->wait(kRevokeOnEndMs))
        job->cancel();
}

// ---- sign-in and tokens ----------------------------------------------------------

QString ZNTDropboxSession::pp_url(const QString& base, const QString& path)
{
    QString url = base;
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url + path;
}

QString ZNTDropboxSession::createAuthenticationURL(ZNTDropboxSession* session, const QString& redirectURI)
{
    if (!session || !session->isValid() || session->isAuthenticated())
        return QString();
    QList<Pair> pairs{Pair(QStringLiteral("client_id"), session->mOAuthSession->clientID())};
    if (redirectURI.isEmpty()) {
        pairs.append(Pair(QStringLiteral("response_type"), QStringLiteral("code")));
    } else {
        pairs.append(Pair(QStringLiteral("response_type"), QStringLiteral("token")));
        pairs.append(Pair(QStringLiteral("redirect_uri"), redirectURI));
    }
    for (Pair& pair : pairs)
        pair.right = ZNTWebServiceUtilities::queryValue(pair.right.toString());
    return ZNTWebServiceUtilities::prepareGetCommand(pp_url(session->mSettings.authBase, QStringLiteral("/oauth2/authorize")), pairs);
}

QString ZNTDropboxSession::createAuthenticationURL(ZNTDropboxSession* session, const ZNTOAuth2LoopbackSignIn& signIn)
{
    if (!session || !session->isValid() || session->isAuthenticated() || signIn.redirectUri().isEmpty())
        return QString();
    QList<Pair> pairs{
        Pair(QStringLiteral("client_id"), session->mOAuthSession->clientID()),
        Pair(QStringLiteral("response_type"), QStringLiteral("code")),
        Pair(QStringLiteral("redirect_uri"), signIn.redirectUri()),
        Pair(QStringLiteral("code_challenge"), signIn.codeChallenge()),
        Pair(QStringLiteral("code_challenge_method"), QStringLiteral("S256")),
        Pair(QStringLiteral("state"), signIn.state()),
        Pair(QStringLiteral("token_access_type"), QStringLiteral("offline")),
    };
    {
        // The exchange must prove it is the one that asked.
        QMutexLocker lock(&session->mRecordMutex);
        session->mOAuthSession->setCodeVerifier(signIn.codeVerifier());
        session->mOAuthSession->setRedirectURI(signIn.redirectUri());
    }
    for (Pair& pair : pairs)
        pair.right = ZNTWebServiceUtilities::queryValue(pair.right.toString());
    return ZNTWebServiceUtilities::prepareGetCommand(pp_url(session->mSettings.authBase, QStringLiteral("/oauth2/authorize")), pairs);
}

bool ZNTDropboxSession::isAuthenticated() const
{
    QMutexLocker lock(&mRecordMutex);
    if (!mOAuthSession)
        return false;
    return mOAuthSession->isAuthenticated()
           || (!mOAuthSession->currentToken().isEmpty() && !mOAuthSession->refreshToken().isEmpty());
}

bool ZNTDropboxSession::acquireToken(const QString& code)
{
    const auto operation = p_operation();
    if (isAuthenticated())
        return true;
    if (!isValid() || code.isEmpty()) {
        libraryError = kStatusBadArgument;
        return false;
    }
    QList<Pair> pairs{Pair(QStringLiteral("code"), code),
                      Pair(QStringLiteral("grant_type"), QStringLiteral("authorization_code")),
                      Pair(QStringLiteral("client_id"), mOAuthSession->clientID())};
    QString secret;
    {
        QMutexLocker lock(&mRecordMutex);
        if (!mOAuthSession->redirectURI().isEmpty()) {  // a loopback sign-in asked for this code
            pairs.append(Pair(QStringLiteral("code_verifier"), mOAuthSession->codeVerifier()));
            pairs.append(Pair(QStringLiteral("redirect_uri"), mOAuthSession->redirectURI()));
        }
        secret = mOAuthSession->clientSecret();
    }
    if (!secret.isEmpty())
        pairs.append(Pair(QStringLiteral("client_secret"), secret));
    const JsonItem reply = p_sendCommand(pp_url(mSettings.tokenBase, QStringLiteral("/oauth2/token")), methodTypes::POST, 60, pairs);
    QMutexLocker lock(&mRecordMutex);
    // A sign-in serves one exchange, whatever the answer; its verifier stays
    // known, so that no log line can show it.
    mOAuthSession->setRedirectURI(QString());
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
    return mOAuthSession->isAuthenticated();
}

QString ZNTDropboxSession::authorize()
{
    const auto operation = p_operation();
    const QString url = createAuthenticationURL(this, QStringLiteral("localhost"));
    if (url.isEmpty())
        return QString();
    HTTP::FetchRequest request = HTTP::FetchRequest::get(ZNTWebServiceUtilities::toUrl(url));
    request.timeoutMs = 60'000;
    const HTTP::FetchResult result = p_fetch(request);
    libraryError = result.succeeded() ? 0 : result.status;
    return result.succeeded() ? QString::fromUtf8(result.body) : QString();
}

bool ZNTDropboxSession::disableToken()
{
    const auto operation = p_operation();
    if (!isAuthenticated())
        return true;
    const Reply reply = pp_command(QStringLiteral("/2/auth/token/revoke"), 30, {});
    if (reply.status < 200 || reply.status >= 300)
        return false;
    pp_forgetTokens();
    return true;
}

void ZNTDropboxSession::pp_forgetTokens()
{
    QMutexLocker lock(&mRecordMutex);
    mOAuthSession->resetToken();
    mOAuthSession->setValueForKey(QStringLiteral("refresh_token"), QString());
}

bool ZNTDropboxSession::pp_freshToken()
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
    if (!left || *left >= double(kRenewAheadSeconds) || !renewable)
        return true;
    return pp_renew();
}

bool ZNTDropboxSession::pp_renew()
{
    QList<Pair> pairs{Pair(QStringLiteral("grant_type"), QStringLiteral("refresh_token"))};
    QString secret;
    {
        QMutexLocker lock(&mRecordMutex);
        if (mOAuthSession->refreshToken().isEmpty())
            return false;
        pairs.append(Pair(QStringLiteral("refresh_token"), mOAuthSession->refreshToken()));
        pairs.append(Pair(QStringLiteral("client_id"), mOAuthSession->clientID()));
        secret = mOAuthSession->clientSecret();
    }
    if (!secret.isEmpty())
        pairs.append(Pair(QStringLiteral("client_secret"), secret));
    const JsonItem reply = p_sendCommand(pp_url(mSettings.tokenBase, QStringLiteral("/oauth2/token")), methodTypes::POST, 60, pairs);
    const QString token = reply.isObject() ? ZNTWSObject::textOf(reply.value(QStringLiteral("access_token"))) : QString();
    if (token.isEmpty()) {
        // A refresh token the service refuses will not work later either.
        pp_forgetTokens();
        return false;
    }
    QMutexLocker lock(&mRecordMutex);
    mOAuthSession->setCurrentToken(token);
    mOAuthSession->setCurrentTokenType(ZNTWSObject::textOf(reply.value(QStringLiteral("token_type"))));
    mOAuthSession->setCurrentTokenTTL(ZNTWSObject::integerOf(reply.value(QStringLiteral("expires_in"))));
    mOAuthSession->setRefreshToken(ZNTWSObject::textOf(reply.value(QStringLiteral("refresh_token"))));
    return true;
}

// ---- transport ----------------------------------------------------------------------

void ZNTDropboxSession::pp_authorise(HTTP::FetchRequest& request) const
{
    QString token;
    {
        QMutexLocker lock(&mRecordMutex);
        if (mOAuthSession)
            token = mOAuthSession->currentToken();
    }
    request.headers.removeIf([](const auto& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
    request.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()});
}

HTTP::FetchRequest ZNTDropboxSession::pp_commandRequest(const QString& url, const QList<Pair>& pairs) const
{
    HTTP::FetchRequest request;
    request.method = HTTP::FetchMethod::Post;
    request.url = ZNTWebServiceUtilities::toUrl(url.contains(QLatin1String("://")) ? url : QStringLiteral("https://") + url);
    pp_authorise(request);
    if (!pairs.isEmpty()) {
        JsonItem object = JsonItem::object();
        for (const Pair& pair : pairs)
            object.setValue(pair.left.toString(), pair.right);
        request.body = object.toJson();
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    }
    return request;
}

ZNTDropboxSession::Reply ZNTDropboxSession::pp_command(const QString& path, qint64 timeout, const QList<Pair>& pairs,
                                                       Renewal renewal)
{
    const auto operation = p_operation();
    Reply reply;
    libraryError = 0;
    if (renewal == Renewal::Allowed && !pp_freshToken()) {
        reply.status = 401;                           // the renewal was refused: no token to send
        libraryError = reply.status;
        return reply;
    }
    const QString url = pp_url(mSettings.apiBase, path);
    HTTP::FetchRequest request = pp_commandRequest(url, pairs);
    request.timeoutMs = WSRequestSlot::timeoutMilliseconds(timeout);
    HTTP::FetchResult result = p_fetch(request);
    if (result.status == 401 && renewal == Renewal::Allowed && pp_renew()) {
        pp_authorise(request);                        // the same command once more, with the new token
        result = p_fetch(request);
    }
    reply.status = result.status;
    reply.body = result.body;
    libraryError = result.succeeded() ? 0 : result.status;
    if (result.status > 0)
        reply.json = pp_parse(result.body);           // an error's object too; a reply that is none is logged
    return reply;
}

QString ZNTDropboxSession::p_sendVersion2Command(const QString& path, qint64 timeout, const QList<Pair>& pairs)
{
    return QString::fromUtf8(pp_command(path, timeout, pairs).body);
}

JsonItem ZNTDropboxSession::p_sendVersion2CommandAsJSON(const QString& path, qint64 timeout, const QList<Pair>& pairs)
{
    return pp_command(path, timeout, pairs).json;
}

JsonItem ZNTDropboxSession::pp_parse(const QByteArray& body)
{
    if (body.trimmed().isEmpty())
        return JsonItem::object();
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(body, &failure);
    if (!failure.isError())
        return item;                                  // "null" too: the revocation answers it
    const QString reply = QString::fromUtf8(body.left(kMaxLoggedReplyBytes));
    qCDebug(lcDropbox).noquote() << pp_masked(QStringLiteral("A JSON Exception %1 has occurred!\n%2\n%3")
                                                  .arg(failure.code)
                                                  .arg(failure.message, reply));
    return JsonItem();
}

QString ZNTDropboxSession::pp_masked(const QString& text) const
{
    QMutexLocker lock(&mRecordMutex);
    return mOAuthSession ? mOAuthSession->masked(text) : text;
}

void ZNTDropboxSession::pp_pageFailed(const Reply& reply)
{
    libraryError = reply.status >= 200 && reply.status < 300 ? 406 : reply.status;
}

// ---- account ------------------------------------------------------------------------

void ZNTDropboxSession::p_loadAccount()
{
    const auto operation = p_operation();
    mAccount.reset();
    const Reply current = pp_command(QStringLiteral("/2/users/get_current_account"), 30, {});
    auto account = std::make_shared<ZNTDropboxAccountV2>(current.ok() ? current.json : JsonItem());
    if (!account->isValid())
        return;
    const Reply usage = pp_command(QStringLiteral("/2/users/get_space_usage"), 10, {});
    const ZNTWSObject space(usage.ok() ? usage.json : JsonItem());
    Dictionary storage = Dictionary::create();
    storage.setValue(QStringLiteral("quota"), space.valueForKeyDictionary(QStringLiteral("allocation"), QStringLiteral("allocated")));
    storage.setValue(QStringLiteral("used"), space.valueForKey(QStringLiteral("used")));
    account->updateStorage(storage);
    mAccount = account;
}

// ---- options ------------------------------------------------------------------------

QString ZNTDropboxSession::errorText() const
{
    QMutexLocker lock(&mOptionsMutex);
    return mErrorText;
}

void ZNTDropboxSession::setTransferProgress(WSTransfer::Progress progress)
{
    QMutexLocker lock(&mOptionsMutex);
    mProgress = std::move(progress);
}

void ZNTDropboxSession::testOnlySetTransferIdleLimit(int milliseconds)
{
    QMutexLocker lock(&mOptionsMutex);
    mIdleLimitMs = milliseconds;
}

WSTransfer ZNTDropboxSession::pp_transfer()
{
    WSTransfer transfer(p_requestSlot(), [this] { return p_cancelRequested(); });
    QMutexLocker lock(&mOptionsMutex);
    transfer.setIdleLimit(mIdleLimitMs);
    transfer.setProgress(mProgress);
    return transfer;
}

} // namespace ZNTDropBoxLib
