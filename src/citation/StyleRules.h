#pragma once
// What tells the citation styles apart beyond their templates and builders,
// as data: how a style writes an author list and a date. One function each
// serves every style, driven by that style's row (ZNTCitationWithRules holds
// the rows of a style). Values without state; callable from any thread;
// nothing fails.

#include "ebook/record/PublicationDate.h"

#include <QLatin1String>
#include <QStringList>
#include <optional>

namespace ZNTCitationLib {

// How a style writes its author list.
struct NameListRule {
    // Which names stand family name first.
    enum class Inverted { None, FirstOnly, All };
    // How the given names of one name are written.
    enum class Given {
        Initials,              // "M. L."
        RunTogether,           // "ML"
        AsPrinted,             // "Mara Lena"
        FirstThenInitials,     // "Mara L."
    };
    // Whether a comma stands before the connection word.
    enum class SerialComma { Always, Never, FromThreeNames };

    Inverted inverted;
    QLatin1String familySeparator; // between the family name and the given names of an inverted name
    Given invertedGiven;           // the given names of an inverted name
    Given plainGiven;              // the given names of a name written given names first
    SerialComma serialComma;
    // The cut: a list longer than the maximum (above 0), or at least cutFrom
    // names long (cutFrom above 0), keeps its first names and then etAl; the
    // names kept are the maximum (the list's length without one), one fewer
    // with keepOneBelowMax, never more than keepAtMost (above 0), at least
    // one. With lastAfterCut the last name follows etAl.
    qint64 cutFrom = 0;
    qint64 keepAtMost = 0;
    bool keepOneBelowMax = false;
    QLatin1String etAl;
    bool lastAfterCut = false;
};

// names (each given names first, family name last) as one author list by
// rule, cut at max (0 or below: only cutFrom cuts). The connection word is
// taken trimmed, and a lone "," counts as none: without one the last name
// follows ", " like the others. No names: the empty text.
QString joinNameList(const QStringList& names, qint64 max, const QString& connection, const NameListRule& rule);

// How a style writes a date: its month names and three patterns, for a year
// alone, a year and month, and a whole day. In a pattern "Y" stands for the
// year, "M" for the month's name and "D" for the day; every other character
// is written as it is.
struct DateForm {
    const char* const* monthNames; // twelve, January first
    const char* year;
    const char* yearMonth;
    const char* day;
};

// The month names a form can use.
extern const char* const kFullMonthNames[12];
extern const char* const kShortMonthNames[12]; // three letters, no period

// date by form, as precise as the date and the flags allow (the day needs
// the month flag as well); none gives the empty text.
QString dateText(const std::optional<ZNTEBookLib::PublicationDate>& date, const DateForm& form, bool month, bool day);

} // namespace ZNTCitationLib
