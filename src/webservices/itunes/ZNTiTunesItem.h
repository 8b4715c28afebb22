#pragma once
// ZNTiTunesItem: one result of the iTunes store's search or look-up: one
// object of the answer's "results" list, held as the record's property
// dictionary (shared with the page it came from) under the store's JSON
// names. It reads each field when asked and caches nothing.
//
// Reading: a text field is the stored value as text (a JSON number as its
// decimal digits: the store sends the identifiers as numbers), "" when
// absent; a number field is the value as a double, 0 when absent. Nothing
// fails or sets a status.
//
// Decisions of its own:
//   artworkUrl(large)  "artworkUrl100" (large) or "artworkUrl60", as sent;
//                      the other one is never tried
//   hasThumbnail       either address is not empty
//   thumbnail          "artworkUrl100" downloaded when it is set (even when
//                      that download fails), else "artworkUrl60"
//   genres             "primaryGenreName" first when set, then the texts of
//                      the "genres" list, repeats kept
//   price              "price", or "trackPrice" when that gives 0
//   collectionPrice    "collectionPrice" written by the pattern
//                      "0#######.##" ("9.99", "0.99", "12"), a blank and
//                      "currency" (the text ends in the blank without one)
//   dcElements         a new Dublin Core set: title, creator (artistName),
//                      date (releaseDate as stored), language (country),
//                      description, type (kind), identifier
//                      ("iTunes ID|" and uid), subject (category, else the
//                      genres joined by ",")
//   equality           the same uid (trackId); two items without one are
//                      equal
// artwork() and thumbnail() download and block, up to 10 seconds a call,
// again at every call: worker threads only. Read-only: any thread.

#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

namespace ZNTiTunesLib {

class ZNTiTunesItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    static constexpr qint64 kPictureTimeout = 10;      // seconds
    static constexpr QLatin1String kPricePattern{"0#######.##"};
    static constexpr QLatin1String kIdentifierPrefix{"iTunes ID|"};

    explicit ZNTiTunesItem(const Dictionary& data) : ZNTWSObject(data) {} // shared
    explicit ZNTiTunesItem(const JsonItem& item) : ZNTWSObject(item) {}    // copied

    QString kind() const { return textForKey(QStringLiteral("kind")); }
    QString wrapperType() const { return textForKey(QStringLiteral("wrapperType")); }
    QString title() const { return textForKey(QStringLiteral("trackName")); }
    QString artistName() const { return textForKey(QStringLiteral("artistName")); }
    QString collectionName() const { return textForKey(QStringLiteral("collectionName")); }
    double timeInMillisecs() const { return doubleForKey(QStringLiteral("trackTimeMillis")); }
    QString artistUID() const { return textForKey(QStringLiteral("artistId")); }
    QString collectionUID() const { return textForKey(QStringLiteral("collectionId")); }
    QString uid() const { return textForKey(QStringLiteral("trackId")); }
    QString previewUrl() const { return textForKey(QStringLiteral("previewUrl")); }
    QString category() const { return textForKey(QStringLiteral("primaryGenreName")); }
    QString country() const { return textForKey(QStringLiteral("country")); }
    double price() const;
    QString collectionPrice() const { return p_priceString(QStringLiteral("collectionPrice")); }
    QString synopsis() const { return textForKey(QStringLiteral("description")); }
    QString releaseDate() const { return textForKey(QStringLiteral("releaseDate")); }
    QString formattedPrice() const { return textForKey(QStringLiteral("formattedPrice")); }
    QString viewUrl() const { return textForKey(QStringLiteral("trackViewUrl")); }
    QString artistViewUrl() const { return textForKey(QStringLiteral("artistViewUrl")); }
    double fileSizeBytes() const { return doubleForKey(QStringLiteral("fileSizeBytes")); }
    QString priceCurrency() const { return textForKey(QStringLiteral("currency")); }

    virtual QString artworkUrl(bool large) const;
    virtual QStringList genres() const;
    virtual QImage artwork(bool large) const;         // null when there is none
    virtual std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> dcElements() const;
    virtual bool hasThumbnail() const;
    // Null when there is none; stopCheck, when set, cancels the download.
    virtual QImage thumbnail(const std::function<bool()>& stopCheck = {}) const;

protected:
    std::optional<QString> p_identity() const override;
    // The number under key (or the text's leading number) by the price
    // pattern, a blank and the currency.
    QString p_priceString(const QString& key) const;
};

using ZNTiTunesItemRef = std::shared_ptr<ZNTiTunesItem>;

} // namespace ZNTiTunesLib
