#pragma once
// A fresh home whose web-service settings hold the entries a test gives
// (service, entry, value), for clients that read nothing but addresses
// there, and one TLS stand-in the fetcher trusts; with what the service
// tests share already (JSON answers, the targets a stand-in saw as texts).

#include "base/AppBaseTestSupport.h"
#include "http/Fetcher.h"
#include "webservices/ScholarlyTestSupport.h"

#include "support/TlsStandIn.h"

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

