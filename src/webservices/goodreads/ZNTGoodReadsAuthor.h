#pragma once
// ZNTGoodReadsAuthor: one author of a GoodReads answer (an "author"
// element): name, biography, dates and home town as the service writes
// them, works count, gender, a one-line summary and a readable description.
// An "id" attribute of the element, when not empty, is the identifier
// (over an "id" child). Child elements holding further elements are not
// read. The contributor conversions take summary() as a single line and
// biography() with line ends for the service's "<br />"; other markup stays.
// See ZNTGoodReadsQueryResultItem for building, validity and threads.

#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

namespace ZNTGoodReadsLib {

class ZNTGoodReadsAuthor;
using ZNTGoodReadsAuthorRef = std::shared_ptr<ZNTGoodReadsAuthor>;

class ZNTGoodReadsAuthor : public ZNTGoodReadsQueryResultItem {
public:
    ZNTGoodReadsAuthor() = default;
    explicit ZNTGoodReadsAuthor(const Dictionary& data) : ZNTGoodReadsQueryResultItem(data) {} // shared

    // From an "author" element; another name: a record without a store.
    static ZNTGoodReadsAuthorRef create(const ZNTMetadataLib::XmlNodeRef& element);

    QString name() const;                          // "name"
    QString biography() const;                     // "about", "<br />" as line ends
    QString birthDate() const;                     // "born_at" as written
    QString deathDate() const;                     // "died_at" as written
    QString hometown() const;                      // "hometown"
    qint64 worksCount() const;                     // "works_count"
    QString gender() const;                        // "gender"
    // "<name>, <gender>", then "(<details>)" when there are any: the home
    // town, and the birth date with " - <death date>" when both are known
    // (no death date without a birth date). "Ann Lee, female(Leeds, 1900 - 1980)".
    QString summary() const;
    QString objectDescription() const override;
};

} // namespace ZNTGoodReadsLib
