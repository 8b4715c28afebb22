#pragma once
// What the tests of the scholarly clients (DOI, Springer, IEEE Xplore)
// share: a fresh home whose web-service settings point the three services
// at a stand-in (made-up keys given by the test), answers in their shapes,
// and the lines of a description.

#include "base/AppBaseTestSupport.h"
#include "support/StandInServer.h"
#include "webservices/WebServiceTestSupport.h"
#include "webservices/core/SessionTestSupport.h"

#include <QStringList>

// The settings of the three services, in a fresh home, for server (or for
// an empty base address: "no address").
class ScholarlyHome {
public:
    explicit ScholarlyHome(const StandInServer& server) : ScholarlyHome(server.url(QString()).toUtf8()) {}
    explicit ScholarlyHome(const QByteArray& base)
    {
        QByteArray services;
        for (const char* name : {"doi", "springer", "ieee"})
            services += QByteArray("<key>") + name + "</key><dict><key>base</key><string>" + base + "</string></dict>";
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"), plist("<dict>" + services + "</dict>"));
    }

private:
    FreshHome mHome;
};

inline StandInServer::Answer jsonAnswerOf(const QByteArray& body)
{
    return StandInServer::Answer::ok(body, "application/json");
}

inline StandInServer::Answer xmlAnswerOf(const QByteArray& body)
{
    return StandInServer::Answer::ok(body, "application/xml");
}

inline QStringList linesOf(const QString& description)
{
    return description.split(QLatin1Char('\n'));
}

// The targets the stand-in saw, as texts.
inline QStringList targetsOf(const StandInServer& server)
{
    QStringList out;
    for (const QByteArray& target : server.targets())
        out.append(QString::fromUtf8(target));
    return out;
}
