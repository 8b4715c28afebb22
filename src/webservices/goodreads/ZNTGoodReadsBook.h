#pragma once
// ZNTGoodReadsBook: one edition as GoodReads describes it (a "book"
// element, or a work's "best_book"): titles, publisher, publication date,
// language and country, identifiers, pages, format and edition, e-book
// flag, synopsis, its authors, its work, the series works it belongs to,
// up to six categories from its most popular shelves, and the service's
// review widget, alone or as a whole page.
//
// Nested elements read: "work" (one work), "authors" (the valid authors in
// it), "series_works" (the valid series works in it), "popular_shelves"
// (the categories: each shelf's name filed under its count, truncated to an
// integer, a later shelf of the same count replacing the earlier; then from
// the highest count down, names holding "own" or "read" in any letter case
// passed over, at most six; no shelves: no categories). The records are
// kept in the store under the element names.
//
// Accessors never fail; lists are new on each call and never none. A book
// without an identifier is not valid: its text accessors still answer, but
// it gives no authors, series works or work. The conversions to library
// books rely on identifiers() beginning with ("id_goodreads", id) and on
// publicationDate() being none when the service gives no year.
// See ZNTGoodReadsQueryResultItem for building and threads.

#include "core/Pair.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

#include <optional>

namespace ZNTGoodReadsLib {

class ZNTGoodReadsAuthor;
class ZNTGoodReadsSeriesWork;
class ZNTGoodReadsWork;
class ZNTGoodReadsBook;
using ZNTGoodReadsBookRef = std::shared_ptr<ZNTGoodReadsBook>;

class ZNTGoodReadsBook : public ZNTGoodReadsQueryResultItem {
public:
    static constexpr int kMaxCategories = 6;

    ZNTGoodReadsBook() = default;
    explicit ZNTGoodReadsBook(const Dictionary& data) : ZNTGoodReadsQueryResultItem(data) {} // shared

    // From a "book" or "best_book" element; another name: a book without a store.
    static ZNTGoodReadsBookRef create(const ZNTMetadataLib::XmlNodeRef& element);

    QString title() const;                         // "title"
    QString publisher() const;                     // "publisher"
    // "publication_year", "_month", "_day" at the precision they give;
    // none without a year (see dateOfParts).
    std::optional<ZNTEBookLib::PublicationDate> publicationDate() const;
    QString language() const;                      // "language_code"
    bool isEBook() const;                          // "is_ebook"
    QString synopsis() const;                      // "description", "<br />" as line ends
    QString countryCode() const;                   // "country_code"
    // ("id_goodreads", id) always, then for each non-empty value, in this
    // order: ("isbn", isbn), ("isbn", isbn13), ("Amazon ID", asin),
    // ("asin", kindle_asin), ("marketplace_id", marketplace_id).
    QList<Pair> identifiers() const;
    qint64 numberOfPages() const;                  // "num_pages"
    QString format() const;                        // "format"
    QString editionInfo() const;                   // "edition_information"
    QList<std::shared_ptr<ZNTGoodReadsAuthor>> authors() const;
    QStringList authorNames() const;               // each author's name, in order
    std::shared_ptr<ZNTGoodReadsWork> associatedWork() const;
    QString originalTitle() const;                 // "title_without_series", else title()
    QString reviewsWidget() const;                 // "reviews_widget", as sent
    // A whole HTML page: the title, escaped, as its title; the widget, as
    // sent, as its body. "" without a widget. Service markup: a view that
    // shows it cleans it first.
    QString reviewsWidgetAsHTML() const;
    QList<std::shared_ptr<ZNTGoodReadsSeriesWork>> seriesWorks() const;
    QStringList category() const;                  // most popular first
    QString objectDescription() const override;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    void pp_parseShelves(const ZNTMetadataLib::XmlNodeRef& shelves);
};

} // namespace ZNTGoodReadsLib
