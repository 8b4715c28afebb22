#pragma once
// What the Dropbox tests share: a stand-in that plays the sign-in page, the
// token host, the API host and the content host at once, a session whose
// settings point at it, and a sign-in through its token route.

#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/core/SessionTestSupport.h"

#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Made-up values, each easy to find in a log that must not hold it.
inline const QString kCloudClientID = QStringLiteral("made-up-client-id");
inline const QString kCloudClientSecret = QStringLiteral("made-up-client-secret-7e1f");
inline const QByteArray kCloudAccessToken = QByteArrayLiteral("made-up-access-token-93ab");
inline const QByteArray kCloudRefreshToken = QByteArrayLiteral("made-up-refresh-token-c2d4");
inline const QByteArray kCloudCode = QByteArrayLiteral("made-up-code-5f60");

using StandInAnswer = StandInServer::Answer;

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

class DropboxStandIn {
public:
    DropboxStandIn() { server.route("POST", "/oauth2/token", jsonAnswer(tokenReply(kCloudAccessToken))); }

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
