#pragma once
// The eleven metadata services and the encyclopedia on stand-ins (TLS,
// since some services speak nothing else): a fresh home whose settings
// send every service to its own stand-in with made-up keys, and adapters that ask their stand-in
// through their own session (the requests marked with the session's
// position, "4242" and two digits). Header only: the tests and the
// benchmark share it.

#include "base/AppBaseTestSupport.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "support/TlsStandIn.h"
#include "websearch/RemoteSearchTestSupport.h"

#include "webservices/amazon/ZNTAWSSession.h"
#include "webservices/comicvine/ZNTComicVineSession.h"
#include "webservices/doi/ZNTDOINegotiationContentSession.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"
#include "webservices/itunes/ZNTiTunesQueryParams.h"
#include "webservices/itunes/ZNTiTunesSession.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"
#include "webservices/marvel/ZNTMarvelSession.h"
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"
#include "webservices/springer/ZNTSpringerSession.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <vector>

namespace RemoteSearchTest {

// One stand-in per service, as the services have hosts of their own (a
// client keeps a few connections per host; one host for all would queue
// them). Position p (from 1) is the p-th session of the search's order.
class StandInServices {
public:
    static constexpr int kServices = 11;

    StandInServices()
    {
        const QString pem = trustedTestCertificate(mFolder.path(), &mSkip);
        if (pem.isEmpty())
            return;
        struct Service { const char* name; std::initializer_list<const char*> keys; };
        const Service services[kServices] = {
            {"googlebooks", {"key"}}, {"itunes", {}}, {"amazon", {"secretkey", "accesskeyid", "associatetag"}},
            {"openlibrary", {}}, {"goodreads", {"key"}}, {"librarything", {"key"}}, {"doi", {}},
            {"springer", {"key"}}, {"ieee", {"key"}}, {"marvel", {"publickey", "privatekey"}}, {"comicvine", {"key"}},
        };
        QByteArray entries;
        for (const Service& service : services) {
            mServers.push_back(std::make_unique<StandInServer>(pem, QStringLiteral("stand-in")));
            // The product-advertising base is a host, the others addresses.
            const QByteArray host = "127.0.0.1:" + QByteArray::number(mServers.back()->port());
            const QByteArray base = qstrcmp(service.name, "amazon") == 0 ? host : "https://" + host;
            entries += QByteArray("<key>") + service.name + "</key><dict><key>base</key><string>" + base + "</string>";
            for (const char* key : service.keys)
                entries += QByteArray("<key>") + key + "</key><string>made-up</string>";
            // Their pictures have hosts of their own in the shipped settings: here the stand-in's.
            if (qstrcmp(service.name, "librarything") == 0 || qstrcmp(service.name, "openlibrary") == 0)
                entries += "<key>covers</key><string>" + base + "</string>";
            entries += "</dict>";
        }
        // The encyclopedia's language is the first segment of its path.
        mEncyclopedia = std::make_unique<StandInServer>(pem, QStringLiteral("stand-in"));
        entries += "<key>mediawiki</key><dict><key>base</key><string>https://127.0.0.1:" + QByteArray::number(mEncyclopedia->port())
                   + "/^0</string></dict>";
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"), plist("<dict>" + entries + "</dict>"));
    }
    ~StandInServices() { HTTP::Fetcher::testOnlyTrustCertificates({}); }
    StandInServices(const StandInServices&) = delete;
    StandInServices& operator=(const StandInServices&) = delete;

    bool isReady() const { return mSkip == nullptr; }
    const char* skipReason() const { return mSkip; }
    StandInServer& server(int position) const { return *mServers.at(position - 1); }
    // The encyclopedia's pictures, which no session of the search asks for.
    StandInServer& encyclopedia() const { return *mEncyclopedia; }

    // Every request answered "{}" after delayFor(its service's position) milliseconds.
    void answerAfter(const std::function<int(int position)>& delayFor)
    {
        for (int p = 1; p <= kServices; ++p) {
            const int delay = delayFor(p);
            server(p).handler([delay](const StandInServer::Request&) -> std::optional<StandInServer::Answer> {
                StandInServer::Answer answer = StandInServer::Answer::ok("{}", "application/json");
                answer.delayMs = delay;
                return answer;
            });
        }
    }
    // The requests each position's stand-in has seen, from position 1.
    QList<int> requestsBy() const
    {
        QList<int> counts;
        for (const auto& s : mServers)
            counts.append(int(s->requests().size()));
        return counts;
    }
    int requests() const { return sum([](const StandInServer& s) { return int(s.requests().size()); }); }
    int connections() const { return sum([](const StandInServer& s) { return s.connections(); }); }
    int closedConnections() const { return sum([](const StandInServer& s) { return s.closedConnections(); }); }
    // Waits until reached() holds; false after milliseconds.
    static bool waitFor(const std::function<bool()>& reached, int milliseconds = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!reached()) {
            if (clock.elapsed() > milliseconds)
                return false;
            QThread::msleep(2);
        }
        return true;
    }

private:
    int sum(const std::function<int(const StandInServer&)>& of) const
    {
        int total = 0;
        for (const auto& s : mServers)
            total += of(*s);
        return total;
    }

    QTemporaryDir mFolder;
    FreshHome mHome;
    std::vector<std::unique_ptr<StandInServer>> mServers;
    std::unique_ptr<StandInServer> mEncyclopedia;
    const char* mSkip = nullptr;
};

inline QString markerOf(qsizetype position)
{
    return QStringLiteral("4242%1").arg(position, 2, 10, QLatin1Char('0'));
}

// One request through session, marked; blocks until it has ended.
inline void askStandIn(const RemoteSearchSession& session, const QString& marker)
{
    using std::dynamic_pointer_cast;
    constexpr qint64 timeout = 10;
    if (const auto s = dynamic_pointer_cast<ZNTGoogleBooksLib::ZNTGoogleBooksSession>(session)) {
        s->search({QStringLiteral("intitle:") + marker}, true, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTiTunesLib::ZNTiTunesSession>(session)) {
        auto params = std::make_shared<ZNTiTunesLib::ZNTiTunesQueryParams>();
        params->setSearchString(marker);
        params->setRequestTimeOut(timeout);
        s->dbObjectSearch(params);
    } else if (const auto s = dynamic_pointer_cast<ZNTAWSLib::ZNTAWSSession>(session)) {
        s->getItem(marker, timeout, ZNTAWSLib::ZNTAWSSession::awsIdentifierTypes::ASIN);
    } else if (const auto s = dynamic_pointer_cast<ZNTOpenLibraryLib::ZNTOpenLibrarySession>(session)) {
        s->bookInfo({Pair(marker, qint64(ZNTOpenLibraryLib::olibIdentifierTypes::isbn))}, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTGoodReadsLib::ZNTGoodReadsSession>(session)) {
        s->authorByName(marker, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTLibraryThingsLib::ZNTLibraryThingSession>(session)) {
        s->authorByName(marker, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTDOINegotiationLib::ZNTDOINegotiationContentSession>(session)) {
        s->search(QStringLiteral("10.1000/") + marker, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTSpringerLib::ZNTSpringerSession>(session)) {
        s->lookupMetadata(QStringLiteral("10.1000/") + marker, ZNTSpringerLib::ZNTSpringerSession::identifierTypes::doi, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTIEEEXPloreLib::ZNTIEEEXPloreSession>(session)) {
        s->lookupItem(marker, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelSession>(session)) {
        s->entityByID(marker, ZNTMarvelLib::entityTypes::characters, timeout);
    } else if (const auto s = dynamic_pointer_cast<ZNTComicVineLib::ZNTComicVineSession>(session)) {
        s->searchEntity(marker, ZNTComicVineLib::entityTypes::volume, timeout);
        s->waitForCompletion(int(timeout) * 1000);  // always asynchronous
    }
}

// Adapters that each make requests requests of the stand-in through their
// session (fewer once stopped), then add a marker record and picture.
inline RemoteSearchAdapters standInAdapters(const AppRemoteMDSearch& search, int requests)
{
    RemoteSearchAdapters adapters;
    for (int a = 0; a <= int(RemoteSearchAdapter::searchImageByWikipedia); ++a) {
        const auto adapter = RemoteSearchAdapter(a);
        adapters.insert(adapter, [adapter, &search, requests](RemoteSearchWork& work, const RemoteSearchSession& session) {
            const QString marker = markerOf(search.sources().indexOf(session) + 1);
            for (int i = 0; i < requests && !work.stopRequested(); ++i)
                askStandIn(session, marker);
            if (work.stopRequested())
                return;
            work.records.append(markerRecord(remoteSearchAdapterName(adapter)));
            work.pictures.append(markerPicture(remoteSearchAdapterName(adapter)));
        });
    }
    return adapters;
}

} // namespace RemoteSearchTest
