#pragma once
// What the GoodReads records and requests share beyond the web-service
// core: the title case of author names, the service's line breaks, and
// dates given as separate year, month and day elements. Module functions
// without state: any thread; none fails.

#include "ebook/record/PublicationDate.h"

#include <QString>
#include <optional>

namespace ZNTGoodReadsLib {

// The first letter of each blank-separated word upper-cased, the rest kept
// as written ("frank  herbert" "Frank  Herbert", "leo mcDonald" "Leo
// McDonald"); the blanks stay where they are.
QString titleCased(const QString& text);

// Every "<br />" (any letter case, the blank before the slash required) as
// a line end; the rest of the markup stays.
QString withLineEnds(const QString& text);

// A date at the precision the parts give: none without a year (0, or one a
// date cannot hold); a year alone when the month is 0 or no month; the
// month too when the day is 0 or not in that month. Never today's month,
// day or time in place of a missing part.
std::optional<ZNTEBookLib::PublicationDate> dateOfParts(qint64 year, qint64 month, qint64 day);

// "YYYY", "YYYY-MM" or "YYYY-MM-DD" as the date gives; "n/a" for none.
QString dateDescription(const std::optional<ZNTEBookLib::PublicationDate>& date);

} // namespace ZNTGoodReadsLib
