// A service key from the user's settings reaches the wire and nothing else:
// not the kept address, not a description, not a debug log line.
#include "base/AppBaseTestSupport.h"

#include "base/ServiceSettings.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "webservices/core/ZNTWSKeyAuth.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <future>

using namespace ZNTWebServiceUtilities;
using ZNTApplicationLib::ServiceSettings;
using ZNTWebServicesCoreLib::ZNTWSKeyAuth;

TEST(ServiceKeys, AUsersKeyIsSentAndNeverLogged)
{
    FreshHome home;
    const QString key = QStringLiteral("made-up-user-key-4711");
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>googlebooks</key><dict><key>key</key><string>" + key.toUtf8() + "</string></dict></dict>"));
    const ServiceSettings settings = ServiceSettings::webServices();
    const ZNTWSKeyAuth credential(settings.text(QStringLiteral("googlebooks"), QStringLiteral("key")));
    ASSERT_EQ(credential.clientSecretKey(), key);
    EXPECT_FALSE(settings.text(QStringLiteral("googlebooks"), QStringLiteral("base")).isEmpty()) << "the rest is shipped";

    StandInServer server;
    server.fallback(StandInServer::Answer::ok("{}", "application/json"));
    const QString kept = prepareGetCommand(server.url(QStringLiteral("/books/v1/volumes")),
                                           {Pair("q", queryValue(QStringLiteral("dune"))), Pair("key", kApiKeyMarker)});
    EXPECT_FALSE(kept.contains(key));
    HTTP::FetchResult result;
    QStringList logged;
    {
        ScopedLogCapture log(QStringLiteral("folvane.*.debug=true\nqt.network.*.debug=true"));
        const QUrl wire = toUrl(withApiKey(kept, credential.clientSecretKey()));
        result = std::async(std::launch::async, [wire] { return HTTP::Fetcher::shared().fetch(HTTP::FetchRequest::get(wire)); }).get();
        logged = log.lines();
    }
    EXPECT_EQ(result.status, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, "/books/v1/volumes?q=dune&key=" + key.toUtf8());
    EXPECT_FALSE(logged.isEmpty()) << "the run was logged";
    for (const QString& line : logged + QStringList{credential.objectDescription(), result.errorText})
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

TEST(ServiceKeys, AnEmptiedKeyLeavesTheServiceWithoutOne)
{
    FreshHome home;
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>googlebooks</key><dict><key>key</key><string></string></dict></dict>"));
    const ZNTWSKeyAuth credential(ServiceSettings::webServices().text(QStringLiteral("googlebooks"), QStringLiteral("key")));
    EXPECT_FALSE(credential.isAuthenticated());
    EXPECT_FALSE(credential.isValid());
}
