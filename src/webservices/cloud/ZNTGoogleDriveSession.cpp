// The Google Drive session: settings, sign-in, the account and the shape of
// its requests. Reading and writing files: ZNTGoogleDriveSessionFiles.cpp.
#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include "base/ServiceSettings.h"

#include <QLoggingCategory>

// The replies that are not JSON (QT_LOGGING_RULES="folvane.webservices.googledrive.debug=true").
Q_LOGGING_CATEGORY(lcGoogleDrive, "folvane.webservices.googledrive", QtInfoMsg)

namespace ZNTGoogleServicesLib {

using namespace ZNTWebServicesCoreLib;

// ---- settings ----------------------------------------------------------------

ZNTGoogleDriveSession::Settings ZNTGoogleDriveSession::Settings::fromServiceSettings(const ZNTApplicationLib::ServiceSettings& all)
{
    const QString service(kServiceName);
    Settings settings;
    // readCommon() fills the entries shared by the services; the scope is read separately because
    // it is this session's own addition.
    settings.readCommon(all, service);
    settings.scope = all.text(service, QStringLiteral("scope"));
    return settings;
}

ZNTGoogleDriveSession::Settings ZNTGoogleDriveSession::Settings::fromServiceSettings()
{
    return fromServiceSettings(ZNTApplicationLib::ServiceSettings::webServices());
}

// ---- construction --------------------------------------------------------------

ZNTGoogleDriveSession::ZNTGoogleDriveSession(const QString& clientID, const QString& clientSecret)
    : ZNTWSCloudSession(clientID, clientSecret, kTransferIdleLimitMs), mSettings(Settings::fromServiceSettings())
{
}

// The client comes from the record, but the hosts and the scope still come from the program's
// settings.
ZNTGoogleDriveSession::ZNTGoogleDriveSession(const std::shared_ptr<const ZNTOAuth2>& record)
    : ZNTWSCloudSession(record, kTransferIdleLimitMs), mSettings(Settings::fromServiceSettings())
{
}

ZNTGoogleDriveSession::ZNTGoogleDriveSession(const std::shared_ptr<const ZNTOAuth2>& record, const Settings& settings)
    : ZNTWSCloudSession(record, kTransferIdleLimitMs), mSettings(settings)
{
}

// The token exchange goes to apiBase, so unlike the Dropbox session this one needs no separate
// token host.
QString ZNTGoogleDriveSession::p_tokenAddress() const
{
    return p_address(mSettings.apiBase, QStringLiteral("/oauth2/v3/token"));
}

const QLoggingCategory& ZNTGoogleDriveSession::p_log() const
{
    return lcGoogleDrive();
}

// The pairs always go into the query, whatever the method, and never into a body. Without pairs
// the address is left untouched.
HTTP::FetchRequest ZNTGoogleDriveSession::pp_request(HTTP::FetchMethod method, const QString& path,
                                                     const QList<Pair>& pairs) const
{
    QString address = p_address(mSettings.apiBase, path);
    if (!pairs.isEmpty())
        address = ZNTWebServiceUtilities::prepareGetCommand(address, pairs);
    HTTP::FetchRequest request;
    request.method = method;
    request.url = p_url(address);
    return request;
}

bool ZNTGoogleDriveSession::isFileID(const QString& id)
{
    // all_of is true for an empty range, so without this test an empty id would pass.
    if (id.isEmpty())
        return false;
    // Compares code units so that only ASCII passes; a letter test of QChar would also admit "é".
    // "1aB-_9" passes, "a/b" and "a b" do not, so an accepted id needs no percent-encoding in a
    // path or query.
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    });
}

// ---- sign-in ----------------------------------------------------------------------

QString ZNTGoogleDriveSession::createAuthenticationURL(ZNTGoogleDriveSession* session, const ZNTOAuth2LoopbackSignIn& signIn)
{
    // Everything is tested before p_beginSignIn(), so a refused call leaves a sign-in already
    // pending as it was. An empty redirect means that the loopback sign-in is not listening.
    if (!session || !session->isValid() || session->isAuthenticated() || signIn.redirectUri().isEmpty())
        return QString();
    QList<Pair> pairs{
        Pair(QStringLiteral("client_id"), session->mOAuthSession->clientID()),
        Pair(QStringLiteral("response_type"), QStringLiteral("code")),
        Pair(QStringLiteral("scope"), session->mSettings.scope),
        Pair(QStringLiteral("redirect_uri"), signIn.redirectUri()),
        Pair(QStringLiteral("code_challenge"), signIn.codeChallenge()),
        Pair(QStringLiteral("code_challenge_method"), QStringLiteral("S256")),
        Pair(QStringLiteral("state"), signIn.state()),
    };
    const QString userName = session->mOAuthSession->userName();
    // login_hint lets Google's page preselect the account; it is left out when the record has no
    // user name.
    if (!userName.isEmpty())
        pairs.append(Pair(QStringLiteral("login_hint"), userName));
    // The page carries only the challenge. The verifier behind it and the redirect have to be kept
    // now, since p_codeExchange() needs the same pair when the code comes back.
    session->p_beginSignIn(signIn);
    return p_signInAddress(p_address(session->mSettings.authBase, QStringLiteral("/o/oauth2/auth")), pairs);
}

QList<Pair> ZNTGoogleDriveSession::p_codeExchange(const QString& code, const PendingSignIn& pending) const
{
    // The provider takes a code only with the redirect and verifier of the sign-in that asked for it.
    if (pending.redirect.isEmpty())
        return {};
    // Secret, redirect and verifier are taken from the pending sign-in, so they match the page
    // that was opened.
    return {Pair(QStringLiteral("code"), code),
            Pair(QStringLiteral("grant_type"), QStringLiteral("authorization_code")),
            Pair(QStringLiteral("client_id"), mOAuthSession->clientID()),
            Pair(QStringLiteral("client_secret"), pending.secret),
            Pair(QStringLiteral("redirect_uri"), pending.redirect),
            Pair(QStringLiteral("code_verifier"), pending.verifier)};
}

// ---- account ------------------------------------------------------------------------

void ZNTGoogleDriveSession::p_loadAccount()
{
    const auto operation = p_operation();
    // Dropped before anything can fail, so that a failed reload leaves no account rather than the
    // previous one.
    mAccount.reset();
    if (!isAuthenticated())
        return;
    Reply reply = p_call(pp_request(HTTP::FetchMethod::Get, QStringLiteral("/drive/v2/about")), kCommandTimeout);
    // A failed reply becomes an empty account, which is invalid, so one test below covers both
    // cases. Only the JSON is moved out; the reply itself is still asked for its outcome
    // afterwards.
    const auto account = std::make_shared<ZNTGoogleAccount>(reply.ok() ? std::move(reply.json) : JsonItem());
    // A good reply with a rootFolderId is kept; a good reply of "{}" leaves kStatusNotAcceptable;
    // after a failure such as 500, libraryError is not overwritten here.
    if (account->isValid())
        mAccount = account;
    else if (reply.succeeded())
        libraryError = kStatusNotAcceptable;          // an answer without a root folder is no account
}

} // namespace ZNTGoogleServicesLib
