#pragma once
// ZNTOpenLibraryQueryResultItem: one document ("docs" element) of an
// OpenLibrary search answer: a service record whose fields stay under the
// service's keys, with a typed accessor for each field the program knows,
// its identifiers as (kind, value) pairs, a description, equality by
// "key" (letter case ignored) and three pictures.
//
// Accessors never fail and read afresh at each call: an absent key reads
// "", 0, false or an empty list. A list accessor takes each element as
// text (a number as its digits) and stops at the first element that has
// none (a nested list or object, a JSON null); a value that is no list
// gives an empty list. Texts come as sent, markup included.
//
// Pictures (cover, coverEdition, authorImage) come from the covers service
// at the configured covers base (ZNTOpenLibraryLib::coversAddress), through
// imageFromUrl with a time-out of 10 seconds, blocking: workers only.
// Nothing to ask for (no cover id, no key) sends nothing; any failure gives
// a null picture. stopCheck, when set, cancels the download.
// Built once, then read; shared by reference; one thread at a time.

#include "core/Pair.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <functional>
#include <memory>

namespace ZNTOpenLibraryLib {

class ZNTOpenLibraryQueryResultItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    static constexpr qint64 kPictureTimeoutSeconds = 10;

    explicit ZNTOpenLibraryQueryResultItem(const Dictionary& data);  // shared
    explicit ZNTOpenLibraryQueryResultItem(const JsonItem& item);    // copied

    // 21 lines "Label:value" joined by "\n", the identifiers (a tab, the
    // kind, ":" and the value) after "Other IDs:".
    QString objectDescription() const override;

    QString key() const;                      // "key"
    QString title() const;                    // "title"
    QString subTitle() const;                 // "subtitle"
    bool hasFullText() const;                 // "has_fulltext"
    QString coverID() const;                  // "cover_i"
    QStringList authors() const;              // "author_name"
    QStringList authorsOLID() const;          // "author_key"
    bool publicScan() const;                  // "public_scan_b"
    qint64 numberOfEditions() const;          // "edition_count"
    qint64 firstYearOfPubblication() const;   // "first_publish_year"
    QStringList subjects() const;             // "subject"
    QStringList languages() const;            // "language"
    QStringList publishers() const;           // "publisher"
    QString type() const;                     // "type"
    QStringList contributors() const;         // "contributor"
    qint64 numberOfEBooks() const;            // "ebook_count_i"
    QStringList publishersPlaces() const;     // "publish_place"
    QStringList persons() const;              // "person"
    QString coverEditionID() const;           // "cover_edition_key"
    QStringList places() const;               // "place"
    QStringList times() const;                // "time"
    QList<qint64> yearsOfPubblication() const; // "publish_year", ascending, repeats kept
    QStringList editionsOLID() const;         // "edition_key"
    QStringList isbnIDs() const;              // "isbn"
    QStringList oclcIDs() const;              // "oclc"
    QStringList lccnIDs() const;              // "lccn"
    QStringList goodReadsIDs() const;         // "id_goodreads"
    QStringList libraryThingsIDs() const;     // "id_librarything"
    // Every value of "oclc", "isbn", "lccn", "id_goodreads",
    // "id_librarything", in that order of kinds, each kind in the
    // service's order.
    QList<Pair> identifiers() const;

    // The cover by "cover_i" (kind "id"), the cover edition's by
    // "cover_edition_key" (kind "olid"), an author's picture by its key
    // (kind "olid"); size 1 small, 2 medium, 3 large, any other medium.
    QImage cover(qint64 size, const std::function<bool()>& stopCheck = {}) const;
    QImage coverEdition(qint64 size, const std::function<bool()>& stopCheck = {}) const;
    QImage authorImage(const QString& authorKey, qint64 size, const std::function<bool()>& stopCheck = {}) const;

protected:
    std::optional<QString> p_identity() const override;

private:
    // The texts of the list's leading elements that read as text (see above).
    QStringList pp_stringsForKey(const QString& key) const;
};

using ZNTOpenLibraryQueryResultItemRef = std::shared_ptr<ZNTOpenLibraryQueryResultItem>;

} // namespace ZNTOpenLibraryLib
