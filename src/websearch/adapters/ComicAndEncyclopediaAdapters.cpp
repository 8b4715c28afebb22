#include "websearch/RemoteSearchAdapterSet.h"

namespace RemoteSearchAdapterGroups {

void addComicAndEncyclopediaAdapters(RemoteSearchAdapters& adapters)
{
    Q_UNUSED(adapters);
}

} // namespace RemoteSearchAdapterGroups
