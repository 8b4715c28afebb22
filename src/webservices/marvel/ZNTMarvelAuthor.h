#pragma once
// ZNTMarvelAuthor: one creator of the Marvel catalogue (a person credited
// on comics): a catalogue record (ZNTMarvelQueryResultItem) with the parts
// of the name, "" when missing. objectDescription(): the catalogue
// record's lines, then "First Name:", "Middle Name:", "Last Name:",
// "Suffix:". Built once, then read; shared by reference; one thread at a
// time.

#include "webservices/marvel/ZNTMarvelQueryResultItem.h"

namespace ZNTMarvelLib {

class ZNTMarvelAuthor : public ZNTMarvelQueryResultItem {
public:
    using ZNTMarvelQueryResultItem::ZNTMarvelQueryResultItem;

    QString objectDescription() const override;

    QString firstName() const;
    QString middleName() const;
    QString lastName() const;
    QString suffix() const;
};

using ZNTMarvelAuthorRef = std::shared_ptr<ZNTMarvelAuthor>;

} // namespace ZNTMarvelLib
