#pragma once
// ZNTOAuth2: what a cloud client needs of OAuth2: the client id and secret
// that identify the program to the provider (from the service settings),
// the access token with its type, lifetime and the moment it was stored,
// the authorisation code it was obtained with, a refresh token, a scope,
// and a user name and password for servers that ask for HTTP
// authentication. Each value lives in the property dictionary under its
// key:
//
//   property            key              a write stores
//   clientID            "client_id"      a non-empty text only
//   clientSecret        "client_secret"  a non-empty text only
//   currentToken        "access_token"   a non-empty text only, and the moment ("seconds")
//   usedCode            "code"           a non-empty text only
//   userName            "userName"       any text
//   password            "password"       any text
//   currentTokenType    "token_type"     a non-empty text only
//   currentTokenTTL     "expires_in"     any value, seconds
//   currentTokenScope   "scope"          a non-empty text only
//   refreshToken        "refresh_token"  a non-empty text only
//   codeVerifier        "code_verifier"  any text (the PKCE verifier of a sign-in under way)
//   redirectURI         "redirect_uri"   any text (where that sign-in comes back)
//
// States: configured (id and secret: valid, not authenticated) ->
// authorised (a token: authenticated until a positive lifetime has run out
// from the moment it was stored) -> reset (resetToken(): no token, type or
// lifetime; the rest stays) -> authorised again by a new exchange.
//
// The dictionary form (serialize/deserialize) holds "access_token",
// "expires_in", "token_type" and "seconds", the moment the token was
// stored, so saving again never lengthens a token; reading it back resets
// a token older than its lifetime (3600 s when none is given). Secrets
// never enter it but the token; objectDescription() writes
// "client_id=<id>;client_secret=***" and never the token, and masked()
// hides every secret the record holds in a text meant for a log.
// One thread at a time; a session keeps its own copy (clone()).

#include "core/ZNTObjectWithProperties.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ZNTWebServicesCoreLib {

class ZNTOAuth2 : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    // A copy of a source that holds no settings: the copy is empty.
    enum class Status : qint64 { NoSourceSettings = 1000 };

    using ZNTObjectWithProperties::deserialize;
    using ZNTObjectWithProperties::serialize;

    static constexpr qint64 kDefaultLifetime = 3600; // seconds, for a stamp without a lifetime

    ZNTOAuth2(const QString& clientID, const QString& clientSecret);
    // Every entry of source's dictionary, copied; a source without one
    // leaves this record empty with status NoSourceSettings.
    ZNTOAuth2(const ZNTOAuth2& source);

    bool isValid() const override;                 // client id and secret both set
    bool isAuthenticated() const;                  // a token whose positive lifetime has not run out
    void resetToken();
    QString objectDescription() const override;

    Dictionary serialize() const override;         // a new dictionary; empty when not valid
    void deserialize(const Dictionary& data) override;

    QString clientID() const { return p_text("client_id"); }
    void setClientID(const QString& v) { p_setNonEmpty("client_id", v); }
    QString clientSecret() const { return p_text("client_secret"); }
    void setClientSecret(const QString& v) { p_setNonEmpty("client_secret", v); }
    QString currentToken() const { return p_text("access_token"); }
    void setCurrentToken(const QString& token);    // also stamps the moment
    QString usedCode() const { return p_text("code"); }
    void setUsedCode(const QString& v) { p_setNonEmpty("code", v); }
    QString userName() const { return p_text("userName"); }
    void setUserName(const QString& v) { setValueForKey(QStringLiteral("userName"), v); }
    QString password() const { return p_text("password"); }
    void setPassword(const QString& v) { setValueForKey(QStringLiteral("password"), v); }
    QString currentTokenType() const { return p_text("token_type"); }
    void setCurrentTokenType(const QString& v) { p_setNonEmpty("token_type", v); }
    qint64 currentTokenTTL() const;
    void setCurrentTokenTTL(qint64 seconds);
    QString currentTokenScope() const { return p_text("scope"); }
    void setCurrentTokenScope(const QString& v) { p_setNonEmpty("scope", v); }
    QString refreshToken() const { return p_text("refresh_token"); }
    void setRefreshToken(const QString& v) { p_setNonEmpty("refresh_token", v); }
    QString codeVerifier() const { return p_text("code_verifier"); }
    void setCodeVerifier(const QString& v) { setValueForKey(QStringLiteral("code_verifier"), v); }
    QString redirectURI() const { return p_text("redirect_uri"); }
    void setRedirectURI(const QString& v) { setValueForKey(QStringLiteral("redirect_uri"), v); }
    // When the token was stored, in seconds since 1970 (UTC); 0 without one.
    double tokenStoredAt() const;
    // Seconds the token has left; none when it has no known end.
    std::optional<double> tokenSecondsLeft() const;

    // text with the token, the refresh token, the code, the client secret,
    // the verifier and each of more written "***" wherever they stand.
    QString masked(QString text, const QStringList& more = {}) const;

    // The clock every record reads (seconds since 1970, UTC); none puts the
    // system clock back.
    static void testOnlySetClock(std::function<double()> clock);

protected:
    ZNTObjectRef p_clone() const override;

private:
    QString p_text(const char* key) const;
    void p_setNonEmpty(const char* key, const QString& value);
    static double p_now();
};

} // namespace ZNTWebServicesCoreLib
