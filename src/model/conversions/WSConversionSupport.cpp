/*
 * Turns service values into the forms the conversions hand to a book: plain text, leading numbers,
 * type labels and citation data. A scholarly conversion first takes the ISSNs out of its
 * identifier list, then joins them for a chain of CitationFields::add calls, and data() writes the
 * gathered dictionary out as text.
 */
#include "model/conversions/WSConversionSupport.h"

#include "core/VariantConversions.h"
#include "core/gui/ZNTTextData.h"
#include "ebook/record/BookCitationData.h"
#include "model/book/AppModelEnvironment.h"
#include "webservices/core/ZNTWSObject.h"

namespace WSConversion {

QString plainText(const QString& html)
{
    return ZNTTextData::htmlTextToPlainText(html);
}

QString plainLines(const QStringList& lines)
{
    return plainText(lines.join(kLineEnd));
}

qint64 leadingNumber(const QString& text)
{
    return ZNTWebServicesCoreLib::ZNTWSObject::integerOf(text);
}

QStringList takeIssns(QList<Pair>& identifiers)
{
    QStringList issns;
    // Walked from the end so that removeAt shifts only pairs already seen; the ISSNs A, B come out
    // as B, A.
    for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
        if (variantText(identifiers.at(i).left).compare(QLatin1String("issn"), Qt::CaseInsensitive) != 0)
            continue;
        issns.append(variantText(identifiers.at(i).right));
        identifiers.removeAt(i);
    }
    return issns;
}

QString joinedIssns(const QStringList& issns)
{
    return issns.join(QLatin1Char('^'));
}

QString bookLabelForTypeCode(const QString& code)
{
    return AppModelEnvironment::shared()->localizedLists().bookLabelForType(code);
}

CitationFields& CitationFields::add(QLatin1String key, const QVariant& value)
{
    // Only the test uses the text form; the value itself is stored with the type it came in.
    if (!ZNTWebServicesCoreLib::ZNTWSObject::textOf(value).isEmpty())
        mFields.setValue(QString(key), value);
    return *this;
}

QString CitationFields::data() const
{
    return ZNTEBookLib::bookCitationDictionaryToData(mFields);
}

} // namespace WSConversion
