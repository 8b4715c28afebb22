#pragma once
// ZNTNCXNavMap: the "navMap" section of an NCX document, the book's table of
// contents: its top-level navigation points, each of which holds its own
// labels, content and nested points; with the map's labels and navInfo.
// See ZNTNCXNavContainer. navPoints() is the map's own list: a point
// appended to it is written with the map.

#include "ebook/metadata/ZNTNCXNavContainer.h"
#include "ebook/metadata/ZNTNCXNavPoint.h"

namespace ZNTNCXLib {

class ZNTNCXNavMap : public ZNTNCXNavContainer<ZNTNCXNavPoint> {
public:
    ZNTNCXNavMap();                           // a valid empty "navMap"
    explicit ZNTNCXNavMap(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    ZNTNCXNavPointList& navPoints() { return mEntries; }
    void setNavPoints(const ZNTNCXNavPointList& points) { mEntries = points; }
};

} // namespace ZNTNCXLib
