#pragma once
// A stand-in speaking TLS with a certificate made for the test, which the
// fetcher trusts while this lives. server() is null where there is no TLS
// backend or no openssl tool (skipReason() says which). Header only, for
// the test programs that link the fetcher.

#include "http/Fetcher.h"
#include "support/StandInServer.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <memory>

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
