#pragma once
// What the cloud tests share: a stand-in that plays a store's sign-in page,
// token host, API host and content host at once, with the requests it saw;
// for Dropbox a session whose settings point at it, and a sign-in through
// its token route.

#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/core/SessionTestSupport.h"

#include "support/StandInServer.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Made-up values, each easy to find in a log that must not hold it.
inline const QString kCloudClientID = QStringLiteral("made-up-client-id");
inline const QString kCloudClientSecret = QStringLiteral("made-up-client-secret-7e1f");
inline const QByteArray kCloudAccessToken = QByteArrayLiteral("made-up-access-token-93ab");
inline const QByteArray kCloudRefreshToken = QByteArrayLiteral("made-up-refresh-token-c2d4");
inline const QByteArray kCloudCode = QByteArrayLiteral("made-up-code-5f60");

using StandInAnswer = StandInServer::Answer;

// The pairs of an address's query, decoded, in order.
inline QList<QPair<QString, QString>> queryPairs(const QString& url)
{
    return QUrlQuery(QUrl(url)).queryItems(QUrl::FullyDecoded);
}

// A form body's pairs, decoded, in order.
inline QList<QPair<QString, QString>> formPairs(const QByteArray& body)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray& field : body.split('&')) {
        const qsizetype equals = field.indexOf('=');
        const auto decoded = [](QByteArray part) { return QUrl::fromPercentEncoding(part.replace('+', ' ')); };
        pairs.append({decoded(field.left(equals)), decoded(field.mid(equals + 1))});
    }
    return pairs;
}

inline QStringList namesOf(const QList<QPair<QString, QString>>& pairs)
{
    QStringList names;
    for (const auto& pair : pairs)
        names.append(pair.first);
    return names;
}

inline QString valueOf(const QList<QPair<QString, QString>>& pairs, const char* name)
{
    for (const auto& pair : pairs) {
        if (pair.first == QLatin1String(name))
            return pair.second;
    }
    return QString();
}

// "METHOD TARGET HTTP/1.1" as the request came.
inline QByteArray requestLine(const StandInServer::Request& request)
{
    return request.raw.left(request.raw.indexOf("\r\n"));
}

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline StandInAnswer jsonAnswer(const QByteArray& json, int status = 200)
{
    StandInAnswer answer = StandInAnswer::ok(json, "application/json");
    answer.status = status;
    return answer;
}

// The token host's answer to a code: a token that lives lifetime seconds.
inline QByteArray tokenReply(const QByteArray& token, qint64 lifetime = 14400,
                             const QByteArray& refresh = kCloudRefreshToken)
{
    QByteArray reply = "{\"access_token\":\"" + token + "\",\"token_type\":\"bearer\",\"expires_in\":"
                       + QByteArray::number(lifetime);
    if (!refresh.isEmpty())
        reply += ",\"refresh_token\":\"" + refresh + '"';
    return reply + ",\"scope\":\"files.content.read\",\"account_id\":\"dbid:made-up\"}";
}

// The stand-in and what it was sent; with a certificate (see
// support/TlsStandIn.h) it speaks TLS.
class CloudStandIn {
public:
    explicit CloudStandIn(const QString& certificatePem = QString()) : server(certificatePem, QStringLiteral("stand-in")) {}

    // The requests to target (a path, any query), in order.
    QList<StandInServer::Request> requestsTo(const QByteArray& path) const
    {
        QList<StandInServer::Request> out;
        for (const StandInServer::Request& r : server.requests()) {
            if (r.target == path || r.target.startsWith(QByteArray(path + '?')))
                out.append(r);
        }
        return out;
    }
    QList<QByteArray> bodiesTo(const QByteArray& path) const
    {
        QList<QByteArray> out;
        for (const StandInServer::Request& r : requestsTo(path))
            out.append(r.body);
        return out;
    }
    void forget() { mForgotten = server.requests().size(); }
    // Requests since the last forget().
    QList<StandInServer::Request> recent() const { return server.requests().mid(mForgotten); }

    StandInServer server;

private:
    qsizetype mForgotten = 0;
};

class DropboxStandIn : public CloudStandIn {
public:
    explicit DropboxStandIn(const QString& certificatePem = QString()) : CloudStandIn(certificatePem)
    {
        server.route("POST", "/oauth2/token", jsonAnswer(tokenReply(kCloudAccessToken)));
    }

    ZNTDropBoxLib::ZNTDropboxSession::Settings settings() const
    {
        ZNTDropBoxLib::ZNTDropboxSession::Settings s;
        s.authBase = s.tokenBase = s.apiBase = s.contentBase = server.url(QString());
        s.clientID = kCloudClientID;
        s.clientSecret = kCloudClientSecret;
        return s;
    }
    // A session of these hosts; adjust may point some elsewhere.
    using Adjust = std::function<void(ZNTDropBoxLib::ZNTDropboxSession::Settings&)>;
    std::shared_ptr<ZNTDropBoxLib::ZNTDropboxSession> session(const Adjust& adjust = {}) const
    {
        auto s = settings();
        if (adjust)
            adjust(s);
        return std::make_shared<ZNTDropBoxLib::ZNTDropboxSession>(s.credential(), s);
    }
    // The same holding the stand-in's token (one request, which is then forgotten).
    std::shared_ptr<ZNTDropBoxLib::ZNTDropboxSession> signedIn(const Adjust& adjust = {})
    {
        auto made = session(adjust);
        const bool ok = onWorker([&] { return made->acquireToken(QString::fromLatin1(kCloudCode)); });
        EXPECT_TRUE(ok) << "the stand-in's token route";
        forget();
        return made;
    }
};
