#pragma once
// ZNTGoodReadsWork: one GoodReads work (a "work" element): the title that
// groups the editions, with its best book (a full ZNTGoodReadsBook read
// from the nested "best_book", the last one when there are several), the
// counts of books, reviews and rating points, the original publication
// date, the media type, the original title and the rating distribution.
// Other nested elements are not read. See ZNTGoodReadsQueryResultItem for
// building, validity and threads.

#include "core/Pair.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

#include <optional>

namespace ZNTGoodReadsLib {

class ZNTGoodReadsBook;
class ZNTGoodReadsWork;
using ZNTGoodReadsWorkRef = std::shared_ptr<ZNTGoodReadsWork>;

class ZNTGoodReadsWork : public ZNTGoodReadsQueryResultItem {
public:
    ZNTGoodReadsWork() = default;
    explicit ZNTGoodReadsWork(const Dictionary& data) : ZNTGoodReadsQueryResultItem(data) {} // shared

    // From a "work" element; another name: a record without a store.
    static ZNTGoodReadsWorkRef create(const ZNTMetadataLib::XmlNodeRef& element);

    std::shared_ptr<ZNTGoodReadsBook> bestBook() const; // "best_book"; none when there is none
    qint64 booksCount() const;                          // "books_count"
    // "original_publication_year", "_month", "_day" at the precision they
    // give; none without a year (see dateOfParts).
    std::optional<ZNTEBookLib::PublicationDate> originalPublicationDate() const;
    qint64 reviewsCount() const;                        // "reviews_count"
    QString type() const;                               // "media_type"
    qint64 ratingsSum() const;                          // "ratings_sum"
    // "rating_dist" split at every "|" (empty entries too), each entry as
    // (text before its first ":", text between the first and second ":"),
    // texts as written: "5:10|4:3" gives (5, 10), (4, 3). Empty without one.
    QList<Pair> ratingsStatistics() const;
    // "best_book_id", else the best book's identifier, else "".
    QString bestBookUID() const;
    QString originalTitle() const;                      // "original_title"
    QString objectDescription() const override;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
};

} // namespace ZNTGoodReadsLib
