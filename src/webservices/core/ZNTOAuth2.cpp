/*
 * Holds the credentials and token of an OAuth2 client in a property dictionary and works out
 * whether the token still counts. Setting a token also stamps the current time, and that stamp and
 * the lifetime decide isAuthenticated and tokenSecondsLeft. Saved data is read back through the
 * same setters, after which a saved stamp replaces the fresh one. The time comes from p_now, where
 * a replacement clock shared by all records can take over.
 */
#include "webservices/core/ZNTOAuth2.h"

#include <QDateTime>
#include <QMutex>
#include <algorithm>

namespace ZNTWebServicesCoreLib {

namespace {

const QString kStoredAt = QStringLiteral("seconds");

QMutex gClockMutex;
std::function<double()> gClock; // guarded by gClockMutex; none: the system clock

} // namespace

ZNTOAuth2::ZNTOAuth2(const QString& clientID, const QString& clientSecret)
{
    setClientID(clientID);
    setClientSecret(clientSecret);
}

ZNTOAuth2::ZNTOAuth2(const ZNTOAuth2& source)
    : ZNTObjectWithProperties()
{
    const Dictionary entries = source.data();
    // A null dictionary is told apart from an empty one: the first sets the status, the second
    // just copies nothing.
    if (entries.isNull()) {
        setError(Status::NoSourceSettings);
        return;
    }
    for (const Dictionary::Entry& entry : entries)
        setValueForKey(entry.first, Dictionary::cloneValue(entry.second));
}

bool ZNTOAuth2::isValid() const
{
    return !clientID().isEmpty() && !clientSecret().isEmpty();
}

bool ZNTOAuth2::isAuthenticated() const
{
    if (currentToken().isEmpty())
        return false;
    const qint64 lifetime = currentTokenTTL();
    const double stored = tokenStoredAt();
    // A token without a positive lifetime or a stamp has no known end and passes. Stored at 1000
    // with a lifetime of 3600, it passes up to and including 4600.
    return lifetime <= 0 || stored <= 0 || p_now() - stored <= double(lifetime);
}

void ZNTOAuth2::resetToken()
{
    // Written straight to the dictionary, because setCurrentToken and setCurrentTokenType ignore
    // empty text and would leave the old values.
    setValueForKey(QStringLiteral("access_token"), QString());
    setValueForKey(QStringLiteral("token_type"), QString());
    setValueForKey(QStringLiteral("expires_in"), qint64(0));
    setValueForKey(kStoredAt, 0.0);
}

QString ZNTOAuth2::objectDescription() const
{
    return QStringLiteral("client_id=") + clientID() + QStringLiteral(";client_secret=")
           + (clientSecret().isEmpty() ? QString() : QStringLiteral("***"));
}

Dictionary ZNTOAuth2::serialize() const
{
    Dictionary out = Dictionary::create();
    if (!isValid())
        return out;
    out.setValue(QStringLiteral("access_token"), currentToken());
    out.setValue(QStringLiteral("expires_in"), currentTokenTTL());
    out.setValue(QStringLiteral("token_type"), currentTokenType());
    out.setValue(kStoredAt, tokenStoredAt());
    return out;
}

void ZNTOAuth2::deserialize(const Dictionary& data)
{
    if (data.isNull() || data.isEmpty())
        return;
    const QString token = data.value(QStringLiteral("access_token")).toString();
    // A non-empty token is stamped with the present moment here. If the data holds no stamp, that
    // moment stays and the lifetime counts from this reading.
    setCurrentToken(token);
    const QVariant lifetime = data.value(QStringLiteral("expires_in"));
    setCurrentTokenTTL(lifetime.isValid() ? lifetime.toLongLong() : -1);
    setCurrentTokenType(data.value(QStringLiteral("token_type")).toString());
    const double stamp = data.value(kStoredAt).toDouble();
    if (stamp <= 0)
        return;
    const qint64 ttl = currentTokenTTL();
    // A missing lifetime was stored as -1, so this test uses 3600: with a stamp of 1000 and the
    // clock at 4700, 3700 seconds have passed and the token is reset.
    const double allowed = double(ttl > 0 ? ttl : kDefaultLifetime);
    if (p_now() - stamp > allowed) {
        resetToken();
        return;
    }
    // The token keeps the moment it was first stored, so saving it again
    // never lengthens it.
    if (!token.isEmpty())
        setValueForKey(kStoredAt, stamp);
}

void ZNTOAuth2::setCurrentToken(const QString& token)
{
    if (token.isEmpty())
        return;
    setValueForKey(QStringLiteral("access_token"), token);
    setValueForKey(kStoredAt, p_now());
}

qint64 ZNTOAuth2::currentTokenTTL() const
{
    return valueForKey(QStringLiteral("expires_in")).toLongLong();
}

void ZNTOAuth2::setCurrentTokenTTL(qint64 seconds)
{
    setValueForKey(QStringLiteral("expires_in"), seconds);
}

double ZNTOAuth2::tokenStoredAt() const
{
    return currentToken().isEmpty() ? 0 : valueForKey(kStoredAt).toDouble();
}

std::optional<double> ZNTOAuth2::tokenSecondsLeft() const
{
    const qint64 lifetime = currentTokenTTL();
    const double stored = tokenStoredAt();
    if (currentToken().isEmpty() || lifetime <= 0 || stored <= 0)
        return std::nullopt;
    // Goes below zero once the time is up: stored at 1000 with a lifetime of 3600, it gives -100
    // at 4700.
    return stored + double(lifetime) - p_now();
}

QString ZNTOAuth2::masked(QString text, const QStringList& more) const
{
    QStringList secrets = more;
    secrets << currentToken() << refreshToken() << usedCode() << clientSecret() << codeVerifier();
    // Longer first, so that a secret holding another is hidden whole.
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // With the secrets abc and abcdef, hiding abc first would leave def readable. Empty ones are
    // skipped, since replacing an empty text would insert asterisks throughout.
    for (const QString& secret : std::as_const(secrets)) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

void ZNTOAuth2::testOnlySetClock(std::function<double()> clock)
{
    QMutexLocker lock(&gClockMutex);
    gClock = std::move(clock);
}

ZNTObjectRef ZNTOAuth2::p_clone() const
{
    return std::make_shared<ZNTOAuth2>(*this);
}

QString ZNTOAuth2::p_text(const char* key) const
{
    return valueForKey(QString::fromLatin1(key)).toString();
}

void ZNTOAuth2::p_setNonEmpty(const char* key, const QString& value)
{
    // An empty value keeps the one already held, so an entry cannot be cleared this way.
    if (!value.isEmpty())
        setValueForKey(QString::fromLatin1(key), value);
}

double ZNTOAuth2::p_now()
{
    {
        QMutexLocker lock(&gClockMutex);
        // The replacement runs with the mutex held, and QMutex is not recursive: a clock that
        // calls testOnlySetClock or asks a record for its remaining time would deadlock.
        if (gClock)
            return gClock();
    }
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace ZNTWebServicesCoreLib
