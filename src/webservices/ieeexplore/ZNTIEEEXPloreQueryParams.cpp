/*
 * Keeps the search fields in the inherited property dictionary and turns them into the query text
 * of a request. The keys of the dictionary are the parameter names themselves, so query() can walk
 * the store without knowing the fields, and a property added under a new key is sent too. An
 * article number or a DOI replaces that walk, since either names one article.
 */
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryParams.h"

#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/doi/ZNTDOINegotiationLib.h"

#include <QStringList>

using ZNTWebServicesCoreLib::ZNTWSObject;

namespace ZNTIEEEXPloreLib {

namespace {

// These names serve both as storage keys and as parameter names on the wire, so changing one
// changes the request.
const QString kTitle = QStringLiteral("article_title");
const QString kAuthor = QStringLiteral("author");
const QString kFreeText = QStringLiteral("querytext");
const QString kIndexTermsParameter = QStringLiteral("index_terms");
const QString kIssue = QStringLiteral("is_number");
const QString kMaxRecords = QStringLiteral("max_records");
const QString kXmlEnabled = QStringLiteral("xmlenabled");

// Whether a free text uses the service's boolean words, which it reads only
// inside brackets. Found anywhere, as the service's own examples do.
bool hasBooleanWords(const QString& text)
{
    // Parts of words count: "sensor" holds "or", so a search for it goes out in brackets as well.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("and")) || lower.contains(QLatin1String("or")) || lower.contains(QLatin1String("not"));
}

} // namespace

ZNTIEEEXPloreQueryParams::ZNTIEEEXPloreQueryParams() = default;

QString ZNTIEEEXPloreQueryParams::title() const { return ZNTWSObject::textOf(valueForKey(kTitle)); }
void ZNTIEEEXPloreQueryParams::setTitle(const QString& title) { setValueForKey(kTitle, title); }
QString ZNTIEEEXPloreQueryParams::author() const { return ZNTWSObject::textOf(valueForKey(kAuthor)); }
void ZNTIEEEXPloreQueryParams::setAuthor(const QString& author) { setValueForKey(kAuthor, author); }
QString ZNTIEEEXPloreQueryParams::freetext() const { return ZNTWSObject::textOf(valueForKey(kFreeText)); }
void ZNTIEEEXPloreQueryParams::setFreetext(const QString& text) { setValueForKey(kFreeText, text); }
QString ZNTIEEEXPloreQueryParams::keywords() const { return ZNTWSObject::textOf(valueForKey(kIndexTermsParameter)); }
void ZNTIEEEXPloreQueryParams::setKeywords(const QString& keywords) { setValueForKey(kIndexTermsParameter, keywords); }
qint64 ZNTIEEEXPloreQueryParams::issue() const { return ZNTWSObject::integerOf(valueForKey(kIssue)); }
void ZNTIEEEXPloreQueryParams::setIssue(qint64 issue) { setValueForKey(kIssue, issue); }
qint64 ZNTIEEEXPloreQueryParams::maxRecordsNumber() const { return ZNTWSObject::integerOf(valueForKey(kMaxRecords)); }
bool ZNTIEEEXPloreQueryParams::useXML() const { return ZNTWSObject::booleanOf(valueForKey(kXmlEnabled)); }
void ZNTIEEEXPloreQueryParams::setUseXML(bool xml) { setValueForKey(kXmlEnabled, xml); }

void ZNTIEEEXPloreQueryParams::setMaxRecordsNumber(qint64 count)
{
    // A refused count on an object where none was set leaves the field absent, so query() then
    // sends no "max_records" at all.
    if (count >= 1 && count <= kMaxRecordsLimit)
        setValueForKey(kMaxRecords, count);
}

QString ZNTIEEEXPloreQueryParams::identifierKey(ieeeidentifierTypes kind)
{
    // There is no default label, so a compiler can warn when a new kind is not handled; a value
    // outside the enumeration falls through to the empty name.
    switch (kind) {
    case ieeeidentifierTypes::isbn: return QStringLiteral("isbn");
    case ieeeidentifierTypes::issn: return QStringLiteral("issn");
    case ieeeidentifierTypes::articleNumber: return QStringLiteral("article_number");
    case ieeeidentifierTypes::doi: return QStringLiteral("doi");
    case ieeeidentifierTypes::none: break;
    }
    return QString();
}

QString ZNTIEEEXPloreQueryParams::identifier(ieeeidentifierTypes kind) const
{
    const QString key = identifierKey(kind);
    return key.isEmpty() ? QString() : ZNTWSObject::textOf(valueForKey(key));
}

void ZNTIEEEXPloreQueryParams::setIdentifier(ieeeidentifierTypes kind, const QString& value)
{
    const QString key = identifierKey(kind);
    // The empty value is ignored here, unlike in the other text setters, so an identifier can be
    // replaced through this method but not cleared. While an article number is set, query() keeps
    // sending it in place of the other fields.
    if (!key.isEmpty() && !value.isEmpty())
        setValueForKey(key, value);
}

QString ZNTIEEEXPloreQueryParams::query() const
{
    if (!isValid())
        return QString();
    QStringList parts;
    const QString number = identifier(ieeeidentifierTypes::articleNumber);
    const QString doi = identifier(ieeeidentifierTypes::doi);
    if (!number.isEmpty()) {
        parts.append(identifierKey(ieeeidentifierTypes::articleNumber) + QLatin1Char('=') + ZNTWebServiceUtilities::queryValue(number));
    } else if (!doi.isEmpty()) {
        parts.append(identifierKey(ieeeidentifierTypes::doi) + QLatin1Char('=') + ZNTDOINegotiationLib::encodedDoi(doi));
    } else {
        // ISBN and ISSN have no branch of their own: they are sent here beside the other fields
        // and narrow the search with them.
        for (const Dictionary::Entry& entry : mStorage) {
            const QString key = entry.first.toString();
            // The flag is stored like a field but goes out in another form, as "format=xml" after
            // the loop.
            if (key.compare(kXmlEnabled, Qt::CaseInsensitive) == 0)
                continue;
            const QString value = ZNTWebServiceUtilities::queryValue(ZNTWSObject::textOf(entry.second));
            // The words are looked for in the raw text, while the brackets go around the encoded
            // value so that they are not encoded themselves: "radar and sonar" gives
            // "querytext=(radar%20and%20sonar)".
            if (key.compare(kFreeText, Qt::CaseInsensitive) == 0 && hasBooleanWords(ZNTWSObject::textOf(entry.second)))
                parts.append(key + QStringLiteral("=(") + value + QLatin1Char(')'));
            else
                parts.append(key + QLatin1Char('=') + value);
        }
    }
    // Stands outside the branches, so it also follows a lone identifier, as in
    // "article_number=123&format=xml".
    if (useXML())
        parts.append(QStringLiteral("format=xml"));
    return parts.join(QLatin1Char('&'));
}

} // namespace ZNTIEEEXPloreLib
