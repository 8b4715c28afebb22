/*
 * Maps a service session to the adapter that handles it, by walking a constant table of rows
 * chosen for the kind of search. Each table function builds its table on first call and returns a
 * reference to that one instance. routeFor() tests the rows in order with a run-time class check
 * and a condition on the request, and returns the first row that passes both. Nothing here calls
 * an adapter: the row only names one, to be looked up in RemoteSearchAdapters.
 */
#include "websearch/RemoteSearchRoutes.h"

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

namespace RemoteSearchRoutes {

namespace {

using Base = ZNTWebServicesCoreLib::ZNTMDSessionBase;
using A = RemoteSearchAdapter;
using C = RemoteSearchCondition;

// One plain function per session class, so that its address fits the isOfClass pointer of a row. A
// null session gives false.
template <class T>
bool isA(const Base* session)
{
    return dynamic_cast<const T*>(session) != nullptr;
}

// Fills the first two fields of a row, so the text and the class test cannot drift apart. The text
// is the alias as written here: FV_SESSION(ITunes) gives "ITunes", not ZNTiTunesSession.
#define FV_SESSION(T) #T, &isA<T>

using GoogleBooks = ZNTGoogleBooksLib::ZNTGoogleBooksSession;
using ITunes = ZNTiTunesLib::ZNTiTunesSession;
using Amazon = ZNTAWSLib::ZNTAWSSession;
using OpenLibrary = ZNTOpenLibraryLib::ZNTOpenLibrarySession;
using GoodReads = ZNTGoodReadsLib::ZNTGoodReadsSession;
using LibraryThing = ZNTLibraryThingsLib::ZNTLibraryThingSession;
using DOI = ZNTDOINegotiationLib::ZNTDOINegotiationContentSession;
using Springer = ZNTSpringerLib::ZNTSpringerSession;
using IEEEXplore = ZNTIEEEXPloreLib::ZNTIEEEXPloreSession;
using Marvel = ZNTMarvelLib::ZNTMarvelSession;
using ComicVine = ZNTComicVineLib::ZNTComicVineSession;
using WorldCat = ZNTWorldcatLib::ZNTWorldcatKeySession;

bool holds(RemoteSearchCondition condition, const RemoteSearchRequest& request)
{
    // There is no default case, so a compiler that checks enum switches can point out a condition
    // added without a case. A value that matches no case yields false, and its row serves nobody.
    switch (condition) {
    case C::none:
        return true;
    case C::comic:
        return request.isComic();
    case C::academic:
        return request.isAcademic();
    }
    return false;
}

} // namespace

const RemoteSearchRouteTable& bookMetadata()
{
    // A function-local static is initialised once even when several threads make the first call,
    // and is const afterwards, so no lock is needed.
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(ITunes), C::none, A::listItemsByiTunes},
        {FV_SESSION(GoogleBooks), C::none, A::listItemsByGoogleBooks},
        {FV_SESSION(Amazon), C::none, A::listItemsByAmazon},
        {FV_SESSION(LibraryThing), C::none, A::listItemsByLibraryThing},
        {FV_SESSION(GoodReads), C::none, A::listItemsByGoodReads},
        {FV_SESSION(OpenLibrary), C::none, A::listItemsByOpenLibrary},
        {FV_SESSION(DOI), C::none, A::listItemsByDOI},
        {FV_SESSION(Springer), C::academic, A::listItemsBySpringer},
        {FV_SESSION(IEEEXplore), C::none, A::listItemsByIEEEXPlore},
        {FV_SESSION(Marvel), C::comic, A::listItemsByMarvel},
        {FV_SESSION(ComicVine), C::comic, A::searchMetaByComicVine},
        {FV_SESSION(WorldCat), C::none, A::listItemsByWorldCat},
    };
    return table;
}

const RemoteSearchRouteTable& collectionMetadata()
{
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(LibraryThing), C::none, A::listItemsByLibraryThing},
        {FV_SESSION(GoodReads), C::none, A::listItemsByGoodReads},
        {FV_SESSION(Marvel), C::comic, A::listItemsByMarvel},
        {FV_SESSION(ComicVine), C::comic, A::searchMetaByComicVine},
    };
    return table;
}

// Marvel and ComicVine carry no comic condition here, unlike in collectionMetadata(). With type
// "jrnal", a Marvel session gets no row there but gets listItemsByMarvel here.
const RemoteSearchRouteTable& authorMetadata()
{
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(LibraryThing), C::none, A::listItemsByLibraryThing},
        {FV_SESSION(GoodReads), C::none, A::listItemsByGoodReads},
        {FV_SESSION(Marvel), C::none, A::listItemsByMarvel},
        {FV_SESSION(ComicVine), C::none, A::searchMetaByComicVine},
    };
    return table;
}

const RemoteSearchRouteTable& buyableBook()
{
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(ITunes), C::none, A::listItemsByiTunes},
        {FV_SESSION(GoogleBooks), C::none, A::listItemsByGoogleBooks},
        {FV_SESSION(Amazon), C::none, A::listItemsByAmazon},
        {FV_SESSION(Marvel), C::comic, A::listItemsByMarvel},
    };
    return table;
}

const RemoteSearchRouteTable& firstCoverPass()
{
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(GoogleBooks), C::none, A::searchCoverByGoogleBooks},
        {FV_SESSION(Amazon), C::none, A::searchCoverByAmazon},
        {FV_SESSION(GoodReads), C::none, A::searchImageByGoodReads},
        {FV_SESSION(OpenLibrary), C::none, A::searchImageByOpenLibrary},
        {FV_SESSION(ITunes), C::none, A::searchCoverByiTunes},
        {FV_SESSION(LibraryThing), C::none, A::searchCoverByLibraryThing},
        {FV_SESSION(Marvel), C::comic, A::searchImageByMarvel},
        {FV_SESSION(ComicVine), C::comic, A::searchImageByComicVine},
    };
    return table;
}

// The adapters are those of the first pass; without identifiers they take their other path, as
// searchImageByGoodReads does when it turns to the title query.
const RemoteSearchRouteTable& secondCoverPass()
{
    // Without OpenLibrary and LibraryThing, whose covers need identifiers.
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(GoogleBooks), C::none, A::searchCoverByGoogleBooks},
        {FV_SESSION(Amazon), C::none, A::searchCoverByAmazon},
        {FV_SESSION(GoodReads), C::none, A::searchImageByGoodReads},
        {FV_SESSION(ITunes), C::none, A::searchCoverByiTunes},
        {FV_SESSION(Marvel), C::comic, A::searchImageByMarvel},
        {FV_SESSION(ComicVine), C::comic, A::searchImageByComicVine},
    };
    return table;
}

const RemoteSearchRouteTable& authorImage()
{
    // Every author is asked of the two comic services.
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(OpenLibrary), C::none, A::searchImageByOpenLibrary},
        {FV_SESSION(GoodReads), C::none, A::searchImageByGoodReads},
        {FV_SESSION(Marvel), C::none, A::searchImageByMarvel},
        {FV_SESSION(ComicVine), C::none, A::searchImageByComicVine},
    };
    return table;
}

// Both rows need a comic, so for a request of another type routeFor() returns null whatever the
// session.
const RemoteSearchRouteTable& collectionImage()
{
    static const RemoteSearchRouteTable table = {
        {FV_SESSION(Marvel), C::comic, A::searchImageByMarvel},
        {FV_SESSION(ComicVine), C::comic, A::searchImageByComicVine},
    };
    return table;
}

// The result points into table and is valid only as long as that table lives unchanged. The static
// tables above meet this; a temporary table would leave it dangling.
const RemoteSearchRoute* routeFor(const RemoteSearchRouteTable& table, const Base* session, const RemoteSearchRequest& request)
{
    if (!session)
        return nullptr;
    // Iterates by reference because the address of the row is returned; a copy would be gone by
    // then.
    for (const RemoteSearchRoute& route : table) {
        // A row of the right class whose condition fails does not end the walk, so a later row may
        // serve the same class under another condition. A row for a base class must stand after
        // those for its subclasses, or it would take their sessions.
        if (route.isOfClass(session) && holds(route.condition, request))
            return &route;
    }
    return nullptr;
}

} // namespace RemoteSearchRoutes
