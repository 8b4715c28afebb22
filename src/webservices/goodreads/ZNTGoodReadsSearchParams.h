#pragma once
// ZNTGoodReadsSearchParams: what a GoodReads search looks for (a title,
// author names, ISBNs, a rating) and the request it makes of it. query()
// gives the path and query after the service's host, with the key marker
// (ZNTWebServiceUtilities::kApiKeyMarker) where the session's key goes;
// the session puts its host in front and the key only into the copy it
// sends. Every value is encoded where it enters ("&", "#", "$" and "%" of
// a title never split or change the request):
//   "search_index"  /search.xml?key=$api_key&q=<title&authors&isbns>: the
//                   title, the authors joined by " and ", the ISBNs joined
//                   by " and ", the present ones joined by "&", encoded as
//                   one value, blanks as "+"
//   "book_title"    /book/title.xml?author=<authors>&key=$api_key&title=<title>&rating=<n>:
//                   the title and the authors (each title-cased, written
//                   back into authors(), joined by " and ") encoded, blanks
//                   as "+"; "author=..." left out without authors,
//                   "&rating=..." unless the rating is above 0; "" without
//                   a title (nothing to ask)
//   any other kind  the bare "q=..." value of "search_index"
// Kinds are matched without regard to letter case. One thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <QStringList>

namespace ZNTGoodReadsLib {

class ZNTGoodReadsSearchParams : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    static constexpr QLatin1String kSearchIndex{"search_index"};
    static constexpr QLatin1String kBookTitle{"book_title"};

    ZNTGoodReadsSearchParams() = default;

    QString title() const;                         // "title"; "" when never set
    void setTitle(const QString& title);
    qint64 rating() const;                         // "rating"; 0 when never set
    void setRating(qint64 rating);

    // The parameters' own lists: a change through them is a change here.
    QStringList& authors() { return mmauthors; }
    const QStringList& authors() const { return mmauthors; }
    QStringList& isbns() { return mmISBN; }
    const QStringList& isbns() const { return mmISBN; }
    // The non-empty names of names, in order, in place of the list.
    void setAuthors(const QStringList& names);
    void setIsbns(const QStringList& isbns);

    // The request for kind (see above). Not const: "book_title" title-cases
    // the stored author names.
    QString query(const QString& kind);

private:
    QString pp_searchValue() const;                // "q=..." of "search_index"

    QStringList mmauthors;
    QStringList mmISBN;
};

} // namespace ZNTGoodReadsLib
