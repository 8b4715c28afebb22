#pragma once
// RemoteSearchRoutes: which service adapter serves which session, for each
// kind of search, as tables. A session is served by the first row whose
// session class it is an instance of (a subclass counts) and whose
// condition holds; a session that no row serves (none included) adds
// nothing to that search.
//
// The tables are constants: any thread.

#include "websearch/RemoteSearchRequest.h"

#include <QList>

enum class RemoteSearchCondition {
    none,
    comic,    // the request's type is "comic"
    academic, // the request's type is an academic type
};

struct RemoteSearchRoute {
    const char* sessionClass; // the session class's name, for reading and for messages
    bool (*isOfClass)(const ZNTWebServicesCoreLib::ZNTMDSessionBase* session);
    RemoteSearchCondition condition;
    RemoteSearchAdapter adapter;
};

using RemoteSearchRouteTable = QList<RemoteSearchRoute>;

namespace RemoteSearchRoutes {

// Book metadata, by identifiers or by title and author.
const RemoteSearchRouteTable& bookMetadata();
const RemoteSearchRouteTable& collectionMetadata();
const RemoteSearchRouteTable& authorMetadata();
const RemoteSearchRouteTable& buyableBook();
// Book covers: the pass with the identifiers, and the smaller pass without
// them that follows when the first found no picture.
const RemoteSearchRouteTable& firstCoverPass();
const RemoteSearchRouteTable& secondCoverPass();
// The services asked after the encyclopedia in the two picture searches.
const RemoteSearchRouteTable& authorImage();
const RemoteSearchRouteTable& collectionImage();

// The row of table that serves session for request; none when no row does.
const RemoteSearchRoute* routeFor(const RemoteSearchRouteTable& table,
                                  const ZNTWebServicesCoreLib::ZNTMDSessionBase* session,
                                  const RemoteSearchRequest& request);

} // namespace RemoteSearchRoutes
