#pragma once
// AppMetadataSessions: the one place where sessions of the metadata web
// services are made. Each call makes a new session, owned by the caller;
// nothing is cached or shared, and no session is tested for validity.
//
// The keys, the associate tag and the hosts are settings (ServiceSettings:
// resources/webservices.plist, overridden entry by entry by the user's
// file), read at each call; this code holds none. A key the user emptied
// gives a session without it, which sends nothing. Keys are never logged,
// shown or described here.
//
//   code  service                          made with (settings entry)
//     1   Google Books                     "googlebooks"/"key"
//     2   WorldCat                         "worldcat"/"key"
//     3   iTunes store                     nothing
//     5   OpenLibrary                      nothing
//     6   LibraryThing                     "librarything"/"key"
//     7   DOI content negotiation          nothing
//     8   Springer                         "springer"/"key"
//     9   product advertising              "amazon"/"secretkey", then
//                                          "amazon"/"accesskeyid"; then the
//                                          associate tag ("associatetag")
//                                          and the market "it"
//    10   GoodReads                        "goodreads"/"key"
//    11   Comic Vine                       "comicvine"/"key"
//    12   Marvel                           "marvel"/"publickey", then
//                                          "marvel"/"privatekey"
//    13   IEEE Xplore                      "ieee"/"key"
// Code 4 and every other code: none.
//
// The cloud stores' sessions have a factory of their own beside this one.
// Any thread (the sessions are then the calling thread's to hand on).

#include "base/AppLocalization.h"
#include "webservices/core/ZNTMDSessionBase.h"

#include <memory>

namespace ZNTApplicationLib {
class ServiceSettings;
}

namespace AppMetadataSessions {

using SessionRef = std::shared_ptr<ZNTWebServicesCoreLib::ZNTMDSessionBase>;

// The market the product-advertising session is set to.
inline constexpr QLatin1String kAmazonMarket{"it"};

// A new session of the service of code (AppLocalization::cloudMDSearchSessionTypes),
// as its class (cast with std::dynamic_pointer_cast); none for a code
// without a service.
SessionRef cloudMetadataSessionGet(qint64 code);
SessionRef cloudMetadataSessionGet(AppLocalization::cloudMDSearchSessionTypes code);
// The same with settings already read.
SessionRef cloudMetadataSessionGet(qint64 code, const ZNTApplicationLib::ServiceSettings& settings);

} // namespace AppMetadataSessions
