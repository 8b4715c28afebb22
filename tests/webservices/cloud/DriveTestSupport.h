#pragma once
// What the Google Drive tests share: a stand-in for the sign-in page and
// the API host, a session whose settings point at it, a sign-in through a
// loopback sign-in and the token route, and the service's resources as
// JSON.

#include "CloudTestSupport.h"

#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include <QByteArrayList>

inline const QString kDriveScope = QStringLiteral("https://www.googleapis.com/auth/drive");

class DriveStandIn : public CloudStandIn {
public:
    using Session = ZNTGoogleServicesLib::ZNTGoogleDriveSession;

    explicit DriveStandIn(const QString& certificatePem = QString()) : CloudStandIn(certificatePem)
    {
        answer("POST", "/oauth2/v3/token", jsonAnswer(tokenReply(kCloudAccessToken)));
    }

    // The answer to every request to path, whatever its query (replacing
    // an earlier one of the same path).
    void answer(const QByteArray& method, const QByteArray& path, const StandInAnswer& answer)
    {
        server.route(method, path, [answer](const StandInServer::Request&) { return answer; });
    }

    Session::Settings settings() const
    {
        Session::Settings s;
        s.authBase = s.apiBase = server.url(QString());
        s.scope = kDriveScope;
        s.clientID = kCloudClientID;
        s.clientSecret = kCloudClientSecret;
        return s;
    }
    std::shared_ptr<Session> session() const
    {
        const Session::Settings s = settings();
        return std::make_shared<Session>(s.credential(), s);
    }
    // The same holding the stand-in's token, through a sign-in that asked
    // for the code (one request, which is then forgotten).
    std::shared_ptr<Session> signedIn()
    {
        auto made = session();
        ZNTWebServicesCoreLib::ZNTOAuth2LoopbackSignIn signIn;
        EXPECT_TRUE(signIn.start());
        EXPECT_FALSE(Session::createAuthenticationURL(made.get(), signIn).isEmpty());
        const bool ok = onWorker([&] { return made->acquireToken(QString::fromLatin1(kCloudCode)); });
        EXPECT_TRUE(ok) << "the stand-in's token route";
        forget();
        return made;
    }
    // The query of the request to path, as sent.
    QList<QByteArray> queriesTo(const QByteArray& path) const
    {
        QList<QByteArray> out;
        for (const StandInServer::Request& r : requestsTo(path))
            out.append(r.target.mid(path.size() + 1));
        return out;
    }
};

// A file resource; extra members (JSON text without braces) follow.
inline QByteArray driveFile(const QByteArray& id, const QByteArray& title, const QByteArray& extra = QByteArray())
{
    QByteArray json = R"({"kind":"drive#file","id":")" + id + R"(","title":")" + title + R"(","mimeType":"application/epub+zip")";
    if (!extra.isEmpty())
        json += ',' + extra;
    return json + '}';
}

inline QByteArray driveFolder(const QByteArray& id, const QByteArray& title, const QByteArray& extra = QByteArray())
{
    QByteArray json = R"({"kind":"drive#file","id":")" + id + R"(","title":")" + title
                      + R"(","mimeType":"application/vnd.google-apps.folder")";
    if (!extra.isEmpty())
        json += ',' + extra;
    return json + '}';
}

// "parents" with one reference a parent id.
inline QByteArray driveParents(const QByteArrayList& ids)
{
    QByteArrayList references;
    for (const QByteArray& id : ids)
        references.append(R"({"kind":"drive#parentReference","id":")" + id + R"("})");
    return R"("parents":[)" + references.join(',') + ']';
}

// A search page: its items and, unless empty, the next page's token.
inline QByteArray drivePage(const QByteArrayList& items, const QByteArray& next = QByteArray())
{
    QByteArray json = R"({"kind":"drive#fileList","items":[)" + items.join(',') + ']';
    if (!next.isEmpty())
        json += R"(,"nextPageToken":")" + next + '"';
    return json + '}';
}

template <class Record>
QStringList idsOf(const QList<std::shared_ptr<Record>>& items)
{
    QStringList ids;
    for (const auto& item : items)
        ids.append(item ? item->id() : QStringLiteral("(none)"));
    return ids;
}
