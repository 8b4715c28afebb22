/*
 * Turns a type code into a call of the concrete style's builder, walking the rows in table order
 * and calling the member pointer of the matching row on this object. The author and date helpers
 * hand the same table's rules to shared functions.
 */
#include "citation/ZNTCitationWithRules.h"

#include "citation/StyleSupport.h"

namespace ZNTCitationLib {

namespace {

// Whether codes ("monogrph,manl") lists code, letter case ignored.
bool listsCode(QLatin1String codes, const QString& code)
{
    qsizetype from = 0;
    // The bound includes the size, so a last empty piece is still compared. For "thesis,phdthesis"
    // the pieces start at 0 and 7, and from then becomes 17, past the size 16.
    while (from <= codes.size()) {
        qsizetype comma = codes.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            comma = codes.size();
        if (code.compare(codes.sliced(from, comma - from), Qt::CaseInsensitive) == 0)
            return true;
        from = comma + 1;
    }
    return false;
}

} // namespace

QString ZNTCitationWithRules::p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook& book,
                                                                const QString& templateText,
                                                                const QString& typeCode) const
{
    for (const BuilderRow& row : mRules.builders) {
        if (!listsCode(row.codes, typeCode))
            continue;
        // The pointer was cast from a member of the concrete style, so this object must be of that
        // style: a style may pass the constructor no table but one with its own builders.
        if (row.buildKind)
            return (this->*row.buildKind)(book, templateText, row.kind);
        return (this->*row.build)(book, templateText);
    }
    return QString();
}

QString ZNTCitationWithRules::pp_joinAuthors(const QStringList& names, qint64 max) const
{
    return joinNameList(names, max, connectionToLastAuthor(), mRules.names);
}

QString ZNTCitationWithRules::p_authorsOf(const ZNTEBookLib::ZNTEBook& book, qint64 max) const
{
    return pp_joinAuthors(authorNames(book), max);
}

QString ZNTCitationWithRules::pp_dateToCitationString(const std::optional<ZNTEBookLib::PublicationDate>& date,
                                                      bool month, bool day) const
{
    return dateText(date, mRules.dates, month, day);
}

} // namespace ZNTCitationLib
