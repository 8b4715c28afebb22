#pragma once
// ZNTIEEEXPloreQueryResultItem: one article of an IEEE Xplore answer. Its
// properties are the article's members as sent: from JSON the article's
// object itself (shared with the page), from XML the "article" element read
// into the same shape, so every accessor reads both alike:
//   members with text     under their names ("article_number", "title", ...)
//   "authors"             {"authors": [{"author_order": n, "full_name": ...}, ...]}
//                         (XML: each "author" child's text elements)
//   "index_terms"         {"<group>": {"terms": [...]}, ...} for the groups
//                         ieee_terms, author_terms, controlledterms and
//                         uncontrolledterms (XML: each "term" child with text;
//                         an empty one is skipped and the article read on)
//
// Accessors read the store on every call and never fail: a missing member
// is "", 0, none or an empty list. Texts and terms come as sent.
//   authors       the "full_name" of each author dictionary, ordered by
//                 "author_order" (a stable sort: equal orders keep the
//                 answer's order; entries without an order of 1 or more
//                 come last, in the answer's order); empty names left out
//   keywords      the author terms, then the IEEE terms (ieeeKeywords)
//   identifiers   ("ieee_id", uid), ("DOI", doi) even when empty, then
//                 ("issn", v) and ("isbn", v) when not empty; none for a
//                 record without an article number
//   type          the kind of publication the content type names (the first
//                 of journals 1, conferences 2, standards 5, early 6,
//                 books 3, courses 4 found in it, any case; 0 for none)
//   source        "Conference <location>[, <dates>]" for a conference,
//                 "Standard <number>[ (<status>)]" for a standard, else the
//                 first of the HTML, PDF and abstract links that is not empty
//   pubblicationDate  ieeeDateToDate of "publication_date"
// A record is valid when it has an article number; two are equal when
// their article numbers are. objectDescription: 18 lines "Label:value",
// one more per identifier, and the abstract between two rules when there
// is one. Built once, then read; one thread at a time.

#include "core/Pair.h"
#include "webservices/core/ZNTWSObject.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreLib.h"

#include <memory>

namespace ZNTIEEEXPloreLib {

class ZNTIEEEXPloreQueryResultItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    explicit ZNTIEEEXPloreQueryResultItem(const Dictionary& data);   // shared
    explicit ZNTIEEEXPloreQueryResultItem(const JsonItem& item);     // copied
    // An "article" element; any other node gives a record with nothing in it.
    explicit ZNTIEEEXPloreQueryResultItem(const ZNTMetadataLib::XmlNodeRef& node);

    bool isValid() const override;                 // an article number
    QString objectDescription() const override;

    virtual QString uid() const { return textForKey(QStringLiteral("article_number")); }
    virtual QString publisher() const { return textForKey(QStringLiteral("publisher")); }
    virtual QList<Pair> identifiers() const;
    virtual QString doi() const { return textForKey(QStringLiteral("doi")); }
    virtual QString synopsis() const { return textForKey(QStringLiteral("abstract")); }
    virtual QString title() const { return textForKey(QStringLiteral("title")); }
    virtual QString ownerCollection() const { return textForKey(QStringLiteral("publication_title")); }
    virtual qint64 rank() const { return integerForKey(QStringLiteral("rank")); }
    virtual QString ownerCollectionUID() const { return textForKey(QStringLiteral("publication_number")); }
    virtual QString accessType() const;
    virtual QStringList keywords() const;
    virtual QString url() const { return textForKey(QStringLiteral("abstract_url")); }
    virtual QString pdfUrl() const { return textForKey(QStringLiteral("pdf_url")); }
    virtual QString htmlUrl() const { return textForKey(QStringLiteral("html_url")); }
    virtual qint64 issue() const { return integerForKey(QStringLiteral("issue")); }
    virtual QString volume() const { return textForKey(QStringLiteral("volume")); }
    virtual QStringList ieeeKeywords() const;
    virtual qint64 pageStart() const { return integerForKey(QStringLiteral("start_page")); }
    virtual qint64 pageEnd() const { return integerForKey(QStringLiteral("end_page")); }
    virtual QStringList authors() const;
    virtual qint64 countOfCitationsInPapers() const { return integerForKey(QStringLiteral("citing_paper_count")); }
    virtual qint64 countOfCitationsInPatents() const { return integerForKey(QStringLiteral("citing_patent_count")); }
    virtual ieeeContentsTypes type() const;
    virtual QString typeAsString() const { return textForKey(QStringLiteral("content_type")); }
    virtual QString conferenceDate() const { return textForKey(QStringLiteral("conference_dates")); }
    virtual QString conferenceLocation() const { return textForKey(QStringLiteral("conference_location")); }
    virtual QString standardNumber() const { return textForKey(QStringLiteral("standard_number")); }
    virtual QString standardStatus() const { return textForKey(QStringLiteral("standard_status")); }
    virtual QString source() const;
    virtual std::optional<ZNTEBookLib::PublicationDate> pubblicationDate() const;
    virtual QString rawPubblicationDate() const { return textForKey(QStringLiteral("publication_date")); }

protected:
    std::optional<QString> p_identity() const override;
    // "authors" and "index_terms" of an XML article; other elements ignored.
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    static QStringList pp_parseTerms(const ZNTMetadataLib::XmlNodeRef& group);
    QStringList pp_getListOfTerms(const QString& group) const;
    QList<Dictionary> pp_getOrderedListOfAuthors() const;
};

using ZNTIEEEXPloreQueryResultItemRef = std::shared_ptr<ZNTIEEEXPloreQueryResultItem>;

} // namespace ZNTIEEEXPloreLib
