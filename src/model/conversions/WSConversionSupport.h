#pragma once
// What the conversions of service records into books, contributors and
// collections share: how lines are joined and tags taken off, the leading
// number of a service's text, the ISSNs moved out of an identifier list,
// the localised label of a book-type code and the citation fields.
// Pure functions: any thread.

#include "core/Dictionary.h"
#include "core/Pair.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace WSConversion {

// The line end that joins description lines, the same for every service.
inline constexpr QLatin1Char kLineEnd{'\n'};

// The text without its tags, its character references decoded; line
// ends stay.
QString plainText(const QString& html);
// The lines joined by line ends, then made plain text alike.
QString plainLines(const QStringList& lines);

// The whole number at the start of a service's text, the fraction cut off
// ("12-13" 12, "7.5" 7); 0 when the text does not begin with one.
qint64 leadingNumber(const QString& text);

// Takes every pair of kind "issn" (letter case aside) out of identifiers
// and gives their values, the last pair's first: the order the citation
// data has always kept them in.
QStringList takeIssns(QList<Pair>& identifiers);
// The ISSNs as the citation data holds several: joined by "^".
QString joinedIssns(const QStringList& issns);

// The localised label of a book-type code; the code itself when the
// localised list does not know it.
QString bookLabelForTypeCode(const QString& code);

// Citation fields filled in a fixed order; a value that is empty (as text)
// is left out, so the data holds only what the service gave.
class CitationFields {
public:
    CitationFields() : mFields(Dictionary::create()) {}
    CitationFields& add(QLatin1String key, const QVariant& value);
    // The citation data text (root "citdata"), also when no field was added.
    QString data() const;

private:
    Dictionary mFields;
};

} // namespace WSConversion
