#pragma once
// ZNTAWSItem: one product of a product-advertising answer, read from an
// "Item" element of an item search or look-up. The result page builds one
// from each "Item"; the look-ups hand one to their callers; the MediaWiki
// records derive from it (built from dictionaries, they read the same keys).
//
// What is read (element names as the service writes them, letter case
// ignored in the store). Every value stored is a text, in one flat key
// space: a later element of a name replaces the earlier value.
//   <Item>/<x> with text           under "x" ("ASIN", "DetailPageURL", ...)
//   ItemLinks/ItemLink             a link per child from its "URL" on, the
//                                  "Description" seen so far as its label
//                                  (URL before Description: two links, the
//                                  first unlabelled)
//   ItemAttributes/<x> with text   under "x"; every "Author" also in order
//                                  into authors() ("Author" keeps the last)
//   ItemAttributes/Languages       each Language's first "Name", no repeats
//   ItemAttributes/ListPrice/<x>   under "x" ("Amount", "CurrencyCode",
//                                  "FormattedPrice")
//   Small/Medium/LargeImage        a picture entry (size 1, 2, 3) with "URL",
//                                  "Width" and "Height" ("75 pixels": the
//                                  text, a blank and the "Units" attribute)
//   EditorialReviews               "summary": per review its Source in upper
//                                  case, then its Content, as lines ("\n")
//   anything else                  skipped with its content (offers too)
// Another element, or an "Item" without children, leaves the record empty;
// from a JSON item nothing is read at all.
//
// Accessors never fail: an absent value is "", 0, false, none or an empty
// list. Two records are equal when they are of one class and their uid()s
// are (letter case ignored); uid(), hasImages() and imageUrl() are virtual
// so a subclass is compared and pictured by its own values.
// image() and cover() download and block (up to 30 seconds a request):
// worker threads only. Built once, then read; one thread at a time.

#include "core/Pair.h"
#include "core/ZNTDataReference.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace ZNTAWSLib {

class ZNTAWSItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    // One picture element as read: its size (imageSizes: 1 small, 2 medium,
    // 3 large) and its "URL", "Width" and "Height" as far as given.
    struct Image {
        qint64 size = 0;
        Dictionary properties;
    };

    static constexpr qint64 kPictureTimeout = 30;  // seconds

    ZNTAWSItem() = default;
    explicit ZNTAWSItem(const Dictionary& data) : ZNTWSObject(data) {} // shared; the lists stay empty
    explicit ZNTAWSItem(const JsonItem& item);                          // reads nothing: an empty record
    explicit ZNTAWSItem(const ZNTMetadataLib::XmlNodeRef& element);     // an "Item" element

    virtual QString uid() const;                   // "ASIN"
    virtual QString title() const;                 // "Title"
    virtual bool exists() const;                   // uid() is not empty
    virtual QString detailPage() const;            // "DetailPageURL"
    // The record's own list (not a copy): a change to it changes the record.
    virtual QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>>& availableLinks();
    const QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>>& availableLinks() const { return mmLinks; }
    virtual bool hasImages() const;
    // The picture of that size (imageSizes), downloaded; null when the
    // record has none of that size or the download gives none.
    virtual QImage image(qint64 size) const;
    // The "URL" of the first picture of that size; no other size is tried.
    virtual QString imageUrl(qint64 size) const;
    // ("ASIN", uid()) always, then ("EISBN"|"ISBN"|"EAN"|"SKU"|"UPC", value)
    // in that order for each value that is not empty.
    virtual QList<Pair> identifiers() const;
    virtual QString category() const;              // "Genre"
    virtual QString audience() const;              // "AudienceRating"
    virtual QString author() const;                // "Author": the last one given
    virtual QStringList authors() const;           // every "Author" in order; else author() alone
    virtual std::optional<ZNTEBookLib::PublicationDate> publicationDate() const; // "PublicationDate"
    virtual QString publisher() const;             // "Publisher"
    // The record's own list (not a copy), without repeats.
    virtual QStringList& languages();
    const QStringList& languages() const { return mmLanguages; }
    virtual qint64 numberOfPages() const;          // "NumberOfPages"
    virtual QString summary() const;               // "summary", markup as the service sent it
    // The large picture, else the medium one, else the small one (the
    // first with a URL), downloaded; null when there is none. stopCheck,
    // when set, cancels the download.
    virtual QImage cover(const std::function<bool()>& stopCheck = {}) const;
    virtual QString type() const;                  // "Binding"
    virtual bool adultsOnly() const;               // "IsAdultProduct"
    // "FormattedPrice" with the currency word after the amount: two words
    // whose first is not a number change places ("EUR 12,34" gives
    // "12,34 EUR"); anything else ("$12.34", "0,00 EUR") as given.
    virtual QString priceFormatted() const;
    // "Amount" in the currency's major unit: the service gives minor units
    // (1234 USD is 12.34; 1234 JPY is 1234; 1234 KWD is 1.234).
    virtual double price() const;
    virtual QString priceCurrency() const;         // "CurrencyCode"

    const QList<Image>& images() const { return mmImages; }

    // The stored values, one "key: value" line each ("Detail Page: " for
    // "DetailPageURL"), then a rule, "Links", a rule, and "label=URL" per link.
    QString objectDescription() const override;

protected:
    std::optional<QString> p_identity() const override;
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& node) override;
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    void pp_parseLinks(const ZNTMetadataLib::XmlNodeRef& links);
    void pp_parseAttributes(const ZNTMetadataLib::XmlNodeRef& attributes);
    void pp_parseImage(const ZNTMetadataLib::XmlNodeRef& image, qint64 size);
    void pp_parseLanguages(const ZNTMetadataLib::XmlNodeRef& languages);
    void pp_parseReviews(const ZNTMetadataLib::XmlNodeRef& reviews);
    void pp_parsePrice(const ZNTMetadataLib::XmlNodeRef& price);

    QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> mmLinks;
    QList<Image> mmImages;
    QStringList mmLanguages;
    QStringList mmAuthors;
};

using ZNTAWSItemRef = std::shared_ptr<ZNTAWSItem>;

} // namespace ZNTAWSLib
