#include "citation/StyleSupport.h"

#include "ebook/record/BookCitationData.h"
#include "ebook/record/ZNTEBook.h"

#include <QRegularExpression>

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
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return name.split(blanks, Qt::SkipEmptyParts);
}

QString initial(const QString& word)
{
    return word.isEmpty() ? QString() : word.left(1).toUpper() + QLatin1Char('.');
}

QString yearText(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? QString::number(date->year()) : QString();
}

void fillAuthors(ReferenceText& reference, const QString& authors, std::initializer_list<QString> fragments)
{
    if (authors.isEmpty() && reference.removeFirstOf(fragments))
        return;
    reference.replace(QStringLiteral("^auths"), authors);
}

} // namespace ZNTCitationLib
