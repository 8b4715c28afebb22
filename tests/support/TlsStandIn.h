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

// Makes a certificate for "stand-in" in folder and has the fetcher trust
// it; its file, or empty with *skip saying why not. The caller ends the
// trust with HTTP::Fetcher::testOnlyTrustCertificates({}).
inline QString trustedTestCertificate(const QString& folder, const char** skip)
{
    if (!QSslSocket::supportsSsl()) {
        *skip = "no TLS backend";
        return QString();
    }
    const QString pem = makeTestCertificate(folder, QStringLiteral("stand-in"));
    if (pem.isEmpty()) {
        *skip = "the openssl tool could not make a certificate";
        return QString();
    }
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    return pem;
}

class TlsStandIn {
public:
    TlsStandIn()
    {
        const QString pem = trustedTestCertificate(mFolder.path(), &mSkip);
        if (!pem.isEmpty())
            mServer = std::make_unique<StandInServer>(pem, QStringLiteral("stand-in"));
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
