#pragma once
// ZNTGoogleBook: one volume of the Google Books volumes service, a service
// record holding the volume's JSON object as the service sent it, with
// typed accessors over the members the program reads, its covers and
// thumbnails, its prices, its EPUB/PDF availability and its Dublin Core set.
//
// A volume is valid when its "kind" is "books#volume" (any letter case) and
// its "id" is not empty; only then are its "volumeInfo" members read
// (through mVolumeInfo, which shares that dictionary with the volume). An
// invalid volume reads "", 0, false, empty lists and no pictures, but its
// own members ("id", "etag", "saleInfo", "accessInfo") still read.
//
// Accessors never fail: a missing member, or one of another JSON kind,
// reads as its empty value ("authors" given as one text counts as one
// author). Texts come as sent: a "description" keeps its markup.
// Two volumes are equal when their ids are equal exactly: the service's
// ids differ by letter case ("AbC12" and "abc12" are two volumes).
//
// Pictures: cover() and thumbnail() download through imageFromUrl with a
// time-out of 10 seconds each, blocking (workers only); cover() fetches at
// most one picture, thumbnail() at most two; nothing to fetch or a failed
// download gives a null picture. stopCheck, when set, cancels a download.
// Built once, then read; shared by reference; one thread at a time.

#include "core/Pair.h"
#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <functional>
#include <memory>

namespace ZNTGoogleBooksLib {

class ZNTGoogleBook : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    // The size argument of cover(), coverUrl() and thumbnailUrl(); cover()
    // takes 0 for the largest link present.
    enum imageSizes : qint64 { small = 1, medium = 2, large = 3, extraLarge = 4 };
    static constexpr qint64 kPictureTimeoutSeconds = 10;

    explicit ZNTGoogleBook(const Dictionary& data);   // shared
    explicit ZNTGoogleBook(const JsonItem& item);     // copied
    explicit ZNTGoogleBook(JsonItem&& item);          // handed over when the item is its tree's sole owner

    bool isValid() const override;
    // Lines "Label:value" joined by "\n" (see the source for the order).
    QString objectDescription() const override;

    // The volume's own members.
    QString id() const;
    QString kind() const;
    QString eTag() const;
    QString selfLink() const;

    // (type, identifier) texts of "industryIdentifiers", in order; an
    // "OTHER" type (any case) splits its identifier at ":" into (first,
    // second) and gives nothing without a ":"; entries with an empty type or
    // identifier are dropped.
    QList<Pair> identifiers() const;
    QStringList authors() const;

    // "small", "medium", "large", "extraLarge" for 1 to 4; "" otherwise.
    QString coverUrl(qint64 size) const;
    // "smallThumbnail", "thumbnail" for 1, 2; "" otherwise.
    QString thumbnailUrl(qint64 size) const;
    bool hasCover() const;
    bool hasThumbnail() const;
    // The link of size, or for 0 the largest link present; never a thumbnail.
    QImage cover(qint64 size, const std::function<bool()>& stopCheck = {}) const;
    // "thumbnail", then "smallThumbnail" when that gives no picture.
    QImage thumbnail(const std::function<bool()>& stopCheck = {}) const;

    // A new set: title, creators, publisher, date, language, description,
    // "type|value" identifiers then "Google ID|<id>", subject, and the types
    // "EPUB" and "PDF" when available.
    std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> dcElements() const;

    QString linkToInfo() const;
    QString linkToPreview() const;
    QString linkToCanonicalVolume() const;
    bool isEPUBAvailable() const;
    bool isPDFAvailable() const;
    // "12.50 EUR": the amount with two decimals and the system's decimal
    // separator, a blank and the currency code (the blank stays without
    // one); "" without the price or for an amount of 0.
    QString priceList() const;
    QString priceRetail() const;

    // The volume information.
    QString publisher() const;
    QString title() const;
    QString language() const;
    QString synopsis() const;
    QString publishedDate() const;                    // as sent
    QString subTitle() const;
    QString category() const;
    qint64 numberOfPages() const;
    QString printType() const;
    double rating() const;
    qint64 ratingCount() const;
    QString contentVersion() const;

protected:
    std::optional<QString> p_identity() const override;

private:
    void p_init();
    QString p_linkForImage(const QString& name) const;
    bool p_checkFormatAvail(const QString& format) const;
    QString p_getPrice(const QString& name) const;

    std::shared_ptr<ZNTWebServicesCoreLib::ZNTWSObject> mVolumeInfo; // never null
};

using ZNTGoogleBookRef = std::shared_ptr<ZNTGoogleBook>;

} // namespace ZNTGoogleBooksLib
