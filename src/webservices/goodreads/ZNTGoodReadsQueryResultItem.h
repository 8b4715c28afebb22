#pragma once
// ZNTGoodReadsQueryResultItem: a record of a GoodReads answer, and the base
// of the typed ones (book, author, work, series, series work). It reads
// what they all carry: the identifier, the average rating, the rating and
// review counts, the page links and the picture links by size.
//
// Building from an element (create, and each subclass's create): the
// element's children are walked by the web-service core's walk (a child
// holding text or CDATA becomes a property under its name; a child holding
// elements goes to p_parseXmlNotTextNode, which the typed records override
// to read nested records). The element's own name and attributes are not
// kept here. No element gives an empty record; an element without children
// a record without properties. The typed records read only an element of
// their own name (letter case ignored); any other gives a record without a
// store (not valid, every accessor neutral).
//
// createWithNode chooses the class from the element's name, the rule every
// GoodReads answer is read by:
//   author               ZNTGoodReadsAuthor
//   book, best_book      ZNTGoodReadsBook
//   work                 ZNTGoodReadsWork
//   series_work          ZNTGoodReadsSeriesWork
//   series               ZNTGoodReadsSeries
//   anything else        ZNTGoodReadsQueryResultItem
//
// Accessors never fail: a missing or unreadable value is "", 0 or 0.0.
// Valid: a store and a non-empty identifier. Two records of one class are
// equal when their identifiers are (letter case ignored).
// Built once by the thread reading the answer, then only read; shared by
// reference. image() downloads: worker threads only.

#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QImage>
#include <functional>
#include <memory>

namespace ZNTGoodReadsLib {

class ZNTGoodReadsQueryResultItem;
using ZNTGoodReadsQueryResultItemRef = std::shared_ptr<ZNTGoodReadsQueryResultItem>;

class ZNTGoodReadsQueryResultItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    using imageSizes = ZNTWebServiceUtilities::imageSizes;
    // No particular size: the largest picture there is.
    static constexpr imageSizes kLargestImage{0};
    // The time-out of a picture's download, in seconds.
    static constexpr qint64 kImageTimeout = 10;

    ZNTGoodReadsQueryResultItem() = default;
    explicit ZNTGoodReadsQueryResultItem(const Dictionary& data) : ZNTWSObject(data) {} // shared

    // A plain record from the element's children (none: an empty record).
    static ZNTGoodReadsQueryResultItemRef create(const ZNTMetadataLib::XmlNodeRef& element);
    // A new record of the class the element's name selects; none for none.
    static ZNTGoodReadsQueryResultItemRef createWithNode(const ZNTMetadataLib::XmlNodeRef& element);

    bool isValid() const override;                 // a store and an identifier
    QString objectDescription() const override;

    QString uid() const;                           // "id"
    double rating() const;                         // "average_rating"
    qint64 ratingsCount() const;                   // "ratings_count"
    qint64 textReviewsCount() const;               // "text_reviews_count"
    QString url() const;                           // "url"
    QString linkURL() const;                       // "link"
    // Size small, medium, large: that link alone ("small_image_url",
    // "image_url", "large_image_url"); any other size: the first of large,
    // medium, small that is not empty.
    QString imageURL(imageSizes size) const;
    // The picture at imageURL(size) within kImageTimeout; null without a
    // link, for the service's placeholder (a link holding "nophoto", which
    // is never fetched) and for any failure. Blocks: workers only;
    // stopCheck, when set, cancels the download.
    QImage image(imageSizes size, const std::function<bool()>& stopCheck = {}) const;
    bool hasImage() const;                         // a link of any size, "nophoto" too

protected:
    // Reads element's children into this record when element's name is one
    // of names (any letter case; no names: any element). Another name
    // leaves the record without a store; no element leaves it empty.
    void p_readElement(const ZNTMetadataLib::XmlNodeRef& element, std::initializer_list<QLatin1String> names);
    std::optional<QString> p_identity() const override;

    // Whether element's name is name, letter case ignored.
    static bool p_isNamed(const ZNTMetadataLib::XmlNodeRef& element, QLatin1String name);
    // The record's lines joined by line ends, for objectDescription.
    static QString p_joinedLines(const QStringList& lines);
    // The heading of a nested block: "=" * 18, heading, "=" * 18.
    static QStringList p_heading(const QString& heading);
};

} // namespace ZNTGoodReadsLib
