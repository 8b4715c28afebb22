#pragma once
// ZNTDOINegotiationItem: what the DOI resolver said of one DOI. A CSL-JSON
// answer becomes a record whose properties are the members of the JSON
// object as sent (nested objects as dictionaries, arrays as lists); an
// RDF/XML answer or a formatted reference becomes a record that holds only
// the answer's text. Every form keeps its text under "rawData": the JSON as
// the item writes it, the XML as the node writes it, a text as given.
//
// Accessors read the store on every call and never fail: a missing or
// unreadable member is "", 0, none or an empty list.
//   title "title", publisher "publisher", doi "DOI", type "type" (the CSL
//   item type), issue "issue", volume "volume", ownerCollection
//   "container-title", url "URL", pageRange "page", referenceCount
//   "reference-count", score "score"
//   pubblicationDate, creationDate   the first date of "date-parts" in
//                                    "published-print" / "created", at the
//                                    precision given (year, month or day)
//   authors        "given" and "family" of each "author" entry joined by one
//                  blank (either alone when the other is missing); an entry
//                  with neither adds nothing
//   identifiers    ("doi", DOI) when there is one, then ("ISSN", v) for each
//                  element of "ISSN", then ("ISBN", v) for each of "ISBN"
//   category       the "subject" elements joined by ","
//   source         container title, volume, "(issue)", "pp." and pages,
//                  joined by blanks; empty without a container title
// Two records are equal when their DOIs are, letter case aside.
// Built once, then read; shared by reference; one thread at a time.

#include "core/Pair.h"
#include "webservices/core/ZNTWSObject.h"

#include <memory>
#include <optional>

namespace ZNTDOINegotiationLib {

class ZNTDOINegotiationItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    static constexpr QLatin1String kRawDataKey{"rawData"};

    explicit ZNTDOINegotiationItem(const Dictionary& data);            // shared; no "rawData"
    explicit ZNTDOINegotiationItem(const JsonItem& item);              // copied
    explicit ZNTDOINegotiationItem(JsonItem&& item);                   // handed over when sole owner
    explicit ZNTDOINegotiationItem(const ZNTMetadataLib::XmlNodeRef& node); // its text only
    explicit ZNTDOINegotiationItem(const QString& text);               // the text only

    // "Title: ..." lines joined by "\n"; the raw text when there is no title.
    QString objectDescription() const override;

    QString title() const { return textForKey(QStringLiteral("title")); }
    QString publisher() const { return textForKey(QStringLiteral("publisher")); }
    QString doi() const { return textForKey(QStringLiteral("DOI")); }
    QString type() const { return textForKey(QStringLiteral("type")); }
    QString issue() const { return textForKey(QStringLiteral("issue")); }
    QString volume() const { return textForKey(QStringLiteral("volume")); }
    QString ownerCollection() const { return textForKey(QStringLiteral("container-title")); }
    QString url() const { return textForKey(QStringLiteral("URL")); }
    QString pageRange() const { return textForKey(QStringLiteral("page")); }
    qint64 referenceCount() const { return integerForKey(QStringLiteral("reference-count")); }
    double score() const { return doubleForKey(QStringLiteral("score")); }
    std::optional<ZNTEBookLib::PublicationDate> pubblicationDate() const;
    std::optional<ZNTEBookLib::PublicationDate> creationDate() const;

    virtual QString rawData() const;
    virtual QStringList authors() const;
    virtual QList<Pair> identifiers() const;
    virtual QString category() const;
    virtual QString source() const;

protected:
    std::optional<QString> p_identity() const override;
    // The first date of "date-parts" in the dictionary under key.
    std::optional<ZNTEBookLib::PublicationDate> p_dateFromDateParts(const QString& key) const;

private:
    ZNTDOINegotiationItem(const QString& json, JsonItem&& item); // item's text, taken before the tree
};

using ZNTDOINegotiationItemRef = std::shared_ptr<ZNTDOINegotiationItem>;

} // namespace ZNTDOINegotiationLib
