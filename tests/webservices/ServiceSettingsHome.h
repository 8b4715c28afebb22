#pragma once
// A fresh home whose web-service settings hold the entries a test gives
// (service, entry, value), for clients that read nothing but addresses
// there, and one TLS stand-in the fetcher trusts; with what the service
// tests share already (JSON answers, the targets a stand-in saw as texts).

#include "base/AppBaseTestSupport.h"
#include "http/Fetcher.h"
#include "webservices/ScholarlyTestSupport.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>

struct ServiceEntry {
    const char* service;
    const char* entry;
    QString value;
};

class ServiceSettingsHome {
public:
    explicit ServiceSettingsHome(std::initializer_list<ServiceEntry> entries)
    {
        // The entries of one service go into one dictionary, in their order.
        QList<QByteArray> names;
        QList<QByteArray> bodies;
        for (const ServiceEntry& e : entries) {
            qsizetype at = names.indexOf(QByteArray(e.service));
            if (at < 0) {
                names.append(e.service);
                bodies.append(QByteArray());
                at = names.size() - 1;
            }
            bodies[at] += QByteArray("<key>") + e.entry + "</key><string>" + e.value.toHtmlEscaped().toUtf8() + "</string>";
        }
        QByteArray services;
        for (qsizetype i = 0; i < names.size(); ++i)
            services += "<key>" + names.at(i) + "</key><dict>" + bodies.at(i) + "</dict>";
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"), plist("<dict>" + services + "</dict>"));
    }

private:
    FreshHome mHome;
};

// A stand-in speaking TLS with a certificate made for the test, which the
// fetcher trusts while this lives. server() is null where there is no TLS
// backend or no openssl tool (skipReason() says which).
class TlsStandIn {
public:
    TlsStandIn()
    {
        if (!QSslSocket::supportsSsl()) {
            mSkip = "no TLS backend";
            return;
        }
        const QString pem = makeTestCertificate(mFolder.path(), QStringLiteral("stand-in"));
        if (pem.isEmpty()) {
            mSkip = "the openssl tool could not make a certificate";
            return;
        }
        mServer = std::make_unique<StandInServer>(pem, QStringLiteral("stand-in"));
        HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    }
    ~TlsStandIn() { HTTP::Fetcher::testOnlyTrustCertificates({}); }
    TlsStandIn(const TlsStandIn&) = delete;
    TlsStandIn& operator=(const TlsStandIn&) = delete;

    StandInServer* server() const { return mServer.get(); }
    const char* skipReason() const { return mSkip; }

private:
    QTemporaryDir mFolder;
    std::unique_ptr<StandInServer> mServer;
    const char* mSkip = nullptr;
};
