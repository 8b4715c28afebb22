#pragma once
// The service adapters of the remote metadata search, by name: what each
// asks its session for and how it turns the answers into records or
// pictures. Each group lives in a source of its own; remoteSearchAdapters()
// gathers them all, and every search starts with that table.
//
// The functions are constants: any thread. Each adapter runs where
// AppRemoteMDSearch runs it (a worker of its own, alone with its session).

#include "websearch/RemoteSearchRequest.h"

// Every adapter the application has.
RemoteSearchAdapters remoteSearchAdapters();

namespace RemoteSearchAdapterGroups {

// Google Books, OpenLibrary, iTunes and the product advertising store.
void addStoreAdapters(RemoteSearchAdapters& adapters);
// GoodReads, LibraryThing, WorldCat, DOI, Springer and IEEE Xplore.
void addCatalogueAdapters(RemoteSearchAdapters& adapters);
// Marvel, Comic Vine and the encyclopedia's pictures.
void addComicAndEncyclopediaAdapters(RemoteSearchAdapters& adapters);

} // namespace RemoteSearchAdapterGroups
