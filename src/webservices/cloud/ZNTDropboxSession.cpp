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
    settings.readCommon(all, service);
    settings.tokenBase = all.text(service, QStringLiteral("tokenBase"));
    settings.contentBase = all.text(service, QStringLiteral("contentBase"));
    return settings;
}

ZNTDropboxSession::Settings ZNTDropboxSession::Settings::fromServiceSettings()
{
    return fromServiceSettings(ZNTApplicationLib::ServiceSettings::webServices());
}

// ---- construction --------------------------------------------------------------

ZNTDropboxSession::ZNTDropboxSession(const QString& appKey, const QString& appSecret)
    : ZNTWSCloudSession(appKey, appSecret, WSTransfer::kIdleLimitMs), mSettings(Settings::fromServiceSettings())
{
}

ZNTDropboxSession::ZNTDropboxSession(const std::shared_ptr<const ZNTOAuth2>& record)
    : ZNTWSCloudSession(record, WSTransfer::kIdleLimitMs), mSettings(Settings::fromServiceSettings())
{
}

ZNTDropboxSession::ZNTDropboxSession(const std::shared_ptr<const ZNTOAuth2>& record, const Settings& settings)
    : ZNTWSCloudSession(record, WSTransfer::kIdleLimitMs), mSettings(settings)
{
}

ZNTDropboxSession::~ZNTDropboxSession()
{
    const auto operation = p_operation();
    if (p_currentToken().isEmpty())
        return;
    // Not through the slot, and without its worker-only wait: this may run
    // on any thread, at quit too, and gives the service a bounded moment.
    HTTP::FetchRequest request = pp_commandRequest(p_address(mSettings.apiBase, QStringLiteral("/2/auth/token/revoke")), {});
    p_authorise(request);
    request.timeoutMs = kRevokeOnEndMs;
    const HTTP::FetchJobRef job = HTTP::Fetcher::shared().start(request);
    if (!job->wait(kRevokeOnEndMs))
        job->cancel();
}

// ---- sign-in and tokens ----------------------------------------------------------

QString ZNTDropboxSession::p_tokenAddress() const
{
    return p_address(mSettings.tokenBase, QStringLiteral("/oauth2/token"));
}

const QLoggingCategory& ZNTDropboxSession::p_log() const
{
    return lcDropbox();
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
    return p_signInAddress(p_address(session->mSettings.authBase, QStringLiteral("/oauth2/authorize")), pairs);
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
    session->p_beginSignIn(signIn);
    return p_signInAddress(p_address(session->mSettings.authBase, QStringLiteral("/oauth2/authorize")), pairs);
}

QList<Pair> ZNTDropboxSession::p_codeExchange(const QString& code, const PendingSignIn& pending) const
{
    QList<Pair> pairs{Pair(QStringLiteral("code"), code),
                      Pair(QStringLiteral("grant_type"), QStringLiteral("authorization_code")),
                      Pair(QStringLiteral("client_id"), mOAuthSession->clientID())};
    if (!pending.redirect.isEmpty()) {                // a loopback sign-in asked for this code
        pairs.append(Pair(QStringLiteral("code_verifier"), pending.verifier));
        pairs.append(Pair(QStringLiteral("redirect_uri"), pending.redirect));
    }
    if (!pending.secret.isEmpty())
        pairs.append(Pair(QStringLiteral("client_secret"), pending.secret));
    return pairs;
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
    p_forgetTokens();
    return true;
}

// ---- transport ----------------------------------------------------------------------

HTTP::FetchRequest ZNTDropboxSession::pp_commandRequest(const QString& url, const QList<Pair>& pairs) const
{
    HTTP::FetchRequest request;
    request.method = HTTP::FetchMethod::Post;
    request.url = p_url(url);
    if (!pairs.isEmpty()) {
        JsonItem object = JsonItem::object();
        for (const Pair& pair : pairs)
            object.setValue(pair.left.toString(), pair.right);
        request.body = object.toJson();
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    }
    return request;
}

ZNTDropboxSession::Reply ZNTDropboxSession::pp_command(const QString& path, qint64 timeout, const QList<Pair>& pairs)
{
    return p_call(pp_commandRequest(p_address(mSettings.apiBase, path), pairs), timeout);
}

QString ZNTDropboxSession::p_sendVersion2Command(const QString& path, qint64 timeout, const QList<Pair>& pairs)
{
    return QString::fromUtf8(pp_command(path, timeout, pairs).body);
}

JsonItem ZNTDropboxSession::p_sendVersion2CommandAsJSON(const QString& path, qint64 timeout, const QList<Pair>& pairs)
{
    return pp_command(path, timeout, pairs).json;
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

} // namespace ZNTDropBoxLib
