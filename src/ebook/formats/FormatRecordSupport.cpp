/*
 * Turns raw document fields and package elements into values of a book record. The field functions
 * split text into trimmed lists, while the package functions write straight into the ZNTEBook they
 * are given. Text that is no number gives none or 0, so one bad field does not stop a parse.
 * Nothing is kept between calls except constant patterns.
 */
#include "ebook/formats/FormatRecordSupport.h"

#include "core/FileUtilities.h"
#include "core/FormatRegistry.h"
#include "core/Variant.h"
#include "core/gui/ZNTTextData.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/record/EBookKeys.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace ZNTEBookLib::FormatRecords {

namespace {
QString attributeText(const ZNTMetadataLib::ZNTMetadataElementRef& element, const char* name)
{
    const QVariant value = element->getAttributeValue(QString::fromLatin1(name));
    // A missing attribute gives an empty text, so an element without a "name" matches no branch in
    // readPackageMetaElements and is passed over.
    return value.isValid() ? ZNTMetadataLib::ZNTMetadataElement::valueText(value) : QString();
}
// The commas and semicolons that separate keywords in the scripts we meet:
// Latin, Arabic (U+060C, U+061B), full-width (U+FF0C, U+FF1B), ideographic (U+3001).
const QRegularExpression& keywordSeparators()
{
    static const QRegularExpression separators(QStringLiteral("[,;\\x{060C}\\x{061B}\\x{FF0C}\\x{FF1B}\\x{3001}]"));
    return separators;
}

} // namespace

QStringList trimmedPieces(const QStringList& pieces)
{
    QStringList out;
    for (const QString& piece : pieces) {
        const QString text = piece.trimmed();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

QStringList authorsFromField(const QString& value)
{
    // " &" with its blanks: "Marsh & Fässler", never "AT&T".
    static const QRegularExpression ampersand(QStringLiteral("\\s+&\\s+"));
    // A semicolon settles the question of commas: they stay inside the names, so "Smith, John;
    // Lee, Ann" gives "Smith, John" and "Lee, Ann".
    if (value.contains(QLatin1Char(';'))) {
        QStringList authors;
        for (const QString& part : value.split(QLatin1Char(';')))
            authors += trimmedPieces(part.split(ampersand));
        return authors;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList authors;
    for (const QString& part : value.split(ampersand)) {
        const QStringList pieces = trimmedPieces(part.split(QLatin1Char(',')));
        // Each part around " & " is judged by itself: "Ann Lee, Bob Ray & Smith, John" gives "Ann
        // Lee", "Bob Ray" and "Smith, John". A part with no pieces passes this test too and adds
        // nothing.
        const bool fullNames = std::all_of(pieces.cbegin(), pieces.cend(), [](const QString& piece) {
            return piece.split(blanks, Qt::SkipEmptyParts).size() >= 2;
        });
        authors += fullNames ? pieces : trimmedPieces({part}); // "Smith, John": one author
    }
    return authors;
}

QStringList keywordsFromField(const QString& value)
{
    // One separator anywhere turns splitting at blanks off: "modern art; history" gives "modern
    // art" and "history", but "modern art" alone gives "modern" and "art".
    if (value.contains(keywordSeparators()))
        return keywordsAtSeparators(value);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return trimmedPieces(value.split(blanks));
}

QStringList keywordsAtSeparators(const QString& value)
{
    return trimmedPieces(value.split(keywordSeparators()));
}

void beginRecord(ZNTEBook& book, const QString& keyExtension, const QString& type)
{
    // An extension without a table entry leaves the container format unset; the type label is set
    // all the same.
    if (const auto info = bookFormatInfo(keyExtension))
        book.setValueForKey(kKeyContainerFormat, objectVariant(info));
    book.setType(type);
}

std::optional<QString> acceptedExtension(const FolderItem& file, QLatin1String recordClass)
{
    // This test comes first because the name of the file is read next.
    if (file.isNull())
        return std::nullopt;
    const QString extension = ZNTCoreLib::fileExtension(file);
    if (!FormatRegistry::recordClassReads(recordClass, extension))
        return std::nullopt;
    return extension;
}

std::optional<double> seriesIndexFrom(const QString& content)
{
    bool ok = false;
    const double number = content.trimmed().toDouble(&ok); // C locale: "2.0"
    // The conversion also takes "inf" and "nan" as numbers, hence the test for a finite value.
    // Magnitudes from 9.2e18 up are refused as well.
    if (!ok || !std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return number;
}

void readPackageMetaElements(ZNTEBook& book, const ZNTMetadataLib::ZNTMetadataElementList& elements)
{
    QStringList notes;
    QStringList keywords;
    for (const ZNTMetadataLib::ZNTMetadataElementRef& element : elements) {
        if (!element)
            continue;
        const QString name = attributeText(element, "name");
        const QString content = attributeText(element, "content");
        // This test has to come before the one for ":series", which ":series_index" also contains;
        // in the other order an index such as "2" would be stored as the name of the series.
        if (name.contains(QLatin1String(":series_index"), Qt::CaseInsensitive)) {
            // No number, no index: an empty content must not read as 0.
            if (const std::optional<double> index = seriesIndexFrom(content))
                book.setIndexInOwnerCollection(*index);
        } else if (name.contains(QLatin1String(":series"), Qt::CaseInsensitive)) {
            book.setOwnerCollection(content);
        } else if (name.contains(QLatin1String(":note"), Qt::CaseInsensitive)) {
            notes.append(content);
        } else if (name.contains(QLatin1String(":keyword"), Qt::CaseInsensitive)) {
            keywords.append(content);
        }
    }
    // Set once after the loop, so that all notes arrive together; without any, the record keeps
    // the ones it has. Keywords are handled alike.
    if (!notes.isEmpty())
        book.setAnnotations(notes);
    if (!keywords.isEmpty())
        book.setKeywords(keywords);
}

std::optional<QByteArray> keptPicture(const QList<std::optional<QByteArray>>& pictures, qint64 index)
{
    // Picture numbers start at 1 and list positions at 0: with three pictures, 3 reads position 2,
    // while 0 and 4 give none. A slot inside the list can be empty too.
    if (index < 1 || index > pictures.size())
        return std::nullopt;
    return pictures.at(index - 1);
}

qint64 statistic(const ZNTEBook& book, QLatin1String key)
{
    const QVariant value = book.valueForKey(key);
    // A number is taken directly, anything else through its text: " 12 " gives 12, "12 pages"
    // gives 0.
    if (variantIsNumber(value))
        return value.toLongLong();
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

void setStatistic(ZNTEBook& book, QLatin1String key, qint64 value)
{
    book.setValueForKey(key, value);
}

void readDescriptionMarkup(ZNTEBook& book)
{
    // Works on the synopsis already in the record, so the package parses call it after the Dublin
    // Core step.
    if (const std::optional<QString> formatted = ZNTTextData::markupToRTF(book.synopsis()))
        book.setSynopsis(*formatted);
}

} // namespace ZNTEBookLib::FormatRecords
