#pragma once
// ZNTMarvelComic: one comic (one issue) of the Marvel catalogue: a catalogue
// record (ZNTMarvelQueryResultItem) with the comic's own members.
//   ownerCollection         "name" of the comic's "series" object
//   indexInOwnerCollection  "issueNumber" (a fraction dropped)
//   digitalID               "digitalId"; hasDigitalVersion when it reads as
//                           a number above 0
//   descriptionForVariant   "variantDescription"
//   publisher               always "Marvel"
//   format, numberOfPages   "format", "pageCount"
//   identifiers             ("marvel_id", id) always first, then "isbn",
//                           "issn", "upc", "ean" and ("diamond_code",
//                           "diamondCode"), each only when not empty
//   prices                  (type, price as sent) for each object of
//                           "prices", "n/a" for what an object lacks
//   dates                   (type, date or none) for each object of "dates",
//                           the type "n/a" when missing; dateTypes() leaves
//                           those out, dateForType() gives the first date of
//                           a type (letter case ignored)
//   published               the date of the first type that holds "onsale"
//                           (any letter case); none when there is no such
//                           type or its text cannot be read
//   textBlurbs              a ZNTMarvelTextBlurb over each object of
//                           "textObjects", invalid ones too
// The dates and the blurbs are read once and kept (the dictionary never
// changes): the same list at every call.
//
// objectDescription(): the catalogue record's lines, then "Marvel Digital
// ID:", "Issue Number:", "Pages:", "Series:", "Description For Variant:",
// one "type:value" line per identifier, "Publisher:", "Published:" (the
// day as YYYY-MM-DD, "n/a" without one), "Dates:" with a line per readable
// date ("\t<type>: YYYY-MM-DD"), "Prices:" with a line per price
// ("\t<type>: <price as ###.00 in the default locale> (USD)"), "Format:".
//
// Built once, then read; shared by reference; one thread at a time (the
// two kept lists are filled by the first reader, without a lock).

#include "webservices/marvel/ZNTMarvelQueryResultItem.h"
#include "webservices/marvel/ZNTMarvelTextBlurb.h"

namespace ZNTMarvelLib {

class ZNTMarvelComic : public ZNTMarvelQueryResultItem {
public:
    static constexpr QLatin1String kMarvelIdType{"marvel_id"};

    using ZNTMarvelQueryResultItem::ZNTMarvelQueryResultItem;

    QString objectDescription() const override;

    QString ownerCollection() const;
    qint64 indexInOwnerCollection() const;
    QString digitalID() const;
    bool hasDigitalVersion() const;
    QString descriptionForVariant() const;
    QString publisher() const;
    QList<Pair> identifiers() const;
    QString format() const;
    qint64 numberOfPages() const;
    QList<Pair> prices() const;
    QStringList dateTypes() const;
    std::optional<QDateTime> dateForType(const QString& type) const;
    const QList<ZNTMarvelTextBlurbRef>& textBlurbs() const;
    std::optional<QDateTime> published() const;

private:
    // (type, QDateTime or none) of "dates", read once.
    const QList<Pair>& pp_getDates() const;

    mutable QList<Pair> mmCachedDates;
    mutable QList<ZNTMarvelTextBlurbRef> mmCachedBlurbs;
};

using ZNTMarvelComicRef = std::shared_ptr<ZNTMarvelComic>;

} // namespace ZNTMarvelLib
