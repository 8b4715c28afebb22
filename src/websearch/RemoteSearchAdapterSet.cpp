/*
 * Gathers the adapters of three groups into one table, built anew at each call.
 */
#include "websearch/RemoteSearchAdapterSet.h"

RemoteSearchAdapters remoteSearchAdapters()
{
    RemoteSearchAdapters adapters;
    RemoteSearchAdapterGroups::addStoreAdapters(adapters);
    RemoteSearchAdapterGroups::addCatalogueAdapters(adapters);
    RemoteSearchAdapterGroups::addComicAndEncyclopediaAdapters(adapters);
    return adapters;
}
