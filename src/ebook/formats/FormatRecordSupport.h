#pragma once
// What the per-format book records share: the type labels, the source check
// by extension, the reading of an OPF package's named meta elements (series,
// index, notes, keywords), the series index as a number, and the document
// statistics of the text records. Pure helpers over the record given; one
// thread at a time (the record's).

#include "core/FolderItem.h"
#include "ebook/metadata/ZNTMetadataElement.h"
#include "ebook/record/ZNTEBook.h"

#include <QLatin1String>
#include <QString>
#include <optional>

namespace ZNTEBookLib::FormatRecords {

inline constexpr QLatin1String kTypeElectronicBook{"Electronic Book"};
inline constexpr QLatin1String kTypePDF{"PDF Document"};
inline constexpr QLatin1String kTypeRTF{"RTF Document"};
inline constexpr QLatin1String kTypePlainText{"Plain Text Document"};
inline constexpr QLatin1String kTypeComic{"Comic Book"};
inline constexpr QLatin1String kKeyMimeType{"mimetype"};

// A new record's values: the format table's entry for keyExtension under
// "containerFormat" and the type label.
void beginRecord(ZNTEBook& book, const QString& keyExtension, const QString& type);
// The extension of file as written when the format table gives it to the
// record class named recordClass (letter case ignored); none otherwise, and
// for no file. Only the name is looked at.
std::optional<QString> acceptedExtension(const FolderItem& file, QLatin1String recordClass);

// A series index read as a number: "2" and "2.0" give 2, "2.5" gives 2.5;
// none for empty text or text that is no number.
std::optional<double> seriesIndexFrom(const QString& content);
// The meta elements of an OPF package, by their "name" attribute (letter
// case ignored), the first that the name contains deciding: ":series_index"
// the index, ":series" the series, ":note" a note, ":keyword" a keyword;
// "content" is the value. The last series or index wins; notes and keywords
// replace the record's when there is at least one.
void readPackageMetaElements(ZNTEBook& book, const ZNTMetadataLib::ZNTMetadataElementList& elements);

// A package's description written as HTML (as converters write it) made
// the formatted text that a description typed in the book form is; any
// other description stays as read.
void readDescriptionMarkup(ZNTEBook& book);

// The pieces trimmed, the empty ones left out.
QStringList trimmedPieces(const QStringList& pieces);
// A document field that names authors (PDF "Author", the OpenDocument and
// RTF author): split at ";" and at " & ", else at " & " and then at ","
// when every piece of that part holds two or more words ("Smith, John" is
// one author), never at blanks. Pieces trimmed; empty ones left out.
QStringList authorsFromField(const QString& value);
// A keywords field: split at its commas and semicolons (Latin, Arabic,
// full-width, ideographic) when it holds any, else at blanks. Pieces
// trimmed; empty ones left out.
QStringList keywordsFromField(const QString& value);
// The same, never at blanks: a field of one keyword or several separated.
QStringList keywordsAtSeparators(const QString& value);

// Slot index - 1 of pictures; none outside the list.
std::optional<QByteArray> keptPicture(const QList<std::optional<QByteArray>>& pictures, qint64 index);

// The statistics keys of the text records, as whole numbers (0 when absent).
qint64 statistic(const ZNTEBook& book, QLatin1String key);
void setStatistic(ZNTEBook& book, QLatin1String key, qint64 value);

} // namespace ZNTEBookLib::FormatRecords
