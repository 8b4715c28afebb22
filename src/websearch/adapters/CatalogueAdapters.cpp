#include "websearch/RemoteSearchAdapterSet.h"

namespace RemoteSearchAdapterGroups {

void addCatalogueAdapters(RemoteSearchAdapters& adapters)
{
    Q_UNUSED(adapters);
}

} // namespace RemoteSearchAdapterGroups
