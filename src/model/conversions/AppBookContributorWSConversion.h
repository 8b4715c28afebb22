#pragma once
// AppBookContributorWSConversion: an author record found by a web service
// becomes a contributor of the library, not yet stored: its name (which
// derives the sort name), the key of the service, its web location and,
// but for Marvel, a description. The book model may not include the web
// services, so this lives here, one row up.
//
// Records understood, tested in this order (a derived class takes its
// base's branch): GoodReads author "GOODREADS", LibraryThing author
// "LIBRARYTHING", Comic Vine person "COMICVINE", Marvel creator "MARVEL".
// Any other record, and none, gives a contributor without a name (not
// storable) rather than none, so that a results list can hold it.
//
// Descriptions are the records' texts as they give them, lines joined by
// line ends; nothing is interpreted. Pure: any thread; the caller owns what
// it gets.

#include "model/book/AppBookContributor.h"
#include "webservices/core/ZNTWSObject.h"

namespace ZNTGoodReadsLib {
class ZNTGoodReadsAuthor;
}
namespace ZNTLibraryThingsLib {
class ZNTLibraryThingAuthor;
}

class AppBookContributorWSConversion {
public:
    static constexpr QLatin1String kGoodReadsLabel{"GoodReads"};
    static constexpr QLatin1String kLibraryThingLabel{"LibraryThing"};
    static constexpr QLatin1String kOfficialSiteLabel{"Official Author WebSite"};
    static constexpr QLatin1String kComicVineLabel{"ComicVine"};

    static AppBookContributorRef contributorForWSObject(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record);

    // The pieces the conversion is made of, for those that fill a form from
    // an author record themselves.
    //
    // A LibraryThing description is always six lines, from the "eng" values,
    // a line kept (empty, or the bare label) when its field has none:
    //   <summary>
    //   Nationality:<values joined by ";  ">
    //   Education:<values joined by "; ">
    //   Awards:<values joined by "; ">
    //   Residences:<values joined by "; ">
    //   <biography>
    static QString libraryThingDescription(const ZNTLibraryThingsLib::ZNTLibraryThingAuthor& author);
    // The summary, then the biography on a line of its own when there is one.
    static QString goodReadsDescription(const ZNTGoodReadsLib::ZNTGoodReadsAuthor& author);
    // A web page not stored yet: label, the address's bytes, "urlType".
    static DBLocationRef webPage(const QString& address, const QString& label);
};
