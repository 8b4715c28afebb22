#pragma once
// What the IEEE Xplore client's classes share: the kinds of identifier a
// search can be made by, the kinds of publication (the enumeration lives in
// base, whose book-type mapping reads it), and the reading of the service's
// publication dates. Pure functions: any thread.

#include "base/AppLocalization.h"
#include "ebook/record/PublicationDate.h"

#include <QString>
#include <optional>

namespace ZNTIEEEXPloreLib {

// The identifier kinds of a search, with the query parameter each fills.
enum class ieeeidentifierTypes : qint64 {
    none = 0,
    isbn = 1,            // "isbn"
    issn = 2,            // "issn"
    articleNumber = 3,   // "article_number", digits only
    doi = 4,             // "doi"
};

// The service's publication date ("Jan. 2016", "12-14 Sept. 2014",
// "Dec. 2014 - Jan. 2015") as a date at the precision it gives: a year, or
// a month when a month word is there (the day numbers are not read). The
// text is taken word by word (at blanks, "-" and ","); a word of four digits
// above 1800 is the year, a month word (any letter case, with or without a
// full stop: "Sep", "Sept.", "September") the month; later ones win. None
// without a year: "", "Spring", "1800".
std::optional<ZNTEBookLib::PublicationDate> ieeeDateToDate(const QString& text);

} // namespace ZNTIEEEXPloreLib
