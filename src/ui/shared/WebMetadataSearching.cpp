#include "ui/shared/WebMetadataSearching.h"

namespace {
WebMetadataSearching* gSearching = nullptr;
}

WebMetadataSearching* WebMetadataSearching::instance()
{
    return gSearching;
}

WebMetadataSearching* WebMetadataSearching::install(WebMetadataSearching* searching)
{
    WebMetadataSearching* replaced = gSearching;
    gSearching = searching;
    return replaced;
}
