#pragma once
// What the browsing views (cover shelf, book list) show. A viewable item is
// any object of the model: books, cover items, collections. A shelvable item
// also gives the picture and the caption of its cell on the cover shelf.
//
// The shelf reaches items through a source (ui/controls ZNTShelfItemSource)
// whose default serves items that implement ZNTShelvable; a host whose items
// answer these questions elsewhere (a library's books, whose covers load on
// workers) installs its own source.
// Threads: as the items themselves (a book is used by one thread at a time).

#include "core/ZNTObject.h"

#include <QImage>
#include <QString>
#include <memory>

using ZNTViewableItem = ZNTCoreLib::ZNTObject;
using ZNTViewableItemRef = std::shared_ptr<ZNTViewableItem>;

class ZNTShelvable {
public:
    virtual ~ZNTShelvable() = default;
    // The picture shown for the item; none when it has none.
    virtual QImage image() = 0;
    // The item's caption (its title).
    virtual QString label() const = 0;
};
