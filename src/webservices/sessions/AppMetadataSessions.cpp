/*
 * Maps a service code to a newly made session and gives it the credentials read from the settings.
 * The overload taking a plain code turns away codes without a service, loads the settings and
 * passes both to the overload with the switch; the enum overload goes through the plain one.
 */
#include "webservices/sessions/AppMetadataSessions.h"

#include "base/ServiceSettings.h"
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
#include "webservices/springer/ZNTSpringerSession.h"
#include "webservices/worldcat/ZNTWorldcatKeySession.h"

namespace AppMetadataSessions {

using Type = AppLocalization::cloudMDSearchSessionTypes;

// The test below repeats what the switch knows: its bounds are the first and last service and it
// leaves out the gap at 4. A service added after IEEEXplore, or at 4, needs this test changed
// along with a new case, or it yields none before the switch is reached.
SessionRef cloudMetadataSessionGet(qint64 code)
{
    // No settings file is read for a code without a service.
    if (code < qint64(Type::GoogleBooks) || code > qint64(Type::IEEEXplore) || code == 4)
        return nullptr;
    return cloudMetadataSessionGet(code, ZNTApplicationLib::ServiceSettings::webServices());
}

SessionRef cloudMetadataSessionGet(Type code)
{
    // The cast selects the qint64 overload; without it the call would resolve to this function
    // again and recurse without end.
    return cloudMetadataSessionGet(qint64(code));
}

SessionRef cloudMetadataSessionGet(qint64 code, const ZNTApplicationLib::ServiceSettings& settings)
{
    // Holds the settings by reference, which is enough because it is used within this call alone.
    const auto entry = [&settings](const char* service, const char* name) {
        return settings.text(QLatin1String(service), QLatin1String(name));
    };
    switch (Type(code)) {
    case Type::GoogleBooks:
        return std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBooksSession>(entry("googlebooks", "key"));
    case Type::WorldCat:
        return std::make_shared<ZNTWorldcatLib::ZNTWorldcatKeySession>(entry("worldcat", "key"));
    case Type::ITunesStore:
        return std::make_shared<ZNTiTunesLib::ZNTiTunesSession>();
    case Type::OpenLibrary:
        // This session looks up its addresses itself in its default constructor, so the settings
        // passed in here do not reach it.
        return std::make_shared<ZNTOpenLibraryLib::ZNTOpenLibrarySession>();
    case Type::LibraryThing:
        return std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingSession>(entry("librarything", "key"));
    case Type::DOIContentNegotiation:
        return std::make_shared<ZNTDOINegotiationLib::ZNTDOINegotiationContentSession>();
    case Type::Springer:
        return std::make_shared<ZNTSpringerLib::ZNTSpringerSession>(entry("springer", "key"));
    case Type::AmazonProductAdvertising: {
        // The secret key comes first here, while Marvel below takes the public key first. The
        // arguments have the same type, so a swap would compile unnoticed.
        auto session = std::make_shared<ZNTAWSLib::ZNTAWSSession>(entry("amazon", "secretkey"), entry("amazon", "accesskeyid"));
        session->setAssociatedTag(entry("amazon", "associatetag"));
        session->setMarketLocale(kAmazonMarket);
        return session;
    }
    case Type::GoodReads:
        return std::make_shared<ZNTGoodReadsLib::ZNTGoodReadsSession>(entry("goodreads", "key"));
    case Type::ComicVine:
        return std::make_shared<ZNTComicVineLib::ZNTComicVineSession>(entry("comicvine", "key"));
    case Type::Marvel:
        return std::make_shared<ZNTMarvelLib::ZNTMarvelSession>(entry("marvel", "publickey"), entry("marvel", "privatekey"));
    case Type::IEEEXplore:
        return std::make_shared<ZNTIEEEXPloreLib::ZNTIEEEXPloreSession>(entry("ieee", "key"));
    }
    // There is no range test in this overload, so a caller coming here directly with code 4 ends
    // at this line.
    return nullptr;
}

} // namespace AppMetadataSessions
