#pragma once
// A stand-in for the Marvel service on 127.0.0.1 that checks every request
// as the service would: it must end in "&ts=<ts>&apikey=<public
// key>&hash=<MD5 of ts, private key and public key>", recomputed here from
// the ts received; anything else is refused (401). Answers are chosen by
// the request without those parts (answer()), else the fallback.

#include "support/StandInServer.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <optional>

// A request as the service checks it.
struct SignedRequest {
    QByteArray unsignedTarget;   // the target before "&ts="
    QByteArray ts;
    QByteArray apikey;
    QByteArray hash;
    bool signedRight = false;    // three parts in order, the key and hash right

    static SignedRequest of(const QByteArray& target, const QByteArray& publicKey, const QByteArray& privateKey)
    {
        SignedRequest out;
        const qsizetype ts = target.lastIndexOf("&ts=");
        if (ts < 0) {
            out.unsignedTarget = target;
            return out;
        }
        out.unsignedTarget = target.left(ts);
        const QList<QByteArray> parts = target.mid(ts + 1).split('&');
        if (parts.size() != 3 || !parts[0].startsWith("ts=") || !parts[1].startsWith("apikey=") || !parts[2].startsWith("hash="))
            return out;
        out.ts = parts[0].mid(3);
        out.apikey = parts[1].mid(7);
        out.hash = parts[2].mid(5);
        const QByteArray expected = QCryptographicHash::hash(QByteArray(out.ts + privateKey + publicKey), QCryptographicHash::Md5).toHex();
        out.signedRight = !out.ts.isEmpty() && out.apikey == publicKey && out.hash == expected;
        return out;
    }
};

class MarvelStandIn {
public:
    MarvelStandIn(const QByteArray& publicKey, const QByteArray& privateKey) { install(publicKey, privateKey); }
    MarvelStandIn(const QByteArray& publicKey, const QByteArray& privateKey, const QString& pem, const QString& password)
        : mServer(pem, password)
    {
        install(publicKey, privateKey);
    }

    StandInServer& server() { return mServer; }
    // The answer to a request whose target, without its authentication
    // parts, is unsignedTarget.
    void answer(const QByteArray& unsignedTarget, const StandInServer::Answer& answer)
    {
        QMutexLocker lock(&mMutex);
        mAnswers.insert(unsignedTarget, answer);
    }
    // Every request received, checked.
    QList<SignedRequest> received() const
    {
        QList<SignedRequest> out;
        for (const StandInServer::Request& request : mServer.requests())
            out.append(SignedRequest::of(request.target, mPublicKey, mPrivateKey));
        return out;
    }
    QList<QByteArray> unsignedTargets() const
    {
        QList<QByteArray> out;
        for (const SignedRequest& request : received())
            out.append(request.unsignedTarget);
        return out;
    }

private:
    void install(const QByteArray& publicKey, const QByteArray& privateKey)
    {
        mPublicKey = publicKey;
        mPrivateKey = privateKey;
        mServer.handler([this](const StandInServer::Request& request) -> std::optional<StandInServer::Answer> {
            const SignedRequest checked = SignedRequest::of(request.target, mPublicKey, mPrivateKey);
            if (!checked.signedRight)
                return StandInServer::Answer::withStatus(401, R"({"code":"InvalidCredentials","message":"That hash does not match."})");
            QMutexLocker lock(&mMutex);
            const auto found = mAnswers.constFind(checked.unsignedTarget);
            if (found != mAnswers.constEnd())
                return *found;
            return std::nullopt;
        });
    }

    StandInServer mServer;
    QByteArray mPublicKey;
    QByteArray mPrivateKey;
    mutable QMutex mMutex;
    QHash<QByteArray, StandInServer::Answer> mAnswers;
};
