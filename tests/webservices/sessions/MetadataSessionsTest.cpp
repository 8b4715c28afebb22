// The metadata-session factory: which class each code makes, that each call
// makes a new one, the product-advertising session's market and tag, and
// the keys: read from the settings (the user's file overriding the shipped
// one entry by entry), sent by each service to a stand-in, absent when
// emptied, never logged, and held by no source file.
#include "webservices/ServiceSettingsHome.h"

#include "base/ServiceSettings.h"
#include "core/ZNTXmlPlistParser.h"
#include "webservices/amazon/ZNTAWSSession.h"
#include "webservices/comicvine/ZNTComicVineSession.h"
#include "webservices/doi/ZNTDOINegotiationContentSession.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"
#include "webservices/itunes/ZNTiTunesSession.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"
#include "webservices/marvel/ZNTMarvelSession.h"
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"
#include "webservices/sessions/AppMetadataSessions.h"
#include "webservices/springer/ZNTSpringerSession.h"
#include "webservices/worldcat/ZNTWorldcatKeySession.h"

#include <QDirIterator>
#include <functional>

using AppMetadataSessions::cloudMetadataSessionGet;
using AppMetadataSessions::SessionRef;
using ZNTApplicationLib::ServiceSettings;
using Answer = StandInServer::Answer;

namespace {

// A null session gives false, and a class derived from T would also give true. Each instantiation
// has the same signature, which lets the factory test store them in one column of its table.
template <class T>
bool is(const SessionRef& session)
{
    return std::dynamic_pointer_cast<T>(session) != nullptr;
}

// One service with a key: its settings entry, the entry whose value goes
// on the wire, and one request through a session of its code.
struct KeyedService {
    const char* why;
    qint64 code;
    const char* service;
    const char* sentEntry;            // the key the request carries
    const char* emptiedEntry;         // the key whose absence sends nothing
    // Casts the session to the class belonging to code and uses the pointer at once, so code and
    // class must agree. The result of the call is dropped; the tests judge by the requests
    // received or by error().
    std::function<void(const SessionRef&)> ask;
};

const QList<KeyedService>& keyedServices()
{
    // Built on the first call and kept, so the returned reference stays valid. For most services
    // one key is both sent and emptied. For amazon and marvel the two differ: the wire is searched
    // for the public part, while emptying the secret part must already stop the request. Google
    // Books has to stay first, because the wire test looks for the user's key in the first
    // request.
    static const QList<KeyedService> services = {
        {"Google Books", 1, "googlebooks", "key", "key",
         [](const SessionRef& s) { std::dynamic_pointer_cast<ZNTGoogleBooksLib::ZNTGoogleBooksSession>(s)->search({QStringLiteral("dune")}, true, 10); }},
        {"WorldCat", 2, "worldcat", "key", "key",
         [](const SessionRef& s) { std::dynamic_pointer_cast<ZNTWorldcatLib::ZNTWorldcatKeySession>(s)->dbObjectSearch(QStringLiteral("srw.ti=dune"), 10, 10); }},
        {"LibraryThing", 6, "librarything", "key", "key",
         [](const SessionRef& s) { std::dynamic_pointer_cast<ZNTLibraryThingsLib::ZNTLibraryThingSession>(s)->authorByName(QStringLiteral("Herbert"), 10); }},
        {"Springer", 8, "springer", "key", "key",
         [](const SessionRef& s) {
             std::dynamic_pointer_cast<ZNTSpringerLib::ZNTSpringerSession>(s)->lookupMetadata(
                 QStringLiteral("10.1007/abc"), ZNTSpringerLib::ZNTSpringerSession::identifierTypes::doi, 10);
         }},
        {"product advertising: the access key id goes, the secret signs", 9, "amazon", "accesskeyid", "secretkey",
         [](const SessionRef& s) {
             std::dynamic_pointer_cast<ZNTAWSLib::ZNTAWSSession>(s)->getItem(QStringLiteral("0441013597"), 10,
                                                                            ZNTAWSLib::ZNTAWSSession::awsIdentifierTypes::ISBN);
         }},
        {"GoodReads", 10, "goodreads", "key", "key",
         [](const SessionRef& s) { std::dynamic_pointer_cast<ZNTGoodReadsLib::ZNTGoodReadsSession>(s)->authorByName(QStringLiteral("Herbert"), 10); }},
        {"Marvel: the public key goes, the private one hashes", 12, "marvel", "publickey", "privatekey",
         [](const SessionRef& s) {
             std::dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelSession>(s)->entityByID(QStringLiteral("1009610"),
                                                                                      ZNTMarvelLib::entityTypes::characters, 10);
         }},
        {"IEEE Xplore", 13, "ieee", "key", "key",
         [](const SessionRef& s) { std::dynamic_pointer_cast<ZNTIEEEXPloreLib::ZNTIEEEXPloreSession>(s)->lookupItem(QStringLiteral("5286"), 10); }},
    };
    return services;
}

// The entries of the shipped settings that are keys or secrets, by value.
QStringList shippedSecrets()
{
    FreshHome home;                                    // no user file: the shipped values
    const ServiceSettings settings = ServiceSettings::webServices();
    // The names under which the settings keep something confidential. A service with a differently
    // named secret needs that name added here, or the log and source checks will not look for it.
    const QStringList secretEntries{QStringLiteral("key"),        QStringLiteral("secretkey"),    QStringLiteral("accesskeyid"),
                                    QStringLiteral("publickey"),  QStringLiteral("privatekey"),   QStringLiteral("associatetag"),
                                    QStringLiteral("clientID"),   QStringLiteral("clientSecret")};
    QStringList secrets;
    for (const Dictionary::Entry& service : settings.values()) {
        const Dictionary entries = settings.service(service.first.toString());
        // An entry that yields no dictionary has nothing to look up and is passed over.
        if (entries.isNull())
            continue;
        for (const QString& name : secretEntries) {
            // Absent and empty entries must both stay out of the list. Every text contains the
            // empty string, so a single empty secret would make each log and source check fail.
            const QString value = entries.value(name).toString();
            if (!value.isEmpty())
                secrets.append(value);
        }
    }
    return secrets;
}

// A home whose settings send every keyed service, and every one of
// alsoSent, to server, the keys shipped but for the user's own entries
// (service, entry, value).
class KeyedHome {
public:
    // Writes one settings dictionary per service: the base address first, then the user's entries
    // for that service. An own entry of googlebooks, key and "abc" adds
    // <key>key</key><string>abc</string> after the base. Values go into the XML unescaped, so they
    // must not contain characters such as & or <. An entry whose service is not in the list is not
    // written.
    KeyedHome(const StandInServer& server, const QList<ServiceEntry>& own, const QList<const char*>& alsoSent = {})
    {
        QList<const char*> sent;
        for (const KeyedService& s : keyedServices())
            sent.append(s.service);
        sent += alsoSent;
        QByteArray services;
        for (const char* service : sent) {
            QByteArray entries = "<key>base</key><string>" + server.url(QString()).toUtf8() + "</string>";
            for (const ServiceEntry& e : own) {
                // The names are C strings, so == would compare addresses. qstrcmp compares the
                // text.
                if (qstrcmp(e.service, service) == 0)
                    entries += QByteArray("<key>") + e.entry + "</key><string>" + e.value.toUtf8() + "</string>";
            }
            services += QByteArray("<key>") + service + "</key><dict>" + entries + "</dict>";
        }
        // mHome is built before the constructor's body runs, so the folder can be used here.
        // Sessions should be made after this object, once the file is written.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"), plist("<dict>" + services + "</dict>"));
    }

private:
    // Held as a member so that the home lasts as long as the KeyedHome that filled it.
    FreshHome mHome;
};

} // namespace

TEST(MetadataSessions, EachCodeMakesItsClassAnewAndOthersNone)
{
    FreshHome home;
    struct Row { qint64 code; const char* why; std::function<bool(const SessionRef&)> isItsClass; };
    // The table fixes the numbers as well as the classes: exchanging two codes fails even though
    // both still give a session. Code 4 has no row, since it belongs to the codes below that make
    // nothing.
    const Row rows[] = {
        {1, "Google Books", is<ZNTGoogleBooksLib::ZNTGoogleBooksSession>},
        {2, "WorldCat", is<ZNTWorldcatLib::ZNTWorldcatKeySession>},
        {3, "iTunes store", is<ZNTiTunesLib::ZNTiTunesSession>},
        {5, "OpenLibrary", is<ZNTOpenLibraryLib::ZNTOpenLibrarySession>},
        {6, "LibraryThing", is<ZNTLibraryThingsLib::ZNTLibraryThingSession>},
        {7, "DOI content negotiation", is<ZNTDOINegotiationLib::ZNTDOINegotiationContentSession>},
        {8, "Springer", is<ZNTSpringerLib::ZNTSpringerSession>},
        {9, "product advertising", is<ZNTAWSLib::ZNTAWSSession>},
        {10, "GoodReads", is<ZNTGoodReadsLib::ZNTGoodReadsSession>},
        {11, "Comic Vine", is<ZNTComicVineLib::ZNTComicVineSession>},
        {12, "Marvel", is<ZNTMarvelLib::ZNTMarvelSession>},
        {13, "IEEE Xplore", is<ZNTIEEEXPloreLib::ZNTIEEEXPloreSession>},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Both sessions are held at the same time, so different addresses really mean different
        // objects. Were the first released before the second was made, its memory could be used
        // again.
        const SessionRef first = cloudMetadataSessionGet(r.code);
        const SessionRef second = cloudMetadataSessionGet(r.code);
        ASSERT_TRUE(first);
        EXPECT_TRUE(r.isItsClass(first));
        EXPECT_TRUE(r.isItsClass(second));
        EXPECT_NE(first.get(), second.get()) << "every call makes a new session";
    }
    // One code on each side of the range, the gap at 4, and a negative one. All must give null and
    // not some default session.
    for (const qint64 code : {qint64(0), qint64(4), qint64(14), qint64(-1)}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(cloudMetadataSessionGet(code));
    }
}

TEST(MetadataSessions, TheProductAdvertisingSessionHasItsMarketAndTheSettingsTag)
{
    FreshHome home;
    // The user's file gives a tag and a market but no keys. The tag must be taken over, the market
    // must lose to the factory's "it", and isValid() shows that the two keys still come from the
    // shipped settings although the user has an amazon dictionary.
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>amazon</key><dict><key>associatetag</key><string>shelf-tag-21</string>"
                    "<key>market</key><string>uk</string></dict></dict>"));
    const auto session = std::dynamic_pointer_cast<ZNTAWSLib::ZNTAWSSession>(
        cloudMetadataSessionGet(AppLocalization::cloudMDSearchSessionTypes::AmazonProductAdvertising));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->marketLocale(), QStringLiteral("it")) << "the factory's market, whatever the settings say";
    EXPECT_EQ(session->associatedTag(), QStringLiteral("shelf-tag-21"));
    EXPECT_TRUE(session->isValid()) << "both keys shipped, and a tag";
}

TEST(MetadataSessions, KeysFromTheSettingsReachTheWireAndNoLog)
{
    // Taken before the home below is set up, so these are the shipped values without the user's
    // key.
    const QStringList secrets = shippedSecrets();
    ASSERT_FALSE(secrets.isEmpty());
    const QString userKey = QStringLiteral("users-own-key-4711");
    StandInServer server;
    // Whether a service understands the answer does not matter here; the test needs the requests
    // and whatever is logged along the way.
    server.fallback(Answer::ok("not what any service answers", "text/plain"));
    KeyedHome home(server, {{"googlebooks", "key", userKey}});
    const ServiceSettings settings = ServiceSettings::webServices();
    // Checked before any request, so that a failure in merging the settings is not mistaken for a
    // service sending the wrong key.
    ASSERT_EQ(settings.text(QStringLiteral("googlebooks"), QStringLiteral("key")), userKey) << "the user's entry wins";

    QStringList logged;
    {
        // Debug output is switched on for the program's own categories and for Qt's networking, so
        // a key printed at the most detailed level would be caught too.
        ScopedLogCapture log(QStringLiteral("folvane.*.debug=true\nqt.network.*.debug=true"));
        for (const KeyedService& s : keyedServices()) {
            SCOPED_TRACE(s.why);
            // Read from the merged settings: the user's key for Google Books, the shipped one for
            // the other services.
            const QString key = settings.text(QLatin1String(s.service), QLatin1String(s.sentEntry));
            ASSERT_FALSE(key.isEmpty());
            // The server is shared by the whole loop, so the count before the call is the index of
            // this service's first request. With 3 requests already received, before is 3 and
            // at(3) is the first new one.
            const int before = int(server.requests().size());
            const SessionRef session = cloudMetadataSessionGet(s.code);
            onWorker([&] { s.ask(session); });
            ASSERT_GT(server.requests().size(), before) << "a request was sent";
            // The raw request is searched, not just its target, so the key is found wherever in
            // the request the service puts it.
            EXPECT_TRUE(server.requests().at(before).raw.contains(key.toUtf8())) << server.requests().at(before).target.toStdString();
        }
        logged = log.lines();
    }
    EXPECT_TRUE(server.requests().first().raw.contains(userKey.toUtf8())) << "Google Books sent the user's key, not the shipped one";
    // Without this check an empty log would pass the loop below and prove nothing.
    EXPECT_FALSE(logged.isEmpty()) << "the run was logged";
    for (const QString& line : logged) {
        // The user's key is not among the shipped secrets, so it needs a check of its own.
        EXPECT_FALSE(line.contains(userKey)) << line.toStdString();
        for (const QString& secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST(MetadataSessions, AnEmptiedKeySendsNothing)
{
    for (const KeyedService& s : keyedServices()) {
        SCOPED_TRACE(s.why);
        // A new server for each service, so one request from any of them is enough to make the
        // list below non-empty for that service alone.
        StandInServer server;
        server.fallback(Answer::ok("{}", "application/json"));
        // The empty value is written to the user's file as an empty string. It has to override the
        // shipped key and not fall back to it; otherwise a request would go out.
        KeyedHome home(server, {{s.service, s.emptiedEntry, QString()}});
        const SessionRef session = cloudMetadataSessionGet(s.code);
        // The lack of a key must not stop the factory. The session is made as usual, and it is the
        // request that is held back.
        ASSERT_TRUE(session) << "a session without its key";
        onWorker([&] { s.ask(session); });
        // value(0) gives an empty array when there is no target, so the message can be built
        // whether or not a request was sent, where at(0) would fail on an empty list.
        EXPECT_TRUE(server.requests().isEmpty()) << server.targets().value(0).toStdString();
    }
}

TEST(MetadataSessions, NoSourceFileHoldsAKey)
{
    const QStringList secrets = shippedSecrets();
    // Guards the search below: with few or no secrets found, the loop over the files would pass
    // without checking much.
    ASSERT_GE(secrets.size(), 10) << "every shipped key, tag and client credential";
    // The two string literals are joined by the preprocessor's output being adjacent, so
    // FV_SOURCE_DIR must expand to a quoted literal. Just the src folder is read, which leaves out
    // these tests and settings kept elsewhere.
    QDirIterator files(QStringLiteral(FV_SOURCE_DIR "/src"), QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray text = readFile(path);
        ++read;
        for (const QString& secret : secrets)
            EXPECT_FALSE(text.contains(secret.toUtf8())) << path.toStdString() << " holds a key of the settings";
    }
    // A wrong folder would give no files and so no failures. The count makes that case fail.
    EXPECT_GT(read, 100) << "the sources were found";
}

TEST(MetadataSessions, EveryClientReportsAnAnswerItCannotReadAs1002)
{
    // Each client asked once against a stand-in that answers 200 with a
    // body that reads neither as JSON nor as XML: no result, and the status
    // says the answer was unreadable, never a success without a result.
    struct Client { const char* why; qint64 code; std::function<void(const SessionRef&)> ask; };
    QList<Client> clients;
    // The keyed services bring their requests along, so a service added to that list is tested
    // here as well. The clients appended below need no key and are therefore not in it.
    for (const KeyedService& s : keyedServices())
        clients.append({s.why, s.code, s.ask});
    clients.append({"iTunes store", 3, [](const SessionRef& s) {
                        auto parameters = std::make_shared<ZNTiTunesLib::ZNTiTunesQueryParams>();
                        // This client takes its timeout from the parameters object, while the
                        // others get it as an argument of the call.
                        parameters->setRequestTimeOut(10);
                        std::dynamic_pointer_cast<ZNTiTunesLib::ZNTiTunesSession>(s)->dbObjectLookup(
                            {QStringLiteral("0441013597")}, ZNTiTunesLib::ZNTiTunesSession::identifierTypes::isbn, parameters);
                    }});
    clients.append({"OpenLibrary", 5, [](const SessionRef& s) {
                        auto parameters = std::make_shared<ZNTOpenLibraryLib::ZNTOpenLibrarySearchParams>();
                        parameters->setTitle(QStringLiteral("Dune"));
                        std::dynamic_pointer_cast<ZNTOpenLibraryLib::ZNTOpenLibrarySession>(s)->search(parameters, 10);
                    }});
    clients.append({"DOI content negotiation", 7, [](const SessionRef& s) {
                        std::dynamic_pointer_cast<ZNTDOINegotiationLib::ZNTDOINegotiationContentSession>(s)->search(
                            QStringLiteral("10.1000/x"), 10);
                    }});
    struct Body { const char* why; QByteArray bytes; };
    // The bytes FF and FE never occur in valid UTF-8. The last body needs its length given: 7
    // bytes of object, 1 NUL and 7 of "garbage" make 15. Built from the literal alone it would end
    // at the NUL and leave a valid {"a":1}, and the bytes after the object would go untested.
    const Body bodies[] = {
        {"a page of HTML", "<html><body>Over quota<br></body></html>"},
        {"JSON cut in half", R"({"kind":"books#volumes","totalItems":1,"items":[{"kind":"bo)"},
        {"empty", ""},
        {"not UTF-8", "{\"title\":\"\xFF\xFE\"}"},
        {"a NUL and bytes after an object", QByteArray("{\"a\":1}\0garbage", 15)},
    };
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.why);
        StandInServer server;
        // Each body is labelled as JSON, the HTML page included, so a client cannot tell from the
        // content type that it is unreadable.
        server.fallback(Answer::ok(body.bytes, "application/json"));
        // No entries of the user's own, so the shipped keys are used and the keyed services do
        // send. The three added names give the clients without a key this server's address too.
        KeyedHome home(server, {}, {"itunes", "openlibrary", "doi"});
        for (const Client& c : clients) {
            SCOPED_TRACE(c.why);
            // A new session for each client and body, so the status read below cannot be left over
            // from an earlier request.
            const SessionRef session = cloudMetadataSessionGet(c.code);
            ASSERT_TRUE(session);
            const int before = int(server.requests().size());
            onWorker([&] { c.ask(session); });
            // Has to hold before the status means anything: a client that sent nothing would be
            // reporting a refusal of its own, not an unreadable answer.
            ASSERT_GT(server.requests().size(), before) << "a request was sent";
            EXPECT_EQ(session->error(), ZNTWebServicesCoreLib::ZNTMDSessionBase::kStatusNotAResultPage);
        }
    }
}
