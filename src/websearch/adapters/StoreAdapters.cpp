#include "websearch/RemoteSearchAdapterSet.h"

namespace RemoteSearchAdapterGroups {

void addStoreAdapters(RemoteSearchAdapters& adapters)
{
    Q_UNUSED(adapters);
}

} // namespace RemoteSearchAdapterGroups
