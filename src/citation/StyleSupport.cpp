/*
 * Supplies the values a reference is built from (book fields, name words and initials, month and
 * year text) and the steps that put them into a ReferenceText. A missing value travels as an empty
 * string, which fillAuthors and fillOrRemove turn into the removal of a fragment. The fills act on
 * the first occurrence of a literal, so a placeholder that stands twice needs two calls.
 */
#include "citation/StyleSupport.h"

#include "citation/StyleRules.h"

#include "ebook/record/BookCitationData.h"
#include "ebook/record/ZNTEBook.h"

#include <QLocale>

namespace ZNTCitationLib {

Dictionary citationFields(const ZNTEBookLib::ZNTEBook& book)
{
    return ZNTEBookLib::bookCitationDataToDictionary(book.citationData());
}

QString fieldText(const Dictionary& fields, const QString& key)
{
    return fields.value(key).toString();
}

QStringList authorNames(const ZNTEBookLib::ZNTEBook& book)
{
    QStringList names;
    for (const QString& name : book.authors()) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed);
    }
    return names;
}

QStringList nameWords(const QString& name)
{
    // The blanks are ASCII white space, as a regular expression's \s
    // without Unicode properties: a no-break space joins.
    const auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    QStringList words;
    qsizetype from = 0;
    // The loop runs one step past the end so that the end closes the last word like a blank. At a
    // second blank in a row at equals from, and no empty word is added.
    for (qsizetype at = 0; at <= name.size(); ++at) {
        if (at < name.size() && !blank(name.at(at)))
            continue;
        if (at > from)
            words.append(name.sliced(from, at - from));
        from = at + 1;
    }
    return words;
}

QString initial(const QString& word)
{
    return word.isEmpty() ? QString() : word.left(1).toUpper() + QLatin1Char('.');
}

QString runTogetherInitials(const QStringList& words)
{
    QString out;
    for (const QString& word : words) {
        if (!word.isEmpty())
            out += word.left(1).toUpper();
    }
    return out;
}

QString fullMonthName(int month)
{
    return month >= 1 && month <= 12 ? QLatin1String(kFullMonthNames[month - 1]) : QString();
}

QString monthAbbreviation(int month)
{
    return month >= 1 && month <= 12 ? QLatin1String(kShortMonthNames[month - 1]) : QString();
}

QString yearText(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? QString::number(date->year()) : QString();
}

ZNTEBookLib::PublicationDate citingDate()
{
    const QString fixed = qEnvironmentVariable("FOLVANE_CITATION_TODAY");
    // A value that parses but is less precise than a day, such as a year alone, also falls through
    // to today's local date.
    if (!fixed.isEmpty()) {
        const auto day = ZNTEBookLib::PublicationDate::parse(fixed);
        if (day && day->precision() == ZNTEBookLib::PublicationDate::Precision::Day)
            return *day;
    }
    return *ZNTEBookLib::PublicationDate::fromDate(QDate::currentDate());
}

QString containerName(const QString& name, const ZNTEBookLib::ZNTEBook& book)
{
    if (!name.isEmpty())
        return name;
    const QString collection = book.ownerCollection();
    return collection.isEmpty() ? kNotDefined : collection;
}

void fillContainer(ReferenceText& reference, const QString& name, const ZNTEBookLib::ZNTEBook& book)
{
    reference.replace(kOwnerCollection, containerName(name, book));
}

void removePlaceAndColon(ReferenceText& reference)
{
    // The order matters: in "Title. ^publoc: Press" the first form takes the blank before and
    // leaves the one after, giving "Title. Press". The second form serves a placeholder with no
    // blank before it, as in "(^publoc: Press".
    reference.removeFirstOf({QStringLiteral(" ^publoc:"), QStringLiteral("^publoc: ")});
}

QString editionText(const ZNTEBookLib::ZNTEBook& book)
{
    const QString source = book.source();
    return source.contains(QLatin1String("ed."), Qt::CaseInsensitive) ? source : QString();
}

QString seriesNumberText(const ZNTEBookLib::ZNTEBook& book)
{
    const double index = book.indexInOwnerCollection();
    // The shortest exact form writes 2.0 as "2" and keeps 1234.567 whole, where the default six
    // digits would round it.
    return index > 0 ? QString::number(index, 'g', QLocale::FloatingPointShortest) : QString();
}

QString volumeText(const QString& volume, const ZNTEBookLib::ZNTEBook& book)
{
    return volume.isEmpty() ? seriesNumberText(book) : volume;
}

QString firstPage(const QString& range)
{
    // A range without "-" comes back whole, "-45" gives the empty text, and "12 - 18" keeps its
    // blank: "12 ".
    return range.section(QLatin1Char('-'), 0, 0);
}

void fillAuthors(ReferenceText& reference, const QString& authors, std::initializer_list<QString> fragments)
{
    // The removal runs only for an empty list. If it finds no fragment, the replace below still
    // clears "^auths" but leaves the punctuation around it alone.
    if (authors.isEmpty() && reference.removeFirstOf(fragments))
        return;
    reference.replace(QStringLiteral("^auths"), authors);
}

bool fillOrRemove(ReferenceText& reference, const QString& placeholder, const QString& value,
                  std::initializer_list<QString> fragments)
{
    if (value.isEmpty()) {
        // When none of the fragments is found the placeholder stays in the text, so the list
        // should end with a form that matches wherever the placeholder stands.
        reference.removeFirstOf(fragments);
        return false;
    }
    reference.replace(placeholder, value);
    return true;
}

} // namespace ZNTCitationLib
