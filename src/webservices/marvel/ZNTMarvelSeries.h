#pragma once
// ZNTMarvelSeries: one series of comics of the Marvel catalogue: a catalogue
// record (ZNTMarvelQueryResultItem) with "startYear", "endYear", the
// audience ("rating") and the names of the series before and after it
// ("name" of its "previous" and "next" objects; "" when either is null).
// objectDescription(): the catalogue record's lines, then "Audience:",
// "Start Year:", "End Year:", "Next Series:", "Previous Series:" (years in
// decimal, 0 when missing). Built once, then read; shared by reference;
// one thread at a time.

#include "webservices/marvel/ZNTMarvelQueryResultItem.h"

namespace ZNTMarvelLib {

class ZNTMarvelSeries : public ZNTMarvelQueryResultItem {
public:
    using ZNTMarvelQueryResultItem::ZNTMarvelQueryResultItem;

    QString objectDescription() const override;

    qint64 startYear() const;
    qint64 endYear() const;
    QString audience() const;
    QString nextSeries() const;
    QString previousSeries() const;
};

using ZNTMarvelSeriesRef = std::shared_ptr<ZNTMarvelSeries>;

} // namespace ZNTMarvelLib
